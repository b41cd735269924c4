// The GDI handle table: objects by handle and kind, stock objects, GetObject, DeleteObject, GetObjectType.
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gdi/dc/dc.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// Maps handle values to shared GDI objects in one process-wide table and answers the calls that
// look up, describe or delete them. AddObject issues a handle, FindObject returns a shared
// reference, and RemoveObject drops the table's own. The public functions go through these, so the
// table's mutex is held only for the map access and not while an object is being read. Stock
// objects live in the same map, made on the first in-range GetStockObject call and flagged so that
// DeleteObject leaves them in place.
ULONG FormatOfBpp(WORD bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

struct Table {
  std::mutex mu;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  // AddObject adds 4 before use, so the first handle is 0x30004.
  uintptr_t next = 0x30000;
  // Indexed by the stock constants, of which DC_PEN is the highest. An index MakeStock doesn't
  // fill, such as 9, stays null.
  HGDIOBJ stock[DC_PEN + 1] = {};
};

Table& T() {
  // Never deleted, so handles still resolve while other static objects are being destroyed at
  // exit.
  static Table* t = new Table;
  return *t;
}

template <class T, class F>
HGDIOBJ Stock(F fill) {
  auto o = std::make_shared<T>();
  fill(*o);
  // Set before the object gets a handle: this flag is what makes DeleteObject report success
  // without removing it.
  o->stock = true;
  return AddObject(o);
}

// Must run without t.mu held: each Stock call locks it in AddObject, and std::mutex isn't
// recursive.
void MakeStock(Table& t) {
  const COLORREF greys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  // The brush constants run from 0 to 4, so they index greys directly.
  for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i)
    t.stock[i] = Stock<BrushObj>([&](BrushObj& b) {
      b.type = OBJ_BRUSH;
      b.color = greys[i];
    });
  t.stock[NULL_BRUSH] = Stock<BrushObj>([](BrushObj& b) {
    b.type = OBJ_BRUSH;
    b.style = BS_NULL;
  });
  t.stock[DC_BRUSH] = Stock<BrushObj>([](BrushObj& b) {
    b.type = OBJ_BRUSH;
    b.color = 0xFFFFFF;
  });
  t.stock[WHITE_PEN] = Stock<PenObj>([](PenObj& p) {
    p.type = OBJ_PEN;
    p.color = 0xFFFFFF;
  });
  t.stock[BLACK_PEN] = Stock<PenObj>([](PenObj& p) { p.type = OBJ_PEN; });
  t.stock[DC_PEN] = Stock<PenObj>([](PenObj& p) { p.type = OBJ_PEN; });
  t.stock[NULL_PEN] = Stock<PenObj>([](PenObj& p) {
    p.type = OBJ_PEN;
    p.style = PS_NULL;
  });
  struct FontRow {
    int index;
    const char16_t* face;
    // As in LOGFONT, a positive height is the cell height and a negative one the character height.
    LONG height;
    BYTE pitch;
  };
  const FontRow fonts[] = {{OEM_FIXED_FONT, u"Terminal", 12, FIXED_PITCH | FF_MODERN},
                           {ANSI_FIXED_FONT, u"Courier", 13, FIXED_PITCH | FF_MODERN},
                           {ANSI_VAR_FONT, u"MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS},
                           {SYSTEM_FONT, u"System", 16, VARIABLE_PITCH | FF_SWISS},
                           {DEVICE_DEFAULT_FONT, u"System", 16, VARIABLE_PITCH | FF_SWISS},
                           {SYSTEM_FIXED_FONT, u"Courier", 16, FIXED_PITCH | FF_MODERN},
                           {DEFAULT_GUI_FONT, u"MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS}};
  for (const auto& f : fonts)
    t.stock[f.index] = Stock<FontObj>([&](FontObj& o) {
      o.type = OBJ_FONT;
      o.lf.lfHeight = f.height;
      o.lf.lfWeight = f.index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      o.lf.lfPitchAndFamily = f.pitch;
      std::u16string face = f.face;
      // The extra unit copies the terminator. The longest face, MS Sans Serif, takes 14 of the 32
      // units.
      memcpy(o.lf.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
    });
  // The default palette: black and white, the ends of every system palette.
  t.stock[DEFAULT_PALETTE] = Stock<PaletteObj>([](PaletteObj& p) {
    p.type = OBJ_PAL;
    p.entries = {PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{0xFF, 0xFF, 0xFF, 0}};
  });
}

}  // namespace

HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj) {
  Table& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  t.next += 4;
  t.objects[t.next] = std::move(obj);
  return reinterpret_cast<HGDIOBJ>(t.next);
}

// The caller's reference keeps the object alive even if another thread removes the handle
// meanwhile. An unknown handle gives null and leaves the last error to the caller.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ h) {
  Table& t = T();
  std::lock_guard<std::mutex> hold(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool RemoveObject(HGDIOBJ h) {
  std::shared_ptr<GdiObject> keep;  // destroyed outside the lock
  Table& t = T();
  // Declared after keep, so it unlocks first: locals are destroyed in reverse order.
  std::lock_guard<std::mutex> hold(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return false;
  keep = std::move(it->second);
  t.objects.erase(it);
  return true;
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI HGDIOBJ WINAPI GetStockObject(int index) {
  if (index < 0 || index > DC_PEN) return nullptr;
  Table& t = T();
  static std::once_flag once;
  // Concurrent first callers wait here until the array is filled; after that it is only read, so
  // no lock is needed.
  std::call_once(once, [&] { MakeStock(t); });
  return t.stock[index];
}

HLCSAPI DWORD WINAPI GetObjectType(HGDIOBJ h) {
  auto o = FindObject(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return o->type;
}

HLCSAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  auto o = FindObject(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size needed. A short buffer fails with nothing written, and a
  // larger one gets just n bytes.
  auto give = [&](const void* data, int n) -> int {
    if (!buffer) return n;
    if (size < n) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    memcpy(buffer, data, size_t(n));
    return n;
  };
  if (auto b = std::dynamic_pointer_cast<BitmapObj>(o)) {
    DIBSECTION ds{};
    BITMAP& bm = ds.dsBm;
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    // Rows of a bitmap that isn't a DIB section are padded to 16 bits: 3 pixels at 24 bits make 72
    // bits, (72 + 15) / 16 = 5 words, 10 bytes.
    bm.bmWidthBytes = b->dib ? LONG(BitmapStride(FormatOfBpp(b->bitsPixel), b->width))
                             : ((b->width * b->bitsPixel + 15) / 16) * 2;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = b->bitsPixel;
    if (b->dib) {
      bm.bmBits = b->surf ? b->surf->so.pvBits : nullptr;
      // A DIB section answers a DIBSECTION when there is room for one.
      ds.dsBmih = b->header;
      // A buffer too small for a DIBSECTION falls through to the plain BITMAP, which is also the
      // size a null buffer is told.
      if (buffer && size >= int(sizeof ds)) return give(&ds, sizeof ds);
      if (!buffer) return sizeof bm;
    }
    return give(&bm, sizeof bm);
  }
  if (auto p = std::dynamic_pointer_cast<PenObj>(o)) {
    LOGPEN lp{p->style, POINT{LONG(p->width), 0}, p->color};
    return give(&lp, sizeof lp);
  }
  if (auto b = std::dynamic_pointer_cast<BrushObj>(o)) {
    LOGBRUSH lb{b->style, b->color, b->hatch};
    return give(&lb, sizeof lb);
  }
  if (auto f = std::dynamic_pointer_cast<FontObj>(o)) return give(&f->lf, sizeof f->lf);
  if (auto p = std::dynamic_pointer_cast<PaletteObj>(o)) {
    // A palette answers only its entry count, as a WORD, not the colours.
    const WORD count = WORD(p->entries.size());
    return give(&count, sizeof count);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

HLCSAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectW(object, size, buffer); }

HLCSAPI BOOL WINAPI DeleteObject(HGDIOBJ object) {
  auto o = FindObject(object);
  // A DC's handle is refused here and stays in the table.
  if (!o || o->type == OBJ_DC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  // The handle goes at once; a DC that still has the object selected keeps it until it selects another.
  return RemoveObject(object) ? TRUE : FALSE;
}
