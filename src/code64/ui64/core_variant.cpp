// hlcsui's variant of the shared core: language code at open, help-file language, application block, font lists.
#include <cstring>
#include <string>

#include "base/file_names.h"
#include "base/memory.h"
#include "core_variant.h"
#include "engine/feature_rows.h"
#include "engine/message_boxes.h"
#include "devmode/job_code.h"
#include "pictures/pictures.h"
#include "record/access.h"
#include "record/merge_flags.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/variant.h"
#include "rules/display_strings.h"
#include "rules/model_queries.h"
#include "rules/predicates.h"
#include "setup/application_block.h"
#include "setup/printer_data_values.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/language.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace hlcs::core;

thread_local int g_noUserIni = 0;

namespace {

int NoUserIniSwitch() { return g_noUserIni; }

// HelpLetters - the two letters before the extension of the help file's name, or false when there are none.
bool HelpLetters(const SettingsSession* s, char16_t out[3]) {
  const DriverInfoCopy* d = s && s->work ? s->work->driverInfo : nullptr;
  const char16_t* path = d ? d->helpFile : nullptr;
  if (!path || !path[0]) return false;
  const char16_t* name = FindFileNamePart(path);
  const char16_t* dot = nullptr;
  for (const char16_t* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) dot = name + std::char_traits<char16_t>::length(name);
  if (dot - name < 2) return false;
  out[0] = dot[-2];
  out[1] = dot[-1];
  out[2] = 0;
  return true;
}

// A full open hands the job information an installer left for the printer to the job-code library.
void AfterDeviceSettingsLoaded(SettingsSession* s) { HandOverInstallerJobInfo(s); }

LibrarySessionState* CreateSessionState(SettingsSession*) {
  auto* state = static_cast<LibrarySessionState*>(AllocZero(sizeof(LibrarySessionState)));
  // The picture colours start unadjusted: each adjustment is stored as its setting code + 50.
  if (state) std::memset(state->engine.picture.adjust, 50, sizeof state->engine.picture.adjust);
  return state;
}
// The state's brushes, chapter array and saved record go with it.
void FreeSessionState(LibrarySessionState* state) {
  if (!state) return;
  if (state->engine.faceBrush) DeleteObject(state->engine.faceBrush);
  if (state->engine.whiteBrush) DeleteObject(state->engine.whiteBrush);
  hlcs::ui::FreePictureBuffer(state->engine.picture);
  if (state->engine.picture.handedOver) DeleteObject(state->engine.picture.handedOver);
  FreeMem(state->engine.chapterArray);
  FreeMem(state->engine.deviceSnapshot);
  FreeMem(state->savedRecord);
  FreeMem(state);
}

}  // namespace

LibrarySessionState* SessionState(SettingsSession* s) { return s && s->work ? s->work->library : nullptr; }
PageEngineState* Engine(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  return state ? &state->engine : nullptr;
}

int SelectDisplayName(SettingsSession* s) {
  if (!s || !s->work || s->work->openMode != OpenMode::Refresh) return 0;  // other modes take the core's language code
  char16_t letters[3];
  if (!HelpLetters(s, letters)) std::memcpy(letters, u"us", sizeof letters);
  std::memcpy(s->work->languageCode, letters, sizeof letters);
  return 1;
}

int16_t GetDriverHelpLanguageId(SettingsSession* s) {
  char16_t letters[3];
  if (!HelpLetters(s, letters)) return 1;
  for (const LanguageEntry* r = GetResourceLanguageTable(); r->index != kLanguageEndIndex; ++r)
    if (r->code[0] == letters[0] && r->code[1] == letters[1]) return static_cast<int16_t>(r->index);
  return 1;
}

int ApplyApplicationSettingsBlock(SettingsSession* s, SettingsRecord* incoming) {
  return ApplyRequestBlock(s, incoming);
}

void SetFontSubstList(SettingsSession* s, int16_t count, void* newTable) {
  if (!s || !s->work || !s->record) return;
  SessionWorkArea* w = s->work;
  int slot = ListSlotIndex(Setting::pdmFontTable);
  if (!w->fontSubstTaken) {
    // First use: the record's table moves into the work area and the slot empties.
    w->fontSubstList = static_cast<FontSubstitutionRecord*>(LoadListSlot(s->record, slot));
    StoreListSlot(s->record, slot, nullptr);
    w->fontSubstTaken = 1;
  }
  if (newTable) {
    FreeMem(LoadListSlot(s->record, slot));
    StoreListSlot(s->record, slot, newTable);
    SetSetting(s, Setting::pdmFontTableNum, static_cast<uint16_t>(count));
    return;
  }
  // Without a new table the printer's default substitution table is loaded again.
  LoadDefaultFontTable(s->printer, s);
}

// GetPrinterSectionName - the core's printer name of that printer information (a connection's
// name converted as the printer-identity rules say), used as the printer's INI section.
const char16_t* GetPrinterSectionName(SettingsSession* s, const PRINTER_INFO_2W* info) {
  return GetPrinterNameEx(s, info);
}

const char16_t* GetInstallerIniPath(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state) return nullptr;
  char16_t* out = state->installerIniPath;
  static constexpr char16_t kName[] = u"\\HLCS.ini";
  UINT n = GetSystemDirectoryW(reinterpret_cast<LPWSTR>(out), kPathChars);
  constexpr size_t kNameChars = sizeof kName / 2;  // with the terminator
  if (n == 0 || n + kNameChars > kPathChars) {  // a path that does not fit stays empty
    out[0] = 0;
    return out;
  }
  std::memcpy(out + n, kName, sizeof kName);
  return out;
}

int IsDrvInstSet(const char16_t* iniPath, const char16_t* section) {
  if (!iniPath || !section) return 0;
  return IniGetInt(section, u"DrvInstSet", 0, iniPath) != 0 ? 1 : 0;
}

int SetDrvInstSet(const char16_t* iniPath, const char16_t* section, int value) {
  if (!iniPath || !section) return 1;
  char16_t text[16];
  hlcs_snwprintf(reinterpret_cast<LPWSTR>(text), 16, reinterpret_cast<LPCWSTR>(u"%d"), value);
  IniWriteString(section, u"DrvInstSet", text, iniPath);  // sanitises the section and flushes
  return 1;
}

void ShowWarningWithText(SettingsSession* s, HWND owner, UINT messageId, const char16_t* text) {
  ui::ShowWarningWithText(s, owner, static_cast<uint16_t>(messageId), text);
}

int ShowWarningByIdAlt(SettingsSession* s, HWND owner, UINT messageId) {
  return ui::ShowWarningByIdAlt(s, owner, static_cast<uint16_t>(messageId));
}

// The job-code feature is built into this library: every request runs.
int JobCodeOpenIfEnabled(SettingsSession* s) { return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Open, 0)); }
int JobCodeReadIfEnabled(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Read, mask));
}
int JobCodeStoreIfEnabled(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Write, mask));
}
int JobCodeCloseIfEnabled(SettingsSession* s) { return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Close, 0)); }
// The reset also marks the user code as not the provider's.
int JobCodeResetIfEnabled(SettingsSession* s) {
  return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Nothing, 0));
}
int JobCodeClearIfEnabled(SettingsSession* s, uint32_t mask) {
  return static_cast<int>(DoJobCodeRequest(s, JobCodeMode::Clear, mask));
}

void RunControlCommand(SettingsSession* s, uint16_t code) {
  if (!s || !s->work) return;
  switch (code) {
    case ModuleCommand::Rate:
    case ModuleCommand::PaperFreeSize:
    case ModuleCommand::PrintFreeSize: SyncPaperSettings(s, code); break;
    case ModuleCommand::ClearDialog:
      if (LibrarySessionState* state = SessionState(s)) state->pendingRefresh |= kRefreshSheets;
      break;
    default:
      SendModuleCommand(s, code);
      break;
  }
}

const CoreVariant kCoreVariant = {
    .copyPages = true,
    .noUserIniSwitch = NoUserIniSwitch,
    .selectDisplayName = SelectDisplayName,
    .afterDeviceSettingsLoaded = AfterDeviceSettingsLoaded,
    .createSessionState = CreateSessionState,
    .freeSessionState = FreeSessionState,
    .defaultsOverrideLocks = true,
    .detectCompanionToolsAtBuild = true,
    .getDriverHelpLanguageId = GetDriverHelpLanguageId,
    .commonBlockMark = u"TCOMMON",
    .commonBlockVersion = 5,
    .applyApplicationSettingsBlock = ApplyApplicationSettingsBlock,
    .jobCodeReadItems = JobCodeReadItems,
    .judgeApplicationValues = true,
    .applicationQualityIsStored = true,
    .publicPaperKeepsTurn = true,
    .customExtentTurnsInLandscape = true,
    .stampKeepsWatermarkLines = true,
    .restoreKeepsAdjustMode = true,
    .chapterValidationSkipsKind = true,
    .customMediumNameWhole = true,
    .checkColorProfileFile = CheckColorProfileFile,
    .ruleModuleTable = hlcs::ui::UiRuleModuleTable,
    .runControlCommand = RunControlCommand,
    .getPrinterSectionName = GetPrinterSectionName,
    .getInstallerIniPath = GetInstallerIniPath,
    .isDrvInstSet = IsDrvInstSet,
    .setDrvInstSet = SetDrvInstSet,
    .loadJobInfoFields = LoadJobInfoFields,
    .loadJobInfoField = LoadJobInfoField,
    .setFontSubstList = SetFontSubstList,
    .showWarningWithText = ShowWarningWithText,
    .showWarningByIdAlt = ShowWarningByIdAlt,
    .saveQualitySetByIndex = SaveQualitySetByIndex,
    .jobCodeOpenIfEnabled = JobCodeOpenIfEnabled,
    .jobCodeReadIfEnabled = JobCodeReadIfEnabled,
    .jobCodeStoreIfEnabled = JobCodeStoreIfEnabled,
    .jobCodeCloseIfEnabled = JobCodeCloseIfEnabled,
    .readServerUserCode = ReadServerUserCode,
};

}  // namespace hlcs::ui
