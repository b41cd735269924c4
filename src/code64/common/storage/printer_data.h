// Printer-data utilities: typed printer-data reads and writes, the help file name, companion
// applications, one machine-registry value and the printer's stored DEVMODE.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// GetPrinterDataValue - true when the printer data value reads into the buffer (whatever its type).
bool GetPrinterDataValue(HANDLE printer, void* buffer, uint32_t size, const char16_t* valueName);
// SetPrinterDataBinary - writes the value as REG_BINARY.
bool SetPrinterDataBinary(HANDLE printer, const void* data, uint32_t size, const char16_t* valueName);
// SetPrinterDataValue - writes the value with the given type.
bool SetPrinterDataValue(HANDLE printer, const void* data, uint32_t size, uint32_t type, const char16_t* valueName);
// GetHelpFileName - printer data "HelpFileName" into buffer (size in bytes), always terminated: 1 or 0.
int GetHelpFileName(const SettingsSession* s, char16_t* buffer, uint32_t size);
// ReadHklmValue - a value of a key under HKEY_LOCAL_MACHINE into buffer (size in bytes): 1 or 0.
int ReadHklmValue(const char16_t* key, const char16_t* valueName, void* buffer, uint32_t size);
// The companion tools IsCompanionToolInstalled knows: the gathering desk (pdmGDInstalled) and the preview
// (pdmZEInstalled).
enum : int { kCompanionGatherDesk = 2, kCompanionPreview = 8 };
// IsCompanionToolInstalled - 1 when the companion's 32-bit value is present and not 0.
int IsCompanionToolInstalled(const SettingsSession* s, int selector);
// LoadDevmodeFromPrinterInfo - copies the printer's stored 1,236-byte DEVMODE over the current record.
bool LoadDevmodeFromPrinterInfo(SettingsSession* s);

}  // namespace hlcs::core
