// Engine surfaces and palettes: device surfaces, bitmaps, association with a device, and erasing.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gdi/driver/host.h"
#include "gdi/engine/engine.h"
#include "hlcs/platform_test.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// The largest bitmap the engine makes: 2^30 bytes of bits.
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;
// A lower limit for bitmaps the engine allocates, set by tests (0: none).
std::atomic<uint64_t> g_testBitmapLimit{0};

// The handle tables, both guarded by `mu`. Surfaces and palettes draw their handles from the one
// counter, stepped by 4 before use (the first is 0x5000004), so a surface handle never equals a
// palette handle. Each entry holds a shared reference, so an object found by a lookup outlives its
// removal for as long as the caller keeps the pointer.
struct Tables {
  std::mutex mu;
  std::unordered_map<uintptr_t, std::shared_ptr<EngSurface>> surfaces;
  std::unordered_map<uintptr_t, std::shared_ptr<EngPalette>> palettes;
  uintptr_t next = 0x5000000;
  ULONG uniq = 1;
};

// Allocated once and never freed, so the tables still exist while static objects are destroyed at
// exit.
Tables& T() {
  static Tables* t = new Tables;
  return *t;
}

}  // namespace

// The 0 for any other format doubles as the validity test in BitmapStride and
// EngCreateDeviceSurface.
ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// Rounds a row up to whole 32-bit units: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 = 3 units,
// 12 bytes. The product is taken in 64 bits so a large width cannot overflow it.
uint64_t BitmapStride(ULONG format, LONG width) {
  ULONG bpp = BitsPerPixel(format);
  if (!bpp || width <= 0) return 0;
  return ((uint64_t(width) * bpp + 31) / 32) * 4;
}

// Builds a bitmap surface without registering it. Given `bits`, it points into the caller's
// memory, which must outlive the surface, and the sign of `stride` sets the row order; otherwise
// it owns zeroed bits and `topDown` sets the order. In both cases pvBits is the lowest address,
// pvScan0 the top row and lDelta the signed step to the row below.
std::shared_ptr<EngSurface> NewBitmapSurface(SIZEL size, ULONG format, bool topDown, void* bits, LONG stride) {
  uint64_t row = BitmapStride(format, size.cx);
  if (!row || size.cy <= 0) return nullptr;
  uint64_t total = row * uint64_t(size.cy);
  if (total > kMaxBitmapBytes) return nullptr;
  uint64_t limit = g_testBitmapLimit.load(std::memory_order_relaxed);
  if (!bits && limit && total > limit) return nullptr;
  auto s = std::make_shared<EngSurface>();
  SURFOBJ& so = s->so;
  so.sizlBitmap = size;
  so.iBitmapFormat = format;
  so.iType = STYPE_BITMAP;
  so.cjBits = ULONG(total);
  if (bits) {
    LONG absStride = stride < 0 ? -stride : stride;
    if (uint64_t(absStride) < row) return nullptr;
    so.cjBits = ULONG(uint64_t(absStride) * uint64_t(size.cy));
    so.pvBits = bits;
    so.lDelta = stride < 0 ? -absStride : absStride;
    // Bottom-up, the top row is last in memory: with stride -8 and 3 rows, pvScan0 is bits + 16
    // and the rows lie at 16, 8 and 0.
    so.pvScan0 = stride < 0 ? static_cast<BYTE*>(bits) + uint64_t(absStride) * uint64_t(size.cy - 1) : bits;
    so.fjBitmap = stride < 0 ? 0 : BMF_TOPDOWN;
  } else {
    // Rows are multiples of 4 bytes, so the division loses nothing.
    s->owned.assign(size_t(total / 4), 0);
    so.pvBits = s->owned.data();
    so.lDelta = topDown ? LONG(row) : -LONG(row);
    so.pvScan0 = topDown ? so.pvBits : static_cast<BYTE*>(so.pvBits) + row * uint64_t(size.cy - 1);
    so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
  }
  return s;
}

// Stamps the handle and a fresh iUniq into the surface before the table takes it over; `s` must
// not be null.
HSURF RegisterSurface(std::shared_ptr<EngSurface> s) {
  auto& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  t.next += 4;
  HSURF h = reinterpret_cast<HSURF>(t.next);
  s->so.hsurf = h;
  s->so.iUniq = t.uniq++;
  t.surfaces[t.next] = std::move(s);
  return h;
}

std::shared_ptr<EngSurface> LookupSurface(HSURF h) {
  auto& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  auto it = t.surfaces.find(reinterpret_cast<uintptr_t>(h));
  return it == t.surfaces.end() ? nullptr : it->second;
}

void UnregisterSurface(HSURF h) {
  // Must stay declared before `hold`: locals are destroyed in reverse order, so the mutex is
  // unlocked first.
  std::shared_ptr<EngSurface> keep;  // released outside the lock
  auto& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  auto it = t.surfaces.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.surfaces.end()) return;
  keep = std::move(it->second);
  t.surfaces.erase(it);
}

std::shared_ptr<EngPalette> LookupPalette(HPALETTE h) {
  auto& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  auto it = t.palettes.find(reinterpret_cast<uintptr_t>(h));
  return it == t.palettes.end() ? nullptr : it->second;
}

// COLORREF has red in its low byte, so 0x0000FF becomes 0xFF0000 except under PAL_RGB, which keeps
// that order. For an indexed palette the result is an index, not a colour.
ULONG DeviceColor(const EngPalette* pal, COLORREF c) {
  ULONG r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  if (!pal || pal->mode == PAL_BGR || pal->mode == PAL_BITFIELDS) return (r << 16) | (g << 8) | b;
  if (pal->mode == PAL_RGB) return c & 0xFFFFFF;
  // Indexed: the nearest entry by squared distance.
  ULONG best = 0;
  uint64_t bestDist = ~uint64_t(0);
  for (size_t i = 0; i < pal->colors.size(); ++i) {
    ULONG e = pal->colors[i];
    // Signed 64-bit operands let a difference go negative instead of wrapping.
    int64_t dr = int64_t((e >> 16) & 0xFF) - r, dg = int64_t((e >> 8) & 0xFF) - g, db = int64_t(e & 0xFF) - b;
    uint64_t d = uint64_t(dr * dr + dg * dg + db * db);
    // Strictly less, so of equally near entries the lowest index wins.
    if (d < bestDist) {
      bestDist = d;
      best = ULONG(i);
    }
  }
  return best;
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

// Copies the colour table for PAL_INDEXED alone; other modes ignore cColors and pulColors.
// Exceptions, such as a failed allocation, become a null handle.
HLCSAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue) {
  if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR && iMode != PAL_CMYK)
    return nullptr;
  if (iMode == PAL_INDEXED && (cColors == 0 || cColors > 65536 || !pulColors)) return nullptr;
  try {
    auto p = std::make_shared<EngPalette>();
    p->mode = iMode;
    if (iMode == PAL_INDEXED) p->colors.assign(pulColors, pulColors + cColors);
    p->masks[0] = flRed;
    p->masks[1] = flGreen;
    p->masks[2] = flBlue;
    auto& t = T();
    std::lock_guard<std::mutex> hold(t.mu);
    t.next += 4;
    t.palettes[t.next] = std::move(p);
    return reinterpret_cast<HPALETTE>(t.next);
  } catch (...) {
    return nullptr;
  }
}

HLCSAPI BOOL EngDeletePalette(HPALETTE hpal) {
  auto& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  return t.palettes.erase(reinterpret_cast<uintptr_t>(hpal)) ? TRUE : FALSE;
}

// A device surface gets no bits from the engine, just the driver's handle, its size and a format.
HLCSAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || !BitsPerPixel(iFormatCompat)) return nullptr;
  try {
    auto s = std::make_shared<EngSurface>();
    s->so.dhsurf = dhsurf;
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    return RegisterSurface(std::move(s));
  } catch (...) {
    return nullptr;
  }
}

HLCSAPI void HlcsLimitEngineBitmaps(unsigned long long bytes) { g_testBitmapLimit = bytes; }

HLCSAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  try {
    // The top-down flag becomes the sign of the stride, so lWidth 16 without it is passed as -16.
    // Without pvBits, lWidth is ignored.
    auto s = NewBitmapSurface(sizl, iFormat, (fl & BMF_TOPDOWN) != 0, pvBits, pvBits ? ((fl & BMF_TOPDOWN) ? lWidth : -lWidth) : 0);
    if (!s) return nullptr;
    return reinterpret_cast<HBITMAP>(RegisterSurface(std::move(s)));
  } catch (...) {
    return nullptr;
  }
}

// Changes nothing unless both handles resolve. The surface keeps the plain Pdev pointer.
HLCSAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  auto s = LookupSurface(hsurf);
  Pdev* dev = LookupPdev(hdev);
  if (!s || !dev) return FALSE;
  s->so.hdev = hdev;
  s->so.dhpdev = dev->dhpdev;
  s->hooks = flHooks;
  s->pdev = dev;
  // An indexed surface of the device takes the device's colours.
  if (BitsPerPixel(s->so.iBitmapFormat) <= 8 && dev->palette && dev->palette->mode == PAL_INDEXED) s->palette = dev->palette;
  return TRUE;
}

HLCSAPI BOOL EngMarkBandingSurface(HSURF hsurf) {
  auto s = LookupSurface(hsurf);
  if (!s) return FALSE;
  s->banding = true;
  return TRUE;
}

// Takes no reference: the pointer lasts only while the table or another holder keeps the surface,
// which is why unlocking has nothing to undo.
HLCSAPI SURFOBJ* EngLockSurface(HSURF hsurf) {
  auto s = LookupSurface(hsurf);
  return s ? &s->so : nullptr;
}

HLCSAPI void EngUnlockSurface(SURFOBJ*) {}

HLCSAPI BOOL EngDeleteSurface(HSURF hsurf) {
  if (!LookupSurface(hsurf)) return FALSE;
  UnregisterSurface(hsurf);
  return TRUE;
}
