// Function limitation: the LIMITATION dialog and its status dialog, and the lock copies, stamp lock sections and
// lock keys of the administrator's locks.
#include "engine/function_lock.h"

#include <iterator>
#include <string>

#include "devmode/record_merge.h"
#include "devmode/stored_settings.h"
#include "engine/control_dispatch.h"
#include "engine/message_boxes.h"
#include "engine/page_refresh.h"
#include "engine/page_tables.h"
#include "engine/settings_summary.h"
#include "modules/admin_lock_module.h"
#include "modules/rule_module_table.h"
#include "record/access.h"
#include "record/features.h"
#include "record/history.h"
#include "record/module_events.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/predicates.h"
#include "session_state.h"
#include "setup/bundles.h"
#include "setup/entry_helpers.h"
#include "setup/preset_lists.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/printer_data.h"
#include "storage/user_lists.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint16_t kLimitationPage = 4031, kLimitationStatusPage = 4032, kEditPage = 1003;
constexpr int kResolutionBox = 3147, kNupAllBox = 3151, kDefaultButton = 3158, kNupText = 3150, kNupKindCombo = 2083;
constexpr int kStatusList = 3164, kDuplexBox = 3152;
constexpr uint16_t kMsgConfirmLimitation = 12034, kDuplexLabel = 1209;
constexpr int kTextChars = 1025;
constexpr int kStampLockCommands = 5;  // commands 318-322: stamps 0-4
constexpr uint16_t kFirstStampLockCommand = ModuleCommand::LoadStampLockFirst;
constexpr uint32_t kReloadMergeFlags = 0x0408000C;
constexpr int kPresetSlots = 16;
constexpr int kIndexFromEnd = 5, kExtensionChars = 3, kBackupCodeChars = 6;

// The texts of the dialog: a lock copy shown through its source setting's value list.
struct LockText {
  int box;
  uint32_t copy;
  uint32_t source;
};
constexpr LockText kLockTexts[] = {
    {3142, Setting::wdmLock001Info, Setting::dmDefaultSource},
    {3146, Setting::wdmLock002Info, Setting::pdmMediaType},
    {3144, Setting::wdmLock006Info, Setting::pdmPrnMethod},
    {3154, Setting::wdmLock008Info, Setting::dmColor},
};
// The print methods that never become the locked one.
constexpr uint32_t kUnlockedMethods[] = {2, 5, 7};
// The resolution group of the quality files.
constexpr uint32_t kResolutionGroup[] = {Setting::pdmDstResolutionBoth, Setting::pdmDstResolutionW,
                                         Setting::pdmDstResolutionH};

bool Checked(const UiControl* c) { return c->window && SendMessageW(c->window, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The display string of a value of a setting, through its value-code list.
void ValueText(SettingsSession* s, uint32_t source, uint32_t value, char16_t* text) {
  text[0] = 0;
  const SettingRow* row = FindSettingById(s, source);
  if (row) LoadDisplayString(s, MapValueToCode(s, row, value), text, kTextChars);
}

// The lock section of stamp n: "Stamp<n><language>Lock".
std::u16string StampLockSection(SettingsSession* s, int n) {
  char16_t section[64];
  FormatStampKey(section, n, s);
  return std::u16string(section) + u"Lock";
}

// A bundle path with room to rewrite: true when it ends in at least the index character and an extension (and,
// with code, the backup code before them).
bool BundlePath(const char16_t* path, bool code, std::u16string& out) {
  if (!path) return false;
  out = path;
  const size_t need = kIndexFromEnd + (code ? kBackupCodeChars : 0);
  return out.size() >= need && out.size() < kPathChars;
}

// Entry i of a bundle: the index character and the extension.
bool BundleEntry(std::u16string& path, int i, const char16_t* extension) {
  const char16_t index = BundleIndexChar(i);
  if (!index) return false;
  path[path.size() - kIndexFromEnd] = index;
  path.replace(path.size() - kExtensionChars, kExtensionChars, extension);
  return true;
}

// The OK question; OK confirms the locks, Cancel keeps the dialog open.
int ConfirmLimitation(SettingsSession* s, UiPage* page) {
  if (ShowMessageFlags(s, page->window, kMsgConfirmLimitation, MB_ICONWARNING | MB_OKCANCEL, 0) != IDOK) return 1;
  SetSetting(s, Setting::wdmLock007Info, GetSetting(s, Setting::pdmLockDstResolutionBoth));
  // The print-type lock keeps the print type its box shows: Proof, Merge and Overlay too, which the copy a document
  // sheet makes of the print method (CopyPrintMethodLock) leaves out.
  if (IsPrintTypeLocked(s)) SetSetting(s, Setting::pdmLockPrnMethod, GetSetting(s, Setting::wdmLock006Info));
  if (PageEngineState* engine = Engine(s)) engine->limitationConfirmed = 1;
  return 0;
}

}  // namespace

void UpdateNupLockText(SettingsSession* s, UiPage* page) {
  if (!s || !page) return;
  std::u16string text;
  char16_t line[kTextChars];
  const UiControl* combo = FindUiControlById(s, FindUiPage(s, kEditPage), kNupKindCombo);
  if (GetSetting(s, Setting::pdmLock000InfoBitNupKindAll) && combo && combo->setting && combo->optionNode) {
    const uint8_t* item = combo->optionNode;
    for (const uint8_t* o = FirstOption(item); o; o = NextOption(o)) {
      const uint16_t value = GetNodeOptionValue(item, o);
      if (value == 0) break;
      if (!IsOptionShown(s, item, value)) continue;
      LoadDisplayString(s, value, line, kTextChars);
      if (!text.empty()) text += u"\r\n";
      text += line;
    }
  } else {
    ValueText(s, Setting::pdmNUPPOSTKind, static_cast<uint32_t>(GetSetting(s, Setting::wdmLock003Info)), line);
    text = line;
  }
  if (page->window) SetDlgItemTextW(page->window, kNupText, reinterpret_cast<LPCWSTR>(text.c_str()));
}

void UpdateDuplexLockText(SettingsSession* s, UiPage* page) {
  if (!s || !page || !page->window) return;
  char16_t label[kTextChars], type[kTextChars];
  LoadDisplayString(s, kDuplexLabel, label, kTextChars);
  ValueText(s, Setting::pdmDuplexType, static_cast<uint32_t>(GetSetting(s, Setting::pdmDuplexType)), type);
  if (!label[0] || !type[0]) return;  // the template's caption stays
  SetDlgItemTextW(page->window, kDuplexBox, reinterpret_cast<LPCWSTR>((std::u16string(label) + type).c_str()));
}

void FillLimitationTexts(SettingsSession* s, UiPage* page) {
  if (!s || !page) return;
  char16_t text[kTextChars];
  for (const LockText& t : kLockTexts) {
    ValueText(s, t.source, static_cast<uint32_t>(GetSetting(s, t.copy)), text);
    if (page->window) SetDlgItemTextW(page->window, t.box, reinterpret_cast<LPCWSTR>(text));
  }
  UpdateNupLockText(s, page);
  UpdateDuplexLockText(s, page);
}

void CopyPresetNameToFields(SettingsSession* s) {
  if (!s || !s->record) return;
  const int n = static_cast<int>(GetSettingCode(s, Setting::pdmPresetNo)) - kPresetCodeBase;
  char16_t key[48], text[kTextChars];
  for (const auto& [part, id] : {std::pair{1, Setting::wdmPresetName}, std::pair{2, Setting::wdmPresetComment}}) {
    text[0] = 0;
    if (n >= 0 && n < kPresetSlots) {
      FormatPresetKey(key, n, part);
      ListValue(s, key, text, kTextChars);
    }
    WriteSettingString(s, FindSettingById(s, id), text);
  }
}

int LimitationDialogProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!s || !page) return 0;
  if (!c) {
    if (message == WM_INITDIALOG) {
      FillLimitationTexts(s, page);
      CopyPresetNameToFields(s);
      return 0;
    }
    if (message == WM_COMMAND && LOWORD(w) == IDOK) return ConfirmLimitation(s, page);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(w) != c->controlId) return 0;
  switch (c->controlId) {
    case kResolutionBox: {
      const bool checked = Checked(c);
      DispatchControlCommand(s, page, c, w, l);
      SetSetting(s, Setting::pdmLock000InfoBitResolution, checked ? 1 : 0);
      return 1;
    }
    case kNupAllBox: {
      const uint32_t bound = GetSetting(s, Setting::pdmLock000InfoBitNupKindAll) ? 1 : 0;
      if (Checked(c) == (bound != 0)) return 0;
      DispatchControlCommand(s, page, c, w, l);
      SetSetting(s, Setting::pdmLock000InfoBitNupKindAll, bound ? 0 : 1);
      UpdateNupLockText(s, page);
      RefreshPage(s, page, 0);
      return 1;
    }
    case kDefaultButton:
      DispatchControlCommand(s, page, c, w, l);
      UpdateNupLockText(s, page);
      RefreshPage(s, page, 0);
      return 1;
    default:
      return 0;
  }
}

int LockPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void*) {
  if (!page || !IsFeatureAvailable(s, FunctionGroup::AdminLock, 0)) return 0;
  if (page->pageId == kLimitationPage) return LimitationDialogProc(s, page, c, message, w, l);
  if (page->pageId == kLimitationStatusPage && c && c->controlId == kStatusList && message == WM_PAINT)
    PaintSettingsSummary(s, page, c);
  return 0;
}

void ReloadPrinterSettings(SettingsSession* s) {
  if (!s || !s->record) return;
  const uint64_t biDirect = GetSetting(s, Setting::pdmBiDirect), bidiFunc = GetSetting(s, Setting::pdmBidiFunc);
  LoadDevmodeFromPrinterInfo(s);
  SetSetting(s, Setting::pdmBiDirect, biDirect);
  SetSetting(s, Setting::pdmBidiFunc, bidiFunc);
  LoadStoredSettings(s, s->printer, 1);
  SetPropertyTypePrinter(s);
  MergeSettings(s, nullptr, 0, kReloadMergeFlags);
}

void CopyPrintMethodLock(SettingsSession* s) {
  if (!s || !s->record) return;
  const uint64_t method = GetSetting(s, Setting::pdmPrnMethod);
  for (uint32_t m : kUnlockedMethods)
    if (method == m) return;
  SetSetting(s, Setting::pdmLockPrnMethod, method);
}

void LoadStampLockSection(SettingsSession* s, int n) {
  if (!s || !s->record) return;
  LoadStampSection(s, StampLockSection(s, n).c_str());
  SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(n));
}

int LockModuleUiCommand(SettingsSession* s, uint16_t command, void* data) {
  if (command >= kFirstStampLockCommand && command < kFirstStampLockCommand + kStampLockCommands) {
    if (!s || !IsDefaultLocked(s)) return 0;
    LoadStampLockSection(s, command - kFirstStampLockCommand);
    return 1;
  }
  if (command == ModuleCommand::ReloadPrinter) {
    ReloadPrinterSettings(s);
    return 1;
  }
  if (command == ModuleCommand::LimitationApply) {
    CopyPrintMethodLock(s);
    return 1;
  }
  // The lock copies and the locked settings' resets are the rule side's.
  return AdminLockModuleCommand(s, command, data);
}

void WriteStampLockSections(SettingsSession* s) {
  if (!s || !s->record) return;
  const int count = GetStampCount(s);
  PushSettingsHistory(s);
  for (int i = 0; i < count; ++i) {
    SelectStamp(s, i);
    SetSetting(s, Setting::pdmWmID, static_cast<uint32_t>(i));
    SaveStampSection(s, StampLockSection(s, i).c_str());
  }
  PopSettingsHistory(s, 1);
}

void DeleteStampLockSections(SettingsSession* s) {
  if (!s || !s->record) return;
  const int count = GetStampCount(s);
  const char16_t* ini = GetUserIniPath(s);
  for (int i = 0; i < count; ++i) IniWriteString(StampLockSection(s, i).c_str(), nullptr, nullptr, ini);
}

void DeleteLockKey(SettingsSession* s, const char16_t* file, const char16_t* section, uint32_t settingId) {
  const char16_t* name = GetSettingName(s, settingId);
  if (!file || !section || !name || !name[0]) return;
  IniWriteString(section, (std::u16string(name) + u"Lock").c_str(), nullptr, file);
}

void ClearPresetLockKeys(SettingsSession* s, const char16_t* path) {
  std::u16string file;
  if (!s || !BundlePath(path, false, file)) return;
  const char16_t* section = GetLanguageSection(s);
  const int count = GetPresetCount(s);
  for (int i = 0; i < count && BundleEntry(file, i, u"rsd"); ++i)
    for (const PresetLockGroup& g : kPresetLockGroups)
      if (GetSetting(s, g.lockBit)) DeleteLockKey(s, file.c_str(), section, g.settingId);
}

void ClearQualityLockKeys(SettingsSession* s, const char16_t* path) {
  std::u16string file;
  if (!s || !BundlePath(path, true, file)) return;
  IncrementBackupCode(file.data() + file.size() - kIndexFromEnd - kBackupCodeChars);
  const char16_t* section = GetLanguageSection(s);
  const int count = GetUserQualityCount(s);
  const bool locked = GetSetting(s, Setting::pdmLock000InfoBitResolution) != 0;
  for (int i = 0; i < count && BundleEntry(file, i, u"rsq"); ++i)
    if (locked)
      for (uint32_t id : kResolutionGroup) DeleteLockKey(s, file.c_str(), section, id);
}

int LockModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data) {
  const auto* bundle = static_cast<const BundleFileParameter*>(parameter);
  switch (event) {
    case ModuleEvent::DefaultsLocked:
      WriteStampLockSections(s);
      return 1;
    case ModuleEvent::DefaultsUnlocked:
      DeleteStampLockSections(s);
      return 1;
    case ModuleEvent::BundlePresetsWritten:
      ClearPresetLockKeys(s, bundle ? bundle->mainPath : nullptr);
      return 1;
    case ModuleEvent::BundleQualitiesWritten:
      ClearQualityLockKeys(s, bundle ? bundle->mainPath : nullptr);
      return 1;
    default:
      // The lock keys of the preset and quality files are the rule side's.
      return AdminLockModuleEvent(s, event, parameter, data);
  }
}

}  // namespace hlcs::ui
