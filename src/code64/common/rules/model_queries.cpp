// Model queries: the resource-library name, printable areas and paper sizes, paper matching and font lists.
#include "rules/model_queries.h"

#include <cstring>
#include <utility>

#include "base/ansi_text.h"
#include "base/units.h"
#include "model/model_pack.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/validation.h"

namespace hlcs::core {

namespace {

constexpr int32_t kSizeTolerance = 17;

const uint8_t* Image(const SettingsSession* s) { return s ? static_cast<const uint8_t*>(s->modelImage) : nullptr; }

// PaperItem - the item in the slot of dmPaperSize, when it is a PickPage item.
ModelItemRef PaperItem(const SettingsSession* s) {
  ModelItemRef item = GetItemNode(s, Setting::dmPaperSize);
  return item && OptionLayoutOf(ItemTypeFlags(item)) == OptionLayout::kPage ? item : nullptr;
}

const uint8_t* FindPageOption(ModelItemRef paper, uint32_t code) {
  for (const uint8_t* o = ItemOptions(paper); o; o = LoadRef(o))
    if (Load64(o + kOptionValue) == code) return o;
  return nullptr;
}

int32_t I32(const uint8_t* p) { return static_cast<int32_t>(Load32(p)); }

bool IsLandscape(const SettingsSession* s) { return GetSetting(s, Setting::dmOrientation) == 2; }

// RowConditionHolds - a row without condition key, or one whose key's setting has the row's value code.
bool RowConditionHolds(const SettingsSession* s, const uint8_t* row) {
  const uint16_t key = Load16(row + kAreaRowConditionKey);
  if (!key) return true;
  const SettingRow* setting = FindSettingByKey(s, key);
  return setting && ReadSettingCode(s, setting) == Load16(row + kAreaRowConditionValue);
}

// ToTenthMm - a length in 1/1200 inch in tenths of a millimetre, rounded up.
LONG ToTenthMm(uint64_t dots) {
  return static_cast<LONG>(ConvertDotsToUser(kUnitTenthMm, static_cast<uint32_t>(dots), kInch1200));
}

// FreeSizeOf - the record's free size (1/1200 inch) in tenths of a millimetre.
SIZE FreeSizeOf(const SettingsSession* s) {
  return SIZE{ToTenthMm(GetSetting(s, Setting::wdmFreeSizeWidth)),
              ToTenthMm(GetSetting(s, Setting::wdmFreeSizeLength))};
}

// LoadedCustomSize - the size of a custom or user paper code after its entry is filled and its stored size
// is loaded into the record's free-size settings.
SIZE LoadedCustomSize(SettingsSession* s, uint32_t code) {
  const int n = CustomSizeIndexOfCode(s, code);
  CopyFreeSizeToSlot(s, code, n);
  LoadCustomSize(s, n);
  return FreeSizeOf(s);
}

// CustomEntrySize - the size held in the custom-size entry of a code, after a user size is copied into it.
SIZE CustomEntrySize(SettingsSession* s, uint32_t code) {
  const int n = CustomSizeIndexOfCode(s, code);
  CopyFreeSizeToSlot(s, code, n);
  const CustomSizeEntry* table = GetCustomSizeTable(s);
  if (!table) return SIZE{};
  return SIZE{ToTenthMm(static_cast<uint32_t>(table[n].width)), ToTenthMm(static_cast<uint32_t>(table[n].length))};
}

// IsEntryLandscape - whether the custom-size entry of a code lies in landscape.
bool IsEntryLandscape(SettingsSession* s, uint32_t code) {
  const CustomSizeEntry* table = GetCustomSizeTable(s);
  return table && table[CustomSizeIndexOfCode(s, code)].orientation == DMORIENT_LANDSCAPE;
}

// IsPaperValueAllowed - whether a stored paper value may be offered for the output paper.
int IsPaperValueAllowed(const SettingsSession* s, uint32_t value) {
  // The check reads settings and evaluates conditions on the session's stack; it writes no setting.
  return IsSettingValueAllowed(const_cast<SettingsSession*>(s), Setting::pdmOutPaperSize,
                               static_cast<int32_t>(value)) == 1;
}

void CopyName(char16_t* dst, const uint8_t* ansi) {
  if (!ansi) return;
  const char* text = reinterpret_cast<const char*>(ansi);
  AnsiToWide(text, static_cast<int>(std::strlen(text)), dst, 32);
}

DeviceFontRecord* FontList(const SettingsSession* s, uint32_t listField, uint32_t countField, int32_t* count) {
  if (count) *count = 0;
  const uint8_t* image = Image(s);
  if (!image || !count) return nullptr;
  const int32_t n = I32(image + countField);
  const uint8_t* refs = LoadRef(image + listField);
  if (n <= 0 || !refs) return nullptr;
  auto* out = static_cast<DeviceFontRecord*>(GlobalAlloc(GPTR, sizeof(DeviceFontRecord) * static_cast<size_t>(n)));
  if (!out) return nullptr;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* entry = LoadRef(refs + 8 * i);
    if (!entry) continue;
    out[i].id = I32(entry + kFontEntryId);
    CopyName(out[i].name, LoadRef(entry + kFontEntryName));
  }
  *count = n;
  return out;
}

}  // namespace

const char16_t* GetUiResDllName(const SettingsSession* s) {
  const uint8_t* image = Image(s);
  return image ? reinterpret_cast<const char16_t*>(LoadRef(image + kHdrUiResDllName)) : nullptr;
}

int GetPrintableAreaEx(const SettingsSession* s, RECT* area, SIZE* extents, uint32_t paperCode) {
  const uint8_t* option = FindPageOption(PaperItem(s), paperCode);
  if (!option) return 0;
  const uint32_t resolution = GetSettingCode(s, Setting::pdmDstResolutionW);
  const uint32_t orientation = GetSettingCode(s, Setting::dmOrientation);
  for (int pass = 0; pass < 2; ++pass) {
    for (const uint8_t* row = LoadRef(option + kPageOptionFirstRow); row; row = LoadRef(row)) {
      if (Load16(row + kAreaRowResolution) != resolution || !RowConditionHolds(s, row)) continue;
      if (pass == 0 && Load16(row + kAreaRowOrientation) != orientation) continue;
      const int32_t x = I32(row + kAreaRowLeft), y = I32(row + kAreaRowTop);
      const int32_t w = I32(row + kAreaRowWidth), l = I32(row + kAreaRowLength);
      const int32_t e1 = I32(row + kAreaRowExtentWidth), e2 = I32(row + kAreaRowExtentLength);
      RECT r = pass == 0 ? RECT{x, y, x + w, y + l} : RECT{y, x, y + l, x + w};
      SIZE e = pass == 0 ? SIZE{e1, e2} : SIZE{e2, e1};
      if (area) *area = r;
      if (extents) *extents = e;
      return 1;
    }
  }
  return 0;
}

int GetPrintableArea(const SettingsSession* s, RECT* area, SIZE* extents, uint32_t paperCode) {
  return GetPrintableAreaEx(s, area, extents, paperCode);
}

int GetModelPaperSize(const SettingsSession* s, SIZE* size, uint32_t id) {
  ModelItemRef paper = PaperItem(s);
  if (!paper) return 0;
  const uint32_t code = GetSettingCode(s, id ? id : ItemSettingId(paper));
  const uint8_t* option = FindPageOption(paper, code);
  if (!option) return 0;
  SIZE r{I32(option + kPageOptionWidth), I32(option + kPageOptionLength)};
  if (IsLandscape(s)) std::swap(r.cx, r.cy);
  if (size) *size = r;
  return 1;
}

int IsCustomOrUserPaperCode(uint32_t code) {
  return code == kPaperUserSize || (code >= kPaperCustomFirst && code <= kPaperCustomLast) ||
         code == kPaperPrintUserSize;
}

int GetCurrentPaperExtent(SettingsSession* s, SIZE* size) {
  ModelItemRef paper = PaperItem(s);
  if (!paper) return 0;
  const auto code = static_cast<uint32_t>(GetSetting(s, ItemSettingId(paper)));
  if (IsCustomOrUserPaperCode(code)) return GetCustomPaperExtentForPaper(s, size, code);
  return GetModelPaperSize(s, size, 0);
}

int GetOutputPaperExtent(SettingsSession* s, SIZE* size) {
  if (!s) return 0;
  const auto out = static_cast<uint32_t>(GetSetting(s, Setting::pdmOutPaperSize));
  if (out == kPaperSameAsSource) return GetCurrentPaperExtent(s, size);
  if (IsCustomOrUserPaperCode(out)) return GetCustomPaperExtentForOutput(s, size, out);
  // The output paper stands in for dmPaperSize during one measurement; the row's change mark, the dirty
  // flag and the change word are put back with the value, so that a query leaves no trace of a change.
  SettingRow* row = FindSettingById(s, Setting::dmPaperSize);
  if (!row || !s->work) return 0;
  const uint64_t old = ReadSetting(s, row);
  const uint16_t flags = row->flags;
  const auto dirty = s->work->dirty;
  const uint32_t changes = GetChangeFlags(s);
  WriteSetting(s, row, out);
  const int answer = GetCurrentPaperExtent(s, size);
  WriteSetting(s, row, old);
  row->flags = flags;
  s->work->dirty = dirty;
  ClearChangeFlags(s, GetChangeFlags(s) & ~changes);
  return answer;
}

int GetCustomPaperExtent(SettingsSession* s, SIZE* size, uint32_t code, int forCurrentPaper) {
  if (!s || !size) return 1;
  SIZE r{};
  bool swap = false;
  if (!forCurrentPaper) {
    // The print user size is read from its entry, any other from the loaded size; the page's orientation does
    // not turn it, though some libraries turn it when the entry itself lies in landscape.
    r = code == kPaperPrintUserSize ? CustomEntrySize(s, code) : LoadedCustomSize(s, code);
    if (CurrentVariant().outputExtentTurnsWithEntry && IsEntryLandscape(s, code)) std::swap(r.cx, r.cy);
  } else if ((GetSetting(s, Setting::dmFields) & DM_PAPERSIZE) &&
             GetSetting(s, Setting::dmPaperSize) != kPaperUserSize) {
    r = LoadedCustomSize(s, code);
    swap = true;
  } else if (GetSetting(s, Setting::pdmFuncSelectFreeShortOver) == 1) {
    r = CustomEntrySize(s, code);
    swap = true;
  } else {
    r = SIZE{static_cast<LONG>(GetSetting(s, Setting::dmPaperWidth)),
             static_cast<LONG>(GetSetting(s, Setting::dmPaperLength))};
    swap = CurrentVariant().customExtentTurnsInLandscape;  // some libraries turn it after every branch
  }
  if (swap && IsLandscape(s)) std::swap(r.cx, r.cy);
  *size = r;
  return 1;
}

int GetCustomPaperExtentForPaper(SettingsSession* s, SIZE* size, uint32_t code) {
  return GetCustomPaperExtent(s, size, code, 1);
}
int GetCustomPaperExtentForOutput(SettingsSession* s, SIZE* size, uint32_t code) {
  return GetCustomPaperExtent(s, size, code, 0);
}

uint32_t MatchPaperBySize(const SettingsSession* s, int32_t width, int32_t length, int tolerance) {
  ModelItemRef paper = PaperItem(s);
  if (!paper) return 0;
  const int64_t t = tolerance ? kSizeTolerance : 0;
  const SettingRow* row = FindSettingById(s, ItemSettingId(paper));
  auto fits = [t](int64_t model, int64_t given) { return model <= given && given <= model + t; };
  for (const uint8_t* o = ItemOptions(paper); o; o = LoadRef(o)) {
    const int64_t w = I32(o + kPageOptionWidth), l = I32(o + kPageOptionLength);
    if (!((fits(w, width) && fits(l, length)) || (fits(w, length) && fits(l, width)))) continue;
    const uint32_t value = row ? MapCodeToValue(s, row, static_cast<uint32_t>(Load64(o + kOptionValue))) : 0;
    if (value == 0 || value == kPaperUserSize || (value >= kPaperCustomFirst && value <= kPaperCustomLast)) continue;
    if (!IsPaperValueAllowed(s, value)) continue;
    return value;
  }
  return 0;
}

DeviceFontRecord* GetDeviceFontList(const SettingsSession* s, int32_t* count) {
  return FontList(s, kHdrDeviceFonts, kHdrDeviceFontCount, count);
}

DeviceFontRecord* GetFontCartridgeList(const SettingsSession* s, int32_t* count) {
  return FontList(s, kHdrFontCartridges, kHdrFontCartridgeCount, count);
}

FontSubstitutionRecord* GetFontSubstitutionTable(const SettingsSession* s, int32_t* count) {
  ModelItemRef item = FirstModelItem(s);
  while (item && ItemTypeFlags(item) != kTypeFontTbl) item = ItemNext(item);
  if (!item || !count) return nullptr;
  for (const uint8_t* o = ItemOptions(item); o; o = LoadRef(o)) {
    const int32_t n = I32(o + kFontOptionPairs);
    if (n <= 0) continue;
    const uint8_t* from = LoadRef(o + kFontOptionFrom);
    const uint8_t* to = LoadRef(o + kFontOptionTo);
    auto* out = static_cast<FontSubstitutionRecord*>(
        GlobalAlloc(GPTR, sizeof(FontSubstitutionRecord) * static_cast<size_t>(n)));
    if (!out) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
      if (from) CopyName(out[i].from, LoadRef(from + 8 * i));
      if (to) CopyName(out[i].to, LoadRef(to + 8 * i));
    }
    *count = n;
    return out;
  }
  return nullptr;
}

}  // namespace hlcs::core
