// The save steps of the sheets at apply and close.
#include "setup/sheet_save.h"

#include <cstddef>
#include <cstring>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/admin_locks.h"
#include "devmode/public_devmode.h"
#include "devmode/record_merge.h"
#include "record/access.h"
#include "record/features.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "rules/custom_sizes.h"
#include "rules/predicates.h"
#include "session/session_open.h"
#include "setup/application_block.h"
#include "setup/control_values.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/preset_lists.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "storage/setting_fields.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kJobInfoAll = 0x389F, kJobInfoStoredDocument = 0x389E, kJobInfoStoredDocumentGroup0 = 0x189E;
constexpr uint32_t kJobCodeNetworkKey = 0x2000, kJobCodeUserName = 0x0001;
constexpr uint16_t kAdvancedPage = 4019, kNetworkKeyEdit = 2988;
constexpr int kCallSourceProperty = 1;

// The collate fields of a DEVMODE by the sort setting: set when the model sorts, cleared when it does not.
void SetCollateFields(SettingsSession* s, uint8_t* dm, bool sorts) {
  DEVMODEW* out = reinterpret_cast<DEVMODEW*>(dm);
  uint32_t fields;
  std::memcpy(&fields, &out->dmFields, 4);
  const int16_t collate = sorts && GetSetting(s, Setting::pdmFuncSelectSort) ? 1 : 0;
  fields = sorts ? (fields | DM_COLLATE) : (fields & ~static_cast<uint32_t>(DM_COLLATE));
  std::memcpy(&out->dmFields, &fields, 4);
  std::memcpy(&out->dmCollate, &collate, 2);
}

// HandedBackRecord - the record the caller's DEVMODE is written from: the session's own, or for the user's default
// settings (DM_USER_DEFAULT) while locks the merge applied are set, a copy of it (which the caller frees) holding the
// user's own values of the locked settings, those of the DEVMODE the caller gave: storing it keeps them as the user's
// choice, and every merge applies the locked values while the lock is set. A merge that loads no locks still applies
// the resolution lock. The session's own when memory runs out.
SettingsRecord* HandedBackRecord(SettingsSession* s, const LibrarySessionState* state) {
  const bool locksLoaded = (s->work->mergeFlags & kMergeLoadLocks) != 0;
  if (!(state->callerMode & DM_USER_DEFAULT) || !state->inputDevmode ||
      !(locksLoaded ? IsAnyAdminLockSet(s) : IsResolutionLocked(s)))
    return s->record;
  SettingsRecord* own = AllocRecord();
  auto* handed = static_cast<SettingsRecord*>(AllocCopy(s->record, sizeof(SettingsRecord)));
  if (own && handed && TakeIncomingDevmode(s, state->inputDevmode, 0, own) > 0) {
    if (locksLoaded)
      KeepOwnLockedValues(s, own, handed);
    else
      KeepOwnResolution(s, own, handed);
    FreeMem(own);
    return handed;
  }
  FreeMem(own);
  FreeMem(handed);
  return s->record;
}

// IsUserCodeChanged - whether the user code differs from the one the sheet showed as it opened (or was last applied).
bool IsUserCodeChanged(SettingsSession* s) {
  SettingRow* row = FindSettingById(s, Setting::pdmUserCode);
  const uint8_t* now = row ? GetSettingAddress(s, row) : nullptr;
  const uint8_t* saved = row ? GetSavedSettingAddress(s, row) : nullptr;
  return now && saved && std::memcmp(now, saved, row->Size()) != 0;
}

}  // namespace

int ApplyDeviceSheet(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state) return 0;
  const uint64_t presentUiMode = GetSetting(s, Setting::pdmPresentUIMode);
  state->applyState = 1;
  const int answer = SaveJobInfoOnApply(s);
  FreeSnapshotLists(s);
  SnapshotSavedRecord(s);
  JobCodeReadItems(s, kJobInfoAll);
  SetSetting(s, Setting::pdmPresentUIMode, presentUiMode);
  if (state->sheetCallback) {
    if (state->sheetKind == kSheetDevice) {
      PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
      SetPrinterW(s->printer, 7, reinterpret_cast<LPBYTE>(&publish), 0);
      state->sheetCallback(state->sheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    } else if (state->callerMode & (DM_UPDATE | DM_COPY)) {
      state->sheetCallback(state->sheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    }
  }
  return answer;
}

int SaveJobInfoOnApply(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state) return 0;
  const bool group0 = IsFeatureAvailable(s, FunctionGroup::First, 0) != 0;
  if (state->sheetKind == kSheetDevice) {
    // A user code typed on the user-code page goes to the job-code library, from which the user's jobs take it.
    if (IsUserCodeChanged(s)) {
      JobCodeOpenIfEnabled(s);
      JobCodeStoreIfEnabled(s, JobInfoMask::UserCode);
      JobCodeCloseIfEnabled(s);
    }
    if (group0) {
      JobCodeOpenIfEnabled(s);
      if (!(GetAuthStringsPresent(s, 4) & 4)) {
        WriteSettingString(s, FindSettingById(s, Setting::wdmAuthenticationNetworkKey), u"");
        s->work->scratch[0] = 0;
        const UiPage* advanced = FindUiPage(s, kAdvancedPage);
        if (advanced && advanced->window) SetDlgItemTextW(advanced->window, kNetworkKeyEdit, reinterpret_cast<LPCWSTR>(u""));
      }
      JobCodeStoreIfEnabled(s, kJobCodeNetworkKey);
      if (GetSetting(s, Setting::pdmPrnFuncAuthenticationMode) == 0)
        SetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode, 0);
      JobCodeCloseIfEnabled(s);
    }
    RefreshPresets(s, 1);
    return SaveDeviceSettingsOnClose(s);
  }
  JobCodeOpenIfEnabled(s);
  JobCodeStoreIfEnabled(s, group0 ? kJobInfoStoredDocumentGroup0 : kJobInfoStoredDocument);
  JobCodeReadIfEnabled(s, kJobCodeUserName);
  JobCodeCloseIfEnabled(s);
  return SaveDocumentSettings(s, 4);
}

int SaveDeviceSettings(SettingsSession* s, int mode) {
  SaveProviderUserCodeAtClose(s);
  SyncPublicFromSettings(s, s->record, mode);
  SaveStoredSettingsAndChangedFonts(s->printer, s);
  return 1;
}

int SaveDocumentSettings(SettingsSession* s, int mode) {
  SyncPublicFromSettings(s, s->record, mode);
  return WriteBackDevmodeAndSavePrinterData(s);
}

int WriteBackDevmodeAndSavePrinterData(SettingsSession* s) {
  WriteBackDevmodeOnClose(s);
  // Only what the sheet changed: settings another program stored while it was open stay.
  SavePrinterDataSettings(s, s->printer, kSaveChanged);
  SaveAuthenticationSwitches(s);
  return 1;
}

void SaveAuthenticationSwitches(SettingsSession* s) {
  if (!s || !s->printer) return;
  SettingRow* mode = FindSettingById(s, Setting::pdmPrnFuncAuthenticationMode);
  SettingRow* secure = FindSettingById(s, Setting::pdmPrnFuncAuthenticationSecureMode);
  if (!mode || !secure) return;
  if (ReadSetting(s, mode) == 0) WriteSetting(s, secure, 0);
  for (SettingRow* row : {mode, secure})
    if (ReadSetting(s, row) != ReadSavedSetting(s, row)) WriteFieldToPrinterData(s->printer, s, row);
}

int WriteBackDevmodeOnClose(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state || !s->record) return 1;
  const uint32_t mode = state->callerMode;
  if (!(mode & (DM_UPDATE | DM_COPY))) return 1;
  if ((mode & DM_COPY) && IsJobFeatureSwitchOn()) PublishApplicationCapabilities(s);
  ClearJobInfoFieldsIfEnabled(s, kJobInfoAll);
  DEVMODEW* out = state->outputDevmode;
  const DEVMODEW* in = state->inputDevmode;
  const bool sorts = HasOption119(s) != 0;
  // The collate fields are written only where the output holds its public part, in a version that has them.
  const auto outHoldsPublic = [&] {
    // The output takes the smaller public part of the caller's DEVMODE and the record.
    return out && state->callerOutBytes >= sizeof(DEVMODEW) &&
           (!in || ReadDevmodeSizeFields(in).size >= offsetof(DEVMODEW, dmCollate) + sizeof(out->dmCollate));
  };
  SettingsRecord* handed = HandedBackRecord(s, state);
  if ((mode & DM_COPY) || (s->work->kind & kKindDocPropsNoUi)) {
    if (MergeDevmodeSizes(handed->bytes, in, out, state->callerOutBytes, s) == 1 && outHoldsPublic()) {
      uint32_t inFields = 0;
      if (in) std::memcpy(&inFields, &in->dmFields, 4);
      const bool keep = sorts && in && (inFields & DM_COLLATE) && GetSetting(s, Setting::pdmCallSrc) != kCallSourceProperty;
      if (!keep) SetCollateFields(s, reinterpret_cast<uint8_t*>(out), sorts);
    }
  } else {
    // DM_UPDATE alone: the output is the record as it stands; the sort rule is then applied to the record.
    if (out) MergeDevmodeSizes(handed->bytes, in, out, state->callerOutBytes, s);
    SetCollateFields(s, s->record->bytes, sorts);
  }
  if (handed != s->record) FreeMem(handed);
  return 1;
}

}  // namespace hlcs::ui
