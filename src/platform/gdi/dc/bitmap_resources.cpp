// GDI bitmap objects made from RT_BITMAP resources: LoadBitmapW and LoadBitmapA.
#include "gdi/dc/dc.h"
#include "win/ddi.h"
#include "module/registry.h"
#include "module/resource_format.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace {

// Checks a packed DIB (BITMAPINFOHEADER, colour table, pixels) and reads its size and depth:
// a bitmap object is kept as the screen keeps it, 32 bits a pixel (1 for a monochrome one).
bool ParseDib(const uint8_t* p, DWORD size, hlcs::gdi::BitmapObj& out) {
  using hlcs::resfmt::Get16;
  using hlcs::resfmt::Get32;
  if (!p || size < sizeof(BITMAPINFOHEADER)) return false;
  uint32_t header = Get32(p);
  int32_t width = int32_t(Get32(p + 4)), height = int32_t(Get32(p + 8));
  uint16_t planes = Get16(p + 12), bpp = Get16(p + 14);
  uint32_t compression = Get32(p + 16), clrUsed = Get32(p + 32);
  if (header < sizeof(BITMAPINFOHEADER) || header > size || planes != 1) return false;
  if (width <= 0 || width > 0x8000 || height == 0 || height < -0x8000 || height > 0x8000) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (bpp <= 8 && clrUsed > (1u << bpp)) return false;
  uint64_t colours = clrUsed ? clrUsed : (bpp <= 8 ? (1u << bpp) : 0);
  uint64_t table = colours * 4 + (compression == BI_BITFIELDS && header == 40 ? 12 : 0);
  uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  uint64_t pixels = (compression == BI_RGB || compression == BI_BITFIELDS) ? ((uint64_t(width) * bpp + 31) / 32) * 4 * rows : 0;
  if (compression > BI_BITFIELDS || header + table + pixels > size) return false;
  out.width = width;
  out.height = LONG(rows);
  out.bitsPixel = bpp == 1 ? 1 : 32;
  // The pixels: the DIB's, converted by colour into the bitmap's own format.
  if (compression != BI_RGB && compression != BI_BITFIELDS) return true;
  ULONG format = bpp == 1 ? BMF_1BPP : bpp == 4 ? BMF_4BPP : bpp == 8 ? BMF_8BPP : bpp == 16 ? BMF_16BPP
                 : bpp == 24 ? BMF_24BPP : BMF_32BPP;
  LONG stride = LONG(((uint64_t(width) * bpp + 31) / 32) * 4);
  auto src = hlcs::gdi::NewBitmapSurface(SIZEL{width, LONG(rows)}, format, height < 0,
                                         const_cast<uint8_t*>(p + header + table), height < 0 ? stride : -stride);
  out.surf = hlcs::gdi::NewBitmapSurface(SIZEL{width, LONG(rows)}, bpp == 1 ? BMF_1BPP : BMF_32BPP, true);
  if (!src || !out.surf) return false;
  auto mono = std::make_shared<hlcs::gdi::EngPalette>();
  mono->mode = PAL_INDEXED;
  mono->colors = {0x000000, 0xFFFFFF};
  if (bpp == 1) out.surf->palette = mono;
  if (bpp <= 8) {
    auto pal = std::make_shared<hlcs::gdi::EngPalette>();
    pal->mode = PAL_INDEXED;
    for (uint64_t i = 0; i < (uint64_t(1) << bpp); ++i) {
      const uint8_t* q = p + header + (compression == BI_BITFIELDS && header == 40 ? 12 : 0) + 4 * i;
      pal->colors.push_back(i < colours ? uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0] : 0);
    }
    src->palette = pal;
  }
  RECTL all{0, 0, width, LONG(rows)};
  POINTL zero{0, 0};
  return EngCopyBits(&out.surf->so, &src->so, nullptr, nullptr, &all, &zero) != FALSE;
}

}  // namespace

HLCSAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HRSRC r = FindResourceW(instance, name, RT_BITMAP);
  if (!r) return nullptr;  // the resource error stays as the last error
  auto bm = std::make_shared<hlcs::gdi::BitmapObj>();
  bm->type = OBJ_BITMAP;
  if (!ParseDib(static_cast<const uint8_t*>(LockResource(LoadResource(instance, r))), SizeofResource(instance, r), *bm)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return static_cast<HBITMAP>(hlcs::gdi::AddObject(bm));
}

HLCSAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) return LoadBitmapW(instance, reinterpret_cast<LPCWSTR>(name));
  std::u16string wide = hlcs::mod::AnsiToWide(name);
  return LoadBitmapW(instance, wide.c_str());
}
