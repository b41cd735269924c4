// Pictures of the pages: the two resource libraries, DIB files, the picture table, transparent and layered
// drawing, colour adjustment and the off-screen buffer.
#include "pictures/pictures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "record/access.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "setup/driver_paths.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Finds the pages' pictures and draws them with GDI, composing each in memory over its background
// before it reaches the screen. DrawPicture works out the position from the table row and the
// anchor flags, draws the row's layer first and then calls ComposePicture or
// ComposeAdjustedPicture. The session's PictureState carries the background, the colour
// adjustments, a handed-over bitmap and the off-screen buffer between calls. ResetPictureState
// starts buffered drawing, the draws after it go to the buffer, and StretchBitmapToControl shows
// and frees it. The display palette is shared by the whole process and guarded by a mutex.
constexpr PictureRow kPictureTable[] = {
#define PICTURE(id, layer, x, y, flags, w, h, kind, back) {id, layer, x, y, flags, w, h, kind, back},
#include "pictures/tables/picture_table.def"
#undef PICTURE
};

// Both ends of a range are included. Ranges may overlap: PictureLibrary tries them in table order,
// so an earlier row takes precedence.
struct LibraryRange {
  uint16_t first, last;
  uint8_t common;
};
constexpr LibraryRange kLibraryRanges[] = {
#define RANGE(first, last, library) {first, last, library},
#include "pictures/tables/library_ranges.def"
#undef RANGE
};

// The raster operation that keeps the destination where the source is black and makes it black elsewhere (DSna).
constexpr DWORD kAndNotSource = 0x00220326;
// The transparent colour of every picture but a 4-bit palette one.
constexpr COLORREF kTransparentColour = 0x003300CC;
// Any one of these flags makes ComposePicture draw without a mask, because the raster operation
// alone then decides what shows through.
constexpr uint32_t kNoMaskFlags = kPicOpaque | kPicLayerAnd | kPicSrcAnd | kPicMergePaint;
constexpr DWORD kFileBlock = 16384;
constexpr int kMaxPictureSide = 0x8000;

// Reads low byte first from any address, so fields need no alignment: 28 00 00 00 in hexadecimal
// gives 40. Each byte is widened before the shift so that the top one cannot overflow a signed
// int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

PictureState* State(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  return state ? &state->engine.picture : nullptr;
}

// A reference below 65536 is a resource id stored in the pointer, not an address. Null also passes
// as id 0, so LoadPicture tests for null first.
bool IsIdPicture(PictureRef p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }
uint16_t IdOf(PictureRef p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// A memory DC compatible with another, with its own bitmap (or a given one) selected; both go with it.
class MemoryDc {
 public:
  MemoryDc(HDC like, int width, int height) : dc_(CreateCompatibleDC(like)) {
    if (!dc_) return;
    // The bitmap is made to match the given DC, not the new one: a fresh memory DC holds a
    // one-pixel monochrome bitmap and would yield a monochrome picture. Sizes below 1 are raised
    // to 1.
    owned_ = CreateCompatibleBitmap(like, std::max(width, 1), std::max(height, 1));
    if (owned_) old_ = SelectObject(dc_, owned_);
  }
  MemoryDc(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    // A bitmap passed in is only selected, not owned; whoever passed it must delete it after this
    // object is gone.
    if (dc_ && bitmap) old_ = SelectObject(dc_, bitmap);
  }
  ~MemoryDc() {
    if (!dc_) return;
    // The order matters: GDI does not delete a bitmap that is still selected, so the old one goes
    // back first.
    if (old_) SelectObject(dc_, old_);
    DeleteDC(dc_);
    if (owned_) DeleteObject(owned_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  // Null also when the bitmap could not be made or selected, so one test by the caller covers
  // every failed step.
  HDC dc() const { return old_ ? dc_ : nullptr; }

 private:
  HDC dc_ = nullptr;
  HBITMAP owned_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A packed DIB of a resource: its header and colour table copied (for changed colours) and its pixels where the
// resource holds them.
struct PictureDib {
  std::vector<uint8_t> info;  // BITMAPINFOHEADER and the colour table
  // Points into the loaded resource, so it is valid only while that library stays loaded.
  const uint8_t* bits = nullptr;
  int width = 0, height = 0;  // rows, whichever way they run
  uint16_t bpp = 0;
  bool topDown = false, compressed = false;
  uint32_t colours = 0;  // 0 for a picture of more than 8 bits a pixel
};

// Reads a packed DIB whose table and pixels the resource holds: 1, 4 or 8 bits a pixel (uncompressed, or 8 and 4
// run-length encoded), or 16, 24 or 32 uncompressed.
bool ReadPictureDib(const uint8_t* p, uint32_t size, PictureDib& out) {
  // Every field is checked before anything is copied, and out is filled only when the whole DIB
  // fits the resource.
  if (!p || size < 40) return false;
  const uint32_t header = Get32(p);
  const int32_t width = int32_t(Get32(p + 4)), height = int32_t(Get32(p + 8));
  const uint16_t bpp = Get16(p + 14);
  const uint32_t compression = Get32(p + 16), sizeImage = Get32(p + 20), clrUsed = Get32(p + 32);
  const bool compressed = (compression == BI_RLE8 && bpp == 8) || (compression == BI_RLE4 && bpp == 4);
  const bool palette = bpp == 1 || bpp == 4 || bpp == 8, deep = bpp == 16 || bpp == 24 || bpp == 32;
  if (header < 40 || header > 124 || !(palette || deep) || (compression != BI_RGB && !compressed)) return false;
  if (width <= 0 || width > kMaxPictureSide || height == 0 || height < -kMaxPictureSide || height > kMaxPictureSide)
    return false;
  if (compressed && (height < 0 || sizeImage == 0)) return false;
  if (palette && clrUsed > (1u << bpp)) return false;
  // A count of 0 means a full table: 16 entries at 4 bits a pixel, 256 at 8.
  const uint32_t colours = palette ? (clrUsed ? clrUsed : 1u << bpp) : 0;
  const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  // Uncompressed rows are padded to 4 bytes. A row of 10 pixels at 4 bits has 40 bits, which takes
  // 2 words or 8 bytes. Compressed pixels take the size the header gives.
  const uint64_t pixels = compressed ? sizeImage : ((uint64_t(width) * bpp + 31) / 32) * 4 * rows;
  // Added up in 64 bits, so large sizes cannot wrap round and pass the test.
  if (uint64_t(header) + colours * 4 + pixels > size) return false;
  // Longer headers, up to 124 bytes, are cut to the basic 40, and the size field is rewritten to
  // match. The colour table then begins at offset 40, where TableColour and SetTableColour expect
  // it.
  out.info.assign(40 + colours * 4, 0);
  std::memcpy(out.info.data(), p, 40);
  out.info[0] = 40;
  out.info[1] = out.info[2] = out.info[3] = 0;
  std::memcpy(out.info.data() + 40, p + header, colours * 4);
  out.bits = p + header + colours * 4;
  out.width = width;
  out.height = int(rows);
  out.bpp = bpp;
  out.topDown = height < 0;
  out.compressed = compressed;
  out.colours = colours;
  return true;
}

// A table entry is stored as blue, green, red, while a COLORREF has red in its low byte, so the
// bytes are swapped here and swapped back in SetTableColour.
COLORREF TableColour(const PictureDib& d, uint32_t i) {
  const uint8_t* q = d.info.data() + 40 + 4 * i;
  return RGB(q[2], q[1], q[0]);
}
void SetTableColour(std::vector<uint8_t>& info, uint32_t i, COLORREF c) {
  uint8_t* q = info.data() + 40 + 4 * i;
  q[0] = GetBValue(c);
  q[1] = GetGValue(c);
  q[2] = GetRValue(c);
  q[3] = 0;
}

// The colour of pixel (x, y), counted from the top, of an uncompressed picture of more than 8 bits a pixel.
COLORREF DeepPixel(const PictureDib& d, int x, int y) {
  const uint64_t stride = ((uint64_t(d.width) * d.bpp + 31) / 32) * 4;
  // Bottom-up rows are counted from the end: in a picture 10 rows high, y = 0 reads stored row 9.
  const uint8_t* q = d.bits + stride * uint64_t(d.topDown ? y : d.height - 1 - y) + uint64_t(x) * (d.bpp / 8);
  if (d.bpp == 16) {
    const uint16_t v = Get16(q);  // 5-5-5
    // Repeats the top bits below, so that the full range is reached: 31 becomes 255 and 16 becomes
    // 132.
    auto wide = [](unsigned c) { return uint8_t(c << 3 | c >> 2); };
    return RGB(wide((v >> 10) & 31), wide((v >> 5) & 31), wide(v & 31));
  }
  return RGB(q[2], q[1], q[0]);
}

// The transparent colour: a 4-bit picture's bottom-left pixel (read from the bitmap when it is compressed), else
// the fixed colour.
COLORREF TransparentColour(const PictureDib& d, HDC bitmapDc) {
  if (d.bpp != 4) return kTransparentColour;
  // Run-length data has no pixel at a fixed place, so the decoded bitmap is asked. Its DC must
  // still hold the original colours at this point.
  if (d.compressed) return GetPixel(bitmapDc, 0, d.height - 1);
  // The high half of the first byte is the first pixel of the first stored row; a byte of 0x3A
  // gives index 3. An index outside the table gives black.
  const uint32_t index = d.bits[0] >> 4;
  return index < d.colours ? TableColour(d, index) : 0;
}

// Draws the picture's pixels with its colours changed: `match` where a colour is the transparent one, `other`
// elsewhere (a mask).
void DrawMask(HDC dc, const PictureDib& d, COLORREF transparent, COLORREF match, COLORREF other) {
  if (d.colours) {
    // Only the colour table changes and the pixels are used as they are, so this also works for
    // compressed pictures. Every entry equal to the transparent colour becomes a match, duplicates
    // included.
    std::vector<uint8_t> info = d.info;
    for (uint32_t i = 0; i < d.colours; ++i) SetTableColour(info, i, TableColour(d, i) == transparent ? match : other);
    SetDIBitsToDevice(dc, 0, 0, DWORD(d.width), DWORD(d.height), 0, 0, 0, UINT(d.height), d.bits,
                      reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    return;
  }
  // A deeper picture: the mask's own pixels, top-down, 32 bits each.
  auto bgr = [](COLORREF c) { return uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16; };
  std::vector<uint32_t> pixels(size_t(d.width) * size_t(d.height));
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x)
      pixels[size_t(y) * size_t(d.width) + size_t(x)] = bgr(DeepPixel(d, x, y) == transparent ? match : other);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = d.width;
  // A negative height means top-down rows, which is how the loop above filled them.
  info.bmiHeader.biHeight = -d.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, DWORD(d.width), DWORD(d.height), 0, 0, 0, UINT(d.height), pixels.data(), &info,
                    DIB_RGB_COLORS);
}

// Draws the DIB with every colour adjusted (and put into the display palette).
void DrawAdjusted(SettingsSession* s, HDC dc, const PictureDib& d) {
  std::vector<uint8_t> info = d.info;
  // The adjusted colours turn grey when the machine's colour setting is 0.
  const int grey = GetSetting(s, Setting::pdmMachineTypeColor) == 0;
  for (uint32_t i = 0; i < d.colours; ++i) {
    const COLORREF c = AdjustPictureColour(s, TableColour(d, i), grey);
    SetTableColour(info, i, c);
    // A non-negative index only records the colour. The call with -1 after the loop builds and
    // selects the palette from all recorded entries.
    PrepareDisplayPalette(dc, int(i), c);
  }
  HPALETTE previous = PrepareDisplayPalette(dc, -1, 0);
  SetDIBitsToDevice(dc, 0, 0, DWORD(d.width), DWORD(d.height), 0, 0, 0, UINT(d.height), d.bits,
                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  // The display palette made for this draw goes with it.
  if (previous) DeleteObject(SelectPalette(dc, previous, FALSE));
}

// A picture ready to draw: its bitmap, its size and, for a palette resource, its DIB.
struct LoadedPicture {
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  bool file = false;
  bool hasDib = false;
  PictureDib dib;
  LoadedPicture() = default;
  LoadedPicture(const LoadedPicture&) = delete;
  LoadedPicture& operator=(const LoadedPicture&) = delete;
  ~LoadedPicture() {
    if (bitmap) DeleteObject(bitmap);
  }
};

bool LoadPicture(SettingsSession* s, PictureState* st, PictureRef ref, LoadedPicture& out) {
  if (!ref) {
    // The bitmap moves out of the state, so a handed-over picture can be drawn once and is deleted
    // afterwards.
    out.bitmap = st->handedOver;
    st->handedOver = nullptr;
  } else if (IsIdPicture(ref)) {
    out.bitmap = LoadPictureBitmap(s, IdOf(ref));
    uint32_t size = 0;
    const uint8_t* dib = out.bitmap ? LoadPictureResource(s, IdOf(ref), &size) : nullptr;
    // A bitmap whose DIB cannot be read is still usable, but without a DIB it is drawn unmasked
    // and unadjusted.
    out.hasDib = dib && ReadPictureDib(dib, size, out.dib);
  } else if (ref[0] && ref[1] == u':') {
    out.bitmap = LoadDibFile(ref, &out.width, &out.height);
    out.file = true;
  } else {
    out.bitmap = LoadCommonBitmapByName(s, ref);
  }
  if (!out.bitmap) return false;
  // The size comes from the bitmap itself, so every source reports it alike, and an empty bitmap
  // is refused.
  BITMAP bm{};
  if (!GetObjectW(out.bitmap, sizeof bm, &bm)) return false;
  out.width = bm.bmWidth;
  out.height = bm.bmHeight;
  return out.width > 0 && out.height > 0;
}

// While a buffer is pending, drawing goes to the off-screen DC (made of the destination's rectangle on first use);
// the rectangle then starts at (0, 0).
bool UseOffscreen(PictureState* st, HDC& dc, RECT& rect) {
  // With no buffer pending, the DC and the rectangle stay as they are and drawing goes straight to
  // the destination.
  if (!st->pending) return true;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!st->offscreenDc) {
    if (w <= 0 || h <= 0) return false;
    st->offscreenDc = CreateCompatibleDC(dc);
    st->offscreenBitmap = st->offscreenDc ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (!st->offscreenBitmap) {
      if (st->offscreenDc) DeleteDC(st->offscreenDc);
      st->offscreenDc = nullptr;
      return false;
    }
    st->offscreenOld = SelectObject(st->offscreenDc, st->offscreenBitmap);
    // The buffer starts as a copy of what the destination shows, so transparent parts keep what
    // was there. Later draws reuse this buffer and its size.
    BitBlt(st->offscreenDc, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  }
  dc = st->offscreenDc;
  rect = RECT{0, 0, w, h};
  return true;
}

// The second half of the anchoring: DrawPicture has added the area's size and this takes off the
// picture's. For an area 100 wide and a picture 40 wide, right gives 100 - 40 = 60 and centre 50 -
// 20 = 30.
void ShiftByAnchor(uint32_t flags, int width, int height, int& x, int& y) {
  if (flags & kPicRightX) x -= width;
  else if (flags & kPicCentreX) x -= width / 2;
  if (flags & kPicBottomY) y -= height;
  else if (flags & kPicMiddleY) y -= height / 2;
}

void FillColour(HDC dc, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
}

using OpenThemeDataFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
using CloseThemeDataFn = HRESULT(WINAPI*)(HANDLE);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
using IsThemeActiveFn = BOOL(WINAPI*)();

// Paints the themed tab background behind a control into a DC of the control's size; false when the system
// shows no theme, the page runs as a modal dialog (no tab behind it) or the tab colour is not the drawing
// background.
bool PaintThemeBackground(PictureState* st, UiPage* page, UiControl* c, HDC dc, int width, int height) {
  if (!page || !page->window || page->modalOpen || !c || !c->window || GetSysColor(COLOR_BTNFACE) != st->background)
    return false;
  // Loaded at run time, so a system without themes simply answers false and the caller fills with
  // a plain colour.
  HMODULE ux = LoadLibraryW(reinterpret_cast<LPCWSTR>(u"UxTheme.DLL"));
  if (!ux) return false;
  auto open = reinterpret_cast<OpenThemeDataFn>(GetProcAddress(ux, "OpenThemeData"));
  auto close = reinterpret_cast<CloseThemeDataFn>(GetProcAddress(ux, "CloseThemeData"));
  auto draw = reinterpret_cast<DrawThemeBackgroundFn>(GetProcAddress(ux, "DrawThemeBackground"));
  auto active = reinterpret_cast<IsThemeActiveFn>(GetProcAddress(ux, "IsThemeActive"));
  bool painted = false;
  if (open && close && draw && active && active() && GetCommonControlsVersion() >= 600) {
    if (HANDLE theme = open(page->window, reinterpret_cast<LPCWSTR>(u"Tab"))) {
      RECT tab{};
      GetClientRect(page->window, &tab);
      // The page's area is expressed in the control's coordinates so that the background lines up
      // with the tab around it. For a control at (20, 30) it starts at (-20, -30), and the clip
      // keeps only the control's part.
      MapWindowPoints(page->window, c->window, reinterpret_cast<POINT*>(&tab), 2);
      RECT clip{0, 0, width, height};
      painted = draw(theme, dc, 9, 0, &tab, &clip) >= 0;
      close(theme);
    }
  }
  FreeLibrary(ux);
  return painted;
}

// The tests run in order of precedence, so opaque wins over the others when several flags are set.
DWORD FinalRop(uint32_t flags) {
  if (flags & kPicOpaque) return SRCCOPY;
  if (flags & kPicSrcAnd) return SRCAND;
  if (flags & kPicMergePaint) return MERGEPAINT;
  // Joining with OR works because the masked source is black where transparent and the destination
  // was made black where the picture is solid.
  return SRCPAINT;
}

// The display palette of the process and whether the display shows through one, detected at the first ask.
constexpr int kModeUndetected = -1;
// The mode is -1 until detected, then 0 or 1. It is atomic so that it can be read without the
// lock; the entries are touched only under it.
struct DisplayPalette {
  std::atomic<int> mode{kModeUndetected};
  std::mutex mu;  // the detection and the entries
  PALETTEENTRY entries[256] = {};
};
// The library's own: it goes with the library when the library is unloaded (a heap copy would be lost each time).
DisplayPalette& Display() {
  static DisplayPalette d;
  return d;
}

}  // namespace

const PictureRow* FindPictureRow(uint16_t id) {
  for (const PictureRow& r : kPictureTable)
    if (r.id == id) return &r;
  return nullptr;
}

// Counts from 1, so that 0 can mean that the id has no row.
uint64_t PictureRowIndex(uint16_t id) {
  const PictureRow* row = FindPictureRow(id);
  return row ? uint64_t(row - kPictureTable) + 1 : 0;
}

HMODULE LoadCommonResourceDll(SettingsSession* s) {
  PictureState* st = State(s);
  if (!st) return nullptr;
  if (s->resource[1]) return s->resource[1];
  // A failed load is remembered, so a missing library is not looked for again at every picture.
  if (st->commonMissing) return nullptr;
  const char16_t* path = GetCommonResourceDllPath(s);
  s->resource[1] = LoadResourceOnlyLibrary(path);
  st->commonMissing = s->resource[1] == nullptr;
  return s->resource[1];
}

namespace {
// The row is both input and output: it stops at the range that gave a library, and the caller
// raises it to continue when that library lacks the picture. A library that does not load is
// passed over in the same way.
HMODULE PictureLibrary(SettingsSession* s, uint16_t id, size_t& row) {
  for (; row < std::size(kLibraryRanges); ++row) {
    const LibraryRange& r = kLibraryRanges[row];
    if (id < r.first || id > r.last) continue;
    if (HMODULE m = r.common ? LoadCommonResourceDll(s) : LoadResourceDll(s)) return m;
  }
  return nullptr;
}
}  // namespace

HBITMAP LoadPictureBitmap(SettingsSession* s, uint16_t id) {
  // Tries each matching library until one holds the bitmap. The caller gets its own bitmap and
  // must delete it.
  for (size_t row = 0; HMODULE m = PictureLibrary(s, id, row); ++row)
    if (HBITMAP b = LoadBitmapW(m, MAKEINTRESOURCEW(id))) return b;
  return nullptr;
}

const uint8_t* LoadPictureResource(SettingsSession* s, uint16_t id, uint32_t* size) {
  if (size) *size = 0;
  for (size_t row = 0; HMODULE m = PictureLibrary(s, id, row); ++row) {
    HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(id), RT_BITMAP);
    if (!r) continue;
    // The answer points into the loaded library: there is nothing to free, and it ends with that
    // library.
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
    if (!p) continue;
    if (size) *size = SizeofResource(m, r);
    return p;
  }
  return nullptr;
}

HBITMAP LoadCommonBitmapByName(SettingsSession* s, const char16_t* name) {
  HMODULE m = name ? LoadCommonResourceDll(s) : nullptr;
  return m ? LoadBitmapW(m, reinterpret_cast<LPCWSTR>(name)) : nullptr;
}

namespace {
// Reads size bytes into a buffer in pieces of at most 16 KiB; false when the file ends first.
bool ReadFileBlocks(HANDLE file, uint8_t* buffer, uint64_t size) {
  while (size) {
    // A size of 40000 is read as 16384, 16384 and 7232 bytes. A piece that comes back short means
    // the file ended.
    const DWORD want = DWORD(std::min<uint64_t>(size, kFileBlock));
    DWORD got = 0;
    if (!ReadFile(file, buffer, want, &got, nullptr) || got != want) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

// Closes the file on every return path of LoadDibFile, including its many early refusals.
struct FileCloser {
  HANDLE h;
  ~FileCloser() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
}  // namespace

HBITMAP LoadDibFile(const char16_t* path, int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!path) return nullptr;
  FileCloser file{CreateFileW(reinterpret_cast<LPCWSTR>(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER fileSize{};
  // The least a file can hold is its 14-byte file header and the 40-byte picture header.
  if (!GetFileSizeEx(file.h, &fileSize) || fileSize.QuadPart < 54) return nullptr;
  uint8_t head[54];
  // Only the basic 40-byte header is accepted; all offsets below rely on it.
  if (!ReadFileBlocks(file.h, head, sizeof head) || Get32(head + 14) != 40) return nullptr;
  const uint32_t pixelOffset = Get32(head + 10);
  const int32_t w = int32_t(Get32(head + 18)), h = int32_t(Get32(head + 22));
  const uint16_t planes = Get16(head + 26), bpp = Get16(head + 28);
  const uint32_t compression = Get32(head + 30), compressedSize = Get32(head + 34), clrUsed = Get32(head + 46);
  if (planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)) return nullptr;
  if (w <= 0 || w > kMaxPictureSide || h == 0 || h < -kMaxPictureSide || h > kMaxPictureSide) return nullptr;
  const bool fields = compression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  const bool compressed = (compression == BI_RLE8 && bpp == 8) || (compression == BI_RLE4 && bpp == 4);
  if (compression != BI_RGB && !fields && !compressed) return nullptr;
  // Compressed pixels run bottom-up and take the bytes the header gives.
  if (compressed && (h < 0 || compressedSize == 0)) return nullptr;
  // Limits the table before its size is used to allocate memory: a 4-bit picture may name at most
  // 16 colours, a deeper one 256.
  if (clrUsed > (bpp <= 8 ? (1u << bpp) : 256u)) return nullptr;
  // The colours the pixels index; a deeper picture's table (clrUsed entries) only takes room in the file.
  const uint32_t tableEntries = bpp <= 8 ? (clrUsed ? clrUsed : 1u << bpp) : clrUsed;
  // Bit fields take three 4-byte masks ahead of the colours. An 8-bit file with a count of 0 has
  // 256 entries, so 1024 bytes of table, and its pixels can start at 1078 at the earliest.
  const uint64_t tableBytes = (fields ? 12 : 0) + uint64_t(tableEntries) * 4;
  const uint64_t rows = uint64_t(h < 0 ? -int64_t(h) : h);
  const uint64_t imageSize = compressed ? compressedSize : ((uint64_t(w) * bpp + 31) / 32) * 4 * rows;
  // The pixels as read, and as a compressed picture decodes them.
  if (imageSize > kMaxDibFileBytes || ((uint64_t(w) * bpp + 31) / 32) * 4 * rows > kMaxDibFileBytes) return nullptr;
  const uint64_t infoEnd = 14 + 40 + tableBytes;
  // An offset of 0 is taken to mean that the pixels follow the table directly.
  const uint64_t pixelsAt = pixelOffset ? pixelOffset : infoEnd;
  // Pixels may not overlap the headers or table, nor run past the end of the file.
  if (pixelsAt < infoEnd || pixelsAt + imageSize > uint64_t(fileSize.QuadPart)) return nullptr;
  // Header, bit fields and the colour table the pixels use; the file's own clrUsed is made explicit.
  std::vector<uint8_t> info(40 + tableBytes);
  std::memcpy(info.data(), head + 14, 40);
  if (!ReadFileBlocks(file.h, info.data() + 40, tableBytes)) return nullptr;
  // A deeper picture has no colours to index, so its count is written as 0 even if the file
  // carries a table.
  const uint32_t used = bpp <= 8 ? tableEntries : 0;
  std::memcpy(info.data() + 32, &used, 4);
  const uint32_t sizeImage = uint32_t(imageSize);
  std::memcpy(info.data() + 20, &sizeImage, 4);
  std::vector<uint8_t> pixels(imageSize);
  LARGE_INTEGER at{};
  // There may be a gap between the table and the pixels, so the position is set explicitly.
  at.QuadPart = LONGLONG(pixelsAt);
  if (!SetFilePointerEx(file.h, at, nullptr, FILE_BEGIN) || !ReadFileBlocks(file.h, pixels.data(), imageSize))
    return nullptr;
  HDC screen = GetDC(nullptr);
  const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
  // Made for the screen, so the pixels are converted to its format and the local buffers can go.
  HBITMAP bitmap = CreateDIBitmap(screen, &bmi->bmiHeader, CBM_INIT, pixels.data(), bmi, DIB_RGB_COLORS);
  if (screen) ReleaseDC(nullptr, screen);
  if (!bitmap) return nullptr;
  if (width) *width = w;
  // Reported as a positive number of rows, even for a top-down file.
  if (height) *height = int(rows);
  return bitmap;
}

void DrawIconAt(SettingsSession* s, HDC dc, int x, int y, uint16_t id) {
  HMODULE m = LoadResourceDll(s);
  // Icons loaded this way are shared by the system and must not be destroyed, so there is no
  // release.
  HICON icon = m ? LoadIconW(m, MAKEINTRESOURCEW(id)) : nullptr;
  if (icon && dc) DrawIcon(dc, x, y, icon);
}

void DrawIconInWindow(SettingsSession* s, HWND window, uint16_t id) {
  HDC dc = window ? GetDC(window) : nullptr;
  if (!dc) return;
  DrawIconAt(s, dc, 0, 0, id);
  ReleaseDC(window, dc);
}

// Gives the buffer while one is pending and made, else the DC of the running paint when there is
// no window, else the window's own DC. Pair it with ReleasePaintDC, which releases only the last
// kind.
HDC GetPaintDC(SettingsSession* s, HWND window) {
  PictureState* st = State(s);
  if (st && st->pending && st->offscreenDc) return st->offscreenDc;
  if (!window) {
    LibrarySessionState* state = SessionState(s);
    return state ? state->engine.paintDc : nullptr;
  }
  return GetDC(window);
}

void ReleasePaintDC(SettingsSession* s, HWND window, HDC dc) {
  PictureState* st = State(s);
  // Compares the handle rather than the pending flag. The first buffered draw starts with a window
  // DC and the buffer is made only later, so that DC must still be released.
  if (!dc || !window || (st && dc == st->offscreenDc)) return;
  ReleaseDC(window, dc);
}

void DrawPicture(SettingsSession* s, UiPage* page, UiControl* c, HWND window, const RECT* rectIn, PictureRef picture,
                 uint32_t flags, int noTheme) {
  PictureState* st = State(s);
  if (!st || (!window && !rectIn)) return;
  // Kept so that a row with its own background changes it for this draw only. Both values are put
  // back at the end.
  const COLORREF background = st->background;
  const bool backgroundSet = st->backgroundSet;
  RECT rect{};
  if (window) {
    GetClientRect(window, &rect);
  } else {
    rect = *rectIn;
    // A bare rectangle has no control to align to, so its picture is centred.
    flags |= kPicCentred;
  }
  int x = 0, y = 0;
  const PictureRow* row = IsIdPicture(picture) ? FindPictureRow(IdOf(picture)) : nullptr;
  // The row adds to the caller's flags and shifts the position; it takes no flag away.
  if (row) {
    flags |= row->flags;
    x += row->x;
    y += row->y;
  }
  if ((flags & kPicScaled) && IsIdPicture(picture)) {
    if (HBITMAP b = LoadPictureBitmap(s, IdOf(picture))) {
      BITMAP bm{};
      GetObjectW(b, sizeof bm, &bm);
      DeleteObject(b);
      // A scaled picture is laid out at its own size; the fit to the control comes later, when the
      // buffer is shown.
      rect = RECT{0, 0, bm.bmWidth, bm.bmHeight};
    }
  }
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // The first half of the anchoring, with the area's size. ShiftByAnchor subtracts the picture's
  // size once it is loaded.
  if (flags & kPicRightX) x += width;
  else if (flags & kPicCentreX) x += width / 2;
  if (flags & kPicBottomY) y += height;
  else if (flags & kPicMiddleY) y += height / 2;
  HDC dc = GetPaintDC(s, window);
  if (!dc) return;
  if (row && row->kind == 3) {
    st->background = row->background;
    st->backgroundSet = true;
  }
  if (row && row->layer) {
    // The layer is ANDed first: its black parts cut a black hole and its white parts keep the
    // background. The picture is then ORed into the hole, where black adds nothing.
    if (flags & kPicLayerAnd) {
      ComposePicture(s, page, c, dc, rect, x, y, PictureId(row->layer), flags | kPicSrcAnd, noTheme);
      flags |= kPicCompose;
    } else {
      // Here the layer is inverted and ORed, so its black parts turn the background white and its
      // white parts keep it. The picture ANDed on top then shows in the white area, and its own
      // white leaves the rest alone.
      ComposePicture(s, page, c, dc, rect, x, y, PictureId(row->layer), flags | kPicMergePaint, noTheme);
      flags |= kPicSrcAnd | kPicCompose;
    }
  }
  if (st->adjustedRedraw && IsIdPicture(picture)) {
    ComposeAdjustedPicture(s, dc, rect, x, y, IdOf(picture), flags);
    // The request holds for one picture only; the next draw is an ordinary one again.
    st->adjustedRedraw = 0;
  } else {
    ComposePicture(s, page, c, dc, rect, x, y, picture, flags, noTheme);
  }
  ReleasePaintDC(s, window, dc);
  st->background = background;
  st->backgroundSet = backgroundSet;
}

void ComposePicture(SettingsSession* s, UiPage* page, UiControl* c, HDC dc, const RECT& rectIn, int x, int y,
                    PictureRef picture, uint32_t flags, int noTheme) {
  PictureState* st = State(s);
  if (!st || !dc) return;
  // Without a colour set for the session, the current dialog colour is taken at each draw, so a
  // changed colour scheme is followed.
  if (!st->backgroundSet) st->background = GetSysColor(COLOR_BTNFACE);
  RECT rect = rectIn;
  if (!UseOffscreen(st, dc, rect)) return;
  LoadedPicture pic;
  if (!LoadPicture(s, st, picture, pic)) return;
  // A handed-over picture ignores the caller's position and goes to the middle of the area.
  if (!picture) {
    x = (rect.right - rect.left) / 2;
    y = (rect.bottom - rect.top) / 2;
    flags |= kPicCentred;
  }
  MemoryDc source(dc, pic.bitmap);
  if (!source.dc()) return;
  if (flags & kPicScaled) {
    // A scaled file is stretched into the area at once, while a scaled resource is adjusted, drawn
    // at its own size and noted in the state for the later stretch.
    if (pic.file) {
      StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source.dc(), 0, 0, pic.width,
                 pic.height, SRCCOPY);
      return;
    }
    if (pic.hasDib && pic.dib.colours) {
      ShiftByAnchor(flags, pic.width, pic.height, x, y);
      DrawAdjusted(s, source.dc(), pic.dib);
      st->scaled = 1;
      st->scaledWidth = pic.width;
      st->scaledHeight = pic.height;
      BitBlt(dc, rect.left + x, rect.top + y, pic.width, pic.height, source.dc(), 0, 0, SRCCOPY);
      return;
    }
  }
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Once a scaled picture is in the buffer, later layers cover its area rather than the control's,
  // so that everything is stretched alike.
  if (st->scaled && st->pending) {
    width = st->scaledWidth;
    height = st->scaledHeight;
  }
  if (width <= 0 || height <= 0) return;
  ShiftByAnchor(flags, pic.width, pic.height, x, y);
  // Every step below works on this bitmap, and the destination changes only with the final copy,
  // so no half-drawn state is seen.
  MemoryDc compose(dc, width, height);
  if (!compose.dc()) return;
  const bool masked = !pic.file && !(flags & kNoMaskFlags) && pic.hasDib;
  if (!masked) {
    // Without a mask the raster operation combines the picture with what is there, so the present
    // content is needed as the start.
    BitBlt(compose.dc(), 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
  } else {
    MemoryDc mask(dc, pic.width, pic.height);
    if (!mask.dc()) return;
    const COLORREF transparent = TransparentColour(pic.dib, source.dc());
    // Black marks transparent pixels, white the rest. ANDed with the source, it leaves solid
    // pixels as they are and turns transparent ones black.
    DrawMask(mask.dc(), pic.dib, transparent, RGB(0, 0, 0), RGB(255, 255, 255));
    BitBlt(source.dc(), 0, 0, pic.width, pic.height, mask.dc(), 0, 0, SRCAND);  // transparent pixels black
    // The compose flag is tested first, so a layered picture keeps what its layer drew and is not
    // covered by the theme.
    if ((flags & kPicCompose) || (!noTheme && PaintThemeBackground(st, page, c, compose.dc(), width, height))) {
      if (flags & kPicCompose) BitBlt(compose.dc(), 0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
      // Clears the composition where the mask is white and keeps it where black, leaving a hole in
      // the picture's shape.
      BitBlt(compose.dc(), x, y, pic.width, pic.height, mask.dc(), 0, 0, kAndNotSource);
    } else {
      FillColour(compose.dc(), width, height, st->background);
      // The same mask DC is used again with other colours: background where transparent, black
      // where solid. This gives the plain case the same black hole, ready for the OR below.
      DrawMask(mask.dc(), pic.dib, transparent, st->background, RGB(0, 0, 0));
      BitBlt(compose.dc(), x, y, pic.width, pic.height, mask.dc(), 0, 0, SRCCOPY);
    }
  }
  // With OR, a solid red pixel meets black and stays red, and a transparent black one meets the
  // background and leaves it.
  BitBlt(compose.dc(), x, y, pic.width, pic.height, source.dc(), 0, 0, FinalRop(flags));
  BitBlt(dc, rect.left, rect.top, width, height, compose.dc(), 0, 0, SRCCOPY);
}

void ComposeAdjustedPicture(SettingsSession* s, HDC dc, const RECT& rectIn, int x, int y, uint16_t id,
                            uint32_t flags) {
  PictureState* st = State(s);
  // Without any flags nothing is drawn.
  if (!st || !dc || !flags) return;
  RECT rect = rectIn;
  if (!UseOffscreen(st, dc, rect)) return;
  LoadedPicture pic;
  if (!LoadPicture(s, st, PictureId(id), pic) || !pic.hasDib) return;
  MemoryDc source(dc, pic.bitmap);
  MemoryDc mask(dc, pic.width, pic.height);
  MemoryDc compose(dc, pic.width, pic.height);
  if (!source.dc() || !mask.dc() || !compose.dc()) return;
  st->scaled = 1;
  st->scaledWidth = pic.width;
  st->scaledHeight = pic.height;
  ShiftByAnchor(flags, pic.width, pic.height, x, y);
  // The mask must be made before the colours are adjusted. Afterwards the transparent colour could
  // no longer be read from the source or recognised.
  DrawMask(mask.dc(), pic.dib, TransparentColour(pic.dib, source.dc()), RGB(0, 0, 0), RGB(255, 255, 255));
  if ((flags & kPicScaled) && pic.dib.colours) DrawAdjusted(s, source.dc(), pic.dib);
  BitBlt(source.dc(), 0, 0, pic.width, pic.height, mask.dc(), 0, 0, SRCAND);
  // Only the picture's own area is composed, so the position goes into the copies from and to the
  // destination.
  BitBlt(compose.dc(), 0, 0, pic.width, pic.height, dc, rect.left + x, rect.top + y, SRCCOPY);
  BitBlt(compose.dc(), 0, 0, pic.width, pic.height, mask.dc(), 0, 0, kAndNotSource);
  BitBlt(compose.dc(), 0, 0, pic.width, pic.height, source.dc(), 0, 0, SRCPAINT);
  BitBlt(dc, rect.left + x, rect.top + y, pic.width, pic.height, compose.dc(), 0, 0, SRCCOPY);
}

void ResetPictureState(SettingsSession* s) {
  PictureState* st = State(s);
  if (!st) return;
  FreePictureBuffer(*st);
  // Only marks the buffer as wanted; UseOffscreen makes it at the first draw, when the size is
  // known.
  st->pending = 1;
}

void StretchBitmapToControl(SettingsSession* s, HWND window, const RECT* rect) {
  PictureState* st = State(s);
  // A second call without a new ResetPictureState does nothing.
  if (!st || !st->pending) return;
  st->pending = 0;
  if (st->offscreenDc) {
    RECT target{};
    if (rect) target = *rect;
    else if (window) GetClientRect(window, &target);
    HDC dc = window ? GetDC(window) : SessionState(s)->engine.paintDc;
    if (dc) {
      BITMAP bm{};
      GetObjectW(st->offscreenBitmap, sizeof bm, &bm);
      const int w = target.right - target.left, h = target.bottom - target.top;
      // A scaled picture of 200 by 100 shown in a control of 100 by 50 is halved here. Without
      // scaling the buffer is copied pixel for pixel.
      if (st->scaled)
        StretchBlt(dc, target.left, target.top, w, h, st->offscreenDc, 0, 0, st->scaledWidth, st->scaledHeight,
                   SRCCOPY);
      else
        BitBlt(dc, target.left, target.top, w, h, st->offscreenDc, 0, 0, SRCCOPY);
      if (window) ReleaseDC(window, dc);
    }
  }
  FreePictureBuffer(*st);
}

// The session takes over the bitmap, so the caller must not delete it. One still waiting is
// deleted and replaced; a draw with a null picture uses it up.
void HandOverPicture(SettingsSession* s, HBITMAP bitmap) {
  PictureState* st = State(s);
  if (!st) return;
  if (st->handedOver) DeleteObject(st->handedOver);
  st->handedOver = bitmap;
}

COLORREF GetPictureBackground(SettingsSession* s) {
  const PictureState* st = State(s);
  return st && st->backgroundSet ? st->background : GetSysColor(COLOR_BTNFACE);
}

COLORREF SetPictureBackground(SettingsSession* s, COLORREF colour) {
  PictureState* st = State(s);
  if (!st) return colour;
  // The colour in effect is returned, even if it was only the dialog colour, so a caller can put
  // it back later. The colour then counts as set and no longer follows the system.
  const COLORREF old = GetPictureBackground(s);
  st->background = colour;
  st->backgroundSet = true;
  return old;
}

// Each value is neutral at 50. A nonzero redraw sends the next picture drawn by id through
// ComposeAdjustedPicture.
void SetPictureAdjustments(SettingsSession* s, const uint8_t values[6], int redraw) {
  PictureState* st = State(s);
  if (!st) return;
  std::memcpy(st->adjust, values, sizeof st->adjust);
  st->adjustedRedraw = redraw;
}

COLORREF AdjustPictureColour(SettingsSession* s, COLORREF colour, int grey) {
  PictureState* st = State(s);
  if (!st) return colour;
  const int A = st->adjust[0] - 50, K = st->adjust[1] + 50, S = st->adjust[2] - 50;
  const int dR = st->adjust[3] - 50, dG = st->adjust[4] - 50, dB = st->adjust[5] - 50;
  // With all six values at 50 the colour is returned exactly, whatever grey says, and no rounding
  // touches it.
  if (A == 0 && K == 100 && S == 0 && dR == 0 && dG == 0 && dB == 0) return colour;
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // The weights add up to 100. Pure red (255, 0, 0) gives 7650 / 100 = 76.
  int Y = (30 * r + 59 * g + 11 * b) / 100;
  if (A || S) {
    int cr = r - Y, cb = b - Y;
    if (A) {
      const int a = 3 * A / 2;
      // Two straight lines that meet near 128 and keep 0 and 255 in place. With A = 20, a is 30: a
      // Y of 76 becomes 93 and one of 200 becomes 212.
      Y = Y > 128 ? ((128 - a) * Y + 255 * a) / 128 : (a + 128) * Y / 128;
    }
    if (S) {
      const int sat = 3 * S / 2;
      // The same curve, applied to the distances from Y. A negative distance takes the second
      // line: with sat = 30, -76 becomes -93, so the colour moves away from grey.
      auto stretch = [sat](int v) { return v > 128 ? ((128 - sat) * v + 255 * sat) / 128 : (sat + 128) * v / 128; };
      cr = stretch(cr);
      cb = stretch(cb);
    }
    r = std::max(Y + cr, 0);
    // Green follows from the other two, because the weighted sum must give Y again. For pure red
    // left unchanged, 76 - 91 + 14 = -1, and the rounding error is raised to 0.
    g = std::max(Y - 30 * cr / 59 - 11 * cb / 59, 0);
    b = std::max(Y + cb, 0);
  }
  if (grey) {
    // Grey uses the Y already adjusted above, and the shifts of the single colours are left out.
    r = g = b = Y;
  } else {
    r += dR;
    g += dG;
    b += dB;
  }
  if (K != 100) {
    // Turns about 128, which stays fixed. With K = 150, 200 becomes 278 - 50 = 228 and 50 becomes
    // 69 - 50 = 19; with K = 100 nothing changes.
    auto contrast = [K](int v) { return (2 * K + 56) * v / 256 + 100 - K; };
    r = contrast(r);
    g = contrast(g);
    b = contrast(b);
  }
  // Earlier steps may leave the byte range, so the limits are applied once at the end.
  return RGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

int IsPaletteDisplay() {
  DisplayPalette& d = Display();
  const int known = d.mode.load(std::memory_order_acquire);
  if (known != kModeUndetected) return known;
  std::lock_guard<std::mutex> hold(d.mu);
  // Tested again under the lock, since another thread may have finished the detection while this
  // one waited.
  if (d.mode.load(std::memory_order_relaxed) == kModeUndetected) {
    int mode = 0;
    if (HDC screen = GetDC(nullptr)) {
      const COLORREF probe = 0x00FF3333;
      // A display that cannot show this colour exactly answers with another one and counts as a
      // palette display. Without a screen DC the mode is 0.
      mode = GetNearestColor(screen, probe) != probe;
      ReleaseDC(nullptr, screen);
    }
    d.mode.store(mode, std::memory_order_release);
  }
  return d.mode.load(std::memory_order_relaxed);
}

void ForgetDisplayPalette() {
  DisplayPalette& d = Display();
  std::lock_guard<std::mutex> hold(d.mu);
  std::fill(std::begin(d.entries), std::end(d.entries), PALETTEENTRY{});
  // The next ask detects the display again, and the colours are recorded anew by the draws that
  // follow.
  d.mode.store(kModeUndetected, std::memory_order_release);
}

HPALETTE PrepareDisplayPalette(HDC dc, int index, COLORREF colour) {
  // Asked before the lock is taken, because the detection locks the same mutex and would otherwise
  // block itself.
  if (!dc || !IsPaletteDisplay()) return nullptr;
  DisplayPalette& d = Display();
  std::lock_guard<std::mutex> hold(d.mu);
  if (index >= 0) {
    // Indexes above 255 are ignored, since the palette has 256 entries.
    if (index < 256) d.entries[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    return nullptr;
  }
  // LOGPALETTE already contains one entry, so 255 more make room for 256.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  std::memcpy(log->palPalEntry, d.entries, sizeof d.entries);
  HPALETTE palette = CreatePalette(log);
  if (!palette) return nullptr;
  HPALETTE previous = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  // The caller must select this previous palette back and delete the one that comes out, as
  // DrawAdjusted does.
  return previous;
}

int GetCommonControlsVersion() {
  using DllGetVersionFn = HRESULT(WINAPI*)(DLLVERSIONINFO*);
  HMODULE m = LoadLibraryW(reinterpret_cast<LPCWSTR>(u"comctl32.dll"));
  if (!m) return 0;
  int version = 0;
  if (auto get = reinterpret_cast<DllGetVersionFn>(GetProcAddress(m, "DllGetVersion"))) {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    // Written as one number for simple comparison: 6.0 gives 600 and 5.82 gives 582. A missing
    // library or function leaves 0, which counts as too old.
    if (get(&info) >= 0) version = int(info.dwMajorVersion * 100 + info.dwMinorVersion);
  }
  FreeLibrary(m);
  return version;
}

}  // namespace hlcs::ui
