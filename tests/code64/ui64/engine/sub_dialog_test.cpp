// Sub-dialogs: the file-dialog kinds and their filters, titles and start folders, the settings file saved with its
// bundle, loaded and deleted through the dialogs, a failed save reported with its own error, and Cancel undoing
// what changed inside a dialog.
#include "engine/sub_dialog.h"

#include <gtest/gtest.h>

#include "file_dialog_fixture.h"
#include "engine/setting_change.h"
#include "setup/control_values.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "storage/printer_data.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;
using core::UiPage;

TEST(FileDialogKinds, TheFirstKindInTestOrderDecidesPatternTitleAndFolderKey) {
  struct Case {
    uint16_t pageId, flags, kind;
    const char16_t* pattern;
    const char16_t* key;
  } const cases[] = {
      {4001, 0x100, 0x100, u"*.rst", u"OpenFilePath"},
      {4002, 0x200, 0x200, u"*.rst", u"SaveFilePath"},
      {4003, 0x400, 0x400, u"*.bmp", u"RefFilePath"},
      {4003, 0x4400, 0x4000, u"*.rcm", u"RefFile2Path"},  // the colour-profile browse button's flags
      {4007, 0x800, 0x800, u"*.rpo", nullptr},
      {4008, 0x1000, 0x1000, u"*.rpo", u"RporefPath"},
      {4009, 0x2000, 0x2000, u"*.rst", u"RstSavePath"},
      {4015, 0x8000, 0x8000, u"*.rst", nullptr},
      {4001, 0x300, 0x100, u"*.rst", u"OpenFilePath"},
      {1037, 0x4, 0, u"*.rpo", nullptr},  // the overlay list page shares the overlay pattern
      {1001, 0x1, 0, u"*.rst", nullptr},
  };
  for (const Case& c : cases) {
    UiPage page{};
    page.pageId = c.pageId;
    page.flags = c.flags;
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(FileDialogKind(&page), c.kind);
    EXPECT_EQ(IsFileDialogKind(&page), c.kind != 0);
    EXPECT_EQ(std::u16string(GetFileDialogFilter(&page)), c.pattern);
    const char16_t* key = GetLastFolderKey(&page);
    EXPECT_EQ(key ? std::u16string(key) : u"-", c.key ? std::u16string(c.key) : u"-");
  }
}

TEST(FileDialogKinds, ExtensionsMatchInAnyCaseAndFoldersKeepTheDriveRoot) {
  UiPage settings{};
  settings.flags = 0x200;
  struct Match {
    const char16_t* lastFour;
    int expect;
  } const matches[] = {{u".rst", 1}, {u".RsT", 1}, {u".rsx", 0}, {u"xrst", 0}, {u".rs", 0}, {nullptr, 0}};
  for (const Match& m : matches) EXPECT_EQ(MatchFileExtension(&settings, m.lastFour), m.expect);

  struct Cut {
    const char16_t *path, *folder;
  } const cuts[] = {{u"C:\\a.rst", u"C:\\"},
                    {u"C:\\dir\\sub\\a.rst", u"C:\\dir\\sub"},
                    {u"\\\\srv\\share\\a.rst", u"\\\\srv\\share"},
                    {u"a.rst", u"a.rst"}};
  for (const Cut& c : cuts) {
    std::u16string p = c.path;
    CutToFolder(p.data());
    EXPECT_EQ(std::u16string(p.c_str()), c.folder);
  }
}

class SubDialogFiles : public FileDialogTest {
 protected:
  FileDialogBlock Prepared(uint16_t pageId) {
    FileDialogBlock b{};
    b.ofn.lpstrFile = b.file;
    RunFileDialog(s_, ui::PageAt(s_, pageId), &b.ofn);
    return b;
  }
};

TEST_F(SubDialogFiles, EachKindGetsItsFlagsFilterTitleAndStartFolder) {
  FileDialogBlock open = Prepared(4001);
  EXPECT_EQ(open.ofn.Flags, 0x40264u);
  EXPECT_EQ(std::u16string(open.file), u"*.rst");
  EXPECT_EQ(std::u16string(open.ofn.lpstrDefExt), u"rst");
  EXPECT_EQ(std::u16string(open.folder), kFolder);  // remembered
  // The filter: the text, its pattern, and an empty text to end the list.
  const std::u16string text = open.filter;
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(std::u16string(open.filter + text.size() + 1), u"*.rst");
  EXPECT_EQ(open.filter[text.size() + 7], 0);

  FileDialogBlock save = Prepared(4002);
  EXPECT_EQ(save.ofn.Flags, 0x64u);
  char16_t title[256] = {};
  core::LoadDisplayString(s_, 5003, title, 256);
  EXPECT_EQ(std::u16string(save.ofn.lpstrTitle), title);

  // A bitmap named by the stamp's path starts in that file's folder when the file exists.
  CreateDirectoryW(u"C:\\Pictures", nullptr);
  WriteWindowsFile(u"C:\\Pictures\\logo.bmp", "BM");
  SetControlTextById(s_, 2341, u"C:\\Pictures\\logo.bmp");
  char16_t back[1025] = {};
  if (GetControlTextById(s_, 2341, back) && back[0]) {
    FileDialogBlock bitmap = Prepared(4003);
    EXPECT_EQ(std::u16string(bitmap.file), u"C:\\Pictures\\logo.bmp");
    EXPECT_EQ(std::u16string(bitmap.folder), u"C:\\Pictures");
    SetControlTextById(s_, 2341, u"C:\\Pictures\\gone.bmp");
    EXPECT_NE(std::u16string(Prepared(4003).folder), u"C:\\Pictures");
  }
}

TEST_F(SubDialogFiles, SaveLoadAndDeleteGoThroughTheDialogWithTheBundle) {
  const std::u16string file = std::u16string(kFolder) + u"\\one.rst";
  ASSERT_EQ(SeedUserLists(ini_.c_str(), GetModelIniPathEx(s_, nullptr), s_, nullptr), 1);
  core::SetSetting(s_, core::Setting::dmCopies, 5);
  ASSERT_EQ(Open(4002, "type 1152 \"one\"\nclick 5001\ncancel\n"), 1);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(Exists(file));
  const std::u16string list = std::u16string(kFolder) + u"\\one.lst";  // the backup bundle's list
  EXPECT_TRUE(Exists(list));
  EXPECT_EQ(AnySettingChanged(s_), 0);  // saved: nothing is left to save
  EXPECT_EQ(std::u16string(GetOpenFileListBuffer(s_)), file);
  EXPECT_EQ(GetOpenFileListOffset(s_), std::u16string(kFolder).size() + 1);

  core::SetSetting(s_, core::Setting::dmCopies, 9);
  ASSERT_EQ(Open(4002, "type 1152 \"one.rst\"\nclick 5002\ncancel\n"), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(core::GetSetting(s_, core::Setting::dmCopies), 5u);  // the load is kept

  ASSERT_EQ(Open(4002, "type 1152 \"one\"\nclick 5003\ncancel\n", {IDOK}), 1);
  const auto asked = Messages();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(IsMessage(asked[0], 10028));
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(list));
}

// A file chosen in another folder than the one the dialogs start in: the next dialog of its kind starts there, the
// dialogs of other kinds where they did.
TEST_F(SubDialogFiles, TheNextDialogOfAKindStartsInTheFolderOfItsLastFile) {
  CreateDirectoryW(u"C:\\Probe", nullptr);
  ASSERT_EQ(Open(4009, "type 1152 \"C:\\\\Probe\\\\placed\"\nclick 1\ncancel\n"), 1);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(Exists(u"C:\\Probe\\placed.rst"));
  EXPECT_EQ(std::u16string(Prepared(4009).folder), u"C:\\Probe");
  EXPECT_EQ(std::u16string(Prepared(4002).folder), kFolder);
  EXPECT_EQ(std::u16string(Prepared(4001).folder), kFolder);
}

TEST_F(SubDialogFiles, AFailedSaveShowsItsOwnErrorAndKeepsTheChangeMarks) {
  const std::u16string file = std::u16string(kFolder) + u"\\locked.rst";
  SaveSettings(file);
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  core::SetSetting(s_, core::Setting::dmCopies, 4);
  ASSERT_EQ(AnySettingChanged(s_), 1);
  // The overwrite question is answered OK; the file cannot be written.
  ASSERT_EQ(Open(4002, "type 1152 \"locked\"\nclick 5001\ncancel\n", {IDOK}), 1);
  const auto shown = Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(IsMessage(shown[0], 10026));
  // The system's text of the save's error, not of the last load's result.
  WCHAR* loadText = nullptr;
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                 core::GetLoadResult(s_), LANG_USER_DEFAULT, reinterpret_cast<LPWSTR>(&loadText), 0, nullptr);
  EXPECT_FALSE(shown[1].empty());
  if (loadText) {
    EXPECT_NE(shown[1], std::u16string(loadText));
    LocalFree(loadText);
  }
  EXPECT_EQ(AnySettingChanged(s_), 1);
  EXPECT_EQ(core::GetSetting(s_, core::Setting::dmCopies), 4u);
}

TEST_F(SubDialogFiles, EveryFileDialogOpensFromItsTemplateAndIsPictured) {
  for (uint16_t pageId : {4001, 4002, 4003, 4007, 4008, 4009, 4015}) {
    SCOPED_TRACE(pageId);
    const std::string png = root_.Host("dialog" + std::to_string(pageId) + ".png");
    HlcsSetUserAgent(nullptr, nullptr);
    EXPECT_EQ(Open(pageId, "png \"" + png + "\"\ncancel\n"), 0);
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // the template was found and the dialog ran
    const std::string bytes = ReadHostFile(png);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
}

// What a nested sheet showed when it opened: its title, its tabs and the tab in front.
struct SheetSeen {
  std::u16string title;
  std::vector<std::u16string> tabs;
  int current = -1;
};

BOOL CALLBACK LookAndCancel(void* context, HWND modal, HLCS_USER_ACTION* next) {
  auto* seen = static_cast<SheetSeen*>(context);
  if (!seen->title.empty()) return FALSE;
  WCHAR text[256] = {};
  GetWindowTextW(modal, text, 256);
  seen->title = text;
  HWND tab = GetDlgItem(modal, IDC_PSTABCONTROL);
  const int n = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < n; ++i) {
    WCHAR name[128] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = name;
    item.cchTextMax = 128;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    seen->tabs.emplace_back(name);
  }
  seen->current = tab ? static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) : -1;
  *next = HLCS_USER_ACTION{};
  next->kind = HLCS_ACT_CANCEL;
  return TRUE;
}

TEST_F(SubDialogFiles, ANestedSheetShowsTheEnabledNestedPagesFromTheOneAskedFor) {
  SheetSeen seen;
  HlcsSetUserAgent(LookAndCancel, &seen);
  EXPECT_EQ(OpenSubDialog(s_, 4, 1038, nullptr), 0);
  HlcsSetUserAgent(nullptr, nullptr);
  char16_t title[256] = {};
  core::LoadDisplayString(s_, 5001, title, 256);
  EXPECT_EQ(seen.title, title);
  std::vector<std::u16string> expected;
  for (uint16_t id : {1021, 1038, 1029}) {
    const UiPage* page = ui::PageAt(s_, id);
    if (page && !ui::IsOptionDisabled(s_, page->key))
      expected.push_back(id == 1021 ? u"Quality Settings" : id == 1038 ? u"Colour Balance" : u"Other Quality Settings");
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(seen.tabs.size(), expected.size());
  ASSERT_GE(seen.current, 0);
  ASSERT_LT(static_cast<size_t>(seen.current), seen.tabs.size());
  EXPECT_EQ(seen.tabs[static_cast<size_t>(seen.current)], u"Colour Balance");
}

// The pages that are property-sheet pages too open on their own as modal dialogs, framed as popups, and their
// OK and Cancel come back.
TEST_F(SubDialogFiles, SheetPagesOpenAsModalDialogsAndAnswerOkAndCancel) {
  for (uint16_t pageId : {1010, 1011, 1015}) {
    SCOPED_TRACE(pageId);
    EXPECT_EQ(Open(pageId, "ok\n"), IDOK);
    EXPECT_EQ(Open(pageId, "cancel\n"), IDCANCEL);
  }
}

TEST_F(SubDialogFiles, CancelUndoesWhatChangedInTheDialog) {
  core::SetSetting(s_, core::Setting::wdmSpoolDirectoryAll, 0);
  // The spool-folder dialog's check box changes its setting at once; Cancel puts it back.
  EXPECT_EQ(Open(4015, "check 2897 on\ncancel\n"), 0);
  EXPECT_EQ(core::GetSetting(s_, core::Setting::wdmSpoolDirectoryAll), 0u);
  // A page that is not in the table leaves the settings and history as they were.
  core::SetSetting(s_, core::Setting::dmCopies, 6);
  EXPECT_EQ(OpenSubDialog(s_, 4, 9999, nullptr), 0);
  EXPECT_EQ(core::GetSetting(s_, core::Setting::dmCopies), 6u);
}

}  // namespace
}  // namespace hlcs::test
