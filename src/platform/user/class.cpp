// Window classes: the system classes, registration by modules, class data and lookups.
#include <algorithm>
#include <cstring>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

// The atom of the dialog class, which templates and FindWindow name as MAKEINTATOM(0x8002).
constexpr ATOM kDialogAtom = 0x8002;

// Keeps the table of window classes in the shared store. EnsureSystemClasses fills in the built-in
// controls and the dialog class once, RegisterClassExW adds the classes of modules, and FindClass
// picks the one that a name means for a module. Windows point to their class object, so changes
// through SetClassLongPtrW are seen by all windows that share it, and a class in use cannot be
// unregistered. The table is read and changed under the store's lock, which must be recursive
// because some functions take it again while holding it.
struct SystemClass {
  const char16_t* name;
  UINT style;
  WNDPROC proc;
  int wndExtra;
  LPCWSTR cursor;
};

// Atoms of class names: one per name, case folded.
ATOM AtomFor(std::u16string_view name) {
  // The caller holds the lock. Nothing is stored here: the name keeps its atom through the class
  // that the caller adds next. Two modules registering "Pane" and "PANE" share one atom while
  // either class exists.
  Store& s = S();
  std::u16string low = Lower(name);
  if (low == u"#32770") return kDialogAtom;
  for (const auto& c : s.classes)
    if (Lower(c->name) == low) return c->atom;
  return s.nextAtom++;
}

bool Matches(const WindowClass& c, LPCWSTR name) {
  // A name below 0x10000 is an atom, not a pointer, and must not be read as a string.
  if (IS_INTRESOURCE(name)) return c.atom == LOWORD(reinterpret_cast<ULONG_PTR>(name));
  return EqualNoCase(c.name, name);
}

void Fill(const WindowClass& c, WNDCLASSEXW& wc) {
  wc.cbSize = sizeof(WNDCLASSEXW);
  wc.style = c.style;
  wc.lpfnWndProc = c.proc;
  wc.cbClsExtra = c.clsExtra;
  wc.cbWndExtra = c.wndExtra;
  wc.hInstance = c.instance;
  wc.hIcon = c.icon;
  wc.hCursor = c.cursor;
  wc.hbrBackground = c.background;
  wc.lpszMenuName = c.menuName;
  // The class and menu names point into the class object, so they are good only as long as that
  // object lives.
  wc.lpszClassName = c.name.c_str();
  wc.hIconSm = c.iconSm;
}

}  // namespace

void EnsureSystemClasses() {
  static std::once_flag once;
  // Later callers, also on other threads, wait until the table is complete. The store's lock is
  // taken only inside.
  std::call_once(once, [] {
    const SystemClass table[] = {
        {u"Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ButtonProc, 0, IDC_ARROW},
        {u"Edit", CS_DBLCLKS | CS_PARENTDC, EditProc, 0, IDC_IBEAM},
        {u"Static", CS_DBLCLKS | CS_PARENTDC, StaticProc, 0, IDC_ARROW},
        {u"ListBox", CS_DBLCLKS | CS_PARENTDC, ListBoxProc, 0, IDC_ARROW},
        {u"ComboBox", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ComboBoxProc, 0, IDC_ARROW},
        {u"ScrollBar", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, ScrollBarProc, 0, IDC_ARROW},
        {u"#32770", CS_DBLCLKS | CS_SAVEBITS, DialogClassProc, DLGWINDOWEXTRA, IDC_ARROW},
        {u"SysTabControl32", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, TabControlProc, 0, IDC_ARROW},
        {u"SysTreeView32", CS_DBLCLKS, TreeViewProc, 0, IDC_ARROW},
        {u"SysListView32", CS_DBLCLKS, ListViewProc, 0, IDC_ARROW},
        {u"msctls_trackbar32", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, TrackbarProc, 0, IDC_ARROW},
    };
    Store& s = S();
    Guard g(s.mu);
    for (const SystemClass& sc : table) {
      auto c = std::make_shared<WindowClass>();
      c->name = sc.name;
      // Taken before the class joins the list, so AtomFor compares only with the earlier ones.
      c->atom = AtomFor(sc.name);
      c->style = sc.style | CS_GLOBALCLASS;
      c->proc = sc.proc;
      c->wndExtra = sc.wndExtra;
      c->cursor = LoadCursorW(nullptr, sc.cursor);
      c->system = true;
      s.classes.push_back(c);
    }
  });
}

// FindClass - a class registered by the module, else a global class, else a system class.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance) {
  if (!name) return nullptr;
  Store& s = S();
  Guard g(s.mu);
  // One pass per rank, so order of registration does not matter across ranks: a module's own
  // "Button" is found in pass 0 for that module, while another module reaches the system one in
  // pass 2.
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& c : s.classes) {
      bool fits = pass == 0 ? (!c->system && !(c->style & CS_GLOBALCLASS) && c->instance == instance)
                : pass == 1 ? (!c->system && (c->style & CS_GLOBALCLASS))
                            : c->system;
      if (fits && Matches(*c, name)) return c;
    }
  }
  return nullptr;
}

}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbClsExtra < 0 ||
      wc->cbWndExtra < 0 || wc->cbClsExtra > 40000 || wc->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The system names must be in the table before AtomFor runs, so that a module's own "Edit" gets
  // the same atom as the system class.
  EnsureSystemClasses();
  Store& s = S();
  Guard g(s.mu);
  for (const auto& c : s.classes) {
    // System classes do not count as duplicates; a module may register its own class under their
    // names.
    if (c->system || !Matches(*c, wc->lpszClassName)) continue;
    // Two modules can each hold a local "Pane", but a name already held by a global class is
    // refused to all.
    if ((c->style & CS_GLOBALCLASS) || c->instance == wc->hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // Tested after the duplicates, so an atom of an existing class reports that it exists; any other
  // atom gives no name to register.
  if (IS_INTRESOURCE(wc->lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = AtomFor(c->name);
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->clsExtra = wc->cbClsExtra;
  c->wndExtra = wc->cbWndExtra;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->iconSm = wc->hIconSm;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menuText = wc->lpszMenuName;
    // menuName points into the object's own copy, as the caller's string may go away after the
    // call. menuText must be set first and not change later. A resource id has no string and is
    // kept as it is.
    c->menuName = c->menuText.c_str();
  } else {
    c->menuName = wc->lpszMenuName;
  }
  c->extra.assign(size_t(c->clsExtra), 0);
  s.classes.push_back(c);
  return c->atom;
}

HLCSAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The old structure has no small icon, so hIconSm is null; the checks are left to
  // RegisterClassExW.
  WNDCLASSEXW ex{sizeof ex, wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance, wc->hIcon,
                 wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return RegisterClassExW(&ex);
}

HLCSAPI BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  Store& s = S();
  Guard g(s.mu);
  for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
    const auto& c = *it;
    if (c->system || !Matches(*c, className) || (!(c->style & CS_GLOBALCLASS) && c->instance != instance)) continue;
    // Windows are compared by class object, not by name, so a window of another module's class
    // with the same name does not block this one.
    for (const auto& [h, w] : s.windows)
      if (w->cls == c) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
      }
    s.classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

HLCSAPI BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW wc) {
  EnsureSystemClasses();
  if (!wc || !className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto c = FindClass(className, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  Fill(*c, *wc);
  // The atom serves as the true value.
  return c->atom;
}

HLCSAPI BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW wc) {
  // The extended call fills a local structure, and *wc is written only on success.
  WNDCLASSEXW ex{};
  BOOL ok = GetClassInfoExW(instance, className, &ex);
  if (ok && wc)
    *wc = {ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
           ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return ok;
}

HLCSAPI int WINAPI GetClassNameW(HWND hwnd, LPWSTR name, int max) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  return CopyOut(w->cls->name, name, max);
}

HLCSAPI ULONG_PTR WINAPI GetClassLongPtrW(HWND hwnd, int index) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  const WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c.menuName);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.wndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
      // The named indexes are negative, so an index from 0 is a byte offset into the class's extra
      // bytes. With 12 extra bytes and 8-byte values, offset 4 fits (4 + 8 = 12) and 5 does not.
      if (index < 0 || size_t(index) + sizeof(ULONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      ULONG_PTR v;
      // Copied bytewise because the offset need not be aligned.
      std::memcpy(&v, c.extra.data() + index, sizeof v);
      return v;
  }
}

HLCSAPI ULONG_PTR WINAPI SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Guard g(S().mu);
  auto w = FindOrFail(hwnd);
  if (!w) return 0;
  // Read before the switch overwrites it. This call takes the store's lock a second time.
  ULONG_PTR old = GetClassLongPtrW(hwnd, index);
  WindowClass& c = *w->cls;
  switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = UINT(value); break;
    // Indexes without a case above, such as GCLP_MENUNAME or GCW_ATOM, are negative and end here
    // as invalid: they can be read but not set.
    default:
      if (index < 0 || size_t(index) + sizeof(LONG_PTR) > c.extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
      }
      std::memcpy(c.extra.data() + index, &value, sizeof value);
  }
  return old;
}

// Calls the procedure directly on the calling thread, without the queue; a null procedure gives 0.
HLCSAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}
