// Printer-data utilities: typed reads and writes of printer data, the help file name, the companion
// applications in the machine registry and the printer's stored DEVMODE.
#include "storage/printer_data.h"

#include <cstring>
#include <iterator>

#include "base/memory.h"
#include "storage/platform_services.h"
#include "storage/printer_data_snapshot.h"
#include "storage/printer_info.h"
#include "win/spooler.h"

namespace hlcs::core {
namespace {

struct CompanionKey {
  int selector;
  const char16_t* key;
  const char16_t* value;
};
constexpr CompanionKey kCompanions[] = {
    {kCompanionGatherDesk, u"Software\\TALVO\\WorkMosaic\\GatherDesk", u"INSTALL_COUNT"},
    {kCompanionPreview, u"Software\\TALVO\\WorkMosaic\\Preview", u"VERSION"},
};

}  // namespace

bool GetPrinterDataValue(HANDLE printer, void* buffer, uint32_t size, const char16_t* valueName) {
  if (!printer || !buffer || size == 0 || !valueName) return false;
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size, &needed) ==
         ERROR_SUCCESS;
}

bool SetPrinterDataBinary(HANDLE printer, const void* data, uint32_t size, const char16_t* valueName) {
  return SetPrinterDataValue(printer, data, size, REG_BINARY, valueName);
}

bool SetPrinterDataValue(HANDLE printer, const void* data, uint32_t size, uint32_t type, const char16_t* valueName) {
  if (!printer || !data || !valueName) return false;
  PrinterDataSnapshot::Changed();
  return SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                         static_cast<LPBYTE>(const_cast<void*>(data)), size) == ERROR_SUCCESS;
}

int GetHelpFileName(const SettingsSession* s, char16_t* buffer, uint32_t size) {
  if (!buffer || size < sizeof(char16_t) || !s) return 0;
  // Room for a terminator is kept whatever the stored value holds.
  uint32_t bytes = (size / sizeof(char16_t) - 1) * sizeof(char16_t);
  std::memset(buffer, 0, (size / sizeof(char16_t)) * sizeof(char16_t));
  if (bytes == 0 || !GetPrinterDataValue(s->printer, buffer, bytes, u"HelpFileName")) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

int ReadHklmValue(const char16_t* key, const char16_t* valueName, void* buffer, uint32_t size) {
  if (!key || !buffer) return 0;
  HKEY h = nullptr;
  if (RegOpenKeyW(HKEY_LOCAL_MACHINE, key, &h) != ERROR_SUCCESS) return 0;
  DWORD bytes = size;
  LONG rc = RegQueryValueExW(h, valueName, nullptr, nullptr, static_cast<LPBYTE>(buffer), &bytes);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

int IsCompanionToolInstalled(const SettingsSession* s, int selector) {
  for (size_t i = 0; i < std::size(kCompanions); ++i) {
    const CompanionKey& c = kCompanions[i];
    if (c.selector != selector) continue;
    // The registry is asked once while the session is in use.
    static_assert(std::size(kCompanions) <= sizeof(SessionWorkArea::companionAnswer));
    uint8_t* known = s && s->work ? &s->work->companionAnswer[i] : nullptr;
    if (known && *known) return *known == 2;
    uint32_t value = 0;
    int answer = ReadHklmValue(c.key, c.value, &value, sizeof(uint32_t)) && value != 0;
    if (known) *known = answer ? 2 : 1;
    return answer;
  }
  return 0;
}

bool LoadDevmodeFromPrinterInfo(SettingsSession* s) {
  if (!s || !s->record) return false;
  // The facts the open in progress fetched, else the spooler's.
  const PRINTER_INFO_2W* opened = s->work ? s->work->openPrinterInfo : nullptr;
  auto* fetched = opened ? nullptr : static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(s->printer, 2));
  const PRINTER_INFO_2W* info = opened ? opened : fetched;
  if (!info) return false;
  bool result = false;
  const DEVMODEW* dm = info->pDevMode;
  // dmSize 220 implies the known version 0x0401; only a whole public and private part is taken.
  if (dm && dm->dmSize == kPublicDevmodeSize && dm->dmDriverExtra == kPrivateDevmodeSize) {
    std::memcpy(s->record->bytes, dm, kDevmodeSize);
    RestampBlockBases(s->record);
    result = IsSettingsRecordCompatible(s->record) != 0;
  }
  FreeMem(fetched);
  return result;
}

}  // namespace hlcs::core
