// Engine paths (PATHOBJ): building subpaths in 28.4 device space, enumeration, bounds and flattening.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "gdi/engine/engine.h"

namespace hlcs::gdi {

// Builds a path as a list of records, each a run of line points or of Bezier points, and hands
// them out one by one. MoveTo only notes the start point; the first line or curve after it opens a
// record that begins with that point, and a switch between lines and curves opens another in the
// same figure. Finish has to follow the last building call, since it sets the public counts and
// flags and rewinds the enumeration. Paths given to a driver are also listed in a locked set,
// which EngDeletePath consults before freeing.
void EngPath::BeginRecord(FLONG kind) {
  Record r;
  r.flags = kind;
  if (!inFigure_) {
    r.flags |= PD_BEGINSUBPATH;
    r.pts.push_back(start_);
    ++points_;
    inFigure_ = true;
  }
  recs.push_back(std::move(r));
}

void EngPath::MoveTo(POINTFIX p) {
  // inFigure_ is true only once a record exists, which is what makes recs.back() valid here and in
  // the calls below. Two moves in a row leave no record behind.
  if (open_ && inFigure_) recs.back().flags |= PD_ENDSUBPATH;
  open_ = true;
  inFigure_ = false;
  start_ = cur_ = p;
}

void EngPath::LineTo(POINTFIX p) {
  // After CloseFigure no figure is open, so a further line starts a new one at cur_, the start of
  // the figure just closed.
  if (!open_) MoveTo(cur_);
  if (!inFigure_ || (recs.back().flags & PD_BEZIERS)) BeginRecord(0);
  recs.back().pts.push_back(p);
  ++points_;
  cur_ = p;
}

void EngPath::BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX p) {
  if (!open_) MoveTo(cur_);
  // Curves in a row share one record and add three points each: two controls and the end. The
  // curve's start is the point before them, possibly the last one of the previous record.
  if (!inFigure_ || !(recs.back().flags & PD_BEZIERS)) BeginRecord(PD_BEZIERS);
  auto& v = recs.back().pts;
  v.push_back(c1);
  v.push_back(c2);
  v.push_back(p);
  points_ += 3;
  cur_ = p;
}

void EngPath::CloseFigure() {
  // Closing a figure that has no segment does nothing, and the pending start point stays in force.
  if (!open_ || !inFigure_) return;
  recs.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
  open_ = false;
  inFigure_ = false;
  cur_ = start_;
}

void EngPath::Finish() {
  if (open_ && inFigure_) recs.back().flags |= PD_ENDSUBPATH;
  open_ = false;
  inFigure_ = false;
  ULONG curves = 0;
  bool beziers = false;
  for (const auto& r : recs) {
    // The start point of a figure is not a segment. A line record of 5 points that begins a figure
    // counts 4 lines, and a Bezier record of 7 counts 2 curves.
    size_t n = r.pts.size() - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
    if (r.flags & PD_BEZIERS) {
      curves += ULONG(n / 3);
      beziers = true;
    } else {
      curves += ULONG(n);
    }
  }
  cCurves = curves;
  fl = beziers ? PO_BEZIERS : 0;
  next = 0;
}

void EngPath::Offset(FIX dx, FIX dy) {
  // The sum is made in 64 bits and held to the range of FIX, so a large offset pins points to the
  // edge instead of wrapping.
  auto move = [](FIX v, FIX d) { return FIX(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX)); };
  for (auto& r : recs)
    for (auto& p : r.pts) p = POINTFIX{move(p.x, dx), move(p.y, dy)};
  start_ = POINTFIX{move(start_.x, dx), move(start_.y, dy)};
  cur_ = POINTFIX{move(cur_.x, dx), move(cur_.y, dy)};
}

// Control points count as well, so the box encloses each curve but may be larger than it. A path
// without records gives all zeros.
RECTFX EngPath::Bounds() const {
  RECTFX b{0, 0, 0, 0};
  bool first = true;
  for (const auto& r : recs)
    for (const auto& p : r.pts) {
      if (first) {
        // The first point seeds the box; starting from zeros would pull the origin into every
        // result.
        b = RECTFX{p.x, p.y, p.x, p.y};
        first = false;
      }
      b.xLeft = std::min(b.xLeft, p.x);
      b.yTop = std::min(b.yTop, p.y);
      b.xRight = std::max(b.xRight, p.x);
      b.yBottom = std::max(b.yBottom, p.y);
    }
  return b;
}

// Gives one polygon per figure in pixels, 24 in 28.4 becoming 1.5. A record that does not begin a
// figure extends the last polygon, and a closed figure does not get its start point repeated at
// the end.
std::vector<std::vector<std::pair<double, double>>> EngPath::Flatten() const {
  std::vector<std::vector<std::pair<double, double>>> out;
  auto pt = [](POINTFIX p) { return std::pair<double, double>(p.x / 16.0, p.y / 16.0); };
  for (const auto& r : recs) {
    size_t i = 0;
    if (r.flags & PD_BEGINSUBPATH) {
      out.emplace_back();
      out.back().push_back(pt(r.pts[0]));
      i = 1;
    }
    if (out.empty()) continue;
    auto& poly = out.back();
    if (r.flags & PD_BEZIERS) {
      for (; i + 2 < r.pts.size(); i += 3) {
        auto p0 = poly.back();
        auto p1 = pt(r.pts[i]), p2 = pt(r.pts[i + 1]), p3 = pt(r.pts[i + 2]);
        double len = std::hypot(p1.first - p0.first, p1.second - p0.second) +
                     std::hypot(p2.first - p1.first, p2.second - p1.second) +
                     std::hypot(p3.first - p2.first, p3.second - p2.second);
        // One step for every two pixels of the control polygon's length, from 1 to 64: a length of
        // 40 gives 20 steps.
        int steps = int(std::clamp(len / 2.0, 1.0, 64.0));
        for (int s = 1; s <= steps; ++s) {
          double t = double(s) / steps, u = 1 - t;
          double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
          poly.emplace_back(a * p0.first + b * p1.first + c * p2.first + d * p3.first,
                            a * p0.second + b * p1.second + c * p2.second + d * p3.second);
        }
      }
    } else {
      for (; i < r.pts.size(); ++i) poly.push_back(pt(r.pts[i]));
    }
  }
  return out;
}

namespace {
// Paths the engine gave a driver to free with EngDeletePath.
struct Deletable {
  std::mutex mu;
  std::unordered_set<EngPath*> live;
};
Deletable& D() {
  // Never deleted, so the set outlives static destructors that might still free a path.
  static Deletable* d = new Deletable;
  return *d;
}
}  // namespace

EngPath* NewDeletablePath() {
  auto* p = new EngPath;
  p->deletable = true;
  std::lock_guard<std::mutex> hold(D().mu);
  D().live.insert(p);
  return p;
}

}  // namespace hlcs::gdi

using namespace hlcs::gdi;

HLCSAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo) AsPath(ppo)->next = 0;
}

HLCSAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (!ppo || !ppd) return FALSE;
  EngPath* p = AsPath(ppo);
  if (p->next >= p->recs.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  auto& r = p->recs[p->next++];
  ppd->flags = r.flags;
  ppd->count = ULONG(r.pts.size());
  // The points stay in the path's own storage, so the pointer holds only while the path exists and
  // is not changed.
  ppd->pptfx = r.pts.data();
  // FALSE here still comes with a valid last record; only the call after it returns an empty
  // PATHDATA.
  return p->next < p->recs.size();
}

HLCSAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  if (ppo && prectfx) *prectfx = AsPath(ppo)->Bounds();
}

HLCSAPI void EngDeletePath(PATHOBJ* ppo) {
  if (!ppo) return;
  EngPath* p = AsPath(ppo);
  {
    std::lock_guard<std::mutex> hold(D().mu);
    // Erasing under the lock decides who frees the path, so a second call with the same pointer
    // finds nothing and returns.
    if (!D().live.erase(p)) return;  // not a path the driver owns
  }
  delete p;
}
