// Window surfaces: a 32-bit engine bitmap per top-level window, window DCs framed on it, and pictures of windows.
#include "user/surface.h"

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_map>

#include "gdi/dc/dc.h"
#include "internal/root_files.h"
#include "hlcs/user_test.h"

namespace hlcs::user {
namespace {

// The largest surface side: a window larger than that is drawn in its top-left part only.
constexpr LONG kMaxSurfaceSide = 4096;
constexpr int kScreenDpi = 96;

struct SurfaceTable {
  std::unordered_map<HWND, std::shared_ptr<gdi::EngSurface>> surfaces;  // top-level windows and the desktop
  std::unordered_map<HDC, HWND> dcs;                                    // open window DCs
};

// T - the table, made in place without allocating: a thread that ends drops its windows' surfaces (DropSurface) in a
// destructor, where memory that runs out could not be answered. It is never destroyed, as the window store is not.
SurfaceTable& T() {
  alignas(SurfaceTable) static unsigned char place[sizeof(SurfaceTable)];
  static SurfaceTable* t = new (place) SurfaceTable;
  return *t;
}

RECTL ToRectl(const RECT& r) { return RECTL{r.left, r.top, r.right, r.bottom}; }

RECT Moved(RECT r, POINT by) {
  OffsetRect(&r, -by.x, -by.y);
  return r;
}

HWND TopOf(HWND hwnd) {
  auto w = Find(hwnd);
  while (w && (w->style & WS_CHILD)) w = Find(w->parent);
  return w ? w->handle : nullptr;
}

// The size a top-level window's surface has: the window's, at least one pixel, at most the cap.
SIZEL SurfaceSize(HWND top) {
  if (top == GetDesktopWindow()) return SIZEL{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r = WindowScreenRect(top);
  return SIZEL{std::clamp<LONG>(r.right - r.left, 1, kMaxSurfaceSide), std::clamp<LONG>(r.bottom - r.top, 1, kMaxSurfaceSide)};
}

// The surface of a top-level window (lock held), made or resized on demand; a resized surface
// keeps what it had where the two overlap.
std::shared_ptr<gdi::EngSurface> SurfaceOf(HWND top) {
  SIZEL size = SurfaceSize(top);
  auto& have = T().surfaces[top];
  if (have && have->so.sizlBitmap.cx == size.cx && have->so.sizlBitmap.cy == size.cy) return have;
  auto made = gdi::NewBitmapSurface(size, BMF_32BPP, true);
  if (!made) return nullptr;
  if (have) {
    LONG w = std::min(size.cx, have->so.sizlBitmap.cx), h = std::min(size.cy, have->so.sizlBitmap.cy);
    for (LONG y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(made->so.pvScan0) + int64_t(y) * made->so.lDelta,
                  static_cast<const uint8_t*>(have->so.pvScan0) + int64_t(y) * have->so.lDelta, size_t(w) * 4);
  }
  have = made;
  return made;
}

// What of a window's area can be drawn on, in its top-level window's coordinates (lock held).
gdi::Region VisibleArea(const Window& w, const RECT& area, POINT topOrigin) {
  if (!IsReallyVisible(w.handle)) return gdi::Region();
  gdi::Region r(ToRectl(area));
  auto clipOut = [&](HWND h) {
    if (auto o = Find(h); o && (o->style & WS_VISIBLE)) r.Subtract(gdi::Region(ToRectl(Moved(WindowScreenRect(h), topOrigin))));
  };
  for (auto c = Find(w.handle); c && (c->style & WS_CHILD);) {
    auto p = Find(c->parent);
    if (!p) break;
    r.Intersect(gdi::Region(ToRectl(Moved(ClientScreenRect(p->handle), topOrigin))));
    if (c->style & WS_CLIPSIBLINGS)
      for (HWND s : p->children) {
        if (s == c->handle) break;
        clipOut(s);
      }
    c = p;
  }
  if (w.style & WS_CLIPCHILDREN)
    for (HWND k : w.children) clipOut(k);
  return r;
}

HDC NewDc(HWND owner, const std::shared_ptr<gdi::EngSurface>& surface, POINT origin, const gdi::Region& visible) {
  HDC dc = gdi::NewSurfaceDc(surface, kScreenDpi);
  if (!dc) return nullptr;
  gdi::FrameSurfaceDc(dc, origin, visible);
  T().dcs[dc] = owner;
  return dc;
}

}  // namespace

HDC OpenWindowDc(HWND hwnd, DcArea area, const RectSet* limit) {
  Guard g(S().mu);
  HWND desktop = GetDesktopWindow();
  if (!hwnd || hwnd == desktop) {
    auto surface = SurfaceOf(desktop);
    if (!surface) return nullptr;
    SIZEL size = surface->so.sizlBitmap;
    return NewDc(desktop, surface, POINT{0, 0}, gdi::Region(RECTL{0, 0, size.cx, size.cy}));
  }
  auto w = Find(hwnd);
  if (!w) return nullptr;
  HWND top = TopOf(hwnd);
  RECT topRect = WindowScreenRect(top);
  POINT topOrigin{topRect.left, topRect.top};
  RECT rect = Moved(area == DcArea::Client ? ClientScreenRect(hwnd) : WindowScreenRect(hwnd), topOrigin);
  gdi::Region visible = VisibleArea(*w, rect, topOrigin);
  POINT origin{rect.left, rect.top};
  if (limit) {
    std::vector<RECTL> rects;
    for (const RECT& r : limit->Rects()) rects.push_back(ToRectl(Moved(r, POINT{-origin.x, -origin.y})));
    visible.Intersect(gdi::Region::FromRects(rects));
  }
  auto surface = SurfaceOf(top);
  if (!surface) return nullptr;
  visible.Intersect(gdi::Region(RECTL{0, 0, surface->so.sizlBitmap.cx, surface->so.sizlBitmap.cy}));
  return NewDc(hwnd, surface, origin, visible);
}

HDC OpenOverlayDc(HWND top, const RECT& screen) {
  Guard g(S().mu);
  top = TopOf(top);
  if (!top) return nullptr;
  RECT topRect = WindowScreenRect(top);
  RECT rect = Moved(screen, POINT{topRect.left, topRect.top});
  auto surface = SurfaceOf(top);
  if (!surface) return nullptr;
  gdi::Region visible(ToRectl(rect));
  if (!IsReallyVisible(top)) visible = gdi::Region();
  visible.Intersect(gdi::Region(RECTL{0, 0, surface->so.sizlBitmap.cx, surface->so.sizlBitmap.cy}));
  return NewDc(top, surface, POINT{rect.left, rect.top}, visible);
}

bool CloseWindowDc(HDC hdc) {
  {
    Guard g(S().mu);
    if (!T().dcs.erase(hdc)) return false;
  }
  DeleteDC(hdc);
  return true;
}

HWND WindowOfDc(HDC hdc) {
  Guard g(S().mu);
  auto it = T().dcs.find(hdc);
  return it == T().dcs.end() ? nullptr : it->second;
}

void DropSurface(HWND top) {
  Guard g(S().mu);
  T().surfaces.erase(top);
}

bool WindowPixels(HWND hwnd, std::vector<uint32_t>& pixels, SIZE& size) {
  HWND top;
  {
    Guard g(S().mu);
    top = TopOf(hwnd);
  }
  if (!top) return false;
  RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  Guard g(S().mu);
  if (!IsWindow(hwnd)) return false;
  RECT topRect = WindowScreenRect(top);
  auto surface = SurfaceOf(top);
  if (!surface) return false;
  RECT r = Moved(WindowScreenRect(hwnd), POINT{topRect.left, topRect.top}), in;
  RECT bounds{0, 0, surface->so.sizlBitmap.cx, surface->so.sizlBitmap.cy};
  if (!RectIntersect(r, bounds, in)) return false;
  size = SIZE{in.right - in.left, in.bottom - in.top};
  pixels.resize(size_t(size.cx) * size_t(size.cy));
  for (LONG y = 0; y < size.cy; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->so.pvScan0) +
                                                  int64_t(in.top + y) * surface->so.lDelta);
    for (LONG x = 0; x < size.cx; ++x) pixels[size_t(y) * size_t(size.cx) + size_t(x)] = row[in.left + x] & 0xFFFFFF;
  }
  return true;
}

namespace {

// PngWrite - cairo's PNG writer's output: every byte to the descriptor at closure.
cairo_status_t PngWrite(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<const int*>(closure);
  for (size_t done = 0; done < length;) {
    const ssize_t n = write(fd, data + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
    done += static_cast<size_t>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool WriteWindowPng(HWND hwnd, const std::string& file) {
  std::vector<uint32_t> pixels;
  SIZE size;
  if (!WindowPixels(hwnd, pixels, size)) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (LONG y = 0; y < size.cy; ++y)
    std::memcpy(data + int64_t(y) * stride, pixels.data() + size_t(y) * size_t(size.cx), size_t(size.cx) * 4);
  cairo_surface_mark_dirty(s);
  // Only a regular file takes the picture: a pipe that nothing reads would hold the script in its open.
  int fd = OpenRegularFile(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY);
  bool ok = fd >= 0 && cairo_surface_write_to_png_stream(s, PngWrite, &fd) == CAIRO_STATUS_SUCCESS;
  if (fd >= 0 && close(fd) != 0) ok = false;
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI UINT HlcsGetWindowPixels(HWND hwnd, DWORD* pixels, UINT count, SIZE* size) {
  std::vector<uint32_t> got;
  SIZE dims{};
  if (!WindowPixels(hwnd, got, dims) || got.size() > UINT32_MAX) return 0;
  if (size) *size = dims;
  if (pixels && count >= got.size()) std::memcpy(pixels, got.data(), got.size() * sizeof(DWORD));
  return UINT(got.size());
}

HLCSAPI BOOL HlcsWriteWindowPng(HWND hwnd, const char* file) {
  return file && *file && WriteWindowPng(hwnd, file) ? TRUE : FALSE;
}
