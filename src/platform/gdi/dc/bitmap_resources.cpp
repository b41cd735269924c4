// GDI bitmap objects made from DIBs: RT_BITMAP resources (LoadBitmapW, LoadBitmapA) and CreateDIBitmap.
#include "gdi/dc/dc.h"
#include "gdi/dc/draw_support.h"
#include "win/ddi.h"
#include "module/registry.h"
#include "module/resource_format.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace {

// The largest DIB header (BITMAPV5HEADER) and the most a BITMAPINFO holds after it (256 colours, 3 masks).
constexpr uint64_t kLargestDibHeader = 124;
constexpr uint64_t kLargestBitmapInfo = kLargestDibHeader + 256 * 4 + 12;

// The facts of a DIB header: its size, depth, colour table and the bytes of its pixels.
struct DibLayout {
  int32_t width = 0, height = 0;
  uint16_t bpp = 0;
  uint32_t header = 0, compression = 0;
  uint64_t colours = 0, table = 0, pixels = 0;
};

// Checks a DIB header that `available` bytes hold (the colour table included): 1, 4, 8, 16, 24 or 32 bits a
// pixel, one plane, a width of 1 to 32768 and a height of 1 to 32768 either way, and a colour table no
// larger than the depth allows. The pixel bytes are those of an uncompressed DIB, or the image size a compressed
// one (8 or 4 bits a pixel, bottom-up) gives.
bool ReadDibLayout(const uint8_t* p, uint64_t available, DibLayout& d) {
  using hlcs::resfmt::Get16;
  using hlcs::resfmt::Get32;
  if (!p || available < sizeof(BITMAPINFOHEADER)) return false;
  d.header = Get32(p);
  d.width = int32_t(Get32(p + 4));
  d.height = int32_t(Get32(p + 8));
  const uint16_t planes = Get16(p + 12);
  d.bpp = Get16(p + 14);
  d.compression = Get32(p + 16);
  const uint32_t clrUsed = Get32(p + 32);
  if (d.header < sizeof(BITMAPINFOHEADER) || d.header > kLargestDibHeader || d.header > available || planes != 1)
    return false;
  if (d.width <= 0 || d.width > 0x8000 || d.height == 0 || d.height < -0x8000 || d.height > 0x8000) return false;
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return false;
  if (d.bpp <= 8 && clrUsed > (1u << d.bpp)) return false;
  if (d.compression > BI_BITFIELDS) return false;
  const bool compressed = d.compression == BI_RLE8 || d.compression == BI_RLE4;
  if (compressed && (d.bpp != (d.compression == BI_RLE8 ? 8 : 4) || d.height < 0 || Get32(p + 20) == 0 ||
                     uint64_t(d.width) * uint64_t(d.height) > hlcs::gdi::kMaxRleDibPixels))
    return false;
  d.colours = clrUsed ? clrUsed : (d.bpp <= 8 ? (1u << d.bpp) : 0);
  d.table = d.colours * 4 + (d.compression == BI_BITFIELDS && d.header == 40 ? 12 : 0);
  const uint64_t rows = uint64_t(d.height < 0 ? -int64_t(d.height) : d.height);
  d.pixels = compressed ? Get32(p + 20) : ((uint64_t(d.width) * d.bpp + 31) / 32) * 4 * rows;
  return d.header + d.table <= available;
}

// Makes a bitmap object of a DIB whose header and colour table are at p (checked by ReadDibLayout) and whose
// pixels are at bits: a bitmap object is kept as the screen keeps it, 32 bits a pixel (1 for a monochrome one,
// unless the bitmap is to be compatible with the screen).
bool MakeDibBitmap(const uint8_t* p, const DibLayout& d, const uint8_t* bits, hlcs::gdi::BitmapObj& out,
                   bool screenCompatible = false) {
  const int32_t width = d.width, height = d.height;
  const uint16_t bpp = d.bpp;
  const bool mono = bpp == 1 && !screenCompatible;
  const uint32_t header = d.header, compression = d.compression;
  const uint64_t colours = d.colours;
  const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  out.width = width;
  out.height = LONG(rows);
  out.bitsPixel = mono ? 1 : 32;
  // The pixels: the DIB's (a compressed DIB's decoded), converted by colour into the bitmap's own format.
  std::vector<uint8_t> decoded;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    if (!hlcs::gdi::DecodeRleDib(bits, d.pixels, compression, bpp, width, int32_t(rows), decoded)) return false;
    bits = decoded.data();
  }
  ULONG format = bpp == 1 ? BMF_1BPP : bpp == 4 ? BMF_4BPP : bpp == 8 ? BMF_8BPP : bpp == 16 ? BMF_16BPP
                 : bpp == 24 ? BMF_24BPP : BMF_32BPP;
  LONG stride = LONG(((uint64_t(width) * bpp + 31) / 32) * 4);
  auto src = hlcs::gdi::NewBitmapSurface(SIZEL{width, LONG(rows)}, format, height < 0, const_cast<uint8_t*>(bits),
                                         height < 0 ? stride : -stride);
  out.surf = hlcs::gdi::NewBitmapSurface(SIZEL{width, LONG(rows)}, mono ? BMF_1BPP : BMF_32BPP, true);
  if (!src || !out.surf) return false;
  if (mono) {
    auto blackWhite = std::make_shared<hlcs::gdi::EngPalette>();
    blackWhite->mode = PAL_INDEXED;
    blackWhite->colors = {0x000000, 0xFFFFFF};
    out.surf->palette = blackWhite;
  }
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

// Checks a packed DIB (header, colour table, pixels) of `size` bytes and makes its bitmap object.
bool ParseDib(const uint8_t* p, DWORD size, hlcs::gdi::BitmapObj& out) {
  DibLayout d;
  if (!ReadDibLayout(p, size, d) || d.header + d.table + d.pixels > size) return false;
  return MakeDibBitmap(p, d, p + d.header + d.table, out);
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

HLCSAPI HBITMAP WINAPI CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_shared<hlcs::gdi::BitmapObj>();
  bm->type = OBJ_BITMAP;
  const auto* h = reinterpret_cast<const uint8_t*>(header);
  DibLayout d;
  // The header alone gives the size; the colours and pixels come only with CBM_INIT, in RGB colours.
  if (!ReadDibLayout(h, kLargestBitmapInfo, d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (init & CBM_INIT) {
    const auto* table = reinterpret_cast<const uint8_t*>(info);
    DibLayout full;
    if (!bits || !table || usage != DIB_RGB_COLORS || !ReadDibLayout(table, kLargestBitmapInfo, full)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The pixels are read as the BITMAPINFO describes them: no more than its rows of its width and depth.
    if (!MakeDibBitmap(table, full, static_cast<const uint8_t*>(bits), *bm, true)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    return static_cast<HBITMAP>(hlcs::gdi::AddObject(bm));
  }
  bm->width = d.width;
  bm->height = d.height < 0 ? -d.height : d.height;
  bm->bitsPixel = 32;
  bm->surf = hlcs::gdi::NewBitmapSurface(SIZEL{bm->width, bm->height}, BMF_32BPP, true);
  if (!bm->surf) return nullptr;
  return static_cast<HBITMAP>(hlcs::gdi::AddObject(bm));
}
