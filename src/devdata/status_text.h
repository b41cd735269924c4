// Status texts, guidance messages and device names in the selected language.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"
#include "status_select.h"

namespace lumdat {

constexpr uint32_t kStatusTextRoom = 1024;
constexpr uint32_t kDeviceNameRoom = 256;

// The process-wide language id (0x0400 until a language is chosen).
LANGID CurrentLanguage();
// SelectLanguage - chooses the language by its two-letter code; false for an unknown code.
bool SelectLanguage(const char* code);
// The language id of a code ("EN", "jp", ...), or 0 when unknown.
LANGID LanguageOfCode(const char* code);

// LoadLocalizedString - string id of the module's resources in the selected language, converted
// with that language's ANSI code page into buf (room bytes, always NUL-terminated).
DWORD LoadLocalizedString(uint32_t id, char* buf, size_t room);

// Tables from status codes to string ids.
enum TextTableKey { kTableMain, kTableAlert, kTablePaperSources, kTableOutputTrays, kTableCovers };
struct StringIdRow {
  int32_t code;
  uint32_t id;
};
struct StringIdTable {
  const StringIdRow* rows;
  size_t count;
};
// FindStringIdTable - the table of a key and text kind, or null.
const StringIdTable* FindStringIdTable(TextTableKey key, uint32_t textKind);
DWORD LookupStatusText(const StringIdTable* table, int32_t code, char* buf, size_t room);

DWORD BuildStatusString(const StatusContext& ctx, uint32_t textKind, char* buf, size_t room);
// LookupDeviceName - name kind 1 tray, 2 bin (key: text, marker 0x97), 3 option (key: int32*, marker 0x96).
DWORD LookupDeviceName(uint32_t nameKind, const void* key, uint32_t marker, char* buf, size_t room);

// Names and device codes shared with the record conversions.
struct NameRow {
  const char* name;
  uint32_t id;     // string id
  int32_t code;    // tray or bin code
};
extern const NameRow kTrayNameRows[];
extern const size_t kTrayNameCount;
extern const NameRow kBinNameRows[];
extern const size_t kBinNameCount;
struct DeviceOptionRow {
  int32_t option;
  uint16_t device;
  uint32_t id;  // 0: no name
};
extern const DeviceOptionRow kDeviceOptionRows[];
extern const size_t kDeviceOptionCount;

}  // namespace lumdat
