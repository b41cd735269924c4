// The device's clip and its one-entry cache.
#include "clip_cache.h"

#include "commands.h"
#include "drawing.h"
#include "pdev.h"

namespace hlcs::gr {
namespace {

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ResetClip - the device unclipped: a clip reset unless it already is; 0, or kClipFailed when the reset
// cannot be reserved.
intptr_t ResetClip(GraphicsPdev* dev, bool always) {
  ClipCache* cache = dev->clipCache;
  if (!always && (!cache || cache->kind == kClipNone)) return 0;
  if (!CmdClipReset(&dev->stream)) return kClipFailed;
  if (cache) cache->kind = kClipNone;
  return 0;
}

}  // namespace

ClipCache* CreateClipCache(GraphicsPdev* dev) {
  if (!dev) return nullptr;
  return static_cast<ClipCache*>(PoolAllocZero(dev->pool, sizeof(ClipCache)));
}

void ClearClipCache(ClipCache* cache) {
  if (cache) cache->valid = 0;
}

uintptr_t FindClipCache(const ClipCache* cache, uint32_t clipId, int32_t kind, const RECTL* rect) {
  if (!cache || !cache->valid || kind != cache->kind) return 0;
  if (kind == kClipRectangle) return rect && SameRect(*rect, cache->rect) ? cache->marker : 0;
  if (kind == kClipPath) return clipId == cache->clipId ? cache->marker : 0;
  return 0;
}

int StoreClipCache(ClipCache* cache, uint32_t clipId, uintptr_t marker, int32_t kind, const RECTL* rect) {
  if (!cache) return 0;
  cache->valid = 1;
  cache->clipId = clipId;
  cache->marker = marker;
  cache->kind = kind;
  if (kind == kClipRectangle && rect) cache->rect = *rect;
  return 1;
}

void FreeClipCache(GraphicsPdev* dev, ClipCache* cache) {
  if (dev) PoolFree(dev->pool, cache);
}

intptr_t SetClip(GraphicsPdev* dev, CLIPOBJ* clip) {
  if (!dev) return kClipFailed;
  if (!clip || clip->iDComplexity == DC_TRIVIAL) return ResetClip(dev, false);
  if (clip->iDComplexity == DC_RECT) {
    if (uintptr_t hit = FindClipCache(dev->clipCache, clip->iUniq, kClipRectangle, &clip->rclBounds))
      return intptr_t(hit);
    uint8_t* command = CmdClipRectangle(&dev->stream, clip->rclBounds);
    if (!command) return kClipFailed;  // never draw under the previous clip
    StoreClipCache(dev->clipCache, clip->iUniq, uintptr_t(command), kClipRectangle, &clip->rclBounds);
    return intptr_t(command);
  }
  if (clip->iDComplexity == DC_COMPLEX) {
    if (clip->iUniq)
      if (uintptr_t hit = FindClipCache(dev->clipCache, clip->iUniq, kClipPath, nullptr)) return intptr_t(hit);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    if (!path) return kClipFailed;
    uint8_t* command = PathToCommands(dev, path, kPathClip);
    EngDeletePath(path);
    // A clip path that cannot be written fails the drawing rather than leave it under the previous clip.
    if (!command) return kClipFailed;
    StoreClipCache(dev->clipCache, clip->iUniq, uintptr_t(command), kClipPath, nullptr);
    return intptr_t(command);
  }
  return ResetClip(dev, true);
}

}  // namespace hlcs::gr
