// Cursors and icons: group resources of modules, the system's standard ones, shared handles.
#include <cairo.h>

#include <cstring>
#include <map>
#include <tuple>

#include "module/resource_format.h"
#include "user/icon.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

using hlcs::resfmt::Get16;
using hlcs::resfmt::Get32;

struct IconObject {
  bool cursor = false;
  int width = 0;
  int height = 0;
  POINT hotspot{};
  HMODULE module = nullptr;
  std::u16string name;
  WORD systemId = 0;              // a standard icon or cursor: drawn by its id
  std::vector<uint32_t> pixels;   // premultiplied 0xAARRGGBB, top row first
};

// `objects` holds the pictures by handle, and `shared` finds the handle again by module, kind and
// name, so loading the same thing twice gives the same handle. Entries are only added, and both
// maps are read and written under S().mu.
struct IconTable {
  std::map<HICON, IconObject> objects;
  std::map<std::tuple<HMODULE, bool, std::u16string>, HICON> shared;
  uintptr_t next = 0x40000;
};

IconTable& Icons() {
  // Allocated and never freed, so the table outlives the destructors of other static objects at
  // exit.
  static IconTable* t = new IconTable;
  return *t;
}

constexpr size_t kGroupHeader = 6, kGroupEntry = 14;
constexpr int kMaxIconSide = 256;

// Reads a PNG image held in memory with cairo (premultiplied ARGB, as the icon keeps it).
struct PngSource {
  const uint8_t* p;
  size_t left;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* src = static_cast<PngSource*>(closure);
  // The callback must deliver exactly the asked length or fail; a truncated image therefore ends
  // as an error status on the surface.
  if (length > src->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, src->p, length);
  src->p += length;
  src->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// Only an ARGB32 surface within 256 by 256 is taken, as its premultiplied pixels can be copied
// unchanged. cairo returns a surface object even on failure, so the status is tested first and the
// surface is destroyed on both paths.
bool ReadPngImage(const uint8_t* p, DWORD size, IconObject& out) {
  PngSource src{p, size};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &src);
  bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  int w = ok ? cairo_image_surface_get_width(s) : 0, h = ok ? cairo_image_surface_get_height(s) : 0;
  ok = ok && w > 0 && w <= kMaxIconSide && h > 0 && h <= kMaxIconSide;
  if (ok) {
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    out.width = w;
    out.height = h;
    out.pixels.resize(size_t(w) * size_t(h));
    // Copied row by row because cairo's stride may be longer than the width times 4.
    for (int y = 0; y < h; ++y) std::memcpy(&out.pixels[size_t(y) * size_t(w)], data + int64_t(y) * stride, size_t(w) * 4);
  }
  cairo_surface_destroy(s);
  return ok;
}

// A DIB image: the colour rows (1, 4, 8, 24 or 32 bits a pixel, bottom row first) and the mask
// rows; a 32-bit image with any alpha carries its own transparency, else the mask says it.
bool ReadDibImage(const uint8_t* p, DWORD size, IconObject& out) {
  uint32_t headerSize = Get32(p);
  int32_t w = int32_t(Get32(p + 4)), h2 = int32_t(Get32(p + 8));
  uint16_t bpp = Get16(p + 14);
  uint32_t compression = Get32(p + 16), used = Get32(p + 32);
  if (headerSize < 40 || headerSize > size || w <= 0 || w > kMaxIconSide || h2 <= 0 || h2 > 2 * kMaxIconSide ||
      compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return false;
  int h = h2 / 2;
  // Images of up to 8 bits use a palette. A colour count of 0, or one not below the full size,
  // means the full 2^bpp entries.
  size_t colors = bpp <= 8 ? (used && used < (1u << bpp) ? used : (1u << bpp)) : 0;
  // Rows are padded to 4 bytes. A 32 by 32 image with 4 bits a pixel has rows of 16 bytes and mask
  // rows of 4. With a 40-byte header and 16 palette entries, the colours start at 104, the mask at
  // 616, and the image ends at 744.
  size_t stride = (size_t(w) * bpp + 31) / 32 * 4, maskStride = (size_t(w) + 31) / 32 * 4;
  size_t palette = headerSize, bits = palette + colors * 4, mask = bits + stride * size_t(h);
  // A mask that does not fit in the data is ignored rather than refused; the picture then counts
  // as opaque unless it has alpha. Colour rows that do not fit fail the next check, as does a
  // stored height of 1, which halves to 0.
  bool hasMask = mask + maskStride * size_t(h) <= size;
  if (mask > size || h <= 0) return false;
  out.width = w;
  out.height = h;
  out.pixels.assign(size_t(w) * size_t(h), 0);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = p + bits + stride * size_t(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t argb;
      if (bpp == 32) {
        argb = Get32(row + 4 * x);
        anyAlpha |= (argb >> 24) != 0;
      } else if (bpp == 24) {
        argb = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
      } else {
        // Pixels are packed from the high bits down. With 4 bits, x = 2 takes the upper half of
        // byte 1 (shift 4) and x = 3 the lower half (shift 0). An index past a shortened palette
        // becomes opaque black.
        size_t index = (row[size_t(x) * bpp / 8] >> (8 - bpp - (size_t(x) * bpp % 8))) & ((1u << bpp) - 1);
        const uint8_t* q = index < colors ? p + palette + 4 * index : nullptr;
        argb = q ? 0xFF000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0] : 0xFF000000u;
      }
      out.pixels[size_t(y) * size_t(w) + size_t(x)] = argb;
    }
  }
  // A second pass, because whether the alpha bytes mean anything is known only once the whole
  // image has been read.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t& px = out.pixels[size_t(y) * size_t(w) + size_t(x)];
      if (bpp == 32 && anyAlpha) {
        uint32_t a = px >> 24;
        // Premultiplies one channel with rounding: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100.
        auto mul = [&](int shift) { return ((px >> shift & 0xFF) * a + 127) / 255 << shift; };
        px = a << 24 | mul(16) | mul(8) | mul(0);
        continue;
      }
      // A set mask bit means transparent, the leftmost pixel being the highest bit: x = 10 is bit
      // 5 of byte 1. Mask rows run bottom first, like the colour rows.
      bool clear = hasMask && ((p[mask + maskStride * size_t(h - 1 - y) + size_t(x) / 8] >> (7 - x % 8)) & 1);
      px = clear ? 0 : (px | 0xFF000000u);
    }
  return true;
}

// The size (and for a cursor the hot spot) and the pixels of an image resource: a DIB whose
// height counts the colour and the mask image, or a PNG.
bool ReadImage(const uint8_t* p, DWORD size, bool cursor, IconObject& out) {
  // A cursor image starts with its hot spot, x then y in 16 bits each, ahead of the data that an
  // icon has from its first byte.
  if (cursor) {
    if (size < 4) return false;
    out.hotspot = {LONG(Get16(p)), LONG(Get16(p + 2))};
    p += 4;
    size -= 4;
  }
  if (size >= 24 && std::memcmp(p, "\x89PNG", 4) == 0) return ReadPngImage(p, size, out);
  if (size < 40) return false;
  return ReadDibImage(p, size, out);
}

// Loads a group resource and its first image.
bool LoadGroup(HMODULE module, LPCWSTR name, bool cursor, IconObject& out) {
  HRSRC g = FindResourceW(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!g) return false;
  auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(module, g)));
  DWORD size = SizeofResource(module, g);
  if (!dir || size < kGroupHeader) return false;
  WORD type = Get16(dir + 2), count = Get16(dir + 4);
  // The type must match the kind asked for, and all the counted entries must fit in the resource
  // before the first is read.
  if (type != (cursor ? 2 : 1) || count == 0 || kGroupHeader + size_t(count) * kGroupEntry > size) return false;
  // The entry's last two bytes name the resource that holds the image itself.
  WORD imageId = Get16(dir + kGroupHeader + 12);
  HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(imageId), cursor ? RT_CURSOR : RT_ICON);
  if (!r) return false;
  auto* img = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
  return img && ReadImage(img, SizeofResource(module, r), cursor, out);
}

HICON Load(HINSTANCE instance, LPCWSTR name, bool cursor) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  IconTable& t = Icons();
  std::u16string key = NameText(name);
  {
    // The lock covers only the lookup and is released while the resource is read and decoded.
    Guard g(S().mu);
    auto it = t.shared.find({instance, cursor, key});
    if (it != t.shared.end()) return it->second;
  }
  IconObject obj;
  obj.cursor = cursor;
  obj.module = instance;
  obj.name = key;
  if (!instance) {
    // The standard cursors and icons exist only by their ids.
    WORD id = IS_INTRESOURCE(name) ? LOWORD(reinterpret_cast<ULONG_PTR>(name)) : 0;
    // A string name became 0 above and so fails here too. A standard picture gets a size and an id
    // but no pixels.
    if (id < 32512 || id > 32651) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    obj.width = obj.height = 32;
    obj.systemId = id;
  } else if (!LoadGroup(instance, name, cursor, obj)) {
    // Keeps an error already set and supplies one only where there is none. Failures are not
    // remembered, so a later call tries again.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  Guard g(S().mu);
  // Another thread may have loaded the same picture while the lock was free. Its handle wins and
  // this copy is dropped, so one key never gets two handles.
  auto it = t.shared.find({instance, cursor, key});
  if (it != t.shared.end()) return it->second;
  t.next += 4;
  HICON h = reinterpret_cast<HICON>(t.next);
  t.objects[h] = obj;
  t.shared[{instance, cursor, key}] = h;
  return h;
}

}  // namespace

// Answers for icons and cursors alike; for an unknown handle it returns false and leaves `out`
// untouched.
bool IconPictureOf(HICON icon, IconPicture& out) {
  Guard g(S().mu);
  auto it = Icons().objects.find(icon);
  if (it == Icons().objects.end()) return false;
  const IconObject& o = it->second;
  out = IconPicture{o.width, o.height, o.systemId, o.cursor, o.pixels};
  return true;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) { return Load(instance, name, true); }

HLCSAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return Load(instance, name, false); }

HLCSAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  // Tested before the type, since with this flag the name is a file path and not a resource name.
  if (flags & LR_LOADFROMFILE) {
    // TODO: images from files come with the DC API's bitmap reader.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  switch (type) {
    case IMAGE_BITMAP: return LoadBitmapW(instance, name);
    case IMAGE_ICON: return Load(instance, name, false);
    case IMAGE_CURSOR: return Load(instance, name, true);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// Shared cursors and icons stay loaded: destroying one answers TRUE and keeps the handle valid.
HLCSAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) {
  Guard g(S().mu);
  return Icons().objects.count(cursor) ? TRUE : FALSE;
}

// Icons and cursors share one table and one handle range, so the same check serves both.
HLCSAPI BOOL WINAPI DestroyIcon(HICON icon) { return DestroyCursor(icon); }
