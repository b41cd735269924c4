// Test support for the settings-file dialogs: a session bound to the sample model, a folder of settings files the
// dialogs start in, and the scripted user and message-box answers that drive them.
#pragma once

#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/sub_dialog.h"
#include "hlcs/user_test.h"
#include "record/history.h"
#include "rules/display_strings.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/settings_files.h"

namespace hlcs::test {

class FileDialogTest : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
    ASSERT_NE(ui::Engine(s_), nullptr);
    ASSERT_NE(core::LoadResourceDll(s_), nullptr);
    ASSERT_NE(s_->record, nullptr);
    ini_ = UserIniWithFolder(s_);
    ASSERT_FALSE(ini_.empty());
    CreateDirectoryW(kFolder, nullptr);
    // Every settings dialog starts in the folder.
    for (const char16_t* key : {u"OpenFilePath", u"SaveFilePath", u"RstSavePath", u"RefFilePath", u"RporefPath"})
      core::IniWriteString(Section(), key, kFolder, ini_.c_str());
  }
  void TearDown() override {
    HlcsSetUserAgent(nullptr, nullptr);
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  const char16_t* Section() { return core::GetPrinterSectionOfInfo(s_); }
  // Opens a sub-dialog page while the script plays the user; the message boxes take the answers given.
  int Open(uint16_t pageId, const std::string& script, std::vector<int> answers = {}) {
    char error[256] = {};
    EXPECT_TRUE(HlcsSetUserScript(script.c_str(), error, sizeof error)) << error;
    for (int a : answers) HlcsQueueMessageBoxAnswer(a);
    const int result = ui::OpenSubDialog(s_, 4, pageId, nullptr);
    if (HlcsGetUserAgentError(error, sizeof error) > 0) ADD_FAILURE() << error;
    return result;
  }
  // The texts of the message boxes shown since the last call.
  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    HLCS_MESSAGEBOX_CALL call;
    for (UINT i = 0; HlcsGetMessageBoxCall(i, &call); ++i) out.emplace_back(call.text);
    HlcsClearMessageBoxCalls();
    return out;
  }
  // Whether a message's text is the display string of the id (its placeholder filled with anything).
  bool IsMessage(const std::u16string& text, uint32_t id) {
    char16_t format[1025] = {};
    core::LoadDisplayString(s_, id, format, 1025);
    const std::u16string f = format;
    const size_t at = f.find(u"%s");
    if (at == std::u16string::npos) return text == f;
    const std::u16string head = f.substr(0, at), tail = f.substr(at + 2);
    return text.size() >= head.size() + tail.size() && text.compare(0, head.size(), head) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }
  // A settings file of the current settings (the groups of the flags).
  void SaveSettings(const std::u16string& path, uint32_t flags = 0) {
    ASSERT_EQ(core::SaveSettingsFile(s_, printer_, path.c_str(), flags), 1) << std::string(path.begin(), path.end());
  }
  static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

  static constexpr char16_t kFolder[] = u"C:\\Settings";
  std::u16string ini_;
};

}  // namespace hlcs::test
