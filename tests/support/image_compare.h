// Test support: PNG pictures loaded as pixels and compared with another renderer's within a tolerance.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace hlcs::test {

// Pixels 0x00RRGGBB, top row first.
struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
};

inline bool LoadPng(const std::string& path, Image& out) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  out.w = cairo_image_surface_get_width(s);
  out.h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  out.px.resize(size_t(out.w) * size_t(out.h));
  for (int y = 0; y < out.h; ++y)
    std::memcpy(&out.px[size_t(y) * size_t(out.w)], d + size_t(y) * size_t(stride), size_t(out.w) * 4);
  cairo_surface_destroy(s);
  return true;
}

// Writes pixels as a PNG (for looking at a failed comparison).
inline void SavePng(const Image& img, const std::string& path) {
  std::vector<uint32_t> px = img.px;
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                           CAIRO_FORMAT_RGB24, img.w, img.h, img.w * 4);
  cairo_surface_write_to_png(s, path.c_str());
  cairo_surface_destroy(s);
}

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
  return true;
}

// The share of pixels of `a` that have no pixel of nearly the same colour within `radius` in `b`.
inline double Unmatched(const Image& a, const Image& b, int radius, int tolerance) {
  size_t bad = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      bool found = false;
      for (int dy = -radius; dy <= radius && !found; ++dy)
        for (int dx = -radius; dx <= radius && !found; ++dx) {
          int bx = x + dx, by = y + dy;
          found = bx >= 0 && by >= 0 && bx < b.w && by < b.h && Near(a.At(x, y), b.At(bx, by), tolerance);
        }
      bad += !found;
    }
  return double(bad) / (double(a.w) * a.h);
}

}  // namespace hlcs::test
