// The model item of a setting id: slot tables, list walk, accessors, variant choice and the condition stack.
#include "rules/model_lookup.h"

#include "base/memory.h"
#include "model/model_image.h"
#include "model/model_items.h"
#include "record/access.h"
#include "rules/model_conditions.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kTestHide = 1, kTestDeny = 2;

const uint8_t* Image(const SettingsSession* s) { return s ? static_cast<const uint8_t*>(s->modelImage) : nullptr; }

// The first item of that setting id along the list from the head, or none.
ModelItemRef WalkForId(const uint8_t* image, uint32_t id) {
  for (ModelItemRef item = LoadRef(image + kHdrFirstItem); item; item = ItemNext(item))
    if (ItemSettingId(item) == id) return item;
  return nullptr;
}

// Acceptable - the asked tests on the item's condition block are false.
bool Acceptable(ModelItemRef item, SettingsSession* s, uint32_t tests) {
  const uint8_t* block = ItemConditionBlock(item);
  if ((tests & kTestHide) && IsBlockOptionHidden(block, 0, s)) return false;
  if ((tests & kTestDeny) && IsBlockOptionDenied(block, 0, s)) return false;
  return true;
}

}  // namespace

ModelItemRef ItemNext(ModelItemRef item) { return item ? LoadRef(item) : nullptr; }
const uint8_t* ItemConditionBlock(ModelItemRef item) { return item ? LoadRef(item + 16) : nullptr; }
const uint8_t* ItemOptions(ModelItemRef item) { return item ? LoadRef(item + 24) : nullptr; }
uint16_t ItemKeyword(ModelItemRef item) { return item ? Load16(item + 32) : 0; }
uint16_t ItemVariant(ModelItemRef item) { return item ? Load16(item + 34) : 0; }
uint16_t ItemSettingId(ModelItemRef item) { return item ? Load16(item + 36) : 0; }
uint16_t ItemTypeFlags(ModelItemRef item) { return item ? Load16(item + 38) : 0; }
uint16_t ItemDefaultIndex(ModelItemRef item) { return item ? Load16(item + 40) : 0; }

ModelItemRef FirstModelItem(const SettingsSession* s) {
  const uint8_t* image = Image(s);
  return image ? LoadRef(image + kHdrFirstItem) : nullptr;
}

ModelItemRef GetItemNode(uint32_t id, const SettingsSession* s) {
  const uint8_t* image = Image(s);
  if (!image || id == 0 || id > 0xffff) return nullptr;
  int slot = SlotIndex(id);
  if (slot >= 0) return LoadRef(image + kHdrSlots + 8 * static_cast<uint32_t>(slot));
  return WalkForId(image, id);
}

const uint8_t* GetItemConditionBlock(uint32_t id, const SettingsSession* s) {
  return ItemConditionBlock(GetItemNode(id, s));
}

uint16_t GetItemUiType(uint32_t id, const SettingsSession* s) {
  return UiTypeOf(ItemTypeFlags(GetItemNode(id, s)));
}

uint16_t GetItemTypeWord(uint32_t id, const SettingsSession* s) { return ItemTypeFlags(GetItemNode(id, s)); }

int32_t GetItemDefault(uint32_t id, const SettingsSession* s) {
  ModelItemRef item = GetItemNode(id, s);
  const uint8_t* options = ItemOptions(item);
  if (!options) return 0;
  switch (ItemTypeFlags(item) & 0xff) {
    case 1: {
      const uint8_t* option = options;
      for (uint16_t n = ItemDefaultIndex(item); option && n; --n) option = LoadRef(option);
      return option ? static_cast<int32_t>(Load16(option + 8)) : 0;
    }
    case 4: return static_cast<int32_t>(Load32(options));
    case 8: return static_cast<int32_t>(Load32(options + 12));
    case 0x10: return static_cast<int32_t>(Load16(options));
    default: return 0;
  }
}

const uint8_t* GetItemOptionList(uint32_t id, const SettingsSession* s, uint16_t* defaultIndex) {
  ModelItemRef item = GetItemNode(id, s);
  if (!item) return nullptr;
  if ((ItemTypeFlags(item) & 1) && defaultIndex) *defaultIndex = ItemDefaultIndex(item);
  return ItemOptions(item);
}

int GetItemOptionCount(uint32_t id, const SettingsSession* s) {
  ModelItemRef item = GetItemNode(id, s);
  if (!item) return -1;
  uint16_t type = ItemTypeFlags(item) & ~(kTypeIdentity | kTypeUnknownFlag);
  if (type == kTypeBoolean || type == kTypeNumeric || type == kTypeString) return 0;
  return CountListNodes(ItemOptions(item));
}

ModelItemRef SelectItemVariant(uint32_t id, SettingsSession* s, uint32_t tests) {
  ModelItemRef item = GetItemNode(id, s);
  if (!item) return nullptr;
  tests &= kTestHide | kTestDeny;
  if (!tests || Acceptable(item, s, tests)) return item;
  for (ModelItemRef i = FirstModelItem(s); i; i = ItemNext(i))
    if (ItemVariant(i) == 0 && ItemSettingId(i) == id && Acceptable(i, s, tests)) return i;
  return nullptr;
}

ModelItemRef GetEffectiveItemNode(uint32_t id, SettingsSession* s) {
  if (id != Setting::pdmPaperFreeSizeWidth && id != Setting::pdmPaperFreeSizeLength) return GetItemNode(id, s);
  // The temporary write is no change of the user's: the setting's mark, the dirty flag and the change
  // word are put back with its value.
  SettingRow* row = FindSettingById(s, Setting::wdmInputFreeSizeType);
  if (!row || !s->work) return SelectItemVariant(id, s, kTestHide);
  const uint64_t remembered = ReadSetting(s, row);
  const uint16_t mark = row->flags;
  const uint32_t dirty = s->work->dirty, changeWord = s->work->changeWord;
  WriteSetting(s, row, 1);
  ModelItemRef item = SelectItemVariant(id, s, kTestHide);
  WriteSetting(s, row, remembered);
  row->flags = mark;
  s->work->dirty = dirty;
  s->work->changeWord = changeWord;
  return item;
}

int IsItemOptionHiddenById(uint32_t id, uint32_t value, SettingsSession* s) {
  const uint8_t* block = GetItemConditionBlock(id, s);
  if (!block) return -1;
  return IsBlockOptionHiddenOrUnlisted(block, value, s);
}

int AllocConditionStack(SettingsSession* s) {
  if (!s || !s->work) return -1;
  s->work->conditionTop = 0;
  FreeMem(s->work->conditionStack);
  s->work->conditionStack = static_cast<int32_t*>(AllocZero(kConditionStackDepth * sizeof(int32_t)));
  return s->work->conditionStack ? 0 : -1;
}

void FreeConditionStack(SettingsSession* s) {
  if (!s || !s->work) return;
  FreeMem(s->work->conditionStack);
  s->work->conditionStack = nullptr;
  s->work->conditionTop = 0;
}

}  // namespace hlcs::core
