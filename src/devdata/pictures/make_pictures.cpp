// make_pictures - draws the device picture layers of lumdat64 as 8-bit BMP files with their masks.
//
// Usage: make_pictures OUTPUT_FOLDER. Every layer is drawn on the 260 x 190 picture canvas (or as
// a small marker); transparent layers get a mask named with "_B" appended: black where the layer
// paints, white elsewhere, and the layer itself is black where it is transparent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

enum Color : uint8_t { kBlack, kWhite, kBody, kLine, kRed, kYellow, kBlue, kMid, kPaper, kGreen, kDark, kCount };
const uint8_t kPalette[kCount][3] = {{0, 0, 0},       {255, 255, 255}, {226, 228, 232}, {70, 74, 82},
                                     {220, 30, 30},   {250, 200, 20},  {40, 90, 200},   {160, 164, 170},
                                     {200, 225, 250}, {40, 160, 70},   {30, 32, 36}};

struct Canvas {
  int w, h;
  std::vector<uint8_t> px;  // palette indices, top row first
  std::vector<uint8_t> drawn;
  Canvas(int width, int height, uint8_t fill) : w(width), h(height), px(size_t(width) * height, fill), drawn(px.size(), 0) {}
  void Set(int x, int y, uint8_t c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    px[size_t(y) * w + x] = c;
    drawn[size_t(y) * w + x] = 1;
  }
  void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  void Box(int x0, int y0, int x1, int y1, uint8_t fill) {
    Fill(x0, y0, x1, y1, fill);
    Frame(x0, y0, x1, y1, kLine);
  }
  void Line(int x0, int y0, int x1, int y1, uint8_t c) {
    int dx = abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -abs(y1 - y0), sy = y0 < y1 ? 1 : -1, err = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void Disc(int cx, int cy, int r, uint8_t c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) Set(cx + x, cy + y, c);
  }
  void Ring(int cx, int cy, int r, int t, uint8_t c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        int d = x * x + y * y;
        if (d <= r * r && d >= (r - t) * (r - t)) Set(cx + x, cy + y, c);
      }
  }
  // A filled triangle pointing down (apex at the bottom) inside the box.
  void TriangleDown(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y) {
      double f = double(y - y0) / (y1 - y0 ? y1 - y0 : 1);
      int half = int((x1 - x0) / 2.0 * (1 - f) + 0.5);
      int mid = (x0 + x1) / 2;
      for (int x = mid - half; x <= mid + half; ++x) Set(x, y, c);
    }
  }
  void TriangleUp(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; ++y) {
      double f = double(y - y0) / (y1 - y0 ? y1 - y0 : 1);
      int half = int((x1 - x0) / 2.0 * f + 0.5);
      int mid = (x0 + x1) / 2;
      for (int x = mid - half; x <= mid + half; ++x) Set(x, y, c);
    }
  }
};

void Put16(FILE* f, uint16_t v) { fwrite(&v, 2, 1, f); }
void Put32(FILE* f, uint32_t v) { fwrite(&v, 4, 1, f); }

// WriteBmp - a bottom-up 8-bit BMP with a 256-entry palette.
bool WriteBmp(const std::string& path, const Canvas& c, const std::vector<uint8_t>& px) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const int stride = (c.w + 3) & ~3;
  const uint32_t offset = 14 + 40 + 256 * 4;
  const uint32_t size = offset + uint32_t(stride) * c.h;
  fwrite("BM", 1, 2, f);
  Put32(f, size);
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, uint32_t(c.w));
  Put32(f, uint32_t(c.h));
  Put16(f, 1);
  Put16(f, 8);
  Put32(f, 0);
  Put32(f, uint32_t(stride) * c.h);
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, 256);
  Put32(f, 0);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* rgb = i < kCount ? kPalette[i] : kPalette[kBlack];
    uint8_t quad[4] = {rgb[2], rgb[1], rgb[0], 0};
    fwrite(quad, 1, 4, f);
  }
  std::vector<uint8_t> row(size_t(stride), 0);
  for (int y = c.h - 1; y >= 0; --y) {
    for (int x = 0; x < c.w; ++x) row[size_t(x)] = px[size_t(y) * c.w + x];
    fwrite(row.data(), 1, row.size(), f);
  }
  return fclose(f) == 0;
}

constexpr int kW = 260, kH = 190;
std::string g_out;
int g_failures = 0;

// Opaque layer: drawn on white.
void Opaque(const std::string& name, const std::function<void(Canvas&)>& draw) {
  Canvas c(kW, kH, kWhite);
  draw(c);
  if (!WriteBmp(g_out + "/" + name + ".bmp", c, c.px)) ++g_failures;
}

// Transparent layer and its mask.
void Transparent(const std::string& name, int w, int h, const std::function<void(Canvas&)>& draw) {
  Canvas c(w, h, kBlack);
  draw(c);
  std::vector<uint8_t> mask(c.px.size());
  std::vector<uint8_t> paint(c.px.size());
  for (size_t i = 0; i < c.px.size(); ++i) {
    mask[i] = c.drawn[i] ? kBlack : kWhite;
    paint[i] = c.drawn[i] ? c.px[i] : kBlack;
  }
  if (!WriteBmp(g_out + "/" + name + ".bmp", c, paint)) ++g_failures;
  if (!WriteBmp(g_out + "/" + name + "_B.bmp", c, mask)) ++g_failures;
}

// The printer body with its scanner, panel and paper trays (three or four).
void Body(Canvas& c, int trays) {
  const int bottom = trays == 4 ? 178 : 164;
  c.Box(96, 44, 222, bottom, kBody);        // engine
  c.Box(92, 24, 226, 44, kBody);            // scanner
  c.Box(100, 14, 218, 24, kMid);            // document feeder
  c.Box(184, 30, 220, 40, kDark);           // operation panel
  c.Fill(188, 33, 204, 37, kGreen);
  c.Box(100, 72, 218, 106, kBody);          // output space
  c.Fill(104, 98, 214, 104, kPaper);        // prints in the inner tray
  for (int i = 0; i < trays; ++i) {
    int y = 110 + i * 14 + (i > 0 ? 4 : 0);
    c.Box(100, y, 218, y + 12, kBody);
    c.Fill(150, y + 5, 168, y + 7, kLine);  // handle
  }
  c.Box(98, bottom, 220, bottom + 6, kMid); // base
}

// A marker: a red arrow pointing down at the place.
void Marker(Canvas& c) {
  c.Fill(4, 0, 7, 5, kRed);
  c.TriangleDown(0, 5, 11, 11, kRed);
}

// A finisher beside the engine. With the interposer between them it is drawn 13 pixels further left,
// so it keeps that much room on the left of the canvas.
void Finisher(Canvas& c, int variant) {
  c.Box(26, 60, 92, 176, kBody);
  c.Box(14, 80, 26, 90, kPaper);      // upper tray
  c.Box(14, 110, 26, 118, kPaper);    // shift tray
  if (variant == 2) c.Box(38, 150, 78, 170, kMid);  // booklet unit
  if (variant == 3) c.Box(32, 66, 86, 76, kMid);    // punch unit
  c.Frame(30, 64, 88, 172, kLine);
  for (int i = 0; i < variant; ++i) c.Fill(36 + i * 6, 140, 39 + i * 6, 143, kLine);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_pictures OUTPUT_FOLDER\n");
    return 2;
  }
  g_out = argv[1];
  Opaque("BM_BASE_1", [](Canvas& c) { Body(c, 4); });
  Opaque("BM_BASE_2", [](Canvas& c) { Body(c, 3); });
  Transparent("BM_LCT", kW, kH, [](Canvas& c) {
    c.Box(224, 104, 256, 178, kBody);
    c.Fill(230, 120, 250, 123, kLine);
  });
  Transparent("BM_INSER", kW, kH, [](Canvas& c) {
    c.Box(58, 34, 132, 44, kBody);
    c.Box(62, 28, 122, 34, kPaper);
  });
  Transparent("BM_EXTER", kW, kH, [](Canvas& c) {
    c.Box(70, 76, 96, 84, kBody);
    c.Fill(72, 73, 92, 75, kPaper);
  });
  Transparent("BM_SHIFT", kW, kH, [](Canvas& c) {
    c.Box(66, 70, 96, 80, kBody);
    c.Box(70, 80, 96, 90, kMid);
  });
  // The mailbox's bins stand left of the interposer's tray (x 58 and on, y 28 to 44); its paper path
  // reaches the engine below that tray.
  Transparent("BM_MAIL", kW, kH, [](Canvas& c) {
    c.Box(30, 0, 56, 64, kBody);
    for (int i = 0; i < 9; ++i) c.Line(32, 6 + i * 6, 54, 6 + i * 6, kLine);
    c.Box(56, 48, 96, 56, kMid);
  });
  Transparent("BM_FIN1_A", kW, kH, [](Canvas& c) { Finisher(c, 1); });
  Transparent("BM_FIN1_B", kW, kH, [](Canvas& c) { Finisher(c, 1); c.Fill(20, 100, 80, 104, kMid); });
  Transparent("BM_FIN2_A", kW, kH, [](Canvas& c) { Finisher(c, 2); });
  Transparent("BM_FIN2_B", kW, kH, [](Canvas& c) { Finisher(c, 2); c.Fill(20, 100, 80, 104, kMid); });
  Transparent("BM_FIN3_A", kW, kH, [](Canvas& c) { Finisher(c, 3); });
  Transparent("BM_FIN3_B", kW, kH, [](Canvas& c) { Finisher(c, 3); c.Fill(20, 100, 80, 104, kMid); });
  Transparent("BM_CAUTION", kW, kH, [](Canvas& c) {
    c.TriangleUp(6, 6, 40, 38, kYellow);
    c.Fill(22, 14, 24, 28, kDark);
    c.Fill(22, 31, 24, 33, kDark);
  });
  Transparent("BM_SERVICE", kW, kH, [](Canvas& c) {
    c.Disc(22, 22, 16, kBlue);
    c.Ring(22, 22, 8, 3, kWhite);
    c.Fill(20, 6, 24, 14, kWhite);
  });
  Transparent("BM_POWEROFF", kW, kH, [](Canvas& c) {
    c.Ring(158, 96, 30, 5, kRed);
    c.Fill(155, 60, 161, 96, kRed);
  });
  for (int i = 1; i <= 25; ++i) Transparent("BM_POINT_" + std::to_string(i), 12, 12, Marker);
  if (g_failures) fprintf(stderr, "make_pictures: %d files could not be written\n", g_failures);
  return g_failures ? 1 : 0;
}
