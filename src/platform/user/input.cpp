// Input: routing of mouse and keyboard events, focus, activation, capture, key state and the cursor.
#include "user/input.h"

#include <algorithm>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// Raw events wait in a thread's input queue until PeekInput turns the front one into a window
// message, through RouteMouse (capture, else hit test) or RouteKey (focus, else the active
// window). Routing has side effects on key states, cursor position and activation, so the finished
// message is stored back in the queue and later peeks reuse it. Focus, active window and capture
// belong to the thread's ThreadState; keys, cursor and foreground window are shared under S().mu.
// The exported calls change the same state and send their notifications synchronously, so window
// procedures can re-enter them at those points.
constexpr UINT kDoubleClickTime = 500;

// Returns a copy made under the lock, because ChildHit sends messages while it walks the list and
// a window procedure may create or destroy windows meanwhile. An unknown handle gives an empty
// list.
std::vector<HWND> ChildrenOf(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

// PtInRect leaves out the right and bottom edges: a window spanning x 0 to 100 contains 99 but not
// 100.
bool Contains(HWND hwnd, POINT pt) {
  RECT r = WindowScreenRect(hwnd);
  return PtInRect(&r, pt);
}

// A window that is gone has style 0, which lacks WS_VISIBLE, so hit testing passes it over.
DWORD StyleOf(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  return w ? w->style : 0;
}

// The deepest child of parent under pt that takes mouse input, or null.
HWND ChildHit(HWND parent, POINT pt, int& hit) {
  for (HWND c : ChildrenOf(parent)) {
    DWORD st = StyleOf(c);
    if (!(st & WS_VISIBLE) || (st & WS_DISABLED) || !Contains(c, pt)) continue;
    // The child's own children are asked first, so the innermost window wins. When they all
    // decline, the child itself is asked below.
    if (HWND deeper = ChildHit(c, pt, hit)) return deeper;
    LRESULT h = Send(c, WM_NCHITTEST, 0, MAKELPARAM(Word16(pt.x), Word16(pt.y)));
    // A transparent child passes the point to its next sibling; when no sibling takes it, the null
    // result makes the caller ask the parent.
    if (h == HTTRANSPARENT) continue;
    hit = int(h);
    return c;
  }
  return nullptr;
}

// RouteMouse updates the key table before it calls this, so WM_LBUTTONDOWN already carries
// MK_LBUTTON and WM_LBUTTONUP no longer does.
WORD MouseKeys() {
  Store& s = S();
  WORD k = 0;
  if (s.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (s.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (s.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (s.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

// Bit 0x80 means down and bit 0x01 is the toggle. From 0x00 a press gives 0x81, an auto-repeat
// leaves 0x81, the release gives 0x01, the next press 0x80 and its release 0x00.
void SetKey(UINT vk, bool down) {
  Guard g(S().mu);
  BYTE& k = S().keys[vk & 0xFF];
  if (down && !(k & 0x80)) k ^= 0x01;  // the toggle state flips on each press
  k = BYTE(down ? (k | 0x80) : (k & ~0x80));
}

// Turns a mouse event into the message of the window it reaches; false when it reaches none.
bool RouteMouse(ThreadState& t, const RawInput& e, MSG& out) {
  {
    Guard g(S().mu);
    S().cursorPos = e.pt;
  }
  static const UINT kClient[2][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                     {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}};
  static const UINT kNonClient[2][3] = {{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK},
                                        {WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK}};
  // The clamp keeps the index inside the two-row tables, for moves as well.
  int button = std::clamp(e.button, 0, 1);
  // The column in the tables: 0 down, 1 up, 2 double click. A move also gets 1, but its message is
  // chosen without reading the tables.
  int kind = e.kind == InputKind::ButtonDown ? (e.doubleClick ? 2 : 0) : 1;
  // The state changes before a target is sought, so a button event that reaches no window still
  // counts in GetKeyState.
  if (e.kind == InputKind::ButtonDown || e.kind == InputKind::ButtonUp)
    SetKey(button ? VK_RBUTTON : VK_LBUTTON, e.kind == InputKind::ButtonDown);

  // With a capture the hit test, WM_SETCURSOR and activation are all skipped, and the hit stays
  // HTCLIENT.
  HWND target = t.capture;
  int hit = HTCLIENT;
  if (!target) {
    target = HitTestPoint(e.pt, hit);
    if (!target) return false;
    auto w = Find(target);
    // A window of another thread cannot be served from this queue, so PeekInput drops the event.
    if (!w || w->thread != t.id) return false;
    UINT mouseMsg = e.kind == InputKind::MouseMove ? WM_MOUSEMOVE : kClient[button][kind];
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(Word16(hit), mouseMsg));
    if (e.kind == InputKind::ButtonDown) {
      HWND root = GetAncestor(target, GA_ROOT);
      // Activation is sent during routing, so the window sees WM_ACTIVATE before the button
      // message is even returned.
      if (root && root != t.active && !(GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) SetActiveWindow(root);
    }
    // The handlers of the messages sent above may have destroyed the target.
    if (!IsWindow(target)) return false;
  }
  // The second test also covers a target that took the capture while handling the messages above:
  // it gets client messages even if the hit was on its frame.
  bool client = hit == HTCLIENT || target == t.capture;
  if (kind == 2) {
    auto w = Find(target);
    // Without CS_DBLCLKS the second press arrives as a plain button-down. Non-client double clicks
    // are kept whatever the class style.
    if (client && !(w && (w->cls->style & CS_DBLCLKS))) kind = 0;
  }
  out = MSG{};
  out.hwnd = target;
  out.time = GetTickCount();
  out.pt = e.pt;
  if (client) {
    POINT p = e.pt;
    ScreenToClient(target, &p);
    out.message = e.kind == InputKind::MouseMove ? WM_MOUSEMOVE : kClient[button][kind];
    out.wParam = MouseKeys();
    // Client messages carry client coordinates, which can be negative during a capture; non-client
    // ones below keep screen coordinates.
    out.lParam = MAKELPARAM(Word16(p.x), Word16(p.y));
  } else {
    out.message = e.kind == InputKind::MouseMove ? WM_NCMOUSEMOVE : kNonClient[button][kind];
    out.wParam = WPARAM(hit);
    out.lParam = MAKELPARAM(Word16(e.pt.x), Word16(e.pt.y));
  }
  return true;
}

// Keys go to the focus window, or to the active window when nothing has the focus. VK_PACKET only
// carries a character, so it leaves the key table alone.
bool RouteKey(ThreadState& t, const RawInput& e, MSG& out) {
  bool down = e.kind == InputKind::KeyDown;
  if (e.vk != VK_PACKET) SetKey(e.vk, down);
  HWND target = t.focus ? t.focus : t.active;
  if (!target || !IsWindow(target)) return false;
  bool alt = GetKeyState(VK_MENU) < 0 && e.vk != VK_MENU;
  out = MSG{};
  out.hwnd = target;
  out.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  out.wParam = e.vk;
  // A release has repeat count 1 plus bits 30 and 31, for "was down" and "is being released".
  out.lParam = down ? 1 : LPARAM(0xC0000001);
  out.time = GetTickCount();
  out.pt = S().cursorPos;
  // Carries the character to TranslateMessage, where KeyChar returns it for VK_PACKET.
  out.lPrivate = e.ch;
  return true;
}

// A window to activate when the active one goes: its owner when it can take it, else another
// visible top-level window of the thread.
HWND NextActive(HWND leaving, DWORD thread) {
  Guard g(S().mu);
  auto w = Find(leaving);
  if (w && w->owner) {
    auto o = Find(w->owner);
    if (o && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return w->owner;
  }
  for (HWND h : S().topLevel) {
    auto c = Find(h);
    if (h != leaving && c && c->thread == thread && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && !c->destroying)
      return h;
  }
  return nullptr;
}

// The null test keeps "no capture" or "no focus" from counting as something inside the window.
bool IsSelfOrChild(HWND ancestor, HWND hwnd) { return hwnd && (hwnd == ancestor || IsChild(ancestor, hwnd)); }

}  // namespace

// The sequence number is assigned under the lock and identifies the event when PeekInput looks for
// it again.
void QueueInput(RawInput e) {
  static uint64_t seq = 0;
  ThreadState& t = Me();
  Guard g(S().mu);
  e.seq = ++seq;
  t.input.push_back(e);
}

// Works on a copy of the front event and holds the lock only around queue access, because routing
// runs window procedures.
bool PeekInput(ThreadState& t, MSG& out, const std::function<bool(const MSG&)>& fits, bool remove) {
  for (;;) {
    RawInput e;
    {
      Guard g(S().mu);
      if (t.input.empty()) return false;
      e = t.input.front();
    }
    MSG m = e.msg;
    // An event that was peeked but not removed keeps its message, so a second look does not flip a
    // key's toggle or send WM_SETCURSOR again.
    if (!e.routed) {
      bool reached = (e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp) ? RouteKey(t, e, m) : RouteMouse(t, e, m);
      Guard g(S().mu);
      // Window procedures may have changed the queue during routing, so the event is found by its
      // number; if it is gone, the loop starts over.
      auto it = std::find_if(t.input.begin(), t.input.end(), [&](const RawInput& x) { return x.seq == e.seq; });
      if (it == t.input.end()) continue;
      if (!reached) {
        t.input.erase(it);
        continue;
      }
      it->routed = true;
      it->msg = m;
    }
    // Only the front event is considered: one that does not fit holds back those behind it, which
    // keeps input in order.
    if (!fits(m)) return false;
    if (remove) {
      Guard g(S().mu);
      auto it = std::find_if(t.input.begin(), t.input.end(), [&](const RawInput& x) { return x.seq == e.seq; });
      if (it != t.input.end()) t.input.erase(it);
    }
    out = m;
    return true;
  }
}

HWND HitTestPoint(POINT pt, int& hit) {
  std::vector<HWND> tops;
  {
    Guard g(S().mu);
    tops = S().topLevel;
  }
  for (HWND top : tops) {
    DWORD st = StyleOf(top);
    if (!(st & WS_VISIBLE) || !Contains(top, pt)) continue;
    if (st & WS_DISABLED) return nullptr;  // a disabled top-level window swallows the input
    RECT client = ClientScreenRect(top);
    if (PtInRect(&client, pt))
      if (HWND c = ChildHit(top, pt, hit)) return c;
    // Reached when the point lies on the frame or no child took it. HTTRANSPARENT here passes the
    // point to the next top-level window in the list.
    LRESULT h = Send(top, WM_NCHITTEST, 0, MAKELPARAM(Word16(pt.x), Word16(pt.y)));
    if (h == HTTRANSPARENT) continue;
    hit = int(h);
    return top;
  }
  return nullptr;
}

// Takes capture, activation and focus away from a window. It acts only on the window's own thread,
// because the calls it uses change the calling thread's state.
void ForgetWindowInput(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  auto t = ThreadOf(w->thread);
  if (!t || t->id != GetCurrentThreadId()) return;
  if (IsSelfOrChild(hwnd, t->capture)) ReleaseCapture();
  if (t->active == hwnd) {
    HWND next = NextActive(hwnd, t->id);
    SetActiveWindow(next);
    if (!next) SetFocus(nullptr);
  }
  if (IsSelfOrChild(hwnd, t->focus)) {
    // A child hands the focus to its parent if that is visible; otherwise no window keeps it.
    HWND parent = (w->style & WS_CHILD) ? w->parent : nullptr;
    SetFocus(parent && IsReallyVisible(parent) ? parent : nullptr);
  }
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HWND WINAPI WindowFromPoint(POINT pt) {
  int hit = HTNOWHERE;
  return HitTestPoint(pt, hit);
}

HLCSAPI HWND WINAPI SetFocus(HWND hwnd) {
  ThreadState& t = Me();
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w) return nullptr;
    if (w->thread != t.id) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // The root is activated first. Its handlers may move the focus themselves, which is why the
    // old focus is read only afterwards.
    if (root != t.active) SetActiveWindow(root);
  }
  HWND old = t.focus;
  if (old == hwnd) return old;
  // Set before the messages go out, so a WM_KILLFOCUS handler that calls GetFocus sees the new
  // window.
  t.focus = hwnd;
  if (old && IsWindow(old)) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed the window; then it gets no
  // WM_SETFOCUS.
  if (hwnd && IsWindow(hwnd) && t.focus == hwnd) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HLCSAPI HWND WINAPI GetFocus(void) { return Me().focus; }

HLCSAPI HWND WINAPI SetActiveWindow(HWND hwnd) {
  ThreadState& t = Me();
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w) return nullptr;
    // Only roots become active: naming a child activates the top-level window it belongs to.
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  HWND old = t.active;
  if (old == hwnd) return old;
  t.active = hwnd;
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // A deactivation handler may have activated another window; then this one is neither made
  // foreground nor told it is active.
  if (hwnd && t.active == hwnd) {
    {
      Guard g(S().mu);
      S().foreground = hwnd;
    }
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  } else if (!hwnd && t.focus) {
    // Without an active window there is no focus either. SetFocus(nullptr) does not call back into
    // SetActiveWindow, so this cannot recurse.
    SetFocus(nullptr);
  }
  return old;
}

HLCSAPI HWND WINAPI GetActiveWindow(void) { return Me().active; }

HLCSAPI BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  if (!FindOrFail(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HLCSAPI HWND WINAPI GetForegroundWindow(void) {
  Guard g(S().mu);
  // The stored handle may outlive its window, so it is checked before it is returned.
  return Find(S().foreground) ? S().foreground : nullptr;
}

HLCSAPI HWND WINAPI SetCapture(HWND hwnd) {
  ThreadState& t = Me();
  if (hwnd && !FindOrFail(hwnd)) return nullptr;
  HWND old = t.capture;
  t.capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HLCSAPI HWND WINAPI GetCapture(void) { return Me().capture; }

HLCSAPI BOOL WINAPI ReleaseCapture(void) {
  ThreadState& t = Me();
  HWND old = t.capture;
  t.capture = nullptr;
  if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HLCSAPI SHORT WINAPI GetKeyState(int vk) {
  Guard g(S().mu);
  BYTE k = S().keys[vk & 0xFF];
  // The down bit moves to the sign bit, so callers can test for a negative value: a table entry of
  // 0x81 becomes 0x8001.
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

HLCSAPI SHORT WINAPI GetAsyncKeyState(int vk) {
  Guard g(S().mu);
  return SHORT((S().keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

HLCSAPI BOOL WINAPI GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  Guard g(S().mu);
  *pt = S().cursorPos;
  return TRUE;
}

HLCSAPI BOOL WINAPI SetCursorPos(int x, int y) {
  Guard g(S().mu);
  S().cursorPos = {x, y};
  return TRUE;
}

HLCSAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  Guard g(S().mu);
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  return old;
}

HLCSAPI HCURSOR WINAPI GetCursor(void) {
  Guard g(S().mu);
  return S().cursor;
}

HLCSAPI int WINAPI ShowCursor(BOOL show) {
  static int count = 0;
  Guard g(S().mu);
  // Starts at 0, so a first ShowCursor(FALSE) returns -1. Calls must balance to bring it back.
  count += show ? 1 : -1;
  return count;
}

HLCSAPI UINT WINAPI GetDoubleClickTime(void) { return kDoubleClickTime; }

