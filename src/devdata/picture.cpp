// Choosing and ordering the bitmap layers of the device picture.
#include "picture.h"

#include <cstring>

namespace lumdat {
namespace {

// Collects the bitmap layers of the device picture in a byte buffer of BitmapLayer records, then
// turns them into a drawing list. BuildDevicePicture first adds layers from the layer sets, then
// removes, shifts or replaces them by level, so the corrections rely on the additions having run.
// OrderBitmapLayers takes the finished list, leaves it unchanged and returns a new one sorted by
// level. An odd level is drawn opaque, an even one through a mask.
constexpr uint32_t kLayerSize = sizeof(BitmapLayer);
constexpr uint32_t kLayerStep = 960;

BitmapLayer* Layers(ByteBuffer* list) { return reinterpret_cast<BitmapLayer*>(list->data); }
uint32_t LayerCount(const ByteBuffer* list) { return list->used / kLayerSize; }

DWORD AppendLayer(ByteBuffer* list, const BitmapLayer& layer) {
  SeekBuffer(list, 0, 3);
  return AppendBytes(list, &layer, kLayerSize) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

DWORD AddBitmapLayer(ByteBuffer* list, const char* name, int32_t x, int32_t y, uint8_t level) {
  if (!list || !name) return ERROR_INVALID_PARAMETER;
  if (strlen(name) >= 32) return kErrNotFound;
  // Zeroing the record supplies the NUL that the copy below leaves out, and keeps rop at 0 until
  // OrderBitmapLayers sets it in its own copies.
  BitmapLayer layer{};
  memcpy(layer.name, name, strlen(name));
  layer.x = x;
  layer.y = y;
  layer.level = level;
  return AppendLayer(list, layer);
}

DWORD AddLayerIfNew(ByteBuffer* list, const LayerSpec& spec) {
  if (!list) return ERROR_INVALID_PARAMETER;
  // A duplicate matches in level, place and name, so several status codes can ask for one layer
  // without it being listed twice.
  for (uint32_t i = 0; i < LayerCount(list); ++i) {
    const BitmapLayer& l = Layers(list)[i];
    if (l.level == spec.level && l.x == spec.x && l.y == spec.y && strncmp(l.name, spec.name, sizeof(l.name)) == 0)
      return ERROR_SUCCESS;
  }
  return AddBitmapLayer(list, spec.name, spec.x, spec.y, spec.level);
}

DWORD AddLayersForCode(const LayerSet* set, int32_t code, ByteBuffer* list) {
  if (!set || !list) return ERROR_INVALID_PARAMETER;
  // The first row listing the code wins; the default row serves only when no row lists it. A
  // matching row without layers therefore adds nothing.
  const LayerRow* row = nullptr;
  const LayerRow* fallback = nullptr;
  for (const LayerRow& r : set->rows) {
    for (int32_t c : r.codes) {
      if (c == code && !row) row = &r;
      if (c == kDefaultRow && !fallback) fallback = &r;
    }
  }
  if (!row) row = fallback;
  if (!row) return ERROR_SUCCESS;
  for (const LayerSpec& l : row->layers) {
    DWORD err = AddLayerIfNew(list, l);
    if (err != ERROR_SUCCESS) return err;
  }
  return ERROR_SUCCESS;
}

void AddBaseLayers(const StatusContext& ctx, ByteBuffer* list) {
  StatusEntry entries[kSelectRoom];
  uint32_t count = 0;
  SelectStatusEntries(ctx, entries, kSelectRoom, &count);
  const LayerSet* base = FindBitmapLayerSet(kBaseSet);
  for (uint32_t i = 0; i < count; ++i) AddLayersForCode(base, int32_t(entries[i].code), list);
  for (const ListItem* it = ctx.rec->pDeviceInfo; it; it = it->next) {
    // Only device codes key option sets; the negative keys are not device codes.
    const LayerSet* set = FindBitmapLayerSet(int32_t(it->code));
    if (!set) continue;
    for (uint32_t i = 0; i < count; ++i) AddLayersForCode(set, int32_t(entries[i].code), list);
  }
}

void RemoveLayersAtLevel(ByteBuffer* list, uint8_t level) {
  if (!list) return;
  uint32_t i = 0;
  // The index stays put after a deletion because the next layer moves into the freed slot:
  // removing level 1 from levels 1, 1, 60 deletes twice at index 0 before it advances.
  while (i < LayerCount(list)) {
    if (Layers(list)[i].level == level) {
      SeekBuffer(list, int64_t(i) * kLayerSize, 1);
      DeleteAtPosition(list, kLayerSize);
    } else {
      ++i;
    }
  }
}

void ShiftLayersAtLevel(ByteBuffer* list, uint8_t level, int32_t dx, int32_t dy) {
  if (!list) return;
  for (uint32_t i = 0; i < LayerCount(list); ++i) {
    if (Layers(list)[i].level == level) {
      Layers(list)[i].x += dx;
      Layers(list)[i].y += dy;
    }
  }
}

DWORD BuildDevicePicture(const StatusContext& ctx, ByteBuffer* list) {
  if (!list || !IsValidKind(ctx.kind) || !ctx.rec || ctx.rec->version < kMinRecordVersion)
    return ERROR_INVALID_PARAMETER;
  AddBaseLayers(ctx, list);

  StatusEntry entries[kSelectRoom];
  uint32_t count = 0;
  SelectStatusEntries(ctx, entries, kSelectRoom, &count);
  // For these codes the entry's value, not its code, picks the marker row.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t c = entries[i].code;
    if (c == 40300)
      AddLayersForCode(FindBitmapLayerSet(kOutputTrayMarkers), int32_t(entries[i].value), list);
    else if (c == 41000 || c == 46000 || c == 47000 || c == 48000 || c == 141000)
      AddLayersForCode(FindBitmapLayerSet(kPaperSourceMarkers), int32_t(entries[i].value), list);
  }

  if (FindListItem(ctx.rec->pTrayInfo, 6)) {
    RemoveLayersAtLevel(list, 110);
  } else {
    // Without tray 6, the layers of level 1 give way to BM_BASE_2, the body with three trays.
    RemoveLayersAtLevel(list, 1);
    RemoveLayersAtLevel(list, 100);
    AddBitmapLayer(list, "BM_BASE_2", 0, 0, 1);
  }

  const bool interposer = FindListItem(ctx.rec->pDeviceInfo, 41) != nullptr;
  // Shifting follows the additions above, since a layer added later at level 60 or 180 would keep
  // its unshifted place.
  if (interposer) {
    ShiftLayersAtLevel(list, 60, -13, 0);
    ShiftLayersAtLevel(list, 180, -13, 0);
  }
  // Only the last selected entry decides here; the check also keeps count - 1 from wrapping at
  // zero.
  if (count > 0) {
    switch (entries[count - 1].code) {
      case 40241: case 40383: case 40392: case 40490: case 40491: case 40540:
      case 42005: case 42010: case 140342: case 140440: case 140441:
        RemoveLayersAtLevel(list, 170);
        if (FindListItem(ctx.rec->pDeviceInfo, 21))
          AddBitmapLayer(list, "BM_POINT_21", 47, 64, 190);
        else
          AddBitmapLayer(list, "BM_POINT_18", 59, 64, 190);
        break;
      default:
        break;
    }
  }
  if (!(ctx.kind & kAlertBit)) RemoveLayersAtLevel(list, 248);
  return ERROR_SUCCESS;
}

ByteBuffer* OrderBitmapLayers(ByteBuffer* list) {
  if (!list) return nullptr;
  ByteBuffer* out = CreateByteBuffer(kLayerStep, 0);
  if (!out) return nullptr;
  const uint32_t n = LayerCount(list);
  int last = 0;
  for (;;) {
    // A byte level cannot reach 256, so it means no higher level is left. Levels 0 and 255 are
    // left out. Levels 60, 1, 60 give one entry for 1, then a mask and layer pair for each 60:
    // five in all.
    int level = 256;
    for (uint32_t i = 0; i < n; ++i) {
      int l = Layers(list)[i].level;
      if (l > last && l < 255 && l < level) level = l;
    }
    if (level == 256) break;
    for (uint32_t i = 0; i < n; ++i) {
      BitmapLayer layer = Layers(list)[i];
      if (layer.level != level) continue;
      if (level % 2 == 1) {
        layer.rop = kRopCopy;
      } else {
        size_t len = strnlen(layer.name, sizeof(layer.name));
        if (len >= 30) {
          FreeByteBuffer(out);
          return nullptr;
        }
        // The mask must come before its layer: AND blackens the pixels to be painted and keeps the
        // rest, then OR fills in the colours.
        BitmapLayer mask = layer;
        memcpy(mask.name + len, "_B", 3);
        mask.rop = kRopAnd;
        if (!AppendBytes(out, &mask, kLayerSize)) {
          FreeByteBuffer(out);
          return nullptr;
        }
        layer.rop = kRopPaint;
      }
      if (!AppendBytes(out, &layer, kLayerSize)) {
        FreeByteBuffer(out);
        return nullptr;
      }
    }
    last = level;
  }
  return out;
}

}  // namespace lumdat
