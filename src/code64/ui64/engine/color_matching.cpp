// Colour matching: the colour-profile list and its dialogs, the colour-adjustment field sets and the user quality
// sets of the print-quality page.
#include "engine/color_matching.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "core_variant.h"
#include "engine/control_dispatch.h"
#include "engine/message_boxes.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "engine/setting_change.h"
#include "engine/sub_dialog.h"
#include "modules/colour_matching.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "setup/preset_lists.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

// The rows come from the .def file through the BINDING macro. The empty row at the end has page 0,
// which is what stops the walk in BindColorAdjustSet, so it must stay last.
constexpr ColorAdjustRow kBinding[] = {
#define BINDING(page, control, common, text, line, image) {page, control, common, text, line, image},
#include "engine/tables/color_adjust_binding.def"
#undef BINDING
    {}};
// A row added to or taken from the .def file stops the build here until this count is changed with
// it.
static_assert(std::size(kBinding) == 21, "twenty binding rows and the zero row");

// The colour feature's own command codes beside the profile commands of the rule modules.
namespace Cmd {
// The order of these codes matters. SelectText to SelectImage must stay consecutive because
// callers add pdmAdjustObject to SelectText: object 2 gives 106, SelectImage. ClearQualityMode is
// the lower end of the range ColorMatchingModuleUiCommand accepts.
enum : uint16_t {
  ClearQualityMode = 100,
  BindText = 101,
  BindLine = 102,
  BindImage = 103,
  SelectText = 104,
  SelectLine = 105,
  SelectImage = 106,
  BindCommon = 107,
  SelectCommon = 108,
  SelectByObject = 109,
  BindIntent = 110,
  ClearDensity = 308,
  SelectUserQuality = 310,
  LoadUserQualityName = 311,
  SaveUserQuality = 325,
};
}  // namespace Cmd

// Pages and controls.
constexpr uint16_t kQualityPage = 1006, kUserQualityPage = 1021, kSaveUserPage = 1033, kSelectorPage = 4010,
                   kAddProfilePage = 4011, kModifyProfilePage = 4012, kDensityPage = 4024, kFileReferPage = 4003;
constexpr int kQualityModeCombo = 2632, kDensityCombo = 3029, kIntentCombo = 2574, kSelector = 2256,
              kProfileName = 2823, kProfileFile = 2825, kProfileBrowse = 2826, kUserQualityName = 2281,
              kSaveUserName = 2455;
constexpr int kUserCheck = 2133, kUserList = 2134, kUserSaveButton = 2136, kPrintModeList = 2122;
// These ids are also compared with the value of the print-mode list in OnUserCheck, so they serve
// as values as well as control ids.
constexpr int kPrintModeRadios[] = {2126, 2127, 2128};

// Values and codes.
constexpr uint32_t kProfileCodeBase = 565;  // the selector's code of profile 0
// A profile thus has two numbers: profile 3 is option code 568 in the selector's list, but
// SetCmmSelectorValue writes 203 for it.
constexpr int32_t kProfileValueBase = 200;  // the colour-matching value of profile 0
// With eight sets the macros of the user sets are 32 to 39; SelectUserQuality and SaveUserQuality
// ignore any other value.
constexpr uint32_t kUserMacroBase = 32;     // pdmUserPrintMacro of user set 0
constexpr int kUserSets = 8;
constexpr uint32_t kUserSetCodeBase = 135;  // the user list's code of set 0
// Set 2 has picture 6139, or 6154 when greyed. The normal ids do double duty: they are also the
// fallback names of the sets and the codes OnUserSave expects in wdmUserSetType.
constexpr uint32_t kUserSetPicture = 6137, kUserSetPictureGrey = 6152;
constexpr uint16_t kMsgProfileListFull = 10079;
constexpr uint16_t kRefreshGroupAttribute = 1;
// The six settings fill words 3 to 8, the end of the nine-word attribute; words 0 to 2 are kept
// from the control's own attribute.
constexpr int kAttributeWords = 9, kAttributeFirstSetting = 3;
constexpr uint32_t kChangeClearProfileDialog = 0x10000000;
constexpr uint16_t kFileReferFlags = 0x400;
constexpr UINT kRejectedChange = 0x8007;
constexpr int kTextChars = 1025;
constexpr int kPictureMargin = 10;
// OnUserSave puts this into dialogResult before it runs the button's command; finding it there
// afterwards means that no dialog reported a result.
constexpr int32_t kDialogNotOpened = -1;
constexpr uint32_t kOpenModal = 4;

// The sample picture's six adjustments of each set: brightness, contrast, saturation, red, green, blue.
constexpr uint16_t kSampleSettings[4][6] = {
    {138, 139, 140, 141, 142, 143},
    {970, 973, 976, 979, 982, 985},
    {971, 974, 977, 980, 983, 986},
    {972, 975, 978, 981, 984, 987},
};
// The refresh-group copies the sample picture points to, one for each set. Every write of a buffer stores the same
// words, so the pictures of every session may share them.
uint16_t gSampleAttributes[4][kAttributeWords];

// Common has no case of its own and takes the default branch.
uint16_t SetColumn(const ColorAdjustRow& row, AdjustSet set) {
  switch (set) {
    case AdjustSet::Text: return row.text;
    case AdjustSet::Line: return row.line;
    case AdjustSet::Image: return row.image;
    default: return row.common;
  }
}

// Replaces the two low flag bits by 01 and keeps the rest, so 7 becomes 5. Null is accepted
// because callers pass a control's setting without testing it.
void MarkChanged(SettingRow* row) {
  if (row) row->flags = static_cast<uint16_t>((row->flags & ~3u) | 1u);
}

// Without a window the answer is 0, which for LB_GETCURSEL looks the same as entry 0.
// SelectUserQuality therefore tests the window itself before it asks.
LRESULT Send(HWND w, UINT message, WPARAM wp = 0, LPARAM lp = 0) { return w ? SendMessageW(w, message, wp, lp) : 0; }

// The unsigned result lets one upper bound reject negative settings too: -1 becomes 4294967295 and
// fails a test such as object <= 2.
uint32_t Value(SettingsSession* s, uint32_t id) { return static_cast<uint32_t>(GetSetting(s, id)); }

// The profile module reads the profile fields and the selector through the settings bound to their controls. The
// name and file edits have no setting of their own: the module keeps their texts, and the edits show them.
void SyncProfileBindings(SettingsSession* s) {
  // The setting pointers of controls can be replaced while a page is in use, as BindColorAdjustSet
  // does, so this runs again after a rebind and at the start of commands and page messages.
  const struct {
    uint16_t page;
    int control;
  } bound[] = {{kSelectorPage, kSelector}, {kAddProfilePage, kProfileName}, {kAddProfilePage, kProfileFile}};
  for (const auto& b : bound) {
    UiControl* c = ControlOf(PageAt(s, b.page), b.control);
    if (c) BindCmmControl(s, b.control, c->setting);
  }
  KeepCmmFieldTexts(s);
}

bool IsProfileField(const UiControl* c) {
  return c && (c->controlId == kProfileName || c->controlId == kProfileFile);
}

// A profile field's edit shows the field's text when the field has no setting to refresh it from.
void ShowFieldText(SettingsSession* s, UiControl* c) {
  if (!IsProfileField(c) || c->setting || !c->window) return;
  char16_t text[kCmmFieldChars] = {};
  GetCmmFieldText(s, c->controlId, text);
  char16_t shown[kCmmFieldChars] = {};
  GetWindowTextW(c->window, reinterpret_cast<LPWSTR>(shown), kCmmFieldChars);
  // Setting an edit's text raises EN_CHANGE, which ProfileDialogProc turns into SetCmmFieldText,
  // and it also moves the caret. Equal text is therefore left alone.
  if (std::u16string_view(shown) != std::u16string_view(text)) SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(text));
}

// Clears a choice control wherever it is: code -1 in its setting and no selection in its combo.
void ClearChoice(SettingsSession* s, int controlId) {
  // The walk ends at the first page that has the control, so a second page with the same control
  // id is not touched.
  for (int p = 0; p < kPageCount; ++p) {
    UiControl* c = ControlOf(&s->pages[p], controlId);
    if (!c) continue;
    if (c->setting) WriteSettingCode(s, c->setting, static_cast<uint32_t>(-1));
    Send(c->window, CB_SETCURSEL, static_cast<WPARAM>(-1));
    return;
  }
}

// The rendering intent follows the object being edited unless the colour management makes it common.
void BindIntent(SettingsSession* s) {
  // The quality mode is cleared even when the adjustment mode is 0 and the intent is then left as
  // it is.
  ClearChoice(s, kQualityModeCombo);
  if (Value(s, Setting::pdmAdjustMode) == 0) return;
  const uint32_t type = Value(s, Setting::pdmICMType);
  uint32_t id = 0;
  if (type == 0) {
    id = Setting::pdmICMIntent;
  } else if (type == 1 || type == 2) {
    // For types 1 and 2 the object picks the setting: object 1 gives 959. An object above 2, or
    // another type, leaves id at 0 and the combo keeps its present setting.
    constexpr uint32_t kIntents[] = {958, 959, 960};
    const uint32_t object = Value(s, Setting::pdmAdjustObject);
    if (object < std::size(kIntents)) id = kIntents[object];
  }
  if (!id) return;
  for (int p = 0; p < kPageCount; ++p)
    if (UiControl* c = ControlOf(&s->pages[p], kIntentCombo)) {
      // Unlike ClearChoice, this goes on through the remaining pages, so each page with an intent
      // combo gets the same setting.
      c->setting = FindSettingById(s, id);
      MarkChanged(c->setting);
    }
  SyncProfileBindings(s);
}

void RefreshCurrentPage(SettingsSession* s) {
  if (UiPage* page = CurrentPage(s)) RefreshPage(s, page, 1);
}

// Commands 104 to 106 and 108: bind a set, then clear the quality mode and rebind the intent.
void SelectSet(SettingsSession* s, uint16_t bind) {
  // The steps run as commands, not as direct calls: command 105, for example, runs 102, then 100,
  // then 110. The set is bound before the intent is chosen.
  RunControlCommand(s, bind);
  RunControlCommand(s, Cmd::ClearQualityMode);
  RunControlCommand(s, Cmd::BindIntent);
}

// The field a profile is loaded from by the current adjustment: all objects, or the object being edited.
uint32_t CurrentMatchingField(SettingsSession* s) {
  // In mode 0 the object does not matter. In the other modes object 0 gives 961, object 1 gives
  // 962 and any other value gives 963.
  if (Value(s, Setting::pdmAdjustMode) == 0) return Setting::pdmColorMatchingMode;
  switch (Value(s, Setting::pdmAdjustObject)) {
    case 0: return 961;
    case 1: return 962;
    default: return 963;
  }
}

void AddProfile(SettingsSession* s) {
  const int count = GetCmmProfileCount(s);
  if (count >= GetCmmProfileMax(s)) {
    ShowWarningById(s, GetActiveWindow(), kMsgProfileListFull);
    return;
  }
  // The count is raised before the store, so the new index already lies inside the list: with
  // three profiles the count becomes 4 and the new one is stored at index 3.
  SetCmmProfileCount(s, count + 1);
  StoreCmmProfile(s, count);
}

// Deleting needs a selected profile: a fixed mode in the selector deletes nothing.
void DeleteSelectedProfile(SettingsSession* s) {
  const int n = GetSelectedCmmProfile(s);
  if (n < 0) return;
  DeleteCmmProfile(s, n);
  // The count is read again after the deletion. If the last profile was deleted, its index is now
  // outside the list, and -1 sends the selector back to its first entry. Otherwise the selector's
  // value is left alone.
  if (n >= GetCmmProfileCount(s)) SetCmmSelectorValue(s, -1);
  SaveColorMatchingFields(s);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  RefreshCurrentPage(s);
}

// The user list's entry whose set is in use is selected, and the set is loaded while it is used.
void SelectUserQuality(SettingsSession* s) {
  UiPage* page = PageAt(s, kQualityPage);
  UiControl* list = ControlOf(page, kUserList);
  const uint32_t macro = Value(s, Setting::pdmUserPrintMacro);
  if (macro < kUserMacroBase || macro >= kUserMacroBase + kUserSets) return;
  const int set = static_cast<int>(macro - kUserMacroBase);
  // Macro 34 is set 2 and list entry 2, so the list must hold the sets in order from entry 0.
  if (list && list->window && Send(list->window, LB_GETCURSEL) != set) Send(list->window, LB_SETCURSEL, set);
  // Outside use of the user macro the entry is still selected, but the settings are not replaced.
  // The refresh comes last so that the page shows what was loaded.
  if (Value(s, Setting::pdmUseUserMacro) == 1) LoadUserQualityByIndex(s, set);
  if (page) RefreshPage(s, page, 1);
}

void SaveUserQuality(SettingsSession* s) {
  const uint32_t macro = Value(s, Setting::pdmUserPrintMacro);
  if (Value(s, Setting::pdmUseUserMacro) == 1 && macro >= kUserMacroBase && macro < kUserMacroBase + kUserSets)
    SaveQualitySetByIndex(s, static_cast<int>(macro - kUserMacroBase));
}

bool IsCommandOf(const UiControl* c, UINT message, WPARAM w) {
  return message == WM_COMMAND && c && LOWORD(w) == c->controlId;
}

// The profile selector: fixed modes and the profiles of the list, in model order; the walk ends at the first
// profile the list does not hold.
int FillProfileSelector(SettingsSession* s, UiPage* page, UiControl* c) {
  // A selector without a setting counts as handled, and its combo is not filled.
  if (!c->setting) return 1;
  Send(c->window, CB_RESETCONTENT);
  const int count = GetCmmProfileCount(s);
  const uint32_t maximum = static_cast<uint32_t>(GetCmmProfileMax(s));
  char16_t text[kTextChars];
  for (const uint8_t* o = FirstOption(c->optionNode); o; o = NextOption(o)) {
    const uint32_t code = GetNodeOptionValue(c->optionNode, o);
    if (code == 0) break;
    // With a maximum of ten profiles the codes 565 to 574 stand for profiles. Any other code is a
    // fixed mode, which has to pass IsOptionShown.
    const bool profile = code >= kProfileCodeBase && code < kProfileCodeBase + maximum;
    if (!profile && !IsOptionShown(s, c->optionNode, static_cast<uint16_t>(code))) continue;
    text[0] = 0;
    if (profile) {
      const int n = static_cast<int>(code - kProfileCodeBase);
      if (n >= count) break;
      // The name is read through the name field, so each profile is loaded in turn. The profile
      // fields are overwritten by this walk and end up with the last profile listed.
      LoadCmmProfile(s, n);
      GetCmmFieldText(s, kProfileName, text);
    } else {
      LoadDisplayString(s, code, text, kTextChars);
    }
    // The option code is stored with the entry at the index the combo returns, because text and
    // position alone do not identify it. SetCmmSelectorValue later reads the code of entry 0 as
    // its fallback.
    const LRESULT item = Send(c->window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (item >= 0) Send(c->window, CB_SETITEMDATA, static_cast<WPARAM>(item), code);
  }
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  // The reset removed the combo's selection, so the bound control is updated once the entries are
  // in place.
  MarkChanged(c->setting);
  UpdateBoundControl(s, page, c);
  return 1;
}

int ProfileSelectorProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c || c->controlId != kSelector) return 0;
  if (message == WM_INITDIALOG) return FillProfileSelector(s, page, c);
  if (!IsCommandOf(c, message, w)) return 0;
  // The command goes first, so that the selection asked for on the next line is the one the user
  // has just made.
  DispatchControlCommand(s, page, c, w, l);
  LoadCmmProfile(s, GetSelectedCmmProfile(s));
  return 1;
}

int ProfileDialogProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (c && c->controlId == kProfileBrowse) {
    if (!IsCommandOf(c, message, w)) return 0;
    UiPage* refer = PageAt(s, kFileReferPage);
    // The file dialog's page carries the file kind in its flags while the command runs. Afterwards
    // it gets the plain flags back, so a later use of the page does not inherit the profile kind.
    if (refer) refer->flags = kFileReferFlags | FileKind::ColorProfile;
    DispatchControlCommand(s, page, c, w, l);
    if (refer) refer->flags = kFileReferFlags;
    // The file edit may have no setting to refresh it, so the chosen file is shown from the
    // field's text.
    ShowFieldText(s, ControlOf(page, kProfileFile));
    return 1;
  }
  // An edit without a setting: it shows the field's text as it opens, and what is typed becomes the field's text.
  if (IsProfileField(c) && !c->setting && c->window) {
    if (message == WM_INITDIALOG) {
      ShowFieldText(s, c);
    } else if (IsCommandOf(c, message, w) && HIWORD(w) == EN_CHANGE) {
      char16_t typed[kCmmFieldChars] = {};
      GetWindowTextW(c->window, reinterpret_cast<LPWSTR>(typed), kCmmFieldChars);
      SetCmmFieldText(s, c->controlId, typed);
    }
    return 0;
  }
  // The texts typed into a cancelled dialog are dropped, as the settings history drops a bound field's.
  if (!c && message == WM_INITDIALOG) RememberCmmFieldTexts(s);
  // A null control means the message is for the dialog itself. The texts remembered as it opened
  // are put back on Cancel; OK takes no such step, and the typed texts stay.
  if (!c && message == WM_COMMAND && LOWORD(w) == IDCANCEL) RestoreCmmFieldTexts(s);
  // The request to empty the dialog arrives as a change flag. It is cleared after both fields are
  // done, so that later messages do not wipe what the user types next.
  if (!c && (GetChangeFlags(s) & kChangeClearProfileDialog)) {
    for (int id : {kProfileName, kProfileFile}) {
      UiControl* field = ControlOf(page, id);
      if (!field) continue;
      if (field->setting) {
        WriteSettingString(s, field->setting, u"");
      } else {
        // Here the text is kept outside the settings, so both the stored text and the visible edit
        // must be emptied.
        SetCmmFieldText(s, id, u"");
        ShowFieldText(s, field);
      }
    }
    ClearChangeFlags(s, kChangeClearProfileDialog);
  }
  return 0;
}

// Ticking the box loads the chosen set; clearing it puts the print mode's own effects back.
int OnUserCheck(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  const uint32_t checked = IsDlgButtonChecked(page->window, kUserCheck) == BST_CHECKED ? 1 : 0;
  // When the box and its setting already agree nothing is loaded or dispatched, which keeps a
  // repeated click message from overwriting the current adjustments.
  if (c->setting && checked == ReadSetting(s, c->setting)) return 0;
  UiControl* list = ControlOf(page, kUserList);
  if (checked) {
    const LRESULT k = list ? Send(list->window, LB_GETCURSEL) : LB_ERR;
    if (k >= 0) LoadUserQualityByIndex(s, static_cast<int>(k));
  } else if (UiControl* modes = ControlOf(page, kPrintModeList)) {
    const uint32_t mode = GetControlValue(s, modes);
    // The print-mode list is the fallback: if its value is one of the radio ids 2126 to 2128 and
    // that button is on the page, the button's options and command are applied instead.
    UiControl* radio = modes;
    for (int id : kPrintModeRadios)
      if (mode == static_cast<uint32_t>(id))
        if (UiControl* r = ControlOf(page, id)) radio = r;
    ApplyChangeEffects(s, page, radio->optionNode, radio->command);
  }
  // The box's own command runs after the adjustments have been loaded or put back, and the modules
  // are told last.
  DispatchControlCommand(s, page, c, w, l);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  return 1;
}

// A user-quality entry: its picture and the name of its set, read without changing the settings.
int DrawUserQualityEntry(SettingsSession* s, UiPage* page, UiControl* c, const DRAWITEMSTRUCT* di) {
  // A pure focus change, or an entry without a string code, is left undrawn and answered with 0.
  if (!(di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || di->itemData == 0) return 0;
  HDC dc = di->hDC;
  const bool disabled = (c->state & kStateDisabledMask) == kStateDisabled;
  const bool selected = (di->itemState & ODS_SELECTED) != 0;
  const COLORREF back = GetSysColor(disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  FillRectColor(dc, &di->rcItem, back);
  const COLORREF oldBack = SetBkColor(dc, back);

  const int height = di->rcItem.bottom - di->rcItem.top;
  // The picture's strip is as wide as the row is high plus the margin: a row 40 high gets a strip
  // 50 wide, and the name starts at its right edge.
  RECT picture{di->rcItem.left, di->rcItem.top, di->rcItem.left + height + kPictureMargin, di->rcItem.bottom};
  const uint32_t pictureId = (disabled ? kUserSetPictureGrey : kUserSetPicture) + di->itemID;
  if (PageEngineState* engine = Engine(s)) {
    // DrawPicture finds the target through the engine's paintDc. It is set just for this call and
    // reset at once, because the device context belongs to this draw message.
    engine->paintDc = dc;
    DrawPicture(s, page, c, nullptr, &picture, PictureId(static_cast<uint16_t>(pictureId)), kPicCompose, 1);
    engine->paintDc = nullptr;
  }

  char16_t key[kTextChars] = {}, name[kTextChars] = {};
  LoadDisplayString(s, static_cast<uint32_t>(di->itemData), key, kTextChars, 1);
  // Loading a set overwrites the current settings, so they are pushed first and popped afterwards.
  // The name must be read between the two, while the loaded set is still in place.
  PushSettingsHistory(s);
  LoadUserQualityByKey(s, key);
  GetControlTextById(s, kUserQualityName, name);
  PopSettingsHistory(s, 1);
  // A set nobody has saved or named yet is called by its slot ("User setting 1"), the text of its picture.
  if (!name[0]) LoadDisplayString(s, kUserSetPicture + di->itemID, name, kTextChars);

  SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  RECT r = di->rcItem;
  r.left = picture.right;
  int length = 0;
  while (name[length]) ++length;
  SIZE size{};
  GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(name), length, &size);
  // The text is centred in height: a row from 40 to 72 with text 16 high starts at 48. Clipping to
  // the row keeps a long name off its neighbours.
  ExtTextOutW(dc, r.left, (r.top + r.bottom - size.cy) / 2, ETO_CLIPPED, &r, reinterpret_cast<LPCWSTR>(name),
              static_cast<UINT>(length), nullptr);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  // The old background colour is put back because the device context is shared with the list's
  // other rows.
  SetBkColor(dc, oldBack);
  if ((di->itemAction & ODA_FOCUS) || (di->itemState & ODS_FOCUS)) DrawFocusRect(dc, &di->rcItem);
  return 1;
}

int OnUserListSelection(SettingsSession* s, UiPage* page, UiControl* c) {
  const LRESULT k = Send(c->window, LB_GETCURSEL);
  if (k < 0) return 1;
  // The set is loaded by its position in the list, while the setting gets the code stored with the
  // entry, so the two numbers must not be mixed up.
  LoadUserQualityByIndex(s, static_cast<int>(k));
  const uint32_t code = static_cast<uint32_t>(Send(c->window, LB_GETITEMDATA, static_cast<WPARAM>(k)));
  if (c->setting) WriteSettingCode(s, c->setting, code);
  ChangeSetting(s, page, c, code, 0);
  ApplyChangeEffects(s, page, c->optionNode, c->command);
  NotifyModules(s, ModuleEvent::QualityMacroChanged, nullptr);
  return 1;
}

// The save button: SAVE_USER names the set and picks its slot; only a confirmed dialog saves.
int OnUserSave(SettingsSession* s, UiPage* page, UiControl* c, WPARAM w, LPARAM l) {
  UiControl* list = ControlOf(page, kUserList);
  const LRESULT k = list ? Send(list->window, LB_GETCURSEL) : LB_ERR;
  // Without a selected entry there is nothing to start from; the click still counts as handled.
  if (k < 0) return 1;
  LoadUserQualityByIndex(s, static_cast<int>(k));
  PageEngineState* engine = Engine(s);
  if (!engine) return 1;
  // The button's command opens SAVE_USER; a model whose button opens nothing gets the dialog all the same.
  engine->dialogResult = kDialogNotOpened;
  DispatchControlCommand(s, page, c, w, l);
  if (engine->dialogResult == kDialogNotOpened) {
    // The marker is replaced by 0 before the dialog is opened directly, so anything but a
    // confirmed result of 1 ends the save below.
    engine->dialogResult = 0;
    OpenSubDialog(s, kOpenModal, kSaveUserPage, page->window);
  }
  if (engine->dialogResult != 1) return 1;
  RunControlCommand(s, 1);
  const uint32_t slot = GetSettingCode(s, Setting::wdmUserSetType);
  // The slot comes back as a picture code. 6139 is set 2, and the list's setting then gets code
  // 137; a code outside 6137 to 6144 saves nothing.
  if (slot < kUserSetPicture || slot >= kUserSetPicture + kUserSets) return 1;
  const int j = static_cast<int>(slot - kUserSetPicture);
  if (list->setting) WriteSettingCode(s, list->setting, kUserSetCodeBase + static_cast<uint32_t>(j));
  SaveQualitySetByIndex(s, j);
  // The rows read the names of their sets as they are drawn, so the list has to be repainted to
  // show a new name.
  InvalidateRect(list->window, nullptr, TRUE);
  return 1;
}

}  // namespace

// The table is static; a caller walks it until a row with page 0.
const ColorAdjustRow* ColorAdjustBinding() { return kBinding; }

void BindColorAdjustSet(SettingsSession* s, AdjustSet set) {
  if (!s || !s->pages) return;
  // The number of the set indexes both sample tables, so the order of AdjustSet has to match the
  // rows of kSampleSettings.
  const size_t which = static_cast<size_t>(set);
  for (const ColorAdjustRow* row = kBinding; row->page; ++row) {
    UiControl* c = ControlOf(PageAt(s, row->page), row->control);
    if (!c) continue;
    // A row with a common setting rebinds an ordinary control to the column of the set. A row
    // whose common column is 0 stands for the sample picture, which has its six settings listed in
    // an attribute.
    if (row->common) {
      c->setting = FindSettingById(s, SetColumn(*row, set));
    } else if (const void* attribute = FindControlAttribute(c, kRefreshGroupAttribute)) {
      uint16_t* copy = gSampleAttributes[which];
      // After an earlier bind the control may already point to this very buffer, so source and
      // target can be the same memory. memmove allows that; memcpy does not.
      std::memmove(copy, attribute, sizeof gSampleAttributes[which]);
      for (int i = 0; i < 6; ++i) copy[kAttributeFirstSetting + i] = kSampleSettings[which][i];
      c->attribute = copy;
    }
    MarkChanged(c->setting);
  }
  // Controls now point to other settings, so the profile module's bindings are renewed before
  // anything reads through them.
  SyncProfileBindings(s);
}

// The answer tells whether the selector exists, not whether a value was written: 0 without the
// control, otherwise 1.
int SetCmmSelectorValue(SettingsSession* s, int32_t n) {
  SyncProfileBindings(s);
  UiControl* c = ControlOf(PageAt(s, kSelectorPage), kSelector);
  if (!c || !FindCmmSelectControl(s)) return 0;
  if (!c->setting) return 1;
  uint32_t code = 0;
  // An index inside the list is written as 200 plus the index. Any other, such as the -1 after a
  // deletion, falls back to the code of the combo's first entry.
  if (n >= 0 && n < GetCmmProfileCount(s)) {
    code = static_cast<uint32_t>(kProfileValueBase + n);
  } else {
    // Without a first entry there is no value to fall back on: the setting is left as it is.
    const LRESULT first = Send(c->window, CB_GETITEMDATA, 0);
    if (first == CB_ERR) return 1;
    code = static_cast<uint32_t>(first);
  }
  WriteSettingCode(s, c->setting, code);
  return 1;
}

int ColorMatchingModuleUiCommand(SettingsSession* s, uint16_t command, void*) {
  // The range test relies on CmmGetData being the highest of the profile commands. Codes inside
  // the range without a case are claimed too, and do nothing.
  const bool known = (command >= Cmd::ClearQualityMode && command <= ModuleCommand::CmmGetData) ||
                     command == Cmd::ClearDensity || command == Cmd::SelectUserQuality ||
                     command == Cmd::LoadUserQualityName || command == Cmd::SaveUserQuality;
  if (!known) return 0;
  // A known command is claimed even when the session is not ready for it, so the caller gets 1
  // although nothing was done.
  if (!s || !s->pages || !s->work) return 1;
  SyncProfileBindings(s);
  switch (command) {
    case Cmd::ClearQualityMode: ClearChoice(s, kQualityModeCombo); break;
    case Cmd::BindText: BindColorAdjustSet(s, AdjustSet::Text); break;
    case Cmd::BindLine: BindColorAdjustSet(s, AdjustSet::Line); break;
    case Cmd::BindImage: BindColorAdjustSet(s, AdjustSet::Image); break;
    case Cmd::BindCommon: BindColorAdjustSet(s, AdjustSet::Common); break;
    case Cmd::SelectText: SelectSet(s, Cmd::BindText); break;
    case Cmd::SelectLine: SelectSet(s, Cmd::BindLine); break;
    case Cmd::SelectImage: SelectSet(s, Cmd::BindImage); break;
    case Cmd::SelectCommon: SelectSet(s, Cmd::BindCommon); break;
    case Cmd::SelectByObject: {
      const uint32_t object = Value(s, Setting::pdmAdjustObject);
      // Object 1 runs command 105. A larger object binds no set, but the intent command below
      // still runs.
      if (object <= 2) RunControlCommand(s, static_cast<uint16_t>(Cmd::SelectText + object));
      RunControlCommand(s, Cmd::BindIntent);
      break;
    }
    case Cmd::BindIntent: BindIntent(s); break;
    case ModuleCommand::CmmAdd: AddProfile(s); break;
    case ModuleCommand::CmmDelete: DeleteSelectedProfile(s); break;
    case ModuleCommand::CmmEdit: StoreCmmProfile(s, GetSelectedCmmProfile(s)); break;
    case ModuleCommand::CmmGetAll:
    case ModuleCommand::CmmGetText:
    case ModuleCommand::CmmGetFigure:
    case ModuleCommand::CmmGetPicture: {
      // The position in this array is the command's distance from CmmGetAll, so the four commands
      // must be consecutive and in this order. The set commands below depend on the same rule.
      constexpr uint32_t kFields[] = {133, 961, 962, 963};
      LoadCmmProfileByField(s, GetCmmProfileIndexOfField(s, kFields[command - ModuleCommand::CmmGetAll]));
      break;
    }
    case ModuleCommand::CmmSetAll:
    case ModuleCommand::CmmSetText:
    case ModuleCommand::CmmSetFigure:
    case ModuleCommand::CmmSetPicture: {
      constexpr uint32_t kFields[] = {133, 961, 962, 963};
      StoreCmmProfile(s, GetCmmProfileIndexOfField(s, kFields[command - ModuleCommand::CmmSetAll]));
      break;
    }
    case ModuleCommand::CmmEditOk:
      SendModuleCommand(s, ModuleCommand::CmmEdit);
      RefreshCurrentPage(s);
      break;
    case ModuleCommand::CmmAddOk:
      SendModuleCommand(s, ModuleCommand::CmmAdd);
      // A new profile is stored at the end of the list, so with four profiles index 3 is selected.
      SetCmmSelectorValue(s, GetCmmProfileCount(s) - 1);
      RefreshCurrentPage(s);
      break;
    case ModuleCommand::CmmGetData: {
      const auto value = static_cast<int32_t>(GetSetting(s, Setting::pdmAdjustMode));
      // A mode outside the allowed values loads nothing, and neither does a field that names no
      // profile, for which the index is negative.
      if (!IsAllowedValue(Setting::pdmAdjustMode, value)) break;
      const int n = GetCmmProfileIndexOfField(s, CurrentMatchingField(s));
      if (n >= 0) LoadCmmProfileByField(s, n);
      break;
    }
    case Cmd::ClearDensity: ClearChoice(s, kDensityCombo); break;
    case Cmd::SelectUserQuality: SelectUserQuality(s); break;
    case Cmd::LoadUserQualityName: {
      const int k = GetUserMacroIndex(s);
      // The index -1 means that no user set is chosen, and then the name stays as it is.
      if (k != -1) LoadQualitySetName(s, k);
      break;
    }
    case Cmd::SaveUserQuality: SaveUserQuality(s); break;
    default: break;
  }
  return 1;
}

int UserQualityListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!s || !page || !c) return 0;
  switch (c->controlId) {
    case kUserCheck: return IsCommandOf(c, message, w) ? OnUserCheck(s, page, c, w, l) : 0;
    case kUserList:
      // The list is owner-drawn: l carries the draw structure for this message, while the
      // selection message below is recognised by its notification code.
      if (message == WM_DRAWITEM && l) return DrawUserQualityEntry(s, page, c, reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      if (IsCommandOf(c, message, w) && HIWORD(w) == LBN_SELCHANGE) return OnUserListSelection(s, page, c);
      return 0;
    case kUserSaveButton: return IsCommandOf(c, message, w) ? OnUserSave(s, page, c, w, l) : 0;
    default: return 0;
  }
}

int ColorMatchingPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                          void* data) {
  if (!s || !page) return 0;
  if (message == kRejectedChange) {
    const int edit = page->pageId == kUserQualityPage ? kUserQualityName
                     : page->pageId == kSaveUserPage  ? kSaveUserName
                                                      : 0;
    if (!edit) return 0;
    // After a rejected change the focus returns to the name edit of the two pages that have one,
    // so the user can correct the entry there.
    if (UiControl* field = ControlOf(page, edit); field && field->window) SetFocus(field->window);
    return 1;
  }
  SyncProfileBindings(s);
  switch (page->pageId) {
    case kQualityPage: return UserQualityListProc(s, page, c, message, w, l, data);
    case kUserQualityPage:
      if (!c && message == WM_INITDIALOG) {
        const uint32_t mode = Value(s, Setting::pdmAdjustMode);
        const uint32_t object = Value(s, Setting::pdmAdjustObject);
        // As the page opens its fields are bound to the set being edited: mode 0 takes the common
        // set, mode 1 with object 2 runs command 106. Other combinations keep the present binding.
        if (mode == 0)
          RunControlCommand(s, Cmd::SelectCommon);
        else if (mode == 1 && object <= 2)
          RunControlCommand(s, static_cast<uint16_t>(Cmd::SelectText + object));
      }
      return 0;
    case kSelectorPage: return ProfileSelectorProc(s, page, c, message, w, l);
    case kAddProfilePage:
    case kModifyProfilePage: return ProfileDialogProc(s, page, c, message, w, l);
    case kDensityPage:
      // The density choice starts empty each time the page opens.
      if (!c && message == WM_INITDIALOG) RunControlCommand(s, Cmd::ClearDensity);
      return 0;
    default: return 0;
  }
}

}  // namespace hlcs::ui
