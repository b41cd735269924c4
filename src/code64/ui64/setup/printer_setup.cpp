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
#include "storage/user_information.h"

namespace hlcs::ui {

using namespace core;

// The DEVMODE pointer belongs to the fetched block, so the answer is taken before the block is
// freed. When no information comes back the answer is 0.
int HasPrinterDevmode(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const int has = info && info->pDevMode;
  FreeMem(info);
  return has;
}

int GetDsPrinterName(HANDLE printer) {
  if (!IsVistaOrLater()) return 0;
  char16_t name[kPrinterNameChars] = {};
  DWORD type = 0, needed = 0;
  // The size given is one character short of the zeroed buffer, so the text stays terminated even
  // if it was stored without an end. A longer name makes the call fail with ERROR_MORE_DATA and
  // gives 0.
  return GetPrinterDataExW(printer, reinterpret_cast<LPCWSTR>(u"DsSpooler"), reinterpret_cast<LPCWSTR>(u"printerName"),
                           &type, reinterpret_cast<LPBYTE>(name), sizeof name - 2, &needed) == ERROR_SUCCESS
             ? 1
             : 0;
}

// The 0 has several meanings: no name, a printer that can't be opened for reading, or one that is
// no connection. The name is copied because OpenPrinterW takes a pointer to writable text.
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

// The information is fetched only when the caller brings none, and only the fetched block is
// freed; info2 stays the caller's.
int WriteHlcsPrinterName(HANDLE printer, const PRINTER_INFO_2W* info2) {
  PRINTER_INFO_2W* fetched = info2 ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  const PRINTER_INFO_2W* info = info2 ? info2 : fetched;
  int ok = 0;
  if (info && info->pPrinterName) {
    // The stored size counts bytes with the terminator: "Lab" has 3 characters, so (3 + 1) * 2 =
    // 8.
    const size_t bytes = (std::char_traits<char16_t>::length(info->pPrinterName) + 1) * sizeof(char16_t);
    ok = SetPrinterDataValue(printer, info->pPrinterName, static_cast<uint32_t>(bytes), REG_SZ, u"HLCSPrinterName");
  }
  FreeMem(fetched);
  return ok;
}



// The value is written from the parameter itself, so size must not exceed the four bytes of a
// DWORD.
int WritePermission(HANDLE printer, DWORD value, DWORD size) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Permission")), REG_DWORD,
                         reinterpret_cast<LPBYTE>(&value), size) == ERROR_SUCCESS
             ? 1
             : 0;
}

int ReadSaveDeviceSetup(SettingsSession*) {
  // Only the low 16 bits count: 0x00010001 is on, 2 is off, and a value that can't be read is off.
  uint32_t value = 0;
  return ReadHklmValue(u"Software\\TALVO\\HlcsDrvCustomSetup", u"SaveDeviceSetup", &value, sizeof value) &&
                 (value & 0xffff) == 1
             ? 1
             : 0;
}

// Without a record or a defaults block nothing is copied or saved. The copy comes first so that
// both saves run with the new defaults in place.
void CopyRecordToDefaults(SettingsSession* s) {
  if (!s || !s->record || !s->work || !s->work->defaults) return;
  std::memcpy(s->work->defaults, s->record, sizeof(SettingsRecord));
  SaveLockDefaultData(s->printer, s);
  SaveDefaultSection(s);
}

int ReadLockInfoBits(HANDLE printer, uint8_t* out, uint32_t settingId) {
  const char16_t* name = settingId == Setting::pdmLock000InfoBitDefault ? u"pdmLock000InfoBit"
                         : settingId == Setting::pdmLock001InfoBitColor ? u"pdmLock001InfoBit"
                                                                        : nullptr;
  // Another id is no lock-bit value: the caller's byte stays as it was.
  if (!out || !name) return 0;
  *out = 0;
  // One byte is read over the zero set above, so a lock value that does not exist reads as no bits
  // set.
  return GetPrinterDataValue(printer, out, 1, name) ? 1 : 0;
}

// The row gives both the length and the value name. A setting without an address in the record or
// without a value name gives 0 and writes nothing.
int WriteFieldToPrinterData(SettingsSession* s, uint32_t settingId) {
  SettingRow* row = FindSettingById(s, settingId);
  const uint8_t* field = GetSettingAddress(s, row);
  if (!field || !row->valueName) return 0;
  return SetPrinterDataBinary(s->printer, field, row->Size(), row->valueName) ? 1 : 0;
}

}  // namespace hlcs::ui
