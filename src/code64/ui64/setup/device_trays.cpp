// The device's tray defaults copied once, the device-data notification, and the device setup and settings
// snapshot files written when a sheet closes.
#include "setup/device_trays.h"


#include "base/memory.h"
#include "base/wide_text.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "setup/display_defaults.h"
#include "setup/driver_paths.h"
#include "setup/printer_data_values.h"
#include "setup/printer_setup.h"
#include "storage/bidi_flag.h"
#include "storage/bidi_state.h"
#include "storage/global_mutex.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/preset_files.h"
#include "storage/settings_files.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Copies the tray defaults into the session's tray settings while a flag is unset, and writes the
// device setup to files. The flag has two homes, an INI section and printer data; BidiExFlagPlace
// picks one for both the reader and the writer, so they agree. ApplyBidiExTrays does not set the
// flag itself: that is left to SetBidiExFlag, which has to come after the copy, since a set flag
// turns the copy into a no-op.
struct TrayDefault {
  uint32_t target, source;
};
constexpr TrayDefault kTrayDefaults[] = {
#define DEVICE_TRAY(target, source) {Setting::target, Setting::source},
#include "setup/tables/device_tray_defaults.def"
#undef DEVICE_TRAY
};

// Flags of the device setup's printer items: written, ids 10001-10003 left out.
constexpr uint32_t kDeviceSetupItemFlags = FileFlag::Write | FileFlag::LanguageRead;

uint16_t Low16(uint64_t value) { return static_cast<uint16_t>(value); }

}  // namespace

BidiExPlace BidiExFlagPlace(SettingsSession* s) {
  return GetSetting(s, Setting::pdmServerClientMode) != 1 && HasIniBidiExFlag(s) ? BidiExPlace::Ini
                                                                                    : BidiExPlace::PrinterData;
}

// A null session counts as applied, so that callers have nothing to copy.
int IsBidiExApplied(SettingsSession* s) {
  if (!s) return 1;
  const int set = BidiExFlagPlace(s) == BidiExPlace::Ini ? IsIniBidiExFlagSet(s)
                                                          : IsPrinterBidiExFlagBit0(s->printer, s);
  if (set) return 1;
  // A user who may not write the printer's bidirectional flag could not keep the trays either.
  return RewriteBidiFlag(s) ? 0 : 1;
}

int SetBidiExTray(uint32_t settingId, uint32_t value, SettingsSession* s) {
  if (IsBidiExApplied(s)) return 0;
  SetSetting(s, settingId, Low16(value));
  return 1;
}

void ApplyBidiExTrays(SettingsSession* s) {
  if (!s || !s->record || IsBidiExApplied(s) || HasBatchInstallPreset(s)) return;
  // SetBidiExTray reads the flag again for each row. If it gets set midway, the remaining rows are
  // skipped and those already written stay.
  for (const TrayDefault& t : kTrayDefaults) SetBidiExTray(t.target, Low16(GetSetting(s, t.source)), s);
  // The chapter tray is set directly, without another look at the flag, because the same value
  // also goes to the INI below.
  const uint16_t chapter = Low16(GetSetting(s, Setting::pdmChapterDefTray1));
  SetSetting(s, Setting::wdmChapterTray, chapter);
  const SettingRow* row = FindSettingById(s, Setting::wdmChapterTray);
  const char16_t* ini = GetUserIniPath(s);
  if (!row || !row->valueName || !ini || !ini[0]) return;
  // The value is cut to 16 bits, so the longest text is "65535": five digits and the terminator
  // fit in 8.
  char16_t text[8] = {};
  hlcs_snwprintf(text, 8, u"%d", chapter);
  IniWriteString(GetPrinterSection(s), row->valueName, text, ini);
}

void SetBidiExFlag(SettingsSession* s) {
  if (!s) return;
  if (BidiExFlagPlace(s) == BidiExPlace::Ini) WriteIniBidiExFlag(s, 1);
  else WritePrinterBidiExFlag(s->printer, 1, s);
}

int NotifyBidiUpdate(SettingsSession* s, void* data) {
  if (!s) return 0;
  // The answer comes back in the event itself, which starts with result 0; 0 is therefore also
  // what a caller sees when no module answers.
  DeviceRecordParameter event{data ? static_cast<SettingsRecord*>(data) : s->record, 0};
  NotifyModules(s, ModuleEvent::DeviceRecordOpened, &event);
  return event.result;
}

int UpdateBidiOnSheetOpen(SettingsSession*, HWND) { return 1; }
int QueryDeviceOnRequest(SettingsSession*, HWND) { return 1; }

int SaveDeviceSetupToDefaultRst(SettingsSession* s) {
  if (!s || !s->record) return 0;
  auto* file = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  if (!file) return 0;
  if (GetModelDefaultRst(file, s) && file[0]) {
    // The name from the model INI may be a bare file name. It has to become a full path before the
    // two writes, which both use this buffer.
    MakeDriverRelativePath(file, kPathChars, s);
    const char16_t* section = GetLanguageSection(s);
    WriteSettingsFileHeader(s, file, section);
    TransferPrinterItemRanges(s, file, kDeviceSetupItemFlags, section);
  }
  FreeMem(file);
  return 1;
}

// The result of the first save is not looked at, so the printer-items file is written even when
// the model names no default settings file.
void SaveDeviceSetupIfAsked(SettingsSession* s) {
  if (!ReadSaveDeviceSetup(s)) return;
  SaveDeviceSetupToDefaultRst(s);
  SavePrinterItemsFile(s, nullptr, FileFlag::LanguageRead);
}

}  // namespace hlcs::ui
