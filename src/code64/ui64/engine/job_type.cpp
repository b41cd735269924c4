// The job-type feature: job credentials, authentication, disk limit and hidden-function dialogs, the printer
// set-up pages it serves, and the character and clipboard filters of their edits.
#include "engine/job_type.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string>

#include "engine/control_dispatch.h"
#include "engine/engine_helpers.h"
#include "engine/message_boxes.h"
#include "engine/page_hooks.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "engine/setting_change.h"
#include "engine/settings_file_hook.h"
#include "engine/settings_summary.h"
#include "engine/sub_dialog.h"
#include "engine/tooltips.h"
#include "modules/rule_module_table.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/symbols.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "setup/device_trays.h"
#include "setup/job_info.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/option_discovery.h"
#include "storage/printer_data.h"
#include "win/prsht.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Pages.
constexpr uint16_t kPresetPage = 1001, kBasicPage = 1002, kFinishPage = 1004, kInitPage = 1010, kPrintPostPage = 1015,
                   kPrintTypePage = 1019, kVersionPage = 1025, kUserCodeInputPage = 1027, kUserCodeConfirmPage = 1028,
                   kHiddenFuncPage = 1065, kPasswordInputPage = 4005, kAdvancedPage = 4019, kAtPasswordPage = 4020,
                   kNetworkKeyPage = 4021, kAuthenticationPage = 4022, kVersion2Page = 4027, kDiskLimitPage = 4029;
constexpr uint32_t kOpenModal = 4;

// Controls of PRINTTYPE and its confirmation.
constexpr int kUserIdEdit = 2241, kOwnerEdit = 2423, kDocumentEdit = 2532, kMergeNameEdit = 2243, kHoldNameEdit = 3058,
              kSaveNameEdit = 3059, kPrintSaveNameEdit = 3107, kPasswordEdit = 2245, kStoredPasswordEdit = 2533,
              kSavePasswordEdit = 3060, kPrintSavePasswordEdit = 3108, kPasswordConfirmEdit = 2527;
constexpr int kPasswordEdits[] = {kPasswordEdit, kStoredPasswordEdit, kSavePasswordEdit, kPrintSavePasswordEdit};
// Controls of ADVANCED, AUTHENTICATION, DISKLIMIT.
constexpr int kNetworkKeyEdit = 2988, kAuthUserEdit = 3003, kAuthPasswordEdit = 3006, kDiskLimitEdit = 3110;
// Controls of the set-up pages.
constexpr int kPaperCombos[] = {2007, 2017, 2023, 2053, 2070};
constexpr int kFinishDefault = 2107, kStapleList = 2100, kPunchList = 2102;
constexpr int kVersionButton = 2112, kPrintAreaCombo = 2152, kOptionGroup = 2159, kOptionButton = 2160,
              kUserCodeButton = 2570, kA4FitChoice = 2877, kMultiTrayCaption = 2411, kManualTrayCaption = 2540;
constexpr int kOptionGroupCaptions[] = {2410, 2411, 2412, 2413, 2538, 2566, 2770, 2539, 2540};
constexpr int kFirstTrayNameEdit = 2193, kTrayNameEdits = 9;
constexpr int kSummaryList = 3086;

// Print methods (pdmPrnMethod) with names of their own.
constexpr uint32_t kMethodSecure = kPrintMethodSecure, kMethodStored = 3, kMethodMerge = 5, kMethodHold = 8,
                   kMethodSave = 9, kMethodPrintSave = 10;
// Change-word bits: a job password was edited; the network key was edited or focused.
constexpr uint32_t kChangeJobPassword = 0x8000000, kChangeNetworkKey = 0x400000;
// Messages.
constexpr uint16_t kMsgPasswordDiffers = 10034, kMsgPasswordNeeded = 10012, kMsgPasswordDigits = 10048,
                   kMsgMergeFileExists = 10050,
                   kMsgMergeNameBad = 10051, kMsgPrintAreaChanged = 10056, kMsgA4Fit = 10100, kMsgA4FitInch = 10101,
                   kMsgAuthPasswordDiffers = 12013, kMsgNetworkKeyDiffers = 12014, kMsgBidiResult = 7002;
// Messages of refused changes that move the focus to the user ID, and those of the authentication fields.
constexpr uint16_t kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};
constexpr uint16_t kMsgAuthUser = 12015, kMsgAuthPassword = 12016;
// Job-code masks and notification.
constexpr uint32_t kJobCodeUserName = 2048, kJobCodePassword = 4096, kJobCodeNoUserName = 9;
// Module commands of the feature's row.
constexpr uint16_t kCmdDeviceQuery = 250, kCmdRecheckLastControl = 324;
constexpr int kMachineMovesMultiTray = 140;
constexpr int kTextChars = 1025, kVersionChars = 8;
constexpr size_t kJobPasswordMinChars = 4;
constexpr UINT kEditChange = EN_CHANGE, kEditUpdate = EN_UPDATE;

enum class CharRule : uint8_t { Any, NoQuote, Printable, NameKind1, NameKind2, AlphaNumeric, Digits };
enum class PasteCheck : uint8_t { None, Discard, AlphaNumeric, NoQuote, AuthName };
struct FilterRow {
  uint16_t page;
  uint16_t control;
  CharRule typed;
  PasteCheck paste;
  uint8_t examined;
};
constexpr FilterRow kFilters[] = {
#define JOB_FILTER(page, control, typed, paste, examined) \
  {page, control, CharRule::typed, PasteCheck::paste, examined},
#include "engine/tables/job_type_filters.def"
#undef JOB_FILTER
};

const FilterRow* FindFilter(uint16_t page, uint16_t control) {
  for (const FilterRow& r : kFilters)
    if (r.page == page && r.control == control) return &r;
  return nullptr;
}

bool Printable(uint32_t c) { return c == VK_BACK || (c >= 0x20 && c <= 0x7e); }
bool AsciiLetterOrDigit(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool CharAllowed(CharRule rule, uint32_t c) {
  switch (rule) {
    case CharRule::Digits: return c < 0x20 || (c >= '0' && c <= '9');  // control characters insert nothing
    case CharRule::NoQuote: return c != '"';
    case CharRule::Printable: return Printable(c);
    case CharRule::NameKind1: return IsValidNameChar(c, 1) != 0;
    case CharRule::NameKind2: return IsValidNameChar(c, 2) != 0;
    // Backspace and the other control characters insert nothing: editing keys and Ctrl+V (whose paste its own check
    // decides) keep working.
    case CharRule::AlphaNumeric: return c < 0x20 || AsciiLetterOrDigit(c);
    case CharRule::Any: break;
  }
  return true;
}

// The rule of the characters typed into a box: a box bound to a model item with a value record takes that item's
// character set, which the bound edit checks itself; the letters-and-digits rule holds where no item gives one.
CharRule TypedRule(const FilterRow* row, const UiControl* c) {
  const bool itemRule = c->kind == ControlKind::Edit && ItemValueRecord(c->optionNode);
  return row->typed == CharRule::AlphaNumeric && itemRule ? CharRule::Any : row->typed;
}

// The filters: 1 when the typed character or the paste is discarded.
int FilterInput(const UiPage* page, const UiControl* c, UINT message, WPARAM w) {
  const FilterRow* row = c ? FindFilter(page->pageId, c->controlId) : nullptr;
  if (!row) return 0;
  if (message == WM_CHAR) return CharAllowed(TypedRule(row, c), static_cast<uint32_t>(w)) ? 0 : 1;
  if (message != WM_PASTE) return 0;
  switch (row->paste) {
    case PasteCheck::Discard: return 1;
    case PasteCheck::AlphaNumeric: return IsClipboardPasteRefused(c->window, row->examined, PasteRule::AlphaNumeric);
    case PasteCheck::NoQuote: return IsClipboardPasteRefused(c->window, row->examined, PasteRule::NoQuote);
    case PasteCheck::AuthName: return IsClipboardPasteRefused(c->window, row->examined, PasteRule::AuthName);
    case PasteCheck::None: break;
  }
  return 0;
}

HWND Window(UiPage* page, int id) {
  UiControl* c = page ? ControlOf(page, id) : nullptr;
  return c ? c->window : nullptr;
}
void Focus(UiPage* page, int id) {
  if (HWND w = Window(page, id)) SetFocus(w);
}
HWND SheetOf(const UiPage* page) { return page && page->window ? GetParent(page->window) : nullptr; }
void MarkSheetChanged(const UiPage* page) {
  if (HWND sheet = SheetOf(page)) {
    const LRESULT current = SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    SendMessageW(sheet, PSM_CHANGED, static_cast<WPARAM>(current ? current : reinterpret_cast<LRESULT>(page->window)),
                 0);
  }
}
bool IsCommandOf(const UiControl* c, UINT message, WPARAM w) {
  return c && message == WM_COMMAND && LOWORD(w) == c->controlId;
}
bool IsEditChange(WPARAM w) { return HIWORD(w) == kEditChange || HIWORD(w) == kEditUpdate; }
bool IsPageCommand(const UiControl* c, UINT message, WPARAM w, WORD id) {
  return !c && message == WM_COMMAND && LOWORD(w) == id;
}
template <size_t N>
bool Contains(const int (&ids)[N], int id) {
  for (int x : ids)
    if (x == id) return true;
  return false;
}
int Signed32(SettingsSession* s, uint32_t id) { return static_cast<int32_t>(GetSetting(s, id)); }

// A text field of a confirmation: the setting of a control, or a setting by id; or the session's copy of what was
// typed in a box whose setting cannot hold it all.
struct TextField {
  int controlId;
  uint32_t settingId;
  std::span<char16_t> typed = {};
};
void ReadField(SettingsSession* s, TextField f, char16_t* text) {
  text[0] = 0;
  if (!f.typed.empty()) {
    CopyTextBounded(text, f.typed.size(), f.typed.data());
  } else if (f.controlId) {
    GetControlTextById(s, f.controlId, text);
  } else if (SettingRow* row = FindSettingById(s, f.settingId)) {
    ReadSettingString(s, row, text);
  }
}
void ClearField(SettingsSession* s, UiPage* page, TextField f) {
  std::fill(f.typed.begin(), f.typed.end(), u'\0');
  if (f.controlId) {
    SetControlTextById(s, f.controlId, u"");
    if (HWND w = Window(page, f.controlId)) SetWindowTextW(w, u"");
  } else if (SettingRow* row = FindSettingById(s, f.settingId)) {
    WriteSettingString(s, row, u"");
  }
}

enum class Confirmation { Confirmed, Cancelled, Differs };
// The confirmation pattern: an entered text counts only when the confirmation dialog gets it again.
Confirmation Confirm(SettingsSession* s, UiPage* page, TextField value, TextField check, uint16_t dialog) {
  char16_t text[kTextChars], again[kTextChars];
  ReadField(s, value, text);
  if (!text[0]) return Confirmation::Confirmed;
  ClearField(s, page, check);
  // A dialog that could not open counts as cancelled: the text stays unconfirmed.
  const int answer = OpenSubDialog(s, kOpenModal, dialog, page->window);
  const bool cancelled = answer == IDCANCEL || answer <= 0;
  if (!cancelled) ReadField(s, check, again);
  std::fill(check.typed.begin(), check.typed.end(), u'\0');  // the session keeps no typed copy once it is compared
  if (cancelled) return Confirmation::Cancelled;
  return std::u16string_view(text) == again ? Confirmation::Confirmed : Confirmation::Differs;
}

// PRINTTYPE ---------------------------------------------------------------------------------------------------

int CurrentPasswordEdit(SettingsSession* s) {
  switch (GetSetting(s, Setting::pdmPrnMethod)) {
    case kMethodSecure: return kPasswordEdit;
    case kMethodStored: return kStoredPasswordEdit;
    case kMethodSave: return kSavePasswordEdit;
    default: return kPrintSavePasswordEdit;
  }
}

bool NeedsPassword(SettingsSession* s) { return PrintMethodNeedsPassword(s) != 0; }

// The job-merge folder: "<OS>" stands for the Windows folder, "<OSDRIVE>" for its drive.
std::u16string MergeFolder(SettingsSession* s) {
  char16_t value[kPathChars + 1] = {};
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (ini && section) IniGetString(section, u"DrvDefJobMergePath", u"<OS>\\Temp\\Rmp", value, kPathChars, ini);
  else std::memcpy(value, u"<OS>\\Temp\\Rmp", sizeof u"<OS>\\Temp\\Rmp");
  char16_t windows[kPathChars + 1] = {};
  GetWindowsDirectoryW(windows, kPathChars);
  const std::u16string_view v(value);
  if (v.starts_with(u"<OSDRIVE>")) return std::u16string(windows, std::min<size_t>(2, std::u16string_view(windows).size())) +
                                           std::u16string(v.substr(9));
  if (v.starts_with(u"<OS>")) return std::u16string(windows) + std::u16string(v.substr(4));
  return std::u16string(v);
}

// The merge file name's check: 0, or the message of a bad name or an existing file.
uint16_t CheckMergeFile(SettingsSession* s) {
  char16_t name[kTextChars];
  ReadField(s, {kMergeNameEdit, 0}, name);
  if (!name[0]) return 0;
  if (std::u16string_view(name).find_first_of(u"\\/:;,*?\"<>|") != std::u16string_view::npos) return kMsgMergeNameBad;
  char16_t ext[kPathChars + 1] = u"rmp";
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (ini && section) IniGetString(section, u"DrvDefJobMergeFileExt", u"rmp", ext, kPathChars, ini);
  const std::u16string path = MergeFolder(s) + u"\\" + name + u"." + ext;
  return CanOpenFile(path.c_str()) ? kMsgMergeFileExists : 0;
}

bool AnyNameEntered(SettingsSession* s) {
  static constexpr int kStored[] = {kOwnerEdit, kDocumentEdit}, kMerge[] = {kMergeNameEdit},
                       kHold[] = {kHoldNameEdit}, kSave[] = {kSaveNameEdit}, kPrintSave[] = {kPrintSaveNameEdit};
  std::span<const int> names;
  switch (GetSetting(s, Setting::pdmPrnMethod)) {
    case kMethodStored: names = kStored; break;
    case kMethodMerge: names = kMerge; break;
    case kMethodHold: names = kHold; break;
    case kMethodSave: names = kSave; break;
    case kMethodPrintSave: names = kPrintSave; break;
    default: return false;
  }
  char16_t text[kTextChars];
  for (int id : names) {
    ReadField(s, {id, 0}, text);
    if (text[0]) return true;
  }
  return false;
}

// Whether the password given for a method with a password box is shorter than the 4 to 8 digits that release the
// job at the printer (the box takes no more than 8). Empty is no password given.
bool IsPasswordTooShort(SettingsSession* s, int edit) {
  const uint64_t method = GetSetting(s, Setting::pdmPrnMethod);
  if (method != kMethodSecure && method != kMethodStored && method != kMethodSave && method != kMethodPrintSave)
    return false;
  char16_t password[kTextChars];
  ReadField(s, {edit, 0}, password);
  const size_t length = std::char_traits<char16_t>::length(password);
  std::fill(std::begin(password), std::end(password), u'\0');
  return length > 0 && length < kJobPasswordMinChars;
}

int PrintTypeOk(SettingsSession* s, UiPage* page) {
  const int edit = CurrentPasswordEdit(s);
  if (IsPasswordTooShort(s, edit)) {
    ShowWarningById(s, page->window, kMsgPasswordDigits);
    Focus(page, edit);
    return 1;
  }
  if (GetChangeFlags(s) & kChangeJobPassword) {
    if (UiControl* ok = ControlOf(page, IDOK); ok && ChangeSetting(s, page, ok, 0, 0)) return 1;
    TextField typedAgain{kPasswordConfirmEdit, 0};
    if (PageEngineState* engine = Engine(s)) typedAgain.typed = engine->passwordConfirmation;
    const Confirmation answer = Confirm(s, page, {edit, 0}, typedAgain, kPasswordInputPage);
    if (answer != Confirmation::Confirmed) {
      if (answer == Confirmation::Differs) ShowWarningById(s, page->window, kMsgPasswordDiffers);
      ClearField(s, page, {edit, 0});
      Focus(page, edit);
      return 1;
    }
    ClearChangeFlags(s, kChangeJobPassword);
  }
  if (NeedsPassword(s)) {
    char16_t password[kTextChars];
    ReadField(s, {edit, 0}, password);
    const bool empty = !password[0];
    std::fill(std::begin(password), std::end(password), u'\0');
    if (empty) {
      ShowWarningById(s, page->window, kMsgPasswordNeeded);
      Focus(page, edit);
      return 1;
    }
  }
  if (GetSetting(s, Setting::pdmPrnMethod) == kMethodMerge) {
    if (const uint16_t error = CheckMergeFile(s)) {
      ShowWarningById(s, page->window, error);
      Focus(page, kMergeNameEdit);
      return 1;
    }
  }
  if (AnyNameEntered(s)) SetAuthCharset(s, Setting::pdmCharSet);
  return 0;
}

int PrintTypeProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w) {
  if (c && Contains(kPasswordEdits, c->controlId) && IsCommandOf(c, message, w) && IsEditChange(w)) {
    DispatchControlCommand(s, page, c, w, 0);
    if (c->setting && c->setting->Mark() && c->window && IsWindowEnabled(c->window))
      RaiseChangeFlags(s, kChangeJobPassword);
    return 1;
  }
  if (IsPageCommand(c, message, w, IDOK)) return PrintTypeOk(s, page);
  if (IsPageCommand(c, message, w, IDCANCEL)) ClearChangeFlags(s, kChangeJobPassword);
  return 0;
}

// PASSWORD_INPUT: the confirmation box takes as many characters as the password box, though its setting holds
// fewer. As the box is made it is freed from that setting, so that neither the setting's size nor a refresh cuts
// what is typed, and it shows '*' as a secret box (tables/secret_boxes.def). What is typed is kept in the session
// for the comparison.

// The limit of PRINTTYPE's current password box, at most a job password's length.
WPARAM PasswordBoxLimit(SettingsSession* s) {
  HWND box = Window(PageAt(s, kPrintTypePage), CurrentPasswordEdit(s));
  const LRESULT limit = box ? SendMessageW(box, EM_GETLIMITTEXT, 0, 0) : 0;
  return static_cast<WPARAM>(limit > 0 && limit < kJobPasswordChars ? limit : kJobPasswordChars);
}

int PasswordInputProc(SettingsSession* s, UiControl* c, UINT message, WPARAM w) {
  PageEngineState* engine = Engine(s);
  if (!engine || !c || c->controlId != kPasswordConfirmEdit) return 0;
  if (message == WM_INITDIALOG) {
    c->setting = nullptr;
    if (c->window) SendMessageW(c->window, EM_LIMITTEXT, PasswordBoxLimit(s), 0);
    return 0;
  }
  if (!IsCommandOf(c, message, w) || !IsEditChange(w)) return 0;
  std::fill(std::begin(engine->passwordConfirmation), std::end(engine->passwordConfirmation), u'\0');
  if (c->window)
    GetWindowTextW(c->window, engine->passwordConfirmation, static_cast<int>(std::size(engine->passwordConfirmation)));
  return 1;
}

// The focus after a refused change: the field the refusing message is about.
int FocusRefusedField(SettingsSession* s, UiPage* page, WPARAM w) {
  const MessageRow* row = FindMessageById(s, static_cast<int>(w));
  if (!row) return 1;
  if (page->pageId == kAuthenticationPage) {
    if (row->stringId == kMsgAuthUser) Focus(page, kAuthUserEdit);
    if (row->stringId == kMsgAuthPassword) Focus(page, kAuthPasswordEdit);
    return 1;
  }
  for (uint16_t id : kUserIdMessages) {
    if (row->stringId != id) continue;
    Focus(page, kUserIdEdit);
    return 1;
  }
  const int edit = CurrentPasswordEdit(s);
  ClearField(s, page, {edit, 0});
  Focus(page, edit);
  return 1;
}

// ADVANCED -----------------------------------------------------------------------------------------------------

// The apply answer of a page procedure that handles the notification.
int ApplyAnswer(UiPage* page, LONG_PTR answer) {
  if (page->window) SetWindowLongPtrW(page->window, DWLP_MSGRESULT, answer);
  return 1;
}

int AdvancedApply(SettingsSession* s, UiPage* page) {
  HWND sheet = SheetOf(page);
  HWND currentWindow = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  UiPage* current = currentWindow ? FindPageByWindow(s, currentWindow) : nullptr;
  UiPage* shown = current ? current : page;
  if (page->key) {
    UiControl probe{};
    probe.optionNode = FindItemNodeByKeyword(s, page->key);
    if (probe.optionNode && ChangeSetting(s, page, &probe, 0, 0)) {
      RefreshPage(s, shown, 1);
      return ApplyAnswer(page, PSNRET_INVALID_NOCHANGEPAGE);
    }
  }
  if (page->window) SetWindowLongPtrW(page->window, DWLP_MSGRESULT, PSNRET_NOERROR);
  const TextField key{0, Setting::wdmAuthenticationNetworkKey};
  char16_t text[kTextChars];
  ReadField(s, key, text);
  if (!GetSetting(s, Setting::pdmPrnFuncAuthenticationMode) ||
      !GetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode) || !text[0]) {
    ClearChangeFlags(s, kChangeNetworkKey);
    return 0;
  }
  const Confirmation answer = Confirm(s, page, key, {0, Setting::wdmChkAuthenticationNetworkKey}, kNetworkKeyPage);
  if (answer == Confirmation::Confirmed) {
    ClearChangeFlags(s, kChangeNetworkKey);
    return 0;
  }
  if (answer == Confirmation::Differs) ShowWarningById(s, page->window, kMsgNetworkKeyDiffers);
  ClearField(s, page, key);
  if (shown->pageId == kAdvancedPage) Focus(shown, kNetworkKeyEdit);
  RefreshPage(s, shown, 1);
  return ApplyAnswer(page, PSNRET_INVALID_NOCHANGEPAGE);
}

int AdvancedProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (c && c->controlId == kNetworkKeyEdit) {
    if (message == WM_SETFOCUS) RaiseChangeFlags(s, kChangeNetworkKey);
    if (IsCommandOf(c, message, w) && IsEditChange(w)) {
      DispatchControlCommand(s, page, c, w, l);
      return 1;
    }
  }
  if (IsCommandOf(c, message, w)) {
    if (IsDlgButtonChecked(page->window, c->controlId) == GetControlValue(s, c)) return 0;
    DispatchControlCommand(s, page, c, w, l);
    return 1;
  }
  if (c || message != WM_NOTIFY || !l) return 0;
  UpdateTooltip(s, nullptr, nullptr, 0, 0);
  switch (reinterpret_cast<const NMHDR*>(l)->code) {
    case PSN_RESET: ClearChangeFlags(s, kChangeNetworkKey); return 0;
    case PSN_APPLY: return GetChangeFlags(s) & kChangeNetworkKey ? AdvancedApply(s, page) : 0;
    default: return 0;
  }
}

// The document sheet ---------------------------------------------------------------------------------------------

// Its OK keeps no print method without the password it needs: the sheet stays open with the Print Type dialog's
// message.
int DocumentSheetApply(SettingsSession* s, UiPage* page) {
  if (!IsJobPasswordMissing(s)) return 0;
  ShowWarningById(s, page->window, kMsgPasswordNeeded);
  return ApplyAnswer(page, PSNRET_INVALID_NOCHANGEPAGE);
}

// AUTHENTICATION, DISKLIMIT, USERCODE_INPUT -------------------------------------------------------------------

int AuthenticationOk(SettingsSession* s, UiPage* page) {
  if (UiControl* ok = ControlOf(page, IDOK); ok && ChangeSetting(s, page, ok, 0, 0)) return 1;
  const TextField password{0, Setting::wdmAuthenticationPassword};
  if (GetSetting(s, Setting::pdmPrnFuncAuthenticationMode)) {
    const Confirmation answer =
        Confirm(s, page, password, {0, Setting::wdmChkAuthenticationPassword}, kAtPasswordPage);
    if (answer != Confirmation::Confirmed) {
      if (answer == Confirmation::Differs) ShowWarningById(s, page->window, kMsgAuthPasswordDiffers);
      ClearField(s, page, password);
      Focus(page, kAuthPasswordEdit);
      return 1;
    }
  }
  const uint32_t present = GetAuthStringsPresent(s, 3);
  JobCodeOpenIfEnabled(s);
  if (present & 1) {
    JobCodeStoreIfEnabled(s, kJobCodeUserName);
    ApplyAuthCharsets(s, 1);
  } else {
    CallJobCodeNotify(s, kJobCodeNoUserName);
    ClearField(s, page, {0, Setting::wdmAuthenticationUserName});
  }
  if (present & 2) {
    JobCodeStoreIfEnabled(s, kJobCodePassword);
    ApplyAuthCharsets(s, 2);
  } else {
    ClearField(s, page, password);
    JobCodeStoreIfEnabled(s, kJobCodePassword);
  }
  JobCodeCloseIfEnabled(s);
  return 0;
}

// A printer-data value written (or, for 0 when asked, deleted); a failure is shown and answers false.
bool WritePrinterDword(SettingsSession* s, UiPage* page, const char16_t* name, uint32_t value, bool deleteZero) {
  DWORD error = ERROR_SUCCESS;
  if (value || !deleteZero) {
    if (!SetPrinterDataValue(s->printer, &value, sizeof value, REG_DWORD, name)) error = GetLastError();
    if (!s->printer) error = ERROR_INVALID_HANDLE;
  } else {
    error = s->printer ? DeletePrinterDataW(s->printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name)))
                       : ERROR_INVALID_HANDLE;
    if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;  // nothing to delete
  }
  if (error == ERROR_SUCCESS) return true;
  ShowSystemErrorMessage(s, error ? error : ERROR_GEN_FAILURE, page->window);
  return false;
}

int DiskLimitOk(SettingsSession* s, UiPage* page) {
  const int limit = Signed32(s, Setting::pdmDiskSpace);
  if (limit == -1) {
    Focus(page, kDiskLimitEdit);
    return 1;
  }
  return WritePrinterDword(s, page, u"DiskLimit", static_cast<uint32_t>(limit), false) ? 0 : 1;
}

int HiddenFuncOk(SettingsSession* s, UiPage* page) {
  if (!WritePrinterDword(s, page, u"RMFSave", static_cast<uint32_t>(GetSetting(s, Setting::pdmHidden2Func3)), true) ||
      !WritePrinterDword(s, page, u"RDFSave", static_cast<uint32_t>(GetSetting(s, Setting::pdmHidden2Func4)), true))
    return 1;
  if (GetSetting(s, Setting::pdmHidden2Func5) && OpenSubDialog(s, kOpenModal, kDiskLimitPage, page->window) == IDCANCEL) {
    RefreshPage(s, page, 1);
    return 1;
  }
  return 0;
}

// The set-up pages ---------------------------------------------------------------------------------------------

int PaperComboProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!IsCommandOf(c, message, w) || HIWORD(w) != CBN_SELCHANGE || !Contains(kPaperCombos, c->controlId)) return 0;
  DispatchControlCommand(s, page, c, w, l);
  if (HWND sheet = SheetOf(page)) SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  RefreshPage(s, page, 1);
  return 1;
}

int FinishDefaultProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!IsCommandOf(c, message, w) || c->controlId != kFinishDefault) return 0;
  DispatchControlCommand(s, page, c, w, l);
  if (IsDefaultLocked(s)) {
    UiControl* staple = ControlOf(page, kStapleList);
    UiControl* punch = ControlOf(page, kPunchList);
    if (GetSetting(s, Setting::pdmFuncSelectStaple) && staple && staple->optionNode)
      ApplyItemAssignments(s, staple->optionNode);
    if (GetSetting(s, Setting::pdmFuncSelectPunch) && punch && punch->optionNode)
      ApplyItemAssignments(s, punch->optionNode);
  }
  return 1;
}

// The multi-tray caption takes the manual tray's place on models that have no manual tray caption of their own.
void MoveMultiTrayCaption(SettingsSession* s, UiPage* page) {
  if (!s->modelInfo || s->modelInfo->Int(ModelSlot::MachineId) != kMachineMovesMultiTray) return;
  HWND multi = Window(page, kMultiTrayCaption), manual = Window(page, kManualTrayCaption);
  RECT r{};
  if (!multi || !manual || !GetWindowRect(manual, &r)) return;
  MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(multi, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int InitPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c) {
    if (message == WM_INITDIALOG) MoveMultiTrayCaption(s, page);
    // The page's own background is still erased after the tray caption is painted: a page that answered its erase
    // as done would show no background at all.
    return PaintFirstEnabledControl(s, page, c, message) && message != WM_ERASEBKGND;
  }
  switch (c->controlId) {
    case kVersionButton:
      if (IsCommandOf(c, message, w)) {
        QueryDeviceOnRequest(s, page->window);
        JobCodeReadItems(s, 1);
      }
      return 0;
    case kPrintAreaCombo:
      if (IsCommandOf(c, message, w) && HIWORD(w) == CBN_SELCHANGE && c->window) {
        const LRESULT selection = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
        const LRESULT data = SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
        if (selection >= 0 && static_cast<uint64_t>(data) != GetSetting(s, Setting::pdmExtPrintArea))
          ShowWarningById(s, page->window, kMsgPrintAreaChanged);
      }
      return 0;
    case kOptionButton:
      if (!IsCommandOf(c, message, w) || AutoConfigureDeviceRecord(s, s->record) != 0) return 0;
      SetSetting(s, Setting::pdmBiDirect, 1);
      ShowBidiMessage(s, page->window);
      return 1;
    case kUserCodeButton:
      if (IsCommandOf(c, message, w)) {
        JobCodeOpenIfEnabled(s);
        JobCodeSendLanguageIfEnabled(s);
        JobCodeCloseIfEnabled(s);
      }
      return 0;
    case kA4FitChoice:
      if (message == WM_PAINT && c->window && IsWindowVisible(c->window)) {
        char16_t text[kTextChars] = {};
        LoadDisplayString(s, IsInchPaperFamily(s) ? kMsgA4FitInch : kMsgA4Fit, text, kTextChars);
        SetWindowTextW(c->window, text);
      }
      return 0;
    case kOptionGroup:
      for (int id : kOptionGroupCaptions)
        if (UiControl* caption = ControlOf(page, id)) PaintFirstEnabledControl(s, page, caption, message);
      return 0;
    default: return PaintFirstEnabledControl(s, page, c, message);
  }
}

int PrintPostProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  const int k = c ? c->controlId - kFirstTrayNameEdit : -1;
  if (k < 0 || k % 2 || k / 2 >= kTrayNameEdits) return 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SetSetting(s, Setting::wdmPrintPostTrayNo, message == WM_SETFOCUS ? static_cast<uint64_t>(k / 2 + 1) : 0);
      RefreshPage(s, page, 0);
      return 0;
    case WM_COMMAND:
      if (!IsCommandOf(c, message, w) || HIWORD(w) != kEditChange) return 0;
      DispatchControlCommand(s, page, c, w, l);
      RefreshOutputCombos(s);
      return 1;
    default: return 0;
  }
}

int VersionProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w) {
  PageEngineState* engine = Engine(s);
  SettingRow* version = FindSettingById(s, Setting::wdmDriverVersion);
  if (c) {
    if (c->controlId == kSummaryList && message == WM_PAINT) PaintSettingsSummary(s, page, c);
    return 0;
  }
  if (!engine || !version) return 0;
  if (message == WM_INITDIALOG) {
    char16_t dummy[kVersionChars + 1] = {};
    if (const char16_t* ini = GetModelIniPath(s))
      IniGetString(u"common", u"DummyVersion", u"", dummy, kVersionChars + 1, ini);
    engine->driverVersionSave[0] = 0;
    if (dummy[0]) {
      char16_t real[kTextChars] = {};
      ReadSettingString(s, version, real);
      real[kVersionChars] = 0;
      std::memcpy(engine->driverVersionSave, real, sizeof engine->driverVersionSave);
      WriteSettingString(s, version, dummy);
    }
  } else if (IsPageCommand(c, message, w, IDOK) && engine->driverVersionSave[0]) {
    WriteSettingString(s, version, engine->driverVersionSave);
    engine->driverVersionSave[0] = 0;
  }
  return 0;
}

}  // namespace

bool IsPasteTextRefused(const char* text, size_t size, size_t examined, PasteRule rule) {
  if (!text) return false;
  const size_t end = std::min(size, examined);
  for (size_t i = 0; i < end && text[i]; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    const bool lead = IsDBCSLeadByte(b) != 0;
    switch (rule) {
      case PasteRule::AlphaNumeric:
        if (lead || !((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))) return true;
        break;
      case PasteRule::AuthName:
        if (lead || !IsValidNameChar(b, 1)) return true;
        break;
      case PasteRule::Digits:
        if (b < '0' || b > '9') return true;
        break;
      case PasteRule::NoQuote:
        if (lead) ++i;  // the trail byte is part of the character, whatever its value
        else if (b == '"') return true;
        break;
    }
  }
  return false;
}

bool IsClipboardPasteRefused(HWND owner, size_t examined, PasteRule rule) {
  if (!OpenClipboard(owner)) return false;
  bool refused = false;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const auto* text = static_cast<const char*>(GlobalLock(data))) {
      refused = IsPasteTextRefused(text, GlobalSize(data), examined, rule);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return refused;
}

int JobTypePageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data) {
  return JobTypeDialogProc(s, page, c, message, w, l, data);
}

int JobTypeDialogProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!s || !page) return 0;
  if (c && (message == WM_CHAR || message == WM_PASTE))
    if (FilterInput(page, c, message, w)) return 1;
  if (!c && message == WM_NOTIFY && l && (page->flags & kPageDocument) &&
      reinterpret_cast<const NMHDR*>(l)->code == PSN_APPLY)
    return DocumentSheetApply(s, page);
  switch (page->pageId) {
    case kPrintTypePage:
      if (message == kMsgChangeRefused) return FocusRefusedField(s, page, w);
      return PrintTypeProc(s, page, c, message, w);
    case kAuthenticationPage:
      if (message == kMsgChangeRefused) return FocusRefusedField(s, page, w);
      return IsPageCommand(c, message, w, IDOK) ? AuthenticationOk(s, page) : 0;
    case kPasswordInputPage: return PasswordInputProc(s, c, message, w);
    case kAdvancedPage: return AdvancedProc(s, page, c, message, w, l);
    case kDiskLimitPage: return IsPageCommand(c, message, w, IDOK) ? DiskLimitOk(s, page) : 0;
    case kUserCodeInputPage:
      if (!IsPageCommand(c, message, w, IDOK)) return 0;
      return OpenSubDialog(s, kOpenModal, kUserCodeConfirmPage, page->window) == IDNO ? 1 : 0;
    case kHiddenFuncPage: return IsPageCommand(c, message, w, IDOK) ? HiddenFuncOk(s, page) : 0;
    case kPresetPage:
    case kBasicPage: return PaperComboProc(s, page, c, message, w, l);
    case kFinishPage: return FinishDefaultProc(s, page, c, message, w, l);
    case kInitPage: return InitPageProc(s, page, c, message, w, l);
    case kPrintPostPage: return PrintPostProc(s, page, c, message, w, l);
    case kVersionPage:
    case kVersion2Page: return VersionProc(s, page, c, message, w);
    default: return 0;
  }
}

int JobTypeModuleUiCommand(SettingsSession* s, uint16_t command, void* data) {
  switch (command) {
    case kCmdDeviceQuery: {
      UiPage* page = CurrentPage(s);
      QueryDeviceOnRequest(s, page ? page->window : nullptr);
      JobCodeReadItems(s, 1);
      return 1;
    }
    case kCmdRecheckLastControl: {
      UiPage* page = CurrentPage(s);
      PageEngineState* engine = Engine(s);
      UiControl* c = page && engine ? ControlOf(page, engine->lastCommandId) : nullptr;
      if (c && c->optionNode) ResolveNodeConflict(s, page, c->optionNode);
      return 1;
    }
    case ModuleCommand::CopyCopiesToSepSheetCycle: return SeparationSheetModuleCommand(s, command, data);
    default: return 0;
  }
}

int JobTypeModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data) {
  if (event != ModuleEvent::HiddenGesture) return SeparationSheetModuleEvent(s, event, parameter, data);
  // The gesture's parameter: the page and the control the gesture was made on.
  struct Gesture {
    UiPage* page;
    UiControl* control;
  };
  const auto* gesture = static_cast<const Gesture*>(parameter);
  UiPage* page = gesture ? gesture->page : nullptr;
  if (!page || GetSetting(s, Setting::pdmCallSrc) != 1) return 1;
  const int answer = OpenSubDialog(s, kOpenModal, kHiddenFuncPage, page->window);
  PageEngineState* engine = Engine(s);
  if (answer != IDCANCEL && answer > 0 && engine && engine->dialogResult == 1) MarkSheetChanged(page);
  return 1;
}

int ShowBidiMessage(SettingsSession* s, HWND owner) {
  const MessageSpec spec{kMsgBidiResult, 0, MB_ICONINFORMATION, MB_OK, nullptr, kMessageNoArguments, 0, nullptr,
                         nullptr};
  return ShowMessage(s, &spec, owner);
}

}  // namespace hlcs::ui
