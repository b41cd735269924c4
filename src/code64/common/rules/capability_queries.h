// Capability queries: the bins, papers, sizes, extents, ranges, resolutions and option values a printer
// model offers, as the device-capabilities worker and the application interface ask for them.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// List queries answer the number of entries, or -1 when the model does not support the query or an entry
// cannot be formed. A buffer of none asks for the count alone; a caller that passes a buffer has asked for
// the count first and gives room for that many entries (of the entry width, for names). Entries follow the
// order of the item's options; hidden options are left out where stated, and not counted.

// EnumBins - the bin numbers of the paper-source item's options that are not hidden.
int EnumBins(SettingsSession* s, uint16_t* bins);
// EnumBinNames - their names, one zero-filled entry of width characters each.
int EnumBinNames(SettingsSession* s, char16_t* names, int width);
// GetModelInt16 - the landscape rotation of the model information, in degrees.
int16_t GetModelInt16(const SettingsSession* s);

// EnumPapers - the paper numbers of a paper item: dmPaperSize (hidden options left out), or a PickOne item
// such as pdmOutPaperSize (every option counted).
int EnumPapers(SettingsSession* s, uint16_t* papers, uint32_t id);
// EnumPaperNames - their names, one zero-filled entry of width characters each; a custom size gives its name
// in the session's custom-size table.
int EnumPaperNames(SettingsSession* s, char16_t* names, int width, uint32_t id);
// EnumPaperSizes - the sizes of dmPaperSize's offered papers in tenths of a millimetre, width first; the
// custom and user sizes from the session's custom-size table.
struct PaperSizeEntry {
  int32_t width;
  int32_t length;
};
static_assert(sizeof(PaperSizeEntry) == 8);
int EnumPaperSizes(SettingsSession* s, PaperSizeEntry* sizes, uint32_t id);

// Custom-size extents, in tenths of a millimetre within the custom-size limits.
enum : int { kExtentSmallest = 4, kExtentLargest = 5 };
// GetCustomSizeExtent - the smallest (4) or largest (any other value) custom size as (length << 16) | width;
// also into pair {width, length} when given.
uint32_t GetCustomSizeExtent(const SettingsSession* s, uint16_t* pair, int which);
// GetCustomSizeExtentAlt - the same extent (the largest when largest is non-zero) into 32-bit values; 1.
int GetCustomSizeExtentAlt(const SettingsSession* s, int32_t* pair, int largest);
// GetModelFreeSizeExtents - the model's custom-size extents in 1/1200 inch, {width, length} each; nothing
// when either pair is missing.
void GetModelFreeSizeExtents(const SettingsSession* s, int32_t* minimum, int32_t* maximum);
int32_t GetModelMinFreeWidth(const SettingsSession* s);
int32_t GetModelMinFreeLength(const SettingsSession* s);
int32_t GetModelMaxFreeWidth(const SettingsSession* s);
int32_t GetModelMaxFreeLength(const SettingsSession* s);

// GetMaxCopies - the copies item's maximum, else the model information's.
int GetMaxCopies(SettingsSession* s);
// GetScaleRange - the ranges of pdmScaleH and pdmScaleV, {horizontal, vertical} each; 1, or 0 when either
// item is not Numeric or no output is given.
int GetScaleRange(SettingsSession* s, int16_t* minimum, int16_t* maximum);
// Margin ranges (1/1200 inch) of two settings: each output filled when given; a setting is looked at only
// when one of its outputs is given, and one that is not Numeric gives 0. All outputs none: 0.
int GetMarginFaceRange(SettingsSession* s, int32_t* minOdd, int32_t* maxOdd, int32_t* minEven, int32_t* maxEven);
int GetShiftMarginRange(SettingsSession* s, int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY);
int GetCreepMarginRange(SettingsSession* s, int32_t* minInside, int32_t* maxInside, int32_t* minOutside,
                        int32_t* maxOutside);
// HasDuplexUnit - 1 when the device configuration has a duplex unit.
int HasDuplexUnit(const SettingsSession* s);

// EnumResolutionsEx - the offered resolutions: form 1 one resolution code each, form 0 one {x, y} dpi pair
// each (a run of codes of one square resolution gives one pair). Never fails: without an answer of the
// model, one entry of the default resolution.
enum : int { kResolutionPairs = 0, kResolutionCodes = 1 };
int EnumResolutionsEx(SettingsSession* s, int32_t* entries, int form);
int EnumResolutionCodes(SettingsSession* s, int32_t* codes);

// EnumOptionValuesCore - the public values of a PickOne item's options that are not hidden.
int EnumOptionValuesCore(SettingsSession* s, uint32_t* values, uint32_t id);
int EnumOptionValues(SettingsSession* s, uint32_t* values, uint32_t id);
// EnumOptionValuesOfRow - the user-interface library's form: from the setting's descriptor row, 16-bit values.
int EnumOptionValuesOfRow(SettingsSession* s, uint16_t* values, uint32_t id);

}  // namespace hlcs::core
