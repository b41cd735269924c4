// A region kept as disjoint rectangles: the update region of a window.
#pragma once

#include <vector>

#include "win/types.h"

namespace hlcs::user {

class RectSet {
 public:
  // Adds a rectangle; empty rectangles change nothing.
  void Add(const RECT& r);
  // Removes a rectangle's area.
  void Subtract(const RECT& r);
  // Keeps only the area inside r.
  void ClipTo(const RECT& r);
  void Offset(int dx, int dy);
  void Clear() { rects_.clear(); }
  bool Empty() const { return rects_.empty(); }
  // The smallest rectangle holding the whole set ({0,0,0,0} when empty).
  RECT Bounds() const;
  const std::vector<RECT>& Rects() const { return rects_; }

 private:
  std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
bool RectIntersect(const RECT& a, const RECT& b, RECT& out);

}  // namespace hlcs::user
