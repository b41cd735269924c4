// Covers, slip sheets and chapters: the page-list parser, the cover and chapter pages and the chapter feature's
// commands and events.
#include "engine/chapters.h"

#include <bitset>
#include <iterator>
#include <string>
#include <cstring>
#include <utility>

#include "base/memory.h"
#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/kinds.h"
#include "engine/message_boxes.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "modules/chapter_module.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_refresh.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Pages.
constexpr uint16_t kCoverPage = 1030, kMarkPage = 1031, kBackCoverPage = 1043, kReverseCoverPage = 4014,
                   kCoverMarkPage = 1042, kChapterPage = 1044;
// Controls.
constexpr int kPageEdit = 2776, kChapterList = 2800, kCoverMarkList = 2813, kDeleteButton = 2802,
              kChapterSwitch = 2726, kChapterTrayCombo = 2771;
// Commands.
constexpr uint16_t kCmdAdd = 300, kCmdDelete = 301, kCmdDeleteAll = 302, kCmdMediaFirst = 303, kCmdMediaLast = 307;
// Messages.
constexpr uint16_t kMsgBadCharsAlt = 12047, kMsgBadChars = 12049, kMsgDeleteOne = 10064, kMsgDeleteAll = 12001,
                   kMsgSourceTrayUsed = 10074;
// With this build feature on, AddTypedPages shows kMsgBadCharsAlt instead of kMsgBadChars for a
// page list with foreign characters.
constexpr int kBuildFeatureCharsText = 9;
constexpr uint32_t kAutoSource = 7;
constexpr UINT kNotifySelChange = 1;
// AppendMarkText gets only a pointer and relies on this size, so each text buffer passed to it
// must be declared with this constant.
constexpr int kRowTextChars = 256;
// The wording doesn't matter: DrawChapterListItem paints a row from the chapter list by its index
// and never reads the row's string.
constexpr const char16_t* kPlaceholderRow = u"ABCDEFG";

// The cover trays: each combo's device-default setting, its bit in pdmBidiFunc and its mark text.
struct CoverTrayRow {
  int control;
  uint32_t defaultSetting;
  uint32_t bidiBit;
  uint16_t markId;
};
// CoverPageProc looks a combo up here by its control number. Two combos may share a setting, bit
// and mark, as 2440 and 2752 do.
constexpr CoverTrayRow kCoverTrays[] = {
    {2440, Setting::pdmCoverDefTray, 1, 916},
    {2752, Setting::pdmCoverDefTray, 1, 916},
    {2443, Setting::pdmMPDefTray, 2, 911},
    {2846, Setting::pdmReverseCoverDefTray, 64, 919},
};
// The tray captions of the illustrations and the painter of each.
using CaptionPainter = int (*)(SettingsSession*, UiPage*, UiControl*, UINT, int);
struct CaptionRow {
  int control;
  CaptionPainter painter;
};
constexpr int kNoTray = -1;  // a caption's tray index when its value is no tray
constexpr CaptionRow kCaptions[] = {
    {2458, PaintTrayCaptionFull},    {2462, PaintTrayCaptionFull},    {2518, PaintTrayCaptionFull},
    {2754, PaintTrayCaptionFull},    {2847, PaintTrayCaptionFull},    {2772, PaintTrayCaptionFull},
    {2459, PaintTrayCaptionNoMedia}, {2519, PaintTrayCaptionNoMedia}, {2760, PaintTrayCaptionNoMedia},
    {2848, PaintTrayCaptionNoMedia}, {2782, PaintTrayCaptionNoMedia}, {2463, PaintTrayCaptionOnly},
};
// The chapter tray combo's marks: default-tray setting, pdmBidiFunc bit, separation mask and mark text.
struct ChapterTrayMark {
  uint32_t defaultSetting;
  uint32_t bidiBit;
  uint32_t maskSetting;
  uint16_t markId;
};
// The order counts twice: a row's index is compared with wdmChapterTrayMax, and the first row that
// matches a tray gives its only mark.
constexpr ChapterTrayMark kChapterTrayMarks[] = {
    {Setting::pdmChapterDefTray1, 4, Setting::pdmTrayChapterSep1, 912},
    {Setting::pdmChapterDefTray2, 8, Setting::pdmTrayChapterSep2, 913},
    {Setting::pdmChapterDefTray3, 0x10, Setting::pdmTrayChapterSep3, 914},
};
// RebuildChapterTrays fills these from the first on; wdmChapterTrayNum tells how many of them are
// in use.
constexpr uint32_t kUseTrayIds[] = {Setting::wdmChapterUseTray1, Setting::wdmChapterUseTray2,
                                    Setting::wdmChapterUseTray3, Setting::wdmChapterUseTray4,
                                    Setting::wdmChapterUseTray5, Setting::wdmChapterUseTray6,
                                    Setting::wdmChapterUseTray7, Setting::wdmChapterUseTray8};
// The chapter list's columns: left edge in 320ths of the row width.
constexpr int kColumnLeft[] = {0, 24, 50, 142, 246};
// Indexed by ChapterEntry::kind. Kind 3 is an entry that holds a range such as "3-5" instead of
// one page.
constexpr uint16_t kKindTexts[] = {906, 907, 908, 13535};
// Indexed by ChapterEntry::print; a value past the end is left blank when the row is drawn.
constexpr uint16_t kPrintTexts[] = {915, 909, 910};

// Without a window nothing is sent and the answer is 0, so the fill and draw code needn't test
// each control that a page may lack.
LRESULT Send(HWND w, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return w ? SendMessageW(w, message, wp, lp) : 0; }
HWND Window(UiPage* page, int id) {
  UiControl* c = page ? ControlOf(page, id) : nullptr;
  return c ? c->window : nullptr;
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// AppendMarkText - three blanks and the mark's string after a tray's text (of kRowTextChars characters).
void AppendMarkText(SettingsSession* s, char16_t* text, uint16_t markId) {
  // A text of 10 characters gets blanks at 10 to 12 and the mark from 13 on, with 243 characters
  // of room. A text that nearly fills the buffer gets as many blanks as fit and no mark; the
  // terminator always has its place.
  size_t n = std::char_traits<char16_t>::length(text);
  for (int i = 0; i < 3 && n + 1 < kRowTextChars; ++i) text[n++] = u' ';
  text[n] = 0;
  if (n + 1 < kRowTextChars) LoadDisplayString(s, markId, text + n, static_cast<int>(kRowTextChars - n));
}

// One element of a page list: [begin, end) between commas.
struct Element {
  // Both pointers lead into the caller's text, which must outlive the element; end stands on the
  // comma or on the terminator, so the element itself isn't terminated.
  const char16_t* begin;
  const char16_t* end;
};

// PageNumber - the decimal page of [begin, end), 0 when empty, not a number or above the last page.
int32_t PageNumber(const char16_t* begin, const char16_t* end) {
  // 0 can serve as the failure answer because page 0 isn't a page: "0" is refused like an empty or
  // non-numeric text, while "007" gives 7.
  if (begin == end) return 0;
  int32_t value = 0;
  for (const char16_t* p = begin; p < end; ++p) {
    if (!IsDigit(*p)) return 0;
    value = value * 10 + (*p - u'0');
    // Tested after each digit, so a long run of digits is refused as soon as it passes the last
    // page and the number can't grow until it overflows.
    if (value > kChapterLastPage) return 0;
  }
  return value;
}

// NextElement - the element at text, and where the next one starts (none after the last).
Element NextElement(const char16_t* text, const char16_t** next) {
  // "1,3-5," yields "1", "3-5" and then an empty element whose next is null; a trailing comma
  // therefore shows up as one last empty element.
  const char16_t* end = text;
  while (*end && *end != u',') ++end;
  *next = *end ? end + 1 : nullptr;
  return {text, end};
}

// A null answer marks the element as a single page; this is how the range pass and the single-page
// pass divide the text between them.
const char16_t* FindDash(const Element& e) {
  for (const char16_t* p = e.begin; p < e.end; ++p)
    if (*p == u'-') return p;
  return nullptr;
}

// The pages a list holds, for the duplicate checks.
using PageSet = std::bitset<kChapterLastPage + 1>;

// The caller must have checked that there is room. A range is stored as its first page with the
// text "3-5"; one whose ends are equal gets the plain text "3".
void AppendValue(ChapterPageList* list, int32_t value, int32_t last) {
  list->values[list->count] = value;
  char16_t* text = list->texts[list->count];
  if (last != value)
    hlcs_snwprintf(text, kChapterRangeChars, u"%d-%d", value, last);
  else
    hlcs_snwprintf(text, kChapterRangeChars, u"%d", value);
  ++list->count;
}

// WalkRanges - the ranges of the text, element by element: expand 1 adds each new page, 0 one value per range.
int WalkRanges(const char16_t* text, uint32_t max, ChapterPageList* list, bool expand) {
  if (!text || !list) return 0;
  // Whatever limit the caller passes, the list can't be filled past what its arrays are meant to
  // hold.
  if (max > kChapterListMax) max = kChapterListMax;
  PageSet seen;
  // Pages already on the list count as seen, so a walk may add to a filled list without repeating
  // them. The values must lie within the set's range, since bitset::set throws beyond it.
  for (int i = 0; i < list->count; ++i) seen.set(static_cast<size_t>(list->values[i]));
  bool first = true;
  // The start is passed by value and then overwritten with the start of the next element; null
  // after the last element ends the loop.
  for (const char16_t* at = text; at;) {
    const Element e = NextElement(at, &at);
    const char16_t* dash = FindDash(e);
    // Single pages are passed over without a check; ParseChapterPages validates and adds them in
    // the second pass.
    if (!dash) {
      first = false;
      continue;
    }
    // A range needs its first page, a last page after the '-', no second '-', and no empty element before it.
    if (dash == e.begin || dash + 1 == e.end || (first && e.begin != text) || text[0] == u',') return kMsgChapterFormat;
    for (const char16_t* p = dash + 1; p < e.end; ++p)
      if (*p == u'-') return kMsgChapterFormat;
    int32_t a = PageNumber(e.begin, dash), b = PageNumber(dash + 1, e.end);
    if (a == 0 || b == 0) return kMsgChapterFormat;
    // A range typed backwards is accepted: "9-5" is taken as 5 to 9.
    if (a > b) std::swap(a, b);
    first = false;
    // Ranges kept whole become one entry each, "5-9" giving the value 5 and the text "5-9". They
    // aren't compared with each other or entered in the set, so overlapping ranges all stay.
    if (!expand) {
      if (static_cast<uint32_t>(list->count) >= max) return kMsgChapterTooMany;
      AppendValue(list, a, b);
      continue;
    }
    // "3-5,4-6" adds 3, 4, 5 and then only 6. Repeated pages are skipped before the limit is
    // tested, so they never cause the "too many" message. Pages added before a failure remain on
    // the list; ParseChapterPageList clears them.
    for (int32_t p = a; p <= b; ++p) {
      if (seen.test(static_cast<size_t>(p))) continue;
      if (static_cast<uint32_t>(list->count) >= max) return kMsgChapterTooMany;
      seen.set(static_cast<size_t>(p));
      AppendValue(list, p, p);
    }
  }
  return 0;
}

// ShowChapterWarning - the warning box (caption the printer name) and the focus back to the page list.
void ShowChapterWarning(SettingsSession* s, UiPage* page, uint16_t textId) {
  ShowWarningById(s, page->window, textId);
  if (HWND edit = Window(page, kPageEdit)) SetFocus(edit);
}

// ClampChapterMax - a model limit past what the buffers hold is lowered to it, so the merge keeps to it too.
void ClampChapterMax(SettingsSession* s) {
  if (GetSetting(s, Setting::wdmChapterMax) > kChapterListMax) SetSetting(s, Setting::wdmChapterMax, kChapterListMax);
}

// AddTypedPages - command 300: the page list of the CHAPTER page validated, parsed and merged into the list.
void AddTypedPages(SettingsSession* s) {
  auto* page = const_cast<UiPage*>(FindUiPage(s, kChapterPage));
  if (!page) return;
  ClampChapterMax(s);
  // Both buffers are zeroed and freed at the single exit below. If either can't be allocated, the
  // command ends without a message.
  auto* text = static_cast<char16_t*>(AllocZero(sizeof(char16_t) * kChapterTextChars));
  auto* list = static_cast<ChapterPageList*>(AllocZero(sizeof(ChapterPageList)));
  if (text && list) {
    if (HWND edit = Window(page, kPageEdit))
      GetWindowTextW(edit, reinterpret_cast<LPWSTR>(text), kChapterTextChars);
    // A longer text in the edit control is cut to what the buffer holds, and the parsers below
    // depend on finding a terminator.
    text[kChapterTextChars - 1] = 0;
    // Carries the outcome through the stages (characters, parsing, merging): each later stage runs
    // only while it is 0, and otherwise it is the text id of the warning.
    uint16_t message = 0;
    if (!CheckChapterPageChars(text)) {
      message = IsBuildFeature(kBuildFeatureCharsText) ? kMsgBadCharsAlt : kMsgBadChars;
    } else {
      const int kind = static_cast<int>(GetSetting(s, Setting::wdmChapterKind));
      message = static_cast<uint16_t>(ParseChapterPageList(text, kind, ChapterLimit(s), list));
    }
    // An empty edit field passes the checks with a count of 0; then nothing is merged, shown or
    // selected.
    if (message == 0 && list->count > 0)
      message = static_cast<uint16_t>(MergeChapterEntries(s, page, list->values, list->count, list->texts));
    if (message == kMsgChapterNoMemory) {
      // nothing is added and nothing is shown
    } else if (message != 0) {
      ShowChapterWarning(s, page, message);
    } else if (list->count > 0) {
      // The last entry is selected, not the list's last row: the list holds a row for every possible entry, and
      // its last, empty row would scroll the entries out of view and leave nothing to delete.
      HWND rows = Window(page, kChapterList);
      // Read after the merge, so it includes the new entries: with 3 entries row 2 is selected.
      const int count = GetChapterCount(s);
      Send(rows, LB_SETCURSEL, static_cast<WPARAM>(count > 0 ? count - 1 : 0));
      if (rows) InvalidateRect(rows, nullptr, TRUE);
    }
  }
  FreeMem(list);
  FreeMem(text);
}

// DeleteChapters - commands 301 and 302 on the CHAPTER page, after the user's OK.
void DeleteChapters(SettingsSession* s, bool all) {
  auto* page = const_cast<UiPage*>(FindUiPage(s, kChapterPage));
  if (!page || !page->window) return;
  // The question comes before the selection is looked at, and anything but OK leaves the list as
  // it is.
  if (ShowMessageFlags(s, page->window, all ? kMsgDeleteAll : kMsgDeleteOne, MB_OKCANCEL, 0) != IDOK) return;
  HWND rows = Window(page, kChapterList);
  if (all) {
    ClearChapterList(s);
  } else {
    const LRESULT selected = Send(rows, LB_GETCURSEL);
    // LB_GETCURSEL answers LB_ERR (-1) when no row is selected.
    if (selected < 0) return;
    // DeleteSelectedChapter receives only the session, so the row to delete must be stored here
    // before the call.
    s->work->chapterSelection = static_cast<int32_t>(selected);
    DeleteSelectedChapter(s);
  }
  if (rows) InvalidateRect(rows, nullptr, TRUE);
}

// FillChapterTrayCombo - the chapter tray combo with up to three device-default and separation marks.
int FillChapterTrayCombo(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting) return 1;
  // Emptied before the option node is tested, so a control without options ends up empty instead
  // of keeping old rows.
  Send(c->window, CB_RESETCONTENT);
  const uint8_t* item = c->optionNode;
  if (!item || !c->window) return 1;
  const uint32_t trayMax = GetSetting(s, Setting::wdmChapterTrayMax);
  const uint32_t bidi = GetSetting(s, Setting::pdmBidiFunc);
  char16_t text[kRowTextChars];
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t code = GetNodeOptionValue(item, o);
    // An option code of 0 ends the list, even if further nodes follow.
    if (code == 0) break;
    if (!IsOptionShown(s, item, code)) continue;
    LoadDisplayString(s, code, text, kRowTextChars, 1);
    const uint32_t value = MapCodeToValue(s, c->setting, code);
    // The remainder keeps the shift in the mask test below 32, beyond which shifting a 32-bit
    // value is undefined.
    const uint32_t bit = static_cast<uint32_t>(MapChapterTrayBit(code)) % 32;
    for (uint32_t k = 0; k < std::size(kChapterTrayMarks); ++k) {
      const ChapterTrayMark& m = kChapterTrayMarks[k];
      // Only the first trayMax marks read their device default; the separation mask below is
      // tested for all three.
      const uint32_t d = trayMax > k ? GetSetting(s, m.defaultSetting) : 0;
      // The shift binds before the "&", so this picks one bit of the mask: a mask of 4 and bit 2
      // give 1. A tray is marked when the device reports it as the default or when its mask bit is
      // set, and the first hit ends the search.
      if (((bidi & m.bidiBit) && value == d) || (GetSetting(s, m.maskSetting) >> bit & 1)) {
        AppendMarkText(s, text, m.markId);
        break;
      }
    }
    const LRESULT index = Send(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // The option code travels with the row, because the shown text, perhaps with a mark added,
    // can't be turned back into it. A negative index means that the row wasn't added.
    if (index >= 0) Send(c->window, CB_SETITEMDATA, static_cast<WPARAM>(index), code);
  }
  SelectComboValue(s, page, c);
  return 1;
}

// FillChapterRows - a list's placeholder rows: the rows are drawn from the chapter list by index.
int FillChapterRows(SettingsSession* s, UiControl* c) {
  Send(c->window, LB_RESETCONTENT);
  // Lowered first, so that the refresh and the row count below work with the same limit.
  ClampChapterMax(s);
  NotifySettingsRefreshed(s);
  // One row for each possible entry, not for each existing one: the row index is then the entry
  // index, and rows without an entry show only their number.
  const uint32_t rows = ChapterLimit(s);
  for (uint32_t i = 0; i < rows; ++i) Send(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kPlaceholderRow));
  Send(c->window, LB_SETCURSEL, 0);
  if (c->window) InvalidateRect(c->window, nullptr, TRUE);
  return 1;
}

// WarnIfSourceTrayUsed - the chapters switched on while an entry takes the document's source tray.
void WarnIfSourceTrayUsed(SettingsSession* s, UiPage* page, UiControl* c) {
  // The button is already checked while the setting still reads 0: this is the moment of switching
  // on. At any other time there is no warning.
  if (Send(c->window, BM_GETCHECK) != BST_CHECKED || GetSetting(s, Setting::pdmFuncSelectChapter) != 0) return;
  const int count = GetChapterCount(s);
  const uint32_t source = GetSetting(s, Setting::dmDefaultSource);
  if (count <= 0 || source == kAutoSource) return;
  for (int i = 0; i < count; ++i) {
    const ChapterEntry* e = GetChapterEntry(s, i);
    if (!e) break;
    // The tray is compared as an unsigned 16-bit number; a negative one would otherwise be
    // sign-extended to 32 bits and never equal the source. One warning is enough, and the switch
    // itself isn't taken back.
    if (static_cast<uint32_t>(static_cast<uint16_t>(e->tray)) == source) {
      ShowWarningById(s, page->window, kMsgSourceTrayUsed);
      return;
    }
  }
}

// Centres the text in the row's height and clips it to its column: in a row from 0 to 20, text 14
// high starts at 3. Long text is cut at the right edge instead of running into the next column.
void DrawColumnText(HDC dc, const RECT& row, int left, int right, const char16_t* text) {
  if (!text || !text[0]) return;
  SIZE size{};
  const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), length, &size);
  const RECT clip{left, row.top, right, row.bottom};
  const int y = row.top + ((row.bottom - row.top) - size.cy) / 2;
  ExtTextOutW(dc, left, y, ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(text), static_cast<UINT>(length), nullptr);
}

}  // namespace

// Reads the model's limit capped to the buffers without changing the setting; ClampChapterMax is
// the one that stores the lowered value.
uint32_t ChapterLimit(const SettingsSession* s) {
  const uint32_t max = static_cast<uint32_t>(GetSetting(s, Setting::wdmChapterMax));
  return max > kChapterListMax ? kChapterListMax : max;
}

// The count is a setting of its own, not derived from the list, so code that changes the entries
// must keep it in step.
int GetChapterCount(SettingsSession* s) { return static_cast<int>(GetSetting(s, Setting::wdmChapterNum)); }

// Collects the distinct trays of the kind 0 entries in list order, up to the first entry whose
// page is 0. Entries using trays A, B, A fill two slots. Slots past the stored count aren't
// cleared, so readers must go by wdmChapterTrayNum.
void RebuildChapterTrays(SettingsSession* s) {
  uint32_t seen = 0, count = 0;
  const ChapterEntry* list = s && s->work ? EnsureChapterList(s) : nullptr;
  const uint32_t entries = list ? s->work->chapterCapacity : 0;
  for (uint32_t i = 0; i < entries && list[i].page != 0; ++i) {
    if (list[i].kind != 0) continue;
    const uint32_t bit = 1u << (static_cast<uint32_t>(GetChapterTrayBit(s, list[i].tray)) % 32);
    // Trays are told apart by their bit, not by their value: two values that map to the same bit
    // count as one tray.
    if (seen & bit) continue;
    seen |= bit;
    // Once the slots are full, further trays are left out and the count stays at the number of
    // slots.
    if (count < std::size(kUseTrayIds)) SetSetting(s, kUseTrayIds[count++], static_cast<uint16_t>(list[i].tray));
  }
  SetSetting(s, Setting::wdmChapterTrayNum, count);
}

// Judges only the characters, not their order: "--," passes here and fails in the parser. Blanks
// are refused, so "1 - 3" doesn't pass. A null or empty text passes.
int CheckChapterPageChars(const char16_t* text) {
  for (; text && *text; ++text)
    if (!IsDigit(*text) && *text != u',' && *text != u'-') return 0;
  return 1;
}

// Adds to the list without resetting it, one entry for each page not yet on it.
int ExpandChapterRanges(const char16_t* text, uint32_t max, ChapterPageList* list) {
  return WalkRanges(text, max, list, true);
}

// Takes each range as one entry, for kind 3; like the expanding form it adds to the list and
// ignores single pages.
int ParseChapterRanges(const char16_t* text, uint32_t max, ChapterPageList* list) {
  return WalkRanges(text, max, list, false);
}

// The second pass, for the elements without a '-'. It must follow the range pass, whose values
// feed the duplicate check: in "2,1-3" expanded, the 2 is already there and is skipped. With
// ranges kept whole only their first pages are known, so "1-3,2" keeps both entries.
int ParseChapterPages(const char16_t* text, ChapterPageList* list) {
  if (!text || !list || !text[0]) return 0;
  PageSet seen;
  for (int i = 0; i < list->count; ++i) seen.set(static_cast<size_t>(list->values[i]));
  // The bound is the size of the value array. When it is reached, the rest of the text is dropped
  // without a message.
  for (const char16_t* at = text; at && list->count < kChapterValueSlots - 1;) {
    const Element e = NextElement(at, &at);
    if (FindDash(e)) continue;  // the ranges were taken before
    // "1,2," is accepted, but "1,,2" and a lone "," reach PageNumber with an empty element and
    // give the format message.
    if (e.begin == e.end && !at && e.begin != text) break;  // a trailing ','
    const int32_t page = PageNumber(e.begin, e.end);
    if (page == 0) return kMsgChapterFormat;
    if (seen.test(static_cast<size_t>(page))) continue;
    seen.set(static_cast<size_t>(page));
    AppendValue(list, page, page);
  }
  return 0;
}

// A shell sort, ascending by page, with gaps of 2 and 1 for five entries. Each text moves with its
// value, since both arrays are read by the same index; ranges are ordered by their first page.
void SortChapterPages(ChapterPageList* list) {
  const int n = list ? list->count : 0;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < n; ++i) {
      for (int j = i - gap; j >= 0 && list->values[j + gap] < list->values[j]; j -= gap) {
        std::swap(list->values[j], list->values[j + gap]);
        char16_t held[kChapterRangeChars];
        std::memcpy(held, list->texts[j], sizeof held);
        std::memcpy(list->texts[j], list->texts[j + gap], sizeof held);
        std::memcpy(list->texts[j + gap], held, sizeof held);
      }
    }
  }
}

// "7,3-5" becomes 3, 4, 5, 7, or for kind 3 the two entries "3-5" and "7". The limit max is
// applied in the range pass only. The list is emptied at the start and again on any failure, so a
// caller never sees part of a refused text.
int ParseChapterPageList(const char16_t* text, int kind, uint32_t max, ChapterPageList* list) {
  if (!list) return 0;
  std::memset(list, 0, sizeof *list);
  if (!text || !text[0]) return 0;
  int message = kind == 3 ? ParseChapterRanges(text, max, list) : ExpandChapterRanges(text, max, list);
  if (message == 0) message = ParseChapterPages(text, list);
  if (message != 0) {
    std::memset(list, 0, sizeof *list);
    return message;
  }
  SortChapterPages(list);
  return 0;
}

// Answers 1 for the list commands whatever their outcome, even when the user cancels. Commands 303
// to 307 go on to ChapterModuleCommand, the only user of data; 0 means that the command isn't
// handled here.
int ChapterModuleUiCommand(SettingsSession* s, uint16_t command, void* data) {
  switch (command) {
    case kCmdAdd: AddTypedPages(s); return 1;
    case kCmdDelete: DeleteChapters(s, false); return 1;
    case kCmdDeleteAll: DeleteChapters(s, true); return 1;
    default:
      if (command >= kCmdMediaFirst && command <= kCmdMediaLast) return ChapterModuleCommand(s, command, data);
      return 0;
  }
}

int FillDefaultTrayCombo(SettingsSession* s, UiPage* page, UiControl* c, uint32_t defaultSetting, uint32_t bidiBit,
                         uint16_t markId) {
  if (!c || !c->setting) return 1;
  Send(c->window, CB_RESETCONTENT);
  const uint8_t* item = c->optionNode;
  if (!item || !c->window) return 1;
  // The stored default counts only while its bit in pdmBidiFunc is set; without the bit no tray is
  // marked, even if the values agree.
  const bool fromDevice = (GetSetting(s, Setting::pdmBidiFunc) & bidiBit) != 0;
  const uint32_t deviceDefault = GetSetting(s, defaultSetting);
  char16_t text[kRowTextChars];
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t code = GetNodeOptionValue(item, o);
    if (code == 0) break;
    if (!IsOptionShown(s, item, code)) continue;
    LoadDisplayString(s, code, text, kRowTextChars, 1);
    if (fromDevice && deviceDefault == MapCodeToValue(s, c->setting, code)) AppendMarkText(s, text, markId);
    const LRESULT index = Send(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0) Send(c->window, CB_SETITEMDATA, static_cast<WPARAM>(index), code);
  }
  SelectComboValue(s, page, c);
  return 1;
}

// A tray combo is filled when the dialog opens, while a caption gets every message for its control
// through its painter. Anything else answers 0.
int CoverPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM) {
  if (!s || !page || !c) return 0;
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  for (const CoverTrayRow& row : kCoverTrays)
    if (row.control == c->controlId && message == WM_INITDIALOG)
      return FillDefaultTrayCombo(s, page, c, row.defaultSetting, row.bidiBit, row.markId);
  // A caption whose value is no tray (the automatic choice, or none) names it without a tray's paper and media.
  for (const CaptionRow& row : kCaptions)
    if (row.control == c->controlId) {
      // The table row is used without a null test; a row with code 0 stands for a value that is no
      // tray, and the painter then gets kNoTray instead of a bit.
      const TrayBitRow* tray = FindTrayTableRow(GetControlValue(s, c));
      return row.painter(s, page, c, message, tray->code ? tray->bit : kNoTray);
    }
  return 0;
}

// Serves both the CHAPTER page, where the list is edited, and the cover and mark page, which only
// shows it; several branches therefore test the page as well as the control.
int ChapterListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page || !c) return 0;
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  const int id = c->controlId;
  if (id == kPageEdit && page->pageId == kChapterPage && message == WM_INITDIALOG) {
    // The field starts empty each time the dialog opens, so pages typed earlier aren't offered for
    // adding again.
    if (c->window) SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(u""));
    return 0;
  }
  if (id == kChapterList || id == kCoverMarkList) {
    if (message == WM_INITDIALOG) return FillChapterRows(s, c);
    if (message == WM_DRAWITEM)
      return DrawChapterListItem(s, page, c, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
    // A new selection must refresh the page, because whether the delete button is available
    // depends on the selected row (see ControlRefresh below).
    if (message == WM_COMMAND && HIWORD(w) == kNotifySelChange) RefreshPage(s, page, 1);
    return 0;
  }
  if (id == kChapterSwitch && page->pageId == kCoverMarkPage && message == WM_COMMAND) {
    WarnIfSourceTrayUsed(s, page, c);
    return 0;
  }
  if (id == kChapterTrayCombo && message == WM_INITDIALOG) return FillChapterTrayCombo(s, page, c);
  // The chapter dialog's tray captions, and under "Other pages from:" the document's own, as the cover dialogs
  // show it.
  if (page->pageId == kChapterPage)
    for (int caption : {2772, 2782, 2462, 2463})
      if (id == caption) return CoverPageProc(s, page, c, message, w, l);
  return 0;
}

int DrawChapterListItem(SettingsSession* s, UiPage* page, UiControl* c, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return 1;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  // A pure focus change skips the repaint and goes straight to the focus rectangle at the end.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    // The cover and mark page shows the list greyed and without a highlight, although its window
    // may still have a selected row.
    const bool readOnly = page->pageId == kCoverMarkPage;
    const bool selected = !readOnly && (item->itemState & ODS_SELECTED);
    const COLORREF back = GetSysColor(readOnly ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(readOnly ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const COLORREF oldBack = SetBkColor(dc, back);
    SetTextColor(dc, fore);
    // With no text and ETO_OPAQUE this just fills the row with the background colour set above.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    const int row = static_cast<int>(item->itemID);
    // An empty list box sends itemID -1, and there may be more rows than allocated entries; in
    // both cases e stays null and only the row number is drawn.
    const ChapterEntry* e = row >= 0 && static_cast<uint32_t>(row) < ChapterLimit(s) && s->work &&
                                    s->work->chapterList && static_cast<uint32_t>(row) < s->work->chapterCapacity
                                ? s->work->chapterList + row
                                : nullptr;
    const int width = r.right + r.left;
    int left[std::size(kColumnLeft)];
    // In a row from 0 to 640 the columns start at 0, 48, 100, 284 and 492.
    for (size_t k = 0; k < std::size(kColumnLeft); ++k) left[k] = k == 0 ? r.left : width * kColumnLeft[k] / 320;
    char16_t text[kRowTextChars];
    for (size_t k = 0; k < std::size(kColumnLeft); ++k) {
      const int right = k + 1 < std::size(kColumnLeft) ? left[k + 1] : r.right;
      if (k > 0) {
        MoveToEx(dc, left[k] - 1, r.top, nullptr);
        LineTo(dc, left[k] - 1, r.bottom);
      }
      text[0] = 0;
      // Only kinds 0 and 3 show a tray and a print choice; for the other kinds the last two
      // columns stay blank.
      const bool traySheet = e && e->page != 0 && (e->kind == 0 || e->kind == 3);
      switch (k) {
        case 0: hlcs_snwprintf(text, kRowTextChars, u"%d", row + 1); break;
        case 1:
          if (e && e->page != 0 && e->kind == 3) {
            std::memcpy(text, e->range, sizeof e->range);
            // The range is copied as a whole array, so the terminator is set here instead of being
            // relied on.
            text[kChapterRangeChars - 1] = 0;
          } else if (e && e->page != 0) {
            hlcs_snwprintf(text, kRowTextChars, u"%d", e->page);
          }
          break;
        case 2:
          if (e && e->page != 0 && e->kind < std::size(kKindTexts))
            LoadDisplayString(s, kKindTexts[e->kind], text, kRowTextChars);
          break;
        case 3:
          if (traySheet) {
            // The entry stores the tray as a setting value, while the display strings go by option
            // code; the setting's row is needed to map one to the other.
            SettingRow* trayRow = FindSettingById(s, Setting::wdmChapterTray);
            if (trayRow)
              LoadDisplayString(s, MapValueToCode(s, trayRow, static_cast<uint16_t>(e->tray)), text, kRowTextChars, 1);
          }
          break;
        default:
          if (traySheet && e->print < std::size(kPrintTexts))
            LoadDisplayString(s, kPrintTexts[e->print], text, kRowTextChars);
          break;
      }
      DrawColumnText(dc, r, left[k], right, text);
    }
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBack);
  }
  // DrawFocusRect inverts pixels, so a second call at the same place removes the rectangle. That
  // is why it also runs for a focus change after which the row no longer has the focus.
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &r);
  (void)c;
  return 1;
}

// Routes by page alone; the session and the control are tested in the two procedures it calls.
int ChapterPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!page) return 0;
  switch (page->pageId) {
    case kCoverPage:
    case kMarkPage:
    case kBackCoverPage:
    case kReverseCoverPage:
      return CoverPageProc(s, page, c, message, w, l);
    case kCoverMarkPage:
    case kChapterPage:
      return ChapterListProc(s, page, c, message, w, l);
    default:
      return 0;
  }
}

int ChapterModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data) {
  // The module's own storage slot, holding the copy of the chapter list for the history; it is
  // owned here from SetUp to Release.
  auto** saved = static_cast<ChapterEntry**>(data);
  switch (event) {
    case ModuleEvent::SetUp:
      // Cleared without freeing, as the slot has no valid content before this event.
      if (saved) *saved = nullptr;
      return 0;
    case ModuleEvent::Release:
      if (saved) {
        FreeMem(*saved);
        *saved = nullptr;
      }
      return 0;
    // Disables the delete button when the selected row holds no entry. The answer is 1 for that
    // button in either case; result is set only when the state was changed.
    case ModuleEvent::ControlRefresh: {
      auto* p = static_cast<ControlRefreshParameter*>(parameter);
      if (!p || !p->control || p->control->controlId != kDeleteButton) return 0;
      const UiControl* list = p->page ? FindUiControlById(s, p->page, kChapterList) : nullptr;
      const LRESULT selected = list ? Send(list->window, LB_GETCURSEL) : -1;
      const ChapterEntry* e = selected >= 0 ? GetChapterEntry(s, static_cast<int>(selected)) : nullptr;
      if (!e || e->page == 0) {
        p->control->state = static_cast<uint16_t>((p->control->state & ~kStateDisabledMask) | kStateDisabled);
        p->result = 1;
      }
      return 1;
    }
    case ModuleEvent::ModalPageEnding: {
      // Mirrors the layout of the parameter sent with this event, so the fields must keep the
      // order and sizes that the sender uses.
      struct Ending {
        UiPage* page;
        UiControl* control;
        uint64_t id;
      };
      const auto* p = static_cast<const Ending*>(parameter);
      if (!p || !p->page || p->page->pageId != kChapterPage) return 0;
      // OK derives the tray slots from the edited list. Cancel puts back only the earlier entry
      // count; the entries themselves aren't touched here.
      if (p->id == IDOK) RebuildChapterTrays(s);
      else if (p->id == IDCANCEL && s->work) SetSetting(s, Setting::wdmChapterNum, s->work->chapterPrevCount);
      return 0;
    }
    case ModuleEvent::HistoryPushed:
    case ModuleEvent::HistoryRestored: {
      if (!saved || !s || !s->work) return 0;
      ChapterEntry* list = EnsureChapterList(s);
      if (!list) return 0;
      // Held to both the limit and the allocated entries, so that neither copy below runs past the
      // list or past the saved buffer of kChapterListMax entries.
      uint32_t n = ChapterLimit(s);
      if (n > s->work->chapterCapacity) n = s->work->chapterCapacity;
      if (event == ModuleEvent::HistoryPushed) {
        // Allocated at the first push and reused by later ones, so only the latest state is kept.
        // If the allocation fails, nothing is saved and a later restore leaves the list alone.
        if (!*saved) *saved = static_cast<ChapterEntry*>(AllocZero(sizeof(ChapterEntry) * kChapterListMax));
        if (*saved) std::memcpy(*saved, list, sizeof(ChapterEntry) * n);
      } else if (*saved) {
        std::memcpy(list, *saved, sizeof(ChapterEntry) * n);
      }
      return 0;
    }
    case ModuleEvent::ChapterStateSetUp: {
      // The shared handler runs first, so that whatever limit it leaves is capped before its
      // answer is returned.
      const int answer = ChapterModuleEvent(s, event, parameter, data);
      ClampChapterMax(s);
      return answer;
    }
    default:
      return ChapterModuleEvent(s, event, parameter, data);
  }
}

}  // namespace hlcs::ui
