// Device options: the installed-option check list with its dependencies, and the tray list view with the controls
// that edit the selected tray.
#include "engine/device_options.h"

#include <iterator>

#include "engine/control_dispatch.h"
#include "engine/kinds.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "modules/chapter_module.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/model_refresh.h"
#include "session_state.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The .def file is included twice with different macros. This first pass turns its lists into
// arrays and drops the rows, so the arrays exist before the second pass points rows at them. The
// closing {0, 0} ends every list: the loops stop at a zero setting or marker and know no length.
#define SWITCH_LIST(name, ...) constexpr OptionSettingCode name[] = {__VA_ARGS__, {0, 0}};
#define REQUIRE_LIST(name, ...) constexpr RequiredOption name[] = {__VA_ARGS__, {0, 0}};
#define OPTION_ROW(...)
#include "engine/tables/device_options.def"
#undef SWITCH_LIST
#undef REQUIRE_LIST
#undef OPTION_ROW

// Second pass over the same .def file: the lists expand to nothing and each OPTION_ROW becomes an
// entry. The empty last entry has code 0, which is what stops FindOptionRow and
// InstallRequiredOptions.
constexpr DeviceOptionRow kOptionTable[] = {
#define SWITCH_LIST(...)
#define REQUIRE_LIST(...)
#define OPTION_ROW(code, setting, value, second, secondValue, requires, on, off, trays, repaint) \
  {code, setting, value, second, secondValue, 0, nullptr, requires, on, off, trays, repaint},
#include "engine/tables/device_options.def"
#undef SWITCH_LIST
#undef REQUIRE_LIST
#undef OPTION_ROW
    {},
};

constexpr uint16_t kOptionPage = 1011;
// Controls of DIALOG_OPTION.
constexpr int kOptionList = 2164, kTrayList = 2166, kPaperCombo = 2168, kMediaCombo = 2170, kPortraitRadio = 2173,
              kLandscapeRadio = 2175, kDefaultButton = 2176, kTrayLock = 2551;
// The per-tray settings: base + the tray number of the tray's option code.
constexpr uint32_t kTrayFieldBase = Setting::pdmTrayField0, kTrayOrientBase = Setting::pdmTrayOrient0,
                   kTrayPaperBase = Setting::pdmTray1Paper, kTrayMediaBase = Setting::pdmTray1Media,
                   kTrayLockBase = Setting::pdmTrayLock0;
// TrayOf rejects numbers from 32 up, which keeps base + tray number inside its own block of
// settings.
constexpr int kTrayCount = 32;  // the per-tray settings hold 32 trays
// The work settings the tray controls show.
constexpr uint32_t kPaperWork = 1548, kMediaWork = 1549, kOrientWork = 1550, kLockWork = 1553;
// Options shown without a row that need the remote output option.
constexpr uint32_t kRemoteOptionFirst = 285, kRemoteOptionLast = 288;
// Strings of the tray list's column headings; pictures of the feed orientation.
constexpr uint16_t kColumnTexts[] = {6001, 6002, 6003, 6004};
constexpr uint16_t kFeedPicture = 6193;
constexpr int kTextChars = 256;
// Both CBN_SELCHANGE and LBN_SELCHANGE are 1, so the one constant serves the combos and the option
// list.
constexpr UINT kSelectionChange = 1;
constexpr WPARAM kSpace = 32;

// Compares the whole masked field instead of testing one bit, so another value within the mask
// does not count as disabled.
bool IsDisabled(const UiControl* c) { return (c->state & kStateDisabledMask) == kStateDisabled; }

bool HasCode(const SettingsSession* s, uint32_t setting, uint32_t code) { return GetSettingCode(s, setting) == code; }

// Accepts a null list, which writes nothing. Entries are written in list order up to the one with
// setting 0.
void WriteList(SettingsSession* s, const OptionSettingCode* list) {
  for (; list && list->setting; ++list) SetSettingCode(s, list->setting, list->code);
}

void SwitchOnValues(SettingsSession* s, const DeviceOptionRow& row) {
  SetSettingCode(s, row.setting, row.value);
  if (row.secondSetting) SetSettingCode(s, row.secondSetting, row.secondValue);
}

// True means the option is locked: DrawOption greys it and OnOptionToggle refuses to switch it. A
// row without a dependency is never locked.
bool DependencyHolds(const SettingsSession* s, const DeviceOptionRow& row) {
  return row.dependency && HasCode(s, row.dependency->setting, row.dependency->code);
}

// The tray number of a tray's option code, or -1 for a code whose number has no per-tray settings.
int TrayOf(uint32_t code) {
  // Callers add the result to a settings base as an unsigned number, so they have to test for -1
  // first.
  const int t = MapChapterTrayBit(code);
  return t >= 0 && t < kTrayCount ? t : -1;
}

// The selected tray: the tray list's value.
int SelectedTray(const SettingsSession* s, const UiControl* list) {
  return list && list->setting ? TrayOf(static_cast<uint32_t>(ReadSetting(s, list->setting))) : -1;
}

void Repaint(const UiControl* c) {
  if (c && c->window) InvalidateRect(c->window, nullptr, TRUE);
}

// PSM_CHANGED tells the property sheet, the parent of the page window, that the page has unsaved
// changes, which enables Apply.
void TellSheetChanged(const UiPage* page) {
  if (page->window) SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
}

// The selected tray's settings into the work settings of the controls below the list.
void LoadTray(SettingsSession* s, int t) {
  // Without a valid tray the work settings keep what they held.
  if (t < 0) return;
  const uint32_t n = static_cast<uint32_t>(t);
  SetSettingCode(s, kPaperWork, GetSettingCode(s, kTrayPaperBase + n));
  SetSettingCode(s, kMediaWork, GetSettingCode(s, kTrayMediaBase + n));
  // The tray stores its orientation as zero or non-zero, while the work setting holds the id of
  // the chosen radio button: 0 becomes 2173, 1 becomes 2175. OnTrayControl converts it back.
  SetSettingCode(s, kOrientWork, GetSetting(s, kTrayOrientBase + n) ? kLandscapeRadio : kPortraitRadio);
  SetSettingCode(s, kLockWork, GetSettingCode(s, kTrayLockBase + n));
}

// The tray list's columns and rows: one row per tray option the model shows, the first one selected.
void FillTrayList(SettingsSession* s, UiControl* c) {
  if (!c->window || !c->setting) return;
  const PageEngineState* engine = Engine(s);
  // A list that already has rows is left alone, so a refill needs the rows deleted first, as
  // RebuildTrayList does. Nothing is filled while the engine's refresh guard is set either.
  if (SendMessageW(c->window, LVM_GETITEMCOUNT, 0, 0) > 0 || (engine && engine->refreshGuard)) return;
  RECT client{};
  GetClientRect(c->window, &client);
  char16_t text[kTextChars];
  // A width of 0 for column 0 is taken as no columns yet. Deleting the rows keeps the columns, so
  // a rebuild does not insert them a second time.
  if (SendMessageW(c->window, LVM_GETCOLUMNWIDTH, 0, 0) == 0) {
    for (int i = 0; i < static_cast<int>(std::size(kColumnTexts)); ++i) {
      text[0] = 0;
      LoadDisplayString(s, kColumnTexts[i], text, kTextChars);
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
      column.cx = client.right / 4;
      column.pszText = reinterpret_cast<LPWSTR>(text);
      column.iSubItem = i;
      SendMessageW(c->window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
  }
  // This value remains only if no row can be inserted; the first inserted row replaces it with its
  // option code.
  WriteSetting(s, c->setting, 2);
  bool first = true;
  const uint8_t* item = c->optionNode;
  for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
    const uint16_t code = GetNodeOptionValue(item, o);
    if (code == 0) break;
    const int t = TrayOf(code);
    const bool hidden = IsItemOptionHidden(s, item, code) != 0;
    // Recorded before hidden options are skipped, so a tray the model hides gets 0 instead of
    // keeping an earlier 1.
    if (t >= 0) SetSetting(s, kTrayFieldBase + static_cast<uint32_t>(t), hidden ? 0 : 1);
    if (hidden) continue;
    text[0] = 0;
    LoadDisplayString(s, code, text, kTextChars);
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(SendMessageW(c->window, LVM_GETITEMCOUNT, 0, 0));
    row.pszText = reinterpret_cast<LPWSTR>(text);
    // The row carries its option code; DrawTrayRow and OnTrayList find the tray through it, not
    // through the row's position.
    row.lParam = code;
    const LRESULT at = SendMessageW(c->window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    // A failed insert returns -1 and leaves first set, so the next row that goes in becomes the
    // selected one.
    if (!first || at < 0) continue;
    first = false;
    // Written before the row is selected: LVM_SETITEMSTATE sends LVN_ITEMCHANGED at once, and
    // OnTrayList then finds the code already stored and does not load the tray or refresh the page
    // during the fill.
    WriteSetting(s, c->setting, code);
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(c->window, LVM_SETITEMSTATE, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state));
  }
  LoadTray(s, SelectedTray(s, c));
}

// The rows must go first, because FillTrayList returns early on a list that has any. The selection
// afterwards is the first shown tray, not the one selected before.
void RebuildTrayList(SettingsSession* s, UiPage* page) {
  UiControl* list = ControlOf(page, kTrayList);
  if (!list || !list->window) return;
  SendMessageW(list->window, LVM_DELETEALLITEMS, 0, 0);
  InitBoundControl(s, page, list);
}

// An entry of the option list: its mark (installed or not, grey when it cannot be toggled) and its text.
int DrawOption(SettingsSession* s, UiControl* c, const DRAWITEMSTRUCT* di) {
  const COLORREF oldBack = GetBkColor(di->hDC);
  if ((di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && di->itemData != 0) {
    const auto code = static_cast<uint32_t>(di->itemData);
    bool disabled = IsDisabled(c), installed = false;
    if (const DeviceOptionRow* row = FindOptionRow(code, 0)) {
      disabled = disabled || DependencyHolds(s, *row);
      installed = IsOptionInstalled(s, *row);
    } else if (code >= kRemoteOptionFirst && code <= kRemoteOptionLast) {
      // These codes are greyed while the remote output option's code is 0. With no table row to
      // test, they are drawn as not installed.
      disabled = disabled || GetSettingCode(s, Setting::pdmOutputOptionTypeRemote) == 0;
    }
    DrawCheckListEntry(s, di, code, 1, installed, disabled);
  }
  FinishEntry(di->hDC, oldBack, di);
  return 1;
}

// A click or the space bar on the option list toggles the selected option; the list still handles the message.
int OnOptionToggle(SettingsSession* s, UiPage* page, UiControl* c) {
  const LRESULT i = c->window ? SendMessageW(c->window, LB_GETCURSEL, 0, 0) : LB_ERR;
  // No selection, or an option without a table row, gives null and nothing is toggled; the steps
  // after the toggle still run.
  const DeviceOptionRow* row =
      i == LB_ERR ? nullptr
                  : FindOptionRow(static_cast<uint32_t>(SendMessageW(c->window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)), 0);
  if (row && !IsDisabled(c) && !DependencyHolds(s, *row)) {
    const int flags = ToggleDeviceOption(s, *row);
    if (flags & kRepaintOptions) Repaint(c);
    if (flags & kRebuildTrays) RebuildTrayList(s, page);
  }
  if (c->setting) WriteSettingCode(s, c->setting, 0);
  // Runs the kind's command handler with a made-up selection change: low word 0, high word 1. It
  // goes straight to the kind, past the hooks.
  DispatchControlCommand(s, page, c, MAKEWPARAM(0, kSelectionChange), 0);
  TellSheetChanged(page);
  RefreshPage(s, page, 0);
  return 0;
}

// A row of the tray list: the tray's name, paper, feed orientation picture and media in the list's columns.
int DrawTrayRow(SettingsSession* s, UiPage* page, UiControl* c, const DRAWITEMSTRUCT* di) {
  const HDC dc = di->hDC;
  const COLORREF oldBack = GetBkColor(dc), oldText = GetTextColor(dc);
  if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool disabled = IsDisabled(c), selected = (di->itemState & ODS_SELECTED) != 0;
    // Disabled takes precedence over selected, for the background here and for the text colour
    // below.
    const COLORREF back = GetSysColor(disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    SetBkColor(dc, back);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    char16_t text[kTextChars] = {};
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = static_cast<int>(di->itemID);
    row.pszText = reinterpret_cast<LPWSTR>(text);
    row.cchTextMax = kTextChars;
    SendMessageW(c->window, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row));
    const int t = TrayOf(static_cast<uint32_t>(row.lParam));
    // Each cell starts where the previous one ended, using the current column widths, so the
    // drawing follows columns the user has resized.
    int x = di->rcItem.left;
    for (int column = 0; column < 4; ++column) {
      const int width = static_cast<int>(SendMessageW(c->window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
      RECT cell{x, di->rcItem.top, x + width, di->rcItem.bottom};
      x += width;
      if (column == 0) {
        DrawEntryText(dc, cell, cell.left, text);
        continue;
      }
      // A tray code without per-tray settings shows only its name; its other three cells are
      // filled with the background.
      if (t < 0) {
        FillRectColor(dc, &cell, back);
        continue;
      }
      const uint32_t n = static_cast<uint32_t>(t);
      if (column == 2) {
        FillRectColor(dc, &cell, back);
        // The second picture is used when both tests agree. Feed code 1 with a turned tray gives
        // 6193 + 1 = 6194, feed code 1 with an unturned tray gives 6193, and for other feed codes
        // it is the reverse.
        const bool feedOne = GetSettingCode(s, Setting::pdmMachineTypeFeed) == 1;
        const bool turned = GetSetting(s, kTrayOrientBase + n) != 0;
        // The picture background is kept in the session, so the row's colour is set for this one
        // picture and the old one is put back.
        const COLORREF oldFace = SetPictureBackground(s, back);
        ComposePicture(s, page, c, dc, cell, 0, 0, PictureId(static_cast<uint16_t>(kFeedPicture + (feedOne == turned))),
                       kPicCompose, 1);
        SetPictureBackground(s, oldFace);
        continue;
      }
      // Paper and media: the display string of the tray's code (its own value list gives it; the work setting the
      // combo edits may keep another list).
      const uint32_t code = GetSettingCode(s, (column == 1 ? kTrayPaperBase : kTrayMediaBase) + n);
      char16_t name[kTextChars] = {};
      LoadDisplayString(s, code, name, kTextChars);
      DrawEntryText(dc, cell, cell.left, name);
    }
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  // DrawFocusRect XORs, so a focus-only draw over an existing rectangle removes it, while a full
  // redraw of a focused row puts it on a fresh background.
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusRect(dc, &di->rcItem);
  return 1;
}

// Returning 1 takes the message and keeps the control kind's own handler from running; 0 lets it
// go on.
int OnTrayList(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      // The list view is set up here, never as the tree its kind stands for.
      FillTrayList(s, c);
      return 1;
    case WM_DRAWITEM:
      return l ? DrawTrayRow(s, page, c, reinterpret_cast<const DRAWITEMSTRUCT*>(l)) : 1;
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(l);
      if (!change || change->hdr.code != LVN_ITEMCHANGED) return 1;
      NotifySettingsRefreshed(s);
      const auto code = static_cast<uint32_t>(change->lParam);
      // Moving the selection also reports the row that loses it, whose new state lacks
      // LVIS_SELECTED. Only the newly selected row passes, and only if its code differs from the
      // stored one.
      if ((change->uNewState & LVIS_SELECTED) && c->setting && code != ReadSetting(s, c->setting)) {
        // Must come before LoadTray, since SelectedTray reads the tray from this setting.
        WriteSetting(s, c->setting, code);
        LoadTray(s, SelectedTray(s, c));
        RefreshPage(s, page, 0);
      }
      return 1;
    }
    case WM_COMMAND:
      return 1;
    default:
      return 0;
  }
}

// The controls under the tray list write what they show into the selected tray's settings.
int OnTrayControl(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  UiControl* list = ControlOf(page, kTrayList);
  // With no valid tray t is -1 and n wraps to a huge number, so n may be used only after a t >= 0
  // test.
  const int t = SelectedTray(s, list);
  const uint32_t n = static_cast<uint32_t>(t);
  const int id = c->controlId;
  const bool radio = id == kPortraitRadio || id == kLandscapeRadio;
  if (radio && message == WM_PAINT) {
    // Painting a radio button carries a changed work setting over to the tray. With 2175 in the
    // work setting and 0 in the tray, shown is 1, so 1 is stored and the list repainted; the next
    // paint finds them equal and writes nothing. The 0 returned lets the normal painting follow.
    const uint64_t shown = GetSettingCode(s, kOrientWork) == static_cast<uint32_t>(kLandscapeRadio) ? 1 : 0;
    if (t >= 0 && GetSetting(s, kTrayOrientBase + n) != shown) {
      SetSetting(s, kTrayOrientBase + n, shown);
      Repaint(list);
    }
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  // Other combo notifications, such as opening the list or gaining focus, go on to the normal
  // handling.
  if ((id == kPaperCombo || id == kMediaCombo) && HIWORD(w) != kSelectionChange) return 0;
  // The kind's handler runs first so that the work settings hold the new choice before it is
  // copied to the tray below. The 1 returned afterwards keeps that handler from running twice.
  DispatchControlCommand(s, page, c, w, l);
  // The button's command can change more than the selected tray, so the option marks and the whole
  // tray list are renewed instead of copying one work setting.
  if (id == kDefaultButton) {
    TellSheetChanged(page);
    Repaint(ControlOf(page, kOptionList));
    RebuildTrayList(s, page);
    RefreshPage(s, page, 1);
    return 1;
  }
  if (t >= 0) {
    // The combos and the lock are copied from their work settings; for the radio buttons the
    // clicked control's id decides the orientation.
    if (id == kPaperCombo) SetSettingCode(s, kTrayPaperBase + n, GetSettingCode(s, kPaperWork));
    else if (id == kMediaCombo) SetSettingCode(s, kTrayMediaBase + n, GetSettingCode(s, kMediaWork));
    else if (id == kTrayLock) SetSettingCode(s, kTrayLockBase + n, GetSettingCode(s, kLockWork));
    else SetSetting(s, kTrayOrientBase + n, id == kLandscapeRadio ? 1 : 0);
  }
  Repaint(list);
  if (radio) {
    TellSheetChanged(page);
    RefreshPage(s, page, 1);
  }
  return 1;
}

}  // namespace

const DeviceOptionRow* GetOptionTableA() { return kOptionTable; }

// The second argument is not used. Code 0 is refused because it marks the end of the table, and
// the first row with a matching code wins.
const DeviceOptionRow* FindOptionRow(uint32_t code, uint32_t) {
  if (code == 0) return nullptr;
  for (const DeviceOptionRow* row = kOptionTable; row->code; ++row)
    if (row->code == code) return row;
  return nullptr;
}

// A row with a second setting counts as installed only when both settings hold their codes.
bool IsOptionInstalled(const SettingsSession* s, const DeviceOptionRow& row) {
  return HasCode(s, row.setting, row.value) && (!row.secondSetting || HasCode(s, row.secondSetting, row.secondValue));
}

// Every installed option with requirements needs at least one of them installed. If none is, the
// first listed one is switched on, or the second if the first is the option just toggled. Say A
// needs B or C: switching B off while C is off installs C, so B does not come straight back.
// Returns the repaint and rebuild flags of what it switched on.
int InstallRequiredOptions(SettingsSession* s, const DeviceOptionRow* toggled) {
  int flags = 0;
  for (const DeviceOptionRow* row = kOptionTable; row->code; ++row) {
    if (!row->requirements || !IsOptionInstalled(s, *row)) continue;
    bool met = false;
    for (const RequiredOption* r = row->requirements; r->marker && !met; ++r) {
      const DeviceOptionRow* needed = FindOptionRow(r->code, 0);
      met = needed && IsOptionInstalled(s, *needed);
    }
    if (met || !row->requirements[0].marker) continue;
    const DeviceOptionRow* on = FindOptionRow(row->requirements[0].code, 0);
    // This compares addresses, so toggled has to be a row of kOptionTable itself, not a copy.
    if (!on || on == toggled) on = row->requirements[1].marker ? FindOptionRow(row->requirements[1].code, 0) : nullptr;
    if (!on) continue;
    SwitchOnValues(s, *on);
    if (on->refreshTrays) flags |= kRebuildTrays;
    if (on->repaintList) flags |= kRepaintOptions;
  }
  return flags;
}

int ToggleDeviceOption(SettingsSession* s, const DeviceOptionRow& row) {
  if (IsOptionInstalled(s, row)) {
    // Off is the other code of a 0/1 pair: value 1 writes 0, value 0 writes 1. The second setting
    // needs no change here, as one mismatch already makes the option not installed.
    SetSettingCode(s, row.setting, 1 - row.value);
    WriteList(s, row.switchOff);
  } else {
    SwitchOnValues(s, row);
    WriteList(s, row.switchOn);
  }
  // Runs after the row's own writes so that the requirements are checked against the new state;
  // its flags are then joined with those of the toggled row.
  int flags = InstallRequiredOptions(s, &row);
  if (row.repaintList) flags |= kRepaintOptions;
  if (row.refreshTrays) flags |= kRebuildTrays;
  return flags;
}

// Limits the check-list procedure to the option page; on other pages it returns 0 and leaves the
// message alone.
int DeviceOptionPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                         void* data) {
  if (!page || page->pageId != kOptionPage) return 0;
  return OptionCheckListProc(s, page, c, message, w, l, data);
}

int OptionCheckListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!s || !page || !c) return 0;
  // For these three messages the low word of w is the id of the control concerned, so one meant
  // for another control is passed over. Other messages use w differently, as WM_CHAR does for the
  // character.
  if ((message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM) && LOWORD(w) != c->controlId) return 0;
  switch (c->controlId) {
    case kOptionList:
      if (message == WM_DRAWITEM) return l ? DrawOption(s, c, reinterpret_cast<const DRAWITEMSTRUCT*>(l)) : 1;
      if (message == WM_LBUTTONUP || (message == WM_CHAR && w == kSpace)) return OnOptionToggle(s, page, c);
      return 0;
    case kTrayList:
      return OnTrayList(s, page, c, message, w, l);
    case kPaperCombo:
    case kMediaCombo:
    case kPortraitRadio:
    case kLandscapeRadio:
    case kTrayLock:
    case kDefaultButton:
      return OnTrayControl(s, page, c, message, w, l);
    default:
      return 0;
  }
}

}  // namespace hlcs::ui
