// Paths and pens: the engine's paths as path commands, its line attributes as the device's pen, and the three
// path hooks, which leave to the engine what the commands cannot carry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "clip_cache.h"
#include "commands.h"
#include "drawing.h"
#include "hooks.h"

namespace hlcs::gr {
namespace {

constexpr uint32_t kPathHeader = 28;
constexpr uint32_t kLineBytes = 12, kBezierBytes = 28, kStartBytes = 12;  // a start point with its count
constexpr uint8_t kPathClosed = 0x08, kPathSubpaths = 0x10;
constexpr uint32_t kPathCurveLimit = 5000;
constexpr uint32_t kDefaultMiter = 2560;  // 10.0 x 256
constexpr int32_t kDashSteps = 32;
constexpr int32_t kMaxDashUnit = 255;
constexpr int32_t kMaxWidth = 0x7FFF;

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// PathWalk - subpaths written into [at, end): the counts of one command (or outline) and its open subpath.
struct PathWalk {
  uint8_t* at;
  uint8_t* end;
  FIX dx, dy;
  uint32_t lines = 0, beziers = 0, innerEnds = 0;
  bool closed = false, anyBezier = false;
  uint8_t* countSlot = nullptr;  // the open subpath's segment count
  uint32_t segments = 0;

  bool Room(uint32_t n) const { return uint64_t(end - at) >= n; }
  void Point(const POINTFIX& p) {
    Put32(at, uint32_t(p.x + dx));
    Put32(at + 4, uint32_t(p.y + dy));
    at += 8;
  }
  // EmitPathLinePoints and EmitPathBezierPoints in one: a record's start point (when it begins a subpath) and
  // its segments. False for a malformed record or one that does not fit.
  bool Record(const PATHDATA& pd) {
    uint32_t first = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      if (pd.count == 0 || !Room(kStartBytes)) return false;
      countSlot = at;
      segments = 0;
      at += 4;
      Point(pd.pptfx[0]);
      first = 1;
    } else if (!countSlot) {
      return false;  // segments without a subpath
    }
    uint32_t rest = pd.count - first;
    if (pd.flags & PD_BEZIERS) {
      if (rest % 3) return false;
      for (uint32_t i = first; i < pd.count; i += 3) {
        if (!Room(kBezierBytes)) return false;
        Put32(at, 1);
        at += 4;
        for (uint32_t k = 0; k < 3; ++k) Point(pd.pptfx[i + k]);
        ++beziers;
        ++segments;
      }
      if (rest) anyBezier = true;
    } else {
      for (uint32_t i = first; i < pd.count; ++i) {
        if (!Room(kLineBytes)) return false;
        Put32(at, 0);
        at += 4;
        Point(pd.pptfx[i]);
        ++lines;
        ++segments;
      }
    }
    if (pd.flags & PD_CLOSEFIGURE) closed = true;
    if (pd.flags & PD_ENDSUBPATH) {
      Put32(countSlot, segments);
      countSlot = nullptr;
    }
    return true;
  }
  uint32_t Estimate() const { return 3 * lines + 7 * beziers + 3 * innerEnds + 3 + (innerEnds ? 1 : 0); }
};

// NextRecord - the next record of an enumeration; false after the last. A record without points that does not
// end a subpath is malformed.
bool NextRecord(PATHOBJ* path, PATHDATA* pd, bool* more) {
  *more = PATHOBJ_bEnum(path, pd) != FALSE;
  if (pd->count == 0) return (pd->flags & PD_ENDSUBPATH) != 0;
  return pd->pptfx != nullptr;
}

RECTL PixelBounds(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  return RECTL{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
}

void FillHeader(uint8_t* cmd, const PathWalk& w, bool bezier, uint8_t modeByte, const RECTL& bounds,
                uint32_t estimate) {
  uint32_t length = uint32_t((w.at - cmd + 3) & ~ptrdiff_t(3));
  std::memset(cmd, 0, 4);
  cmd[0] = bezier ? kOpPathBezier : kOpPathLines;
  cmd[2] = modeByte;
  Put32(cmd + 4, length);
  std::memcpy(cmd + 8, &bounds, sizeof bounds);
  Put32(cmd + 24, estimate);
}

// ReservePathCommand - room for a path command of the path's curves; the size through `size`.
uint8_t* ReservePathCommand(GraphicsPdev* dev, uint32_t curves, uint32_t* size) {
  uint64_t n = PathCommandBytes(curves);
  if (n > UINT32_MAX) return nullptr;
  *size = uint32_t(n);
  return ReserveCommand(&dev->stream, *size);
}

// Cancel - gives a reservation back whole.
void Cancel(GraphicsPdev* dev, uint8_t* cmd) { TrimCommand(&dev->stream, cmd); }

// SplitPathCommands - one command a subpath, each with the whole path's bounds; the last, or none.
uint8_t* SplitPathCommands(GraphicsPdev* dev, PATHOBJ* path, uint8_t mode) {
  RECTL bounds = PixelBounds(path);
  PATHOBJ_vEnumStart(path);
  uint8_t* last = nullptr;
  uint8_t* cmd = nullptr;
  PathWalk w{};
  bool anyBezier = false, more = true;
  while (more) {
    PATHDATA pd{};
    bool ok = NextRecord(path, &pd, &more);
    if (ok && !cmd && pd.count) {
      uint32_t size = 0;
      if (!(cmd = ReservePathCommand(dev, path->cCurves, &size))) return nullptr;
      w = PathWalk{cmd + kPathHeader, cmd + size, 0, 0};
    }
    if (!ok || (cmd && !w.Record(pd))) {
      if (cmd) Cancel(dev, cmd);
      return nullptr;
    }
    anyBezier = anyBezier || w.anyBezier;
    if (cmd && (pd.flags & PD_ENDSUBPATH)) {
      FillHeader(cmd, w, anyBezier, uint8_t(mode | (w.closed ? kPathClosed : 0)), bounds, 3 * w.lines + 7 * w.beziers + 3);
      TrimCommand(&dev->stream, w.at);
      last = cmd;
      cmd = nullptr;
    }
  }
  if (cmd) Cancel(dev, cmd);  // a subpath left open
  return last;
}

// Segments of a dash style, their phase and unit: the style's work in integers.
struct DashWork {
  int32_t el[2 * kDashSteps + 1];
  int32_t n = 0;
};

// DashBits - the 32-bit pattern of elements summing to L <= 32: (dash, gap) pairs repeated r times, the
// remainder e spread one bit an element, then the last bit repeated.
uint32_t DashBits(const int32_t* el, int32_t n, int32_t r, int32_t e) {
  uint32_t bits = 0;
  int32_t count = 0;
  bool last = true;
  auto put = [&](bool one, int32_t k) {
    for (int32_t i = 0; i < k && count < kDashSteps; ++i, ++count) bits |= (one ? 1u : 0u) << (31 - count);
    last = one;
  };
  for (int32_t i = 0; i < n; ++i) {
    int32_t k = el[i] * r;
    if (e > 0) ++k, --e;
    put(i % 2 == 0, k);
  }
  while (e-- > 0 && count < kDashSteps) put(last, 1);
  return bits;
}

// StyleOf - the dash pattern, phase and unit of a style: 1 done (the pen may be solid), 0 failure.
int StyleOf(GraphicsPdev* dev, const LINEATTRS* la, bool geometric, int32_t scale, PenRecord* pen) {
  uint32_t count = la->cstyle;
  const FLOAT_LONG* st = la->pstyle;
  if (count <= 1) return 1;
  auto value = [&](const FLOAT_LONG& f) -> int64_t {
    if (!geometric) return f.l;
    float e = f.e;
    return std::isfinite(e) ? int64_t(std::clamp(e, -1e9f, 1e9f)) : 0;
  };
  int32_t gap = 0;
  if (la->fl & LA_STARTGAP) {
    gap = int32_t(value(st[0]) & 0xFF);
    ++st;
    if (--count <= 1) return 1;
  }
  if (count > 2 * kDashSteps) return geometric ? 0 : 1;  // more steps than the pattern has: solid
  int32_t unit = std::max(dev->resolution / 50, 1);
  DashWork d;
  d.n = int32_t(count);
  int64_t sum = 0;
  for (int32_t i = 0; i < d.n; ++i) {
    int64_t v = value(st[i]);
    v = geometric ? (scale > 0 ? (v * scale) >> 8 : v) : v * unit;
    v = std::clamp<int64_t>(v, 0, 1 << 20);
    d.el[i] = int32_t(v);
    sum += v;
  }
  if (sum == 0) return 1;
  pen->phase = int16_t(int64_t(gap) * kDashSteps / sum);
  for (int32_t i = 0; i < d.n; ++i)
    if (d.el[i] == 0) d.el[i] = i + 1 < d.n ? d.el[i + 1] : d.el[i - 1];
  int64_t total = 0;
  for (int32_t i = 0; i < d.n; ++i) total += d.el[i];
  int32_t dashUnit = 1;
  if (total > kDashSteps) {
    int64_t u = total / kDashSteps;
    if (u > kMaxDashUnit) {
      if (geometric) return 0;
      u = kMaxDashUnit;
    }
    dashUnit = int32_t(u);
    int64_t t = 0;
    for (int32_t i = 0; i < d.n; ++i) {
      d.el[i] = std::max<int32_t>(int32_t((int64_t(d.el[i]) * kDashSteps / total) % 256), 1);
      t += d.el[i];
    }
    if (t > kDashSteps) return geometric ? 0 : 1;
    for (int32_t i = 0; i < d.n && t + i < kDashSteps; ++i) ++d.el[i];
    int32_t others = 0;
    for (int32_t i = 0; i + 1 < d.n; ++i) others += d.el[i];
    d.el[d.n - 1] = kDashSteps - others;
    if (d.el[d.n - 1] < 1) return geometric ? 0 : 1;
    total = kDashSteps;
  }
  int32_t L = int32_t(total);
  int32_t r = kDashSteps / L, e = kDashSteps % L;
  int32_t rep[2 * kDashSteps + 1];
  int32_t n = d.n;
  const int32_t* el = d.el;
  if (r > 1 && n * r <= 2 * kDashSteps) {
    for (int32_t k = 0; k < r; ++k) std::copy(d.el, d.el + n, rep + k * n);
    n *= r;
    for (int32_t i = 0; i < n; ++i) rep[i] += e / n + (i < e % n ? 1 : 0);
    el = rep;
    e = 0;
    r = 1;
  }
  pen->dashPattern = int32_t(DashBits(el, n, r, e));
  pen->dashUnit = int16_t(dashUnit);
  return 1;
}

// PenBrushColor - the request of a stroke: the pen's colour on white.
ColorRequest StrokeRequest(GraphicsPdev* dev, MIX mix, const PenRecord& pen, BRUSHOBJ* bo) {
  ColorRequest r{};
  SetRequestMix(dev, mix, &r, 0);
  r.foreground = pen.color;
  r.background = 0xFFFFFF;
  SwapBrushColors(&r);
  r.object = kObjectStroke;
  r.hostMatched = HostMatched(bo);
  return r;
}

// FillState - the fill brush, colours, mix, ROP and clip of a fill (mode 0) or a stroke and fill (mode 1, with
// the pen); 1 when in place, 0 on failure, -1 when the brush cannot be had (DDI_ERROR).
int FillState(GraphicsPdev* dev, SURFOBJ* so, BRUSHOBJ* bo, POINTL* origin, MIX mix, CLIPOBJ* clip,
              const PenRecord* pen) {
  RealizedBrush* rb = GetRealizedBrush(dev, so, bo, origin);
  if (!rb || !SetPatternBrush(dev, rb)) return -1;
  ColorRequest r{};
  SetRequestMix(dev, mix, &r, pen ? 1 : 0);
  r.foreground = rb->colorA;
  r.background = rb->colorB;
  if (pen) {
    r.third = pen->color;
    r.fourth = 0xFFFFFF;
  }
  SwapBrushColors(&r);
  r.object = pen ? kObjectStrokeAndFill : kObjectFill;
  r.hostMatched = HostMatched(bo);
  uint8_t background = rb->kind == kBrushPattern24 ? uint8_t{kBackgroundOpaque} : uint8_t(r.backgroundMode);
  if (pen) {
    if (!SetMix(dev, background) || !SetRop(dev, MixToRop3(r.foregroundRop2)) || SetClip(dev, clip) == kClipFailed ||
        !SetColor(dev, &r))
      return 0;
    return 1;
  }
  if (!SetColor(dev, &r) || !SetMix(dev, background) || !SetRop(dev, MixToRop3(r.foregroundRop2)) ||
      SetClip(dev, clip) == kClipFailed)
    return 0;
  return 1;
}

BOOL StrokePathBody(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* bo, POINTL* origin,
                    LINEATTRS* la, MIX mix) {
  Drawing d = BeginDrawing(so);
  if (d == Drawing::Damaged) return DdiError();
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(so);
  if (!bo || IsPatternBrush(bo) || !path || !la) return FALSE;
  PenRecord pen{};
  int geometric = 0;
  if (!RealizePen(dev, la, bo->iSolidColor, xform, &pen, &geometric) && geometric) return FALSE;
  if (!SetPenState(dev, pen)) return FALSE;
  RealizedBrush* rb = GetRealizedBrush(dev, so, bo, origin);
  if (!rb || !SetPatternBrush(dev, rb)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DdiError();
  }
  ColorRequest r = StrokeRequest(dev, mix, pen, bo);
  if (!SetMix(dev, uint8_t(r.backgroundMode)) || !SetRop(dev, MixToRop3(r.foregroundRop2)) ||
      SetClip(dev, clip) == kClipFailed || !SetColor(dev, &r))
    return FALSE;
  if (IsPathWithinLimit(dev, path) || !geometric) return PathToCommands(dev, path, kPathStroke) ? TRUE : FALSE;
  return EngStrokePath(so, path, clip, xform, bo, origin, la, mix) ? TRUE : FALSE;
}

BOOL FillPathBody(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* bo, POINTL* origin, MIX mix, FLONG options) {
  Drawing d = BeginDrawing(so);
  if (d == Drawing::Damaged) return DdiError();
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(so);
  if (!path) return FALSE;
  int state = FillState(dev, so, bo, origin, mix, clip, nullptr);
  if (state < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DdiError();
  }
  if (!state) return FALSE;
  if (IsPathWithinLimit(dev, path))
    return PathToCommands(dev, path, (options & FP_WINDINGMODE) ? kPathFillWinding : kPathFillAlternate) ? TRUE
                                                                                                          : FALSE;
  return EngFillPath(so, path, clip, bo, origin, mix, options) ? TRUE : FALSE;
}

// StrokeAndFillBody - the fill, then the stroke under the fill's mix.
BOOL StrokeAndFillBody(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* la,
                       BRUSHOBJ* fill, POINTL* origin, MIX mix, FLONG options) {
  BOOL filled = FillPathBody(so, path, clip, fill, origin, mix, options);
  if (!filled) return FALSE;
  BOOL stroked = StrokePathBody(so, path, clip, xform, stroke, origin, la, mix);
  return filled && stroked ? TRUE : FALSE;
}

}  // namespace

int IsPathWithinLimit(const GraphicsPdev* dev, const PATHOBJ* path) {
  return dev->pathLimit && path->cCurves > kPathCurveLimit ? 0 : 1;
}

int32_t GetTransformScale(XFORMOBJ* xform) {
  if (!xform) return -1;
  XFORML m{};
  ULONG kind = XFORMOBJ_iGetXform(xform, &m);
  if (kind == GX_IDENTITY) return -1;
  auto trunc = [](float v, float k) { return int64_t(std::clamp(v * k, -2e9f, 2e9f)); };
  if (kind == GX_SCALE && trunc(m.eM11, 8) != trunc(m.eM22, 8)) return 0;
  int64_t s = (std::llabs(trunc(m.eM11, 256)) + std::llabs(trunc(m.eM22, 256))) / 2;
  return int32_t(std::min<int64_t>(s, INT32_MAX));
}

int RealizePen(GraphicsPdev* dev, const LINEATTRS* la, uint32_t color, XFORMOBJ* xform, PenRecord* pen,
               int* geometric) {
  *pen = PenRecord{0, 1, 0, 0, 1, 0, kDefaultMiter, -1, color};
  bool geo = (la->fl & LA_GEOMETRIC) != 0;
  bool styled = (la->fl & LA_STYLED) != 0;
  *geometric = geo ? 1 : 0;
  int32_t scale = -1;
  if (geo) {
    // A width below 1 (also one that truncates to 0) is a one-pixel pen.
    float e = la->elWidth.e;
    int64_t w = std::isfinite(e) ? int64_t(std::clamp(e, 0.0f, float(kMaxWidth))) : 1;
    if (w < 1) w = 1;
    scale = GetTransformScale(xform);
    if (scale == 0) return 0;
    if (scale > 0) w = std::clamp<int64_t>((w * scale) >> 8, 1, kMaxWidth);
    pen->width = int16_t(w);
    pen->join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
    pen->cap = la->iEndCap == ENDCAP_BUTT ? 1 : la->iEndCap == ENDCAP_SQUARE ? 2 : 0;
  }
  if (geo || styled) {
    float limit = std::isfinite(la->eMiterLimit) ? std::clamp(la->eMiterLimit, 1.0f, 32767.0f) : 10.0f;
    pen->miterLimit = uint32_t(limit * 256);
    if (la->pstyle && la->cstyle) {
      if (pen->width != 1) return 0;
      int32_t keepUnit = pen->dashUnit;
      if (!StyleOf(dev, la, geo, scale, pen)) return 0;
      if (pen->dashPattern == -1) pen->dashUnit = int16_t(keepUnit), pen->phase = 0;
    }
  }
  return 1;
}

int SetPenState(GraphicsPdev* dev, const PenRecord& pen) {
  PenCache& c = dev->pen;
  CommandStream* cs = &dev->stream;
  uint8_t unit = uint8_t(pen.dashUnit), phase = uint8_t(pen.phase), cap = uint8_t(pen.cap), join = uint8_t(pen.join);
  uint16_t width = uint16_t(pen.width);
  bool all = !c.valid;
  if (all || c.width != width || c.dashPattern != pen.dashPattern || c.dashUnit != unit) {
    if (!CmdPenWidth(cs, width, uint32_t(pen.dashPattern), unit)) return 0;
    c.width = width, c.dashPattern = pen.dashPattern, c.dashUnit = unit;
  }
  if (all || c.phase != phase) {
    if (!CmdDashPhase(cs, phase)) return 0;
    c.phase = phase;
  }
  if (all || c.cap != cap) {
    if (!CmdLineCap(cs, cap)) return 0;
    c.cap = cap;
  }
  if (all || c.join != join || c.miterLimit != pen.miterLimit) {
    if (!CmdLineJoin(cs, join, pen.miterLimit)) return 0;
    c.join = join, c.miterLimit = pen.miterLimit;
  }
  c.valid = true;
  return 1;
}

uint8_t* PathToCommands(GraphicsPdev* dev, PATHOBJ* path, uint8_t mode) {
  if (!dev || !path) return nullptr;
  uint32_t size = 0;
  uint8_t* cmd = ReservePathCommand(dev, path->cCurves, &size);
  if (!cmd) return nullptr;
  PathWalk w{cmd + kPathHeader, cmd + size, 0, 0};
  PATHOBJ_vEnumStart(path);
  bool more = true, any = false;
  while (more) {
    PATHDATA pd{};
    bool ok = NextRecord(path, &pd, &more);
    if (!ok || !w.Record(pd)) {
      Cancel(dev, cmd);
      return nullptr;
    }
    any = any || pd.count;
    if ((pd.flags & PD_ENDSUBPATH) && more) ++w.innerEnds;
  }
  if (!any || w.countSlot) {  // an empty path, or a subpath never ended
    Cancel(dev, cmd);
    return nullptr;
  }
  if (mode == kPathStroke && w.innerEnds && w.closed) {
    Cancel(dev, cmd);
    return SplitPathCommands(dev, path, mode);
  }
  uint8_t modeByte = uint8_t(mode | (w.innerEnds ? kPathSubpaths : 0) | (w.closed ? kPathClosed : 0));
  FillHeader(cmd, w, w.anyBezier, modeByte, PixelBounds(path), w.Estimate());
  TrimCommand(&dev->stream, w.at);
  return cmd;
}

uint32_t EmitOutlinePath(PATHOBJ* path, bool* closed, uint8_t* buffer, uint32_t capacity, FIX dx, FIX dy) {
  if (!path || !buffer || capacity < 4) return 0;
  PathWalk w{buffer + 4, buffer + capacity, dx, dy};
  PATHOBJ_vEnumStart(path);
  bool more = true;
  while (more) {
    PATHDATA pd{};
    if (!NextRecord(path, &pd, &more) || !w.Record(pd)) return 0;
    if ((pd.flags & PD_ENDSUBPATH) && more) ++w.innerEnds;
  }
  if (w.countSlot) return 0;
  Put32(buffer, w.Estimate());
  if (closed) *closed = w.closed;
  uint32_t n = uint32_t(w.at - buffer);
  uint32_t rounded = (n + 3) & ~3u;
  if (rounded > capacity) return 0;
  std::memset(buffer + n, 0, rounded - n);
  return rounded;
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return StrokePathBody(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return FillPathBody(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  Drawing d = BeginDrawing(pso);
  if (d == Drawing::Damaged) return DdiError();
  if (d != Drawing::Draw) return EndedAnswer(d);
  GraphicsPdev* dev = PdevOf(pso);
  if (!ppo || !plineattrs || !pboStroke || !pboFill) return FALSE;
  if (IsPatternBrush(pboFill) || IsPatternBrush(pboStroke))
    return StrokeAndFillBody(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  PenRecord pen{};
  int geometric = 0;
  if (!RealizePen(dev, plineattrs, pboStroke->iSolidColor, pxo, &pen, &geometric)) return FALSE;
  if (!IsPathWithinLimit(dev, ppo) && !geometric)
    return StrokeAndFillBody(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
  if (!SetPenState(dev, pen)) return FALSE;
  int state = FillState(dev, pso, pboFill, pptlBrushOrg, mixFill, pco, &pen);
  if (state < 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return DdiError();
  }
  if (!state) return FALSE;
  if (IsPathWithinLimit(dev, ppo)) {
    uint8_t mode = (flOptions & FP_WINDINGMODE) ? kPathStrokeFillWinding : kPathStrokeFillAlternate;
    return PathToCommands(dev, ppo, mode) ? TRUE : FALSE;
  }
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions)
             ? TRUE
             : FALSE;
}

}  // namespace hlcs::gr
