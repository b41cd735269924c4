// The model item of a setting id and the accessors over a found item; the session's condition stack.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Item records (layout in model_image.h): every accessor takes and gives relocated image addresses.
using ModelItemRef = const uint8_t*;

// Fields of a relocated item record.
ModelItemRef ItemNext(ModelItemRef item);
const uint8_t* ItemConditionBlock(ModelItemRef item);  // the item's Exclusive row, or none
const uint8_t* ItemOptions(ModelItemRef item);         // first option or the value record, or none
uint16_t ItemKeyword(ModelItemRef item);
uint16_t ItemVariant(ModelItemRef item);
uint16_t ItemSettingId(ModelItemRef item);
uint16_t ItemTypeFlags(ModelItemRef item);
uint16_t ItemDefaultIndex(ModelItemRef item);
// ItemNumericRange - the minimum and maximum of a Numeric item's range record; false for another item.
bool ItemNumericRange(ModelItemRef item, int32_t* minimum, int32_t* maximum);
// The first item of the image's item list, or none.
ModelItemRef FirstModelItem(const SettingsSession* s);

// FindIndexedItem - the first item along the list whose keyword (byKeyword) or setting id equals key, from an index
// the session keeps for its model image; false when no index can be had (no image or work area, no memory), and
// the caller then walks the list.
bool FindIndexedItem(const SettingsSession* s, bool byKeyword, uint32_t key, ModelItemRef* item);
// FreeModelItemIndex - frees the work area's item index.
void FreeModelItemIndex(SessionWorkArea* w);

// GetItemNode - the item of a setting id: the header's slot for ids in the slot tables, else the first
// item of that id along the list; none for id 0 or a session without a model image.
ModelItemRef GetItemNode(const SettingsSession* s, uint32_t id);
const uint8_t* GetItemConditionBlock(const SettingsSession* s, uint32_t id);
// GetItemUiType - the type flags without the Identity and TypeUnknown bits; 0 without an item.
uint16_t GetItemUiType(const SettingsSession* s, uint32_t id);
uint16_t GetItemTypeWord(const SettingsSession* s, uint32_t id);
// GetItemDefault - the model default of the setting; 0 without item, options or value record.
int32_t GetItemDefault(const SettingsSession* s, uint32_t id);
// GetItemOptionList - the item's options; list types also give their default index (left alone without item).
const uint8_t* GetItemOptionList(const SettingsSession* s, uint32_t id, uint16_t* defaultIndex);
// GetItemOptionCount - -1 without item, 0 for Boolean, Numeric and String, else the number of options.
int GetItemOptionCount(const SettingsSession* s, uint32_t id);
// SelectItemVariant - the first acceptable base item; test bit 0 asks for the hide test, bit 1 the deny test.
ModelItemRef SelectItemVariant(SettingsSession* s, uint32_t id, uint32_t tests);
// GetEffectiveItemNode - the item to use; the custom-size width and length items as for free-size type 1.
ModelItemRef GetEffectiveItemNode(SettingsSession* s, uint32_t id);
// IsItemOptionHiddenById - -1 without item or condition block, else whether the option is hidden or unlisted.
int IsItemOptionHiddenById(SettingsSession* s, uint32_t id, uint32_t value);

// The condition stack: 256 values and a depth, in the session's work area.
constexpr int kConditionStackDepth = 256;
// AllocConditionStack - 0, or -1 when the buffer cannot be allocated (or the session has no work area).
int AllocConditionStack(SettingsSession* s);
void FreeConditionStack(SettingsSession* s);

}  // namespace hlcs::core
