// The presets: the preset pages and lists, the maintenance dialog, the save dialog and their list helpers.
#include "engine/presets.h"

#include <algorithm>
#include <string>

#include "base/memory.h"
#include "devmode/install_presets.h"
#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/settings_summary.h"
#include "engine/settings_file_hook.h"
#include "engine/setting_change.h"
#include "engine/sub_dialog.h"
#include "engine/tooltips.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/resource_library.h"
#include "rules/settings_file_filters.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "setup/preset_lists.h"
#include "setup/user_list_ops.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/option_discovery.h"
#include "storage/print_notification.h"
#include "storage/setting_fields.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Manages the presets that the user's INI file lists for each printer, from choosing one to
// saving, ordering, adding and deleting them. An entry is a numbered key holding a file path, plus
// a name and a comment under the same key with a suffix. PresetPageProc sorts messages by control
// id first and by page second. Changes to the list are written to the INI file, the preset cache
// is dropped, and the lists on all pages are refreshed. The current preset is kept as a code, its
// index plus kPresetCodeBase, and the page engine carries dialog results and the device snapshot
// between steps.
constexpr uint16_t kPresetPage = 1001, kMaintenancePage = 1007, kSavePresetPage = 1032, kEditPage = 1003;
constexpr uint16_t kPresetList = 2001, kMaintenanceList = 2139, kMaintenanceName = 2145,
                   kMaintenanceComment = 2146, kSummary = 2148, kSaveName = 2452, kCurrentNameBox = 2389;
constexpr uint16_t kButtonChange = 2003, kButtonChangeStamp = 2004, kButtonDefault = 2034, kButtonUtility = 3010,
                   kButtonMaintenance = 2002;
constexpr uint16_t kButtonDelete = 2140, kButtonRefresh = 2141, kButtonAdd = 2142, kButtonUp = 2143,
                   kButtonDown = 2144, kButtonSave = 2705;
constexpr uint16_t kStampControl = 2093;
constexpr uint16_t kMenuPresetList = 20001, kMenuChange = 20002, kMenuMaintenance = 20003;
constexpr uint16_t kTextCopyPrefix = 564, kMsgWriteProtected = 10024, kMsgNameEmpty = 10031,
                   kMsgOverwrite = 10032, kMsgListFull = 10049, kMsgNameTaken = 10052;
// The flags sit in the high bits because the low word can carry a control id. ChangePresetSettings
// packs the stamp control there together with kChangeApplyControl, and PresetPageMessage takes it
// out with the mask 0xFFFF.
constexpr uint32_t kChangeNewPreset = 0x10000000, kChangeApplyControl = 0x20000000, kChangeNamedSave = 0x40000000,
                   kChangeSaveButtons = 0x80000000;
constexpr uint32_t kNestedSheetMode = 16;
constexpr int kCompareChars = 260, kKeyChars = 48, kComboTextChars = 32;
constexpr uint32_t kFunctionGroupNotification = 1;
constexpr uint32_t kStampKindFirst = 1, kStampKindLast = 3;

struct PageBox {
  uint16_t pageId, controlId;
};
// Pairs a page with its name box, which gets the focus when a change is refused while that page is
// open.
constexpr PageBox kNameBoxes[] = {{1032, 2452}, {1002, 2388}, {1003, 2389}, {1004, 2390},
                                  {1005, 2391}, {1042, 2733}, {4016, 2924}, {4030, 3113}};
// The same kinds of control exist on several pages under different ids. PresetPageProc matches
// these ids without looking at the page, so a new page's controls must be added to the lists.
constexpr uint16_t kPresetCombos[] = {2036, 2078, 2095, 2921, 3112, 2109, 2713};
constexpr uint16_t kPageNameBoxes[] = {2388, 2389, 2390, 2924, 3113, 2391, 2733};
constexpr uint16_t kMaintenanceButtons[] = {2002, 2037, 2079, 2096, 2922, 3114, 2114, 2714};

template <size_t N>
bool OneOf(const uint16_t (&ids)[N], uint16_t id) {
  return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

bool CommandFor(const UiControl* c, UINT message, WPARAM w) {
  return c && message == WM_COMMAND && LOWORD(w) == c->controlId;
}

UiControl* AnyControl(SettingsSession* s, int controlId) {
  return const_cast<UiControl*>(FindUiControlById(s, nullptr, controlId));
}

// The result is negative for a code below the base. PresetComboMessage and FindPresetByName test
// for that before using it as an index.
int CurrentPresetIndex(SettingsSession* s) {
  return static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase;
}

// The count comes from storage, so it is clamped before it bounds a loop. FindDuplicatePreset
// relies on this for its array of kMaxPresets names.
int EntryCount(SettingsSession* s) { return std::clamp(GetPresetCount(s), 0, kMaxPresets); }

// A message box of the presets: the text of a resource string, captioned by the printer's name.
int ShowPresetMessage(SettingsSession* s, HWND owner, uint16_t textId, UINT style) {
  char16_t text[kPresetTextChars] = {};
  LoadDisplayString(s, textId, text, kPresetTextChars);
  const char16_t* caption = GetPrinterName(s);
  // A null caption would make MessageBoxW show its own default title, so an empty string takes its
  // place.
  return MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption ? caption : u""),
                     style);
}

void FocusBox(HWND dialog, int controlId, bool selectAll) {
  HWND box = dialog ? GetDlgItem(dialog, controlId) : nullptr;
  if (!box) return;
  SetFocus(box);
  if (selectAll) SendMessageW(box, EM_SETSEL, 0, -1);
}

// The settings INI's file and the printer's section, copied out of the helpers' shared buffers.
struct PrinterIni {
  std::u16string file, section;
  explicit PrinterIni(SettingsSession* s) {
    const char16_t* ini = GetUserIniPath(s);
    const char16_t* name = GetPrinterSectionOfInfo(s);
    // The two strings are set together or not at all, and callers leave the INI file alone when
    // ok() is false.
    if (ini && name) {
      file = ini;
      section = name;
    }
  }
  bool ok() const { return !file.empty() && !section.empty(); }
};

// The INI key an entry's list item carries; "PresetList" index when there is no list or no such item.
std::u16string EntryKey(HWND list, int index) {
  char16_t key[kKeyChars] = {};
  if (list) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    // LB_GETTEXT has no size argument, so the length is checked first. At most 47 characters fit
    // beside the terminator, and LB_ERR fails the test as a negative number.
    if (length > 0 && length < kKeyChars) {
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(key));
      return key;
    }
  }
  FormatPresetKey(key, index, 0);
  return key;
}

std::u16string EntryName(SettingsSession* s, int index, int chars) {
  char16_t key[kKeyChars];
  FormatPresetKey(key, index, kPresetPartName);
  // The buffer starts as zeros and is then cut at the first terminator. Without the cut, the
  // padding would take part in the comparisons and equal names would differ.
  std::u16string name(static_cast<size_t>(chars) + 1, u'\0');
  ListValue(s, key, name.data(), static_cast<uint32_t>(chars) + 1);
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name;
}

// Entry n becomes the current preset: its settings, name and comment, and its code.
void SelectEntry(SettingsSession* s, int n) {
  SelectPreset(s, n);
  SetSettingCode(s, Setting::pdmPresetNo, static_cast<uint32_t>(n + kPresetCodeBase));
}

// ChangeSetting for the preset page's list, wherever it is.
void ChangePresetList(SettingsSession* s, UiPage* page) {
  if (UiControl* list = AnyControl(s, kPresetList)) ChangeSetting(s, page, list, 0, 0);
}

HWND ListWindow(UiPage* page) { return page && page->window ? GetDlgItem(page->window, kMaintenanceList) : nullptr; }

// Inside the maintenance dialog: entry n becomes the current preset and the list's value.
void SelectMaintenanceEntry(SettingsSession* s, UiPage* page, int n) {
  // Unlike SelectEntry this leaves pdmPresetNo alone and records the choice as the list control's
  // value. MaintenanceButton turns that value into the current preset once the dialog has ended.
  SelectPreset(s, n);
  if (UiControl* list = ControlOf(page, kMaintenanceList)) {
    SetControlValue(s, list, static_cast<uint32_t>(n + kPresetCodeBase));
    ChangeSetting(s, page, list, 0, 0);
  }
}

// The selected entry's name and comment into the name and comment boxes.
void ShowSelectedTexts(SettingsSession* s, HWND list) {
  // Without a list or a selection the index is -1, and both boxes are then emptied instead of
  // keeping the texts of an earlier entry.
  const int selected = list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
  char16_t text[kPresetTextChars] = {};
  if (selected >= 0) GetPresetText(s, list, selected, kPresetPartName, text);
  SetControlTextById(s, kMaintenanceName, text);
  // The buffer is used for both texts, so it must be cleared here or the name could show up in the
  // comment box.
  text[0] = 0;
  if (selected >= 0) GetPresetText(s, list, selected, kPresetPartComment, text);
  SetControlTextById(s, kMaintenanceComment, text);
}

void FreeSnapshot(PageEngineState* engine) {
  FreeMem(engine->deviceSnapshot);
  // A null pointer is how RestoreDeviceSnapshot knows that there is nothing to write back.
  engine->deviceSnapshot = nullptr;
}

// The device values a refresh found: every printer-level or custom-media setting with its current code.
void TakeDeviceSnapshot(SettingsSession* s, PageEngineState* engine) {
  FreeSnapshot(engine);
  // The rows are counted first so that one block can hold them all. Both loops must use the same
  // test, or the second would write more pairs than were allocated.
  int pairs = 0;
  for (int i = 0; i < kSettingCount; ++i)
    if (IsPrinterLevelItem(s->rows[i].Id()) || IsCustomMediaItem(s, s->rows[i].Id())) ++pairs;
  if (!pairs) return;
  // One extra pair is allocated and stays zero as the end mark. Three matching settings give 8
  // values, of which 6 are filled and the last 2 end the list.
  auto* snapshot = static_cast<uint32_t*>(AllocZero(sizeof(uint32_t) * 2 * (static_cast<size_t>(pairs) + 1)));
  if (!snapshot) return;
  int k = 0;
  for (int i = 0; i < kSettingCount; ++i) {
    const uint32_t id = s->rows[i].Id();
    if (!IsPrinterLevelItem(id) && !IsCustomMediaItem(s, id)) continue;
    // The row index is stored rather than the setting id, so the restore can reach the row without
    // a search.
    snapshot[k++] = static_cast<uint32_t>(i);
    snapshot[k++] = ReadSettingCode(s, &s->rows[i]);
  }
  engine->deviceSnapshot = snapshot;
}

// The snapshot's values written back after the maintenance dialog; 1 when there was one.
int RestoreDeviceSnapshot(SettingsSession* s, PageEngineState* engine) {
  const uint32_t* pair = engine->deviceSnapshot;
  if (!pair) return 0;
  for (; pair[0] || pair[1]; pair += 2)
    if (pair[0] < static_cast<uint32_t>(kSettingCount)) WriteSettingCode(s, &s->rows[pair[0]], pair[1]);
  // The snapshot is used once. Freeing it keeps a later visit to the dialog from writing these
  // values back again.
  FreeSnapshot(engine);
  // The values were written straight to the rows, so the combos that show trays, outputs and paper
  // sizes are brought up to date here.
  RefreshSourceTrayCombos(s);
  RefreshOutputCombos(s);
  RefreshPaperSizeCombos(s);
  return 1;
}

// The name and comment a settings file gives itself, in its section named after the printer.
void ReadFileTexts(SettingsSession* s, const std::u16string& path, char16_t* name, char16_t* comment) {
  name[0] = comment[0] = 0;
  const char16_t* printer = GetPrinterSectionOfInfo(s);
  const std::u16string section(printer ? printer : u"");
  IniGetString(section.c_str(), u"wdmPresetName", u"", name, kPresetTextChars, path.c_str());
  IniGetString(section.c_str(), u"wdmPresetComment", u"", comment, kPresetTextChars, path.c_str());
  if (name[0]) return;
  // Without a name the file is listed under its own name, without folder and extension.
  size_t start = path.find_last_of(u"\\/:");
  // The last separator ends the folder part, and the colon covers a path such as C:Draft.rst.
  // C:\sets\Draft.rst gives Draft.rst, and cutting at the last dot leaves Draft. Dots in folder
  // names do not matter because the folder is already gone.
  start = start == std::u16string::npos ? 0 : start + 1;
  std::u16string base = path.substr(start);
  const size_t dot = base.rfind(u'.');
  if (dot != std::u16string::npos) base.resize(dot);
  // The name is shortened to leave room for the terminator written at the end.
  base.resize(std::min<size_t>(base.size(), kPresetTextChars - 1));
  std::copy(base.begin(), base.end(), name);
  name[base.size()] = 0;
}

// One file appended as the list's new last entry, which becomes selected. False when the list is full.
bool AddPresetFile(SettingsSession* s, UiPage* page, const std::u16string& path) {
  const int count = GetPresetCount(s);
  // A full list is the one case that returns false, and AddPresetsFromFiles stops at it, so the
  // user sees the message once and not for each remaining file.
  if (count >= kMaxPresets) {
    ShowPresetMessage(s, page ? page->window : nullptr, kMsgListFull, MB_ICONWARNING);
    return false;
  }
  char16_t name[kPresetTextChars], comment[kPresetTextChars];
  ReadFileTexts(s, path, name, comment);
  AppendIniListEntry(s, path.c_str(), name, comment);
  // The count is read again after the append, so with 3 entries before and 4 after, the new entry
  // has index 3.
  const int last = GetPresetCount(s) - 1;
  if (last < 0 || last >= kMaxPresets) return true;
  SelectPreset(s, last);
  UiControl* list = ControlOf(page, kMaintenanceList);
  const uint32_t code = static_cast<uint32_t>(last + kPresetCodeBase);
  SetControlValue(s, list, code);
  if (list) ChangeSetting(s, page, list, 0, 0);
  RefreshAllPresetLists(s);
  // The value is written once more after the refresh, so the new entry is the list's value
  // whatever the refresh did to it.
  SetControlValue(s, list, code);
  return true;
}

// The three helpers of the page procedure's parts B-D.
int PresetComboMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w) {
  if (message == WM_INITDIALOG) {
    if (!c->setting || !c->window) return 0;
    SendMessageW(c->window, CB_RESETCONTENT, 0, 0);
    const int entries = EntryCount(s);
    const uint8_t* item = c->optionNode;
    // Each option's display string serves as an INI key, and with Name added it gives the text to
    // show. The loop stops at the number of stored entries, so options without a preset do not
    // appear.
    for (const uint8_t* o = item ? FirstOption(item) : nullptr; o; o = NextOption(o)) {
      if (SendMessageW(c->window, CB_GETCOUNT, 0, 0) >= entries) break;
      const uint16_t value = GetNodeOptionValue(item, o);
      char16_t key[kComboTextChars + 8] = {};
      LoadDisplayString(s, value, key, kComboTextChars + 1);
      std::u16string nameKey = std::u16string(key) + u"Name";
      char16_t name[kPresetTextChars] = {};
      ListValue(s, nameKey.c_str(), name, kPresetTextChars);
      const LRESULT index = SendMessageW(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The option's value travels as item data. The command branch compares it with the setting
      // and writes it back, so the two branches must agree on its meaning.
      if (index >= 0) SendMessageW(c->window, CB_SETITEMDATA, static_cast<WPARAM>(index), value);
    }
    const int current = CurrentPresetIndex(s);
    if (current >= 0) SendMessageW(c->window, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  if (LOWORD(w) != c->controlId || !c->window) return 0;
  // The position in the combo is also used as the preset's index, so the items have to stay in the
  // order of the stored entries.
  const int i = static_cast<int>(SendMessageW(c->window, CB_GETCURSEL, 0, 0));
  if (i < 0 || i >= kMaxPresets || !c->setting) return 1;
  const auto data = static_cast<uint32_t>(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  // Choosing the preset that is already set ends here, so nothing is loaded over the present
  // settings.
  if (data == ReadSettingCode(s, c->setting)) return 1;
  ManagePresetCache(s, nullptr, kPresetFree);
  SelectPreset(s, i);
  WriteSettingCode(s, c->setting, data);
  ChangePresetList(s, page);
  RefreshAllPresetLists(s);
  RefreshPage(s, page, 1);
  if (page && page->window)
    if (HWND sheet = GetParent(page->window)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

int MaintenanceButton(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  PageEngineState* engine = Engine(s);
  UiControl* list = AnyControl(s, kMaintenanceList);
  const uint32_t code = GetSettingCode(s, Setting::pdmPresetNo);
  // The maintenance list starts from the current preset, and its control value is also the way the
  // dialog's final choice comes back below.
  SetControlValue(s, list, code);
  SelectPreset(s, static_cast<int>(code) - kPresetCodeBase);
  ChangePresetList(s, page);
  DispatchControlCommand(s, page, c, w, l);
  // The device values go back before the chosen entry is selected, so the selection works on the
  // values that the refresh in the dialog found.
  if (engine) RestoreDeviceSnapshot(s, engine);
  int n = list ? static_cast<int>(GetControlValue(s, list)) - kPresetCodeBase : 0;
  // The dialog may have deleted entries, so the index is checked against the present count and
  // falls back to entry 0.
  if (n < 0 || n >= GetPresetCount(s)) {
    n = 0;
    SetSettingCode(s, Setting::pdmPresetNo, kPresetCodeBase);
  }
  SelectEntry(s, n);
  ChangePresetList(s, page);
  RefreshAllPresetLists(s);
  RefreshPage(s, page, 1);
  return 1;
}

// The preset page's context menu of list 2001 at a click.
void TrackPresetListMenu(SettingsSession* s, UiPage* page, UiControl* c, LPARAM l) {
  // The left click is simulated so that the entry under the pointer is selected before the menu
  // opens, because the menu commands act on the current preset.
  SendMessageW(c->window, WM_LBUTTONDOWN, MK_LBUTTON, l);
  SendMessageW(c->window, WM_LBUTTONUP, 0, l);
  HMODULE library = LoadResourceDll(s);
  HMENU menu = library ? LoadMenuW(library, MAKEINTRESOURCEW(kMenuPresetList)) : nullptr;
  if (!menu) return;
  if (HMENU popup = GetSubMenu(menu, 0)) {
    // The order must match the menu resource: position 0 is grayed with the maintenance button and
    // position 1 with the change button. A button that is not on the page counts as disabled.
    const uint16_t buttons[2] = {kButtonMaintenance, kButtonChange};
    for (UINT position = 0; position < 2; ++position) {
      HWND button = GetDlgItem(page->window, buttons[position]);
      if (!button || !IsWindowEnabled(button)) EnableMenuItem(popup, position, MF_BYPOSITION | MF_GRAYED);
    }
    // The coordinates are signed 16-bit words, so they are widened through int16_t to keep a
    // negative position negative.
    POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
    ClientToScreen(c->window, &pt);
    // The choice arrives later as WM_COMMAND at the page window, and PresetListMessage turns it
    // into a press of the matching button.
    TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, page->window, nullptr);
  }
  // Destroying the loaded menu also destroys its popup, so the popup needs no call of its own.
  DestroyMenu(menu);
}

int PresetListMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!page || !page->window) return 0;
  if (message == WM_COMMAND) {
    // The button command is posted and not sent, so the list finishes with the present message
    // before a dialog opens. The function returns 0 throughout, which leaves the list's normal
    // handling in force.
    if (LOWORD(w) == kMenuChange) PostMessageW(page->window, WM_COMMAND, kButtonChange, 0);
    if (LOWORD(w) == kMenuMaintenance) PostMessageW(page->window, WM_COMMAND, kButtonMaintenance, 0);
  } else if (message == WM_LBUTTONDBLCLK) {
    HWND change = GetDlgItem(page->window, kButtonChange);
    if (change && IsWindowEnabled(change)) PostMessageW(page->window, WM_COMMAND, kButtonChange, 0);
  } else if (message == WM_RBUTTONDOWN && c->window && IsWindowEnabled(c->window)) {
    TrackPresetListMenu(s, page, c, l);
  }
  return 0;
}

// The change buttons of the preset page: the nested settings sheet with the preset-saving OK buttons.
int ChangePresetSettings(SettingsSession* s, UiPage* page, UiControl* c) {
  PageEngineState* engine = Engine(s);
  const int before = GetPresetCount(s);
  // A writable preset gets the named save, and the save buttons are added only while the list has
  // room for another entry. A preset that cannot be written gets the save buttons alone.
  if (IsPresetWritableByIndex(s, CurrentPresetIndex(s)))
    RaiseChangeFlags(s, before >= kMaxPresets ? kChangeNamedSave : kChangeNamedSave | kChangeSaveButtons);
  else
    RaiseChangeFlags(s, kChangeSaveButtons);
  // The stamp button also leaves a control id in the change word, and PresetPageMessage applies
  // that control's effects on the next message without a control.
  if (c->controlId == kButtonChangeStamp) RaiseChangeFlags(s, kChangeApplyControl | kStampControl);
  UiControl* list = ControlOf(page, kPresetList);
  if (GetSettingCode(s, Setting::pdmPresetNo) == kPresetModifiedCode && list)
    ApplyChangeEffects(s, page, list->optionNode, list->command);
  OpenSubDialog(s, kNestedSheetMode, kEditPage, page->window);
  if (engine && !engine->dialogResult) {
    // The nested sheet was cancelled: the watermark names a stored stamp again, or none.
    const uint32_t stamp = GetSetting(s, Setting::pdmWmID);
    const uint32_t kind = GetSetting(s, Setting::pdmWmKind);
    const bool on = GetSetting(s, Setting::pdmFuncSelectWaterMark) != 0;
    // The stamp id is an index, so it must be below the stamp count before it is selected again.
    // An index past the end, or a watermark that is switched off, leads to the branch that clears
    // both settings.
    if (on && stamp < static_cast<uint32_t>(GetStampCount(s))) {
      if (kind >= kStampKindFirst && kind <= kStampKindLast) {
        SelectStamp(s, static_cast<int>(stamp));
        SetSetting(s, Setting::pdmWmID, stamp);
      }
    } else {
      SetSetting(s, Setting::pdmFuncSelectWaterMark, 0);
      SetSetting(s, Setting::pdmWmID, 0);
    }
  }
  // A count that grew by one means the nested sheet saved a new preset. New entries go to the end,
  // so with 4 before the new one has index 4, which is the old count.
  if (GetPresetCount(s) == before + 1 && before < kMaxPresets) {
    SelectEntry(s, before);
    ChangePresetList(s, page);
  }
  if (c->window) InvalidateRect(c->window, nullptr, TRUE);
  return 1;
}

// The save dialog: refuses a name another entry has, a write-protected entry and a 17th entry.
int SaveDialogMessage(SettingsSession* s, UiPage* page, UINT message, WPARAM w) {
  // The flag is used up by the first message that finds it. Clearing it at once keeps later
  // messages from resetting a code that has been chosen since.
  if (GetChangeFlags(s) & kChangeNewPreset) {
    SetSettingCode(s, Setting::pdmPresetNo, kPresetModifiedCode);
    ClearChangeFlags(s, kChangeNewPreset);
  }
  if (message == WM_INITDIALOG) {
    ProposeSavePresetName(s);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(w) != IDOK) return 0;
  char16_t name[kPresetTextChars] = {};
  GetControlTextById(s, kMaintenanceName, name);
  const uint32_t code = GetSettingCode(s, Setting::pdmPresetNo);
  // The entry's own index is tried first, so an unchanged name finds the entry itself even when
  // another entry has the same name.
  int k = FindPresetByName(s, name, static_cast<int>(code) - kPresetCodeBase);
  HWND window = page->window;
  // Returning 1 marks the OK as handled, so the save does not go on, and the focus returns to the
  // name box. Message id 0 skips the message box for a user who has just answered No.
  auto stay = [&](uint16_t messageId) {
    if (messageId) ShowPresetMessage(s, window, messageId, MB_ICONWARNING);
    FocusBox(window, kSaveName, false);
    return 1;
  };
  // A code above kPresetModifiedCode belongs to a stored entry. A name that is not in use keeps
  // that entry's index, which amounts to renaming it. If entry 2 is given the name of entry 5, k
  // is 5, the codes differ and the name is refused.
  if (code > kPresetModifiedCode) {
    if (k < 0) k = static_cast<int>(code) - kPresetCodeBase;
    else if (code != static_cast<uint32_t>(k + kPresetCodeBase)) return stay(kMsgNameTaken);
  }
  // A full list stops only a new entry. Overwriting an existing one needs no room.
  if (GetPresetCount(s) >= kMaxPresets && k < 0) return stay(kMsgListFull);
  if (k >= 0 && !IsPresetWritableByIndex(s, k)) return stay(kMsgWriteProtected);
  // Entry 0 is overwritten without the question the other entries get.
  if (k > 0 && code == kPresetModifiedCode &&
      ShowPresetMessage(s, window, kMsgOverwrite, MB_ICONWARNING | MB_YESNO) == IDNO)
    return stay(0);
  // The code left here tells the save that follows where to write: the modified code stands for a
  // new entry, any other for the entry to overwrite.
  SetSettingCode(s, Setting::pdmPresetNo, k < 0 ? kPresetModifiedCode : static_cast<uint32_t>(k + kPresetCodeBase));
  return 0;
}

// The preset page's own buttons and the change word's pending control.
int PresetPageMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c) {
    const uint32_t change = GetChangeFlags(s);
    if (change & kChangeApplyControl) {
      // The low word holds the id of the control whose effects are pending. The flag is cleared
      // even when this page has no such control, so the request does not stay open.
      if (UiControl* target = ControlOf(page, static_cast<int>(change & 0xFFFF)))
        ApplyChangeEffects(s, page, target->optionNode, target->command);
      ClearChangeFlags(s, kChangeApplyControl);
    }
    return 0;
  }
  if (!CommandFor(c, message, w)) return 0;
  switch (c->controlId) {
    case kButtonChange:
    case kButtonChangeStamp:
      return ChangePresetSettings(s, page, c);
    case kButtonDefault:
      SelectEntry(s, 0);
      ChangePresetList(s, page);
      RefreshAllPresetLists(s);
      RefreshPage(s, page, 1);
      return 0;
    case kButtonUtility:
      if (!IsFeatureAvailable(s, kFunctionGroupNotification, 0)) return 0;
      // Notification support is loaded before the dispatch, so that it is ready when the utility
      // button's own command runs.
      LoadPrintNotificationSupport(s, 1);
      DispatchControlCommand(s, page, c, w, l);
      return 1;
    default:
      return 0;
  }
}

// The maintenance dialog's buttons.
int MoveEntry(SettingsSession* s, UiPage* page, HWND list, bool up) {
  const int selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  int target = selected;
  if (up && selected > 0) target = selected - 1;
  if (!up && selected < count - 1) target = selected + 1;
  // Entry 0 keeps its place: it cannot move, and nothing can move into it. Moving entry 1 up gives
  // target 0 and ends here, as does a missing selection.
  if (target == selected || selected < 1 || target < 1) return 1;
  SwapPresets(s, list, selected, target);
  RefreshAllPresetLists(s);
  // The swap exchanged the stored values under fixed keys, so the moved entry is now found at the
  // target index and the selection has to follow it there.
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  SetControlValue(s, ControlOf(page, kMaintenanceList), static_cast<uint32_t>(target + kPresetCodeBase));
  ShowSelectedTexts(s, list);
  RefreshPage(s, page, 0);
  return 1;
}

int DeleteEntry(SettingsSession* s, UiPage* page, UiControl* c, HWND list) {
  int selected = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
  // This covers both no selection, which is -1, and entry 0, which is never deleted.
  if (selected <= 0) return 0;
  if (ResolveNodeConflict(s, page, c->optionNode) != 1) return 1;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  // The entry is swapped step by step to the end so that the others keep their order. With 5
  // entries and entry 2 selected, the swaps are 2 with 3 and 3 with 4, and then index 4 is
  // deleted.
  for (int i = selected; i <= count - 2; ++i) SwapPresets(s, list, i, i + 1);
  DeleteLastPreset(s, list, count - 1);
  RefreshAllPresetLists(s);
  // The entry that moved up takes over the selection. When the last one was deleted, the new last
  // entry is used, so index 4 of 5 becomes 3.
  if (selected >= count - 1) selected = count - 2;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  SelectMaintenanceEntry(s, page, selected);
  ShowSelectedTexts(s, list);
  RefreshPage(s, page, 1);
  return 1;
}

int AddEntries(SettingsSession* s, UiPage* page, UiControl* c, HWND list, WPARAM w, LPARAM l) {
  PageEngineState* engine = Engine(s);
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) >= kMaxPresets) return 1;
  DispatchControlCommand(s, page, c, w, l);
  if (engine && engine->dialogResult) {
    // The file list is copied out of the engine, because adding a file runs further page handling
    // that shares the same engine state. The last character is forced to zero so that the scans
    // below must end.
    char16_t result[std::size(PageEngineState{}.openFileList)] = {};
    std::copy(std::begin(engine->openFileList), std::end(engine->openFileList), result);
    result[std::size(result) - 1] = 0;
    // The clamp keeps the offset inside the copied buffer, where the last position is always a
    // terminator.
    const int offset = std::clamp(static_cast<int>(GetOpenFileListOffset(s)), 0, static_cast<int>(std::size(result)) - 1);
    bool several = false;
    // Only the part from the first file name on is searched for a separator, so a space in the
    // folder does not count.
    for (const char16_t* p = result + offset; *p; ++p) several |= *p == u' ';
    if (several) {
      char16_t name[kPresetTextChars] = {};
      AddPresetsFromFiles(s, page, c, list, WM_COMMAND, w, l, result, name, offset);
    } else if (result[0]) {
      AddPresetFile(s, page, result);
    }
  }
  RefreshPage(s, page, 1);
  return 1;
}

int RefreshEntries(SettingsSession* s, UiPage* page, UiControl* c, HWND list) {
  PageEngineState* engine = Engine(s);
  AutoConfigureDeviceRecord(s, s->record);
  UpdateTooltip(s, c, page->window, 0, 0);
  // The snapshot must follow the automatic configuration and come before a preset is selected, or
  // it would hold the preset's values and not those of the device.
  if (engine) TakeDeviceSnapshot(s, engine);
  ImportInstallPresets(s, 0);
  // When there is a duplicate, a message is also posted to the dialog. It is handled after this
  // function has returned and then asks for another name.
  int duplicate = SelectDuplicatePreset(s, page->window, -1);
  if (duplicate < 0) duplicate = 0;
  RefreshAllPresetLists(s);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(duplicate), 0);
  FocusBox(page->window, kMaintenanceName, true);
  SelectMaintenanceEntry(s, page, duplicate);
  RefreshPage(s, page, 1);
  return 1;
}

int NameBoxCommand(SettingsSession* s, UiPage* page, UiControl* c, HWND list, WPARAM w, LPARAM l) {
  const WORD code = HIWORD(w);
  if (code == EN_CHANGE) {
    DispatchControlCommand(s, page, c, w, l);
    return 1;
  }
  // Typing runs only the control's own handling. The preset is written when the box loses the
  // focus, so a half-typed name is not saved.
  if (code != EN_KILLFOCUS) return 0;
  DispatchControlCommand(s, page, c, w, l);
  const int selected = list ? static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)) : -1;
  // Entry 0 is not saved from here. ConfirmPresetNameNotEmpty gives 0 when there is a name, so an
  // empty name stops the save.
  if (selected > 0 && ConfirmPresetNameNotEmpty(s, page, list, selected) == 0) SavePresetByIndex(s, selected);
  return 1;
}

}  // namespace


void SwapIniValues(SettingsSession* s, const char16_t* section, const char16_t* keyA, const char16_t* keyB) {
  const char16_t* ini = GetUserIniPath(s);
  if (!ini || !section || !keyA || !keyB) return;
  // The path is copied because the helper returns a shared buffer that a later call may overwrite.
  const std::u16string file(ini);
  char16_t a[kPresetTextChars] = {}, b[kPresetTextChars] = {};
  // Both values are read before either is written. A missing key reads as empty and is written as
  // empty to the other side.
  IniGetString(section, keyA, u"", a, kPresetTextChars, file.c_str());
  IniGetString(section, keyB, u"", b, kPresetTextChars, file.c_str());
  IniWriteString(section, keyA, b, file.c_str());
  IniWriteString(section, keyB, a, file.c_str());
}

void SwapPresets(SettingsSession* s, HWND list, int i, int j) {
  const PrinterIni ini(s);
  if (!ini.ok()) return;
  const std::u16string a = EntryKey(list, i), b = EntryKey(list, j);
  // The path, the name and the comment move together, or an entry would show another one's texts.
  // The settings files themselves stay where they are.
  for (const char16_t* suffix : {u"", u"Name", u"Comment"})
    SwapIniValues(s, ini.section.c_str(), (a + suffix).c_str(), (b + suffix).c_str());
  // The INI file has changed under the cache, so the cache is freed and cannot give the old order.
  ManagePresetCache(s, nullptr, kPresetFree);
}

void ClearPresetEntryTexts(SettingsSession* s, HWND list, int index, const char16_t* name, const char16_t* comment) {
  const PrinterIni ini(s);
  if (!ini.ok()) return;
  const std::u16string key = EntryKey(list, index);
  // The texts passed in are written as they are, and null counts as empty. DeleteLastPreset passes
  // empty strings to clear the entry.
  IniWriteString(ini.section.c_str(), (key + u"Name").c_str(), name ? name : u"", ini.file.c_str());
  IniWriteString(ini.section.c_str(), (key + u"Comment").c_str(), comment ? comment : u"", ini.file.c_str());
  ManagePresetCache(s, nullptr, kPresetFree);
}

// The index must be that of the last entry, because the stored count simply drops by one.
// DeleteEntry first swaps the unwanted entry to the end for this reason.
void DeleteLastPreset(SettingsSession* s, HWND list, int index) {
  const PrinterIni ini(s);
  if (!ini.ok()) return;
  const std::u16string key = EntryKey(list, index);
  char16_t path[kCompareChars + 1] = {};
  // The path is read before the key is emptied, since the test further down still needs it.
  IniGetString(ini.section.c_str(), key.c_str(), u"", path, kCompareChars + 1, ini.file.c_str());
  IniWriteString(ini.section.c_str(), key.c_str(), u"", ini.file.c_str());
  const size_t length = std::char_traits<char16_t>::length(path);
  auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch; };
  // The ending is compared without regard to ASCII case, and the length test keeps the three index
  // expressions inside the string.
  if (length > 2 && lower(path[length - 3]) == u'r' && lower(path[length - 2]) == u's' &&
      lower(path[length - 1]) == u't' && IsPresetWritable(s, path))
    IsSettingsFileInUse(s, path);
  ClearPresetEntryTexts(s, list, index, u"", u"");
  char16_t count[16];
  // The count is kept from going below zero, and later appends and loops go by this number.
  hlcs_snwprintf(count, 16, u"%d", std::max(0, GetPresetCount(s) - 1));
  IniWriteString(ini.section.c_str(), u"Count", count, ini.file.c_str());
  ManagePresetCache(s, nullptr, kPresetFree);
}

int GetPresetText(SettingsSession* s, HWND list, int index, int part, char16_t* buffer) {
  if (!buffer) return 0;
  // The buffer is emptied before the arguments are checked, so callers can use it even when 0 is
  // returned. It must have room for kPresetTextChars characters.
  buffer[0] = 0;
  if (index < 0 || (part != kPresetPartName && part != kPresetPartComment)) return 0;
  const std::u16string key = EntryKey(list, index) + (part == kPresetPartName ? u"Name" : u"Comment");
  ListValue(s, key.c_str(), buffer, kPresetTextChars);
  return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

int FindPresetByName(SettingsSession* s, const char16_t* name, int preferred) {
  if (!s || !name) return -1;
  // The wanted name is cut to the same 260 characters as the stored ones, so longer names can
  // still match. The comparison is exact and respects case.
  const std::u16string wanted(name, std::min<size_t>(std::char_traits<char16_t>::length(name), kCompareChars));
  const int count = EntryCount(s);
  if (preferred >= 0 && preferred < count && EntryName(s, preferred, kCompareChars) == wanted) return preferred;
  for (int i = 0; i < count; ++i)
    if (EntryName(s, i, kCompareChars) == wanted) return i;
  return -1;
}

int FindDuplicatePreset(SettingsSession* s, HWND, int) {
  if (!s) return -1;
  const int count = EntryCount(s);
  std::u16string names[kMaxPresets];
  // The names are read once into an array, so the pairwise comparison needs no further INI reads.
  for (int i = 0; i < count; ++i) names[i] = EntryName(s, i, kCompareChars);
  // The later entry of a pair is returned, so the earlier one keeps its name. If entries 1 and 4
  // are equal, the result is 4.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (names[i] == names[j]) return j;
  return -1;
}

int SelectDuplicatePreset(SettingsSession* s, HWND dialog, int unused) {
  const int found = FindDuplicatePreset(s, dialog, unused);
  // The message is posted so that the dialog handles it after the running command is done.
  // PresetMaintenanceProc then shows the warning and selects the entry.
  if (found >= 0 && dialog) PostMessageW(dialog, kMsgSelectPreset, static_cast<WPARAM>(found), 0);
  return found;
}

int AddPresetsFromFiles(SettingsSession* s, UiPage* page, UiControl*, HWND, UINT, WPARAM, LPARAM,
                        const char16_t* result, char16_t* nameBuffer, int firstName) {
  if (!result || firstName < 1) return 0;
  // The result holds the folder, one separator and then the names. For "C:\sets a.rst b.rst" with
  // an offset of 8, the first 7 characters are the folder, and C:\sets\a.rst and C:\sets\b.rst are
  // added.
  std::u16string folder(result, static_cast<size_t>(firstName - 1));
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  int added = 0;
  const char16_t* p = result + firstName;
  while (*p) {
    const char16_t* end = p;
    while (*end && *end != u' ') ++end;
    // Two separators in a row give an empty name, which is skipped.
    if (end > p) {
      const std::u16string name(p, end);
      // The caller's buffer is overwritten for each file, so at the end it holds the last name
      // tried.
      if (nameBuffer) {
        const size_t n = std::min<size_t>(name.size(), kPresetTextChars - 1);
        std::copy_n(name.begin(), n, nameBuffer);
        nameBuffer[n] = 0;
      }
      if (!AddPresetFile(s, page, folder + name)) break;
      ++added;
    }
    p = *end ? end + 1 : end;
  }
  return added;
}

void ProposeSavePresetName(SettingsSession* s) {
  char16_t current[kPresetTextChars] = {};
  GetControlTextById(s, kCurrentNameBox, current);
  // A name that no entry has needs no proposal, so the save box is then left as it is.
  if (FindPresetByName(s, current, CurrentPresetIndex(s)) < 0) return;
  char16_t text[kPresetTextChars] = {};
  LoadDisplayString(s, kTextCopyPrefix, text, kPresetTextChars);
  std::u16string proposal(text);
  proposal += current;
  proposal.resize(std::min<size_t>(proposal.size(), kPresetTextChars - 1));
  SetControlTextById(s, kSaveName, proposal.c_str());
}

int ConfirmPresetNameNotEmpty(SettingsSession* s, UiPage* page, HWND list, int index) {
  char16_t name[kPresetTextChars] = {};
  GetControlTextById(s, kMaintenanceName, name);
  // The result is 0 when there is a name and 1 when the box is empty, the reverse of what a yes or
  // no answer would suggest.
  if (name[0]) return 0;
  HWND window = page ? page->window : nullptr;
  ShowPresetMessage(s, window, kMsgNameEmpty, MB_ICONWARNING);
  FocusBox(window, kMaintenanceName, false);
  // The entry is selected again so that the name typed next goes to the same entry.
  if (list) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return 1;
}

int PresetMaintenanceProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  PageEngineState* engine = Engine(s);
  if (!page || !engine) return 0;
  HWND list = ListWindow(page);
  if (!c) {
    if (message == WM_INITDIALOG) {
      // A snapshot from an earlier visit is dropped when the dialog opens, so MaintenanceButton
      // restores only what a refresh in this visit recorded.
      FreeSnapshot(engine);
      return 0;
    }
    if (message != kMsgSelectPreset) return 0;
    // This is the posted message from SelectDuplicatePreset, and wParam holds the entry's index.
    // The whole name is selected so that typing replaces it.
    ShowPresetMessage(s, page->window, kMsgNameTaken, MB_ICONWARNING);
    FocusBox(page->window, kMaintenanceName, true);
    if (list) SendMessageW(list, LB_SETCURSEL, w, 0);
    SelectMaintenanceEntry(s, page, static_cast<int>(w));
    RefreshPage(s, page, 1);
    return 1;
  }
  if (c->controlId == kSummary && message == WM_PAINT) {
    PaintSettingsSummary(s, page, c);
    return 0;
  }
  if (!CommandFor(c, message, w) || !list) return 0;
  switch (c->controlId) {
    case kButtonUp: return MoveEntry(s, page, list, true);
    case kButtonDown: return MoveEntry(s, page, list, false);
    case kButtonDelete: return DeleteEntry(s, page, c, list);
    case kButtonAdd: return AddEntries(s, page, c, list, w, l);
    case kButtonRefresh: return RefreshEntries(s, page, c, list);
    case kMaintenanceName:
    case kMaintenanceComment: return NameBoxCommand(s, page, c, list, w, l);
    default: return 0;
  }
}

int PresetPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data) {
  if (!s || !page) return 0;
  // Pages without a row in the table fall through to the normal routing below.
  if (message == kMsgChangeRefused) {
    for (const PageBox& box : kNameBoxes)
      if (box.pageId == page->pageId) {
        FocusBox(page->window, box.controlId, false);
        return 1;
      }
  }
  if (c) {
    if (OneOf(kPresetCombos, c->controlId)) return PresetComboMessage(s, page, c, message, w);
    if (OneOf(kPageNameBoxes, c->controlId)) {
      // Only leaving the box has an effect here, so the lists on the other pages are not rebuilt
      // with each typed character.
      if (!CommandFor(c, message, w) || HIWORD(w) != EN_KILLFOCUS) return 0;
      DispatchControlCommand(s, page, c, w, l);
      RefreshAllPresetLists(s);
      return 1;
    }
    if (OneOf(kMaintenanceButtons, c->controlId)) {
      return CommandFor(c, message, w) ? MaintenanceButton(s, page, c, w, l) : 0;
    }
    if (c->controlId == kPresetList && page->pageId == kPresetPage) return PresetListMessage(s, page, c, message, w, l);
  }
  switch (page->pageId) {
    case kMaintenancePage: return PresetMaintenanceProc(s, page, c, message, w, l, data);
    // The save dialog works on messages of the page itself, so messages that come with a control
    // are left to their normal handling.
    case kSavePresetPage: return c ? 0 : SaveDialogMessage(s, page, message, w);
    case kPresetPage: return PresetPageMessage(s, page, c, message, w, l);
    default: return 0;
  }
}

int PresetModuleUiEvent(SettingsSession* s, int event, void* parameter, void*) {
  if (event != ModuleEvent::ControlRefresh || !parameter) return 0;
  auto* p = static_cast<ControlRefreshParameter*>(parameter);
  UiControl* c = p->control;
  UiPage* page = const_cast<UiPage*>(p->page);
  if (!c || !page) return 0;
  const uint16_t id = c->controlId;
  if (id != kButtonUp && id != kButtonDown && id != kButtonDelete && id != kButtonAdd && id != kButtonSave) return 0;
  UiControl* list = ControlOf(page, kMaintenanceList);
  if (!list || !list->setting) return 0;
  // The value is read as a signed 16-bit number, so a list without a valid choice can show as
  // negative.
  const int v = static_cast<int16_t>(ReadSetting(s, list->setting));
  const int count = GetPresetCount(s);
  // The list window is asked when it exists, and the stored count serves while the dialog has not
  // yet created it.
  const int items = list->window ? static_cast<int>(SendMessageW(list->window, LB_GETCOUNT, 0, 0)) : count;
  bool disabled = false;
  switch (id) {
    // Entry 0 stays fixed, which sets these ranges. With 5 entries, Up works for 2 to 4, Down for
    // 1 to 3 and Delete for 1 to 4.
    case kButtonUp: disabled = !(1 < v && v < count); break;
    case kButtonDown: disabled = !(0 < v && v < count - 1); break;
    case kButtonDelete: disabled = !(0 < v && v < count); break;
    case kButtonAdd: disabled = items > kMaxPresets - 1; break;
    default: disabled = v < 0; break;
  }
  // Only the disabled bits are replaced, so the rest of the control's state is kept.
  c->state = static_cast<uint16_t>((c->state & ~kStateDisabledMask) | (disabled ? kStateDisabled : 0));
  p->result = 1;
  return 1;
}

}  // namespace hlcs::ui
