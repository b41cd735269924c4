// Visual styles: theme data of a control class, its parts drawn as gradients, whether styles are on; and the
// version the common controls answer (6.0, the themed ones).
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "internal/machine.h"
#include "win/windows.h"

namespace {

// Theme handles are pointers to small heap records, and one locked set decides which of them are
// valid. Opening matches a list of class names against the part table and adds a record; drawing
// looks the handle up, finds the row for its class and part, and fills a vertical gradient with an
// optional border; closing frees the record. A machine setting tells whether styles are on, and it
// gates opening but not drawing.
constexpr COLORREF kNoBorder = CLR_INVALID;

struct ThemePart {
  const char16_t* cls;
  int part;
  COLORREF top, bottom, border;
};
constexpr ThemePart kParts[] = {
#define THEME_PART(cls, part, top, bottom, border) {cls, part, top, bottom, border},
#include "user/theme_parts.def"
#undef THEME_PART
};

constexpr HRESULT kInvalidHandle = HRESULT(0x80070006L);  // E_HANDLE
constexpr DWORD kCommonControlsMajor = 6, kCommonControlsMinor = 0, kCommonControlsBuild = 19041;

// Open theme data: the class it was opened for.
struct ThemeData {
  const char16_t* cls;
};
struct Themes {
  std::mutex mu;
  std::set<ThemeData*> open;
};
Themes& Open() {
  static Themes* t = new Themes;  // kept for the process
  return *t;
}

// Case is ignored, so "button" finds a table entry "Button".
bool SameName(const std::u16string& a, const char16_t* b) {
  return lstrcmpiW(reinterpret_cast<LPCWSTR>(a.c_str()), reinterpret_cast<LPCWSTR>(b)) == 0;
}

// The class of the table a name of the list gives, or none.
const char16_t* KnownClass(const std::u16string& name) {
  for (const ThemePart& p : kParts)
    if (SameName(name, p.cls)) return p.cls;
  return nullptr;
}

// Takes theme data out of the open set (close) or checks it is there.
bool IsOpen(HTHEME theme, bool close) {
  Themes& t = Open();
  std::lock_guard<std::mutex> hold(t.mu);
  // The pointer is only compared here and read after the set confirms it, so a stale or foreign
  // handle just answers false.
  auto it = t.open.find(static_cast<ThemeData*>(theme));
  if (it == t.open.end()) return false;
  if (close) {
    delete *it;
    t.open.erase(it);
  }
  return true;
}

// GradientFill takes 16-bit channels with the value in the high byte: 0x80 becomes 0x8000.
COLOR16 Channel(BYTE v) { return COLOR16(v << 8); }

}  // namespace

HLCSAPI BOOL WINAPI IsThemeActive(void) { return hlcs::MachineInt("theme.active") ? TRUE : FALSE; }
HLCSAPI BOOL WINAPI IsAppThemed(void) { return IsThemeActive(); }

HLCSAPI HTHEME WINAPI OpenThemeData(HWND hwnd, LPCWSTR classList) {
  if (!classList || (hwnd && !IsWindow(hwnd))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsThemeActive()) return nullptr;
  const std::u16string list(reinterpret_cast<const char16_t*>(classList));
  size_t at = 0;
  // For "Scroll;Button" (13 characters) the names start at 0 and 7, then at becomes 14 and the
  // loop ends. The first known name wins.
  while (at <= list.size()) {
    size_t end = list.find(u';', at);
    if (end == std::u16string::npos) end = list.size();
    std::u16string name = list.substr(at, end - at);
    // A blank name becomes empty here; the next line then gets npos + 1 = 0 and erases nothing.
    name.erase(0, name.find_first_not_of(u' '));
    name.erase(name.find_last_not_of(u' ') + 1);
    if (const char16_t* cls = KnownClass(name)) {
      auto data = std::make_unique<ThemeData>(ThemeData{cls});
      Themes& t = Open();
      std::lock_guard<std::mutex> hold(t.mu);
      // Inserted before release, so the record is still freed if the insertion throws.
      t.open.insert(data.get());
      return static_cast<HTHEME>(data.release());
    }
    at = end + 1;
  }
  SetLastError(ERROR_NOT_FOUND);
  return nullptr;
}

HLCSAPI HRESULT WINAPI CloseThemeData(HTHEME theme) { return IsOpen(theme, true) ? S_OK : kInvalidHandle; }

HLCSAPI HRESULT WINAPI DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect,
                                           const RECT* clip) {
  (void)state;  // every state of a part is drawn alike
  if (!rect || !hdc) return E_INVALIDARG;
  const char16_t* cls = nullptr;
  {
    // The class is copied out under the lock, so drawing goes on without it even if another thread
    // closes the theme.
    Themes& t = Open();
    std::lock_guard<std::mutex> hold(t.mu);
    auto it = t.open.find(static_cast<ThemeData*>(theme));
    if (it == t.open.end()) return kInvalidHandle;
    cls = (*it)->cls;
  }
  const ThemePart* row = nullptr;
  for (const ThemePart& p : kParts)
    if (p.cls == cls && p.part == part) row = &p;
  if (!row) return E_INVALIDARG;
  // An empty rectangle counts as success, but only once handle and part have been checked.
  if (rect->left >= rect->right || rect->top >= rect->bottom) return S_OK;
  // RestoreDC undoes the clipping below, so the caller's DC keeps its own clip region.
  const int saved = SaveDC(hdc);
  if (!saved) return E_FAIL;
  if (clip) IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
  TRIVERTEX ends[2] = {
      {rect->left, rect->top, Channel(GetRValue(row->top)), Channel(GetGValue(row->top)), Channel(GetBValue(row->top)), 0},
      {rect->right, rect->bottom, Channel(GetRValue(row->bottom)), Channel(GetGValue(row->bottom)),
       Channel(GetBValue(row->bottom)), 0}};
  GRADIENT_RECT mesh{0, 1};
  BOOL ok = GradientFill(hdc, ends, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
  if (ok && row->border != kNoBorder) {
    HBRUSH brush = CreateSolidBrush(row->border);
    ok = brush && FrameRect(hdc, rect, brush);
    if (brush) DeleteObject(brush);
  }
  RestoreDC(hdc, saved);
  return ok ? S_OK : E_FAIL;
}

// Every window draws alike whatever theme it is given.
HLCSAPI HRESULT WINAPI SetWindowTheme(HWND hwnd, LPCWSTR, LPCWSTR) { return IsWindow(hwnd) ? S_OK : E_INVALIDARG; }

HLCSAPI HRESULT WINAPI DllGetVersion(DLLVERSIONINFO* info) {
  // A larger structure passes too, but only the base fields are filled.
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  info->dwMajorVersion = kCommonControlsMajor;
  info->dwMinorVersion = kCommonControlsMinor;
  info->dwBuildNumber = kCommonControlsBuild;
  info->dwPlatformID = DLLVER_PLATFORM_NT;
  return S_OK;
}
