// The model item of a setting id: slot tables, list walk, accessors, variant choice and the condition stack.
#include "rules/model_lookup.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "base/memory.h"
#include "model/model_cache.h"
#include "model/model_image.h"
#include "model/model_items.h"
#include "record/access.h"
#include "rules/model_conditions.h"

namespace hlcs::core {

namespace {

// Bit flags: SelectItemVariant takes them combined, so 3 asks for an item that is neither hidden
// nor denied.
constexpr uint32_t kTestHide = 1, kTestDeny = 2;

const uint8_t* Image(const SettingsSession* s) { return s ? static_cast<const uint8_t*>(s->modelImage) : nullptr; }

// The first item of that setting id along the list from the head, or none.
ModelItemRef WalkForId(const uint8_t* image, uint32_t id) {
  // Linear walk, used by GetItemNode when no index could be had. It must give the same item as the
  // index, the first along the list.
  for (ModelItemRef item = LoadRef(image + kHdrFirstItem); item; item = ItemNext(item))
    if (ItemSettingId(item) == id) return item;
  return nullptr;
}

// Index entries sorted by key, one a key: the first item along the list with it.
struct IndexEntry {
  uint16_t key;
  // Points into the model image and is not a copy, so an entry is usable only as long as that
  // image is.
  ModelItemRef item;
};

std::vector<IndexEntry> FirstItemsBy(const uint8_t* image, uint16_t (*keyOf)(ModelItemRef)) {
  std::vector<IndexEntry> entries;
  for (ModelItemRef item = LoadRef(image + kHdrFirstItem); item; item = ItemNext(item))
    entries.push_back({keyOf(item), item});
  // Stable, so that the first of equal keys is the first along the list.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  // Keeps the first entry of each run of equal keys. Items with keys 7, 3, 7 sort to 3, 7, 7 with
  // the earlier 7 in front, and the later 7 is dropped.
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }),
                entries.end());
  return entries;
}

ModelItemRef FindEntry(const std::vector<IndexEntry>& entries, uint32_t key) {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const IndexEntry& e, uint32_t k) { return e.key < k; });
  // lower_bound gives the first entry not below the key, which may be a larger one, hence the
  // check for equality.
  return it != entries.end() && it->key == key ? it->item : nullptr;
}

// Acceptable - the asked tests on the item's condition block are false.
bool Acceptable(SettingsSession* s, ModelItemRef item, uint32_t tests) {
  // An item without a condition block passes both tests, since the block tests answer 0 for a null
  // block.
  const uint8_t* block = ItemConditionBlock(item);
  if ((tests & kTestHide) && IsBlockOptionHidden(s, block, 0)) return false;
  if ((tests & kTestDeny) && IsBlockOptionDenied(s, block, 0)) return false;
  return true;
}

}  // namespace

// Both vectors cover the same item list under different keys and are built together, so one index
// serves lookups by keyword and by setting id.
struct ModelItemIndex {
  std::vector<IndexEntry> byKeyword;
  std::vector<IndexEntry> bySetting;
};

namespace {

// MakeItemIndex - the index of the image `context`; nullptr when memory runs out.
void* MakeItemIndex(void* context) {
  const auto* image = static_cast<const uint8_t*>(context);
  // Running out of memory is turned into null so that lookups can fall back to walking the list.
  // The unique_ptr frees a half-built index.
  try {
    auto index = std::make_unique<ModelItemIndex>();
    index->byKeyword = FirstItemsBy(image, ItemKeyword);
    index->bySetting = FirstItemsBy(image, ItemSettingId);
    return index.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DeleteItemIndex(void* index) { delete static_cast<ModelItemIndex*>(index); }

}  // namespace

void FreeModelItemIndex(SessionWorkArea* w) {
  if (!w) return;
  // A shared index may be in use by other sessions and is not this session's to delete; only one
  // built privately is. The fields are cleared in both cases, so a second call does nothing.
  if (!w->itemIndexShared) delete w->itemIndex;
  w->itemIndex = nullptr;
  w->itemIndexImage = nullptr;
  w->itemIndexShared = false;
}

// The return value tells whether an index could be consulted, not whether the key was found: a key
// that is absent or above 0xffff gives true with a null item.
bool FindIndexedItem(const SettingsSession* s, bool byKeyword, uint32_t key, ModelItemRef* item) {
  const uint8_t* image = Image(s);
  if (!image || !s->work || !item) return false;
  SessionWorkArea* w = s->work;
  // The index is built on first use, and again when the session has moved to another image,
  // because its entries point into the old one.
  if (!w->itemIndex || w->itemIndexImage != image) {
    FreeModelItemIndex(w);
    void* made = const_cast<uint8_t*>(image);
    // The shared index is tried first. If none can be had, the session builds its own and
    // itemIndexShared stays false, which makes FreeModelItemIndex delete it.
    if (void* shared = SharedImageList(image, ImageList::ItemIndex, MakeItemIndex, made, DeleteItemIndex)) {
      w->itemIndex = static_cast<ModelItemIndex*>(shared);
      w->itemIndexShared = true;
    } else if (!(w->itemIndex = static_cast<ModelItemIndex*>(MakeItemIndex(made)))) {
      // itemIndexImage is still null here, so the next lookup tries again to build the index.
      return false;
    }
    w->itemIndexImage = image;
  }
  *item = key > 0xffff ? nullptr : FindEntry(byKeyword ? w->itemIndex->byKeyword : w->itemIndex->bySetting, key);
  return true;
}

// These accessors accept a null item and give null or 0, so they can be chained onto a lookup that
// may find nothing.
ModelItemRef ItemNext(ModelItemRef item) { return item ? LoadRef(item + kItemNext) : nullptr; }
const uint8_t* ItemConditionBlock(ModelItemRef item) { return item ? LoadRef(item + kItemConditionBlock) : nullptr; }
const uint8_t* ItemOptions(ModelItemRef item) { return item ? LoadRef(item + kItemOptions) : nullptr; }
uint16_t ItemKeyword(ModelItemRef item) { return item ? Load16(item + kItemKeyword) : 0; }
uint16_t ItemVariant(ModelItemRef item) { return item ? Load16(item + kItemVariant) : 0; }
uint16_t ItemSettingId(ModelItemRef item) { return item ? Load16(item + kItemSettingId) : 0; }
uint16_t ItemTypeFlags(ModelItemRef item) { return item ? Load16(item + kItemTypeFlags) : 0; }
uint16_t ItemDefaultIndex(ModelItemRef item) { return item ? Load16(item + kItemDefaultIndex) : 0; }

bool ItemNumericRange(ModelItemRef item, int32_t* minimum, int32_t* maximum) {
  // For a numeric item the options field leads to a single record with the limits, not to a list
  // of options. Other types and a missing record give false and leave both outputs untouched.
  const uint8_t* range = UiTypeOf(ItemTypeFlags(item)) == kTypeNumeric ? ItemOptions(item) : nullptr;
  if (!range) return false;
  if (minimum) *minimum = static_cast<int32_t>(Load32(range + kNumericMinimum));
  if (maximum) *maximum = static_cast<int32_t>(Load32(range + kNumericMaximum));
  return true;
}

ModelItemRef FirstModelItem(const SettingsSession* s) {
  const uint8_t* image = Image(s);
  return image ? LoadRef(image + kHdrFirstItem) : nullptr;
}

ModelItemRef GetItemNode(const SettingsSession* s, uint32_t id) {
  const uint8_t* image = Image(s);
  if (!image || id == 0 || id > 0xffff) return nullptr;
  int slot = SlotIndex(id);
  // Ids with a slot are read straight from the table in the image header, 8 bytes a slot, so slot
  // 3 lies 24 bytes past its start. An empty slot means no item, and the list is not searched.
  if (slot >= 0) return LoadRef(image + kHdrSlots + 8 * static_cast<uint32_t>(slot));
  ModelItemRef item = nullptr;
  if (FindIndexedItem(s, false, id, &item)) return item;
  return WalkForId(image, id);
}

const uint8_t* GetItemConditionBlock(const SettingsSession* s, uint32_t id) {
  return ItemConditionBlock(GetItemNode(s, id));
}

uint16_t GetItemUiType(const SettingsSession* s, uint32_t id) { return UiTypeOf(ItemTypeFlags(GetItemNode(s, id))); }

uint16_t GetItemTypeWord(const SettingsSession* s, uint32_t id) { return ItemTypeFlags(GetItemNode(s, id)); }

int32_t GetItemDefault(const SettingsSession* s, uint32_t id) {
  ModelItemRef item = GetItemNode(s, id);
  const uint8_t* options = ItemOptions(item);
  if (!options) return 0;
  // The low byte of the type word decides how the options field is read: a linked list for a
  // pick-one item, a single record for the other three types.
  switch (ItemTypeFlags(item) & 0xff) {
    case kTypePickOne: {
      const uint8_t* option = options;
      // The default index counts from 0, so index 2 follows two links to the third option. An
      // index past the end of the list gives 0.
      for (uint16_t n = ItemDefaultIndex(item); option && n; --n) option = LoadRef(option);
      return option ? static_cast<int32_t>(Load16(option + kOptionValue)) : 0;
    }
    case kTypeBoolean: return static_cast<int32_t>(Load32(options + kBooleanDefault));
    case kTypeNumeric: return static_cast<int32_t>(Load32(options + kNumericDefault));
    case kTypeString: return static_cast<int32_t>(Load16(options + kStringDefaultCode));
    default: return 0;
  }
}

const uint8_t* GetItemOptionList(const SettingsSession* s, uint32_t id, uint16_t* defaultIndex) {
  ModelItemRef item = GetItemNode(s, id);
  if (!item) return nullptr;
  // The output is written only when bit 0 of the type word is set; otherwise it keeps the caller's
  // value.
  if ((ItemTypeFlags(item) & 1) && defaultIndex) *defaultIndex = ItemDefaultIndex(item);
  return ItemOptions(item);
}

int GetItemOptionCount(const SettingsSession* s, uint32_t id) {
  ModelItemRef item = GetItemNode(s, id);
  if (!item) return -1;
  // The two flag bits are masked off first, so a flagged boolean is still recognised and gives 0
  // instead of being counted as a list.
  uint16_t type = ItemTypeFlags(item) & ~(kTypeIdentity | kTypeUnknownFlag);
  if (type == kTypeBoolean || type == kTypeNumeric || type == kTypeString) return 0;
  return CountListNodes(ItemOptions(item));
}

ModelItemRef SelectItemVariant(SettingsSession* s, uint32_t id, uint32_t tests) {
  ModelItemRef item = GetItemNode(s, id);
  if (!item) return nullptr;
  tests &= kTestHide | kTestDeny;
  // The regular item is preferred, and with no test asked for it is returned without evaluating
  // any condition.
  if (!tests || Acceptable(s, item, tests)) return item;
  // Otherwise the first acceptable item along the list with the same setting id and variant 0 is
  // taken, so list order decides between several. If none passes, the result is null, not the
  // regular item.
  for (ModelItemRef i = FirstModelItem(s); i; i = ItemNext(i))
    if (ItemVariant(i) == 0 && ItemSettingId(i) == id && Acceptable(s, i, tests)) return i;
  return nullptr;
}

ModelItemRef GetEffectiveItemNode(SettingsSession* s, uint32_t id) {
  if (id != Setting::pdmPaperFreeSizeWidth && id != Setting::pdmPaperFreeSizeLength) return GetItemNode(s, id);
  // The temporary write is no change of the user's: the setting's mark, the dirty flag and the change
  // word are put back with its value.
  SettingRow* row = FindSettingById(s, Setting::wdmInputFreeSizeType);
  // Without the descriptor or the work area the value cannot be switched and restored, so the
  // choice is made under the current settings.
  if (!row || !s->work) return SelectItemVariant(s, id, kTestHide);
  const uint64_t remembered = ReadSetting(s, row);
  const uint16_t mark = row->flags;
  const uint32_t dirty = s->work->dirty, changeWord = s->work->changeWord;
  // The hide programs run by SelectItemVariant read the session's current settings, so the value 1
  // has to be in place before the call and must stay until it returns.
  WriteSetting(s, row, 1);
  ModelItemRef item = SelectItemVariant(s, id, kTestHide);
  WriteSetting(s, row, remembered);
  // The marks go back after the value, because the restoring write may itself change them.
  row->flags = mark;
  s->work->dirty = dirty;
  s->work->changeWord = changeWord;
  return item;
}

int IsItemOptionHiddenById(SettingsSession* s, uint32_t id, uint32_t value) {
  const uint8_t* block = GetItemConditionBlock(s, id);
  // Gives -1 when the id has no item or its item has no condition block, so a caller must tell
  // three answers apart.
  if (!block) return -1;
  return IsBlockOptionHiddenOrUnlisted(s, block, value);
}

int AllocConditionStack(SettingsSession* s) {
  if (!s || !s->work) return -1;
  s->work->conditionTop = 0;
  // A stack from an earlier call is released first, so calling this again gives a fresh, empty
  // stack without leaking. It must not be called while a condition is being evaluated, as that
  // evaluation's values would be lost.
  FreeMem(s->work->conditionStack);
  s->work->conditionStack = static_cast<int32_t*>(AllocZero(kConditionStackDepth * sizeof(int32_t)));
  // After a failed allocation the pointer is null, and EvaluateCondition then gives 0 for every
  // program.
  return s->work->conditionStack ? 0 : -1;
}

void FreeConditionStack(SettingsSession* s) {
  if (!s || !s->work) return;
  FreeMem(s->work->conditionStack);
  // The cleared pointer makes later evaluations give 0 and pushes fail, instead of using freed
  // memory, until AllocConditionStack is called again.
  s->work->conditionStack = nullptr;
  s->work->conditionTop = 0;
}

}  // namespace hlcs::core
