// The document and device sheet functions of the common property-sheet host, their pages, and the
// document-properties entry points with and without a user interface.
#include "entry/sheets.h"

#include <cstring>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "devmode/record_version.h"
#include "engine/page_dialog.h"
#include "engine/page_tables.h"
#include "entry/entry_steps.h"
#include "record/access.h"
#include "record/features.h"
#include "record/record.h"
#include "rules/model_conditions.h"
#include "rules/resource_library.h"
#include "session/process.h"
#include "session/session_open.h"
#include "setup/control_values.h"
#include "setup/driver_paths.h"
#include "setup/entry_helpers.h"
#include "setup/installer_presets.h"
#include "setup/plugin_ui.h"
#include "setup/preset_lists.h"
#include "setup/printer_setup.h"
#include "setup/settings_download.h"
#include "setup/sheet_save.h"
#include "storage/bidi_flag.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/files.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"
#include "storage/global_mutex.h"

// Opens, merges, shows and closes the settings session behind the printer's document and device
// sheets, and merges DEVMODEs without a window. The property-sheet host calls a sheet function
// once per reason: INIT opens the session and stores it in UserData, later reasons fetch it from
// there, and DESTROY saves or drops the changes before closing it. RunDocumentProperties chooses
// by DM_PROMPT between that host and MergeDocumentDevmode, which opens and closes a session of its
// own within one call. The caller's flags are set before a merge, and the sheet's result must be
// set before its session is closed, because it decides how the session ends.
HLCS_EXTERN_C LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
HLCS_EXTERN_C LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);

namespace hlcs::ui {

using namespace core;

namespace {

constexpr uint32_t kDeviceMergeFlags = 0x400000A;        // no DEVMODE, the device sheet's merge
constexpr uint32_t kDocumentMergeFlags = 0x2000000;      // with the caller's fMode
constexpr uint32_t kNotificationMergeFlag = 0x400000;    // the print notification's support is kept
constexpr uint32_t kNoUiMergeFlags = 0x22000008;         // with the caller's fMode
constexpr uint16_t kSheetIcon = 64082;
constexpr int kPluginPageGroup = 3;  // the optional function group of the authentication plug-in's page
constexpr WORD kHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
// DM_PROMPT sends the advanced call through the sheet, and DM_COPY makes an accepted sheet save
// its settings.
constexpr uint32_t kAdvancedMode = DM_ADVANCED | DM_PROMPT | DM_COPY;
constexpr uint32_t kCallSourceApplication = 0, kCallSourceProperty = 1;
constexpr uint32_t kJobCodeNetworkKey = 8192, kJobCodeUserCode = 158, kJobCodePassword = 4096,
                   kJobCodeAll = 14494, kJobCodeReadUserName = 1, kNotifyNoUserName = 9;
constexpr uint16_t kAdvancedPage = 4019, kNetworkKeyEdit = 2988;

// The settings record of a new sheet session: rebuilt when it is not of this model or cannot be upgraded,
// upgraded in place when it is an older record of this model, else kept.
void CheckSettingsRecord(SettingsSession* s) {
  const SettingsRecord* r = s->record;
  // The public and private parts must add up to the full size. If they do not, even a valid record
  // is rebuilt.
  const bool sizes = GetPublicDevmodeSize() + GetPrivateDevmodeSize() == GetDevmodeSize();
  const bool valid = IsSettingsRecordValid(r) != 0;
  const bool upgradable = IsSettingsRecordOfModel(r) && CheckRecordVersion(r) == 1;
  // A record that is valid with matching sizes passes both branches untouched. One that is not
  // valid but upgradable reaches the second branch only when the sizes agree; otherwise it is
  // replaced by defaults here.
  if (!sizes || (!valid && !upgradable)) {
    BuildDefaultSettings(s);
    FreeFontLists(s);
    LoadDeviceSettingsOnOpen(s);
  } else if (!valid) {
    UpgradeRecordIfOld(s, r);
  }
}

// The display language the user chose on first use of the printer ("TV00C170.ini" of the data folder).
void ApplyDisplayLanguage(SettingsSession* s) {
  char16_t path[kPathChars] = {};
  if (!DataFolderFile(s, path, kPathChars, u"TV00C170.ini") || !FileExists(path)) return;
  const char16_t* section = GetPrinterSectionOfInfo(s);
  if (!section) return;
  // A missing key reads as -1, which matches neither branch and leaves the language alone. The
  // value is narrowed to 8 bits first, so 257 would count as 1.
  const int8_t done = static_cast<int8_t>(IniGetInt(section, u"HlcsInstDone", -1, path));
  if (done == 1) SetSetting(s, Setting::pdmLanguageID, static_cast<uint8_t>(IniGetInt(section, u"DispLang", 0, path)));
  else if (done == 0) InitDisplayDefaults(GetPrinterName(s), s);
}

// The caller flags of the document sheet and of the merge without a user interface.
void SetDocumentCallerFlags(SettingsSession* s, uint32_t mode) {
  uint32_t source, os;
  if (IsWindows2000BeforeSp4()) {
    source = kCallSourceProperty;
    os = 2;
  } else {
    // DM_USER_DEFAULT alone makes the source a property call, except on Windows 2000 SP4, where
    // the process must also be Explorer. The same mode from another process there counts as an
    // application call.
    source = (mode & DM_USER_DEFAULT) && !(IsWindows2000Sp4() && !IsRunningInExplorer()) ? kCallSourceProperty
                                                                                          : kCallSourceApplication;
    os = IsNt5OrLater() ? 2 : 1;
  }
  SetSetting(s, Setting::pdmCallSrc, source);
  SetSetting(s, Setting::pdmOSKind, os);
  SetSetting(s, Setting::pdmPropertyType, 0);
  // The permission flag is stored inverted: 1 means that the caller may not change the settings.
  // OpenSheetSession reads it back before it refreshes presets.
  SetSetting(s, Setting::pdmNoPermission, (mode & DM_NOPERMISSION) ? 1 : 0);
}

// The device sheet counts as a property call whatever the system. OpenSheetSession sets these
// before the merge and the INIT step sets them again after the locale defaults, so the caller's
// values stand last.
void SetDeviceCallerFlags(SettingsSession* s, WORD headerFlags) {
  SetSetting(s, Setting::pdmOSKind, IsNt5OrLater() ? 2 : 1);
  SetSetting(s, Setting::pdmCallSrc, kCallSourceProperty);
  SetPropertyTypePrinter(s);
  SetSetting(s, Setting::pdmNoPermission, (headerFlags & DPS_NOPERMISSION) ? 1 : 0);
}

// The companion tools and the user-code flags, as the merge leaves them with the caller's values.
struct CallerState {
  uint64_t gdInstalled, zeInstalled, userCodeGet;
};
CallerState SetCompanionFlags(SettingsSession* s) {
  SetSetting(s, Setting::pdmGDInstalled, IsCompanionToolInstalled(s, 2));
  SetSetting(s, Setting::pdmZEInstalled, IsCompanionToolInstalled(s, 8));
  SetUserCodeProviderFlags(s);
  // The values are read back from the settings rather than taken from the tool checks, so what is
  // restored later is what the session really held before the merge.
  return {GetSetting(s, Setting::pdmGDInstalled), GetSetting(s, Setting::pdmZEInstalled),
          GetSetting(s, Setting::pdmUserCodeGet)};
}
// Runs after a merge with a caller's DEVMODE, whose own values for these settings would otherwise
// describe the installation of another time or machine.
void RestoreCompanionFlags(SettingsSession* s, const CallerState& kept) {
  SetSetting(s, Setting::pdmGDInstalled, kept.gdInstalled);
  SetSetting(s, Setting::pdmZEInstalled, kept.zeInstalled);
  // One kept value drives both user-code settings, and only exactly 1 counts as on: a kept 2 would
  // be written back as 0 to both.
  SetSetting(s, Setting::pdmUserCodeGet, kept.userCodeGet == 1 ? 1 : 0);
  SetSetting(s, Setting::pdmUserCodeDLL, kept.userCodeGet == 1 ? 1 : 0);
}

// LoadDeviceUserCode - the user code the job-code library keeps for the printer and user, for the device sheet's
// user-code page; it counts as the code the sheet opened with, so that an OK stores it only when the page changed it.
void LoadDeviceUserCode(SettingsSession* s) {
  JobCodeOpenIfEnabled(s);
  JobCodeReadIfEnabled(s, JobInfoMask::UserCode);
  JobCodeCloseIfEnabled(s);
  if (s->work->saved) CopySettingValue(FindSettingById(s, Setting::pdmUserCode), s->record, s->work->saved);
}

// The tray-restore case of the document sheet: extended tray information not yet applied while the printer
// answers bidirectionally.
bool IsTrayRestoreCase(SettingsSession* s) { return !IsBidiExApplied(s) && HasStoredBidiState(s); }

// OpenSheetSession - the session of a sheet at INIT; null when the sheet cannot open.
SettingsSession* OpenSheetSession(bool document, HANDLE printer, const EntrySteps& entry, WORD deviceFlags,
                                  const DOCUMENTPROPERTYHEADER* header) {
  // A renamed printer is not initialised yet. Its settings must first follow the new name, so the
  // same call is made further down, after FollowPrinterRename.
  const bool renamed = IsPrinterRenamed(printer, entry.info2()) != 0;
  if (!renamed && entry.EnsureInitialized(1) != 1) return nullptr;
  SettingsSession* s = CreateUiSession(printer, printer, 0, kKindUserInterface, entry.info2(), entry.info3());
  if (!s) return nullptr;
  // An incomplete session is freed outright, so that no later open can be handed one without a
  // model image, record or state.
  if (!s->modelImage || !s->record || !SessionState(s)) {
    ReleaseSessionWithMode(s, CloseMode::Free);
    return nullptr;
  }
  // From here on the session is complete, so a failure closes it in the ordinary way.
  auto fail = [&]() -> SettingsSession* {
    CloseSettingsSession(s);
    return nullptr;
  };
  ResetSheetState(s);  // a session from the cache knows nothing of an earlier sheet
  CheckSettingsRecord(s);
  if (renamed) FollowPrinterRename(s);
  if (document && IsBuildFeature(BuildFeature::BidiCommunicationService))
    MergeServerSettingsOnOpen(s, entry.info2(), entry.info3());
  // The initialisation put off above, now that the settings have moved to the printer's new name.
  if (renamed && entry.EnsureInitialized(1) != 1) return fail();
  ApplyDisplayLanguage(s);
  SetSetting(s, Setting::pdmTSE, ProbeTerminalServerDriver(printer, entry.info3()));
  SetSetting(s, Setting::pdmAdmin, CheckAdminIfNeeded(s));

  // The document merge adds the caller's fMode to these flags. The notification flag joins them
  // only when the support was loaded just before, so that the merge does not overwrite it.
  uint32_t mergeFlags = kDocumentMergeFlags;
  if (document && IsFeatureAvailable(s, 1, 0) && GetSetting(s, Setting::pdmPresentUIMode) == 0) {
    LoadPrintNotificationSupport(s, 1);
    mergeFlags |= kNotificationMergeFlag;
  }
  // The state kept in the ini file is used only when the server-client mode is not 1. It comes
  // before the update below, which then works on the restored state.
  if (GetSetting(s, Setting::pdmServerClientMode) != 1 && IsIniBidiFlagSet(s)) RestoreBidiStateFromIni(s);
  LibrarySessionState* state = SessionState(s);
  if (document) {
    UpdateBidiOnSheetOpen(s, nullptr);
    if (IsTrayRestoreCase(s)) {
      ApplyBidiExTrays(s);
      // Only the room is made here. The INIT step copies the record into it once the locale
      // defaults are in, so until then the buffer is all zeros.
      state->savedRecord = static_cast<uint8_t*>(AllocZero(sizeof(SettingsRecord)));
      if (!state->savedRecord) return fail();
    }
  } else {
    NotifyBidiUpdate(s, nullptr);
  }

  // Set before the merge and before the preset choice below, which reads the call source and the
  // permission back from the settings.
  if (document) SetDocumentCallerFlags(s, header->fMode);
  else SetDeviceCallerFlags(s, deviceFlags);
  // Taken before the merge, because the document branch puts these values back after it.
  const CallerState kept = SetCompanionFlags(s);

  const bool permission = GetSetting(s, Setting::pdmNoPermission) == 0;
  if (!document) {
    if (IsFeatureAvailable(s, FunctionGroup::First, 0)) JobCodeReadItems(s, kJobCodeNetworkKey);
    // Presets are refreshed only when the caller may write and the printer is not marked as
    // bidirectional.
    if (permission && !GetSetting(s, Setting::pdmBiDirect)) RefreshPresets(s, 2);
  } else if ((IsWindows2000BeforeSp4() && permission && WriteFieldToPrinterData(s, Setting::pdmSourceOptionTypeDuplex)) ||
             (!IsWindows2000BeforeSp4() && GetSetting(s, Setting::pdmCallSrc) == kCallSourceProperty && permission)) {
    RefreshPresets(s, 0);
  }

  // The document sheet merges the caller's DEVMODE under the caller's mode. The device sheet has
  // no DEVMODE and merges with its fixed flags.
  const int merged = document ? MergeSettings(s, header->pdmIn, 0, mergeFlags | header->fMode)
                              : MergeSettings(s, nullptr, 0, kDeviceMergeFlags);
  if (!merged) return fail();
  // Each kind has its own last step. The document sheet takes back the installation flags the
  // merge may have changed, and the device sheet loads the user code after the merge so that the
  // merge cannot replace it.
  if (document) RestoreCompanionFlags(s, kept);
  else LoadDeviceUserCode(s);
  return s;
}

// The sheet's result OK, told to the host.
void ReportSheetOk(PROPSHEETUI_INFO* info) {
  // The result is set in the structure and also sent through the host's callback when there is
  // one. CloseSheetSession later reads the structure's value.
  info->Result = CPSUI_OK;
  if (info->pfnComPropSheet) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
}

// The device sheet offers the authentication plug-in's page only in builds with that feature.
bool HasPluginPage(SettingsSession* s) {
  return IsBuildFeature(BuildFeature::AuthenticationPlugins) && IsFeatureAvailable(s, kPluginPageGroup, 0);
}

// Must run before AddPropertyPages, which adds nothing while the callback or the handle is
// missing.
void StoreSheetHost(SettingsSession* s, PROPSHEETUI_INFO* info, int16_t kind) {
  LibrarySessionState* state = SessionState(s);
  state->sheetCallback = info->pfnComPropSheet;
  state->sheetHandle = info->hComPropSheet;
  // Cleared for the new sheet. DestroyDocumentSheet treats a 1 here as settings already applied,
  // even when the sheet ends without OK.
  state->applyState = 0;
  state->sheetKind = kind;
}

// Closes a sheet's session and forgets it; the saved record goes with it. A cancelled sheet's session holds the
// changes the user threw away, so it is freed rather than parked for the next sheet to reuse.
void CloseSheetSession(PROPSHEETUI_INFO* info, SettingsSession* s) {
  if (LibrarySessionState* state = SessionState(s)) {
    // The pointer is cleared along with the memory, so a session that is reused does not carry a
    // freed copy.
    FreeMem(state->savedRecord);
    state->savedRecord = nullptr;
  }
  ResetSheetState(s);
  // A callback that arrives after this finds no session and answers -1 instead of using a closed
  // one.
  info->UserData = 0;
  if (info->Result == CPSUI_OK) CloseSettingsSession(s);
  else ReleaseSessionWithMode(s, CloseMode::Free);
}

LONG OnGetInfoHeader(LPARAM lParam, LPWSTR title) {
  auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
  if (!header) return -1;
  header->Flags = kHeaderFlags;
  // The title is the caller's own string, not a copy, so it has to outlive the host's use of the
  // header.
  header->pTitle = title;
  header->hInst = CoreModule();
  header->IconID = kSheetIcon;
  return 1;
}

// Ends the sheet in one of four ways: OK saves, an earlier apply counts as OK, a plain cancel
// drops the changes, and a cancel in the tray-restore case still saves the record as it was at
// opening. All of them end in CloseSheetSession.
void DestroyDocumentSheet(PROPSHEETUI_INFO* info, SettingsSession* s, bool trayRestore) {
  LibrarySessionState* state = SessionState(s);
  if (state->engine.dialogResult == 1) {
    JobCodeOpenIfEnabled(s);
    if (IsFeatureAvailable(s, FunctionGroup::First, 0)) {
      JobCodeStoreIfEnabled(s, kJobCodeUserCode);
      // Bit 1 of the answer stands for the user name and bit 2 for the password. With an answer of
      // 1, the name stays and only the password is emptied.
      const uint32_t present = GetAuthStringsPresent(s, 3);
      if (!(present & 1)) {
        CallJobCodeNotify(s, kNotifyNoUserName);
        WriteSettingString(s, FindSettingById(s, Setting::wdmAuthenticationUserName), u"");
      }
      if (!(present & 2)) {
        WriteSettingString(s, FindSettingById(s, Setting::wdmAuthenticationPassword), u"");
        // Stored after it was emptied, so the job-code library does not go on holding the earlier
        // password.
        JobCodeStoreIfEnabled(s, kJobCodePassword);
      }
    } else {
      JobCodeStoreIfEnabled(s, kJobCodeAll);
    }
    JobCodeReadIfEnabled(s, kJobCodeReadUserName);
    JobCodeCloseIfEnabled(s);
    // A caller that asked for neither an update nor a copy gets the OK result, but no document
    // settings are saved.
    if (state->callerMode & (DM_UPDATE | DM_COPY)) SaveDocumentSettingsOnClose(s);
    if (trayRestore) SetBidiExFlag(s);
    SaveDeviceSetupIfAsked(s);
    ReportSheetOk(info);
  } else if (IsNt5OrLater() && state->applyState == 1) {
    if (trayRestore) SetBidiExFlag(s);
    ReportSheetOk(info);
  } else if (!trayRestore) {
    info->Result = CPSUI_CANCEL;
  } else {
    // The record as the sheet found it goes back and is saved.
    if (state->savedRecord) std::memcpy(s->record, state->savedRecord, sizeof(SettingsRecord));
    SaveDocumentSettingsOnClose(s);
    SetBidiExFlag(s);
    ReportSheetOk(info);
  }
  CloseSheetSession(info, s);
}

void DestroyDeviceSheet(PROPSHEETUI_INFO* info, SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  // The plug-in's page is released under the same condition that loaded it at INIT, and while the
  // session still exists.
  if (HasPluginPage(s)) FreePluginUi(s);
  if (state->engine.dialogResult == 1) {
    if (IsFeatureAvailable(s, FunctionGroup::First, 0)) {
      const uint32_t present = GetAuthStringsPresent(s, 4);
      JobCodeOpenIfEnabled(s);
      // With no network key entered, the key is emptied in the settings, in the scratch text and
      // in the page's edit field, so none of the three brings the old one back.
      if (!(present & 4)) {
        WriteSettingString(s, FindSettingById(s, Setting::wdmAuthenticationNetworkKey), u"");
        s->work->scratch[0] = 0;
        const UiPage* advanced = FindUiPage(s, kAdvancedPage);
        // The page has a window only if it was shown, so a page never opened is skipped.
        if (advanced && advanced->window) SetDlgItemTextW(advanced->window, kNetworkKeyEdit, reinterpret_cast<LPCWSTR>(u""));
      }
      // Runs with or without a key, so an emptied key also replaces the stored one.
      JobCodeStoreIfEnabled(s, kJobCodeNetworkKey);
      // Secure mode has no meaning without authentication, so it is switched off together with it.
      if (GetSetting(s, Setting::pdmPrnFuncAuthenticationMode) == 0)
        SetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode, 0);
      JobCodeCloseIfEnabled(s);
    }
    SaveDeviceSettingsOnClose(s);
    SaveDeviceSetupIfAsked(s);
    RefreshPresets(s, 1);
    // The ini section is deleted only after the flag was rewritten. If that fails, the stored
    // state stays for the next opening.
    if (RewriteBidiFlag(s)) DeleteIniBidiSection(s);
    ReportSheetOk(info);
  } else {
    info->Result = CPSUI_CANCEL;
  }
  CloseSheetSession(info, s);
}

}  // namespace

LONG ShowCommonPropertySheet(HWND owner, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result) {
  // Loaded by name at run time, so a missing library or function gives -1 instead of stopping this
  // library from loading.
  HMODULE host = LoadLibraryA("compstui.dll");
  if (!host) return -1;
  using HostFunction = LONG(WINAPI*)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);
  auto run = reinterpret_cast<HostFunction>(GetProcAddress(host, "CommonPropertySheetUIW"));
  const LONG answer = run ? run(owner, sheet, lParam, result) : -1;
  // The host function returns only after the sheet is closed, so nothing runs in the library when
  // it is released.
  FreeLibrary(host);
  return answer;
}

int AddPropertyPages(SettingsSession* s, uint16_t mask) {
  LibrarySessionState* state = SessionState(s);
  if (!s || !s->pages || !state || !state->sheetCallback || !state->sheetHandle) return 0;
  // Starts as not accepted. The destroy step saves as for OK only when this has become 1.
  state->engine.dialogResult = 0;
  HMODULE library = LoadResourceDll(s);
  int added = 0;
  for (int p = 0; p < kPageCount; ++p) {
    const UiPage& page = s->pages[p];
    // A row may belong to several sheets through its flag bits; one bit shared with the mask is
    // enough. A page whose option is disabled is left out entirely.
    if (!(page.flags & mask) || IsOptionDisabled(s, page.key)) continue;
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_HASHELP;
    psp.hInstance = library;
    psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
    psp.pfnDlgProc = PropPageDlgProc;
    // The session travels with the page, which is how the dialog procedure gets hold of it.
    psp.lParam = reinterpret_cast<LPARAM>(s);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&psp);
    // Only pages the host accepts are counted, so the answer may be lower than the number of
    // matching rows.
    if (handle && state->sheetCallback(state->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE,
                                       reinterpret_cast<LPARAM>(handle), 0))
      ++added;
  }
  return added;
}

LONG DoDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  // Without a host structure this is a merge request and lParam is the header. With one, the
  // header is in lParamInit and lParam depends on the reason.
  if (!info) {
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam);
    if (!header) return -1;
    // This is only a question for the size, so no printer information is fetched for it.
    if (!header->fMode || !header->pdmOut) return MergeDocumentDevmode(header, nullptr, nullptr, 0);
    EntrySteps entry(header->hPrinter);
    return MergeDocumentDevmode(header, entry.info2(), entry.info3(),
                                IsPrinterRenamed(header->hPrinter, entry.info2()));
  }
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (!header) return -1;
  EntrySteps entry(header->hPrinter);
  if (!entry.info2()) return -1;
  SettingsSession* s = nullptr;
  // Only INIT opens a session. Every other reason depends on the pointer INIT left in UserData.
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    s = OpenSheetSession(true, header->hPrinter, entry, 0, header);
    if (!s) return -1;
    info->UserData = reinterpret_cast<ULONG_PTR>(s);
  } else {
    s = reinterpret_cast<SettingsSession*>(info->UserData);
    if (!s) return -1;
  }
  LibrarySessionState* state = SessionState(s);
  // Asked afresh at each callback. At DESTROY the answer must be taken before SetBidiExFlag, which
  // the destroy step calls to end this case.
  const bool trayRestore = IsTrayRestoreCase(s);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      ApplyLocaleDefaults(s);
      // The trays are applied a second time because the locale defaults came in between, and only
      // then is the record copied as the state to return to on cancel.
      if (trayRestore && state->savedRecord) {
        ApplyBidiExTrays(s);
        std::memcpy(state->savedRecord, s->record, sizeof(SettingsRecord));
      }
      // The buffers stay the caller's. Only their addresses are kept, for the save when the sheet
      // closes.
      state->inputDevmode = header->pdmIn;
      state->outputDevmode = header->pdmOut;
      state->callerMode = header->fMode;
      state->callerOutBytes = header->cbOut;
      StoreSheetHost(s, info, kSheetDocument);
      AddPropertyPages(s, kPageDocument);
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return OnGetInfoHeader(lParam, header->pszPrinterName);
    case PROPSHEETUI_REASON_SET_RESULT:
      if (lParam) info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    case PROPSHEETUI_REASON_DESTROY:
      DestroyDocumentSheet(info, s, trayRestore);
      return 1;
    default:
      return 1;
  }
}

LONG DoDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (!info) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (!header) return -1;
  // Handled before the printer information is asked for, so a sheet can still close and release
  // its session when that information is no longer available.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    auto* s = reinterpret_cast<SettingsSession*>(info->UserData);
    if (!s) {
      if (GetDsPrinterName(header->hPrinter)) CleanupOnEntry(header->hPrinter, nullptr);
      return -1;
    }
    // Asks the spooler to update the printer's entry in the directory service. The other reasons
    // do the same further down.
    PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
    SetPrinterW(header->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
    DestroyDeviceSheet(info, s);
    return 1;
  }
  EntrySteps entry(header->hPrinter);
  if (!entry.info2()) return -1;
  SettingsSession* s = nullptr;
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    s = OpenSheetSession(false, header->hPrinter, entry, header->Flags, nullptr);
    if (!s) return -1;
    info->UserData = reinterpret_cast<ULONG_PTR>(s);
  } else {
    s = reinterpret_cast<SettingsSession*>(info->UserData);
    if (!s) {
      entry.DirectoryCleanupOnly();
      return -1;
    }
  }
  PRINTER_INFO_7W publish{nullptr, DSPRINT_UPDATE};
  SetPrinterW(header->hPrinter, 7, reinterpret_cast<LPBYTE>(&publish), 0);
  LibrarySessionState* state = SessionState(s);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      ApplyLocaleDefaults(s);
      // Set again because the merge and the locale defaults have run since OpenSheetSession set
      // them.
      SetDeviceCallerFlags(s, header->Flags);
      state->writeAllowed = (header->Flags & DPS_NOPERMISSION) ? 0 : 1;
      StoreSheetHost(s, info, kSheetDevice);
      AddPropertyPages(s, kPageDevice);
      // Comes after the driver's own pages and needs the host callback and handle stored above.
      if (HasPluginPage(s)) LoadPluginUi(s);
      return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      return OnGetInfoHeader(lParam, header->pszPrinterName);
    case PROPSHEETUI_REASON_SET_RESULT:
      if (lParam) info->Result = static_cast<ULONG_PTR>(reinterpret_cast<const SETRESULT_INFO*>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_GET_ICON:
      return -1;
    default:
      return 1;
  }
}

BOOL DoPrinterProperties(HWND owner, HANDLE printer) {
  DEVICEPROPERTYHEADER header{sizeof header, 0, printer, nullptr};
  // Without write permission the sheet still opens, but the flag becomes pdmNoPermission 1 and
  // writeAllowed 0.
  if (!WritePermission(printer, 1, sizeof(DWORD))) header.Flags |= DPS_NOPERMISSION;
  DWORD result = 0;
  ShowCommonPropertySheet(owner, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
  // The result stays 0 when the host cannot be loaded, so failure and cancel both answer FALSE.
  return result != 0;
}

int RunDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode,
                          const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3) {
  // An application's output DEVMODE holds what DrvDocumentProperties answered for fMode 0.
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, deviceName, in, out, GetDevmodeSize(), mode};
  // With a prompt, a failing host gives -1; otherwise the sheet's own result is passed on, 1 for
  // OK and 0 for cancel.
  if (mode & DM_PROMPT) {
    DWORD result = 0;
    const LONG answer = ShowCommonPropertySheet(owner, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                                &result);
    return answer < 0 ? -1 : static_cast<int>(result);
  }
  return MergeDocumentDevmode(&header, info2, info3, 1);
}

LONG DoDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in, DWORD mode) {
  // Mode 0 or a missing output buffer is the question for the size a caller must allocate.
  if (mode == 0 || !out) return static_cast<LONG>(GetDevmodeSize());
  EntrySteps entry(printer);
  entry.EnsureInitialized(1);
  const int answer = RunDocumentProperties(owner, printer, deviceName, out, in, mode, entry.info2(), entry.info3());
  // Turns the inner answers into dialog ids: 1 becomes IDOK, 0 becomes IDCANCEL, which is 2, and
  // -1 stays -1.
  return answer > 0 ? IDOK : answer == 0 ? IDCANCEL : answer;
}

LONG DoAdvancedDocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, DEVMODEW* out, DEVMODEW* in) {
  if (!out) return static_cast<LONG>(GetDevmodeSize());
  EntrySteps entry(printer);
  entry.EnsureInitialized(1);
  // This entry point knows only 1 and 0, so a failure of -1 looks the same as a cancel.
  return RunDocumentProperties(owner, printer, deviceName, out, in, kAdvancedMode, entry.info2(), entry.info3()) > 0
             ? 1
             : 0;
}

int MergeDocumentDevmode(DOCUMENTPROPERTYHEADER* header, const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3,
                         int followRename) {
  // The caller's cbOut is what pdmOut holds; the header then reports the full size.
  const uint32_t callerOut = header->cbOut;
  header->cbOut = GetDevmodeSize();
  if (!header->fMode || !header->pdmOut) return static_cast<int>(GetDevmodeSize());
  SettingsSession* s = CreateSessionWithMode(header->hPrinter, header->hPrinter, 0, kKindDocPropsNoUi, header->fMode,
                                             info2, info3);
  if (!s) return -1;
  LibrarySessionState* state = SessionState(s);
  if (!s->modelImage || !s->record || !state) {
    ReleaseSessionWithMode(s, CloseMode::Free);
    return -1;
  }
  CheckSettingsRecord(s);
  state->inputDevmode = header->pdmIn;
  state->outputDevmode = header->pdmOut;
  state->callerMode = header->fMode;
  state->callerOutBytes = callerOut;
  // As with the sheets, the settings follow the new name before the printer is initialised below.
  if (followRename) FollowPrinterRename(s);
  if (IsBuildFeature(BuildFeature::BidiCommunicationService)) MergeServerSettingsOnOpen(s, info2, info3);
  if (followRename && info2 && EnsurePrinterInitialized(header->hPrinter, 1, info2, info3) != 1) {
    CloseSettingsSession(s);
    return -1;
  }
  SetDocumentCallerFlags(s, header->fMode);
  SetSetting(s, Setting::pdmServerClientMode, IsConnectionPrinter(s) ? 1 : 0);
  // Read before the merge, which may bring in other values from the caller's DEVMODE.
  const CallerState kept = SetCompanionFlags(s);
  // Without an input DEVMODE the merge is skipped, and the printer's own settings are what gets
  // written back.
  if ((header->fMode & DM_IN_BUFFER) && header->pdmIn) {
    if (!MergeSettings(s, header->pdmIn, 0, header->fMode | kNoUiMergeFlags)) {
      CloseSettingsSession(s);
      return -1;
    }
    RestoreCompanionFlags(s, kept);
  }
  if (header->fMode & (DM_UPDATE | DM_COPY)) WriteBackDevmodeOnClose(s);
  // The buffers belong to the caller and may be gone after this call, while a closed session can
  // be kept for reuse, so it must not hold their addresses.
  state->inputDevmode = state->outputDevmode = nullptr;
  CloseSettingsSession(s);
  return 1;
}

}  // namespace hlcs::ui
