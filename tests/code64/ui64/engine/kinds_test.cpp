// The two-part push button on a page: its caption lines as window text and as drawn, the line between them, its
// embossed disabled form, and a two-part button without its captions; the text of a value label.
#include "engine/kinds.h"

#include <string>
#include <vector>

#include "engine/page_hooks.h"
#include "page_fixture.h"
#include "rules/display_strings.h"
#include "user/dialog_template.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

constexpr int kChangeButton = 2003;  // a push button with a caption of the caption table
constexpr int kMaintenanceButton = 2002;  // a push button whose caption-table entry is the empty caption
constexpr uint16_t kFirstLine = 13192, kSecondLine = 13193;
constexpr int kWidth = 160, kHeight = 64;  // room for both lines
constexpr DWORD kBlack = 0, kWhite = 0xffffff;

class TwoPartButton : public PageTest {
 protected:
  // The preset page with its button (the change button unless a test names another) a two-part button carrying
  // these captions (or none).
  void OpenWith(const TwoPartCaptionAttribute* captions) {
    core::UiControl* c = ControlOf(PageAt(s_, kPresetPage), button_);
    ASSERT_NE(c, nullptr);
    c->kind = ControlKind::TwoPartButton;
    c->attribute = captions;
    ASSERT_NO_FATAL_FAILURE(Open(kPresetPage));
  }
  std::u16string Display(uint16_t id) {
    char16_t text[256] = {};
    core::LoadDisplayString(s_, id, text, 256);
    return text;
  }
  // The button's text in the page's template, as the resource library holds it.
  std::u16string TemplateText() {
    HWND page = GetParent(Window(button_));
    auto library = reinterpret_cast<HMODULE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
    HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(kPresetPage), RT_DIALOG);
    const auto* data = found ? static_cast<const uint8_t*>(LockResource(LoadResource(library, found))) : nullptr;
    user::DialogTemplate t;
    if (!data || !user::ParseDialogTemplate(data, SizeofResource(library, found), t)) return u"<no template>";
    for (const user::DialogItem& item : t.items)
      if (item.id == static_cast<uint32_t>(button_)) return item.title.text;
    return u"<no button>";
  }
  std::u16string ButtonText() {
    char16_t text[256] = {};
    GetWindowTextW(Window(button_), reinterpret_cast<LPWSTR>(text), 256);
    return text;
  }
  // The button drawn at a size where both lines fit; its pixels by rows.
  std::vector<DWORD> Draw() {
    HWND button = Window(kChangeButton);
    SetWindowPos(button, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(button, nullptr, TRUE);
    SIZE size{};
    std::vector<DWORD> pixels = Pixels(button, &size);
    EXPECT_EQ(size.cx, kWidth);
    EXPECT_EQ(size.cy, kHeight);
    return pixels;
  }
  // The text area right of the square at the button's left, inside the 8-pixel margins.
  static int Count(const std::vector<DWORD>& pixels, DWORD colour, int top = 8, int bottom = kHeight - 8) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = kHeight; x < kWidth - 8; ++x) n += pixels[y * kWidth + x] == colour;
    return n;
  }
  // The rows of the text area in which every pixel is of the colour: the line between the captions.
  static std::vector<int> FullRows(const std::vector<DWORD>& pixels, DWORD colour) {
    std::vector<int> rows;
    for (int y = 8; y < kHeight - 8; ++y) {
      bool full = true;
      for (int x = kHeight; x < kWidth - 9 && full; ++x) full = pixels[y * kWidth + x] == colour;
      if (full) rows.push_back(y);
    }
    return rows;
  }
  int button_ = kChangeButton;
};

TEST_F(TwoPartButton, ShowsBothLinesWithTheLineBetweenThem) {
  static constexpr TwoPartCaptionAttribute kCaptions{kAttrTwoPartCaption, kFirstLine, kSecondLine, 0, 1};
  ASSERT_NO_FATAL_FAILURE(OpenWith(&kCaptions));
  EXPECT_EQ(ButtonText(), Display(kFirstLine) + u" " + Display(kSecondLine));
  const std::vector<DWORD> pixels = Draw();
  // One line across the text area, a caption line above it and one below it; nothing drawn in the square.
  const std::vector<int> separator = FullRows(pixels, kBlack);
  ASSERT_EQ(separator.size(), 1u);
  EXPECT_GT(Count(pixels, kBlack, 8, separator[0]), 0);
  EXPECT_GT(Count(pixels, kBlack, separator[0] + 1), 0);
  for (int y = 8; y < kHeight - 8; ++y)
    for (int x = 8; x < kHeight; ++x) ASSERT_NE(pixels[y * kWidth + x], kBlack) << x << "," << y;
}

TEST_F(TwoPartButton, ADisabledButtonShowsItsLinesEmbossed) {
  static constexpr TwoPartCaptionAttribute kCaptions{kAttrTwoPartCaption, kFirstLine, kSecondLine, 0, 1};
  ASSERT_NO_FATAL_FAILURE(OpenWith(&kCaptions));
  core::UiControl* c = Control(kChangeButton);
  c->state = static_cast<uint16_t>((c->state & ~kStateDisabledMask) | kStateDisabled);
  EnableWindow(c->window, FALSE);
  const std::vector<DWORD> pixels = Draw();
  const DWORD grey = Rgb(GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(Count(pixels, kBlack), 0);
  EXPECT_GT(Count(pixels, grey), 0);
  EXPECT_GT(Count(pixels, kWhite), 0);
  // The white under the grey lies one pixel down and right: the grey glyphs' lower-right neighbours.
  int shadowed = 0;
  for (int y = 8; y + 1 < kHeight - 8; ++y)
    for (int x = kHeight; x + 1 < kWidth - 8; ++x)
      if (pixels[y * kWidth + x] == grey && pixels[(y + 1) * kWidth + x + 1] == kWhite) ++shadowed;
  EXPECT_GT(shadowed, 0);
  EXPECT_EQ(FullRows(pixels, grey).size(), 1u);  // the line between the captions, grey
}

TEST_F(TwoPartButton, WithoutTheSeparatorOrTheCaptions) {
  static constexpr TwoPartCaptionAttribute kNoLine{kAttrTwoPartCaption, kFirstLine, kSecondLine, 0, 0};
  ASSERT_NO_FATAL_FAILURE(OpenWith(&kNoLine));
  EXPECT_TRUE(FullRows(Draw(), kBlack).empty());
  EXPECT_GT(Count(Draw(), kBlack), 0);
}

TEST_F(TwoPartButton, WithoutItsCaptionsKeepsTheTemplatesText) {
  // The maintenance button: as a plain push button it would take the text of its caption-table entry, which is
  // not its template's.
  button_ = kMaintenanceButton;
  // Unbound, so that no value label of the model's item replaces the text the init leaves.
  core::UiControl* c = ControlOf(PageAt(s_, kPresetPage), button_);
  ASSERT_NE(c, nullptr);
  c->optionNode = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenWith(nullptr));
  ASSERT_NE(TemplateText(), Display(kEmptyCaption)) << "a plain push button would read the same";
  EXPECT_FALSE(ButtonText().empty());
  EXPECT_EQ(ButtonText(), TemplateText());
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

// A value label shows the string of the option its item's conditions leave shown, not the last option's: the EDIT
// page's paper label names the paper chosen.
using ValueLabel = PageTest;

TEST_F(ValueLabel, ShowsTheStringOfTheOptionLeftShown) {
  constexpr int kEditPage = 1003, kPaperLabel = 2425;
  ASSERT_NO_FATAL_FAILURE(Open(kEditPage));
  struct Case {
    uint32_t paper;
    std::u16string label;
  } const cases[] = {{DMPAPER_A4, u"A4"}, {DMPAPER_A5, u"A5"}, {DMPAPER_LETTER, u"Letter"}, {DMPAPER_USER, u"Input"}};
  for (const Case& c : cases) {
    core::SetSettingCode(s_, core::Setting::dmPaperSize, c.paper);
    ui::RefreshPage(s_, Page(), 0);
    char16_t text[256] = {};
    GetWindowTextW(Window(kPaperLabel), reinterpret_cast<LPWSTR>(text), 256);
    EXPECT_EQ(std::u16string(text), c.label) << c.paper;
  }
}

}  // namespace
}  // namespace hlcs::test
