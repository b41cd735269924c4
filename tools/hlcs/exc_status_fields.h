// Status records by field for hlcs exc status: the layouts the item interface's record tables declare.
#pragma once

#include <cstdint>
#include <string>

namespace hlcs::tool {

// ShowStatusFields - prints the record of an item with a declared layout field by field; false without one.
bool ShowStatusFields(uint32_t item, const uint8_t* record, int32_t size);
// SetStatusField - NAME=VALUE into the record: 1 set, 0 not a field or a bad value, -1 no layout for the item.
int SetStatusField(uint32_t item, uint8_t* record, int32_t size, const std::string& name, const char* value);

}  // namespace hlcs::tool
