// Facts the core reads from the model image that are not rules: resource library, paper geometry, font lists.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::core {

// Records handed out by the font queries (GlobalAlloc, zero-filled; the caller frees them with GlobalFree).
struct DeviceFontRecord {
  int32_t id;
  char16_t name[32];
};
static_assert(sizeof(DeviceFontRecord) == 68);
struct FontSubstitutionRecord {
  char16_t from[32];
  char16_t to[32];
};
static_assert(sizeof(FontSubstitutionRecord) == 128);

// GetUiResDllName - the model's resource-library name (owned by the image), or none.
const char16_t* GetUiResDllName(const SettingsSession* s);

// GetPrintableAreaEx - the printable rectangle and the two extents of a paper code at the current resolution
// and orientation; a row given only for the other orientation is rotated. 1 when a row matched, else 0
// (outputs untouched). GetPrintableArea forwards to it.
int GetPrintableAreaEx(const SettingsSession* s, RECT* area, SIZE* extents, uint32_t paperCode);
int GetPrintableArea(const SettingsSession* s, RECT* area, SIZE* extents, uint32_t paperCode);

// Paper sizes in tenths of a millimetre; cx width, cy length. 1 when answered, else 0 (output untouched).
// GetModelPaperSize - the model size of the paper code of setting id (0: the paper item's own setting),
// swapped in landscape.
int GetModelPaperSize(const SettingsSession* s, SIZE* size, uint32_t id);
int GetCurrentPaperExtent(SettingsSession* s, SIZE* size);
int GetOutputPaperExtent(SettingsSession* s, SIZE* size);
// GetCustomPaperExtent - the size of a custom or user paper code, for the current paper (flag 1) or the
// output paper (flag 0); always 1.
int GetCustomPaperExtent(SettingsSession* s, SIZE* size, uint32_t code, int forCurrentPaper);
int GetCustomPaperExtentForPaper(SettingsSession* s, SIZE* size, uint32_t code);
int GetCustomPaperExtentForOutput(SettingsSession* s, SIZE* size, uint32_t code);
// IsCustomOrUserPaperCode - 1 for the paper user size, the custom-size slots and the print user size.
int IsCustomOrUserPaperCode(uint32_t code);

// MatchPaperBySize - the stored value of the first offered model paper whose size fits width x length (either
// way round); with tolerance the given size may exceed the model's by up to 17 tenths of a millimetre. 0: none.
uint32_t MatchPaperBySize(const SettingsSession* s, int32_t width, int32_t length, int tolerance);

// Font lists: an array of count records, or none (count 0) for an empty list or a failed allocation.
DeviceFontRecord* GetDeviceFontList(const SettingsSession* s, int32_t* count);
DeviceFontRecord* GetFontCartridgeList(const SettingsSession* s, int32_t* count);
// GetFontSubstitutionTable - the pairs of the first FontTbl option that has any; none leaves count as it was.
FontSubstitutionRecord* GetFontSubstitutionTable(const SettingsSession* s, int32_t* count);

}  // namespace hlcs::core
