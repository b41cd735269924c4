// Windows: creation and destruction, relations and z-order, window data, text and state.
#include <algorithm>
#include <cstring>

#include "internal/sysroot.h"
#include "user/surface.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// The default place and size of overlapped windows created with CW_USEDEFAULT.
constexpr int kDefaultX = 100, kDefaultY = 100, kDefaultWidth = 640, kDefaultHeight = 480;

// Thread states live as long as their thread; the holder removes them at thread exit.
struct ThreadHolder {
  // A second reference beside the one in the store's map. It lets Me() hand out a plain reference
  // without taking the lock.
  std::shared_ptr<ThreadState> state;
  ~ThreadHolder();
};
thread_local ThreadHolder t_holder;

// Windows of a thread that ends are taken out of the system without calling their procedures:
// the code behind them may be gone already.
ThreadHolder::~ThreadHolder() {
  // A thread that never called Me() has no windows to remove, since CreateWindowExW calls it for
  // each window it enters.
  if (!state) return;
  Store& s = S();
  Guard g(s.mu);
  for (auto it = s.windows.begin(); it != s.windows.end();) {
    if (it->second->thread == state->id) {
      DropSurface(it->first);
      it = s.windows.erase(it);
    } else {
      ++it;
    }
  }
  // Runs after the map was pruned, because a handle counts as gone once the map no longer holds
  // it.
  s.topLevel.erase(std::remove_if(s.topLevel.begin(), s.topLevel.end(), [&](HWND h) { return !s.windows.count(h); }),
                   s.topLevel.end());
  s.threads.erase(state->id);
}


// Places a new window in the z-order of its siblings: children below their siblings (so that
// the order of creation is the tab order), top-level windows on top.
void Link(Window& w) {
  // The caller holds the lock and has already set style and parent, which choose the list. A child
  // whose parent is gone enters no list.
  Store& s = S();
  if (w.style & WS_CHILD) {
    if (auto p = s.windows.find(w.parent); p != s.windows.end()) p->second->children.push_back(w.handle);
  } else {
    s.topLevel.insert(s.topLevel.begin(), w.handle);
  }
}

// Must run while style and parent still describe the old place, since SiblingsOf picks the list
// from them. A handle that is not in the list is no error.
void Unlink(Window& w) {
  auto& list = SiblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// A copy of the window's child list (empty for a gone window).
std::vector<HWND> ChildList(HWND hwnd) {
  // Callers send messages while they walk the copy, and a handler may add or destroy children and
  // so change the real list.
  Guard g(S().mu);
  auto w = Find(hwnd);
  return w ? w->children : std::vector<HWND>();
}

// Destroys one window and its descendants after WM_DESTROY went to all of them.
void FinalDestroy(HWND hwnd) {
  // Children go first, so WM_NCDESTROY travels bottom up while WM_DESTROY travels top down. For A
  // with child B the order is WM_DESTROY to A, then B, then WM_NCDESTROY to B, then A.
  for (HWND k : ChildList(hwnd)) FinalDestroy(k);
  Send(hwnd, WM_NCDESTROY, 0, 0);
  Store& s = S();
  Guard g(s.mu);
  // Looked up again, because the procedure ran without the lock and the window may be gone by now.
  auto w = Find(hwnd);
  if (!w) return;
  Unlink(*w);
  if (!(w->style & WS_CHILD)) DropSurface(hwnd);
  auto t = ThreadOf(w->thread);
  // Timers and posted messages go with the window, so the queue does not later deliver them to a
  // dead handle. The state is null when the thread has already ended.
  if (t) {
    t->timers.erase(std::remove_if(t->timers.begin(), t->timers.end(), [&](const Timer& tm) { return tm.hwnd == hwnd; }),
                    t->timers.end());
    for (auto it = t->posted.begin(); it != t->posted.end();) it = it->hwnd == hwnd ? t->posted.erase(it) : it + 1;
  }
  // Code that still holds the shared pointer, such as DestroyWindow, can go on reading the Window;
  // only the handle stops working.
  s.windows.erase(hwnd);
}

void SendDestroy(HWND hwnd) {
  // The parent hears of it while its children still exist. The list is read afterwards, so
  // children its handler destroys are not visited.
  Send(hwnd, WM_DESTROY, 0, 0);
  for (HWND k : ChildList(hwnd)) SendDestroy(k);
}

// A value stored in the window's extra bytes at index, replaced by *value when given; 0 and
// ERROR_INVALID_INDEX past them. The caller holds the lock.
template <class T>
T ExtraValue(Window& w, int index, const T* value) {
  // The negative test must come first: size_t(-4) + 4 would wrap to 0 and pass. With 8 extra bytes
  // a 4-byte value fits at index 4, an 8-byte one only at 0.
  if (index < 0 || size_t(index) + sizeof(T) > w.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  T old;
  // Copied bytewise because the index need not be aligned for T.
  std::memcpy(&old, w.extra.data() + index, sizeof old);
  if (value) std::memcpy(w.extra.data() + index, value, sizeof *value);
  return old;
}

}  // namespace

Store& S() {
  // Never freed, because a ThreadHolder destructor may still need the store while the process
  // shuts down.
  static Store* s = new Store;
  return *s;
}

ThreadState& Me() {
  // The first call on a thread creates its state and enters it in the map, where other threads
  // find it. Later calls touch only the thread's own holder.
  if (!t_holder.state) {
    auto t = std::make_shared<ThreadState>();
    t->id = GetCurrentThreadId();
    Guard g(S().mu);
    S().threads[t->id] = t;
    t_holder.state = t;
  }
  return *t_holder.state;
}

// The shared pointer keeps the state usable even if the thread ends and its map entry goes.
std::shared_ptr<ThreadState> ThreadOf(DWORD id) {
  Store& s = S();
  Guard g(s.mu);
  auto it = s.threads.find(id);
  return it == s.threads.end() ? nullptr : it->second;
}

// The lock is recursive, so callers may hold it already. The result keeps the Window alive but
// does not prove that it is still in the system; after sending messages, check the handle again.
std::shared_ptr<Window> Find(HWND hwnd) {
  Store& s = S();
  Guard g(s.mu);
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindOrFail(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

void SetData(HWND hwnd, std::shared_ptr<WindowData> data) {
  Guard g(S().mu);
  if (auto w = Find(hwnd)) w->data = std::move(data);
}

// The reference points into the store, so it is good only under the lock and while the parent
// stays. A child whose parent is gone gets the top-level list, where it is not found.
std::vector<HWND>& SiblingsOf(Window& w) {
  Store& s = S();
  if (w.style & WS_CHILD) {
    if (auto p = s.windows.find(w.parent); p != s.windows.end()) return p->second->children;
  }
  return s.topLevel;
}

bool IsReallyVisible(HWND hwnd) {
  Guard g(S().mu);
  for (auto w = Find(hwnd); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  // The loop also falls through for a gone handle, so this lookup tells "no such window" from "all
  // visible".
  return Find(hwnd) != nullptr;
}

std::u16string Lower(std::u16string_view s) {
  std::u16string out(s);
  // Only A to Z change, by adding 32: 'A' (65) becomes 'a' (97). Other letters stay as they are,
  // so the result does not depend on the locale.
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

std::u16string NameText(LPCWSTR name) {
  if (!name) return u"";
  // Ordinals and strings share one form as map keys, so the ordinal 5 and the string "#5" name the
  // same property.
  if (IS_INTRESOURCE(name)) return u"#" + hlcs::FromUtf8(std::to_string(LOWORD(reinterpret_cast<ULONG_PTR>(name))));
  return name;
}

int CopyOut(const std::u16string& text, LPWSTR out, int max) {
  if (!out || max <= 0) return 0;
  // One place is kept for the terminator: "Hello" with max 4 gives "Hel" and answers 3.
  int n = std::min<int>(int(text.size()), max - 1);
  std::memcpy(out, text.data(), size_t(n) * 2);
  out[n] = 0;
  return n;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // Must precede the lookup, or the first window of a process could not be a BUTTON or another
  // system class.
  EnsureSystemClasses();
  auto cls = FindClass(className, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if ((style & WS_CHILD) && (!parent || parent == HWND_MESSAGE)) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  if (parent && parent != HWND_MESSAGE && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows
  // Visibility is withheld until the creation messages are through. Were the bit left set, the
  // ShowWindow call at the end would see a visible window and skip the showing.
  const bool visible = (style & WS_VISIBLE) != 0;
  style &= ~WS_VISIBLE;

  // Position and size: CW_USEDEFAULT only means something for overlapped windows.
  if (x == CW_USEDEFAULT) x = (style & (WS_CHILD | WS_POPUP)) ? 0 : kDefaultX, y = (style & (WS_CHILD | WS_POPUP)) ? 0 : kDefaultY;
  // A default width decides the height too, whatever was passed for it: 640 by 480 for overlapped
  // windows, 0 by 0 for the others.
  if (width == CW_USEDEFAULT) width = (style & (WS_CHILD | WS_POPUP)) ? 0 : kDefaultWidth, height = (style & (WS_CHILD | WS_POPUP)) ? 0 : kDefaultHeight;
  // Clamped only after the CW_USEDEFAULT tests, since that constant is negative as an int and
  // would be lost.
  width = std::max(width, 0);
  height = std::max(height, 0);

  auto w = std::make_shared<Window>();
  HWND hwnd;
  {
    Store& s = S();
    Guard g(s.mu);
    // Handles count upward by 4 and are not handed out again, so a stale handle does not come to
    // mean a newer window. The first is 0x20010 + 4 = 0x20014.
    s.nextHandle += 4;
    hwnd = reinterpret_cast<HWND>(s.nextHandle);
    w->handle = hwnd;
    w->cls = cls;
    w->thread = GetCurrentThreadId();
    w->style = style;
    w->exStyle = exStyle;
    // Copied from the class, so SetWindowLongPtrW can replace the procedure for this window alone.
    w->proc = cls->proc;
    w->instance = instance;
    w->extra.assign(size_t(std::max(cls->wndExtra, 0)), 0);
    if (style & WS_CHILD) {
      w->parent = parent;
      // For a child the menu argument carries the control id.
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else if (parent && parent != HWND_MESSAGE) {
      // For other windows the parent argument names the owner, raised to its root: a button given
      // here makes its dialog the owner.
      w->owner = GetAncestor(parent, GA_ROOT);
    }
    w->rect = {x, y, x + width, y + height};
    RECT in = NonClientInsets(style, exStyle);
    // The edges never cross: with insets of 8 and a width of 10 the right edge would be 2, so it
    // is held at 8 and the client width is 0.
    w->client = {in.left, in.top, std::max<LONG>(in.left, width - in.right), std::max<LONG>(in.top, height - in.bottom)};
    // Entered before the first message, so the procedure can already use the handle in
    // WM_NCCREATE.
    s.windows[hwnd] = w;
    Link(*w);
    // Gives the thread a state, whose holder takes its windows out of the store at thread exit.
    Me();
  }

  // The structure has height before width and y before x. The style in it already lacks
  // WS_VISIBLE.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
  if (!Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    // Destroyed first and the error set after, so that the messages of the destruction cannot
    // overwrite the code.
    DestroyWindow(hwnd);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A handler may have destroyed the window without refusing it. The shared pointer stays
  // readable, but the handle must not be returned.
  if (!IsWindow(hwnd)) return nullptr;
  // From here on DestroyWindow also tells the parent. A child refused in WM_NCCREATE or WM_CREATE
  // goes without WM_PARENTNOTIFY.
  w->created = true;
  RECT rc;
  GetClientRect(hwnd, &rc);
  Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  // WM_MOVE carries the client area's origin, not the frame's: a left edge of 100 with an inset of
  // 8 gives 108.
  Send(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(w->id)), reinterpret_cast<LPARAM>(hwnd));
  if (!IsWindow(hwnd)) return nullptr;
  // A child is shown without activation, so creating a control does not activate it.
  if (visible) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  return hwnd;
}

HLCSAPI BOOL WINAPI DestroyWindow(HWND hwnd) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  // Only the thread that created a window may destroy it.
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    Guard g(S().mu);
    // A handler that destroys the window again during its own destruction gets TRUE at once, which
    // ends the recursion.
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // Collected first, because each nested DestroyWindow changes the top-level list.
    Guard g(S().mu);
    for (HWND t : S().topLevel)
      if (auto o = Find(t); o && o->owner == hwnd && !o->destroying) owned.push_back(t);
  }
  for (HWND o : owned) DestroyWindow(o);
  // Hidden before any destroy message goes out; the flags leave place, size, z-order and
  // activation alone.
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ForgetWindowInput(hwnd);
  if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->created)
    Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(w->id)), reinterpret_cast<LPARAM>(hwnd));
  // Two passes: first the tree hears WM_DESTROY while its windows can still be looked up, then
  // FinalDestroy removes them from the leaves up.
  SendDestroy(hwnd);
  FinalDestroy(hwnd);
  return TRUE;
}

HLCSAPI BOOL WINAPI IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

HLCSAPI BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
  Guard g(S().mu);
  // Climbs parent by parent and stops at the first window without WS_CHILD, so ownership does not
  // count and a window is not its own child.
  for (auto w = Find(hwnd); w && (w->style & WS_CHILD); w = Find(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

HLCSAPI HWND WINAPI GetParent(HWND hwnd) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  // The owner is answered for popups only; an overlapped window gets null even when it has one.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HLCSAPI HWND WINAPI SetParent(HWND child, HWND newParent) {
  Guard g(S().mu);
  auto w = FindOrFail(child);
  if (!w) return nullptr;
  if (newParent && !Find(newParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Read before style and parent change; null marks a window that was top-level.
  HWND old = (w->style & WS_CHILD) ? w->parent : nullptr;
  // Unlinked under the old style and linked again under the new one; the other order would search
  // the wrong list.
  Unlink(*w);
  if (!old) DropSurface(child);
  if (newParent) {
    w->style |= WS_CHILD;
    w->style &= ~WS_POPUP;
    w->parent = newParent;
  } else {
    w->style &= ~WS_CHILD;
    w->parent = nullptr;
  }
  Link(*w);
  // A former top-level window answers the desktop, so null remains the sign of failure.
  return old ? old : GetDesktopWindow();
}

HLCSAPI HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
    case GA_ROOT:
      while (w && (w->style & WS_CHILD)) w = Find(w->parent);
      return w ? w->handle : nullptr;
    // Climbs the parents to the root, then follows the owners: a button in a dialog owned by a
    // main window answers the main window.
    case GA_ROOTOWNER: {
      while (w && (w->style & WS_CHILD)) w = Find(w->parent);
      while (w && w->owner) w = Find(w->owner);
      return w ? w->handle : nullptr;
    }
    default:
      return nullptr;
  }
}

HLCSAPI HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  auto& list = SiblingsOf(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  // Happens for a child whose parent is gone; past this point the list is not empty, so front and
  // back are valid.
  if (it == list.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HLCSAPI HWND WINAPI GetTopWindow(HWND hwnd) {
  Guard g(S().mu);
  // Null asks for the top of the top-level windows.
  if (!hwnd) return S().topLevel.empty() ? nullptr : S().topLevel.front();
  return GetWindow(hwnd, GW_CHILD);
}

// Child windows at every depth, each before its own children; the list is taken first so that
// the callback may destroy windows.
HLCSAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    Guard g(S().mu);
    std::vector<HWND> stack;
    auto p = Find(parent);
    if (!p) return FALSE;
    auto add = [&](const std::vector<HWND>& kids) {
      // Pushed in reverse so that the top child is popped first. For children A and B, where A
      // holds C, the order is A, C, B.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    };
    add(p->children);
    while (!stack.empty()) {
      HWND h = stack.back();
      stack.pop_back();
      all.push_back(h);
      if (auto c = Find(h)) add(c->children);
    }
  }
  // The callback runs without the lock, and windows that went away since the list was taken are
  // skipped.
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}

HLCSAPI BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    Guard g(S().mu);
    // Copied so that the callback runs without the lock and may create or destroy windows.
    all = S().topLevel;
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}

HLCSAPI BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    Guard g(S().mu);
    for (HWND h : S().topLevel)
      if (auto w = Find(h); w && w->thread == threadId) all.push_back(h);
  }
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, lParam)) break;
  return TRUE;
}

HLCSAPI HWND WINAPI FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  Guard g(S().mu);
  const std::vector<HWND>* list = &S().topLevel;
  if (parent && parent != GetDesktopWindow()) {
    auto p = FindOrFail(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  auto it = list->begin();
  // The search starts behind this sibling, so passing each result back in walks all matches. A
  // handle that is not in the list ends the search.
  if (childAfter) {
    it = std::find(list->begin(), list->end(), childAfter);
    if (it == list->end()) return nullptr;
    ++it;
  }
  for (; it != list->end(); ++it) {
    auto w = Find(*it);
    if (!w) continue;
    if (className) {
      bool match = IS_INTRESOURCE(className) ? w->cls->atom == LOWORD(reinterpret_cast<ULONG_PTR>(className))
                                             : EqualNoCase(w->cls->name, className);
      if (!match) continue;
    }
    // The stored text is compared, case included. No WM_GETTEXT is sent, so the lock can be held
    // throughout.
    if (windowName && w->text != windowName) continue;
    return *it;
  }
  // No match is not an error; clearing the code lets the caller tell it from a gone parent.
  SetLastError(ERROR_SUCCESS);
  return nullptr;
}

HLCSAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

HLCSAPI DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  // The store lives in this process, so its windows all share the process id.
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

HLCSAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Goes through LONG to keep the sign: WS_POPUP (0x80000000) comes out negative in a wider
    // LONG_PTR too.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default:
      // Other indices are byte offsets into the extra bytes; an unknown negative one fails there
      // with ERROR_INVALID_INDEX.
      return ExtraValue<LONG_PTR>(*w, index, nullptr);
  }
}

HLCSAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    // The window learns of the change: WM_STYLECHANGING may adjust it, WM_STYLECHANGED follows.
    struct {
      DWORD oldStyle, newStyle;
    } ss;
    {
      // The lock is held only to copy the old style and released before the procedure runs.
      Guard g(S().mu);
      ss.oldStyle = index == GWL_STYLE ? w->style : w->exStyle;
    }
    ss.newStyle = DWORD(value);
    // The handler gets a pointer to ss, so what it leaves in newStyle is what gets stored below.
    Send(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
    {
      Guard g(S().mu);
      if (index == GWL_STYLE) {
        // Visibility is kept: ShowWindow changes it.
        w->style = (ss.newStyle & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
      } else {
        w->exStyle = ss.newStyle;
      }
      // A new style can change the frame's widths, so the client area is worked out again while
      // the outer rectangle stays.
      RECT in = NonClientInsets(w->style, w->exStyle);
      LONG cx = w->rect.right - w->rect.left, cy = w->rect.bottom - w->rect.top;
      w->client = {in.left, in.top, std::max<LONG>(in.left, cx - in.right), std::max<LONG>(in.top, cy - in.bottom)};
    }
    Send(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
    return LONG_PTR(LONG(ss.oldStyle));
  }
  // These indices send no message, so one lock covers both reading the old value and storing the
  // new one.
  Guard g(S().mu);
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(w->owner);
      if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      return ExtraValue<LONG_PTR>(*w, index, &value);
  }
}

HLCSAPI LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
  // Offsets are read as LONG here. The call below would ask for a whole LONG_PTR, which may not
  // fit where a LONG in the last bytes does.
  if (index >= 0) {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    return ExtraValue<LONG>(*w, index, nullptr);
  }
  return LONG(GetWindowLongPtrW(hwnd, index));
}

HLCSAPI LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Writes only the width of a LONG, so the bytes behind it keep their values.
  if (index >= 0) {
    Guard g(S().mu);
    auto w = FindOrFail(hwnd);
    if (!w) return 0;
    return ExtraValue<LONG>(*w, index, &value);
  }
  return LONG(SetWindowLongPtrW(hwnd, index, value));
}

HLCSAPI int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int max) {
  if (!text || max <= 0) return 0;
  // Cleared first, so a gone window or a procedure that writes nothing leaves an empty string.
  text[0] = 0;
  if (!FindOrFail(hwnd)) return 0;
  // Asked by message, so a window procedure can supply its own text; FindWindowExW looks at the
  // stored text instead.
  return int(Send(hwnd, WM_GETTEXT, WPARAM(max), reinterpret_cast<LPARAM>(text)));
}

HLCSAPI int WINAPI GetWindowTextLengthW(HWND hwnd) {
  if (!FindOrFail(hwnd)) return 0;
  return int(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

HLCSAPI BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!FindOrFail(hwnd)) return FALSE;
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

HLCSAPI int WINAPI GetDlgCtrlID(HWND hwnd) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  return w && (w->style & WS_CHILD) ? int(w->id) : 0;
}

HLCSAPI BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w || !name) return FALSE;
  // An existing name is overwritten. Only the handle is stored, and nothing behind it is freed.
  w->props[NameText(name)] = data;
  return TRUE;
}

HLCSAPI HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
  Guard g(S().mu);
  // Find rather than FindOrFail: a gone window answers null without setting the last error.
  auto w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(NameText(name));
  return it == w->props.end() ? nullptr : it->second;
}

HLCSAPI HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(NameText(name));
  if (it == w->props.end()) return nullptr;
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

HLCSAPI BOOL WINAPI IsWindowVisible(HWND hwnd) { return IsReallyVisible(hwnd); }

HLCSAPI BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Guard g(S().mu);
  auto w = Find(hwnd);
  // Looks at the window's own style only; a disabled parent does not count, whereas
  // IsWindowVisible does ask the ancestors.
  return w && !(w->style & WS_DISABLED);
}

HLCSAPI BOOL WINAPI IsWindowUnicode(HWND hwnd) { return IsWindow(hwnd); }

// EnableWindow - answers whether the window was disabled before. A window being disabled loses
// the focus and the capture (WM_CANCELMODE), then WM_ENABLE tells it of the change.
HLCSAPI BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    Guard g(S().mu);
    wasDisabled = (w->style & WS_DISABLED) != 0;
  }
  // When the state already matches, neither branch runs and no WM_ENABLE is sent.
  if (enable && wasDisabled) {
    {
      Guard g(S().mu);
      w->style &= ~WS_DISABLED;
    }
    Send(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Sent before the style changes, so the window can end its modes while it is still enabled.
    Send(hwnd, WM_CANCELMODE, 0, 0);
    {
      Guard g(S().mu);
      w->style |= WS_DISABLED;
    }
    HWND focus = GetFocus();
    // Focus on a descendant counts too, since it sits inside the disabled window.
    if (focus == hwnd || IsChild(hwnd, focus)) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
    Send(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

// ShowWindow - answers whether the window was visible before. Showing invalidates the window
// and its visible children; hiding invalidates the area it covered in its parent and moves the
// focus out of it.
HLCSAPI BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  auto w = FindOrFail(hwnd);
  if (!w) return FALSE;
  bool wasVisible;
  {
    Guard g(S().mu);
    wasVisible = (w->style & WS_VISIBLE) != 0;
  }
  // SW_MINIMIZE is handled as hiding.
  bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
  // Nothing changes here, so no message is sent; a top-level window shown again is still activated
  // unless the command forbids it.
  if (show == wasVisible) {
    if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && !(w->style & WS_CHILD)) SetActiveWindow(hwnd);
    return wasVisible;
  }
  UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  if ((w->style & WS_CHILD) || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_HIDE) flags |= SWP_NOACTIVATE;
  // Goes out before SetWindowPos changes the visibility, so the handler still sees the old state.
  Send(hwnd, WM_SHOWWINDOW, show, 0);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
  if (show && !(flags & SWP_NOACTIVATE)) SetActiveWindow(hwnd);
  return wasVisible;
}

HLCSAPI HWND WINAPI GetDesktopWindow(void) {
  // Only the address matters: it gives a fixed handle that is not null. It is not entered in the
  // store, so callers compare against it instead of looking it up.
  static int desktop;
  return reinterpret_cast<HWND>(&desktop);
}
