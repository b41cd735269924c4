// Spin scroll bars, sliders (the engine-drawn one with its minus and plus buttons), the trackbar, the tab control
// and the diagnostic tree of the session's pages and controls.
#include "engine/scroll_kinds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/control_dispatch.h"
#include "engine/page_refresh.h"
#include "engine/setting_change.h"
#include "pictures/pictures.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/node_range.h"
#include "rules/resource_library.h"
#include "setup/control_values.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Starting ranges for controls whose option node yields none. The spin bars span zero so that a
// value can be stepped in both directions, while the sliders and the trackbar start at zero.
constexpr int32_t kSpinDefaultMin = -100, kSpinDefaultMax = 100;
constexpr int32_t kSliderDefaultMin = 0, kSliderDefaultMax = 200;
// Steps of a slider without a track picture; with one, the steps come from the control's
// ScrollStepAttribute.
constexpr int kSliderLine = 1, kSliderPage = 10;
constexpr int kTextChars = 1025;
constexpr int kMarkInset = 4;  // the marks' distance from the button's edges
constexpr char16_t kFullWidthColon = u'\xFF1A';

// The state is a field of several bits under a mask, so it is compared as a whole, not tested for
// one bit.
bool IsDisabled(const UiControl* c) { return (c->state & kStateDisabledMask) == kStateDisabled; }

// Null when the control carries no such attribute, so callers test the result before they read a
// step from it.
const ScrollStepAttribute* ScrollSteps(const UiControl* c) {
  return static_cast<const ScrollStepAttribute*>(FindControlAttribute(c, kAttrScrollStep));
}
// Zero when there is no attribute or no picture. A non-zero result also serves as a switch: only
// then does PaintScrollControl draw a picture into the track.
uint16_t TrackPicture(const UiControl* c) {
  const ScrollStepAttribute* steps = ScrollSteps(c);
  return steps ? steps->trackPicture : 0;
}

void GetRange(HWND window, int32_t* minimum, int32_t* maximum) {
  INT mn = 0, mx = 0;
  SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&mn), reinterpret_cast<LPARAM>(&mx));
  *minimum = mn;
  *maximum = mx;
}

int32_t ScrollPosition(HWND window) { return static_cast<int32_t>(SendMessageW(window, SBM_GETPOS, 0, 0)); }

// A disabled control whose window still takes input is disabled.
void DisableWhenDisabled(const UiControl* c) {
  // This works one way only: a window that was disabled here is not enabled again when the
  // control's state changes back.
  if (IsDisabled(c) && IsWindowEnabled(c->window)) EnableWindow(c->window, FALSE);
}

// The new position of a scroll step: the line and page steps, the thumb's position (a signed 16-bit number), and
// SB_LEFT and SB_RIGHT as one more line step.
int32_t StepPosition(WPARAM w, int32_t p, int32_t small, int32_t large, bool sliderEnds) {
  // The low word holds the scroll code; the horizontal codes share their numbers with the vertical
  // ones, so one switch serves both directions. From 50 with steps of 1 and 10, SB_PAGEDOWN gives
  // 60. The result may lie outside the range, so both callers clamp it. Codes such as SB_ENDSCROLL
  // leave the position as it is.
  switch (LOWORD(w)) {
    case SB_LINEUP: return p - small;
    case SB_LINEDOWN: return p + small;
    case SB_PAGEUP: return p - large;
    case SB_PAGEDOWN: return p + large;
    // During a drag the bar's own position still is the old one, so the new one comes from the
    // message. The signed cast keeps negative ranges working: 0xFFF6 reads as -10.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return static_cast<int16_t>(HIWORD(w));
    // The end codes move by exactly 1, whatever line step the caller passed, and only when the
    // caller asks for it.
    case SB_LEFT: return sliderEnds ? p - 1 : p;
    case SB_RIGHT: return sliderEnds ? p + 1 : p;
    default: return p;
  }
}

// Removes the visual style of a window through the theme library, when there is one.
void RemoveVisualStyle(HWND window) {
  using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
  // Loaded at run time so that this module has no fixed dependency on the theme library; without
  // it the window simply stays as it is.
  HMODULE ux = LoadLibraryW(reinterpret_cast<LPCWSTR>(u"UxTheme.DLL"));
  if (!ux) return;
  // A single space as application name and class list matches no theme section, so the window
  // falls back to the classic look.
  if (auto set = reinterpret_cast<SetWindowThemeFn>(GetProcAddress(ux, "SetWindowTheme")))
    set(window, reinterpret_cast<LPCWSTR>(u" "), reinterpret_cast<LPCWSTR>(u" "));
  FreeLibrary(ux);
}

// A minus bar across a button, and with plus the upright bar that makes it a plus sign.
void DrawMark(HDC dc, const RECT& button, int top, int bottom, bool plus, COLORREF colour) {
  // The bar is two pixels high, around the middle. For a button from 0 to 17 in both directions,
  // mid is 8 and the bar covers x 3 to 13 and y 7 to 9, with the right and bottom edges excluded.
  const int mid = (top + bottom) / 2;
  const RECT bar{button.left + 3, mid - 1, button.right - kMarkInset, mid + 1};
  FillRectColor(dc, &bar, colour);
  if (!plus) return;
  const int centre = (button.left + button.right) / 2;
  const RECT upright{centre - 1, top + kMarkInset, centre + 1, bottom - kMarkInset};
  FillRectColor(dc, &upright, colour);
}

}  // namespace

// Painting and the press popup both take the button width from here, so the popup covers exactly
// the painted button. The thumb is as wide as a button, too.
int GetScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }

// The answer starts at 0, so a control that no module claims runs in the normal direction.
bool IsScrollInverted(SettingsSession* s, UiControl* c) {
  ScrollDirectionParameter p{c, 0};
  NotifyModules(s, ModuleEvent::ScrollDirection, &p);
  return p.reverse != 0;
}

// Sets the range first and refreshes the control afterwards, because a scroll bar clamps its
// position to the range it has at that moment. A control without a setting or window is skipped.
int InitUnitScrollBar(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  int32_t minimum = kSpinDefaultMin, maximum = kSpinDefaultMax;
  if (c->flags & kControlUserUnits) {
    // The display-unit range already holds a module's limits for the control, converted.
    int32_t lo = 0, hi = 0;
    if (GetNodeRangeInUserUnits(s, c, c->optionNode, &lo, &hi)) minimum = lo, maximum = hi;
  } else {
    // The variables go in holding the defaults. A module's limits are asked for afterwards, so
    // they win over the node's range.
    ItemRange(c->optionNode, &minimum, &maximum);
    PaperInchControlParameter limits{c, 0, 0, 0};
    NotifyModules(s, ModuleEvent::InchControlLimits, &limits);
    if (limits.found == 1) {
      // The parameter carries the maximum in value and the minimum in second.
      maximum = static_cast<int32_t>(limits.value);
      minimum = static_cast<int32_t>(limits.second);
    }
  }
  SendMessageW(c->window, SBM_SETRANGE, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
  UpdateBoundControl(s, page, c);
  return 0;
}

// Reads the stored code and, for a control in user units, converts it before it becomes the
// position. Range and position must be in the same unit, so the range is checked here as well.
int UpdateUnitScrollBar(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  int32_t v = static_cast<int32_t>(ReadSettingCode(s, c->setting));
  if (c->flags & kControlUserUnits) {
    int32_t lo = 0, hi = 0, now_lo = 0, now_hi = 0;
    GetRange(c->window, &now_lo, &now_hi);
    // The display unit can change after the bar was set up. The range is replaced only when it
    // differs, and before the position is set, since the old range could clamp the new position.
    if (GetNodeRangeInUserUnits(s, c, c->optionNode, &lo, &hi) && (lo != now_lo || hi != now_hi))
      SendMessageW(c->window, SBM_SETRANGE, static_cast<WPARAM>(lo), static_cast<LPARAM>(hi));
    v = static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, v));
  }
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(v), TRUE);
  DisableWhenDisabled(c);
  return 0;
}

// Turns a step of the spin bar into a new setting: position, step, clamp, conversion back from
// user units, write. It then has the related box repainted and tells the property sheet. The bar's
// handle arrives in the LPARAM, which tells this bar's messages from those of others.
int OnUnitScrollBarMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_VSCROLL || !c->window || reinterpret_cast<HWND>(l) != c->window || IsDisabled(c) || !c->setting)
    return 0;
  const ScrollStepAttribute* steps = ScrollSteps(c);
  // Without a track picture the page step is 0, so page codes leave the value unchanged.
  const int32_t large = steps && steps->trackPicture ? steps->pageStep : 0;
  // The up arrow raises the value.
  int32_t p = StepPosition(w, ScrollPosition(c->window), -1, -large, false);
  int32_t minimum = 0, maximum = 0;
  GetRange(c->window, &minimum, &maximum);
  // std::clamp requires the upper bound not to be below the lower one; std::max ensures that even
  // for a reversed range, which then yields its minimum.
  p = std::clamp(p, minimum, std::max(minimum, maximum));
  if (c->flags & kControlUserUnits) {
    // The module is told the value in display units, so this has to come before the conversion.
    PaperInchControlParameter spin{c, p, 0, 0};
    NotifyModules(s, ModuleEvent::InchSpinWrite, &spin);
    p = static_cast<int32_t>(SetSettingFromUserUnits(s, kNoSetting, p));
  }
  WriteSettingCode(s, c->setting, static_cast<uint32_t>(p));
  if (c->relatedControl && page) {
    const UiControl* box = FindUiControlById(s, page, c->relatedControl);
    // Posted rather than sent, so the box paints after this handler has returned.
    if (box && box->window) PostMessageW(box->window, WM_PAINT, 0, 0);
  }
  // The page's parent is the property sheet; PSM_CHANGED marks the page as changed and enables the
  // Apply button.
  if (page && page->window)
    SendMessageW(GetParent(page->window), PSM_CHANGED, reinterpret_cast<WPARAM>(page->window), 0);
  return 1;
}

// Sets only the range and the look; the position comes from the update functions.
int InitScrollBar(SettingsSession*, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  int32_t minimum = kSliderDefaultMin, maximum = kSliderDefaultMax;
  ItemRange(c->optionNode, &minimum, &maximum);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  // Only the range is valid in this structure, so the bar keeps its position and page size.
  info.fMask = SIF_RANGE;
  info.nMin = minimum;
  info.nMax = maximum;
  SendMessageW(c->window, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  SendMessageW(c->window, SBM_ENABLE_ARROWS, ESB_ENABLE_BOTH, 0);
  // PaintScrollControl draws buttons, track and thumb for this kind, so the system's themed look
  // is taken off.
  if (c->kind == ControlKind::InvertedScrollBar) RemoveVisualStyle(c->window);
  return 1;
}

int UpdateScrollBar(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, SBM_SETPOS, ReadSettingCode(s, c->setting), TRUE);
  DisableWhenDisabled(c);
  return 0;
}

// Shows the setting mirrored when a module reverses the control: in a range of 0 to 200, a value
// of 30 puts the thumb at 170. OnScrollBarMessage mirrors back the same way, so both must change
// together.
int UpdateInvertedScrollBar(SettingsSession* s, UiPage* page, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  int32_t v = static_cast<int32_t>(ReadSettingCode(s, c->setting));
  const bool inverted = IsScrollInverted(s, c);
  if (inverted) {
    int32_t minimum = 0, maximum = 0;
    GetRange(c->window, &minimum, &maximum);
    v = std::clamp(maximum - v, minimum, std::max(minimum, maximum));
  }
  SendMessageW(c->window, SBM_SETPOS, static_cast<WPARAM>(v), TRUE);
  DisableWhenDisabled(c);
  // SBM_SETPOS makes the bar redraw itself, so the engine's own painting has to follow it.
  if (inverted) PaintInvertedScrollControl(s, page, c);
  else PaintPlainScrollControl(s, page, c);
  return 0;
}

int OnScrollBarMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l) {
  if (!c->window || reinterpret_cast<HWND>(l) != c->window) return 0;
  if (message == WM_HSCROLL) {
    if (IsDisabled(c) || !c->setting) return 0;
    const ScrollStepAttribute* steps = ScrollSteps(c);
    const bool own = steps && steps->trackPicture;
    // The attribute's steps count only together with a track picture; otherwise the slider moves
    // by 1 and 10.
    int32_t p = StepPosition(w, ScrollPosition(c->window), own ? steps->lineStep : kSliderLine,
                             own ? steps->pageStep : kSliderPage, true);
    int32_t minimum = 0, maximum = 0;
    GetRange(c->window, &minimum, &maximum);
    p = std::clamp(p, minimum, std::max(minimum, maximum));
    // Only the engine-drawn slider shows its positions mirrored; a standard one keeps them as they are.
    if (c->kind == ControlKind::InvertedScrollBar && IsScrollInverted(s, c)) p = maximum - p;
    // The change goes through the engine and the page is refreshed, so that other controls can
    // follow the new value.
    ChangeControlSetting(s, page, c, static_cast<uint32_t>(p));
    RefreshPage(s, page, 0);
    return 1;
  }
  if (message == WM_CTLCOLORSCROLLBAR && c->kind == ControlKind::InvertedScrollBar && TrackPicture(c) && page &&
      page->window) {
    SetWindowLongPtrW(page->window, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    return 1;
  }
  return 0;
}

// Shows a button as pressed by laying a small popup window over it. The popup is returned and not
// remembered here, so the caller has to destroy it; null means a press in the track or a failed
// creation.
HWND ShowScrollButtonPress(SettingsSession* s, UiControl* c, LPARAM l) {
  if (!c || !c->window) return nullptr;
  const int w = GetScrollArrowWidth();
  // The cast keeps the sign, since client coordinates are negative to the left of the control.
  const int x = static_cast<int16_t>(LOWORD(l));
  RECT a{};
  GetWindowRect(c->window, &a);
  const int width = a.right - a.left, height = a.bottom - a.top;
  // With buttons of 17 in a width of 200, x from 18 to 182 is track; 17 and 183 still count as
  // buttons.
  if (w < x && x < width - w) return nullptr;  // a press in the track
  bool left = x <= w;
  const UiPage* current = CurrentPage(s);
  // A popup is placed in screen coordinates, hence the window rectangle above. The current page's
  // window becomes its owner.
  HWND popup = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), reinterpret_cast<LPCWSTR>(u""), WS_POPUP,
                               left ? a.left : a.right - w, a.top, w, height, current ? current->window : nullptr,
                               nullptr, LoadResourceDll(s), nullptr);
  if (!popup) return nullptr;
  // Shown without activation, so the focus stays where it was.
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  // The popup's place is already fixed, so the flip only swaps the signs: on a reversed slider the
  // left button shows the plus, as PaintScrollControl paints it.
  if (IsScrollInverted(s, c)) left = !left;
  if (HDC dc = GetDC(popup)) {
    const RECT face{0, 0, w, height};
    DrawButtonFace(s, nullptr, c, nullptr, dc, &face, 2, true, true);
    const COLORREF black = RGB(0, 0, 0);
    const RECT bar{kMarkInset, height / 2 - 1, w - kMarkInset, height / 2 + 1};
    FillRectColor(dc, &bar, black);
    if (!left) {
      const RECT upright{w / 2 - 1, kMarkInset, w / 2 + 1, height - kMarkInset};
      FillRectColor(dc, &upright, black);
    }
    ReleaseDC(popup, dc);
  }
  // Drops the popup's pending paint request, which would otherwise let the static control paint
  // over the drawn button.
  ValidateRect(popup, nullptr);
  return popup;
}

// Paints the whole slider from the window's current position and range, so both must be set
// beforehand. Variant 0 has the plus on the right button, variant 1 on the left; the thumb follows
// the window position in both.
void PaintScrollControl(SettingsSession* s, UiPage* page, UiControl* c, int variant) {
  if (!c || !c->window) return;
  const bool focus = GetFocus() == c->window;
  // Inside the window's paint pass the DC being painted is used.
  PageEngineState* engine = Engine(s);
  // The same value, null or the window, must go to ReleasePaintDC on every way out.
  HWND window = engine && engine->paintDc ? nullptr : c->window;
  HDC dc = GetPaintDC(s, window);
  if (!dc) return;
  const int32_t p = ScrollPosition(c->window);
  int32_t mn = 0, mx = 0;
  GetRange(c->window, &mn, &mx);
  // An empty range would make the thumb calculation divide by zero.
  if (mx - mn == 0) {
    ReleasePaintDC(s, window, dc);
    return;
  }
  RECT r{};
  GetClientRect(c->window, &r);
  const int w = GetScrollArrowWidth();
  const RECT leftButton{r.left, r.top, r.left + w, r.bottom};
  const RECT rightButton{r.right - w, r.top, r.right, r.bottom};
  const RECT track{r.left + w, r.top, r.right - w, r.bottom};
  // The thumb's left edge can move over the track less the thumb's own width. With a client width
  // of 200 and buttons of 17, travel is 149; position 50 of 0 to 100 gives 17 + 74 = 91. The
  // product is formed in 64 bits so that wide ranges cannot overflow.
  const int64_t travel = int64_t(r.right - w) - (r.left + w) - w;
  const int t = static_cast<int>((r.left + w) + travel * (int64_t(p) - mn) / (int64_t(mx) - mn));
  const RECT thumb{t, r.top, t + w, r.bottom};

  if (const uint16_t picture = TrackPicture(c); picture && !IsPaletteDisplay()) {
    ResetPictureState(s);
    BITMAP bm{};
    // This bitmap is loaded only to learn the picture's size and is deleted at once; if it cannot
    // be loaded, the size stays zero.
    if (HBITMAP bitmap = LoadPictureBitmap(s, picture)) {
      GetObjectW(bitmap, sizeof bm, &bm);
      DeleteObject(bitmap);
    }
    const RECT own{0, 0, bm.bmWidth, bm.bmHeight};
    ComposePicture(s, page, c, dc, own, 0, 0, PictureId(picture), kPicScaled, 1);
    StretchBitmapToControl(s, window, &track);
  }
  const COLORREF mark = GetSysColor(COLOR_MENUTEXT);
  DrawButtonFace(s, page, c, nullptr, dc, &leftButton, 2, false, false);
  DrawMark(dc, leftButton, r.top, r.bottom, variant == 1, mark);
  DrawButtonFace(s, page, c, nullptr, dc, &rightButton, 2, false, false);
  DrawMark(dc, rightButton, r.top, r.bottom, variant == 0, mark);
  // Drawn last so that it lies on top of the track; only the thumb's face depends on the focus.
  DrawButtonFace(s, page, c, nullptr, dc, &thumb, 2, focus, focus);
  ReleasePaintDC(s, window, dc);
}

void PaintPlainScrollControl(SettingsSession* s, UiPage* page, UiControl* c) { PaintScrollControl(s, page, c, 0); }
void PaintInvertedScrollControl(SettingsSession* s, UiPage* page, UiControl* c) { PaintScrollControl(s, page, c, 1); }

int InitTrackbar(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  int32_t minimum = kSliderDefaultMin, maximum = kSliderDefaultMax;
  ItemRange(c->optionNode, &minimum, &maximum);
  // TBM_SETRANGE packs both limits into one LPARAM, the minimum in the low word, so each has 16
  // bits. It does not redraw, as the position set next does.
  SendMessageW(c->window, TBM_SETRANGE, FALSE, MAKELONG(static_cast<uint16_t>(minimum), static_cast<uint16_t>(maximum)));
  SendMessageW(c->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ReadSettingCode(s, c->setting)));
  return 1;
}

int UpdateTrackbar(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  SendMessageW(c->window, TBM_SETPOS, TRUE, static_cast<LPARAM>(ReadSettingCode(s, c->setting)));
  return 0;
}

int OnTrackbarScroll(SettingsSession* s, UiPage*, UiControl* c, UINT message, WPARAM, LPARAM l) {
  if (message != WM_HSCROLL || !c->window || reinterpret_cast<HWND>(l) != c->window || !c->setting) return 0;
  // The position is asked from the trackbar, because WM_HSCROLL carries it only for the thumb
  // codes.
  WriteSettingCode(s, c->setting, static_cast<uint32_t>(SendMessageW(c->window, TBM_GETPOS, 0, 0)));
  return 1;
}

// Adds one tab per row of the attribute and then shows the controls of the first. The single item
// and text buffer can be reused because the tab control copies the text.
int InitTabControl(SettingsSession* s, UiPage* page, UiControl* c) {
  const auto* tabs = static_cast<const TabListAttribute*>(FindControlAttribute(c, kAttrTabList));
  if (!tabs || !c->window) return 0;
  char16_t text[kTextChars] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = reinterpret_cast<LPWSTR>(text);
  item.lParam = reinterpret_cast<LPARAM>(s);
  for (int i = 0; i < tabs->tabCount; ++i) {
    // Emptied each time, so that a string that does not load cannot repeat the previous tab's
    // label.
    text[0] = 0;
    LoadDisplayString(s, tabs->tabs[i].textId, text, kTextChars);
    SendMessageW(c->window, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  ShowTabPage(page, c, 0);
  return 0;
}

// Returns the number of controls listed for the shown tab. For a control without a tab list it
// returns the 16-bit type at the start of its attribute and changes no window.
int ShowTabPage(UiPage* page, UiControl* c, int tab) {
  if (!c || !c->attribute) return 0;
  if (!FindControlAttribute(c, kAttrTabList)) {
    uint16_t type = 0;
    std::memcpy(&type, c->attribute, sizeof type);
    return type;
  }
  const auto* tabs = static_cast<const TabListAttribute*>(c->attribute);
  // Also catches the -1 that TCM_GETCURSEL gives without a selection; the visible controls then
  // stay as they are.
  if (tab < 0 || tab >= tabs->tabCount || !page || !page->window) return 0;
  auto show = [&](const TabRow& row, int how) {
    for (int k = 0; k < row.controlCount; ++k)
      if (HWND item = GetDlgItem(page->window, row.controlIds[k])) ShowWindow(item, how);
  };
  // Hiding comes before showing, so a control listed under several tabs ends up visible when the
  // chosen tab contains it.
  for (int i = 0; i < tabs->tabCount; ++i)
    if (i != tab) show(tabs->tabs[i], SW_HIDE);
  show(tabs->tabs[tab], SW_SHOW);
  return tabs->tabs[tab].controlCount;
}

int OnTabNotify(SettingsSession*, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM l) {
  const auto* header = reinterpret_cast<const NMHDR*>(l);
  // TCN_SELCHANGE arrives after the selection has moved, so TCM_GETCURSEL already names the new
  // tab.
  if (message != WM_NOTIFY || !header || !c->window || header->hwndFrom != c->window || header->code != TCN_SELCHANGE)
    return 0;
  ShowTabPage(page, c, static_cast<int>(SendMessageW(c->window, TCM_GETCURSEL, 0, 0)));
  return 0;
}

// Rebuilds the tree from scratch: one root item per page and below it one item per control, with
// the key's symbol and current value. The values are a snapshot and change only when this runs
// again.
int FillDiagnosticTree(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->window) return 0;
  SendMessageW(c->window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  char16_t text[kTextChars] = {};
  TVINSERTSTRUCTW insert{};
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.lParam = reinterpret_cast<LPARAM>(s);
  insert.item.pszText = reinterpret_cast<LPWSTR>(text);
  // Fills the shared buffer with the widened ASCII text and an optional tail, cut at 1024
  // characters so that the terminator fits. Either pointer may be null; two nulls give an empty
  // text.
  auto setText = [&](const char* ascii, const char16_t* tail) {
    int n = 0;
    for (; ascii && ascii[n] && n < kTextChars - 1; ++n) text[n] = static_cast<unsigned char>(ascii[n]);
    for (; tail && *tail && n < kTextChars - 1; ++tail) text[n++] = *tail;
    text[n] = 0;
    insert.item.cchTextMax = n;
  };
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& page = s->pages[p];
    setText(page.symbol, nullptr);
    insert.hParent = nullptr;
    insert.hInsertAfter = TVI_ROOT;
    // The handle is kept as the parent of the page's control items.
    const auto pageItem = reinterpret_cast<HTREEITEM>(
        SendMessageW(c->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    for (int i = 0; i < page.controlCount; ++i) {
      const UiControl& control = page.controls[i];
      if (const KeyName* key = FindKeyEntryByKey(control.key)) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(GetControlValue(s, &control)));
        // The array starts zeroed, so the digits copied behind the colon are terminated already. A
        // 32-bit number has at most 11 characters and fits both arrays.
        char16_t value[18] = {kFullWidthColon};
        for (int k = 0; number[k]; ++k) value[k + 1] = static_cast<char16_t>(number[k]);
        setText(key->symbol, value);
      } else {
        // Controls whose key is not in the table still get an item, so the children match the
        // page's controls in number and order.
        setText("none", nullptr);
      }
      insert.hParent = pageItem;
      insert.hInsertAfter = TVI_LAST;
      SendMessageW(c->window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    }
  }
  return 0;
}

// The tree only displays; every message is reported as not handled.
int OnDiagnosticTreeMessage(SettingsSession*, UiPage*, UiControl*, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace hlcs::ui
