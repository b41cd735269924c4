// Test support of the module tests: the test modules copied into the system root, their DllMain log.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

inline constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

class ModuleTest : public SysRootTest {
 protected:
  void SetUp() override {
    log_ = root_.Host("dllmain.log");
    setenv("HLCS_TESTMOD_LOG", log_.c_str(), 1);
    unsetenv("HLCS_TESTMOD_FAIL");
  }
  void TearDown() override {
    unsetenv("HLCS_TESTMOD_LOG");
    unsetenv("HLCS_TESTMOD_FAIL");
  }

  // Copies a built test module (testmod.dll, plainmod.dll) into a Windows folder; its Windows path.
  std::u16string Install(const std::string& name, std::u16string folder = kDriverDir) {
    std::u16string win = folder + u"\\" + W(name);
    std::string host;
    EXPECT_TRUE(MapPath(win, host));
    MakeHostDirs(host.substr(0, host.rfind('/')));
    std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/" + name, host,
                               std::filesystem::copy_options::overwrite_existing);
    return win;
  }
  std::string HostOf(const std::u16string& win) {
    std::string host;
    MapPath(win, host);
    return host;
  }

  // The words DllMain logged ("attach", "detach"), in order.
  std::vector<std::string> Log() {
    std::vector<std::string> words;
    std::istringstream in(std::filesystem::exists(log_) ? ReadHostFile(log_) : "");
    std::string word, handle;
    while (in >> word >> handle) words.push_back(word);
    return words;
  }

  std::string log_;
};

}  // namespace hlcs::test
