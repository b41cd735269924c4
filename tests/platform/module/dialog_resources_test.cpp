// Dialog, cursor and icon resources of a module compiled by hlcsrc, used by the window system.
#include "module_fixture.h"
#include "hlcs/user_test.h"
#include "win/windows.h"
#include <vector>

namespace hlcs::test {
namespace {

class DialogResources : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    module_ = LoadLibraryW(Install("testmod.dll").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    ModuleTest::TearDown();
  }
  HMODULE module_ = nullptr;
};

TEST_F(DialogResources, ADialogScriptBecomesTheDialog) {
  HWND dlg = CreateDialogParamW(module_, MAKEINTRESOURCEW(300), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr) << GetLastError();
  WCHAR text[64];
  GetWindowTextW(dlg, text, 64);
  EXPECT_EQ(std::u16string(text), u"Small \"quoted\"");
  EXPECT_TRUE(GetWindowLongPtrW(dlg, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
  HWND name = GetDlgItem(dlg, 1001);
  ASSERT_NE(name, nullptr);
  GetClassNameW(name, text, 64);
  EXPECT_EQ(std::u16string(text), u"Edit");
  LONG_PTR style = GetWindowLongPtrW(name, GWL_STYLE);
  EXPECT_TRUE(style & ES_AUTOHSCROLL);
  EXPECT_TRUE(style & WS_TABSTOP);     // the default style of EDITTEXT
  EXPECT_FALSE(style & WS_BORDER);     // removed with NOT
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, 1002), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
  GetClassNameW(GetDlgItem(dlg, 1004), text, 64);
  EXPECT_EQ(std::u16string(text), u"SysTreeView32");
  EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, 1004), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  HWND icon = GetDlgItem(dlg, 1005);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)), LoadIconW(module_, MAKEINTRESOURCEW(1)));
  // The icon static takes its icon's size and draws its pixels: the first image's 4-bit grey
  // palette, read from the bottom-up rows (the top row's first byte is 31 * 7 = 0xD9).
  ShowWindow(dlg, SW_SHOW);
  SIZE size{};
  UINT n = HlcsGetWindowPixels(icon, nullptr, 0, &size);
  ASSERT_EQ(n, 32u * 32u);
  std::vector<DWORD> px(n);
  HlcsGetWindowPixels(icon, px.data(), n, &size);
  EXPECT_EQ(px[0], 0xD0D0D0u);
  EXPECT_EQ(px[1], 0x909090u);
  // A bitmap static takes the bitmap's size and shows it (the 24-bit picture's top row is red).
  HWND picture = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, 0, 0, 50, 50, dlg, nullptr,
                                 nullptr, nullptr);
  SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LoadBitmapW(module_, MAKEINTRESOURCEW(100))));
  ASSERT_EQ(HlcsGetWindowPixels(picture, px.data(), n, &size), 15u);
  EXPECT_EQ(size.cx, 5);
  EXPECT_EQ(px[0], 0xFF0000u);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(dlg);
  HWND named = CreateDialogParamW(module_, u"named", nullptr, nullptr, 0);
  EXPECT_NE(named, nullptr);
  DestroyWindow(named);
  EXPECT_EQ(CreateDialogParamW(module_, MAKEINTRESOURCEW(301), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(DialogBoxParamW(module_, MAKEINTRESOURCEW(301), nullptr, nullptr, 0), -1);
}

TEST_F(DialogResources, CursorsAndIconsLoadOnceAndShared) {
  HCURSOR c = LoadCursorW(module_, MAKEINTRESOURCEW(8000));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(8000)), c);
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(8000), IMAGE_CURSOR, 0, 0, LR_SHARED), c);
  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(8001)), nullptr);
  EXPECT_NE(LoadIconW(module_, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(8000)), nullptr);  // a cursor is not an icon
  EXPECT_NE(LoadCursorW(nullptr, IDC_WAIT), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_ARROW));
  HCURSOR before = SetCursor(c);
  EXPECT_EQ(GetCursor(), c);
  SetCursor(before);
  EXPECT_TRUE(DestroyCursor(c));
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// A window that counts the menu messages it gets.
struct Owner {
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITMENUPOPUP) ++inits;
    if (m == WM_COMMAND) command = LOWORD(w);
    return DefWindowProcW(h, m, w, l);
  }
  static inline int inits = 0;
  static inline int command = 0;
};

// A menu script compiled by hlcsrc, loaded, changed and tracked with the scripted user choosing.
TEST_F(DialogResources, AMenuScriptBecomesThePopupMenu) {
  HMENU bar = LoadMenuW(module_, MAKEINTRESOURCEW(400));
  ASSERT_NE(bar, nullptr) << GetLastError();
  EXPECT_EQ(GetMenuItemCount(bar), 1);
  HMENU list = GetSubMenu(bar, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
  ASSERT_EQ(GetMenuItemCount(list), 4);
  EXPECT_EQ(GetMenuItemID(list, 0), 5001u);
  EXPECT_EQ(GetMenuItemID(list, 2), 0u);          // the separator
  EXPECT_EQ(GetMenuItemID(list, 3), UINT(-1));    // a pop-up
  EXPECT_EQ(GetMenuState(list, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(list, 3, MF_BYPOSITION), UINT(MF_POPUP | 1u << 8));
  EXPECT_EQ(GetMenuState(bar, 5010, MF_BYCOMMAND), UINT(MF_CHECKED));  // found inside the pop-ups
  WCHAR text[32];
  EXPECT_EQ(GetMenuStringW(list, 5003, text, 32, MF_BYCOMMAND), 7);
  EXPECT_EQ(std::u16string(text), u"&Delete");
  EXPECT_EQ(EnableMenuItem(list, 5003, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(list, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(list, 9999, MF_GRAYED), -1);

  // The owner hears of the menu and of the choice; the agent chooses by text or by command.
  WNDCLASSW wc{};
  wc.lpfnWndProc = Owner::Proc;
  wc.lpszClassName = u"MenuOwner";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND owner = CreateWindowExW(0, u"MenuOwner", u"owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  char error[200];
  ASSERT_TRUE(HlcsSetUserScript("menu \"Delete\"\nmenu #5010\nmenu none\nmenu \"Save...\"\nmenu \"Nothing\"\n", error,
                                sizeof error))
      << error;
  EXPECT_EQ(TrackPopupMenu(list, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 5003);
  EXPECT_EQ(TrackPopupMenu(list, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner, nullptr), 5010);
  EXPECT_EQ(Owner::inits, 1);
  EXPECT_EQ(TrackPopupMenu(list, 0, 0, 0, 0, owner, nullptr), FALSE);  // closed with no choice
  // A grayed item cannot be chosen: nothing is, and the agent stops with the reason.
  EXPECT_EQ(TrackPopupMenu(list, 0, 0, 0, 0, owner, nullptr), FALSE);
  HlcsGetUserAgentError(error, sizeof error);
  EXPECT_STREQ(error, "line 4: the menu item \"Save...\" is disabled");
  EnableMenuItem(list, 0, MF_BYPOSITION | MF_ENABLED);
  ASSERT_TRUE(HlcsSetUserScript("menu \"&Save...\"\nmenu \"Nothing\"\n", error, sizeof error));
  EXPECT_TRUE(TrackPopupMenu(list, TPM_RIGHTBUTTON, 0, 0, 0, owner, nullptr));
  MSG msg;
  while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  EXPECT_EQ(Owner::command, 5001);
  EXPECT_EQ(TrackPopupMenu(list, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  HlcsGetUserAgentError(error, sizeof error);
  EXPECT_STREQ(error, "line 2: the menu has no item \"Nothing\"");

  // Another action closes the menu and is taken afterwards.
  ASSERT_TRUE(HlcsSetUserScript("wait 10\n", error, sizeof error));
  EXPECT_EQ(TrackPopupMenu(list, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ(HlcsGetUserAgentError(error, sizeof error), 0);
  HlcsSetUserAgent(nullptr, nullptr);
  DestroyWindow(owner);

  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(list));  // destroyed with the menu holding it
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCEW(401)), nullptr);
}

// The file dialog on the module's template: the hook answers the template's own button and then ends the
// dialog through OK, as a user's OK would.
struct DeleteHook {
  static UINT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    if (msg == WM_COMMAND && LOWORD(wParam) == 5003) {
      ofn->lCustData = 5003;
      SendMessageW(dlg, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    return 0;
  }
  static inline OPENFILENAMEW* ofn = nullptr;
};

TEST_F(DialogResources, AFileDialogTakesTheModulesTemplateAndHook) {
  CreateDirectoryW(u"C:\\Data", nullptr);
  CloseHandle(CreateFileW(u"C:\\Data\\b.ini", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  WCHAR file[MAX_PATH] = {};
  WCHAR title[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hInstance = module_;
  ofn.lpTemplateName = MAKEINTRESOURCEW(410);
  ofn.lpstrFilter = u"Settings\0*.ini\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = MAX_PATH;
  ofn.lpstrInitialDir = u"C:\\Data";
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  ofn.lpfnHook = DeleteHook::Proc;
  char error[200];
  ASSERT_TRUE(HlcsSetUserScript("select 1120 \"b.ini\"\nclick 5003\n", error, sizeof error)) << error;
  EXPECT_TRUE(GetOpenFileNameW(&ofn)) << CommDlgExtendedError();
  HlcsGetUserAgentError(error, sizeof error);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(ofn.lCustData, 5003);
  EXPECT_EQ(std::u16string(file), u"C:\\Data\\b.ini");
  EXPECT_EQ(std::u16string(title), u"b.ini");
  HlcsSetUserAgent(nullptr, nullptr);

  ofn.lpTemplateName = MAKEINTRESOURCEW(411);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_FINDRESFAILURE));
}

}  // namespace
}  // namespace hlcs::test
