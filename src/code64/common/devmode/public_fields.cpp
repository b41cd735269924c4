// Field access over the public DEVMODE and the per-field model facts its validation and merge use.
#include "devmode/public_fields.h"

#include <cstring>

#include "devmode/public_devmode.h"
#include "record/access.h"
#include "record/value_codes.h"
#include "rules/model_lookup.h"

namespace hlcs::core {

// The numeric fields stand in runs of consecutive ids and offsets: WORDs from dmSpecVersion to dmDriverExtra and
// from dmOrientation to dmCollate, the DWORD dmFields, the WORD dmLogPixels and DWORDs from dmBitsPerPel on.
PublicFieldPlace PublicFieldOffset(uint32_t id) {
  // Each run turns id distance into bytes: dmDriverExtra is three ids past dmSpecVersion, so 64 +
  // 2 * 3 gives 70, which is kPubDriverExtra. An id inserted inside a run would shift every field
  // after it.
  if (id >= Setting::dmSpecVersion && id <= Setting::dmDriverExtra)
    return {kPubSpecVersion + 2 * (id - Setting::dmSpecVersion), 2};
  if (id == Setting::dmFields) return {kPubFields, 4};
  if (id >= Setting::dmOrientation && id <= Setting::dmCollate)
    return {kPubOrientation + 2 * (id - Setting::dmOrientation), 2};
  if (id == Setting::dmLogPixels) return {kPubLogPixels, 2};
  // The DWORD run steps by 4: dmICMMethod is five ids past dmBitsPerPel, and 168 + 4 * 5 gives its
  // offset 188.
  if (id >= Setting::dmBitsPerPel && id <= Setting::dmPanningHeight)
    return {kPubBitsPerPel + 4 * (id - Setting::dmBitsPerPel), 4};
  // Width 0 marks an id without a numeric place, such as dmFormName. GetPublicField then reads 0
  // and SetPublicField writes nothing.
  return {0, 0};
}

// The merge walks these rows for its raw copy. A numeric field without a row, such as dmLogPixels,
// is not copied, and the dmFormName row copies nothing because that id has no numeric place.
const PublicFieldBitRow kPublicFieldBits[18] = {
    {Setting::dmOrientation, kDmOrientation},
    {Setting::dmPaperSize, kDmPaperSize},
    {Setting::dmPaperLength, kDmPaperLength},
    {Setting::dmPaperWidth, kDmPaperWidth},
    {Setting::dmScale, kDmScale},
    {Setting::dmCopies, kDmCopies},
    {Setting::dmDefaultSource, kDmDefaultSource},
    {Setting::dmPrintQuality, kDmPrintQuality},
    {Setting::dmColor, kDmColor},
    {Setting::dmDuplex, kDmDuplex},
    {Setting::dmYResolution, kDmYResolution},
    {Setting::dmTTOption, kDmTTOption},
    {Setting::dmCollate, kDmCollate},
    {Setting::dmFormName, kDmFormName},
    {Setting::dmICMMethod, kDmICMMethod},
    {Setting::dmICMIntent, kDmICMIntent},
    {Setting::dmMediaType, kDmMediaType},
    {Setting::dmDitherType, kDmDitherType},
};

uint32_t PublicFieldBit(uint32_t id) {
  for (const PublicFieldBitRow& f : kPublicFieldBits)
    if (f.id == id) return f.bit;
  return 0;
}

int32_t GetPublicField(const SettingsRecord* r, uint32_t id) {
  const PublicFieldPlace p = PublicFieldOffset(id);
  if (!r || p.width == 0) return 0;
  // The sign matters for 16-bit fields: a stored 0xFFFC reads as -4, which the print quality tests
  // depend on.
  return p.width == 2 ? PubI16(r, p.offset) : static_cast<int32_t>(LoadU32(r, p.offset));
}

void SetPublicField(SettingsRecord* r, uint32_t id, int32_t v) {
  const PublicFieldPlace p = PublicFieldOffset(id);
  if (!r || p.width == 0) return;
  if (p.width == 2) {
    // Only the low 16 bits are stored, so 40000 would read back as -25536.
    SetPubI16(r, p.offset, v);
  } else {
    StoreU32(r, p.offset, static_cast<uint32_t>(v));
  }
}

int32_t PublicFieldDefault(const SettingsSession* s, uint32_t id) {
  // Without a session or model information, slot() answers with the fallback given beside each
  // field.
  const ModelInfo* mi = s ? s->modelInfo : nullptr;
  // The defaults of dmOrientation to dmCollate and of dmICMMethod to dmDitherType stand in consecutive slots.
  auto slot = [mi](int n, int32_t fallback) {
    return mi ? static_cast<int32_t>(mi->Int(static_cast<ModelSlot::Id>(n))) : fallback;
  };
  switch (id) {
    case Setting::dmSpecVersion: return slot(ModelSlot::DefaultSpecVersion, 0x0401);
    case Setting::dmDriverVersion: return slot(ModelSlot::DefaultDriverVersion, 0x0400);
    // These two sizes describe the record layout itself, so they come from constants and not from
    // the model. Together they add up to kDevmodeSize.
    case Setting::dmSize: return static_cast<int32_t>(kPublicDevmodeSize);
    case Setting::dmDriverExtra: return static_cast<int32_t>(kDevmodeSize - kPublicDevmodeSize);
    case Setting::dmFields: return slot(ModelSlot::DefaultFields, 0x7F03);
    default: break;
  }
  if (id >= Setting::dmOrientation && id <= Setting::dmCollate) {
    // Indexed by distance from dmOrientation: dmPrintQuality is seven ids on and gets 600. The
    // array must keep one entry per id up to dmCollate, in id order.
    static constexpr int32_t kFallback[] = {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0};
    const uint32_t n = id - Setting::dmOrientation;
    return slot(ModelSlot::DefaultOrientation + static_cast<int>(n), kFallback[n]);
  }
  if (id >= Setting::dmICMMethod && id <= Setting::dmDitherType)
    return slot(ModelSlot::DefaultICMMethod + static_cast<int>(id - Setting::dmICMMethod), 1);
  return 0;
}

uint16_t FieldUiType(SettingsSession* s, uint32_t id) {
  ModelItemRef item = GetEffectiveItemNode(s, id);
  // The two masked bits are not part of the type. An item with flags 0x1008 therefore still
  // compares equal to kUiNumeric.
  return item ? static_cast<uint16_t>(ItemTypeFlags(item) & ~0x3000u) : 0;
}

bool FieldNumericRange(SettingsSession* s, uint32_t id, int32_t* minimum, int32_t* maximum) {
  ModelItemRef item = GetEffectiveItemNode(s, id);
  // On failure the outputs stay untouched. MergeBounded relies on this when it passes in bounds it
  // has already filled.
  if (!item || (ItemTypeFlags(item) & ~0x3000u) != kUiNumeric) return false;
  const uint8_t* record = ItemOptions(item);  // kind, five shorts, then i32 default, minimum, maximum
  if (!record) return false;
  int32_t lo, hi;
  std::memcpy(&lo, record + 16, 4);
  std::memcpy(&hi, record + 20, 4);
  *minimum = lo;
  *maximum = hi;
  return true;
}

void FallBackPublicField(SettingsSession* s, SettingsRecord* r, uint32_t id) {
  if (!r) return;
  if (GetEffectiveItemNode(s, id)) {
    SettingRow* row = FindSettingById(s, id);
    const uint32_t code = static_cast<uint32_t>(GetItemDefault(s, id));
    // The item default is a model code, not a public value. The session's own record takes it
    // through its setting row; another record gets the code mapped to a value first, or the bare
    // code when there is no row.
    if (row && r == s->record) {
      WriteSettingCode(s, row, code);
    } else {
      SetPublicField(r, id, static_cast<int32_t>(row ? MapCodeToValue(s, row, code) : code));
    }
    return;
  }
  SetPublicField(r, id, PublicFieldDefault(s, id));
}

bool IsFormNameEmpty(const SettingsRecord* r) { return LoadU16(r, kPubFormName) == 0; }

void StoreFormName(SettingsRecord* r, const char16_t* text, uint32_t maxChars) {
  // The buffer starts zeroed and at most 31 characters are copied, so the name is terminated even
  // when the text is longer. A null text gives an empty name.
  char16_t name[kFormNameChars] = {};
  if (maxChars > kFormNameChars - 1) maxChars = kFormNameChars - 1;
  for (uint32_t i = 0; text && i < maxChars && text[i]; ++i) name[i] = text[i];
  // All 32 characters are written, so no tail of a longer earlier name remains. The record must
  // not be null.
  std::memcpy(r->bytes + kPubFormName, name, sizeof name);
}

}  // namespace hlcs::core
