// The settings-file dialog hook: a table of typed names and the messages and files they lead to, several names at
// once against the preset limit, the spool folder, which files count as in use, and the file dialogs' children
// given back their class procedures for a host application that needs it.
#include "engine/settings_file_hook.h"

#include <gtest/gtest.h>

#include "base/wide_text.h"
#include "engine/color_matching.h"
#include "file_dialog_fixture.h"
#include "modules/chapter_module.h"
#include "setup/printer_data_values.h"
#include "storage/printer_data.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;
using core::SetPrinterDataValue;

class SettingsFileHook : public FileDialogTest {
 protected:
  std::u16string In(const std::u16string& name) { return std::u16string(kFolder) + u"\\" + name; }
  void ListPreset(int n, const std::u16string& path) {
    core::IniWriteString(Section(), (u"PresetList" + N(n)).c_str(), path.c_str(), ini_.c_str());
  }
  void SetPresetCount(int n) { core::IniWriteString(Section(), u"Count", N(n).c_str(), ini_.c_str()); }
};

TEST_F(SettingsFileHook, TypedNamesGiveTheirMessagesAndFiles) {
  SaveSettings(In(u"two.rst"));
  SaveSettings(In(u"preset.rst"));
  core::IniWriteString(Section(), u"Readonly", u"1", In(u"preset.rst").c_str());
  SaveSettings(In(u"used.rst"));
  SetPresetCount(1);
  ListPreset(0, In(u"used.rst"));
  // A settings file as UTF-16 text after its byte-order mark: the reader reads bytes and finds no section in it.
  std::string wide = "\xff\xfe";
  for (const char c : ReadHostFile(root_.Host("c/Settings/two.rst"))) wide += {c, '\0'};
  WriteHostFile(root_.Host("c/Settings/wide.rst"), wide);
  const std::string at258(242, 'n'), at259(243, 'n');  // with the folder and ".rst": 258 and 259 characters
  struct Case {
    const char* what;
    uint16_t page;
    std::string script;
    std::vector<int> answers;
    std::vector<uint32_t> messages;
    int result;                  // OpenSubDialog's answer
    const char16_t* file;        // a file that must exist afterwards, or none
    const char16_t* gone;        // a file that must not exist afterwards, or none
  } const cases[] = {
      {"a new name gets the extension", 4002, "type 1152 \"new\"\nclick 5001\n", {}, {}, 1, u"new.rst", nullptr},
      {"another extension, OK", 4002, "type 1152 \"ext.txt\"\nclick 5001\n", {IDOK}, {10025}, 1, u"ext.rst",
       u"ext.txt"},
      {"another extension, Cancel", 4002, "type 1152 \"ext2.txt\"\nclick 5001\n", {IDCANCEL}, {10025}, 0, nullptr,
       u"ext2.rst"},
      {"overwrite, Cancel, then OK asks again", 4002, "type 1152 \"two\"\nclick 5001\nclick 1\n",
       {IDCANCEL, IDCANCEL}, {10026, 10026}, 0, u"two.rst", nullptr},
      {"load a missing file", 4002, "type 1152 \"none\"\nclick 5002\n", {}, {10023}, 0, nullptr, u"none.rst"},
      {"load a UTF-16 file", 4002, "type 1152 \"wide\"\nclick 5002\n", {}, {}, 0, u"wide.rst", nullptr},
      {"delete a missing file", 4002, "type 1152 \"none\"\nclick 5003\n", {}, {10027}, 0, nullptr, nullptr},
      {"delete a file a preset uses", 4002, "type 1152 \"used\"\nclick 5003\n", {}, {375}, 0, u"used.rst", nullptr},
      {"replace a read-only preset", 4002, "type 1152 \"preset\"\nclick 5001\n", {}, {374}, 0, u"preset.rst",
       nullptr},
      {"a name that is only an extension", 4002, "type 1152 \".rst\"\nclick 5001\n", {}, {10024}, 0, nullptr,
       nullptr},
      {"load a name that is only an extension", 4002, "type 1152 \".rst\"\nclick 5002\n", {}, {10024}, 0, nullptr,
       nullptr},
      {"delete a name that is only an extension", 4002, "type 1152 \".rst\"\nclick 5003\n", {}, {10024}, 0, nullptr,
       nullptr},
      {"wildcards filter the list", 4002, "type 1152 \"*.rst\"\nclick 5001\n", {}, {}, 0, nullptr, nullptr},
      {"258 characters", 4002, "type 1152 \"" + at258 + "\"\nclick 5001\n", {}, {}, 1, nullptr, nullptr},
      {"259 characters", 4002, "type 1152 \"" + at259 + "\"\nclick 5001\n", {}, {10024}, 0, nullptr, nullptr},
      {"save to a chosen place", 4009, "type 1152 \"placed\"\nclick 1\n", {}, {}, 1, u"placed.rst", nullptr},
      {"save to a place, 259 characters", 4009, "type 1152 \"" + at259 + "\"\nclick 1\n", {}, {10024}, 0,
       nullptr, nullptr},
      {"open a missing file", 4001, "type 1152 \"none\"\nclick 1\n", {}, {}, 0, nullptr, nullptr},
      {"open a file of the printer", 4001, "type 1152 \"two\"\nclick 1\n", {}, {}, 1, u"two.rst", nullptr},
      {"open a UTF-16 file", 4001, "type 1152 \"wide\"\nclick 1\n", {}, {}, 0, u"wide.rst", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Open(c.page, c.script + "cancel\n", c.answers), c.result);
    const auto shown = Messages();
    ASSERT_EQ(shown.size(), c.messages.size());
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_TRUE(IsMessage(shown[i], c.messages[i])) << std::string(shown[i].begin(), shown[i].end());
    if (c.file) { EXPECT_TRUE(Exists(In(c.file))); }
    if (c.gone) { EXPECT_FALSE(Exists(In(c.gone))); }
  }
  EXPECT_TRUE(Exists(In(std::u16string(at258.begin(), at258.end()) + u".rst")));
}

TEST_F(SettingsFileHook, SeveralNamesAreTestedAgainstTheFreePresetPlaces) {
  // Preset files: the open dialog adds them to the presets.
  for (const char16_t* name : {u"a.rst", u"b.rst", u"c.rst"}) SaveSettings(In(name), core::FileFlag::Preset);
  const std::string script = "type 1152 \"a b c\"\nclick 1\ncancel\n";
  SetPresetCount(14);
  EXPECT_EQ(Open(4001, script), 0);
  auto shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(IsMessage(shown[0], 10049));

  SetPresetCount(13);
  ASSERT_EQ(Open(4001, script), 1);
  EXPECT_TRUE(Messages().empty());
  const std::u16string list = GetOpenFileListBuffer(s_);
  EXPECT_EQ(list.substr(GetOpenFileListOffset(s_)), u"a.rst b.rst c.rst");

  // A name that does not load keeps the dialog open.
  EXPECT_EQ(Open(4001, "type 1152 \"a missing\"\nclick 1\ncancel\n"), 0);
}

TEST_F(SettingsFileHook, TheSpoolFolderIsStoredWhereTheCheckBoxSays) {
  CreateDirectoryW(u"C:\\Spool", nullptr);
  SetPrinterDataValue(printer_, u"C:\\Spool", 18, REG_SZ, u"SpoolDirectory");
  // The dialog starts in the printer's folder; checking the box stores it for all users at once.
  EXPECT_EQ(Open(4015, "check 2897 on\nclick 1\n"), 0);
  char16_t value[260] = {};
  ASSERT_TRUE(ReadHlcsDrvValue(u"SpoolDirectory", value, sizeof value - 2));
  EXPECT_TRUE(core::StartsWithNoCase(value, u"C:\\Spool") && value[8] == 0);

  // The temporary-folder button moves to the Windows temporary folder, which is stored as the empty text: the
  // default.
  WriteHlcsDrvValue(u"SpoolDirectory", u"", 2);
  char16_t windows[260] = {};
  GetSystemWindowsDirectoryW(windows, 260);
  CreateDirectoryW((std::u16string(windows) + u"\\temp").c_str(), nullptr);
  EXPECT_EQ(Open(4015, "click 2887\nclick 1\n"), 0);
  value[0] = u'?';
  ASSERT_TRUE(core::GetPrinterDataValue(printer_, value, sizeof value - 2, u"SpoolDirectory"));
  EXPECT_EQ(value[0], 0);
}

TEST_F(SettingsFileHook, ATestLoadLeavesTheChapterListAsItWas) {
  core::SetSetting(s_, core::Setting::wdmChapterMax, 4);
  core::SetSetting(s_, core::Setting::wdmChapterNum, 1);
  core::ChapterEntry* entry = core::GetChapterEntry(s_, 0);
  ASSERT_NE(entry, nullptr);
  entry->page = 3;
  SaveSettings(In(u"chapters.rst"));
  // A plain test load changes the session's list; the settings history carries the list and gives it back.
  entry->page = 7;
  core::PushSettingsHistory(s_);
  core::RestoreSettingsFile(s_, printer_, In(u"chapters.rst").c_str(), core::FileFlag::DriverSection | 4);
  EXPECT_NE(core::GetChapterEntry(s_, 0)->page, 7);
  core::PopSettingsHistory(s_, 1);
  ASSERT_EQ(core::GetChapterEntry(s_, 0)->page, 7);

  core::GetChapterEntry(s_, 0)->page = 7;
  ASSERT_EQ(Open(4001, "type 1152 \"chapters\"\nclick 1\ncancel\n"), 1);
  EXPECT_EQ(core::GetChapterEntry(s_, 0)->page, 7);
}

TEST_F(SettingsFileHook, InUseFollowsThePresetAndQualityFilesWithoutCreatingMissingOnes) {
  SaveSettings(In(u"p.rst"));
  SaveSettings(In(u"q.rst"));
  SaveSettings(In(u"free.rst"));
  SetPresetCount(2);
  ListPreset(0, In(u"p.rst"));
  ListPreset(1, In(u"missing.rst"));
  core::IniWriteString(Section(), u"QualityCount", u"1", ini_.c_str());
  core::IniWriteString(Section(), u"QualityList0", In(u"q.rst").c_str(), ini_.c_str());
  struct Case {
    std::u16string path;
    int used;
  } const cases[] = {{In(u"p.rst"), 1},
                     {u"c:\\settings\\P.RST", 1},  // written another way
                     {In(u"q.rst"), 1},
                     {In(u"free.rst"), 0},
                     {In(u"missing.rst"), 0}};
  for (const Case& c : cases) EXPECT_EQ(IsSettingsFileInUse(s_, c.path.c_str()), c.used);
  EXPECT_FALSE(Exists(In(u"missing.rst")));
  EXPECT_EQ(core::IniGetInt(u"HLCS", u"USED", -1, In(u"p.rst").c_str()), 0);
  EXPECT_EQ(CanOpenFile(In(u"p.rst").c_str()), 1);
  EXPECT_EQ(CanOpenFile(In(u"missing.rst").c_str()), 0);
  EXPECT_EQ(CanOpenFile(u""), 0);
}

// A child's procedure of its own, as a host application's code sets it.
LRESULT CALLBACK HostsOwnProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

TEST_F(SettingsFileHook, AsADialogStartsItsChildrenGetTheirClassProceduresBackWhileAHostThatNeedsItRuns) {
  static const char16_t* const kHostTitles[] = {
#define HOST_TITLE(title) title,
#include "engine/tables/host_titles.def"
#undef HOST_TITLE
  };
  WNDCLASSEXW edit{};
  edit.cbSize = sizeof edit;
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), u"Edit", &edit));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lCustData = reinterpret_cast<LPARAM>(s_);
  for (const bool hostRuns : {false, true}) {
    HWND host = hostRuns ? CreateWindowExW(0, u"STATIC", reinterpret_cast<LPCWSTR>(kHostTitles[0]), WS_POPUP, 0, 0,
                                           100, 100, nullptr, nullptr, nullptr, nullptr)
                         : nullptr;
    for (const LPOFNHOOKPROC hook : {&SettingsFileHookProc, &ColorProfileOpenHookProc}) {
      SCOPED_TRACE(testing::Message() << (hook == &SettingsFileHookProc ? "settings" : "profile") << " dialog"
                                      << (hostRuns ? " with the host" : ""));
      HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
      HWND name = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, dialog,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(1152)), nullptr, nullptr);
      ASSERT_NE(name, nullptr);
      SetWindowLongPtrW(name, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostsOwnProcedure));
      hook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
      EXPECT_EQ(GetWindowLongPtrW(name, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(edit.lpfnWndProc), hostRuns);
      DestroyWindow(dialog);
    }
    if (host) DestroyWindow(host);
  }
}

}  // namespace
}  // namespace hlcs::test
