// The page journal of a banding device: copies of each drawing call's objects, played band by band.
#include "gdi/driver/journal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdi/driver/host.h"
#include "gdi/engine/font_object.h"
#include "win/kernel.h"

namespace hlcs::gdi {
namespace {

// Records the drawing calls of a banding page as self-contained entries and replays them into each
// band. An Add method copies the caller's objects, counts their bytes, gets the clip from ClipOf
// and hands the entry to Keep, which takes it only if it fits the page's memory limit. Play runs
// the entries in the order they were added; each shifts its page coordinates by the band's origin
// and goes back through the Call functions. During replay `replaying` must be set if the band is
// the device's own surface, or the calls would be recorded again. Coordinate arithmetic saturates
// instead of wrapping.
LONG Sub(LONG v, LONG d) { return LONG(std::clamp<int64_t>(int64_t(v) - d, INT32_MIN, INT32_MAX)); }
// Changes coordinates to those of a new origin: with the origin at y 480, a top of 500 becomes 20.
// It serves both bands and cut-out bitmaps.
RECTL Moved(const RECTL& r, POINTL o) { return RECTL{Sub(r.left, o.x), Sub(r.top, o.y), Sub(r.right, o.x), Sub(r.bottom, o.y)}; }
POINTL Moved(const POINTL& p, POINTL o) { return POINTL{Sub(p.x, o.x), Sub(p.y, o.y)}; }
// Mirrored transfers have swapped edges: {110,0,10,50} becomes {10,0,110,50}.
RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// The clip of a call in page coordinates: none, or a region shared by the calls drawn under the same clip.
struct ClipCopy {
  std::shared_ptr<const Region> region;
  // The clip within one band for a drawing within `bounds` (page coordinates); false when nothing
  // of it falls into the band.
  bool ForBand(EngClip& out, POINTL origin, SIZEL band, const RECTL& bounds) const {
    // Without a region the whole band is the clip. A band of 640 by 240 at (0,480) gives
    // {0,480,640,720}, which the offset turns into {0,0,640,240}. A stored region is copied first,
    // as other entries share it.
    Region r = region ? *region : Region(RECTL{origin.x, origin.y, origin.x + band.cx, origin.y + band.cy});
    r.Offset(-origin.x, -origin.y);
    MakeClip(out, &r, 0, band, Moved(Ordered(bounds), origin));
    return !out.empty;
  }
};

// The memory a journal entry holds of each kind of copy.
uint64_t RegionBytes(const Region& r) { return sizeof r + uint64_t(r.RectCount()) * sizeof(RECTL); }
uint64_t SurfaceBytes(const EngSurface* s) { return s ? sizeof *s + uint64_t(s->owned.size()) * sizeof(uint32_t) : 0; }
uint64_t XlateBytes(const EngXlate* x) { return x ? sizeof *x + uint64_t(x->table.size()) * sizeof(ULONG) : 0; }
// The pattern bitmap is counted in full for each brush copied.
uint64_t BrushBytes(const EngBrush* b) {
  if (!b) return 0;
  return sizeof *b + SurfaceBytes(b->pattern.get()) + uint64_t(b->xlate.table.size()) * sizeof(ULONG) +
         uint64_t(b->rbrush.size()) * sizeof(uint64_t);
}

// The cast holds only for a BRUSHOBJ that sits at the start of an EngBrush, so a bare BRUSHOBJ
// must not be passed. CopyXlate has the same rule for EngXlate.
std::unique_ptr<EngBrush> CopyBrush(BRUSHOBJ* bo) {
  return bo ? std::make_unique<EngBrush>(*reinterpret_cast<EngBrush*>(bo)) : nullptr;
}
BRUSHOBJ* Bo(const std::unique_ptr<EngBrush>& b) { return b ? &b->bo : nullptr; }

std::unique_ptr<EngXlate> CopyXlate(XLATEOBJ* xlo) {
  return xlo ? std::make_unique<EngXlate>(*reinterpret_cast<EngXlate*>(xlo)) : nullptr;
}

// A copy of the part `area` of a bitmap (clamped to it, widened to whole bytes of sub-byte formats);
// `at` becomes the copy's top-left in the bitmap. Null for a surface without bits, and (with `tooLarge`
// set) for a copy of more than `room` bytes, which is not made.
std::shared_ptr<EngSurface> CopyArea(SURFOBJ* so, RECTL area, POINTL& at, uint64_t room, bool& tooLarge) {
  if (!so || !so->pvScan0) return nullptr;
  ULONG bpp = BitsPerPixel(so->iBitmapFormat);
  if (!bpp) return nullptr;
  area = Ordered(area);
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, so->sizlBitmap.cx);
  area.bottom = std::min<LONG>(area.bottom, so->sizlBitmap.cy);
  if (area.left >= area.right || area.top >= area.bottom) return nullptr;
  // The copy starts on a byte boundary so that rows can be copied without shifting bits. At 1 bit
  // per pixel a left edge of 13 moves to 8; at 4 bits, 5 moves to 4.
  if (bpp < 8) area.left -= area.left % LONG(8 / bpp);
  SIZEL size{area.right - area.left, area.bottom - area.top};
  // Checked before anything is allocated, so an oversized copy costs no memory.
  if (BitmapStride(so->iBitmapFormat, size.cx) * uint64_t(size.cy) > room) {
    tooLarge = true;
    return nullptr;
  }
  auto copy = NewBitmapSurface(size, so->iBitmapFormat, true);
  if (!copy) return nullptr;
  copy->palette = AsSurface(so)->palette;
  uint64_t offset = uint64_t(area.left) * bpp / 8;
  uint64_t rowBytes = (uint64_t(so->sizlBitmap.cx) * bpp + 7) / 8;
  // The copy's padded row may be longer than what is left of the source row. At 24 bits, a source
  // 10 wide has 30 bytes a row; the last pixel starts at byte 27, so 3 bytes are copied though the
  // stride is 4.
  size_t n = size_t(std::min<uint64_t>(BitmapStride(so->iBitmapFormat, size.cx), rowBytes - offset));
  // Rows are found with signed 64-bit arithmetic, so a bottom-up bitmap with a negative `lDelta`
  // works too.
  for (LONG y = 0; y < size.cy; ++y)
    memcpy(static_cast<BYTE*>(copy->so.pvScan0) + int64_t(y) * copy->so.lDelta,
           static_cast<BYTE*>(so->pvScan0) + int64_t(area.top + y) * so->lDelta + offset, n);
  at = POINTL{area.left, area.top};
  return copy;
}

struct PathEntry : JournalEntry {
  int kind;
  EngPath path;
  ClipCopy clip;
  EngXform xo;
  std::unique_ptr<EngBrush> stroke, fill;
  POINTL org{0, 0};
  LINEATTRS la{};
  // The entry's own copy of the dash lengths. The pointer in `la` is the caller's, so Play
  // replaces it with this one.
  std::vector<FLOAT_LONG> style;
  MIX mix;
  FLONG options;
  // Page pixels, with the pen's width already added; used to skip bands the path does not reach.
  RECTL bounds{};

  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) override {
    EngClip c;
    if (!clip.ForBand(c, origin, band->sizlBitmap, bounds)) return TRUE;
    // An entry is played once for each band, so what is shifted or read through is a local copy
    // and the stored one stays in page coordinates.
    EngPath p = path;
    // Path coordinates have 16 units to the pixel, so an origin at y 480 shifts the path by -7680.
    p.Offset(FIX(-int64_t(origin.x) * 16), FIX(-int64_t(origin.y) * 16));
    p.next = 0;
    LINEATTRS a = la;
    a.pstyle = style.empty() ? nullptr : style.data();
    POINTL o = Moved(org, origin);
    switch (kind) {
      case kJournalStroke: return CallStrokePath(&dev, band, p, &c.co, &xo.xo, Bo(stroke), &o, &a, mix);
      case kJournalFill: return CallFillPath(&dev, band, p, &c.co, Bo(fill), &o, mix, options);
      default: return CallStrokeAndFillPath(&dev, band, p, &c.co, &xo.xo, Bo(stroke), &a, Bo(fill), &o, mix, options);
    }
  }
};

struct BitBltEntry : JournalEntry {
  std::shared_ptr<EngSurface> src, mask;
  ClipCopy clip;
  std::unique_ptr<EngXlate> xlate;
  RECTL rc{};
  POINTL ptSrc{0, 0}, ptMask{0, 0}, org{0, 0};
  // These tell whether the matching point is passed on or null, since the points themselves always
  // hold a value.
  bool hasSrc = false, hasMask = false, hasOrg = false;
  std::unique_ptr<EngBrush> brush;
  ROP4 rop4 = 0xCCCC;
  // Set when the operation needs a source but no source pixels could be copied; the entry then
  // draws nothing.
  bool nothing = false;

  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) override {
    EngClip c;
    if (nothing || !clip.ForBand(c, origin, band->sizlBitmap, rc)) return TRUE;
    RECTL r = Moved(rc, origin);
    // Only the brush origin moves with the band. The source and mask points lie in the copied
    // bitmaps, which are the same for each band.
    POINTL o = Moved(org, origin), s = ptSrc, m = ptMask;
    return CallBitBlt(&dev, band, src ? &src->so : nullptr, mask ? &mask->so : nullptr, &c.co,
                      xlate ? &xlate->xo : nullptr, &r, hasSrc ? &s : nullptr, hasMask ? &m : nullptr, Bo(brush),
                      hasOrg ? &o : nullptr, rop4);
  }
};

struct StretchEntry : JournalEntry {
  std::shared_ptr<EngSurface> src;
  ClipCopy clip;
  std::unique_ptr<EngXlate> xlate;
  COLORADJUSTMENT ca{};
  bool hasCa = false;
  POINTL htOrg{0, 0};
  RECTL dst{}, from{};
  ULONG mode = COLORONCOLOR;
  std::unique_ptr<EngBrush> brush;
  ROP4 rop4 = 0xCCCC;

  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) override {
    EngClip c;
    // Without copied source pixels there is nothing to stretch, and the entry counts as done.
    if (!src || !clip.ForBand(c, origin, band->sizlBitmap, dst)) return TRUE;
    RECTL d = Moved(dst, origin), s = from;
    POINTL h = Moved(htOrg, origin);
    COLORADJUSTMENT a = ca;
    return CallStretchBlt(&dev, band, &src->so, &c.co, xlate ? &xlate->xo : nullptr, hasCa ? &a : nullptr, &h, &d, &s,
                          mode, Bo(brush), rop4);
  }
};

struct TextEntry : JournalEntry {
  std::shared_ptr<EngFont> font;
  std::unique_ptr<EngStr> str;
  ClipCopy clip;
  std::vector<RECTL> extra;  // with its empty terminator
  RECTL opaque{};
  bool hasOpaque = false;
  std::unique_ptr<EngBrush> fore, back;
  POINTL org{0, 0};
  MIX mix = 0;
  RECTL bounds{};

  BOOL Play(Pdev& dev, SURFOBJ* band, POINTL origin) override {
    EngClip c;
    if (!clip.ForBand(c, origin, band->sizlBitmap, bounds)) return TRUE;
    EngStr s(*str);
    for (auto& p : s.pos) p.ptl = Moved(p.ptl, origin);
    s.so.rclBkGround = Moved(s.so.rclBkGround, origin);
    std::vector<RECTL> e = extra;
    // The last rectangle is the all-zero terminator and must stay so: shifted by a band's origin
    // it would no longer end the list.
    for (size_t i = 0; i + 1 < e.size(); ++i) e[i] = Moved(e[i], origin);
    RECTL op = Moved(opaque, origin);
    POINTL o = Moved(org, origin);
    return CallTextOut(&dev, band, &s.so, font->Obj(), &c.co, e.empty() ? nullptr : e.data(), hasOpaque ? &op : nullptr,
                       Bo(fore), Bo(back), &o, mix);
  }
};

}  // namespace

// The first failing entry stops the band. Entries stay in place afterwards, so the next band can
// play them again.
BOOL PageJournal::Play(Pdev& dev, SURFOBJ* band, POINTL origin) {
  for (auto& e : entries_)
    if (!e->Play(dev, band, origin)) return FALSE;
  return TRUE;
}

// The fonts and entries must go together: `fonts_` holds bare addresses that are kept alive by the
// entries, and a later font could get the same address.
void PageJournal::Clear() {
  entries_.clear();
  bytes_ = 0;
  limit_ = PageLimit(kMaxJournalBytes);
  clipUniq_ = pendingUniq_ = 0;
  clip_.reset();
  pending_.reset();
  fonts_.clear();
}

// Adds to `bytes` only when it copies a region. The new region waits in `pending_` until Keep
// accepts the entry.
std::shared_ptr<const Region> PageJournal::ClipOf(CLIPOBJ* co, uint64_t& bytes) {
  pending_.reset();
  // Null means unclipped, which ForBand turns into the whole band.
  if (!co || co->iDComplexity == DC_TRIVIAL) return nullptr;
  // A complex clip names its region: the DC's clip, the same from call to call until it changes.
  const ULONG uniq = co->iDComplexity == DC_COMPLEX ? co->iUniq : 0;
  // Only complex clips carry a number to compare. A rectangular clip has `uniq` 0 here and is
  // copied for each call.
  if (uniq && uniq == clipUniq_ && clip_) return clip_;
  pending_ = std::make_shared<const Region>(reinterpret_cast<EngClip*>(co)->region);
  pendingUniq_ = uniq;
  bytes += RegionBytes(*pending_);
  return pending_;
}

// Drops the waiting clip as well, so a refused call leaves nothing in the journal.
BOOL PageJournal::Refuse() {
  pending_.reset();
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return FALSE;
}

BOOL PageJournal::Keep(std::unique_ptr<JournalEntry> e, uint64_t bytes) {
  if (bytes > Room()) return Refuse();
  entries_.push_back(std::move(e));
  bytes_ += bytes;
  // The clip becomes the shared one only after its bytes are counted; otherwise later calls could
  // use a refused call's region for free. A clip without a number leaves the earlier shared one in
  // place.
  if (pending_ && pendingUniq_) {
    clip_ = std::move(pending_);
    clipUniq_ = pendingUniq_;
  }
  pending_.reset();
  return TRUE;
}

// Only drawing on the device's own surface is recorded. Drawing on any other surface, such as a
// memory bitmap, happens at once.
bool Journaling(Pdev* dev, SURFOBJ* so) {
  return dev && !dev->replaying && dev->surface && dev->surface->banding && so == &dev->surface->so;
}

BOOL PageJournal::AddPath(int kind, EngPath& path, CLIPOBJ* clip, XFORMOBJ* xo, BRUSHOBJ* stroke, BRUSHOBJ* fill,
                          POINTL* org, LINEATTRS* la, MIX mix, FLONG options) {
  auto e = std::make_unique<PathEntry>();
  e->kind = kind;
  e->path = path;
  e->path.deletable = false;
  uint64_t bytes = sizeof *e + e->path.Bytes();
  e->clip.region = ClipOf(clip, bytes);
  if (xo) e->xo = *reinterpret_cast<EngXform*>(xo);
  e->stroke = CopyBrush(stroke);
  e->fill = CopyBrush(fill);
  bytes += BrushBytes(e->stroke.get()) + BrushBytes(e->fill.get());
  if (org) e->org = *org;
  double grow = 2;
  if (la) {
    e->la = *la;
    // At most 64 dash lengths are kept, and `cstyle` is then set to the number really copied so
    // that the two agree.
    if (la->pstyle && la->cstyle) e->style.assign(la->pstyle, la->pstyle + std::min<ULONG>(la->cstyle, 64));
    e->la.cstyle = ULONG(e->style.size());
    bytes += e->style.size() * sizeof(FLOAT_LONG);
    if (la->fl & LA_GEOMETRIC) {
      const XFORML& m = e->xo.m;
      double scale = std::max({double(std::fabs(m.eM11)), double(std::fabs(m.eM12)), double(std::fabs(m.eM21)),
                               double(std::fabs(m.eM22)), 1e-9});
      // A mitred corner can reach far past the line, so the limit multiplies the width. Width 10,
      // scale 1.5 and limit 10 give 300 pixels, and `grow` becomes 302. The cap keeps an infinite
      // or huge width within a LONG.
      double w = std::fabs(double(la->elWidth.e)) * scale * std::max(1.0, double(la->eMiterLimit)) * 2;
      grow += std::isfinite(w) ? std::min(w, 1.0e8) : 1.0e8;
    }
  }
  e->mix = mix;
  e->options = options;
  RECTFX b = path.Bounds();
  LONG g = LONG(grow);
  // The shift rounds down, and the right and bottom edges gain one pixel to cover a fraction. With
  // `g` at 2, a left edge of 1607 gives 100 - 2 = 98, and a right edge of 3210 gives 200 + 1 + 2 =
  // 203.
  e->bounds = RECTL{Sub(b.xLeft >> 4, g), Sub(b.yTop >> 4, g), Sub((b.xRight >> 4) + 1, -g), Sub((b.yBottom >> 4) + 1, -g)};
  return Keep(std::move(e), bytes);
}

BOOL PageJournal::AddBitBlt(SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rcTrg, POINTL* ptSrc,
                            POINTL* ptMask, BRUSHOBJ* brush, POINTL* org, ROP4 rop4) {
  if (!rcTrg) return TRUE;
  auto e = std::make_unique<BitBltEntry>();
  uint64_t bytes = sizeof *e;
  bool tooLarge = false;
  e->rc = *rcTrg;
  RECTL d = Ordered(*rcTrg);
  LONG w = d.right - d.left, h = d.bottom - d.top;
  if (src && ptSrc) {
    POINTL at{0, 0};
    e->src = CopyArea(src, RECTL{ptSrc->x, ptSrc->y, Sub(ptSrc->x, -w), Sub(ptSrc->y, -h)}, at, Room(bytes), tooLarge);
    // The point is restated relative to the copy. For a source at (-5,10) the copy starts at
    // (0,10), so the point becomes (-5,0) and the five missing columns stay outside the bitmap.
    if (e->src) e->ptSrc = POINTL{Sub(ptSrc->x, at.x), Sub(ptSrc->y, at.y)};
    e->hasSrc = true;
    bytes += SurfaceBytes(e->src.get());
  }
  // The mask may use only the room the source copy has left.
  if (mask && !tooLarge) {
    POINTL mp = ptMask ? *ptMask : POINTL{0, 0}, at{0, 0};
    e->mask = CopyArea(mask, RECTL{mp.x, mp.y, Sub(mp.x, -w), Sub(mp.y, -h)}, at, Room(bytes), tooLarge);
    if (e->mask) e->ptMask = POINTL{Sub(mp.x, at.x), Sub(mp.y, at.y)};
    e->hasMask = true;
    bytes += SurfaceBytes(e->mask.get());
  }
  if (tooLarge) return Refuse();
  // A source wholly outside its bitmap leaves nothing of a transfer that needs it; a mask outside its
  // bitmap selects the background operation everywhere.
  bool needSrc = ((rop4 >> 2) & 0x3333) != (rop4 & 0x3333);
  // The source matters if flipping its bit changes the result. For 0xCCCC the two sides are 0x3333
  // and 0, so it is needed; for 0xF0F0 both are 0x3030, so it is not.
  e->nothing = needSrc && !e->src;
  if (e->hasMask && !e->mask) {
    e->hasMask = false;
    // The high byte is the background operation. It is put in both halves, so 0xAACC becomes
    // 0xAAAA and the result no longer depends on a mask.
    ULONG bg = (rop4 >> 8) & 0xFF;
    rop4 = bg | (bg << 8);
  }
  e->clip.region = ClipOf(clip, bytes);
  e->xlate = CopyXlate(xlo);
  e->brush = CopyBrush(brush);
  bytes += XlateBytes(e->xlate.get()) + BrushBytes(e->brush.get());
  if (org) {
    e->org = *org;
    e->hasOrg = true;
  }
  e->rop4 = rop4;
  return Keep(std::move(e), bytes);
}

BOOL PageJournal::AddStretchBlt(SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* htOrg,
                                RECTL* rcDst, RECTL* rcSrc, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
  if (!src || !rcDst || !rcSrc) return TRUE;
  auto e = std::make_unique<StretchEntry>();
  uint64_t bytes = sizeof *e;
  POINTL at{0, 0};
  bool tooLarge = false;
  e->src = CopyArea(src, *rcSrc, at, Room(bytes), tooLarge);
  if (tooLarge) return Refuse();
  bytes += SurfaceBytes(e->src.get());
  // Uses the rectangle as given, so mirroring survives: {110,0,10,50} with the copy at (10,0)
  // becomes {100,0,0,50}. It may reach beyond the copy where the source was clamped.
  e->from = Moved(*rcSrc, at);
  e->dst = *rcDst;
  e->clip.region = ClipOf(clip, bytes);
  e->xlate = CopyXlate(xlo);
  if (ca) {
    e->ca = *ca;
    e->hasCa = true;
  }
  if (htOrg) e->htOrg = *htOrg;
  e->mode = mode;
  e->brush = CopyBrush(brush);
  bytes += XlateBytes(e->xlate.get()) + BrushBytes(e->brush.get());
  e->rop4 = rop4;
  return Keep(std::move(e), bytes);
}

BOOL PageJournal::AddTextOut(STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
                             BRUSHOBJ* back, POINTL* org, MIX mix) {
  if (!str || !font) return TRUE;
  auto e = std::make_unique<TextEntry>();
  // The font must outlive the page: only a shared one can be kept.
  e->font = AsFont(font)->self.lock();
  if (!e->font) return TRUE;
  e->str = std::make_unique<EngStr>(*reinterpret_cast<EngStr*>(str));
  uint64_t bytes = sizeof *e + sizeof(EngStr) + e->str->pos.size() * sizeof(GLYPHPOS) +
                   e->str->text.size() * sizeof(char16_t);
  // The glyphs the bands draw, made now (a bitmap, else an outline, as the engine draws text): what they add
  // to the font counts with the page, and so does the font the first time the page keeps it.
  EngFont& f = *e->font;
  // Only the growth of the cache is charged to this entry, so glyphs already made for earlier text
  // cost nothing more.
  const uint64_t cached = f.cacheBytes;
  const GlyphCheck made(&f);
  for (const GLYPHPOS& p : e->str->pos)
    if (!f.Bitmap(p.hg)) f.Outline(p.hg);
  if (made.Error() == ERROR_NOT_ENOUGH_QUOTA) return Refuse();
  if (made.Error() != ERROR_SUCCESS) {
    pending_.reset();
    SetLastError(made.Error());
    return FALSE;
  }
  bytes += f.cacheBytes - cached;
  const bool firstUse = !fonts_.count(&f);
  if (firstUse) bytes += sizeof f + f.ifi.size() * sizeof(uint64_t);
  e->clip.region = ClipOf(clip, bytes);
  RECTL bounds = str->rclBkGround;
  for (RECTL* r = extra; r; ++r) {
    e->extra.push_back(*r);
    // The terminator is stored with the list but left out of the bounds, which it would otherwise
    // stretch to the page's corner.
    if (r->left == 0 && r->top == 0 && r->right == 0 && r->bottom == 0) break;
    bounds = BoxUnion(bounds, Ordered(*r));
  }
  bytes += e->extra.size() * sizeof(RECTL);
  if (opaque) {
    e->opaque = *opaque;
    e->hasOpaque = true;
    bounds = BoxUnion(bounds, Ordered(*opaque));
  }
  // Glyphs may reach beyond the background box (italics, accents): a margin of an em around it.
  LONG em = LONG(std::min(AsFont(font)->emPixels, 1.0e6)) + 2;
  // For an em of 50 pixels the margin is 52, so a left edge of 100 becomes 48.
  e->bounds = RECTL{Sub(bounds.left, em), Sub(bounds.top, em), Sub(bounds.right, -em), Sub(bounds.bottom, -em)};
  e->fore = CopyBrush(fore);
  e->back = CopyBrush(back);
  bytes += BrushBytes(e->fore.get()) + BrushBytes(e->back.get());
  if (org) e->org = *org;
  e->mix = mix;
  if (!Keep(std::move(e), bytes)) return FALSE;
  // Noted only once Keep has accepted the entry; after a refusal the next text in this font must
  // still count the font's size. `f` stays valid because the stored entry holds the font.
  if (firstUse) fonts_.insert(&f);
  return TRUE;
}

}  // namespace hlcs::gdi
