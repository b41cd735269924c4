// BUTTON: push, default, check, three-state, radio, group and owner-drawn buttons.
#include "user/controls/control.h"

namespace hlcs::user {
namespace {

struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pressed = false;
  bool focused = false;
  enum class Track { None, Mouse, Key } track = Track::None;
  HANDLE image = nullptr;
};

UINT Type(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}

bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The other automatic radio buttons of the button's group lose their check.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  std::vector<HWND> sib;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  size_t at = 0;
  while (at < sib.size() && sib[at] != hwnd) ++at;
  if (at == sib.size()) return;
  size_t first = at, last = at;
  while (first > 0 && !(StyleOf(sib[first]) & WS_GROUP)) --first;
  while (last + 1 < sib.size() && !(StyleOf(sib[last + 1]) & WS_GROUP)) ++last;
  for (size_t i = first; i <= last; ++i) {
    if (sib[i] == hwnd) continue;
    WCHAR name[16];
    GetClassNameW(sib[i], name, 16);
    if (EqualNoCase(name, u"Button") && Type(sib[i]) == BS_AUTORADIOBUTTON) Send(sib[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click: automatic buttons change their state first, then the parent hears BN_CLICKED.
void Click(HWND hwnd, ButtonState& s) {
  switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX:
      s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      s.check = (s.check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      s.check = BST_CHECKED;
      UncheckGroup(hwnd);
      break;
    default:
      break;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, BN_CLICKED);
}

void SetPressed(HWND hwnd, ButtonState& s, bool pressed) {
  if (s.pressed == pressed) return;
  s.pressed = pressed;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, pressed ? BN_HILITE : BN_UNHILITE);
}

void EndTracking(HWND hwnd, ButtonState& s) {
  bool mouse = s.track == ButtonState::Track::Mouse;
  s.track = ButtonState::Track::None;
  SetPressed(hwnd, s, false);
  if (mouse && GetCapture() == hwnd) ReleaseCapture();
}

void Paint(HWND hwnd, ButtonState& s) {
  UINT t = Type(hwnd);
  UINT colorMsg = (IsCheckType(t) || t == BS_GROUPBOX) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN;
  PaintControl(hwnd, colorMsg, [&](HDC dc) {
    if (t == BS_OWNERDRAW) {
      UINT state = (s.pressed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0);
      SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, state, dc, ClientRectOf(hwnd), 0);
    }
    // TODO: draw the face, frame, check mark and caption through the DC API.
  });
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto s = StateOf<ButtonState>(hwnd);
  if (!s) return 0;
  const UINT t = Type(hwnd);
  switch (msg) {
    case WM_GETDLGCODE:
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (IsCheckType(t)) return DLGC_BUTTON;
      return DLGC_BUTTON | (t == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_NCHITTEST:
      return t == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDBLCLK:
      if (t == BS_GROUPBOX) return 0;
      if (IsRadio(t) || t == BS_OWNERDRAW || (StyleOf(hwnd) & BS_NOTIFY)) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (t == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      SetFocus(hwnd);
      s->track = ButtonState::Track::Mouse;
      SetPressed(hwnd, *s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->track == ButtonState::Track::Mouse && GetCapture() == hwnd) {
        RECT rc = ClientRectOf(hwnd);
        SetPressed(hwnd, *s, PtInRect(&rc, PointOf(lParam)) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->track == ButtonState::Track::Mouse) {
        RECT rc = ClientRectOf(hwnd);
        bool inside = PtInRect(&rc, PointOf(lParam)) != FALSE;
        EndTracking(hwnd, *s);
        if (inside) Click(hwnd, *s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->track == ButtonState::Track::Mouse && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->track = ButtonState::Track::None;
        SetPressed(hwnd, *s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && t != BS_GROUPBOX && s->track == ButtonState::Track::None) {
        s->track = ButtonState::Track::Key;
        SetPressed(hwnd, *s, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && s->track == ButtonState::Track::Key) {
        EndTracking(hwnd, *s);
        Click(hwnd, *s);
      }
      return 0;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      if (s->track != ButtonState::Track::None) EndTracking(hwnd, *s);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_CANCELMODE:
      if (s->track != ButtonState::Track::None) EndTracking(hwnd, *s);
      return 0;
    case BM_GETCHECK:
      return IsCheckType(t) ? s->check : 0;
    case BM_SETCHECK:
      if (IsCheckType(t)) {
        UINT v = UINT(wParam);
        s->check = (t == BS_3STATE || t == BS_AUTO3STATE) ? (v > BST_INDETERMINATE ? BST_UNCHECKED : v)
                                                           : (v == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      return (IsCheckType(t) ? s->check : 0) | (s->pressed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPressed(hwnd, *s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
      SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(LONG(style)));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      RECT rc = ClientRectOf(hwnd);
      LPARAM center = MAKELPARAM(rc.right / 2, rc.bottom / 2);
      Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, center);
      Send(hwnd, WM_LBUTTONUP, 0, center);
      return 0;
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
