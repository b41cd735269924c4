// User paper sizes and units: the ten stored user sizes, the size input dialog and the display-unit dialog.
#include "engine/paper_sizes.h"

#include <iterator>
#include <string>
#include <utility>

#include "base/units.h"
#include "engine/control_dispatch.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "modules/paper_inch_module.h"
#include "record/access.h"
#include "record/paper_codes.h"
#include "record/user_units.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_lookup.h"
#include "session_state.h"
#include "setup/entry_helpers.h"
#include "setup/user_list_ops.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Lets the user edit stored paper sizes and change the unit in which sizes are shown. One set of
// settings holds the size being edited, and the page engine's slot index says which stored size it
// belongs to. An edit on the list page follows one path: the control's own handling runs, the
// settings are stored into the current slot, and the list is repainted. Choosing another slot
// stores the old one before the new one is loaded. The module commands bind, reorder or select
// sizes without needing a page.
constexpr uint16_t kUnitPage = 1013, kFreeSizePage = 1017, kFreeSizeInputPage = 1041;
constexpr uint16_t kCmdBindPaper = 200, kCmdBindPrint = 201, kCmdSwapSizes = 202, kCmdPaperSlot = 203,
                   kCmdOutputSlot = 204, kCmdStoreSlot = 205;
// FREESIZE controls.
constexpr int kSlotList = 2364, kSlotName = 2365, kSlotTray = 2217, kSlotDefault = 2227;
// The name box stands among the size edits, so a changed name is stored into the slot the same way
// as a changed dimension.
constexpr int kSlotEdits[] = {2220, 2224, 2392, 2394, 2398, 2400, kSlotName};
constexpr int kSlotSpins[] = {2221, 2225, 2393, 2395, 2399, 2401};
// FREESIZE_INPUT controls.
constexpr int kInputEdits[] = {2682, 2683, 2684, 2689, 2690, 2691};
constexpr int kInputSpins[] = {2685, 2686, 2687, 2692, 2693, 2694};
constexpr int kInputTray = 2697, kInputDefault = 2704;
constexpr int kInputOrientation[] = {2701, 2702};
// Slot i is shown with string 109 + i, so slot 3 uses string 112. The list items carry this string
// number as item data, and DrawSlot subtracts 109 to get the slot back.
constexpr uint16_t kFirstSlotString = 109;
// These are the Win32 codes EN_KILLFOCUS, EN_CHANGE, LBN_SELCHANGE, LBN_SETFOCUS and
// LBN_KILLFOCUS, as found in the high word of WM_COMMAND's wParam.
constexpr UINT kNotifyKillFocus = 512, kNotifyChange = 768, kNotifySelChange = 1, kNotifySetFocus = 4,
               kNotifyListKillFocus = 5;
constexpr int kSlotTextChars = 256;
constexpr uint32_t kInchUnit = 1;

struct FreeSizeField {
  int control;
  uint32_t paper;
  uint32_t print;
};
// Each row of the .def file becomes one entry through the macro, so a new input control needs only
// a row there with its paper and its print setting.
constexpr FreeSizeField kFields[] = {
#define FREE_SIZE_FIELD(control, paper, print) {control, Setting::paper, Setting::print},
#include "engine/tables/free_size_fields.def"
#undef FREE_SIZE_FIELD
};
// The {length, width} pairs command 202 puts in order.
constexpr std::pair<uint32_t, uint32_t> kSizePairs[] = {{Setting::wdmFreeSizeLength, Setting::wdmFreeSizeWidth},
                                                        {Setting::pdmPaperFreeSizeLength, Setting::pdmPaperFreeSizeWidth},
                                                        {Setting::pdmPrintFreeSizeLength, Setting::pdmPrintFreeSizeWidth}};

template <size_t N>
bool In(const int (&ids)[N], int id) {
  for (int v : ids)
    if (v == id) return true;
  return false;
}
// A null window gets no message and gives 0, so callers can pass the window of a control that is
// not on screen.
LRESULT Send(HWND w, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return w ? SendMessageW(w, message, wp, lp) : 0; }

// BindInputFields - each input control found on any page bound to its paper-size or print-size setting.
void BindInputFields(SettingsSession* s, bool paper) {
  // Binding swaps the control's setting pointer, which lets one dialog edit either the paper size
  // or the print size. The search names no page, and controls that are not found are skipped.
  for (const FreeSizeField& f : kFields)
    if (auto* c = const_cast<UiControl*>(FindUiControlById(s, nullptr, f.control)))
      c->setting = FindSettingById(s, paper ? f.paper : f.print);
}

// SwapPair - the length raised to the width where it is below it; true when swapped.
bool SwapPair(SettingsSession* s, uint32_t length, uint32_t width) {
  // Both values are read before either is written. A length of 2000 and a width of 3000 become
  // 3000 and 2000, while equal values count as being in order.
  const uint32_t l = GetSetting(s, length), w = GetSetting(s, width);
  if (l >= w) return false;
  SetSetting(s, length, w);
  SetSetting(s, width, l);
  return true;
}

void SwapSizes(SettingsSession* s) {
  bool first = true;
  for (const auto& [length, width] : kSizePairs) {
    // Only the first pair is written back to the current slot, and only when it really changed
    // places. The other two pairs are put in order in the settings alone.
    if (SwapPair(s, length, width) && first) SettingsToCustomSize(s, CurrentFreeSizeSlot(s));
    first = false;
  }
  // The inch fields hold a size of their own, so they are ordered separately, and only while the
  // user paper is entered in inches.
  if (IsUserPaperInInch(s) && GetSetting(s, Setting::wdmInputFreeSizeType) == 1)
    SwapPair(s, Setting::pdmPaperINCHLength, Setting::pdmPaperINCHWidth);
}

void SetCurrentSlot(SettingsSession* s, int slot) {
  if (PageEngineState* e = Engine(s)) e->freeSizeSlot = slot;
}

// SlotEnding - after an edit of the slot's fields: the current slot selected, stored and the list repainted.
int SlotEnding(SettingsSession* s, UiPage* page) {
  // Selecting the current slot again keeps the list in step with the slot being stored. DrawSlot
  // loads its text at paint time, so invalidating the window is enough to redraw the rows.
  UiControl* list = ControlOf(page, kSlotList);
  HWND window = list ? list->window : nullptr;
  const int slot = CurrentFreeSizeSlot(s);
  Send(window, LB_SETCURSEL, static_cast<WPARAM>(slot));
  SettingsToCustomSize(s, slot);
  if (window) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

// Runs the default button's own command once per slot. Each slot must be loaded into the settings
// before the dispatch and stored after it, because the command sees only the settings. The page
// ends on slot 0, whatever was selected before.
int ResetAllSlots(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  LoadFreeSizes(s);
  for (int i = 0; i < GetCustomSizeSlotCount(s); ++i) {
    CustomSizeToSettings(s, i);
    DispatchControlCommand(s, page, c, w, l);
    SetCurrentSlot(s, i);
    SettingsToCustomSize(s, i);
  }
  UiControl* list = ControlOf(page, kSlotList);
  Send(list ? list->window : nullptr, LB_SETCURSEL, 0);
  SetCurrentSlot(s, 0);
  CustomSizeToSettings(s, 0);
  if (list && list->window) InvalidateRect(list->window, nullptr, TRUE);
  RefreshPage(s, page, 0);
  return 1;
}

int FillSlotList(SettingsSession* s, UiPage* page, UiControl* c) {
  const int slots = GetCustomSizeSlotCount(s);
  // The strings are rebuilt only when the number of rows differs from the number of slots, so a
  // list that is already filled keeps its items.
  if (Send(c->window, LB_GETCOUNT) != slots) {
    Send(c->window, LB_RESETCONTENT);
    char16_t text[kSlotTextChars];
    for (int i = 0; i < slots; ++i) {
      LoadDisplayString(s, kFirstSlotString + static_cast<uint32_t>(i), text, kSlotTextChars, 1);
      const LRESULT index = Send(c->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The item data goes to the index that LB_ADDSTRING returned, which need not be i if the
      // list sorts. A negative index means the row was not added.
      if (index >= 0) Send(c->window, LB_SETITEMDATA, static_cast<WPARAM>(index), kFirstSlotString + i);
    }
  }
  SetCurrentSlot(s, 0);
  Send(c->window, LB_SETCURSEL, 0);
  CustomSizeToSettings(s, 0);
  // A made-up selection change runs the normal path once for slot 0. That path first stores the
  // current slot, so slot 0 must already be in the settings here, or older values would be written
  // over it.
  FreeSizeListProc(s, page, c, WM_COMMAND, MAKEWPARAM(kSlotList, kNotifySelChange), 0, nullptr);
  return 1;
}

int DrawSlot(SettingsSession* s, UiControl* c, const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return 1;
  HDC dc = item->hDC;
  const RECT& r = item->rcItem;
  // Rows filled here carry a string number of 109 or more, so item data of 0 means there is no
  // entry to draw.
  if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item->itemData != 0) {
    const bool disabled = c->window && !IsWindowEnabled(c->window);
    // The highlight follows the engine's slot index and not the list's selected state, so the
    // index must be set before the list is repainted.
    const bool current = static_cast<int>(item->itemData) - kFirstSlotString == CurrentFreeSizeSlot(s);
    const COLORREF back = GetSysColor(disabled ? COLOR_BTNFACE : current ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF fore = GetSysColor(disabled ? COLOR_GRAYTEXT : current ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    const COLORREF oldBack = SetBkColor(dc, back);
    const COLORREF oldFore = SetTextColor(dc, fore);
    char16_t text[kSlotTextChars] = {};
    LoadDisplayString(s, static_cast<uint32_t>(item->itemData), text, kSlotTextChars, 1);
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text), length, &size);
    // The opaque flag fills the whole row with the background colour, so no separate fill is
    // needed. The text is centred by height: a row of 20 and a text of 14 give an offset of 3.
    ExtTextOutW(dc, r.left, r.top + ((r.bottom - r.top) - size.cy) / 2, ETO_CLIPPED | ETO_OPAQUE, &r,
                reinterpret_cast<LPCWSTR>(text), static_cast<UINT>(length), nullptr);
    SetTextColor(dc, oldFore);
    SetBkColor(dc, oldBack);
  }
  // DrawFocusRect inverts pixels, so a second call at the same place removes the frame. A focus
  // action therefore toggles it, and a full redraw puts it back when the row has the focus.
  if ((item->itemAction & ODA_FOCUS) || (item->itemState & ODS_FOCUS)) DrawFocusRect(dc, &r);
  return 1;
}

int SlotListMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) return FillSlotList(s, page, c);
  if (message == WM_DRAWITEM) return DrawSlot(s, c, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
  if (message != WM_COMMAND) return 0;
  switch (HIWORD(w)) {
    case kNotifySelChange: {
      DispatchControlCommand(s, page, c, w, l);
      SettingsToCustomSize(s, CurrentFreeSizeSlot(s));  // the slot being left keeps its edits
      // The new selection is read only after the old slot is stored. LB_ERR is -1 and fails the
      // range test, which leaves the current slot and its settings in place.
      const LRESULT selected = Send(c->window, LB_GETCURSEL);
      if (selected >= 0 && selected < GetCustomSizeSlotCount(s)) {
        SetCurrentSlot(s, static_cast<int>(selected));
        CustomSizeToSettings(s, static_cast<int>(selected));
        // The second dispatch runs the list's own handling again, now with the new slot's values
        // in the settings.
        DispatchControlCommand(s, page, c, w, l);
        if (c->window) InvalidateRect(c->window, nullptr, TRUE);
        RefreshPage(s, page, 0);
      }
      return 1;
    }
    case kNotifySetFocus:
      if (CurrentFreeSizeSlot(s) >= 0) {
        Send(c->window, LB_SETCURSEL, static_cast<WPARAM>(CurrentFreeSizeSlot(s)));
        Send(page->window, WM_LBUTTONDOWN);
        Send(page->window, WM_LBUTTONUP);
      }
      return 1;
    case kNotifyListKillFocus:
      return 1;
    default:
      return 0;
  }
}

bool IsEditNotification(UINT message, WPARAM w) {
  return message == WM_COMMAND && (HIWORD(w) == kNotifyKillFocus || HIWORD(w) == kNotifyChange);
}
// WM_VSCROLL carries the window of the scrolling control in lParam, so a scroll that belongs to
// another spin is ignored.
bool IsOwnSpinScroll(const UiControl* c, UINT message, LPARAM l) {
  return message == WM_VSCROLL && c->window && reinterpret_cast<HWND>(l) == c->window;
}

// InchToDots, DotsToInch - one dimension of the user paper size carried between the units.
uint32_t DotsToInch(SettingsSession* s, const UiPage* input, uint32_t dots, int length) {
  // A dimension at its default is converted directly and skips the limits. Otherwise the dots go
  // through tenths of a millimetre to hundredths of an inch, where 2540 tenths are 1000
  // hundredths, and are then held within the edit's limits.
  if (IsDefaultFreeSize(s, dots, length)) return GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(dots));
  uint32_t r = TenthMmToHundredthsInch(ConvertDotsToUser(kUnitTenthMm, dots, kInch1200));
  uint32_t minimum = 0, maximum = 0;
  const UiControl* edit = FindPaperInchControl(s, input, length);
  if (edit && GetSizeControlLimitsOnPage(s, input, edit, &minimum, &maximum)) {
    if (r > maximum) r = maximum;
    if (r < minimum) r = minimum;
  }
  return r;
}

uint32_t InchToDots(SettingsSession* s, const UiPage* input, uint32_t inch, uint32_t dots, int length) {
  // A dimension whose dots are still the default is returned untouched, so switching to inches and
  // back does not shift it by rounding.
  if (IsDefaultFreeSize(s, dots, length)) return dots;
  uint32_t r = SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(HundredthsInchToTenthMm(inch)));
  uint32_t minimum = 0, maximum = 0;
  const UiControl* edit = FindPaperInchControl(s, input, length);
  if (edit && GetSizeControlLimitsOnPage(s, input, edit, &minimum, &maximum)) {
    // The limits arrive in display units while r is in dots, so they are converted before the
    // comparison.
    const uint32_t high = SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(maximum));
    const uint32_t low = SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(minimum));
    if (r > high) r = high;
    if (r < low) r = low;
  }
  return r;
}

}  // namespace

// Without a page engine the answer is slot 0, and SetCurrentSlot then has nothing to write to.
int CurrentFreeSizeSlot(SettingsSession* s) {
  const PageEngineState* e = Engine(s);
  return e ? e->freeSizeSlot : 0;
}

// The edit is looked up on the input page, whichever page is open. A missing edit, item or range
// gives 0, which sends both unit conversions down their calculating path.
int IsDefaultFreeSize(SettingsSession* s, uint32_t dots, int length) {
  const UiControl* edit = FindPaperInchControl(s, FindUiPage(s, kFreeSizeInputPage), length);
  if (!edit) return 0;
  ModelItemRef item = FindItemNodeByKeywordW(s, edit->key);
  int32_t minimum = 0, maximum = 0;
  if (!item || !ItemNumericRange(item, &minimum, &maximum)) return 0;
  return GetItemDefault(s, ItemSettingId(item)) == static_cast<int32_t>(dots) ? 1 : 0;
}

// Takes the maximum before the minimum, the reverse of GetSizeControlLimitsOnPage. Both are plain
// uint32_t pointers, so the compiler will not notice swapped arguments.
int GetPaperLimitsOnPage(SettingsSession* s, const UiPage* page, const UiControl* c, uint32_t* maximum,
                         uint32_t* minimum) {
  return page ? GetPaperLimitsOfPage(s, page->pageId, c, maximum, minimum) : 0;
}

int GetSizeControlLimitsOnPage(SettingsSession* s, const UiPage* page, const UiControl* c, uint32_t* minimum,
                               uint32_t* maximum) {
  if (!c || !minimum || !maximum) return 0;
  uint32_t high = 0, low = 0;
  if (GetPaperLimitsOnPage(s, page, c, &high, &low)) {
    *maximum = GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(high));
    *minimum = GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(low));
    return 1;
  }
  ModelItemRef item = FindItemNodeByKeywordW(s, c->key);
  int32_t imin = 0, imax = 0;
  // The range is signed but is passed on as unsigned, so a negative minimum or a reversed range
  // counts as no range.
  if (!item || !ItemNumericRange(item, &imin, &imax) || imin < 0 || imax < imin) return 0;
  RangeToUserUnits(s, static_cast<uint32_t>(imin), static_cast<uint32_t>(imax), minimum, maximum);
  return 1;
}

void ApplyDisplayUnitChange(SettingsSession* s) {
  // One setting holds the chosen unit and the other the unit last applied. When they are equal
  // there is nothing to carry over, so a repeated OK converts nothing twice.
  const uint32_t unit = GetSetting(s, Setting::pdmDspUnit);
  if (GetSetting(s, Setting::wdmDspUnit) == unit) return;
  // The applied unit is stored before the early return, so it is kept even when the paper is not a
  // user size, and both settings agree while the dimensions are converted.
  SetSetting(s, Setting::wdmDspUnit, unit);
  if (GetSetting(s, Setting::dmPaperSize) != kPaperUserSize || GetSetting(s, Setting::wdmInputFreeSizeType) != 1)
    return;
  const UiPage* input = FindUiPage(s, kFreeSizeInputPage);
  struct Dimension {
    uint32_t dots, inch;
    int length;
  };
  constexpr Dimension kDimensions[] = {{Setting::pdmPaperFreeSizeLength, Setting::pdmPaperINCHLength, 1},
                                       {Setting::pdmPaperFreeSizeWidth, Setting::pdmPaperINCHWidth, 0}};
  for (const Dimension& d : kDimensions) {
    const uint32_t dots = GetSetting(s, d.dots);
    // Each direction writes only its own fields. Going to inches leaves the dots as they were, and
    // InchToDots later tests those dots for the default.
    if (unit == kInchUnit)
      SetSetting(s, d.inch, DotsToInch(s, input, dots, d.length));
    else
      SetSetting(s, d.dots, InchToDots(s, input, GetSetting(s, d.inch), dots, d.length));
  }
}

int PaperSizeModuleUiCommand(SettingsSession* s, uint16_t command, void*) {
  switch (command) {
    case kCmdBindPaper: BindInputFields(s, true); return 1;
    case kCmdBindPrint: BindInputFields(s, false); return 1;
    case kCmdSwapSizes: SwapSizes(s); return 1;
    case kCmdPaperSlot: SelectCustomSizeSlot(s, GetSetting(s, Setting::dmPaperSize), 1); return 1;
    case kCmdOutputSlot: SelectCustomSizeSlot(s, GetSetting(s, Setting::pdmOutPaperSize), 1); return 1;
    case kCmdStoreSlot: SettingsToCustomSize(s, CurrentFreeSizeSlot(s)); return 1;
    default: return 0;
  }
}

int FreeSizeListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!s || !page || !c) return 0;
  // A command meant for another control is left alone, so FillSlotList must build its made-up
  // command with the list's own id.
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  const int id = c->controlId;
  if (id == kSlotTray) {
    // The slot keeps the tray it had; the combo's kind then stores the new one.
    if (message == WM_COMMAND) {
      const LRESULT selected = Send(ControlOf(page, kSlotList) ? ControlOf(page, kSlotList)->window : nullptr,
                                    LB_GETCURSEL);
      // LB_ERR means no row is selected, and the engine's slot index is used instead.
      SettingsToCustomSize(s, selected >= 0 ? static_cast<int>(selected) : CurrentFreeSizeSlot(s));
    }
    return 0;
  }
  if (In(kSlotEdits, id)) {
    if (!IsEditNotification(message, w)) return 0;
    // The dispatch comes first so that the control's handling has run before SlotEnding stores the
    // settings. The other order would store the values from before the edit.
    DispatchControlCommand(s, page, c, w, l);
    return SlotEnding(s, page);
  }
  if (In(kSlotSpins, id)) {
    if (!IsOwnSpinScroll(c, message, l)) return 0;
    DispatchControlMessage(s, page, c, message, w, l);
    return SlotEnding(s, page);
  }
  if (id == kSlotDefault) return message == WM_COMMAND ? ResetAllSlots(s, page, c, w, l) : 0;
  if (id == kSlotList) return SlotListMessage(s, page, c, message, w, l);
  return 0;
}

int FreeSizeInputProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!s || !page || !c) return 0;
  if (message == WM_COMMAND && LOWORD(w) != c->controlId) return 0;
  const int id = c->controlId;
  if (In(kInputEdits, id)) {
    if (!IsEditNotification(message, w)) return 0;
    DispatchControlCommand(s, page, c, w, l);
    return 1;
  }
  if (In(kInputSpins, id)) {
    if (!IsOwnSpinScroll(c, message, l)) return 0;
    DispatchControlMessage(s, page, c, message, w, l);
    return 1;
  }
  if (id == kInputTray || id == kInputDefault || In(kInputOrientation, id)) {
    // Returning 0 leaves the message to its normal handling, since only a user paper entered in
    // inches needs its size clamped here.
    if (message != WM_COMMAND || !IsUserPaperInInch(s) || GetSetting(s, Setting::wdmInputFreeSizeType) != 1) return 0;
    DispatchControlCommand(s, page, c, w, l);
    // The limits depend on tray and orientation, so the clamp has to follow the dispatch that
    // changes them.
    ClampPaperInchSize(s);
    return 1;
  }
  return 0;
}

int PaperSizePageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data) {
  if (!page) return 0;
  switch (page->pageId) {
    case kUnitPage:
      // A null control marks a message of the page itself. The procedure still returns 0, so OK
      // goes on as usual after the unit change.
      if (!c && message == WM_COMMAND && LOWORD(w) == IDOK) ApplyDisplayUnitChange(s);
      return 0;
    case kFreeSizePage: return FreeSizeListProc(s, page, c, message, w, l, data);
    case kFreeSizeInputPage: return FreeSizeInputProc(s, page, c, message, w, l, data);
    default: return 0;
  }
}

}  // namespace hlcs::ui
