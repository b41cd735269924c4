// The printer set-up services of the entry points and sheets. The set-up work of installation, first use, rename,
// server settings, bidirectional state, job code and stored settings answers here as far as the sheets need now.
#include "setup/printer_setup.h"

#include <cstring>
#include <string>

#include "base/memory.h"
#include "core_variant.h"
#include "devmode/locked_defaults.h"
#include "devmode/public_devmode.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "session/session_open.h"
#include "setup/entry_helpers.h"
#include "storage/global_mutex.h"
#include "storage/printer_data.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

int HasPrinterDevmode(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const int has = info && info->pDevMode;
  FreeMem(info);
  return has;
}

int GetDsPrinterName(HANDLE printer) {
  if (!IsVistaOrLater()) return 0;
  char16_t name[261] = {};
  DWORD type = 0, needed = 0;
  return GetPrinterDataExW(printer, reinterpret_cast<LPCWSTR>(u"DsSpooler"), reinterpret_cast<LPCWSTR>(u"printerName"),
                           &type, reinterpret_cast<LPBYTE>(name), sizeof name - 2, &needed) == ERROR_SUCCESS
             ? 1
             : 0;
}

int CheckPrinterByName(const char16_t* printerName) {
  if (!printerName) return 0;
  std::u16string name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_READ};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return 0;
  const int connection = IsConnectionPrinterOfHandle(printer);
  ClosePrinter(printer);
  return connection;
}

int WriteHlcsPrinterName(HANDLE printer, const PRINTER_INFO_2W* info2) {
  PRINTER_INFO_2W* fetched = info2 ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W* info = info2 ? info2 : fetched;
  int ok = 0;
  if (info && info->pPrinterName) {
    const size_t bytes = (std::char_traits<char16_t>::length(info->pPrinterName) + 1) * sizeof(char16_t);
    ok = SetPrinterDataValue(printer, info->pPrinterName, static_cast<uint32_t>(bytes), REG_SZ, u"HLCSPrinterName");
  }
  FreeMem(fetched);
  return ok;
}



int WritePermission(HANDLE printer, DWORD value, DWORD size) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Permission")), REG_DWORD,
                         reinterpret_cast<LPBYTE>(&value), size) == ERROR_SUCCESS
             ? 1
             : 0;
}

int ReadSaveDeviceSetup(SettingsSession*) {
  uint32_t value = 0;
  return ReadHklmValue(u"Software\\TALVO\\HlcsDrvCustomSetup", u"SaveDeviceSetup", &value, sizeof value) &&
                 (value & 0xffff) == 1
             ? 1
             : 0;
}

void CopyRecordToDefaults(SettingsSession* s) {
  if (!s || !s->record || !s->work || !s->work->defaults) return;
  std::memcpy(s->work->defaults, s->record, sizeof(SettingsRecord));
  // TODO: the locked default is also saved to printer data (SaveLockDefaultData) with the stored settings.
  SaveDefaultSection(s);
}

int ReadLockInfoBits(HANDLE printer, uint8_t* out, uint32_t settingId) {
  if (!out) return 0;
  *out = 0;
  const char16_t* name = settingId == Setting::pdmLock000InfoBitDefault ? u"pdmLock000InfoBit"
                         : settingId == Setting::pdmLock001InfoBitColor ? u"pdmLock001InfoBit"
                                                                        : nullptr;
  return name && GetPrinterDataValue(printer, out, 1, name) ? 1 : 0;
}

int WriteFieldToPrinterData(SettingsSession* s, uint32_t settingId) {
  SettingRow* row = FindSettingById(s, settingId);
  const uint8_t* field = GetSettingAddress(s, row);
  if (!field || !row->valueName) return 0;
  return SetPrinterDataBinary(s->printer, field, row->Size(), row->valueName) ? 1 : 0;
}

// TODO: the printer's stored device settings (printer data, settings INI) are loaded and saved by the stored
// settings; until then a sheet opens on the printer's DEVMODE, and the device sheet saves its record as the
// printer's DEVMODE.
int LoadDeviceSettingsOnOpen(SettingsSession*) { return 1; }
int SaveStoredSettings(SettingsSession* s, int, uint32_t) {
  LibrarySessionState* state = SessionState(s);
  if (!s || !s->record || !state || state->sheetKind != kSheetDevice) return 1;
  PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(s->record->bytes)};
  return SetPrinterW(s->printer, 8, reinterpret_cast<LPBYTE>(&info), 0) ? 1 : 0;
}
int SavePrinterDataSettings(HANDLE, SettingsSession*) { return 1; }

// The core frees a record's font lists with the record; a rebuilt record starts without lists.
void FreeFontLists(SettingsSession*) {}

// TODO: the print-notification library's support comes with the print notification of the feature modules.
void LoadPrintNotificationSupport(SettingsSession*, int) {}

}  // namespace hlcs::ui
