// The taskbar window "Shell_TrayWnd" that tests place on the screen.
#include <mutex>

#include "hlcs/user_test.h"
#include "user/user_internal.h"

namespace {

// One call keeps a single popup of this class: the first rectangle creates it, later ones move it,
// and null destroys it. The handle stays in g_taskbar between calls, and g_lock is held for the
// whole call, window messages included.
constexpr char16_t kTaskbarClass[] = u"Shell_TrayWnd";

std::mutex g_lock;
HWND g_taskbar = nullptr;

}  // namespace

HLCSAPI HWND HlcsSetTaskbarRect(const RECT* rect) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!rect) {
    if (g_taskbar && IsWindow(g_taskbar)) DestroyWindow(g_taskbar);
    g_taskbar = nullptr;
    return nullptr;
  }
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // A window destroyed elsewhere fails IsWindow, so a new one is created below.
  if (g_taskbar && IsWindow(g_taskbar)) {
    MoveWindow(g_taskbar, rect->left, rect->top, width, height, FALSE);
    return g_taskbar;
  }
  // Registered once per process; a failed registration stays zero.
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = reinterpret_cast<LPCWSTR>(kTaskbarClass);
    return RegisterClassExW(&wc);
  }();
  if (!registered) return nullptr;
  g_taskbar = CreateWindowExW(WS_EX_TOOLWINDOW, reinterpret_cast<LPCWSTR>(kTaskbarClass), nullptr, WS_POPUP,
                              rect->left, rect->top, width, height, nullptr, nullptr, nullptr, nullptr);
  return g_taskbar;
}
