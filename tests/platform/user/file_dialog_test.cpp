// The old-style file dialogs driven by the scripted user: the lists, typed and picked names, several names,
// the checks and the errors.
#include <algorithm>

#include "user_fixture.h"

namespace hlcs::test {
namespace {

class FileDialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    CreateDirectoryW(u"C:\\Data", nullptr);
    CreateDirectoryW(u"C:\\Data\\Sub", nullptr);
    for (const char16_t* f : {u"C:\\Data\\b.ini", u"C:\\Data\\A.ini", u"C:\\Data\\c.txt", u"C:\\Data\\my file.ini"}) {
      HANDLE h = CreateFileW(f, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(h);
    }
    file_[0] = 0;
    ofn_.lStructSize = sizeof ofn_;
    ofn_.lpstrFilter = u"Settings\0*.ini\0Texts\0*.txt;*.ini\0";
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = 1025;
    ofn_.lpstrInitialDir = u"C:\\Data";
    ofn_.Flags = OFN_HIDEREADONLY;
  }
  static std::vector<std::u16string> Items(HWND list) {
    std::vector<std::u16string> out;
    int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      WCHAR buf[MAX_PATH] = {};
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  // A hook that records the lists and the messages it saw, answering 0 (the dialog goes on).
  struct Seen {
    std::vector<std::u16string> files, folders;
    std::u16string folderText;
    int folderSel = -1;
    LPARAM custData = 0;
    std::vector<UINT> commands;
  };
  static inline Seen* seen_ = nullptr;
  static UINT_PTR CALLBACK Hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
      seen_->files = Items(GetDlgItem(dlg, lst1));
      seen_->folders = Items(GetDlgItem(dlg, lst2));
      seen_->folderSel = int(SendDlgItemMessageW(dlg, lst2, LB_GETCURSEL, 0, 0));
      seen_->folderText = Text(GetDlgItem(dlg, stc1));
      seen_->custData = reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData;
      return TRUE;
    }
    if (msg == WM_COMMAND) {
      seen_->commands.push_back(LOWORD(wParam));
      // The hook answers the first OK itself: the dialog stays open.
      if (LOWORD(wParam) == IDOK && std::count(seen_->commands.begin(), seen_->commands.end(), UINT(IDOK)) == 1)
        return TRUE;
    }
    return 0;
  }
  WCHAR file_[1025];
  OPENFILENAMEW ofn_{};
};

TEST_F(FileDialogTest, TheListsShowTheFoldersAndTheMatchingFiles) {
  Seen seen;
  seen_ = &seen;
  ofn_.Flags |= OFN_ENABLEHOOK;
  ofn_.lpfnHook = Hook;
  ofn_.lCustData = 77;
  Script("select 1120 \"b.ini\"\nok\nok\n");
  ASSERT_TRUE(GetOpenFileNameW(&ofn_)) << CommDlgExtendedError() << " " << AgentError();
  EXPECT_EQ(seen.files, (std::vector<std::u16string>{u"A.ini", u"b.ini", u"my file.ini"}));
  EXPECT_EQ(seen.folders, (std::vector<std::u16string>{u"c:\\", u"Data", u"Sub"}));
  EXPECT_EQ(seen.folderSel, 1);
  EXPECT_EQ(seen.folderText, u"c:\\data");
  EXPECT_EQ(seen.custData, 77);
  // The hook saw both OKs first and kept the dialog open after the first.
  EXPECT_EQ(std::count(seen.commands.begin(), seen.commands.end(), UINT(IDOK)), 2);
  EXPECT_EQ(std::u16string(file_), u"C:\\Data\\b.ini");
  EXPECT_EQ(ofn_.nFileOffset, 8);
  EXPECT_EQ(ofn_.nFileExtension, 10);
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, TypedPatternsFoldersAndNames) {
  struct Case {
    const char* script;
    bool save;
    DWORD flags;
    const char16_t* answer;  // null: cancelled
  } cases[] = {
      // A pattern filters the list; a picked name from it ends the dialog.
      {"type 1152 \"*.txt\"\nok\nselect 1120 \"c.txt\"\nok\n", false, 0, u"C:\\Data\\c.txt"},
      // A folder opens; the name is then taken in it, with the default extension.
      {"type 1152 \"Sub\"\nok\ntype 1152 \"new\"\nok\n", true, 0, u"C:\\Data\\Sub\\new.ini"},
      {"type 1152 \"C:\\\\Data\\\\..\\\\Data\\\\x.ini\"\nok\n", true, 0, u"C:\\Data\\x.ini"},
      // The file type list changes the pattern.
      {"select 1136 \"Texts\"\nselect 1120 \"c.txt\"\nok\n", false, 0, u"C:\\Data\\c.txt"},
      // A missing file with OFN_FILEMUSTEXIST is refused with a message; the user then cancels.
      {"type 1152 \"none.ini\"\nok\nanswer ok\ncancel\n", false, OFN_FILEMUSTEXIST, nullptr},
      // Overwriting asks; No keeps the dialog open.
      {"type 1152 \"b.ini\"\nok\nanswer no\ncancel\n", true, OFN_OVERWRITEPROMPT, nullptr},
      {"type 1152 \"b.ini\"\nok\nanswer yes\n", true, OFN_OVERWRITEPROMPT, u"C:\\Data\\b.ini"},
      // A name with a blank is one name when only one may be chosen.
      {"select 1120 \"my file.ini\"\nok\n", false, OFN_FILEMUSTEXIST, u"C:\\Data\\my file.ini"},
      {"type 1152 \"a<b.ini\"\nok\nanswer ok\ncancel\n", true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    ofn_.Flags |= c.flags;
    ofn_.lpstrDefExt = u"ini";
    Script(c.script);
    BOOL ok = c.save ? GetSaveFileNameW(&ofn_) : GetOpenFileNameW(&ofn_);
    EXPECT_EQ(AgentError(), "") << c.script;
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.script;
    if (c.answer) {
      EXPECT_TRUE(ok) << c.script;
      EXPECT_EQ(std::u16string(file_), c.answer) << c.script;
    } else {
      EXPECT_FALSE(ok) << c.script;
    }
  }
}

TEST_F(FileDialogTest, SeveralNamesComeBackAfterTheirFolder) {
  Seen seen;
  seen_ = &seen;
  ofn_.Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES | OFN_ENABLEHOOK;
  ofn_.lpfnHook = Hook;
  Script("ok\ntype 1152 \"A.ini b.ini\"\nok\n");
  ASSERT_TRUE(GetOpenFileNameW(&ofn_)) << AgentError();
  // A name with a blank cannot travel in a blank-separated answer: it is not offered.
  EXPECT_EQ(seen.files, (std::vector<std::u16string>{u"A.ini", u"b.ini"}));
  EXPECT_EQ(std::u16string(file_), u"C:\\Data A.ini b.ini");
  EXPECT_EQ(ofn_.nFileOffset, 8);
  // One name alone comes back as a whole path.
  SetUp();
  ofn_.Flags |= OFN_ALLOWMULTISELECT | OFN_NOLONGNAMES;
  Script("type 1152 \" b.ini \"\nok\n");
  ASSERT_TRUE(GetOpenFileNameW(&ofn_)) << AgentError();
  EXPECT_EQ(std::u16string(file_), u"C:\\Data\\b.ini");
}

TEST_F(FileDialogTest, ErrorsAnswerTheirCodes) {
  Script("select 1120 \"b.ini\"\nok\n");
  ofn_.nMaxFile = 5;
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(file_)[0], 14);  // "C:\Data\b.ini" and its terminator
  EXPECT_EQ(reinterpret_cast<uint8_t*>(file_)[1], 0);

  struct Case {
    DWORD size, flags;
    bool instance;
    DWORD error;
  } cases[] = {
      {100, 0, false, CDERR_STRUCTSIZE},
      {sizeof(OPENFILENAMEW), OFN_ENABLEHOOK, false, CDERR_NOHOOK},
      {sizeof(OPENFILENAMEW), OFN_ENABLETEMPLATE, false, CDERR_NOHINSTANCE},
      {sizeof(OPENFILENAMEW), OFN_ENABLETEMPLATEHANDLE, false, CDERR_NOHINSTANCE},
  };
  for (const Case& c : cases) {
    SetUp();
    ofn_.lStructSize = c.size;
    ofn_.Flags |= c.flags;
    EXPECT_FALSE(GetSaveFileNameW(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.flags;
  }
  // The older structure size is taken; without an agent the dialog ends as Cancel with no error.
  SetUp();
  HlcsSetUserAgent(nullptr, nullptr);
  ofn_.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  EXPECT_FALSE(GetOpenFileNameW(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_INITIALIZATION));
}

}  // namespace
}  // namespace hlcs::test
