// The bidirectional state in the printer's data: the "BidiFlag" and "BidiFunc" values.
#include "storage/bidi_flag.h"

#include "storage/printer_data.h"
#include "win/spooler.h"

namespace hlcs::core {
namespace {

// Reads and writes two printer-data values through the spooler: a four-byte flag word, of which
// bit 0 is tested, and a single byte. Nothing is cached here, so each call reaches the spooler,
// and any failure comes back as 0.
constexpr char16_t kBidiFlag[] = u"BidiFlag";
constexpr char16_t kBidiFunc[] = u"BidiFunc";

}  // namespace

int IsPrinterBidiFlagBit0(HANDLE printer, SettingsSession*) {
  uint32_t flag = 0;
  DWORD type = 0, needed = 0;
  // The size is checked because a shorter stored value would also read successfully and fill only
  // part of the flag.
  return GetPrinterDataW(printer, const_cast<LPWSTR>(kBidiFlag), &type, reinterpret_cast<LPBYTE>(&flag), 4,
                         &needed) == ERROR_SUCCESS &&
                 needed == 4 && (flag & 1)
             ? 1
             : 0;
}

int WritePrinterBidiFlag(HANDLE printer, uint32_t value, SettingsSession*) {
  return SetPrinterDataBinary(printer, &value, 4, kBidiFlag) ? 1 : 0;
}

int WritePrinterBidiFunc(HANDLE printer, uint32_t value, SettingsSession*) {
  // Higher bits are dropped: 0x1FF is stored as 0xFF.
  const uint8_t low = static_cast<uint8_t>(value);
  return SetPrinterDataBinary(printer, &low, 1, kBidiFunc) ? 1 : 0;
}

int RewriteBidiFlag(SettingsSession* s) {
  if (!s) return 0;
  uint32_t flag = 0;
  DWORD type = 0, needed = 0;
  // A value that cannot be read ends the test before the write, so the test does not create a
  // missing value.
  if (GetPrinterDataW(s->printer, const_cast<LPWSTR>(kBidiFlag), &type, reinterpret_cast<LPBYTE>(&flag), 4,
                      &needed) != ERROR_SUCCESS)
    return 0;
  return SetPrinterDataW(s->printer, const_cast<LPWSTR>(kBidiFlag), REG_BINARY, reinterpret_cast<LPBYTE>(&flag), 4) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

}  // namespace hlcs::core
