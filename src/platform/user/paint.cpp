// Painting: update regions, WM_PAINT and WM_ERASEBKGND, and the device contexts windows paint with.
#include <algorithm>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

RECT ClientArea(const Window& w) { return {0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

void AddUpdate(Window& w, const RECT* rect, bool erase) {
  RECT area = ClientArea(w), r = area;
  if (rect && !RectIntersect(*rect, area, r)) return;
  w.update.Add(r);
  if (erase) w.erase = true;
}

// The windows below hwnd (depth first, each before its children), hwnd included.
std::vector<HWND> Tree(HWND hwnd) {
  std::vector<HWND> out{hwnd}, stack;
  Guard g(S().mu);
  if (auto w = Find(hwnd)) stack.assign(w->children.rbegin(), w->children.rend());
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    out.push_back(h);
    if (auto c = Find(h)) stack.insert(stack.end(), c->children.rbegin(), c->children.rend());
  }
  return out;
}

bool NeedsPaint(const Window& w) { return (!w.update.Empty() || w.internalPaint) && (w.style & WS_VISIBLE); }

}  // namespace

void InvalidateAll(HWND hwnd, bool erase) {
  for (HWND h : Tree(hwnd)) {
    Guard g(S().mu);
    auto w = Find(h);
    if (w && IsReallyVisible(h)) AddUpdate(*w, nullptr, erase);
  }
}

void ValidateAll(HWND hwnd) {
  Guard g(S().mu);
  if (auto w = Find(hwnd)) {
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
  }
}

HWND NextPaintWindow(ThreadState& t, HWND filter) {
  std::vector<HWND> tops;
  {
    Guard g(S().mu);
    for (HWND h : S().topLevel)
      if (auto w = Find(h); w && w->thread == t.id && (w->style & WS_VISIBLE)) tops.push_back(h);
  }
  for (HWND top : tops)
    for (HWND h : Tree(top)) {
      Guard g(S().mu);
      auto w = Find(h);
      if (!w || !NeedsPaint(*w) || !IsReallyVisible(h)) continue;
      if (filter && h != filter && !IsChild(filter, h)) continue;
      return h;
    }
  return nullptr;
}

// A device context value per window, recognised by WindowFromDC.
HDC PlaceholderDC(HWND hwnd) {
  // TODO: a DC of the window's 32-bit surface once the DC API draws on window surfaces.
  return hwnd ? reinterpret_cast<HDC>(reinterpret_cast<uintptr_t>(hwnd) + 2) : nullptr;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    std::vector<HWND> tops;
    {
      Guard g(S().mu);
      tops = S().topLevel;
    }
    for (HWND h : tops) InvalidateAll(h, erase);
    return TRUE;
  }
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  AddUpdate(*w, rect, erase);
  return TRUE;
}

HLCSAPI BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    ValidateAll(hwnd);
    return TRUE;
  }
  w->update.Subtract(*rect);
  if (w->update.Empty()) w->erase = false;
  return TRUE;
}

HLCSAPI BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  bool sendErase = false;
  RECT bounds;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return FALSE;
    bounds = w->update.Bounds();
    if (erase && w->erase && !w->update.Empty()) {
      w->erase = false;
      sendErase = true;
    }
  }
  if (sendErase) Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(PlaceholderDC(hwnd)), 0);
  if (rect) *rect = bounds;
  return !IsRectEmpty(&bounds);
}

// BeginPaint - takes the update region (validating it), erases the background through
// WM_ERASEBKGND when the invalidation asked for it. Works without anything invalid, as after a
// posted WM_PAINT: rcPaint is then empty.
HLCSAPI HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  bool erase;
  RECT bounds;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return nullptr;
    bounds = w->update.Bounds();
    erase = w->erase;
    w->update.Clear();
    w->erase = false;
    w->internalPaint = false;
  }
  HDC dc = PlaceholderDC(hwnd);
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = bounds;
  ps->fErase = erase ? Send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 : FALSE;
  return dc;
}

HLCSAPI BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // TODO: the window's surface takes what was drawn once the DC API draws on window surfaces.
  return ps != nullptr && IsWindow(hwnd);
}

HLCSAPI BOOL WINAPI UpdateWindow(HWND hwnd) {
  bool needs;
  {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return FALSE;
    needs = NeedsPaint(*w) && IsReallyVisible(hwnd);
  }
  if (needs) Send(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

HLCSAPI BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  // TODO: a region argument is taken as the whole client area until regions come with the DC API.
  std::vector<HWND> targets;
  if (!hwnd) {
    Guard g(S().mu);
    targets = S().topLevel;
  } else {
    if (!FindOrFail(hwnd)) return FALSE;
    targets.push_back(hwnd);
  }
  for (HWND t : targets) {
    std::vector<HWND> all = (flags & RDW_ALLCHILDREN) || !hwnd ? Tree(t) : std::vector<HWND>{t};
    for (HWND h : all) {
      {
        Guard g(S().mu);
        auto w = Find(h);
        if (!w) continue;
        const RECT* r = h == t && !region ? rect : nullptr;
        if (flags & RDW_INVALIDATE) AddUpdate(*w, r, (flags & RDW_ERASE) != 0);
        if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
        if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
        if (flags & RDW_VALIDATE) {
          if (r) w->update.Subtract(*r);
          else w->update.Clear();
          if (flags & RDW_NOERASE) w->erase = false;
        }
      }
      if (flags & RDW_UPDATENOW) UpdateWindow(h);
      else if (flags & RDW_ERASENOW) GetUpdateRect(h, nullptr, TRUE);
    }
  }
  return TRUE;
}

HLCSAPI HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) return PlaceholderDC(GetDesktopWindow());
  return FindOrFail(hwnd) ? PlaceholderDC(hwnd) : nullptr;
}

HLCSAPI HDC WINAPI GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

HLCSAPI int WINAPI ReleaseDC(HWND hwnd, HDC hdc) { return hdc != nullptr; }

HLCSAPI HWND WINAPI WindowFromDC(HDC hdc) {
  HWND h = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(hdc) - 2);
  return IsWindow(h) || h == GetDesktopWindow() ? h : nullptr;
}

HLCSAPI BOOL WINAPI LockWindowUpdate(HWND) { return TRUE; }
