// The printer-data values hlcsui publishes about the installed driver, the lock data and font-table values, and the
// few machine-wide registry values it keeps.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

int SetPrinterDataString(HANDLE printer, const char16_t* text, uint32_t size, const char16_t* valueName);
int WriteDriverFileNames(HANDLE printer, SettingsSession* s);
int GetDriverGraphicsFileName(HANDLE printer, char16_t* buffer, uint32_t capacity, SettingsSession* s);
int WriteDriverGRFileName(SettingsSession* s);
int WriteDriverEDFileName(SettingsSession* s);
int WriteTCapability(HANDLE printer, DWORD value);
int WriteDriverNameValue(HANDLE printer, const PRINTER_INFO_2W* info2);
// ReadHlcsPrinterName - into the buffer (kPrinterNameChars characters) or, without one, the session's work-area name
// buffer.
int ReadHlcsPrinterName(HANDLE printer, char16_t* buffer, SettingsSession* s);
int ReadHlcsPrinterNameInto(HANDLE printer, char16_t* buffer);
int ReadPrinterBidiExFlag(HANDLE printer, uint32_t* out, SettingsSession* s);
int IsPrinterBidiExFlagBit0(HANDLE printer, SettingsSession* s);
int WritePrinterBidiExFlag(HANDLE printer, uint32_t value, SettingsSession* s);
int LoadDefaultFontTable(HANDLE printer, SettingsSession* s);
int DeleteFontTableData(HANDLE printer);
int SaveChangedFontLists(HANDLE printer, SettingsSession* s);
int SaveStoredSettingsAndChangedFonts(HANDLE printer, SettingsSession* s);
int SavePrinterFontLists(HANDLE printer, SettingsSession* s);
int SaveStoredSettingsAndFonts(HANDLE printer, SettingsSession* s);
int SaveFontSubstitutionIfMissing(HANDLE printer, SettingsSession* s);
int WriteHklmValue(const char16_t* key, const char16_t* name, const void* data, uint32_t size, DWORD type);
int WriteHlcsDrvValue(const char16_t* name, const char16_t* text, uint32_t size);
// ReadHlcsDrvValue - a value of the driver's machine key into buffer (size in bytes): 1 or 0.
int ReadHlcsDrvValue(const char16_t* name, void* buffer, uint32_t size);
int WritePrintLogDefaults(SettingsSession* s);
int WriteLogFileName(int flag, SettingsSession* s);
// ReplaceBrackets - '[' and ']' become ',' in place; the text (none stays none).
char16_t* ReplaceBrackets(char16_t* text);
int HasEnabledOptionValue(SettingsSession* s, uint32_t modelKey);

}  // namespace hlcs::ui
