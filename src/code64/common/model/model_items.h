// Item statements of the model description: OpenUI blocks, options, defaults, value records and command texts;
// the slot of a setting id and the symbol lookups the statements use.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model_parse.h"

namespace hlcs::core {

constexpr int kSlotCount = 696 + 434 + 847;
// SlotIndex - the slot of a setting id in the three tables (0-based over all three), or -1.
int SlotIndex(unsigned settingId);


int OnFileVersion(ModelParseContext&, ModelStatement&);
int OnUIResDLLName(ModelParseContext&, ModelStatement&);
int OnExcDepDLLName(ModelParseContext&, ModelStatement&);
int OnOpenUI(ModelParseContext&, ModelStatement&);
int OnCloseUI(ModelParseContext&, ModelStatement&);
int OnItemOption(ModelParseContext&, ModelStatement&);
int OnItemDefault(ModelParseContext&, ModelStatement&);
int OnNumericValue(ModelParseContext&, ModelStatement&);
int OnStringValue(ModelParseContext&, ModelStatement&);
int OnOptionCommand(ModelParseContext&, ModelStatement&);
ModelItem* FindItemByKey(ModelParseContext& ctx, uint16_t key);
ModelItem* FindItemByKeyVariant(ModelParseContext& ctx, uint16_t key, uint16_t variant);
ItemOption* FindItemOption(std::vector<ItemOption>& options, uint16_t value);
bool LookupValueSymbol(const char* symbol, uint16_t* code);
bool LookupKeySymbol(const char* symbol, uint16_t* key, uint16_t* settingId);
int ParseBoolean(const char* text);
// HeaderItemOf - the item of a setting as far as the file has been read, or nullptr.
const ModelItem* HeaderItemOf(unsigned settingId, const ModelParseContext& ctx);
// GetHeaderItemDefault - the model default of a setting's item as far as the file has been read.
int32_t GetHeaderItemDefault(unsigned settingId, const ModelParseContext& ctx);

}  // namespace hlcs::core
