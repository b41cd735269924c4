// Capability queries over the model image and the model information: bins, papers, extents, ranges,
// resolutions and option values.
#include "rules/capability_queries.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/units.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/user_units.h"
#include "rules/custom_sizes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/resolution_codes.h"

namespace hlcs::core {

namespace {

constexpr int kNotSupported = -1;
constexpr uint64_t kValueKindSetting = 1;  // a ValueName row of a setting value

uint16_t UiType(ModelItemRef item) { return UiTypeOf(ItemTypeFlags(item)); }
uint16_t OptionCode(const uint8_t* option) { return static_cast<uint16_t>(Load64(option + kOptionValue)); }

// ValueRow - the ValueName row of a setting's option; none when missing or not a setting value.
const ValueName* ValueRow(const SettingsSession* s, uint32_t id, uint16_t code) {
  const ValueName* row = FindSessionValueName(s, id, code);
  return row && row->kind == kValueKindSetting ? row : nullptr;
}

// ListItem - the item of a list query: the image's slot item of the setting with its own setting id, of the
// given type and with options; none otherwise.
ModelItemRef SlotItemOfType(const SettingsSession* s, uint32_t id, uint16_t type) {
  ModelItemRef item = GetItemNode(s, id);
  return item && ItemSettingId(item) && UiType(item) == type && ItemOptions(item) ? item : nullptr;
}
ModelItemRef EffectiveItemOfType(SettingsSession* s, uint32_t id, uint16_t type) {
  ModelItemRef item = GetEffectiveItemNode(s, id);
  return item && UiType(item) == type && ItemOptions(item) ? item : nullptr;
}

// PaperItem - the item of a paper query: dmPaperSize's PickPage slot item, or a PickOne item of another id.
ModelItemRef PaperItem(SettingsSession* s, uint32_t id) {
  return id == Setting::dmPaperSize ? SlotItemOfType(s, id, kTypePickPage) : EffectiveItemOfType(s, id, kTypePickOne);
}

// Entry - entry n of a names buffer, zero-filled; none when no buffer or no width was given.
char16_t* Entry(char16_t* names, int width, int n) {
  if (!names || width <= 0) return nullptr;
  char16_t* entry = names + static_cast<size_t>(n) * static_cast<size_t>(width);
  std::memset(entry, 0, sizeof(char16_t) * static_cast<size_t>(width));
  return entry;
}

LONG TenthMm(int32_t dots) {
  return static_cast<LONG>(ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(dots), kInch1200));
}

intptr_t Info(const SettingsSession* s, ModelSlot::Id slot) { return s && s->modelInfo ? s->modelInfo->Int(slot) : 0; }

// CustomSizeName - the list name of a custom size's entry, from the system code page, cut to width.
void CustomSizeName(SettingsSession* s, uint32_t code, char16_t* entry, int width) {
  const int n = CustomSizeIndexOfCode(s, code);
  CopyFreeSizeToSlot(s, code, n);
  const CustomSizeEntry* table = GetCustomSizeTable(s);
  if (!table) return;
  const char* name = table[n].listName;
  AnsiToWide(name, static_cast<int>(strnlen(name, sizeof table[n].listName)), entry, width);
}

// TwoRanges - the Numeric ranges of two settings into the outputs given.
int TwoRanges(SettingsSession* s, uint32_t first, uint32_t second, int32_t* min1, int32_t* max1, int32_t* min2,
              int32_t* max2) {
  if (!min1 && !max1 && !min2 && !max2) return 0;
  const struct {
    uint32_t id;
    int32_t *minimum, *maximum;
  } sides[] = {{first, min1, max1}, {second, min2, max2}};
  for (const auto& side : sides) {
    if (!side.minimum && !side.maximum) continue;
    if (!ItemNumericRange(GetEffectiveItemNode(s, side.id), side.minimum, side.maximum)) return 0;
  }
  return 1;
}

}  // namespace

int EnumBins(SettingsSession* s, uint16_t* bins) {
  const bool hiddenToo = SendModuleEvent(s, ModuleEvent::BinList, 0) != 0;
  ModelItemRef item = SlotItemOfType(s, Setting::dmDefaultSource, kTypePickSlot);
  if (!item) return kNotSupported;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = ValueRow(s, Setting::dmDefaultSource, OptionCode(o));
    if (!row) return kNotSupported;
    if (!hiddenToo && IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (bins) bins[count] = static_cast<uint16_t>(row->stored);
    ++count;
  }
  return count ? count : kNotSupported;
}

int EnumBinNames(SettingsSession* s, char16_t* names, int width) {
  const bool hiddenToo = SendModuleEvent(s, ModuleEvent::BinList, 0) != 0;
  ModelItemRef item = SlotItemOfType(s, Setting::dmDefaultSource, kTypePickSlot);
  if (!item) return kNotSupported;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    if (!hiddenToo && IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (char16_t* entry = Entry(names, width, count);
        entry && LoadDisplayString(s, OptionCode(o), entry, width) == kDisplayStringNoMemory)
      return kNotSupported;  // a name memory could not make fails the list
    ++count;
  }
  return count ? count : kNotSupported;
}

int16_t GetModelInt16(const SettingsSession* s) { return static_cast<int16_t>(Info(s, ModelSlot::LandscapeRotation)); }

int EnumPapers(SettingsSession* s, uint16_t* papers, uint32_t id) {
  ModelItemRef item = PaperItem(s, id);
  if (!item) return kNotSupported;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = ValueRow(s, id, OptionCode(o));
    if (!row) return kNotSupported;
    if (id == Setting::dmPaperSize && IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (papers) papers[count] = static_cast<uint16_t>(row->stored);
    ++count;
  }
  return count ? count : kNotSupported;
}

int EnumPaperNames(SettingsSession* s, char16_t* names, int width, uint32_t id) {
  ModelItemRef item = PaperItem(s, id);
  if (!item) return kNotSupported;
  SyncCustomSizes(s);
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    if (id == Setting::dmPaperSize && IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (char16_t* entry = Entry(names, width, count)) {
      // Custom sizes go by the user's names; a missing ValueName row does not fail the names.
      const ValueName* row = ValueRow(s, id, OptionCode(o));
      if (row && IsCustomSizeCode(static_cast<uint32_t>(row->stored)))
        CustomSizeName(s, static_cast<uint32_t>(row->stored), entry, width);
      else if (LoadDisplayString(s, OptionCode(o), entry, width) == kDisplayStringNoMemory)
        return kNotSupported;  // a name memory could not make fails the list
    }
    ++count;
  }
  return count ? count : kNotSupported;
}

int EnumPaperSizes(SettingsSession* s, PaperSizeEntry* sizes, uint32_t id) {
  ModelItemRef item = id == Setting::dmPaperSize ? PaperItem(s, id) : nullptr;
  if (!item) return kNotSupported;
  SyncCustomSizes(s);
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    if (IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (sizes) {
      const ValueName* row = ValueRow(s, id, OptionCode(o));
      const auto code = row ? static_cast<uint32_t>(row->stored) : 0u;
      PaperSizeEntry& out = sizes[count];
      if (row && (IsCustomSizeCode(code) || code == kPaperUserSize)) {
        // A custom size from its entry; the user size first refreshed from the current settings.
        const int n = CustomSizeIndexOfCode(s, code);
        CopyFreeSizeToSlot(s, code, n);
        const CustomSizeEntry* table = GetCustomSizeTable(s);
        out = table ? PaperSizeEntry{TenthMm(table[n].width), TenthMm(table[n].length)} : PaperSizeEntry{};
      } else {
        out = PaperSizeEntry{static_cast<int32_t>(Load32(o + kPageOptionWidth)),
                             static_cast<int32_t>(Load32(o + kPageOptionLength))};
      }
    }
    ++count;
  }
  return count ? count : kNotSupported;
}

uint32_t GetCustomSizeExtent(const SettingsSession* s, uint16_t* pair, int which) {
  const bool smallest = which == kExtentSmallest;
  uint32_t width = static_cast<uint32_t>(
      TenthMm(static_cast<int32_t>(Info(s, smallest ? ModelSlot::FreeWidthMinimum : ModelSlot::FreeWidthMaximum))));
  uint32_t length = static_cast<uint32_t>(
      TenthMm(static_cast<int32_t>(Info(s, smallest ? ModelSlot::FreeLengthMinimum : ModelSlot::FreeLengthMaximum))));
  // The extents are tenths of a millimetre whatever unit the user works in, and so are their limits.
  auto clamp = [s](uint32_t id, uint32_t* v) {
    uint32_t minimum = 0, maximum = 0;
    if (!GetCustomSizeLimitsInUnit(s, id, kUnitTenthMm, &minimum, &maximum)) return;
    if (*v < minimum) *v = minimum;
    else if (*v > maximum) *v = maximum;
  };
  clamp(Setting::wdmFreeSizeWidth, &width);
  clamp(Setting::wdmFreeSizeLength, &length);
  if (pair) {
    pair[0] = static_cast<uint16_t>(width);
    pair[1] = static_cast<uint16_t>(length);
  }
  return (length << 16) | (width & 0xffff);
}

int GetCustomSizeExtentAlt(const SettingsSession* s, int32_t* pair, int largest) {
  uint16_t extent[2] = {};
  GetCustomSizeExtent(s, extent, largest ? kExtentLargest : kExtentSmallest);
  if (pair) {
    pair[0] = extent[0];
    pair[1] = extent[1];
  }
  return 1;
}

void GetModelFreeSizeExtents(const SettingsSession* s, int32_t* minimum, int32_t* maximum) {
  if (!minimum || !maximum) return;
  minimum[0] = GetModelMinFreeWidth(s);
  minimum[1] = GetModelMinFreeLength(s);
  maximum[0] = GetModelMaxFreeWidth(s);
  maximum[1] = GetModelMaxFreeLength(s);
}
int32_t GetModelMinFreeWidth(const SettingsSession* s) {
  return static_cast<int32_t>(Info(s, ModelSlot::FreeWidthMinimum));
}
int32_t GetModelMinFreeLength(const SettingsSession* s) {
  return static_cast<int32_t>(Info(s, ModelSlot::FreeLengthMinimum));
}
int32_t GetModelMaxFreeWidth(const SettingsSession* s) {
  return static_cast<int32_t>(Info(s, ModelSlot::FreeWidthMaximum));
}
int32_t GetModelMaxFreeLength(const SettingsSession* s) {
  return static_cast<int32_t>(Info(s, ModelSlot::FreeLengthMaximum));
}

int GetMaxCopies(SettingsSession* s) {
  int32_t maximum = 0;
  if (ItemNumericRange(GetEffectiveItemNode(s, Setting::dmCopies), nullptr, &maximum)) return maximum;
  return static_cast<int>(Info(s, ModelSlot::DefaultMaxCopies));
}

int GetScaleRange(SettingsSession* s, int16_t* minimum, int16_t* maximum) {
  int32_t hMin = 0, hMax = 0, vMin = 0, vMax = 0;
  if (!minimum && !maximum) return 0;
  if (!ItemNumericRange(GetEffectiveItemNode(s, Setting::pdmScaleH), &hMin, &hMax) ||
      !ItemNumericRange(GetEffectiveItemNode(s, Setting::pdmScaleV), &vMin, &vMax))
    return 0;
  if (maximum) {
    maximum[0] = static_cast<int16_t>(hMax);
    maximum[1] = static_cast<int16_t>(vMax);
  }
  if (minimum) {
    minimum[0] = static_cast<int16_t>(hMin);
    minimum[1] = static_cast<int16_t>(vMin);
  }
  return 1;
}

int GetMarginFaceRange(SettingsSession* s, int32_t* minOdd, int32_t* maxOdd, int32_t* minEven, int32_t* maxEven) {
  return TwoRanges(s, Setting::pdmMarginOdd, Setting::pdmMarginEven, minOdd, maxOdd, minEven, maxEven);
}
int GetShiftMarginRange(SettingsSession* s, int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY) {
  return TwoRanges(s, Setting::pdmShiftMarginX, Setting::pdmShiftMarginY, minX, maxX, minY, maxY);
}
int GetCreepMarginRange(SettingsSession* s, int32_t* minInside, int32_t* maxInside, int32_t* minOutside,
                        int32_t* maxOutside) {
  return TwoRanges(s, Setting::pdmCreepMarginInside, Setting::pdmCreepMarginOutside, minInside, maxInside,
                   minOutside, maxOutside);
}

int HasDuplexUnit(const SettingsSession* s) { return GetSetting(s, Setting::pdmSourceOptionTypeDuplex) != 0; }

namespace {

// ResolutionWalk - the entries of one resolution query, written as they come.
struct ResolutionWalk {
  int32_t* entries;
  int form;
  int count = 0;
  void Add(int32_t x, int32_t y) {
    if (form == kResolutionCodes) {
      if (entries) entries[count] = x;
    } else if (entries) {
      entries[2 * count] = x;
      entries[2 * count + 1] = y;
    }
    ++count;
  }
};

// ResolutionItem - the item of a resolution setting when it can answer: PickOne with options, or Numeric
// while the current resolution is not 0.
ModelItemRef ResolutionItem(SettingsSession* s, uint32_t id, uint32_t current) {
  ModelItemRef item = GetEffectiveItemNode(s, id);
  const uint16_t type = UiType(item);
  if (type == kTypePickOne && ItemOptions(item)) return item;
  if (type == kTypeNumeric && current != 0) return item;
  return nullptr;
}

// WalkResolutions - the offered resolutions of the model; false when the model gives none or one cannot
// be formed.
bool WalkResolutions(SettingsSession* s, ResolutionWalk* walk, bool hiddenToo) {
  const auto current = static_cast<uint32_t>(GetSetting(s, Setting::pdmDstResolutionW));
  uint32_t id = Setting::pdmDstResolutionW;
  ModelItemRef item = ResolutionItem(s, id, current);
  if (item && UiType(item) == kTypeNumeric) {
    id = Setting::pdmDstResolutionBoth;
    item = ResolutionItem(s, id, current);
  }
  if (!item || !FindSettingById(s, id)) return false;
  if (UiType(item) == kTypeNumeric) {
    walk->Add(static_cast<int32_t>(current), static_cast<int32_t>(current));
    return true;
  }
  int lastSquare = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = ValueRow(s, id, OptionCode(o));
    if (!row) return false;
    const auto value = static_cast<int32_t>(row->stored);
    const ResolutionRow* entry = id == Setting::pdmDstResolutionBoth ? FindResolutionEntry(value) : nullptr;
    if (id == Setting::pdmDstResolutionBoth && !entry) return false;
    if (!hiddenToo && IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (id == Setting::pdmDstResolutionW) {
      walk->Add(walk->form == kResolutionCodes ? FindResolutionCode(value, value) : value, value);
    } else if (walk->form == kResolutionCodes) {
      walk->Add(value, 0);
    } else if (entry->horizontal == entry->vertical) {
      // A run of codes of one square resolution gives one pair.
      if (entry->horizontal != lastSquare) walk->Add(entry->horizontal, entry->vertical);
      lastSquare = entry->horizontal;
    }
  }
  return walk->count > 0;
}

}  // namespace

int EnumResolutionsEx(SettingsSession* s, int32_t* entries, int form) {
  const bool hiddenToo = SendModuleEvent(s, ModuleEvent::ResolutionList, 0) != 0;
  ResolutionWalk walk{entries, form};
  if (WalkResolutions(s, &walk, hiddenToo)) return walk.count;
  // The default resolution answers when the model does not.
  ResolutionWalk fallback{entries, form};
  const auto dpi = static_cast<int32_t>(Info(s, ModelSlot::DefaultResolution));
  fallback.Add(dpi, dpi);
  return fallback.count;
}

int EnumResolutionCodes(SettingsSession* s, int32_t* codes) { return EnumResolutionsEx(s, codes, kResolutionCodes); }

namespace {

// OptionValues - the public values of a PickOne item's options that are not hidden, in the width asked.
template <typename T>
int OptionValues(SettingsSession* s, ModelItemRef item, uint32_t id, T* values) {
  if (!item || UiType(item) != kTypePickOne || !ItemOptions(item)) return kNotSupported;
  int count = 0;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const ValueName* row = ValueRow(s, id, OptionCode(o));
    if (!row) return kNotSupported;
    if (IsItemOptionHidden(s, item, OptionCode(o))) continue;
    if (values) values[count] = static_cast<T>(row->stored);
    ++count;
  }
  return count ? count : kNotSupported;
}

}  // namespace

int EnumOptionValuesCore(SettingsSession* s, uint32_t* values, uint32_t id) {
  return OptionValues(s, GetEffectiveItemNode(s, id), id, values);
}

int EnumOptionValues(SettingsSession* s, uint32_t* values, uint32_t id) { return EnumOptionValuesCore(s, values, id); }

int EnumOptionValuesOfRow(SettingsSession* s, uint16_t* values, uint32_t id) {
  const SettingRow* row = FindSettingById(s, id);
  if (!row) return kNotSupported;
  return OptionValues(s, GetEffectiveItemNode(s, row->Id()), row->Id(), values);
}

}  // namespace hlcs::core
