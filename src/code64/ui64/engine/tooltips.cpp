// The pages' own tooltips, the restriction-information icons and the character filter of unit edits.
#include "engine/tooltips.h"

#include <algorithm>
#include <string>

#include "engine/control_dispatch.h"
#include "engine/page_hooks.h"
#include "engine/page_tables.h"
#include "engine/presets.h"
#include "pictures/pictures.h"
#include "record/features.h"
#include "rules/display_strings.h"
#include "rules/predicates.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "setup/control_values.h"
#include "storage/identity.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Builds the text popups a page shows for its controls, runs the restriction-information icons and
// filters the characters of unit edits. ShowTooltip picks the text, creates a hidden popup and
// starts a timer on the page window; OnTooltipTimer shows the popup if the pointer still rests on
// the target, and TooltipWndProc hands painting to PaintTooltip. These share the tooltip fields of
// PageEngineState: a nonzero tooltipTimer means pending, a window with a zero timer means the
// delay has run out. The icons are subclassed through SetInfoIconProcedure, and their procedure
// draws them and opens a message box.
constexpr uint16_t kPreviewPrinter = 2067, kPreviewExtensions = 3203;
constexpr int kTextChars = 1025;
// The extra size covers the popup's border and the margin on both sides: one pixel of border and 2
// of margin, twice, make 6, so the height fits exactly and the width has 2 pixels to spare.
constexpr int kExtraWidth = 8, kExtraHeight = 6, kMargin = 2;
constexpr int kEdgeX = 16, kEdgeY = 12;
constexpr uint16_t kInfoPicture = 7006;
constexpr int kLockFeatureGroup = 2;
// DT_NOPREFIX keeps an ampersand as a character instead of underlining the next one.
constexpr UINT kTooltipTextFlags = DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS;

bool IsComboKind(const UiControl* c) { return c->kind == ControlKind::ComboBox || c->kind == ControlKind::OwnerCombo; }
// The kinds whose tooltip target is the dropped list while it is down.
bool HasDropList(const UiControl* c) { return IsComboKind(c) || c->kind == ControlKind::Spare45; }

// The text's extent: the widest line, and one line's height times the lines (split at line feeds).
SIZE MeasureLines(HDC dc, const std::u16string& text) {
  SIZE total{0, 0};
  size_t start = 0;
  int lines = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    const size_t stop = end == std::u16string::npos ? text.size() : end;
    size_t length = stop - start;
    // The carriage return of a CR LF pair is left out, so it adds no width.
    if (length && text[start + length - 1] == u'\r') --length;
    SIZE line{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.c_str() + start), static_cast<int>(length), &line);
    // An empty line measures zero high, so the letter M stands in for it; its width then counts
    // too. A text that ends in a line feed counts one more, empty line.
    if (!line.cy) GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(u"M"), 1, &line);
    total.cx = std::max(total.cx, line.cx);
    total.cy = std::max<LONG>(total.cy, line.cy);
    ++lines;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  // Every line gets the height of the tallest: three lines of at most 13 pixels give 39.
  total.cy *= lines;
  return total;
}

std::u16string ResourceText(SettingsSession* s, uint16_t id) {
  char16_t text[kTextChars] = {};
  LoadDisplayString(s, id, text, kTextChars);
  return text;
}

// A combo entry's text: its picture's text when the bitmap table names one, else its own.
std::u16string ComboItemText(SettingsSession* s, const UiControl* c, int item) {
  // CB_GETITEMDATA answers -1 (CB_ERR) for an entry that does not exist; such an entry skips the
  // picture lookup.
  const auto data = SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
  if (data != -1) {
    if (const uint16_t id = GetControlBitmapTextId(c, static_cast<uint16_t>(data))) return ResourceText(s, id);
  }
  const LRESULT length = SendMessageW(c->window, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
  // CB_GETLBTEXT takes no buffer size, so the length is asked first and a text that would not fit
  // with its terminator gives no tooltip.
  if (length <= 0 || length >= kTextChars) return u"";
  char16_t text[kTextChars] = {};
  SendMessageW(c->window, CB_GETLBTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text));
  return text;
}

// The hovered cell of a preset icon list: its entry's comment, the point moved to the cell's centre.
std::u16string PresetCellText(SettingsSession* s, const UiControl* c, HWND window, int* x, int* y) {
  // Works in the client coordinates of the page window, as x and y do. The point is moved after
  // ShowTooltip has taken its key from the pointer, so the key still follows the real position.
  uint16_t cellWidth = 0, cellHeight = 0;
  if (!FindControlImageSize(c->controlId, &cellWidth, &cellHeight) || !cellWidth || !cellHeight) return u"";
  RECT r;
  GetWindowRect(c->window, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  // One row of cells is tested; the right side needs no test here because the index is checked
  // against the entry count below.
  if (*x < r.left || *y < r.top || *y >= r.top + cellHeight) return u"";
  const int column = (*x - r.left) / cellWidth;
  // The first visible entry is added for a scrolled list. With cells 40 wide, a pointer 95 pixels
  // from the left is in column 2; with top index 3 that is entry 5, and x moves to 2 * 40 + 20 =
  // 100 from the left.
  const int index = column + static_cast<int>(SendMessageW(c->window, LB_GETTOPINDEX, 0, 0));
  if (index >= static_cast<int>(SendMessageW(c->window, LB_GETCOUNT, 0, 0))) return u"";
  *x = r.left + column * cellWidth + cellWidth / 2;
  *y = r.top + cellHeight / 2;
  char16_t text[kTextChars] = {};
  GetPresetText(s, c->window, index, kPresetPartComment, text);
  // The two-character sequence backslash n breaks a line.
  std::u16string out;
  for (const char16_t* p = text; *p; ++p) {
    // Reading p[1] stays inside the text, since at the last character it is the terminator. The
    // extra step skips the n.
    if (p[0] == u'\\' && p[1] == u'n') {
      out += u"\r\n";
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The usable area: the screen less the taskbar's side.
RECT UsableArea() {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND taskbar = FindWindowW(reinterpret_cast<LPCWSTR>(u"Shell_TrayWnd"), nullptr);
  RECT bar;
  // Without a taskbar the whole primary screen is usable.
  if (!taskbar || !GetWindowRect(taskbar, &bar)) return area;
  const int midX = (area.left + area.right) / 2, midY = (area.top + area.bottom) / 2;
  // A bar at least as wide as it is high lies along the top or bottom, and its middle decides
  // which. On a 1920 by 1080 screen a bar from y 1040 to 1080 has its middle at 1060, below 540,
  // so the area ends at 1040.
  if (bar.right - bar.left >= bar.bottom - bar.top) {
    if ((bar.top + bar.bottom) / 2 < midY) area.top = std::max(area.top, bar.bottom);
    else area.bottom = std::min(area.bottom, bar.top);
  } else {
    if ((bar.left + bar.right) / 2 >= midX) area.right = std::min(area.right, bar.left);
    else area.left = std::max(area.left, bar.right);
  }
  return area;
}

WNDPROC g_popupProcedure = nullptr;  // the STATIC procedure the popups had (it keeps their font)

// The popup paints as PaintTooltip does whenever it is painted.
LRESULT CALLBACK TooltipWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* s = reinterpret_cast<SettingsSession*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_PAINT && s) {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint mark the window as painted; without them Windows would keep sending
    // WM_PAINT, because PaintTooltip draws through GetDC.
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    PaintTooltip(s);
    return 0;
  }
  // Reports the background as erased, since PaintTooltip fills the whole client area itself.
  if (message == WM_ERASEBKGND) return 1;
  return g_popupProcedure ? CallWindowProcW(g_popupProcedure, window, message, w, l)
                          : DefWindowProcW(window, message, w, l);
}

// Ends the tooltip in either state, pending or past its delay, and clears the record. It does
// nothing visible when there is no tooltip, so callers need not check.
void DestroyTooltip(PageEngineState* engine) {
  // Both states are read before the fields they depend on are cleared.
  const bool pending = engine->tooltipTimer != 0;
  const bool shown = engine->tooltipWindow && !pending;
  if (pending && engine->tooltipPage) KillTimer(engine->tooltipPage, kTooltipTimerId);
  engine->tooltipTimer = 0;
  if (engine->tooltipWindow) DestroyWindow(engine->tooltipWindow);
  engine->tooltipWindow = nullptr;
  engine->tooltipControlId = 0;
  engine->tooltipItem = 0;
  // Once the delay has run out the popup may have covered part of the page, so the page is told to
  // paint; a pending popup was never visible.
  if (shown && engine->tooltipPage) PostMessageW(engine->tooltipPage, WM_PAINT, 0, 0);
  engine->tooltipTarget = nullptr;
  engine->tooltipPage = nullptr;
}

WNDPROC g_staticProcedure = nullptr;  // the procedure every icon had before (all share one class)
HWND g_focusedIcon = nullptr;         // the icon that took the focus last, until it paints its focus frame

LRESULT PassToStatic(HWND window, UINT message, WPARAM w, LPARAM l) {
  return g_staticProcedure ? CallWindowProcW(g_staticProcedure, window, message, w, l)
                           : DefWindowProcW(window, message, w, l);
}

// The information box of an icon's control: its lock text while the administrator's lock explains it.
void ShowIconInformation(SettingsSession* s, HWND icon, const UiControl* c) {
  // The lock text needs the feature to be available and, besides, either the control's lowest mark
  // bit or a restriction icon; otherwise the ordinary information text is shown.
  const bool locked = IsFeatureAvailable(s, kLockFeatureGroup, 0) &&
                      ((c->marks & 1) || ControlHasRestrictionIcon(s, c));
  const uint16_t id = locked ? c->lockTextId : c->infoTextId;
  const std::u16string text = ResourceText(s, id);
  const char16_t* caption = GetPrinterName(s);
  // An empty caption replaces a null one, for which MessageBox would show its own default title.
  MessageBoxW(icon, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption ? caption : u""),
              MB_ICONINFORMATION);
}

}  // namespace

void UpdateTooltip(SettingsSession* s, UiControl* c, HWND window, int x, int y) { ShowTooltip(s, c, window, x, y, -1); }

// Replaces the current tooltip unless the same control and key are already recorded. The text
// comes from the first source that applies: the given combo entry, the control's own tooltip id,
// the combo's selected entry, or the preset cell under the pointer.
void ShowTooltip(SettingsSession* s, UiControl* c, HWND window, int x, int y, int item) {
  PageEngineState* engine = Engine(s);
  if (!engine) return;
  const bool combo = c && IsComboKind(c);
  // The key tells whether the pointer moved to something new: the entry for a combo item, y for
  // the two preview controls, else x. An unchanged key leaves the popup and its delay as they are.
  int key = x;
  if (combo && item >= 0) key = item;
  else if (c && (c->controlId == kPreviewPrinter || c->controlId == kPreviewExtensions)) key = y;
  if (c && engine->tooltipWindow && engine->tooltipControlId == c->controlId && engine->tooltipItem == key) return;
  // With no control under the pointer a pending tooltip is left alone; OnTooltipTimer checks the
  // pointer itself before showing it.
  if (!c && engine->tooltipTimer) return;
  // The old popup goes before the checks below, so moving to a control without text also removes
  // it.
  DestroyTooltip(engine);
  if (!c || !c->window || !window) return;

  std::u16string text;
  if (combo && item >= 0) {
    text = ComboItemText(s, c, item);
  } else if (c->tooltipId) {
    text = ResourceText(s, c->tooltipId);
  } else if (combo) {
    const int selected = static_cast<int>(SendMessageW(c->window, CB_GETCURSEL, 0, 0));
    if (selected >= 0) text = ComboItemText(s, c, selected);
  } else if (c->kind == ControlKind::PresetList) {
    text = PresetCellText(s, c, window, &x, &y);
  }
  if (text.empty()) return;

  HFONT font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  HDC screen = GetDC(nullptr);
  // A memory DC is enough to measure the text in the page's font, which is deselected again before
  // the DC is deleted.
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const SIZE extent = MeasureLines(dc, text);
  if (oldFont) SelectObject(dc, oldFont);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  const int width = extent.cx + kExtraWidth, height = GetTooltipFontHeight(nullptr, extent.cy) + kExtraHeight;

  POINT pt{x, y};
  ClientToScreen(window, &pt);
  const RECT area = UsableArea();
  // A popup that would pass the edge is moved back: with the area ending at 1920, a width of 200
  // and x at 1800, it starts at 1920 - 200 - 16 = 1704. One wider than the area starts near its
  // left edge.
  if (pt.x + width + kEdgeX > area.right) pt.x = std::max<int>(area.right - width - kEdgeX, area.left + kEdgeX);
  if (pt.y + height + kEdgeY > area.bottom) pt.y = std::max<int>(area.bottom - height - kEdgeY, area.top + kEdgeY);

  // Created without WS_VISIBLE, so it stays hidden until the timer. The window text carries the
  // tooltip text to PaintTooltip.
  HWND popup = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), reinterpret_cast<LPCWSTR>(text.c_str()),
                               WS_POPUP | WS_BORDER, pt.x, pt.y, width, height, window, nullptr, LoadResourceDll(s),
                               nullptr);
  if (!popup) return;
  // The session is stored before the procedure is replaced, so TooltipWndProc finds it from its
  // first message on.
  SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TooltipWndProc)));
  if (!g_popupProcedure) g_popupProcedure = previous;
  if (font) SendMessageW(popup, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The record is written once the popup exists; the next ShowTooltip compares with it, and
  // DestroyTooltip needs the page window to stop the timer.
  engine->tooltipWindow = popup;
  engine->tooltipControlId = c->controlId;
  engine->tooltipItem = key;
  engine->tooltipTarget = c->window;
  engine->tooltipPage = window;
  engine->tooltipTimer = SetTimer(window, kTooltipTimerId, kTooltipDelayMs, nullptr);
}

// Reads text and font back from the popup, so it can be called from WM_PAINT as well as directly
// by OnTooltipTimer. It returns quietly when there is no popup.
void PaintTooltip(SettingsSession* s) {
  PageEngineState* engine = Engine(s);
  HWND popup = engine ? engine->tooltipWindow : nullptr;
  if (!popup) return;
  HDC dc = GetDC(popup);
  if (!dc) return;
  RECT r;
  GetClientRect(popup, &r);
  HBRUSH brush = CreateSolidBrush(kTooltipBackground);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  char16_t text[kTextChars] = {};
  GetWindowTextW(popup, reinterpret_cast<LPWSTR>(text), kTextChars);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(popup, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  InflateRect(&r, -kMargin, -kMargin);
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text), -1, &r, kTooltipTextFlags);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColour);
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(popup, dc);
}

int GetTooltipFontHeight(HDC, int height) { return height; }

void OnTooltipTimer(SettingsSession* s, HWND window) {
  PageEngineState* engine = Engine(s);
  if (!engine || !engine->tooltipTimer) return;
  // A Windows timer repeats until it is killed; this one must fire once per tooltip.
  KillTimer(window, kTooltipTimerId);
  engine->tooltipTimer = 0;
  HWND target = engine->tooltipTarget;
  if (!engine->tooltipWindow || !target) return;
  RECT r{};
  GetWindowRect(target, &r);
  UiPage* page = FindPageByWindow(s, window);
  const UiControl* c = page ? ControlOf(page, engine->tooltipControlId) : nullptr;
  // While a list is dropped the pointer is over the list, not the closed control, so the list's
  // screen rectangle is tested instead.
  if (c && HasDropList(c) && SendMessageW(target, CB_GETDROPPEDSTATE, 0, 0))
    SendMessageW(target, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&r));
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND focusParent = GetParent(GetFocus());
  // The focus must be in a window whose parent is the target's parent or grandparent. Otherwise
  // the popup stays hidden, though still recorded, until DestroyTooltip runs.
  const bool related = focusParent && (focusParent == GetParent(target) || focusParent == GetParent(GetParent(target)));
  if (!PtInRect(&r, cursor) || !related) return;
  // Shown without activation, so the focus stays where the user is working.
  ShowWindow(engine->tooltipWindow, SW_SHOWNOACTIVATE);
  PaintTooltip(s);
}

void SetInfoIconProcedure(HWND icon) {
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InfoIconWndProc)));
  // The first icon's procedure is kept and later ones never overwrite it.
  if (!g_staticProcedure) g_staticProcedure = previous;
}

// Messages that arrive before the icon has its control, or the parent its session, go straight to
// the procedure the icon had before.
LRESULT CALLBACK InfoIconWndProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCPAINT) return 0;
  HWND parent = GetParent(window);
  SettingsSession* s = SessionOfDialog(parent);
  auto* c = reinterpret_cast<UiControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  PageEngineState* engine = Engine(s);
  if (!s || !c || !engine) return PassToStatic(window, message, w, l);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      DrawPicture(s, FindPageByWindow(s, parent), c, window, nullptr, PictureId(kInfoPicture), 0, 0);
      // The focus frame is drawn once after the icon takes the focus. DrawFocusRect inverts
      // pixels, so drawing it again over itself would remove it.
      if (g_focusedIcon == window && GetFocus() == window) {
        RECT r;
        GetClientRect(window, &r);
        HDC dc = GetDC(window);
        DrawFocusRect(dc, &r);
        ReleaseDC(window, dc);
        g_focusedIcon = nullptr;
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (message == WM_SETFOCUS) g_focusedIcon = window;
      RECT r;
      GetWindowRect(window, &r);
      // The icon's area is invalidated in the parent and with erasing, so an old focus frame is
      // wiped before the icon is drawn anew.
      MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
      InvalidateRect(parent, &r, TRUE);
      break;
    }
    case WM_NCHITTEST: {
      RECT r;
      GetWindowRect(window, &r);
      // Screen coordinates are negative on a monitor left of or above the primary one, hence the
      // signed casts.
      const POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
      if (!PtInRect(&r, pt)) break;
      // The earlier cursor is saved only when it is not already the hand, so a repeated hit test
      // does not save the hand itself.
      if (engine->handCursor && GetCursor() != engine->handCursor) engine->savedCursor = SetCursor(engine->handCursor);
      // The capture makes moves outside the icon arrive here too, where WM_MOUSEMOVE releases it.
      // HTCLIENT is needed because a static control may answer as transparent and get no mouse
      // messages.
      SetCapture(window);
      return HTCLIENT;
    }
    case WM_MOUSEMOVE: {
      RECT r;
      GetClientRect(window, &r);
      const POINT pt{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
      if (PtInRect(&r, pt)) return 1;
      ReleaseCapture();
      break;
    }
    case WM_LBUTTONDOWN:
      if (engine->handCursor && GetCursor() == engine->handCursor) SetCursor(engine->pressedHandCursor);
      break;
    case WM_LBUTTONUP:
    case WM_KEYUP:
      // Of the keys only the space bar acts like a click.
      if (message == WM_KEYUP && w != VK_SPACE) break;
      if (engine->pressedHandCursor && GetCursor() == engine->pressedHandCursor) SetCursor(engine->handCursor);
      ShowIconInformation(s, window, c);
      break;
    default:
      break;
  }
  return PassToStatic(window, message, w, l);
}

// Judges one character by itself: a second separator passes, and a minus sign does not. The value
// 8 is backspace, which must pass for the edit to delete.
int IsNumericKey(SettingsSession* s, char16_t ch) {
  if ((ch >= u'0' && ch <= u'9') || ch == 8) return 1;
  return ch == (IsEuropeanLanguage(s) ? u',' : u'.') ? 1 : 0;
}

}  // namespace hlcs::ui
