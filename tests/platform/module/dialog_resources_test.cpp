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
