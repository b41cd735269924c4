// Painting: update regions, WM_NCPAINT, WM_PAINT and WM_ERASEBKGND, and the device contexts windows paint with.
#include <algorithm>
#include <cstring>
#include <vector>

#include "user/surface.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

RECT ClientArea(const Window& w) { return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

bool HasFrame(const Window& w) {
  return w.client.left > 0 || w.client.top > 0 || w.client.right < w.rect.right - w.rect.left ||
         w.client.bottom < w.rect.bottom - w.rect.top;
}

// Which children an invalidation reaches: those of a window without WS_CLIPCHILDREN, all, or none.
enum class Children { Default, All, None };

// Adds an area (client coordinates; null: the whole client area) to a window's update region and,
// as the rule says, the parts of it over its visible children to theirs (lock held).
void AddUpdate(Window& w, const RectSet* area, bool erase, Children rule) {
  RECT client = ClientArea(w);
  RectSet add;
  if (area) {
    add = *area;
    add.ClipTo(client);
  } else {
    add.Add(client);
  }
  for (const RECT& r : add.Rects()) w.update.Add(r);
  if (erase && !add.Empty()) w.erase = true;
  bool reach = rule == Children::All || (rule == Children::Default && !(w.style & WS_CLIPCHILDREN));
  if (!reach) return;
  const RectSet& under = area ? *area : add;
  for (HWND h : w.children) {
    auto c = Find(h);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RectSet part;
    for (const RECT& r : under.Rects()) {
      RECT i;
      if (RectIntersect(r, c->rect, i)) part.Add(i);
    }
    if (part.Empty()) continue;
    if (HasFrame(*c)) c->frameDirty = true;
    part.Offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    AddUpdate(*c, &part, erase, rule == Children::All ? Children::All : Children::Default);
  }
}

// The windows below hwnd, hwnd included, each before its children: siblings from the top of the
// z-order down, or (the order windows are painted in, so that higher windows end up on top) from
// the bottom up.
std::vector<HWND> Tree(HWND hwnd, bool bottomUp = false) {
  std::vector<HWND> out{hwnd}, stack;
  Guard g(S().mu);
  auto push = [&](const std::vector<HWND>& kids) {
    if (bottomUp) stack.insert(stack.end(), kids.begin(), kids.end());
    else stack.insert(stack.end(), kids.rbegin(), kids.rend());
  };
  if (auto w = Find(hwnd)) push(w->children);
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    out.push_back(h);
    if (auto c = Find(h)) push(c->children);
  }
  return out;
}

std::vector<HWND> PaintOrder(HWND hwnd) { return Tree(hwnd, true); }

bool NeedsPaint(const Window& w) {
  return (!w.update.Empty() || w.internalPaint || w.frameDirty) && (w.style & WS_VISIBLE);
}

// The rectangles of a region; false for a handle that is not a region.
bool RegionRects(HRGN rgn, RectSet& out) {
  DWORD size = GetRegionData(rgn, 0, nullptr);
  if (!size) return false;
  std::vector<uint64_t> buf((size + 7) / 8);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  if (!GetRegionData(rgn, size, data) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      uint64_t(data->rdh.dwSize) + uint64_t(data->rdh.nCount) * sizeof(RECT) > size)
    return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data) + data->rdh.dwSize;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    RECT r;
    std::memcpy(&r, bytes + i * sizeof r, sizeof r);
    out.Add(r);
  }
  return true;
}

// The area a rectangle or a region names (the region first); null area: the whole client area.
bool AreaOf(const RECT* rect, HRGN region, RectSet& area, bool& whole) {
  whole = false;
  if (region) return RegionRects(region, area);
  if (rect) area.Add(*rect);
  else whole = true;
  return true;
}

// Removes an area (client coordinates; null: everything) from a window's update region and, as
// the rule says, the parts of it over its children from theirs (lock held).
void SubtractUpdate(Window& w, const RectSet* area, Children rule) {
  if (!area) w.update.Clear();
  else
    for (const RECT& r : area->Rects()) w.update.Subtract(r);
  if (w.update.Empty()) w.erase = false;
  bool reach = rule == Children::All || (rule == Children::Default && !(w.style & WS_CLIPCHILDREN));
  if (!reach) return;
  for (HWND h : w.children) {
    auto c = Find(h);
    if (!c) continue;
    if (!area) {
      SubtractUpdate(*c, nullptr, rule);
      continue;
    }
    RectSet part;
    for (const RECT& r : area->Rects()) {
      RECT i;
      if (RectIntersect(r, c->rect, i)) part.Add(i);
    }
    if (part.Empty()) continue;
    part.Offset(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
    SubtractUpdate(*c, &part, rule);
  }
}

// WM_ERASEBKGND with a DC clipped to the area, when the window's update asked for erasing.
bool SendErase(HWND hwnd, const RectSet& area) {
  WindowDc dc(hwnd, DcArea::Client, &area);
  return Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0) != 0;
}

}  // namespace

void InvalidateAll(HWND hwnd, bool erase) {
  for (HWND h : Tree(hwnd)) {
    Guard g(S().mu);
    auto w = Find(h);
    if (!w || !IsReallyVisible(h)) continue;
    AddUpdate(*w, nullptr, erase, Children::None);
    w->frameDirty = HasFrame(*w);
  }
}

void InvalidateClientArea(HWND hwnd, const RECT& area, bool erase) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  if (!w) return;
  RectSet a;
  a.Add(area);
  AddUpdate(*w, &a, erase, Children::Default);
}

void ValidateAll(HWND hwnd) {
  Guard g(S().mu);
  if (auto w = Find(hwnd)) {
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
    w->frameDirty = false;
  }
}

bool ClientNeedsPaint(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  return w && (!w->update.Empty() || w->internalPaint);
}

void PaintFrameIfDue(HWND hwnd) {
  {
    Guard g(S().mu);
    auto w = Find(hwnd);
    if (!w || !w->frameDirty) return;
    w->frameDirty = false;
    if (!HasFrame(*w) || !IsReallyVisible(hwnd)) return;
  }
  Send(hwnd, WM_NCPAINT, 1, 0);
}

HWND NextPaintWindow(ThreadState& t, HWND filter) {
  std::vector<HWND> tops;
  {
    Guard g(S().mu);
    for (HWND h : S().topLevel)
      if (auto w = Find(h); w && w->thread == t.id && (w->style & WS_VISIBLE)) tops.push_back(h);
  }
  for (HWND top : tops)
    for (HWND h : PaintOrder(top)) {
      Guard g(S().mu);
      auto w = Find(h);
      if (!w || !NeedsPaint(*w) || !IsReallyVisible(h)) continue;
      if (filter && h != filter && !IsChild(filter, h)) continue;
      return h;
    }
  return nullptr;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

HLCSAPI BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

HLCSAPI BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

HLCSAPI BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region) {
  return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

HLCSAPI BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool sendErase = false;
  RectSet area;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return FALSE;
    area = w->update;
    if (erase && w->erase && !w->update.Empty()) {
      w->erase = false;
      sendErase = true;
    }
  }
  RECT bounds = area.Bounds();
  if (sendErase) {
    PaintFrameIfDue(hwnd);
    SendErase(hwnd, area);
  }
  if (rect) *rect = bounds;
  return !IsRectEmpty(&bounds);
}

HLCSAPI int WINAPI GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  RectSet area;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return ERROR;
    area = w->update;
  }
  std::vector<uint64_t> buf((sizeof(RGNDATAHEADER) + area.Rects().size() * sizeof(RECT) + 7) / 8 + 1);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  data->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, DWORD(area.Rects().size()),
                            DWORD(area.Rects().size() * sizeof(RECT)), area.Bounds()};
  std::copy(area.Rects().begin(), area.Rects().end(), reinterpret_cast<RECT*>(data->Buffer));
  HRGN made = ExtCreateRegion(nullptr, DWORD(sizeof(RGNDATAHEADER) + area.Rects().size() * sizeof(RECT)), data);
  if (!made) return ERROR;
  int kind = CombineRgn(region, made, nullptr, RGN_COPY);
  DeleteObject(made);
  if (kind != ERROR && erase) GetUpdateRect(hwnd, nullptr, TRUE);
  return kind;
}

// BeginPaint - paints the frame when it waits, takes the update region (validating it), and
// erases the background through WM_ERASEBKGND when the invalidation asked for it. The DC draws on
// the update region only. Works without anything invalid, as after a posted WM_PAINT: rcPaint is
// then empty and the DC draws nothing.
HLCSAPI HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps || !FindOrFail(hwnd)) return nullptr;
  PaintFrameIfDue(hwnd);
  bool erase;
  RectSet area;
  {
    Guard g(S().mu);
    auto w = Find(hwnd);
    if (!w) return nullptr;
    area = w->update;
    erase = w->erase;
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
  }
  HDC dc = OpenWindowDc(hwnd, DcArea::Client, &area);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = area.Bounds();
  ps->fErase = erase ? Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 : FALSE;
  return dc;
}

HLCSAPI BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return FALSE;
  if (WindowOfDc(ps->hdc) == hwnd) CloseWindowDc(ps->hdc);
  return TRUE;
}

HLCSAPI BOOL WINAPI UpdateWindow(HWND hwnd) {
  bool needs;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return FALSE;
    needs = NeedsPaint(*w) && IsReallyVisible(hwnd);
  }
  if (!needs) return TRUE;
  PaintFrameIfDue(hwnd);
  if (ClientNeedsPaint(hwnd)) Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HLCSAPI BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  std::vector<HWND> targets;
  if (!hwnd || hwnd == GetDesktopWindow()) {
    Guard g(S().mu);
    targets = S().topLevel;
  } else {
    if (!FindOrFail(hwnd)) return FALSE;
    targets.push_back(hwnd);
  }
  RectSet area;
  bool whole;
  if (!AreaOf(rect, region, area, whole)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A call for the desktop reaches every top-level window whole.
  if (!hwnd) whole = true;
  Children rule = (flags & RDW_ALLCHILDREN) || !hwnd ? Children::All
                  : (flags & RDW_NOCHILDREN)         ? Children::None
                                                     : Children::Default;
  for (HWND t : targets) {
    {
      Guard g(S().mu);
      auto w = Find(t);
      if (!w) continue;
      if (flags & RDW_INVALIDATE) {
        AddUpdate(*w, whole ? nullptr : &area, (flags & RDW_ERASE) != 0, rule);
        if ((flags & RDW_FRAME) && HasFrame(*w)) w->frameDirty = true;
      }
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
    if (flags & RDW_VALIDATE) {
      Guard g(S().mu);
      if (auto w = Find(t)) {
        SubtractUpdate(*w, whole ? nullptr : &area, rule);
        if (flags & RDW_NOERASE) w->erase = false;
        if (flags & RDW_NOFRAME) w->frameDirty = false;
      }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
      for (HWND h : PaintOrder(t)) {
        if (h != t && rule == Children::None) break;
        if (flags & RDW_UPDATENOW) UpdateWindow(h);
        else GetUpdateRect(h, nullptr, TRUE);
      }
    }
  }
  return TRUE;
}

HLCSAPI HDC WINAPI GetDC(HWND hwnd) {
  if (hwnd && hwnd != GetDesktopWindow() && !FindOrFail(hwnd)) return nullptr;
  return OpenWindowDc(hwnd, DcArea::Client, nullptr);
}

HLCSAPI HDC WINAPI GetWindowDC(HWND hwnd) {
  if (hwnd && hwnd != GetDesktopWindow() && !FindOrFail(hwnd)) return nullptr;
  return OpenWindowDc(hwnd, DcArea::Window, nullptr);
}

HLCSAPI int WINAPI ReleaseDC(HWND, HDC hdc) { return CloseWindowDc(hdc) ? 1 : 0; }

HLCSAPI HWND WINAPI WindowFromDC(HDC hdc) { return WindowOfDc(hdc); }

HLCSAPI BOOL WINAPI LockWindowUpdate(HWND) { return TRUE; }
