// The device picture: choosing bitmap layers from options and status, and ordering them for drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "lists.h"
#include "status_select.h"

namespace lumdat {

struct LayerSpec {
  const char* name;
  int32_t x;
  int32_t y;
  uint8_t level;
};
struct LayerRow {
  std::vector<int32_t> codes;  // kDefaultRow marks the default row
  std::vector<LayerSpec> layers;
};
struct LayerSet {
  int32_t key;
  std::vector<LayerRow> rows;
};
constexpr int32_t kDefaultRow = -16;
constexpr int32_t kBaseSet = -2;
constexpr int32_t kPaperSourceMarkers = -256;
constexpr int32_t kOutputTrayMarkers = -255;

const LayerSet* FindBitmapLayerSet(int32_t key);

DWORD AddBitmapLayer(ByteBuffer* list, const char* name, int32_t x, int32_t y, uint8_t level);
DWORD AddLayerIfNew(ByteBuffer* list, const LayerSpec& layer);
DWORD AddLayersForCode(const LayerSet* set, int32_t code, ByteBuffer* list);
void AddBaseLayers(const StatusContext& ctx, ByteBuffer* list);
void RemoveLayersAtLevel(ByteBuffer* list, uint8_t level);
void ShiftLayersAtLevel(ByteBuffer* list, uint8_t level, int32_t dx, int32_t dy);
// BuildDevicePicture - fills list (48-byte entries) with the layers of the device; 0 or 87.
DWORD BuildDevicePicture(const StatusContext& ctx, ByteBuffer* list);
// OrderBitmapLayers - a new list in drawing order with masks and raster operations, or null.
ByteBuffer* OrderBitmapLayers(ByteBuffer* list);

}  // namespace lumdat
