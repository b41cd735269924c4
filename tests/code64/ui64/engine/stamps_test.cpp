// The stamp list of the edit page: filling it from the settings INI without changing the settings, deleting with
// its messages, the add and delete buttons' states, the watermark box, and the TrueType font combos.
#include "engine/stamps.h"

#include <string>

#include "../setup/setup_fixture.h"
#include "engine/page_tables.h"
#include "hlcs/user_test.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/resource_library.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/user_lists.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// A page of our own with the stamp combo, the delete and add buttons, each with a window.
class Stamps : public ModelSessionTest {
 protected:
  void SetUp() override {
    ModelSessionTest::SetUp();
    HlcsClearMessageBoxCalls();
    ini_ = UserIniWithFolder(s_);
    const int ids[] = {2089, 2406, 2091, 2092, 2407, 2090, 2314};
    for (int i = 0; i < kControls; ++i) {
      const bool combo = ids[i] == 2089 || ids[i] == 2314;
      controls_[i].controlId = static_cast<uint16_t>(ids[i]);
      controls_[i].window = CreateWindowExW(0, combo ? u"COMBOBOX" : u"BUTTON", u"",
                                            WS_POPUP | (combo ? CBS_DROPDOWNLIST : 0), 0, 0, 100, 100, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    controls_[0].setting = FindSettingById(s_, Setting::pdmWmID);
    controls_[6].setting = FindSettingById(s_, Setting::wdmWmFont);
    page_.pageId = 1003;
    page_.controls = controls_;
    page_.controlCount = kControls;
  }
  void TearDown() override {
    for (auto& c : controls_)
      if (c.window) DestroyWindow(c.window);
    HlcsClearMessageBoxCalls();
    ModelSessionTest::TearDown();
  }
  // Stamps of the given kinds, each named "S<index>".
  void Seed(std::initializer_list<int> kinds) {
    int i = 0;
    for (int kind : kinds) {
      const std::u16string section = u"Stamp" + N(i) + u"us";
      IniWriteString(section.c_str(), u"pdmWmKind", N(kind).c_str(), ini_.c_str());
      const char16_t* key = kind == 1 ? u"wdmWmCharName" : u"wdmWmImageName";
      IniWriteString(section.c_str(), key, (u"S" + N(i)).c_str(), ini_.c_str());
      IniWriteString(section.c_str(), u"wdmWmChar", (u"T" + N(i)).c_str(), ini_.c_str());
      ++i;
    }
    IniWriteString(u"us", u"StampCount", N(i).c_str(), ini_.c_str());
  }
  HWND Combo() { return controls_[0].window; }
  std::u16string Item(int i) {
    char16_t text[256] = {};
    SendMessageW(Combo(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
  }
  int Fill() { return StampListProc(s_, &page_, &controls_[0], WM_INITDIALOG, 0, 0); }
  static constexpr int kControls = 7;
  UiControl controls_[kControls]{};
  UiPage page_{};
  std::u16string ini_;
};

TEST_F(Stamps, TheComboListsEveryStampByKindAndLeavesTheSettingsAsTheyWere) {
  Seed({1, 1, 1, 1, 1, 2, 3, 9});
  SetSetting(s_, Setting::dmCopies, 7);
  SetSettingCode(s_, Setting::pdmWmID, 5);
  EXPECT_EQ(Fill(), 1);
  ASSERT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 8);
  // Text stamps show their name, image stamps and overlays theirs; an unknown kind reads as an error.
  EXPECT_EQ(Item(0), u"S0");
  EXPECT_EQ(Item(5), u"S5");
  EXPECT_EQ(Item(6), u"S6");
  EXPECT_EQ(Item(7), u"read error");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SendMessageW(Combo(), CB_GETITEMDATA, i, 0), i);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(GetSetting(s_, Setting::dmCopies), 7u);
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 5u);
  // A filled combo is left as it is.
  IniWriteString(u"us", u"StampCount", u"2", ini_.c_str());
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 8);
}

TEST_F(Stamps, PickingAStampLoadsItsFields) {
  Seed({1, 1, 1, 1, 1, 1});
  Fill();
  SendMessageW(Combo(), CB_SETCURSEL, 3, 0);
  EXPECT_EQ(StampListProc(s_, &page_, &controls_[0], WM_COMMAND, MAKEWPARAM(2089, CBN_SELCHANGE), 0), 1);
  char16_t text[1025] = {};
  ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), text);
  EXPECT_EQ(std::u16string(text), u"T3");
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 3u);
  // Other notifications and other controls' commands are not the list's.
  EXPECT_EQ(StampListProc(s_, &page_, &controls_[0], WM_COMMAND, MAKEWPARAM(2089, CBN_DROPDOWN), 0), 0);
  EXPECT_EQ(StampListProc(s_, &page_, &controls_[0], WM_COMMAND, MAKEWPARAM(2090, CBN_SELCHANGE), 0), 0);
}

// Ticking the watermark box loads the stamp the list shows and makes it the current one; a box that already agrees
// with its setting loads nothing.
TEST_F(Stamps, TickingTheWatermarkLoadsTheStampTheListShows) {
  Seed({1, 1, 1, 1});
  Fill();
  UiControl box{};
  box.controlId = 2088;
  box.kind = ControlKind::CheckBox;
  box.setting = FindSettingById(s_, Setting::pdmFuncSelectWaterMark);
  box.window = CreateWindowExW(0, u"BUTTON", u"", WS_POPUP | BS_CHECKBOX, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(box.window, nullptr);
  const auto text = [&] {
    char16_t t[1025] = {};
    ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), t);
    return std::u16string(t);
  };
  SetSetting(s_, Setting::pdmFuncSelectWaterMark, 0);
  SetSettingCode(s_, Setting::pdmWmID, 0);
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), u"CHANGED");
  SendMessageW(Combo(), CB_SETCURSEL, 2, 0);
  SendMessageW(box.window, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(StampListProc(s_, &page_, &box, WM_COMMAND, MAKEWPARAM(2088, BN_CLICKED), 0), 1);
  EXPECT_EQ(text(), u"T2");
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 2u);
  SetSetting(s_, Setting::pdmFuncSelectWaterMark, 1);
  SendMessageW(Combo(), CB_SETCURSEL, 3, 0);
  EXPECT_EQ(StampListProc(s_, &page_, &box, WM_COMMAND, MAKEWPARAM(2088, BN_CLICKED), 0), 0);
  EXPECT_EQ(text(), u"T2");
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 2u);
  DestroyWindow(box.window);
}

TEST_F(Stamps, DeletingKeepsTheBuiltInStampsAndAsksFirst) {
  Seed({1, 1, 1, 1, 1, 1, 1});
  BindPageTables(s_, const_cast<UiPage*>(FindUiPage(s_, 1003)));  // the edit page's switch gets its setting
  Fill();
  UiControl* del = &controls_[1];
  const auto press = [&] { return StampListProc(s_, &page_, del, WM_COMMAND, MAKEWPARAM(2406, BN_CLICKED), 0); };
  // A built-in stamp: the warning only.
  SendMessageW(Combo(), CB_SETCURSEL, 4, 0);
  EXPECT_EQ(press(), 1);
  ASSERT_EQ(HlcsGetMessageBoxCallCount(), 1u);
  HLCS_MESSAGEBOX_CALL box{};
  HlcsGetMessageBoxCall(0, &box);
  EXPECT_EQ(box.style & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(box.caption)), u"Office HLCS 1");
  // Cancel keeps the stamp.
  SendMessageW(Combo(), CB_SETCURSEL, 6, 0);
  HlcsQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(press(), 1);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(GetStampCount(s_), 7);
  // OK deletes it; the current stamp was the deleted last one, so the list goes back to stamp 0 with watermarks off.
  SetSetting(s_, Setting::pdmFuncSelectWaterMark, 1);
  SetSettingCode(s_, Setting::pdmWmID, 6);
  HlcsQueueMessageBoxAnswer(IDOK);
  EXPECT_EQ(press(), 1);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 3u);
  HlcsGetMessageBoxCall(2, &box);
  EXPECT_EQ(box.style & MB_TYPEMASK, UINT(MB_OKCANCEL));
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(GetStampCount(s_), 6);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(GetSettingCode(s_, Setting::pdmWmID), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectWaterMark), 0u);
}

TEST_F(Stamps, TheDeleteAndAddButtonsFollowTheSelectionAndTheListsSize) {
  struct Case {
    int items, selection, control;
    bool disabled;
  };
  const Case cases[] = {
      {6, -1, 2406, true}, {6, 4, 2406, true}, {6, 5, 2406, false},  {31, 0, 2091, false},
      {32, 0, 2091, true}, {32, 0, 2092, true}, {32, 0, 2407, true}, {40, 0, 2090, false},
  };
  UiPage* edit = const_cast<UiPage*>(FindUiPage(s_, 1003));
  ASSERT_NE(edit, nullptr);
  UiControl* combo = const_cast<UiControl*>(FindUiControlById(s_, edit, 2089));
  ASSERT_NE(combo, nullptr);
  const HWND before = combo->window;
  combo->window = Combo();
  for (const Case& c : cases) {
    SendMessageW(Combo(), CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < c.items; ++i) SendMessageW(Combo(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(Combo(), CB_SETCURSEL, c.selection, 0);
    UiControl button{};
    button.controlId = static_cast<uint16_t>(c.control);
    ControlRefreshParameter p{&button, edit, 0};
    const int answer = WatermarkModuleUiEvent(s_, ModuleEvent::ControlRefresh, &p, nullptr);
    EXPECT_EQ(answer, c.control == 2090 ? 0 : 1) << c.control << " " << c.items;
    EXPECT_EQ(p.result, c.disabled ? 1 : 0) << c.control << " " << c.items << " " << c.selection;
    EXPECT_EQ((button.state & 0xc) == 0x4, c.disabled);
  }
  // Without the combo nothing is decided.
  combo->window = nullptr;
  UiControl del{};
  del.controlId = 2406;
  ControlRefreshParameter p{&del, edit, 0};
  EXPECT_EQ(WatermarkModuleUiEvent(s_, ModuleEvent::ControlRefresh, &p, nullptr), 1);
  EXPECT_EQ(p.result, 0);
  combo->window = before;
}

TEST_F(Stamps, FontEnumerationOffersOnlyTrueTypeFacesWithoutAtSigns) {
  HWND combo = controls_[6].window;
  FontEnumContext context{s_, combo, nullptr};
  struct Case {
    const char16_t* face;
    DWORD type;
    bool added;
  };
  const Case cases[] = {{u"Alpha", TRUETYPE_FONTTYPE, true},
                        {u"@Alpha", TRUETYPE_FONTTYPE, false},
                        {u"Raster", RASTER_FONTTYPE, false},
                        {u"Device", DEVICE_FONTTYPE, false},
                        {u"Both", TRUETYPE_FONTTYPE | DEVICE_FONTTYPE, true}};
  for (const Case& c : cases) {
    LOGFONTW lf{};
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(lf.lfFaceName), c.face,
                                     std::char_traits<char16_t>::length(c.face));
    const LRESULT before = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    EXPECT_EQ(FontEnumProc(&lf, nullptr, c.type, reinterpret_cast<LPARAM>(&context)), 1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0) - before, c.added ? 1 : 0) << U8(c.face);
  }
  // A face that fills its whole field without an end is taken at its width.
  LOGFONTW full{};
  for (auto& ch : full.lfFaceName) ch = u'F';
  FontEnumProc(&full, nullptr, TRUETYPE_FONTTYPE, reinterpret_cast<LPARAM>(&context));
  const LRESULT last = SendMessageW(combo, CB_GETCOUNT, 0, 0) - 1;
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, last, 0), LF_FACESIZE);
}

TEST_F(Stamps, TheFontComboSelectsTheSettingsFaceOrFallsBack) {
  UiControl* combo = &controls_[6];
  SettingRow* face = FindSettingById(s_, Setting::wdmWmFontName);
  const auto read = [&] {
    char16_t text[1025] = {};
    ReadSettingString(s_, face, text);
    return std::u16string(text);
  };
  WriteSettingString(s_, face, u"DejaVu Serif");
  const int count = FillFontCombo(s_, &page_, combo, Setting::wdmWmFontName);
  EXPECT_EQ(count, 6);  // the machine's families
  char16_t text[64] = {};
  SendMessageW(combo->window, CB_GETLBTEXT, GetSettingCode(s_, Setting::wdmWmFont), reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"DejaVu Serif");
  EXPECT_EQ(read(), u"DejaVu Serif");

  // A face that is not installed: the default face when it is, else the first one; either is stored.
  SendMessageW(combo->window, CB_RESETCONTENT, 0, 0);
  WriteSettingString(s_, face, u"No Such Face");
  FillFontCombo(s_, &page_, combo, Setting::wdmWmFontName);
  char16_t fallback[64] = {};
  GetDefaultFontFace(s_, fallback);
  const LRESULT found =
      SendMessageW(combo->window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(fallback));
  const uint32_t expected = found == CB_ERR ? 0u : static_cast<uint32_t>(found);
  EXPECT_EQ(GetSettingCode(s_, Setting::wdmWmFont), expected);
  SendMessageW(combo->window, CB_GETLBTEXT, expected, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(read(), std::u16string(text));

  // A choice is stored as the index and the face.
  SendMessageW(combo->window, CB_SETCURSEL, 2, 0);
  StoreFontChoice(s_, &page_, combo, Setting::wdmWmFontName);
  EXPECT_EQ(GetSettingCode(s_, Setting::wdmWmFont), 2u);
  SendMessageW(combo->window, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(read(), std::u16string(text));
}

TEST_F(Stamps, StampTextsAndFacesAtAndPastTheirFieldWidths) {
  // wdmWmChar holds 33 characters with its end, the face 32: longer INI values are cut, never overrun.
  const std::u16string text32(32, u'x'), text40(40, u'y'), face31(31, u'f'), face40(40, u'g');
  struct Case {
    std::u16string text, face;
    size_t textLength, faceLength;
  };
  const Case cases[] = {{text32, face31, 32, 31}, {text40, face40, 32, 31}};
  for (const Case& c : cases) {
    IniWriteString(u"Stamp0us", u"pdmWmKind", u"1", ini_.c_str());
    IniWriteString(u"Stamp0us", u"wdmWmChar", c.text.c_str(), ini_.c_str());
    IniWriteString(u"Stamp0us", u"wdmWmFontName", c.face.c_str(), ini_.c_str());
    IniWriteString(u"us", u"StampCount", u"1", ini_.c_str());
    SelectStamp(s_, 0);
    char16_t buffer[1025] = {};
    ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmChar), buffer);
    EXPECT_EQ(std::char_traits<char16_t>::length(buffer), c.textLength);
    ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmFontName), buffer);
    EXPECT_EQ(std::char_traits<char16_t>::length(buffer), c.faceLength);
    // The font combo takes such a face as one that is not installed.
    SendMessageW(controls_[6].window, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(FillFontCombo(s_, &page_, &controls_[6], Setting::wdmWmFontName), 6);
  }
}

TEST_F(Stamps, AddingOpensTheKindsDialogAndOnlyAConfirmedOneJoinsTheList) {
  Seed({1, 1, 1, 1, 1});
  Fill();
  UiControl* addText = &controls_[2];
  const auto press = [&] { return StampListProc(s_, &page_, addText, WM_COMMAND, MAKEWPARAM(2091, BN_CLICKED), 0); };
  // Cancelled: nothing is added or written.
  ASSERT_TRUE(HlcsSetUserScript("cancel\n", nullptr, 0));
  EXPECT_EQ(press(), 1);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(GetStampCount(s_), 5);
  // Confirmed with a name: a text stamp at the end of the list and of the INI.
  ASSERT_TRUE(HlcsSetUserScript("type 2310 \"Mine\"\nok\n", nullptr, 0));
  EXPECT_EQ(press(), 1);
  HlcsSetUserAgent(nullptr, nullptr);
  ASSERT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Item(5), u"Mine");
  EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), 5);
  EXPECT_EQ(SendMessageW(Combo(), CB_GETITEMDATA, 5, 0), 5);
  EXPECT_EQ(GetStampCount(s_), 6);
  char16_t text[260] = {};
  IniGetString(u"Stamp5us", u"wdmWmCharName", u"", text, 260, ini_.c_str());
  EXPECT_EQ(std::u16string(text), u"Mine");
  EXPECT_EQ(GetSetting(s_, Setting::pdmWmKind), 1u);
}

TEST_F(Stamps, ADefaultButtonReselectsTheDefaultFaceOrTheFirstOne) {
  UiPage dialog{};
  dialog.pageId = 1022;
  dialog.controls = &controls_[6];
  dialog.controlCount = 1;
  UiControl* combo = &controls_[6];
  WriteSettingString(s_, FindSettingById(s_, Setting::wdmWmFontName), u"DejaVu Serif");
  FillFontCombo(s_, &dialog, combo, Setting::wdmWmFontName);
  ReselectFontCombo(s_, &dialog, nullptr, 0, 0, Setting::wdmWmFontName, 2314);
  char16_t fallback[64] = {}, face[1025] = {}, item[64] = {};
  GetDefaultFontFace(s_, fallback);
  ReadSettingString(s_, FindSettingById(s_, Setting::wdmWmFontName), face);
  const LRESULT selected = SendMessageW(combo->window, CB_GETCURSEL, 0, 0);
  SendMessageW(combo->window, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(item));
  EXPECT_EQ(static_cast<uint32_t>(selected), GetSettingCode(s_, Setting::wdmWmFont));
  const bool installed =
      SendMessageW(combo->window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(fallback)) !=
      CB_ERR;
  EXPECT_EQ(std::u16string(face), installed ? std::u16string(fallback) : std::u16string(item));
  if (!installed) { EXPECT_EQ(selected, 0); }
}

TEST_F(Stamps, TheMarginDialogFoldsItsEdgeControlsAwayAndShrinks) {
  HWND sheet = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 100, 100, 500, 500, nullptr, nullptr, nullptr, nullptr);
  HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 300, 300, 300, 400, sheet, nullptr, nullptr, nullptr);
  struct Child {
    int id;
    RECT r;
  };
  const Child children[] = {{3199, {10, 100, 200, 110}}, {3181, {10, 120, 100, 140}}, {3209, {10, 150, 100, 170}},
                            {IDOK, {10, 300, 80, 325}},  {IDCANCEL, {90, 300, 160, 325}}, {2357, {170, 300, 240, 325}},
                            {2505, {10, 200, 80, 220}},  {2664, {220, 50, 280, 60}}};
  for (const Child& c : children)
    CreateWindowExW(0, u"STATIC", u"", WS_CHILD, c.r.left, c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top, dialog,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), nullptr, nullptr);
  UiPage margin{};
  margin.pageId = 1024;
  margin.window = dialog;
  EXPECT_EQ(WatermarkPageProc(s_, &margin, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
  const auto rect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    ScreenRectToClient(dialog, &r);
    return r;
  };
  for (int id : {3181, 3209}) {
    const RECT r = rect(id);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, 1);
    EXPECT_EQ(r.bottom - r.top, 1);
  }
  for (int id : {IDOK, IDCANCEL, 2357}) {
    const RECT r = rect(id);
    EXPECT_EQ(r.top, 100) << id;
    EXPECT_EQ(r.bottom - r.top, 25) << id;
  }
  EXPECT_EQ(rect(IDCANCEL).left, 90);
  EXPECT_EQ(rect(2505).top, 50);
  EXPECT_EQ(rect(2505).left, 10);
  // Next to the sheet's left edge, below its top by a button's height, shorter by the folded band.
  RECT d{};
  GetWindowRect(dialog, &d);
  EXPECT_EQ(d.left, 100);
  EXPECT_EQ(d.top, 125);
  EXPECT_EQ(d.right - d.left, 300);
  EXPECT_EQ(d.bottom - d.top, 400 - (300 - 110));
  DestroyWindow(dialog);
  DestroyWindow(sheet);
}

TEST_F(Stamps, DamagedOrMissingStampSectionsReadAsErrorsOrEmptyNames) {
  struct Case {
    const char16_t* kind;  // nullptr: the key is missing
    const char16_t* name;
    const char16_t* shown;
  };
  const Case cases[] = {{u"1", u"Fine", u"Fine"},     {u"x", u"Bad", u"read error"}, {u"-1", u"Neg", u"read error"},
                        {u"99999999999", u"Big", u"read error"}, {nullptr, u"None", u"read error"}};
  int i = 0;
  for (const Case& c : cases) {
    const std::u16string section = u"Stamp" + N(i++) + u"us";
    if (c.kind) IniWriteString(section.c_str(), u"pdmWmKind", c.kind, ini_.c_str());
    if (c.name) IniWriteString(section.c_str(), u"wdmWmCharName", c.name, ini_.c_str());
    if (c.name) IniWriteString(section.c_str(), u"wdmWmImageName", c.name, ini_.c_str());
  }
  // One more stamp counted than there are sections.
  IniWriteString(u"us", u"StampCount", N(i + 1).c_str(), ini_.c_str());
  EXPECT_EQ(Fill(), 1);
  ASSERT_EQ(SendMessageW(Combo(), CB_GETCOUNT, 0, 0), i + 1);
  for (int n = 0; n < i; ++n) EXPECT_EQ(Item(n), cases[n].shown) << n;
}

}  // namespace
}  // namespace hlcs::test
