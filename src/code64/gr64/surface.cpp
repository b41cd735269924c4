// The device's surface: a device surface whose drawing hooks write commands (vector mode), or a banding bitmap
// the engine draws each page into band by band (image-print mode).
#include <algorithm>
#include <cstring>

#include "blit.h"
#include "clip_cache.h"
#include "commands.h"
#include "hooks.h"
#include "pdev.h"
#include "surface.h"

namespace hlcs::gr {
namespace {

constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP;
constexpr FLONG kBandHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
static_assert(kVectorHooks == 0x24EB && kBandHooks == 0xB, "the hooks of the two surfaces");
// A band holds about this many bytes of one-bit rows, in whole multiples of 32 lines.
constexpr uint32_t kBandBytes = 307200;
constexpr uint8_t kRopSourceCopy = 0xCC;
constexpr uint8_t kWhite = 0xFF;

bool IsMonoJob(const GraphicsPdev* dev) { return dev->colorProcess == 1 && dev->color == DMCOLOR_MONOCHROME; }

// WhiteBand - every band starts white.
void WhiteBand(SURFOBJ* so) {
  if (so && so->pvBits && so->cjBits) std::memset(so->pvBits, kWhite, so->cjBits);
}

}  // namespace

int32_t BandHeight(int32_t printableWidth, int32_t printableLength) {
  uint32_t row = (uint32_t(std::max(printableWidth, 1)) + 31) / 32 * 4;
  int32_t height = int32_t((kBandBytes / row / 32 + 1) * 32);
  return std::min(height, printableLength);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  GraphicsPdev* dev = CheckedPdev(dhpdev);
  if (!dev) return nullptr;
  HSURF surface;
  FLONG hooks;
  if (dev->imagePrint) {
    if (dev->bandWidth <= 0 || dev->bandHeight <= 0) return nullptr;
    SIZEL size{dev->bandWidth, BandHeight(dev->bandWidth, dev->bandHeight)};
    ULONG format = IsMonoJob(dev) ? BMF_1BPP : BMF_24BPP;
    LONG bits = format == BMF_1BPP ? 1 : 24;
    LONG stride = LONG((int64_t(size.cx) * bits + 31) / 32 * 4);
    surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, stride, format, BMF_TOPDOWN, nullptr));
    if (surface && !EngMarkBandingSurface(surface)) {
      EngDeleteSurface(surface);
      surface = nullptr;
    }
    hooks = kBandHooks;
  } else {
    ULONG format = dev->oneBitSurface && IsMonoJob(dev) ? BMF_1BPP : BMF_24BPP;
    surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dev), SIZEL{dev->printableWidth, dev->printableLength},
                                     format);
    hooks = dev->noStretchBltRop ? kVectorHooks & ~HOOK_STRETCHBLTROP : kVectorHooks;
  }
  if (!surface) return nullptr;
  if (!EngAssociateSurface(surface, dev->hdev, hooks)) {
    EngDeleteSurface(surface);
    return nullptr;
  }
  dev->surface = surface;
  return surface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  auto* dev = reinterpret_cast<GraphicsPdev*>(dhpdev);
  if (!IsValidPdev(dev) || !dev->surface) return;
  EngDeleteSurface(dev->surface);
  dev->surface = nullptr;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev || !pptl) return FALSE;
  // An EMF-spooled page may reach its bands without a page start.
  if (dev->emfSpool) {
    if (!dev->pageByBanding && !DrvStartPage(pso)) return FALSE;
    dev->pageByBanding = 0;
  }
  dev->bandX = dev->bandY = 0;
  *pptl = POINTL{0, 0};
  if (SetClip(dev, nullptr) == kClipFailed || !SetRop(dev, kRopSourceCopy)) return FALSE;
  WhiteBand(pso);
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev || !pptl) return FALSE;
  int32_t bandLines = pso->sizlBitmap.cy;
  // The band that reaches the page's end is the last: no white band follows outside the page.
  POINTL next = dev->bandY + bandLines >= dev->bandHeight ? POINTL{-1, -1} : POINTL{dev->bandX, dev->bandY + bandLines};
  RECTL band{dev->bandX, dev->bandY, dev->bandX + pso->sizlBitmap.cx, dev->bandY + bandLines};
  POINTL origin{0, 0};
  if (!CopyBitsBody(dev, nullptr, pso, &origin, &band)) return FALSE;
  WhiteBand(pso);
  dev->bandX = next.x;
  dev->bandY = next.y;
  *pptl = next;
  if (next.x == -1 && next.y == -1) return DrvSendPage(pso);
  return TRUE;
}

}  // namespace hlcs::gr
