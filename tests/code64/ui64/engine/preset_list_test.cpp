// The preset icon list: drawing an entry loads its preset only for the drawing, and leaves the change marks of
// the settings as they were.
#include "engine/kinds.h"

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "record/access.h"
#include "record/history.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

class PresetList : public ModelSessionTest {};

TEST_F(PresetList, DrawingAnEntryKeepsTheSettingsAndTheirChangeMarks) {
  // The history is made on its first use: made here, the drawing runs with the slots a sheet's session has.
  ASSERT_TRUE(core::EnsureSettingsHistory(s_));
  core::SettingRow* copies = core::FindSettingById(s_, core::Setting::dmCopies);
  ASSERT_NE(copies, nullptr);
  core::SetSetting(s_, core::Setting::dmCopies, 7);
  copies->flags |= 1;  // changed, not yet refreshed
  s_->work->dirty = 1;

  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, 108, 107,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList0"));
  SendMessageW(list, LB_SETITEMDATA, 0, 119);
  core::UiControl c{};
  c.controlId = 2001;
  c.kind = ControlKind::PresetList;
  c.window = list;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 108, 107);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT di{ODT_LISTBOX, 2001, 0, ODA_DRAWENTIRE, ODS_SELECTED, list, dc, RECT{0, 0, 108, 107}, 119};
  EXPECT_EQ(DrawPresetListItem(s_, nullptr, &c, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di)), 1);
  EXPECT_EQ(core::GetSetting(s_, core::Setting::dmCopies), 7u);
  EXPECT_EQ(copies->Mark(), 1u);
  EXPECT_EQ(s_->work->dirty, 1u);
  // The entry's name strip is drawn in the selection colour.
  EXPECT_EQ(GetPixel(dc, 2, 2), COLORREF(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(DrawPresetListItem(s_, nullptr, &c, WM_PAINT, 0, 0), 0);

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(list);
}

// An entry's page picture lies on the entry's own background: white, or the selection colour while selected, never
// the button face the sheets' own pictures lie on.
TEST_F(PresetList, AnEntrysPictureLiesOnTheEntrysBackground) {
  ASSERT_TRUE(core::EnsureSettingsHistory(s_));
  ui::BindPageTables(s_, nullptr);
  constexpr int kWidth = 108, kHeight = 107;
  HWND list = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList0"));
  SendMessageW(list, LB_SETITEMDATA, 0, 119);
  core::UiControl c{};
  c.controlId = 2001;
  c.kind = ControlKind::PresetList;
  c.relatedControl = 2039;  // the page picture
  c.window = list;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (const auto& [state, background] : {std::pair{UINT(0), COLORREF(RGB(255, 255, 255))},
                                          std::pair{UINT(ODS_SELECTED), COLORREF(GetSysColor(COLOR_HIGHLIGHT))}}) {
    DRAWITEMSTRUCT di{ODT_LISTBOX, 2001, 0, ODA_DRAWENTIRE, state, list, dc, RECT{0, 0, kWidth, kHeight}, 119};
    ASSERT_EQ(DrawPresetListItem(s_, nullptr, &c, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di)), 1);
    EXPECT_EQ(GetPixel(dc, 1, 1), background) << state;  // the picture's corner, around the page
    int face = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) face += GetPixel(dc, x, y) == GetSysColor(COLOR_BTNFACE) ? 1 : 0;
    EXPECT_EQ(face, 0) << state;
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(list);
}

}  // namespace
}  // namespace hlcs::test
