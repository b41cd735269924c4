// Settings derived from others: paper sizes in dots, resolution words, public duplex and media type.
#include "rules/paper_sync.h"

#include <cstddef>
#include <utility>

#include "base/units.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/model_queries.h"
#include "rules/public_acceptance.h"
#include "rules/validation.h"
#include "win/devmode.h"

namespace hlcs::core {

namespace {

constexpr int16_t kLandscape = 2;

// Public fields of the DEVMODE argument (the record's first 220 bytes).
int16_t LoadShort(const SettingsRecord* dm, size_t off) { return static_cast<int16_t>(LoadU16(dm, off)); }
void StoreShort(SettingsRecord* dm, size_t off, int32_t v) { StoreU16(dm, off, static_cast<uint16_t>(v)); }
bool IsLandscape(const SettingsRecord* dm) { return LoadShort(dm, offsetof(DEVMODEW, dmOrientation)) == kLandscape; }
void SetFields(SettingsRecord* dm, uint32_t bits) {
  StoreU32(dm, offsetof(DEVMODEW, dmFields), LoadU32(dm, offsetof(DEVMODEW, dmFields)) | bits);
}
void ClearFields(SettingsRecord* dm, uint32_t bits) {
  StoreU32(dm, offsetof(DEVMODEW, dmFields), LoadU32(dm, offsetof(DEVMODEW, dmFields)) & ~bits);
}
void StorePaperSize(SettingsRecord* dm, int32_t length, int32_t width) {
  StoreShort(dm, offsetof(DEVMODEW, dmPaperLength), length);
  StoreShort(dm, offsetof(DEVMODEW, dmPaperWidth), width);
}

// WriteSixDots - extent length and width, printable length and width, offsets, from the first id on.
void WriteSixDots(SettingsSession* s, uint32_t first, uint32_t length, uint32_t width, uint32_t printLength,
                  uint32_t printWidth, uint32_t left, uint32_t top) {
  SetSetting(s, first, length);
  SetSetting(s, first + 1, width);
  SetSetting(s, first + 2, printLength);
  SetSetting(s, first + 3, printWidth);
  SetSetting(s, first + 4, left);
  SetSetting(s, first + 5, top);
}

// ModelPaperCode - the model code of a paper code through the value-code list of a setting.
uint32_t ModelPaperCode(SettingsSession* s, uint32_t settingId, uint32_t code) {
  const SettingRow* row = FindSettingById(s, settingId);
  return row ? MapValueToCode(s, row, code) : code;
}

// The printable rectangle's left and top edges (0 without printable-area data) and its extents, in the
// unsigned dot arithmetic of the dot settings.
uint32_t Left(const RECT& area) { return static_cast<uint32_t>(area.left); }
uint32_t Top(const RECT& area) { return static_cast<uint32_t>(area.top); }
uint32_t PrintLength(const RECT& area) { return static_cast<uint32_t>(area.bottom) - Top(area); }
uint32_t PrintWidth(const RECT& area) { return static_cast<uint32_t>(area.right) - Left(area); }

// ClampToCustomLimits - a custom width (916) or length (917) in 1/1200 inch held within the model's limits,
// compared in the user's unit.
uint32_t ClampToCustomLimits(SettingsSession* s, uint32_t limitId, uint32_t value) {
  uint32_t minimum = 0, maximum = 0;
  if (!GetCustomSizeLimits(s, limitId, &minimum, &maximum)) return value;
  const uint32_t user = GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(value));
  if (user < minimum) return SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(minimum));
  if (user > maximum) return SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(maximum));
  return value;
}

// LoadCustomEntry - the custom sizes loaded, the code's entry filled and copied into the edit fields;
// the entry, or none when the table cannot be had.
const CustomSizeEntry* LoadCustomEntry(SettingsSession* s, uint32_t code) {
  SyncCustomSizes(s);
  const int n = CustomSizeIndexOfCode(s, code);
  CopyFreeSizeToSlot(s, code, n);
  CustomSizeToSettings(s, n);
  CustomSizeEntry* table = GetCustomSizeTable(s);
  return table ? &table[n] : nullptr;
}

// ApplyCustomSourcePaper - the source dots and public size of a model custom-size code.
void ApplyCustomSourcePaper(SettingsSession* s, uint32_t code, SettingsRecord* dm, int oriented, const RECT& area) {
  const CoreVariant& variant = CurrentVariant();
  const CustomSizeEntry* entry = LoadCustomEntry(s, code);
  const uint32_t r = static_cast<uint32_t>(GetSetting(s, Setting::pdmDstResolutionW));
  uint32_t length = entry ? static_cast<uint32_t>(entry->length) : 0;
  uint32_t width = entry ? static_cast<uint32_t>(entry->width) : 0;

  // The size used is held within the model's limits; the entry itself keeps what the user gave.
  width = ClampToCustomLimits(s, Setting::wdmFreeSizeWidth, width);
  length = ClampToCustomLimits(s, Setting::wdmFreeSizeLength, length);

  // Landscape pages turn the size: on request, and always where the public paper lies as the page does.
  // Unless the library keeps it turned, it is turned back before the public fields are written.
  const bool turn = IsLandscape(dm) && (variant.paperInPageOrientation || oriented);
  if (turn) std::swap(length, width);
  const bool oversize = length > kOversizeLimit || width > kOversizeLimit;
  SetSetting(s, Setting::pdmFuncSelectFreeShortOver, oversize ? 1 : 0);
  const uint32_t lengthDots = Inch1200ToDots(length, r), widthDots = Inch1200ToDots(width, r);
  WriteSixDots(s, Setting::pdmSrcPaperLengthDot, lengthDots, widthDots, lengthDots - 2 * Top(area),
               widthDots - 2 * Left(area), Left(area), Top(area));
  if (turn && !variant.publicPaperKeepsTurn) std::swap(length, width);

  // A size beyond the public fields is carried in dots only.
  if (oversize) {
    StorePaperSize(dm, 0, 0);
    ClearFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH);
    return;
  }
  PaperInchDevmodeParameter block{reinterpret_cast<DEVMODEW*>(dm->bytes), 0};
  NotifyModules(s, ModuleEvent::PublicPaperSize, &block);
  if (block.handled == 0)
    StorePaperSize(dm, static_cast<int32_t>(ConvertDotsToUser(kUnitTenthMm, length, kInch1200)),
                   static_cast<int32_t>(ConvertDotsToUser(kUnitTenthMm, width, kInch1200)));
  SetFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH);
}

// CopySourceDotsToOutput - the six source dot values (40-45) into the output ones (47-52), unchanged.
void CopySourceDotsToOutput(SettingsSession* s) {
  for (uint32_t i = 0; i < 6; ++i)
    SetSetting(s, Setting::pdmDstPaperLengthDot + i, GetSetting(s, Setting::pdmSrcPaperLengthDot + i));
}

}  // namespace

void SyncDuplexFromSettings(SettingsSession* s, SettingsRecord* dm) {
  if (!dm || !s) return;
  const size_t duplexOff = offsetof(DEVMODEW, dmDuplex);
  if (!GetSetting(s, Setting::pdmFuncSelectDuplex)) {
    StoreShort(dm, duplexOff, DMDUP_SIMPLEX);
    return;
  }
  const int16_t current = LoadShort(dm, duplexOff);
  if (GetSetting(s, Setting::wdmCustomFunc0) && current != DMDUP_VERTICAL && current != DMDUP_HORIZONTAL) return;
  const auto type = static_cast<int32_t>(GetSetting(s, Setting::pdmDuplexType));
  const bool landscape = IsLandscape(dm);
  int16_t duplex;
  if (type == 0)
    duplex = DMDUP_SIMPLEX;
  else if (IsAllowedValueByIndex(ValueList::ShortEdgeDuplexTypes, type))
    duplex = landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
  else
    duplex = landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
  StoreShort(dm, duplexOff, duplex);
}

void SyncMediaTypeFromSettings(SettingsSession* s, SettingsRecord* dm) {
  if (!dm || !s) return;
  StoreU32(dm, offsetof(DEVMODEW, dmMediaType), static_cast<uint32_t>(GetSetting(s, Setting::pdmMediaType)));
}

void SyncResolutionFromPrintQuality(SettingsSession* s, SettingsRecord* dm) {
  if (!dm || !s) return;
  const int32_t r = GetPrintQualitySetting(s);
  WriteYResolution(s, r);
  WriteDstResolutionW(s, r);
  WriteDstResolutionH(s, r);
  SetDefaultPrintMacro(s, r);
}

void SyncResolutionFromDeviceSetting(SettingsSession* s, SettingsRecord* dm) {
  if (!dm || !s) return;
  const int32_t r = GetDstResolutionW(s);
  WriteDstResolutionH(s, r);
  WritePrintQuality(s, r);
  WriteYResolution(s, r);
}

void SyncSourcePaperDots(SettingsSession* s, SettingsRecord* dm) {
  if (!dm || !s) return;
  const auto r = static_cast<uint32_t>(GetPrintQualitySetting(s));
  RECT area{};
  GetPrintableArea(s, &area, nullptr, ModelPaperCode(s, Setting::dmPaperSize, kPaperUserSize));
  const auto length = static_cast<uint32_t>(LoadShort(dm, offsetof(DEVMODEW, dmPaperLength)));
  const auto width = static_cast<uint32_t>(LoadShort(dm, offsetof(DEVMODEW, dmPaperWidth)));
  const uint32_t lengthDots = ConvertUserToDots(kUnitTenthMm, length, r);
  const uint32_t widthDots = ConvertUserToDots(kUnitTenthMm, width, r);
  WriteSixDots(s, Setting::pdmSrcPaperLengthDot, lengthDots, widthDots, lengthDots - 2 * Top(area),
               widthDots - 2 * Left(area), Left(area), Top(area));
}

void ApplySourcePaper(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm) {
  ApplySourcePaperEx(s, code, settingId, dm, 0);
}

void ApplySourcePaperOriented(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm) {
  ApplySourcePaperEx(s, code, settingId, dm, 1);
}

// ApplySourcePaperEx - the source dots (40-45) of a paper code and the public size fields. A paper the model
// does not offer, or one without printable-area data, leaves the dots and dmFields as they were.
void ApplySourcePaperEx(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm, int oriented) {
  if (!s || !s->work || !dm) return;
  RECT area{};
  SIZE extent{};
  const int known = GetPrintableArea(s, &area, &extent, ModelPaperCode(s, settingId, code));
  SetSetting(s, Setting::pdmFuncSelectFreeShortOver, 0);

  if (IsModelCustomSizeCode(s, code)) {
    ApplyCustomSourcePaper(s, code, dm, oriented, area);
  } else {
    if (IsValueOfferedByModel(s, Setting::dmPaperSize, static_cast<int32_t>(code)) != 1 || !known) return;
    WriteSixDots(s, Setting::pdmSrcPaperLengthDot, static_cast<uint32_t>(extent.cy), static_cast<uint32_t>(extent.cx),
                 PrintLength(area), PrintWidth(area), Left(area), Top(area));
    SIZE size{};
    if (GetModelPaperSize(s, &size, 0)) StorePaperSize(dm, size.cy, size.cx);
    ClearFields(dm, DM_PAPERLENGTH | DM_PAPERWIDTH);
  }
  SetFields(dm, DM_PAPERSIZE);
}

void ApplyOutputPaper(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm) {
  ApplyOutputPaperEx(s, code, settingId, dm, 0);
}

void ApplyOutputPaperOriented(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm) {
  ApplyOutputPaperEx(s, code, settingId, dm, 1);
}

// ApplyOutputPaperEx - the output dots and the output extent of a paper code; kPaperSameAsSource stands
// for the source paper. A paper the model does not offer, or one without printable area, leaves the dots.
void ApplyOutputPaperEx(SettingsSession* s, uint32_t code, uint32_t settingId, SettingsRecord* dm, int oriented) {
  if (!s || !s->work || !dm) return;
  const CoreVariant& variant = CurrentVariant();
  SIZE outExtent{};
  if (GetOutputPaperExtent(s, &outExtent)) {
    SetSetting(s, Setting::pdmDstPaperLengthMM, static_cast<uint32_t>(outExtent.cy));
    SetSetting(s, Setting::pdmDstPaperWidthMM, static_cast<uint32_t>(outExtent.cx));
  }

  // The same size as the source paper: a custom source paper keeps its source dots as they are.
  if (code == kPaperSameAsSource) {
    code = static_cast<uint16_t>(LoadShort(dm, offsetof(DEVMODEW, dmPaperSize)));
    const bool custom = IsModelCustomSizeCode(s, code) != 0;
    if (variant.sameSizeOutputCopiesSourceDots) {
      CopySourceDotsToOutput(s);
      if (custom) LoadCustomEntry(s, code);
      return;
    }
    if (custom) {
      CopySourceDotsToOutput(s);
      return;
    }
  }

  const SettingRow* row = FindSettingById(s, settingId);
  const uint32_t modelCode = row && IsValueSelectable(s, row, code) ? MapValueToCode(s, row, code)
                                                                    : ModelPaperCode(s, Setting::dmPaperSize, code);
  RECT area{};
  SIZE extent{};
  const int known = GetPrintableArea(s, &area, &extent, modelCode);

  if (IsModelCustomSizeCode(s, code)) {
    const CustomSizeEntry* entry = LoadCustomEntry(s, code);
    uint32_t length = entry ? static_cast<uint32_t>(entry->length) : 0;
    uint32_t width = entry ? static_cast<uint32_t>(entry->width) : 0;
    // Where the public paper lies as the page does, the entry's own orientation turns it.
    const bool turn =
        variant.paperInPageOrientation ? entry && entry->orientation == kLandscape : oriented && IsLandscape(dm);
    if (turn) std::swap(length, width);
    const auto x = static_cast<uint32_t>(GetSetting(s, Setting::pdmDstResolutionW));
    const auto y = static_cast<uint32_t>(GetSetting(s, Setting::pdmDstResolutionH));
    const uint32_t lengthDots = Inch1200ToDots(length, y), widthDots = Inch1200ToDots(width, x);
    SetSetting(s, Setting::pdmDstPaperLengthDot, lengthDots);
    SetSetting(s, Setting::pdmDstPaperWidthDot, widthDots);
    SetSetting(s, Setting::pdmDstPaperPrnLengthDot, lengthDots - 2 * Top(area));
    SetSetting(s, Setting::pdmDstPaperPrnWidthDot, widthDots - 2 * Left(area));
  } else {
    if (IsValueOfferedByModel(s, Setting::dmPaperSize, static_cast<int32_t>(code)) != 1 || !known) return;
    SetSetting(s, Setting::pdmDstPaperLengthDot, static_cast<uint32_t>(extent.cy));
    SetSetting(s, Setting::pdmDstPaperWidthDot, static_cast<uint32_t>(extent.cx));
    SetSetting(s, Setting::pdmDstPaperPrnLengthDot, PrintLength(area));
    SetSetting(s, Setting::pdmDstPaperPrnWidthDot, PrintWidth(area));
  }
  SetSetting(s, Setting::pdmDstXOffset, Left(area));
  SetSetting(s, Setting::pdmDstYOffset, Top(area));
}

int32_t GetPrintQualitySetting(const SettingsSession* s) {
  return static_cast<int16_t>(GetSetting(s, Setting::dmPrintQuality));
}
int32_t GetDstResolutionW(const SettingsSession* s) {
  return static_cast<int16_t>(GetSetting(s, Setting::pdmDstResolutionW));
}
int32_t GetDstResolutionH(const SettingsSession* s) {
  return static_cast<int16_t>(GetSetting(s, Setting::pdmDstResolutionH));
}

void WritePrintQuality(SettingsSession* s, int32_t value) {
  WriteSetting(s, FindSettingById(s, Setting::dmPrintQuality), static_cast<uint32_t>(value));
}
void WriteYResolution(SettingsSession* s, int32_t value) {
  WriteSetting(s, FindSettingById(s, Setting::dmYResolution), static_cast<uint32_t>(value));
}
void WriteDstResolutionW(SettingsSession* s, int32_t value) {
  WriteSetting(s, FindSettingById(s, Setting::pdmDstResolutionW), static_cast<uint32_t>(value));
}
void WriteDstResolutionH(SettingsSession* s, int32_t value) {
  WriteSetting(s, FindSettingById(s, Setting::pdmDstResolutionH), static_cast<uint32_t>(value));
}

int GetForcedResolution(const SettingsSession*) { return 0; }

}  // namespace hlcs::core
