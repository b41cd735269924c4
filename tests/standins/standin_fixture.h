// Test support for the stand-ins: a machine with the sample printer installed, and their modules loaded
// from where the driver loads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {

inline constexpr char16_t kDriverDir[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
inline constexpr char16_t kSystemDir[] = u"C:\\Windows\\System32\\";

// Module - a module loaded with LoadLibraryW, freed at the end of its scope.
class Module {
 public:
  explicit Module(const std::u16string& path) : h_(LoadLibraryW(path.c_str())) {}
  ~Module() {
    if (h_) FreeLibrary(h_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // The entry point of that name, as the driver binds it.
  template <class Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(h_, name));
  }

 private:
  HMODULE h_;
};

// StandinTest - a fresh machine with the sample printer "Office" installed, which puts the
// stand-ins in the driver and system directories.
class StandinTest : public SysRootTest {
 protected:
  static constexpr char kPrinter[] = "Office";
  void SetUp() override {
    ASSERT_TRUE(InstallPrinter(kPrinter, (SourceDir() + "/samples/models/TV15C170.dat").c_str(), nullptr,
                               ModuleDir().c_str()))
        << GetLastError();
  }
};

}  // namespace hlcs::test
