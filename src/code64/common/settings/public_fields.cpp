// Field access over the public DEVMODE and the per-field model facts its validation and merge use.
#include "settings/public_fields.h"

#include <cstring>

#include "settings/settings.h"

namespace hlcs::core {

// Gives numeric access to the public DEVMODE by field id and supplies the model facts that
// validation needs. PublicFieldOffset is the base of the reads and writes: a width of 0 marks an
// id with no numeric place, such as 1 and 20, which then reads as 0 and ignores writes. Defaults
// come from the model's slots, or from fixed values when the session has no model information,
// while types and ranges come from the model's item for the id.
PublicFieldPlace PublicFieldOffset(uint32_t id) {
  if (id >= 2 && id <= 5) return {64 + 2 * (id - 2), 2};
  if (id == 6) return {72, 4};
  if (id >= 7 && id <= 19) return {76 + 2 * (id - 7), 2};
  if (id == 21) return {166, 2};
  if (id >= 22 && id <= 34) return {168 + 4 * (id - 22), 4};
  return {0, 0};
}

int32_t GetPublicField(const SettingsRecord* r, uint32_t id) {
  const PublicFieldPlace p = PublicFieldOffset(id);
  if (!r || p.width == 0) return 0;
  return p.width == 2 ? PubI16(r, p.offset) : static_cast<int32_t>(LoadU32(r, p.offset));
}

void SetPublicField(SettingsRecord* r, uint32_t id, int32_t v) {
  const PublicFieldPlace p = PublicFieldOffset(id);
  if (!r || p.width == 0) return;
  if (p.width == 2) {
    SetPubI16(r, p.offset, v);
  } else {
    StoreU32(r, p.offset, static_cast<uint32_t>(v));
  }
}

int32_t PublicFieldDefault(const SettingsSession* s, uint32_t id) {
  const ModelInfo* mi = s ? s->modelInfo : nullptr;
  // The defaults of dmOrientation to dmCollate and of dmICMMethod to dmDitherType stand in consecutive slots.
  auto slot = [mi](int n, int32_t fallback) {
    return mi ? static_cast<int32_t>(mi->Int(static_cast<ModelSlot::Id>(n))) : fallback;
  };
  switch (id) {
    case 2: return slot(ModelSlot::DefaultSpecVersion, 0x0401);
    case 3: return slot(ModelSlot::DefaultDriverVersion, 0x0400);
    case 4: return static_cast<int32_t>(kPublicDevmodeSize);
    case 5: return static_cast<int32_t>(kDevmodeSize - kPublicDevmodeSize);
    case 6: return slot(ModelSlot::DefaultFields, 0x7F03);
    default: break;
  }
  if (id >= 7 && id <= 19) {
    static constexpr int32_t kFallback[] = {1, 9, 0, 0, 100, 1, 7, 600, 1, 1, 600, 3, 0};
    // Both the slot and the fallback are found by distance from id 7, so the slot order must match
    // the field order: id 11 uses index 4, which gives 100 without a model.
    return slot(ModelSlot::DefaultOrientation + static_cast<int>(id - 7), kFallback[id - 7]);
  }
  if (id >= 27 && id <= 30) return slot(ModelSlot::DefaultICMMethod + static_cast<int>(id - 27), 1);
  return 0;
}

uint16_t FieldUiType(uint32_t id, SettingsSession* s) {
  ModelItemRef item = GetEffectiveItemNode(id, s);
  // Bits 12 and 13 are masked off so that the rest can be compared directly with the kUi
  // constants.
  return item ? static_cast<uint16_t>(ItemTypeFlags(item) & ~0x3000u) : 0;
}

bool FieldNumericRange(uint32_t id, SettingsSession* s, int32_t* minimum, int32_t* maximum) {
  ModelItemRef item = GetEffectiveItemNode(id, s);
  if (!item || (ItemTypeFlags(item) & ~0x3000u) != kUiNumeric) return false;
  const uint8_t* record = ItemOptions(item);  // kind, five shorts, then i32 default, minimum, maximum
  if (!record) return false;
  int32_t lo, hi;
  // The minimum sits at byte 16 because the default before it takes bytes 12 to 15. The outputs
  // are written only on success, so callers must test the answer before using them.
  std::memcpy(&lo, record + 16, 4);
  std::memcpy(&hi, record + 20, 4);
  *minimum = lo;
  *maximum = hi;
  return true;
}

void FallBackPublicField(SettingsRecord* r, uint32_t id, SettingsSession* s) {
  if (!r) return;
  if (GetEffectiveItemNode(id, s)) {
    SettingRow* row = FindSettingById(s, id);
    const uint32_t code = static_cast<uint32_t>(GetItemDefault(id, s));
    // The session's own record takes the item's default as a code through its row. Another record
    // gets the value mapped from that code, or the code itself when the id has no row.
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
  char16_t name[kFormNameChars] = {};
  if (maxChars > kFormNameChars - 1) maxChars = kFormNameChars - 1;
  for (uint32_t i = 0; text && i < maxChars && text[i]; ++i) name[i] = text[i];
  // The whole zero-filled buffer is copied, so no tail of a longer old name remains and the last
  // character is always the terminator; a null text clears the name.
  std::memcpy(r->bytes + kPubFormName, name, sizeof name);
}

}  // namespace hlcs::core
