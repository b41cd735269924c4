// The device's clip and its one-entry cache: a run of drawing calls under the same clip sends it once.
#pragma once

#include <cstdint>

#include "win/ddi.h"

namespace hlcs::gr {

struct GraphicsPdev;

// Kinds of the clip last set on the device.
enum ClipKind : int32_t { kClipNone = 0, kClipRectangle = 1, kClipPath = 3 };

// ClipCache - the clip last sent: its clip id (the clip object's iUniq), the command that set it (only
// compared, never read through), its kind and, for a rectangle, the rectangle.
struct ClipCache {
  int32_t valid;
  uint32_t clipId;
  uintptr_t marker;
  int32_t kind;
  RECTL rect;
};

// CreateClipCache - a cache from the device's pool with its valid flag clear, or none.
ClipCache* CreateClipCache(GraphicsPdev* dev);
// ClearClipCache - clears the valid flag; the kind stays (every page start).
void ClearClipCache(ClipCache* cache);
// FindClipCache - the cached marker of the clip, or 0: a rectangle matches by its coordinates (whatever its
// clip id), a path by its clip id.
uintptr_t FindClipCache(const ClipCache* cache, uint32_t clipId, int32_t kind, const RECTL* rect);
// StoreClipCache - 1 with the cache valid and holding the clip; 0 without a cache.
int StoreClipCache(ClipCache* cache, uint32_t clipId, uintptr_t marker, int32_t kind, const RECTL* rect);
void FreeClipCache(GraphicsPdev* dev, ClipCache* cache);

// The failure answer of SetClip.
constexpr intptr_t kClipFailed = -1;
// SetClip - puts the device's clip in the clip object's state (none: unclipped): the marker of the command
// that put it in place, 0 when the device is unclipped or no command could be made, kClipFailed on failure.
intptr_t SetClip(GraphicsPdev* dev, CLIPOBJ* clip);

}  // namespace hlcs::gr
