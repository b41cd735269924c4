// The preset icon list: drawing an entry loads its preset only for the drawing, and leaves the change marks of
// the settings as they were; the entry's page picture lies on the entry's background.
#include "engine/kinds.h"

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "record/access.h"
#include "record/history.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

// A preset list of one entry (preset 1) and a DC of the entry's size to draw it into.
class PresetList : public ModelSessionTest {
 protected:
  static constexpr int kWidth = 108, kHeight = 107;
  void SetUp() override {
    ModelSessionTest::SetUp();
    // The history is made on its first use: made here, the drawing runs with the slots a sheet's session has.
    ASSERT_TRUE(core::EnsureSettingsHistory(s_));
    list_ = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0, kWidth, kHeight,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"PresetList0"));
    SendMessageW(list_, LB_SETITEMDATA, 0, 119);
    c_.controlId = 2001;
    c_.kind = ControlKind::PresetList;
    c_.window = list_;
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, kWidth, kHeight);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    DestroyWindow(list_);
    ModelSessionTest::TearDown();
  }
  // Draw - the entry drawn whole, in the state given.
  int Draw(UINT state) {
    DRAWITEMSTRUCT di{ODT_LISTBOX, 2001, 0, ODA_DRAWENTIRE, state, list_, dc_, RECT{0, 0, kWidth, kHeight}, 119};
    return DrawPresetListItem(s_, nullptr, &c_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
  }
  HWND list_ = nullptr;
  core::UiControl c_{};
  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(PresetList, DrawingAnEntryKeepsTheSettingsAndTheirChangeMarks) {
  core::SettingRow* copies = core::FindSettingById(s_, core::Setting::dmCopies);
  ASSERT_NE(copies, nullptr);
  core::SetSetting(s_, core::Setting::dmCopies, 7);
  copies->flags |= 1;  // changed, not yet refreshed
  s_->work->dirty = 1;
  EXPECT_EQ(Draw(ODS_SELECTED), 1);
  EXPECT_EQ(core::GetSetting(s_, core::Setting::dmCopies), 7u);
  EXPECT_EQ(copies->Mark(), 1u);
  EXPECT_EQ(s_->work->dirty, 1u);
  // The entry's name strip is drawn in the selection colour.
  EXPECT_EQ(GetPixel(dc_, 2, 2), COLORREF(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(DrawPresetListItem(s_, nullptr, &c_, WM_PAINT, 0, 0), 0);
}

// An entry's page picture lies on the entry's own background: white, or the selection colour while selected, never
// the button face the sheets' own pictures lie on.
TEST_F(PresetList, AnEntrysPictureLiesOnTheEntrysBackground) {
  ui::BindPageTables(s_, nullptr);
  c_.relatedControl = 2039;  // the page picture
  for (const auto& [state, background] : {std::pair{UINT(0), COLORREF(RGB(255, 255, 255))},
                                          std::pair{UINT(ODS_SELECTED), COLORREF(GetSysColor(COLOR_HIGHLIGHT))}}) {
    ASSERT_EQ(Draw(state), 1);
    EXPECT_EQ(GetPixel(dc_, 1, 1), background) << state;  // the picture's corner, around the page
    int face = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) face += GetPixel(dc_, x, y) == GetSysColor(COLOR_BTNFACE) ? 1 : 0;
    EXPECT_EQ(face, 0) << state;
  }
}

}  // namespace
}  // namespace hlcs::test
