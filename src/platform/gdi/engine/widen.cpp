// The path widener: segments, joins, caps and dashes of a geometric pen, computed in world space (where
// the pen is round) and mapped to device space.
#include "gdi/engine/widen.h"

#include <algorithm>
#include <cmath>

namespace hlcs::gdi::cover {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct V {
  double x, y;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, double k) { return {a.x * k, a.y * k}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double Len(V a) { return std::hypot(a.x, a.y); }

class Widener {
 public:
  Widener(const Pen& pen, const RECTL* keep) : pen_(pen), hw_(pen.width / 2) {
    if (keep) {
      keep_ = true;
      k_ = *keep;
    }
  }
  bool Init() {
    double det = pen_.m11 * pen_.m22 - pen_.m12 * pen_.m21;
    if (!std::isfinite(det) || det == 0 || !std::isfinite(hw_) || hw_ <= 0) return false;
    i11_ = pen_.m22 / det;
    i12_ = -pen_.m12 / det;
    i21_ = -pen_.m21 / det;
    i22_ = pen_.m11 / det;
    // Points of a round join or cap: enough that the polygon is within a fraction of a pixel.
    double scale = std::sqrt(std::fabs(det));
    double rdev = hw_ * std::max(scale, std::max(std::hypot(pen_.m11, pen_.m12), std::hypot(pen_.m21, pen_.m22)));
    roundSteps_ = int(std::clamp(std::ceil(kPi * std::sqrt(std::max(rdev, 0.0)) * 2), 8.0, 128.0));
    for (int i = 0; i < roundSteps_; ++i) {
      const double a = 2 * kPi * i / roundSteps_;
      circle_.push_back(V{std::cos(a) * hw_, std::sin(a) * hw_});
    }
    keepPad_ = rdev + 2;
    return true;
  }

  void Line(const Poly& line, Polys& out) {
    std::vector<V> pts;
    for (const auto& p : line.pts) {
      if (!std::isfinite(p.first) || !std::isfinite(p.second)) return;
      V w = ToWorld(p.first, p.second);
      if (pts.empty() || Len(w - pts.back()) > 1e-9 * std::max(1.0, hw_)) pts.push_back(w);
    }
    bool closed = line.closed;
    if (closed && pts.size() > 1 && Len(pts.front() - pts.back()) <= 1e-9 * std::max(1.0, hw_)) pts.pop_back();
    if (pts.empty()) return;
    if (pts.size() == 1) {
      // A lone point: only a round or square cap shows it.
      Cap(pts[0], V{1, 0}, out, true);
      Cap(pts[0], V{-1, 0}, out, true);
      return;
    }
    if (closed) pts.push_back(pts.front());
    if (pen_.dashes.empty()) {
      Piece(pts, closed, out);
      return;
    }
    // Dashes: pieces of the polyline where the pattern is on, each with its caps.
    double period = 0;
    for (double d : pen_.dashes) period += d;
    if (!(period > 0) || !std::isfinite(period)) {
      Piece(pts, closed, out);
      return;
    }
    size_t idx = 0;
    bool on = !pen_.startGap;
    double left = pen_.dashes[0];
    std::vector<V> piece;
    if (on) piece.push_back(pts[0]);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      V a = pts[i], b = pts[i + 1];
      double segLen = Len(b - a), at = 0;
      if (PatternWithinPixel(a, b, segLen, period)) {
        // Dashes finer than a device pixel cover the segment: it is drawn as that line, one piece with the
        // pieces either side, and the pattern starts again after it.
        if (!on) piece.push_back(a);
        piece.push_back(b);
        on = true;
        idx = pen_.startGap ? 1 % pen_.dashes.size() : 0;
        left = pen_.dashes[idx];
        continue;
      }
      // Only the part of the segment near the kept area is dashed: the rest advances the pattern by
      // whole periods, which leaves its phase as it was.
      double stopAt = segLen;
      if (keep_) {
        double t0 = 0, t1 = 1;
        if (!Inside(a, b, t0, t1)) t0 = t1 = 1;
        double skip = std::floor(t0 * segLen / period) * period;
        if (skip > 0) {
          if (on && !piece.empty()) {
            Piece(piece, false, out);
            piece.clear();
          }
          at = skip;
          if (on) piece.push_back(a + (b - a) * (at / segLen));
        }
        stopAt = t1 * segLen + period;
      }
      while (segLen - at > left) {
        if (at > stopAt) {
          double jump = std::floor((segLen - at) / period) * period;
          stopAt = segLen;
          if (jump > 0) {
            if (on && !piece.empty()) {
              piece.push_back(a + (b - a) * (at / segLen));
              Piece(piece, false, out);
              piece.clear();
            }
            at += jump;
            if (on) piece.push_back(a + (b - a) * (at / segLen));
            continue;
          }
        }
        at += left;
        V p = a + (b - a) * (at / segLen);
        if (on) {
          piece.push_back(p);
          Piece(piece, false, out);
          piece.clear();
        } else {
          piece.push_back(p);
        }
        on = !on;
        idx = (idx + 1) % pen_.dashes.size();
        left = pen_.dashes[idx];
        if (left <= 0) left = 0;
        if (++guard_ > kMaxPieces) return;
      }
      left -= segLen - at;
      if (on) piece.push_back(b);
    }
    if (on && piece.size() > 1) Piece(piece, false, out);
  }

 private:
  static constexpr size_t kMaxPieces = size_t(1) << 22;

  // Whether a whole period of the pattern along the segment a-b (world units) spans less than a device pixel.
  bool PatternWithinPixel(V a, V b, double segLen, double period) const {
    auto da = ToDevice(a), db = ToDevice(b);
    return std::hypot(db.first - da.first, db.second - da.second) * period < segLen;
  }
  V ToWorld(double x, double y) const {
    double ux = x - pen_.dx, uy = y - pen_.dy;
    return V{ux * i11_ + uy * i21_, ux * i12_ + uy * i22_};
  }
  std::pair<double, double> ToDevice(V w) const {
    return {w.x * pen_.m11 + w.y * pen_.m21 + pen_.dx, w.x * pen_.m12 + w.y * pen_.m22 + pen_.dy};
  }
  // The parameter range [t0, t1] of the segment a-b inside the kept area (widened by the pen); false
  // when it misses it.
  bool Inside(V a, V b, double& t0, double& t1) const {
    auto da = ToDevice(a), db = ToDevice(b);
    double dx = db.first - da.first, dy = db.second - da.second;
    double p[4] = {-dx, dx, -dy, dy};
    double q[4] = {da.first - (k_.left - keepPad_), (k_.right + keepPad_) - da.first, da.second - (k_.top - keepPad_),
                   (k_.bottom + keepPad_) - da.second};
    t0 = 0;
    t1 = 1;
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
    return t0 <= t1;
  }
  void Emit(std::vector<V> w, Polys& out) {
    if (w.size() < 3 || tooLarge_) return;
    if (w.size() > kMaxStrokePoints - points_) {
      tooLarge_ = true;
      return;
    }
    points_ += w.size();
    Poly p;
    p.closed = true;
    double area = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      p.pts.push_back(ToDevice(w[i]));
    }
    for (size_t i = 0; i < p.pts.size(); ++i) {
      const auto& a = p.pts[i];
      const auto& b = p.pts[(i + 1) % p.pts.size()];
      area += a.first * b.second - b.first * a.second;
    }
    if (area < 0) std::reverse(p.pts.begin(), p.pts.end());
    if (area != 0) out.push_back(std::move(p));
  }

  void Circle(V c, Polys& out) {
    std::vector<V> w;
    w.reserve(circle_.size());
    for (const V& p : circle_) w.push_back(c + p);
    Emit(std::move(w), out);
  }

  // The cap at an end point p of a piece leaving in direction `dir` (unit, pointing outwards).
  void Cap(V p, V dir, Polys& out, bool lone = false) {
    if (pen_.cap == ENDCAP_ROUND) {
      if (!lone || dir.x > 0) Circle(p, out);
      return;
    }
    if (pen_.cap == ENDCAP_SQUARE) {
      V n{-dir.y * hw_, dir.x * hw_};
      V e = dir * hw_;
      Emit({p + n, p + n + e, p - n + e, p - n}, out);
    }
  }

  void Join(V v, V a, V b, Polys& out) {
    double d = Dot(a, b);
    if (d > 1 - 1e-12) return;  // straight on
    if (pen_.join == JOIN_ROUND) {
      Circle(v, out);
      return;
    }
    V na{-a.y, a.x}, nb{-b.y, b.x};
    double s = Dot(b, na) > 0 ? -1 : 1;  // the outer side
    V pa = v + na * (s * hw_), pb = v + nb * (s * hw_);
    if (pen_.join == JOIN_MITER && d > -1 + 1e-12) {
      // The miter's length over the line's width is 1 / sin(half the angle between the lines).
      double ratio = 1 / std::sqrt((1 + d) / 2);
      if (ratio <= pen_.miterLimit) {
        V m = v + (na + nb) * (s * hw_ / (1 + d));
        Emit({v, pa, m, pb}, out);
        return;
      }
    }
    Emit({v, pa, pb}, out);
  }

  // A solid polyline (closed: its last point repeats its first) with joins and, when open, caps.
  void Piece(const std::vector<V>& pts, bool closed, Polys& out) {
    std::vector<V> dirs;
    std::vector<V> p;
    for (const V& q : pts)
      if (p.empty() || Len(q - p.back()) > 0) p.push_back(q);
    if (p.size() < 2) {
      if (!p.empty() && !closed) {
        Cap(p[0], V{1, 0}, out, true);
        Cap(p[0], V{-1, 0}, out, true);
      }
      return;
    }
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      V d = p[i + 1] - p[i];
      dirs.push_back(d * (1 / Len(d)));
    }
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      V n{-dirs[i].y * hw_, dirs[i].x * hw_};
      Emit({p[i] + n, p[i + 1] + n, p[i + 1] - n, p[i] - n}, out);
      if (i > 0) Join(p[i], dirs[i - 1], dirs[i], out);
    }
    if (closed) {
      Join(p[0], dirs.back(), dirs.front(), out);
    } else {
      Cap(p.front(), dirs.front() * -1, out);
      Cap(p.back(), dirs.back(), out);
    }
  }

  Pen pen_;
  double hw_;
  double i11_ = 1, i12_ = 0, i21_ = 0, i22_ = 1;
  int roundSteps_ = 16;
  std::vector<V> circle_;  // the points of a round join or cap about the origin
  bool keep_ = false;
  RECTL k_{};
  double keepPad_ = 0;
  size_t guard_ = 0;
  size_t points_ = 0;  // of the polygons emitted so far
  bool tooLarge_ = false;

 public:
  bool TooLarge() const { return tooLarge_; }
};

}  // namespace

Widened Widen(const Polys& lines, const Pen& pen, Polys& out, const RECTL* keep) {
  Widener w(pen, keep);
  if (!w.Init()) return Widened::kUnusablePen;
  for (const auto& l : lines) {
    w.Line(l, out);
    if (w.TooLarge()) {
      out.clear();
      return Widened::kTooLarge;
    }
  }
  return Widened::kDone;
}

Pen PenOf(const LINEATTRS& la, XFORMOBJ* xo) {
  Pen p;
  p.width = (la.fl & LA_GEOMETRIC) ? double(la.elWidth.e) : 1.0;
  if (!(p.width > 0) || !std::isfinite(p.width)) p.width = 1;
  p.join = la.iJoin;
  p.cap = la.iEndCap;
  p.miterLimit = std::isfinite(la.eMiterLimit) && la.eMiterLimit >= 1 ? la.eMiterLimit : 10;
  if ((la.fl & LA_STYLED) && la.pstyle && la.cstyle) {
    for (ULONG i = 0; i < std::min<ULONG>(la.cstyle, 64); ++i) {
      double v = (la.fl & LA_GEOMETRIC) ? double(la.pstyle[i].e) : double(la.pstyle[i].l);
      p.dashes.push_back(std::isfinite(v) ? std::fabs(v) : 0);
    }
    if (p.dashes.size() % 2) {
      size_t n = p.dashes.size();
      for (size_t i = 0; i < n; ++i) p.dashes.push_back(p.dashes[i]);
    }
    p.startGap = (la.fl & LA_STARTGAP) != 0;
  }
  if (xo) {
    XFORML m{};
    if (XFORMOBJ_iGetXform(xo, &m) != DDI_ERROR) {
      p.m11 = m.eM11;
      p.m12 = m.eM12;
      p.m21 = m.eM21;
      p.m22 = m.eM22;
      // The offset does not change the pen's shape; world points are taken relative to device 0.
      p.dx = 0;
      p.dy = 0;
    }
  }
  return p;
}

}  // namespace hlcs::gdi::cover
