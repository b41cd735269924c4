// Rasterising a page's drawing commands: cairo for coverage (its own fill, stroker and text in the installed
// font of a face name), and colours, patterns and images combined with the page by the ROP3 in force, by our
// own code.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "command_table.h"
#include "jobstream.h"
#include "reader.h"

namespace hlcs::jobstream {
namespace {

// An image pixel that has no source; a paint that is not given (the colour or pattern in force paints).
constexpr uint32_t kNoPixel = 0xFF000000u, kNoPaint = 0xFFFFFFFFu;
// The raster operation that copies the source.
constexpr uint8_t kSourceCopy = 0xCC;
// Coordinates are kept this far around the page so that cairo's fixed point cannot overflow.
constexpr double kFar = 1 << 20;

struct Box {
  int32_t l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return l >= r || t >= b; }
};

// A box from 64-bit edges, each held to the 32-bit range: edges computed from page coordinates may pass it.
Box Held(int64_t l, int64_t t, int64_t r, int64_t b) {
  auto hold = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return Box{hold(l), hold(t), hold(r), hold(b)};
}

Box Intersected(const Box& a, const Box& b) {
  return Box{std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

// What a drawing covers: every pixel of `box`, or, with `bits`, those whose byte is not 0 (rows of `stride`
// bytes from the box's top-left corner).
struct MaskView {
  Box box;
  const uint8_t* bits = nullptr;
  size_t stride = 0;
  bool At(int32_t x, int32_t y) const { return !bits || bits[size_t(y - box.t) * stride + size_t(x - box.l)]; }
};

// A cairo A8 mask over part of the page: what a drawing covers.
struct Coverage {
  Box box;
  cairo_surface_t* s = nullptr;
  cairo_t* cr = nullptr;
  Coverage(const Box& b) : box(b) {
    if (box.Empty()) return;
    s = cairo_image_surface_create(CAIRO_FORMAT_A8, box.r - box.l, box.b - box.t);
    cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.l, -box.t);
  }
  ~Coverage() {
    if (cr) cairo_destroy(cr);
    if (s) cairo_surface_destroy(s);
  }
  Coverage(const Coverage&) = delete;
  // Whether memory failed the mask or its drawing: cairo then leaves it unmade, or drawn in part.
  bool NoMemory() const {
    return s && (cairo_surface_status(s) == CAIRO_STATUS_NO_MEMORY || (cr && cairo_status(cr) == CAIRO_STATUS_NO_MEMORY));
  }
  // The mask as drawn so far (an empty box when there is none).
  MaskView View() const {
    if (!s) return MaskView{Box{}, nullptr, 0};
    cairo_surface_flush(s);
    return MaskView{box, cairo_image_surface_get_data(s), size_t(cairo_image_surface_get_stride(s))};
  }
  // Bytes of the mask to be set by hand, row y's at Row(y)[x - box.l]; MarkDrawn once they are set.
  uint8_t* Row(int32_t y) {
    cairo_surface_flush(s);
    return cairo_image_surface_get_data(s) + size_t(y - box.t) * size_t(cairo_image_surface_get_stride(s));
  }
  void MarkDrawn() { cairo_surface_mark_dirty(s); }
};

// The first covered byte of row[from, to), or `to`: runs of eight uncovered bytes are passed at once.
int32_t NextCovered(const uint8_t* row, int32_t from, int32_t to) {
  while (to - from >= 8) {
    uint64_t eight;
    memcpy(&eight, row + from, 8);
    if (eight) break;
    from += 8;
  }
  while (from < to && !row[from]) ++from;
  return from;
}

// Font style bits of a font select: italic and bold simulated on the face, codes that are glyph indices.
constexpr uint16_t kItalicSimulation = 0x0001, kBoldSimulation = 0x0022, kGlyphIndices = 0x0010;
// Italic simulation moves a glyph's points right by this much of their height above the baseline.
constexpr double kSimulatedSlant = 0.2;

// The faces text is drawn in, by face name and simulations, kept for the process: FaceOf's cache.
struct FaceCache {
  std::mutex mu;
  std::map<std::string, cairo_font_face_t*> faces;
};

// Never destroyed: ReleaseRasterCaches empties it, and may run from an exit handler after static destructors.
FaceCache& Faces() {
  static FaceCache* cache = new FaceCache;
  return *cache;
}

// The installed font whose full name is `face` ("Liberation Serif Bold Italic") as a cairo face, or null when
// no installed font has that name.
cairo_font_face_t* InstalledFace(const std::string& face) {
  cairo_font_face_t* found = nullptr;
  FcPattern* p = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  if (p && os && FcPatternAddString(p, FC_FULLNAME, reinterpret_cast<const FcChar8*>(face.c_str()))) {
    if (FcFontSet* fonts = FcFontList(nullptr, p, os)) {
      // The font's file and index: cairo opens that font itself, with no substitution.
      if (fonts->nfont > 0) found = cairo_ft_font_face_create_for_pattern(fonts->fonts[0]);
      FcFontSetDestroy(fonts);
    }
  }
  if (os) FcObjectSetDestroy(os);
  if (p) FcPatternDestroy(p);
  if (found && cairo_font_face_status(found) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(found);
    found = nullptr;
  }
  return found;
}

// FaceOf - the face that draws a font select's face name: the installed font of that full name as its maker
// drew it (an italic face slanted, a bold one bold), emboldened for bold simulation; or, for a name no installed
// font has, the font fontconfig substitutes for it as a family, bold for bold simulation or a weight of 600 or
// more. (Italic simulation slants either: Text.) The faces live until ReleaseRasterCaches.
cairo_font_face_t* FaceOf(const std::string& face, uint16_t style, uint16_t weight) {
  bool bold = style & kBoldSimulation;
  std::string key = face + '\0' + char('0' + bold) + char('0' + (weight >= 600));
  FaceCache& cache = Faces();
  std::lock_guard<std::mutex> hold(cache.mu);
  auto known = cache.faces.find(key);
  if (known != cache.faces.end()) return known->second;
  cairo_font_face_t* made = face.empty() ? nullptr : InstalledFace(face);
  if (made) {
    if (bold) cairo_ft_font_face_set_synthesize(made, CAIRO_FT_SYNTHESIZE_BOLD);
  } else {
    made = cairo_toy_font_face_create(face.empty() ? "sans-serif" : face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                      weight >= 600 || bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  return cache.faces.emplace(key, made).first->second;
}

// StreamRop - the raster operation a ROP byte of the stream stands for. The stream carries the black mix as 0xFF
// and the white mix as 0x00, each with its colour (black on 0xFF, white on 0x00): the printer paints them black
// and white. 0xF0 (pattern copy) is sent as source copy.
uint8_t StreamRop(uint8_t rop) {
  switch (rop) {
    case 0xFF: return 0x00;
    case 0x00: return 0xFF;
    case 0xF0: return 0xCC;
    default: return rop;
  }
}

uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

uint32_t Rgb(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }  // R, G, B
uint32_t Bgr(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }  // B, G, R

struct Glyph {
  int32_t cx = 0, cy = 0;
  std::vector<uint8_t> bits;  // rows of (cx + 7) / 8 bytes
};

class Page {
 public:
  Page(Raster& out) : out_(out) {}
  ~Page() {
    if (scratch_) cairo_destroy(scratch_);
    if (scratchSurface_) cairo_surface_destroy(scratchSurface_);
  }
  Page(const Page&) = delete;

  bool Run(const uint8_t* c, size_t n, Error& error, uint64_t maxPixels) {
    size_t at = 0;
    while (at + 4 <= n) {
      const uint8_t* p = c + at;
      if (!FindCommand(p[0])) return Fail(error, at, "unknown opcode");
      size_t len = CommandLength(p, n - at);
      if (!len || len > n - at) return Fail(error, at, "command length");
      std::string why;
      if (!Command(p, len, maxPixels, why)) return Fail(error, at, why);
      // A drawing memory failed is no drawing: the page is not taken for drawn.
      if (noMemory_) return Fail(error, at, "out of memory");
      at += len;
    }
    return true;
  }

 private:
  static bool Fail(Error& e, size_t at, std::string why) {
    e = Error{at, std::move(why)};
    return false;
  }
  bool Command(const uint8_t* c, size_t len, uint64_t maxPixels, std::string& why) {
    if (c[0] != 0x60 && !started_) {
      why = "drawing before the page start";
      return false;
    }
    switch (c[0]) {
      case 0x60: {
        uint64_t w = Le32(c + 4), h = Le32(c + 8);
        if (w == 0 || h == 0 || w * h > maxPixels) {
          why = "page size";
          return false;
        }
        out_.width = uint32_t(w);
        out_.height = uint32_t(h);
        out_.pixels.assign(size_t(w * h), 0xFFFFFF);
        started_ = true;
        return true;
      }
      case 0x61: return true;
      case 0x30: {
        if (len < 8) return Bad(why, "colour");
        fore_ = Rgb(c + 4);
        size_t p = 7;
        if ((c[2] & 0x08) && p + 3 <= len) {
          back_ = Rgb(c + p);
          hasBack_ = true;
          p += 3;
        } else {
          hasBack_ = false;
        }
        if ((c[2] & 0x10) && p + 3 <= len) third_ = Rgb(c + p);
        return true;
      }
      case 0x31: rop_ = c[1]; return true;
      case 0x32: opaque_ = c[1] == 2; return true;
      case 0x33:
        penUnit_ = std::max<uint8_t>(c[1], 1);
        penWidth_ = std::max<uint16_t>(Le16(c + 2), 1);
        penPattern_ = Le32(c + 4);
        return true;
      case 0x34: penPhase_ = c[1]; return true;
      case 0x35: cap_ = c[1]; return true;
      case 0x36:
        join_ = c[1];
        miter_ = Le32(c + 4) / 256.0;
        return true;
      case 0x37: clip_.reset(); return true;
      case 0x40: {
        size_t bytes = Le16(c + 4), size = c[2];
        pattern_.clear();
        if (!(c[1] & 0x80) || !bytes || !size) return true;
        bool color = c[1] & 0x01;
        if (bytes != (color ? size * size * 3 : size * size / 8)) return Bad(why, "pattern size");
        patSize_ = size;
        pattern_.resize(size * size);
        patMask_.assign(size * size, 1);
        for (size_t y = 0; y < size; ++y)
          for (size_t x = 0; x < size; ++x) {
            if (color) {
              pattern_[y * size + x] = Bgr(c + 6 + 3 * (y * size + x));
            } else {
              bool set = (c[6 + (y * size + x) / 8] >> (7 - x % 8)) & 1;
              pattern_[y * size + x] = set ? fore_ : back_;
              patMask_[y * size + x] = set || hasBack_ || opaque_;
            }
          }
        return true;
      }
      case 0x50: case 0x56: {
        size_t nameAt = c[0] == 0x50 ? 24 : 32;
        font_.assign(c + 2, c + 14);
        face_.clear();
        for (size_t i = nameAt; i < len && c[i]; ++i) face_ += char(c[i]);
        style_ = Le16(c + 4);
        weight_ = Le16(c + 6);
        escapement_ = Le16(c + 8);
        emHeight_ = Le16(c + 12);
        return true;
      }
      case 0x10: {
        Box r{S32(c + 8), S32(c + 12), S32(c + 16), S32(c + 20)};
        if (c[2] == 5) {
          // The clip is the rectangle between the two corners, whichever way round they are given.
          clip_ = Clip{Clamp(Box{std::min(r.l, r.r), std::min(r.t, r.b), std::max(r.l, r.r), std::max(r.t, r.b)}), nullptr};
          return true;
        }
        Paint(MaskView{Clamp(r)}, nullptr);
        return true;
      }
      case 0x11: case 0x12: {
        uint8_t mode = c[2] & 7;
        return PathCommand(c, 28, len, mode, c[2] & 0x08, 0, 0,
                           Clamp(Held(S32(c + 8), S32(c + 12), int64_t(S32(c + 16)) + 1, int64_t(S32(c + 20)) + 1)), why);
      }
      case 0x13: return Spans(c, len);
      case 0x20: return Image(c, len, why);
      case 0x51: return Character(c, len, why);
      case 0x52: return TextString(c, len, why);
      case 0x53: case 0x57: {
        uint32_t offBits = Le32(c + 32), bytes = Le32(c + 52);
        int32_t x = S32(c + 24), y = S32(c + 28), left = S32(c + 36), top = S32(c + 40);
        uint16_t code = Le16(c + 60);
        Glyph g;
        if (offBits) {
          if (!GlyphBits(c + 64, std::min<size_t>(bytes, len - 64), S32(c + 44), S32(c + 48), c[62], g)) return Bad(why, "glyph bits");
          if (c[0] == 0x53) cache_[Key(code)] = g;
        } else {
          auto it = cache_.find(Key(code));
          if (it == cache_.end()) return Bad(why, "glyph not in the cache");
          g = it->second;
        }
        DrawGlyph(g, int64_t(x) + left, int64_t(y) + top);
        return true;
      }
      case 0x54: {
        Glyph g;
        if (!GlyphBits(c + 28, std::min<size_t>(Le32(c + 8), len - 28), S32(c + 12), S32(c + 16), c[26], g))
          return Bad(why, "glyph bits");
        cache_[Key(Le16(c + 24))] = g;
        return true;
      }
      case 0x55: {
        int64_t x = S32(c + 24), y = S32(c + 28);
        size_t count = Le16(c + 32);
        for (size_t i = 0; i < count && 36 + 6 * i + 6 <= len; ++i) {
          const uint8_t* e = c + 36 + 6 * i;
          x += S16(e);
          y += S16(e + 2);
          auto it = cache_.find(Key(Le16(e + 4)));
          if (it == cache_.end()) return Bad(why, "glyph not in the cache");
          DrawGlyph(it->second, x, y);
        }
        return true;
      }
      default: return Bad(why, "unknown opcode");
    }
  }

  // Drawn - what a mask covers, as drawn; nothing, and the command failed for memory, when memory failed it.
  MaskView Drawn(const Coverage& cov) {
    if (!cov.NoMemory()) return cov.View();
    noMemory_ = true;
    return MaskView{Box{}, nullptr, 0};
  }

  static bool Bad(std::string& why, const char* what) {
    why = what;
    return false;
  }

  Box Clamp(Box b) const {
    b.l = std::max<int32_t>(b.l, 0);
    b.t = std::max<int32_t>(b.t, 0);
    b.r = std::min<int32_t>(b.r, int32_t(out_.width));
    b.b = std::min<int32_t>(b.b, int32_t(out_.height));
    return b;
  }

  // Combines the covered pixels inside the clip with the page: P the colour or pattern, S the image (rows of the
  // mask's box) or the paint.
  void Paint(const MaskView& m, const std::vector<uint32_t>* image, uint32_t paint = kNoPaint) {
    Box b = clip_ ? Intersected(m.box, clip_->box) : m.box;
    if (b.Empty()) return;
    const MaskView* clipMask = clip_ && clip_->mask ? &clip_->view : nullptr;
    uint8_t rop = StreamRop(rop_);
    size_t imageRow = size_t(m.box.r - m.box.l);
    for (int32_t y = b.t; y < b.b; ++y) {
      const uint8_t* row = m.bits ? m.bits + size_t(y - m.box.t) * m.stride : nullptr;
      uint32_t* page = &out_.pixels[size_t(y) * out_.width];
      for (int32_t x = b.l; x < b.r; ++x) {
        if (row) {
          x = m.box.l + NextCovered(row, x - m.box.l, b.r - m.box.l);
          if (x >= b.r) break;
        }
        if (clipMask && !clipMask->At(x, y)) continue;
        uint32_t p = paint != kNoPaint ? paint : fore_;
        if (paint == kNoPaint && !pattern_.empty()) {
          size_t i = size_t(y % int32_t(patSize_)) * patSize_ + size_t(x % int32_t(patSize_));
          if (!patMask_[i]) continue;
          p = pattern_[i];
        }
        uint32_t s = image ? (*image)[size_t(y - m.box.t) * imageRow + size_t(x - m.box.l)] : p;
        if (s == kNoPixel) continue;
        page[x] = rop == kSourceCopy ? s : Rop3(rop, p, s, page[x]);
      }
    }
  }

  // Subpaths from `at` to `end` into cairo, 28.4 points moved by (dx, dy) pixels, each closed when `close`
  // says so; false when they do not tile.
  static bool AddPath(cairo_t* cr, const uint8_t* c, size_t at, size_t end, double dx, double dy, bool close) {
    auto pt = [&](size_t i, double& x, double& y) {
      x = std::clamp(S32(c + i) / 16.0 + dx, -kFar, kFar);
      y = std::clamp(S32(c + i + 4) / 16.0 + dy, -kFar, kFar);
    };
    while (at < end) {
      if (end - at < 12) return false;
      uint32_t segs = Le32(c + at);
      double x, y;
      pt(at + 4, x, y);
      cairo_move_to(cr, x, y);
      at += 12;
      for (uint32_t i = 0; i < segs; ++i) {
        if (end - at < 4) return false;
        uint32_t kind = Le32(c + at);
        if (kind == 0 && end - at >= 12) {
          pt(at + 4, x, y);
          cairo_line_to(cr, x, y);
          at += 12;
        } else if (kind == 1 && end - at >= 28) {
          double x1, y1, x2, y2, x3, y3;
          pt(at + 4, x1, y1);
          pt(at + 12, x2, y2);
          pt(at + 20, x3, y3);
          cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
          at += 28;
        } else {
          return false;
        }
      }
      if (close) cairo_close_path(cr);
    }
    return true;
  }

  // The pixels a path's points lie in (a curve lies within its points), held to the page; false when its
  // subpaths do not tile.
  bool PathBox(const uint8_t* c, size_t start, size_t len, double dx, double dy, Box& box) {
    if (!scratch_) {
      scratchSurface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
      scratch_ = cairo_create(scratchSurface_);
    }
    cairo_new_path(scratch_);
    if (!AddPath(scratch_, c, start, len, dx, dy, false)) return false;
    double l, t, r, b;
    cairo_path_extents(scratch_, &l, &t, &r, &b);
    noMemory_ = noMemory_ || cairo_status(scratch_) == CAIRO_STATUS_NO_MEMORY;
    cairo_new_path(scratch_);
    box = Clamp(Box{int32_t(std::floor(l)), int32_t(std::floor(t)), int32_t(std::ceil(r)) + 1, int32_t(std::ceil(b)) + 1});
    return true;
  }

  // A path in mode 5: the clip becomes what it covers by the winding rule.
  bool ClipToPath(const uint8_t* c, size_t start, size_t len, double dx, double dy) {
    Box box;
    if (!PathBox(c, start, len, dx, dy, box)) return false;
    auto mask = std::make_unique<Coverage>(box);
    if (mask->cr) {
      cairo_set_fill_rule(mask->cr, CAIRO_FILL_RULE_WINDING);
      AddPath(mask->cr, c, start, len, dx, dy, false);
      cairo_fill(mask->cr);
    }
    MaskView view = Drawn(*mask);
    clip_ = Clip{box, std::move(mask), view};
    return true;
  }

  // A span list: each entry covers its row from its left to its right end, both included.
  bool Spans(const uint8_t* c, size_t len) {
    bool wide = c[2] & 0x10;
    size_t entry = wide ? 12 : 6;
    auto field = [&](size_t at, int k) { return wide ? S32(c + at + 4 * k) : int32_t(S16(c + at + 2 * k)); };
    int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    for (size_t i = 24; i + entry <= len; i += entry) {
      if (field(i, 2) < field(i, 1)) continue;
      l = std::min<int64_t>(l, field(i, 1));
      r = std::max<int64_t>(r, int64_t(field(i, 2)) + 1);
      t = std::min<int64_t>(t, field(i, 0));
      b = std::max<int64_t>(b, int64_t(field(i, 0)) + 1);
    }
    if (l > r) return true;
    Coverage cov(Clamp(Held(l, t, r, b)));
    if (!cov.cr) return true;
    if (cov.NoMemory()) {  // no mask to set the spans in
      noMemory_ = true;
      return true;
    }
    for (size_t i = 24; i + entry <= len; i += entry) {
      int32_t y = field(i, 0), from = std::max(field(i, 1), cov.box.l);
      int32_t to = int32_t(std::min<int64_t>(int64_t(field(i, 2)) + 1, cov.box.r));
      if (y < cov.box.t || y >= cov.box.b || from >= to) continue;
      memset(cov.Row(y) + (from - cov.box.l), 0xFF, size_t(to - from));
    }
    cov.MarkDrawn();
    Paint(Drawn(cov), nullptr);
    return true;
  }

  void Pen(cairo_t* cr) {
    cairo_set_line_width(cr, penWidth_);
    cairo_set_line_cap(cr, cap_ == 1 ? CAIRO_LINE_CAP_BUTT : cap_ == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join_ == 1 ? CAIRO_LINE_JOIN_BEVEL : join_ == 2 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, std::clamp(miter_, 1.0, 32767.0));
    if (penPattern_ == 0xFFFFFFFFu || penPattern_ == 0) return;
    // Runs of equal bits, the first step in the most significant bit, each step penUnit_ pixels.
    std::vector<double> dashes;
    bool on = penPattern_ >> 31;
    int run = 0;
    if (!on) dashes.push_back(0);
    for (int i = 31; i >= 0; --i) {
      bool bit = (penPattern_ >> i) & 1;
      if (bit != on) {
        dashes.push_back(double(run) * penUnit_);
        run = 0;
        on = bit;
      }
      ++run;
    }
    dashes.push_back(double(run) * penUnit_);
    if (dashes.size() % 2) dashes.push_back(0);
    cairo_set_dash(cr, dashes.data(), int(dashes.size()), penPhase_ * 32.0 * penUnit_ / 32.0);
  }

  // A path command's drawing. Its closed flag closes each figure it strokes: a stroke sends each closed figure as a
  // command of its own, and a stroke and fill closes every figure.
  bool PathCommand(const uint8_t* c, size_t start, size_t len, uint8_t mode, bool closed, double dx, double dy,
                   Box bounds, std::string& why) {
    if (mode == 5) return ClipToPath(c, start, len, dx, dy) || Bad(why, "path");
    // The stroke may reach half a pen (or a miter) beyond the path's bounds.
    int32_t grow = int32_t(std::min<double>(penWidth_ * std::max(1.0, miter_), 1 << 16)) + 2;
    Box b = Clamp(Box{bounds.l - grow, bounds.t - grow, bounds.r + grow, bounds.b + grow});
    if (mode >= 1 && mode <= 4) {
      Coverage cov(b);
      if (cov.cr) {
        cairo_set_fill_rule(cov.cr, mode == 2 || mode == 4 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        if (!AddPath(cov.cr, c, start, len, dx, dy, closed)) return Bad(why, "path");
        cairo_fill(cov.cr);
        Paint(Drawn(cov), nullptr);
      }
    }
    if (mode == 0 || mode == 3 || mode == 4) {
      Coverage cov(b);
      if (cov.cr) {
        if (!AddPath(cov.cr, c, start, len, dx, dy, closed)) return Bad(why, "path");
        Pen(cov.cr);
        cairo_stroke(cov.cr);
        // A stroke of a stroke-and-fill takes the third colour.
        Paint(Drawn(cov), nullptr, mode == 0 ? fore_ : third_);
      }
    }
    return true;
  }

  bool Image(const uint8_t* c, size_t len, std::string& why) {
    uint8_t f = c[2];
    unsigned bpp = (f & 0x0F) == 0 ? 1 : (f & 0x0F) == 1 ? 4 : (f & 0x0F) == 2 ? 8 : (f & 0x0F) == 4 ? 24 : 0;
    if (!bpp) return Bad(why, "image format");
    size_t pal = (f & 0x20) || bpp == 24 ? 0 : bpp == 1 ? 6 : bpp == 4 ? 48 : 768;
    uint64_t width = Le32(c + 32), rows = Le32(c + 36), row = ((width * bpp + 31) / 32) * 4;
    if (56 + pal > len || (row && rows > (len - 56 - pal) / row)) return Bad(why, "image rows");
    const uint8_t* bits = c + 56 + pal;
    int32_t sx = S32(c + 24), sy = S32(c + 28);
    int64_t dx = S32(c + 40), dy = S32(c + 44), dw = std::llabs(int64_t(S32(c + 48))), dh = std::llabs(int64_t(S32(c + 52)));
    if (dw == 0 || dh == 0 || width == 0 || rows == 0) return true;
    int64_t sw = int64_t(width) - sx, sh = int64_t(rows) - sy;
    if (sw <= 0 || sh <= 0) return true;
    auto colour = [&](int64_t x, int64_t y) -> uint32_t {
      const uint8_t* r = bits + uint64_t(y) * row;
      uint32_t v;
      switch (bpp) {
        case 1: v = (r[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: v = (x % 2) ? r[x / 2] & 15 : r[x / 2] >> 4; break;
        case 8: v = r[x]; break;
        default: return Bgr(r + 3 * x);
      }
      if (pal) return Bgr(c + 56 + 3 * v);
      uint32_t g = bpp == 1 ? v * 255 : bpp == 4 ? v * 17 : v;
      return g * 0x010101;
    };
    Box b = Clamp(Held(dx, dy, dx + dw, dy + dh));
    if (b.Empty()) return true;
    // Each page pixel takes the source pixel under its centre.
    // Pixels whose source lies before the image (a negative source point) are left alone.
    size_t across = size_t(b.r - b.l);
    std::vector<uint32_t> img(across * size_t(b.b - b.t), kNoPixel);
    auto under = [](int64_t i, int64_t n, int64_t d) { return int64_t((__int128(2 * i + 1) * n) / (__int128(2) * d)); };
    std::vector<int64_t> columns(across);
    for (int32_t x = b.l; x < b.r; ++x) columns[size_t(x - b.l)] = sx + under(x - dx, sw, dw);
    for (int32_t y = b.t; y < b.b; ++y) {
      int64_t ky = sy + under(y - dy, sh, dh);
      if (ky < 0 || ky >= int64_t(rows)) continue;
      for (size_t i = 0; i < across; ++i) {
        int64_t kx = columns[i];
        if (kx >= 0 && kx < int64_t(width)) img[size_t(y - b.t) * across + i] = colour(kx, ky);
      }
    }
    Paint(MaskView{b}, &img);
    return true;
  }

  std::string Key(uint16_t code) const { return std::string(font_.begin(), font_.end()) + face_ + char(code & 0xFF) + char(code >> 8); }

  static bool GlyphBits(const uint8_t* p, size_t n, int32_t cx, int32_t cy, uint8_t encoding, Glyph& g) {
    if (cx < 0 || cy < 0 || cx > 0xFFFF || cy > 0xFFFF) return false;
    g.cx = cx;
    g.cy = cy;
    size_t raw = size_t((cx + 7) / 8) * size_t(cy);
    if (encoding == 2) return DecodeGlyphRle(p, n, raw, g.bits);
    if (encoding != 0 || n < raw) return false;
    g.bits.assign(p, p + raw);
    return true;
  }

  void DrawGlyph(const Glyph& g, int64_t x, int64_t y) {
    Box b = Clamp(Box{int32_t(std::clamp<int64_t>(x, -kFar, kFar)), int32_t(std::clamp<int64_t>(y, -kFar, kFar)),
                      int32_t(std::clamp<int64_t>(x + g.cx, -kFar, kFar)), int32_t(std::clamp<int64_t>(y + g.cy, -kFar, kFar))});
    if (b.Empty()) return;
    // The glyph's set bits as the mask's bytes.
    size_t across = size_t(b.r - b.l), rowBytes = size_t(g.cx + 7) / 8;
    std::vector<uint8_t> mask(across * size_t(b.b - b.t));
    for (int32_t py = b.t; py < b.b; ++py)
      for (int32_t px = b.l; px < b.r; ++px) {
        int64_t gx = px - x, gy = py - y;
        mask[size_t(py - b.t) * across + size_t(px - b.l)] = (g.bits[size_t(gy) * rowBytes + size_t(gx / 8)] >> (7 - gx % 8)) & 1;
      }
    Paint(MaskView{b, mask.data(), across}, nullptr, fore_);
  }

  // Text in the face of the font in force (FaceOf), at the em height, slanted for italic simulation.
  void Text(Coverage& cov, double x, double y, const std::vector<uint16_t>& codes, const std::vector<double>& xs,
            const std::vector<double>& ys, bool glyphIndices) {
    cairo_set_font_face(cov.cr, FaceOf(face_, style_, weight_));
    double em = std::clamp<double>(emHeight_, 1, 1 << 14);
    cairo_matrix_t size;
    cairo_matrix_init(&size, em, 0, (style_ & kItalicSimulation) ? -kSimulatedSlant * em : 0, em, 0, 0);
    cairo_set_font_matrix(cov.cr, &size);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cov.cr, o);
    cairo_font_options_destroy(o);
    cairo_font_extents_t fe;
    cairo_font_extents(cov.cr, &fe);
    double a = escapement_ * M_PI / 180;
    for (size_t i = 0; i < codes.size(); ++i) {
      cairo_save(cov.cr);
      // The reference point is the cell's top: the baseline lies an ascent below it.
      cairo_translate(cov.cr, x + xs[i] + fe.ascent * std::sin(a), y + ys[i] + fe.ascent * std::cos(a));
      cairo_rotate(cov.cr, -a);
      if (glyphIndices) {
        cairo_glyph_t g{codes[i], 0, 0};
        cairo_show_glyphs(cov.cr, &g, 1);
      } else {
        char utf8[4] = {};
        uint16_t u = codes[i];
        if (u < 0x80) utf8[0] = char(u);
        else if (u < 0x800) {
          utf8[0] = char(0xC0 | (u >> 6));
          utf8[1] = char(0x80 | (u & 0x3F));
        } else {
          utf8[0] = char(0xE0 | (u >> 12));
          utf8[1] = char(0x80 | ((u >> 6) & 0x3F));
          utf8[2] = char(0x80 | (u & 0x3F));
        }
        if ((u < 0xD800 || u > 0xDFFF) && u) cairo_show_text(cov.cr, utf8);
      }
      cairo_restore(cov.cr);
    }
  }

  bool Character(const uint8_t* c, size_t len, std::string& why) {
    Box cell{S32(c + 8), S32(c + 12), S32(c + 16), S32(c + 20)};
    int32_t x = S32(c + 24), y = S32(c + 28);
    if (c[2] == 1) {
      // An outline relative to the cell's top-left.
      if (len < 40) return Bad(why, "outline");
      return PathCommand(c, 40, len, 2, false, cell.l, cell.t, Clamp(Held(int64_t(cell.l) - 1, int64_t(cell.t) - 1, int64_t(cell.r) + 1, int64_t(cell.b) + 1)), why);
    }
    int32_t em = int32_t(std::min<uint32_t>(emHeight_, 1 << 14));
    Coverage cov(Clamp(Held(int64_t(x) - 2 * em, int64_t(y) - 2 * em, int64_t(x) + 2 * em, int64_t(y) + 2 * em)));
    if (cov.cr) {
      Text(cov, x, y, {Le16(c + 32)}, {0}, {0}, style_ & kGlyphIndices);
      Paint(Drawn(cov), nullptr, fore_);
    }
    return true;
  }

  bool TextString(const uint8_t* c, size_t len, std::string& why) {
    bool each = c[2] & 0x80;
    size_t count = Le16(c + 32), advances = each ? count : 1;
    if (36 + 2 * advances + 2 * count > len) return Bad(why, "text");
    std::vector<uint16_t> codes;
    std::vector<double> xs, ys;
    double at = 0;
    bool vertical = escapement_ == 270 || escapement_ == 90;
    for (size_t i = 0; i < count; ++i) {
      codes.push_back(Le16(c + 36 + 2 * advances + 2 * i));
      xs.push_back(vertical ? 0 : at);
      ys.push_back(vertical ? at : 0);
      at += S16(c + 36 + 2 * (each ? i : 0));
    }
    int32_t x = S32(c + 24), y = S32(c + 28);
    int32_t em = int32_t(std::min<uint32_t>(emHeight_, 1 << 14));
    int64_t reach = int64_t(std::fabs(at)) + 2 * em;
    Coverage cov(Clamp(Box{int32_t(std::max<int64_t>(x - reach, -kFar)), int32_t(std::max<int64_t>(y - reach, -kFar)),
                           int32_t(std::min<int64_t>(x + reach, kFar)), int32_t(std::min<int64_t>(y + reach, kFar))}));
    if (cov.cr) {
      Text(cov, x, y, codes, xs, ys, style_ & kGlyphIndices);
      Paint(Drawn(cov), nullptr, fore_);
    }
    return true;
  }

  Raster& out_;
  bool started_ = false;
  bool noMemory_ = false;  // memory failed a drawing of the command
  uint32_t fore_ = 0, back_ = 0xFFFFFF, third_ = 0;
  bool hasBack_ = false, opaque_ = false;
  uint8_t rop_ = 0xCC;
  uint8_t penUnit_ = 1, penPhase_ = 0, cap_ = 0, join_ = 0;
  uint16_t penWidth_ = 1;
  uint32_t penPattern_ = 0xFFFFFFFFu;
  double miter_ = 10;
  std::vector<uint32_t> pattern_;
  std::vector<uint8_t> patMask_;
  size_t patSize_ = 0;
  // The clip: the pixels of its box, or of its mask when it has one (a clip path); none: the whole page.
  struct Clip {
    Box box;
    std::unique_ptr<Coverage> mask;
    MaskView view = {};
  };
  std::optional<Clip> clip_;
  // A cairo context that only measures paths.
  cairo_surface_t* scratchSurface_ = nullptr;
  cairo_t* scratch_ = nullptr;
  std::vector<uint8_t> font_;
  std::string face_;
  uint16_t style_ = 0, weight_ = 400, escapement_ = 0, emHeight_ = 0;
  std::map<std::string, Glyph> cache_;
};

}  // namespace

bool RenderCommands(const uint8_t* data, size_t size, Raster& out, Error& error, uint64_t maxPixels) {
  out = Raster{};
  Page page(out);
  return page.Run(data, size, error, maxPixels);
}

void ReleaseRasterCaches() {
  {
    FaceCache& cache = Faces();
    std::lock_guard<std::mutex> hold(cache.mu);
    for (auto& [key, face] : cache.faces) cairo_font_face_destroy(face);
    cache.faces.clear();
  }
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace hlcs::jobstream
