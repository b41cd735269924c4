// BUTTON: push, default, check, three-state, radio, group and owner-drawn buttons.
#include <algorithm>

#include "user/controls/control.h"
#include "user/draw.h"
#include "user/surface.h"

namespace hlcs::user {
namespace {

// The state one button keeps between messages. ButtonProc looks it up for each message; the input
// messages move track and pressed, Click changes check, and Paint turns the result into pixels. A
// mouse or space release becomes a click only if track still names the input that began the press,
// so losing capture or focus in between drops the click.
struct ButtonState : ControlState {
  // Used only by the check and radio types; BM_GETCHECK and BM_GETSTATE report 0 here for the
  // others.
  UINT check = BST_UNCHECKED;
  bool pressed = false;
  bool focused = false;
  // Which input holds the button down. It is separate from pressed: dragging the pointer outside
  // leaves Mouse with pressed false, and BM_SETSTATE can set pressed while this is None.
  enum class Track { None, Mouse, Key } track = Track::None;
  // The handle last given by BM_SETIMAGE. It is drawn only when the style also has BS_BITMAP or
  // BS_ICON; otherwise the text shows.
  HANDLE image = nullptr;
};

// Read from the window style on each call rather than cached, so a BM_SETSTYLE takes effect from
// the next message.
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
  // Siblings are taken in z-order, which is the order that defines a group.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) sib.push_back(c);
  size_t at = 0;
  while (at < sib.size() && sib[at] != hwnd) ++at;
  // A button that is not among its parent's children has no group to clear.
  if (at == sib.size()) return;
  // A group runs from the nearest WS_GROUP sibling at or before the button up to, not including,
  // the next one after it. With A(WS_GROUP), B, C, D(WS_GROUP) and a click on B, at is 1, first
  // becomes 0 and last stops at 2, so D is left alone.
  size_t first = at, last = at;
  while (first > 0 && !(StyleOf(sib[first]) & WS_GROUP)) --first;
  while (last + 1 < sib.size() && !(StyleOf(sib[last + 1]) & WS_GROUP)) ++last;
  for (size_t i = first; i <= last; ++i) {
    if (sib[i] == hwnd) continue;
    WCHAR name[16];
    GetClassNameW(sib[i], name, 16);
    // Other controls may sit between the radio buttons, so class and type are both checked.
    // BM_SETCHECK neither notifies the parent nor clears a group, so this cannot recurse.
    if (EqualNoCase(name, u"Button") && Type(sib[i]) == BS_AUTORADIOBUTTON) Send(sib[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click: automatic buttons change their state first, then the parent hears BN_CLICKED.
void Click(HWND hwnd, ButtonState& s) {
  // Types without the automatic behaviour fall to the default: their check stays as it is until
  // the parent sends BM_SETCHECK.
  switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX:
      s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate, unchecked.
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

// Pixels of the classic look.
constexpr int kCheckSide = 13, kTextGap = 4, kGroupIndent = 8, kGroupPad = 2, kFocusInset = 4;

UINT OwnerState(const ButtonState& s) { return (s.pressed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0); }

// An owner-drawn button's parent draws it at once when its state or its focus changes.
void DrawOwnerNow(HWND hwnd, const ButtonState& s, UINT action) {
  WindowDc dc(hwnd);
  if (!dc) return;
  // The font is selected before the parent is asked to draw, so text it draws without choosing a
  // font matches the control's.
  SelectObject(dc.get(), ControlFont(hwnd));
  SendDrawItem(hwnd, ODT_BUTTON, 0, action, OwnerState(s), dc.get(), ClientRectOf(hwnd), 0);
}

void SetPressed(HWND hwnd, ButtonState& s, bool pressed) {
  // Mouse moves call this repeatedly; stopping when nothing changes keeps them from redrawing and
  // notifying each time.
  if (s.pressed == pressed) return;
  s.pressed = pressed;
  if (Type(hwnd) == BS_OWNERDRAW) DrawOwnerNow(hwnd, s, ODA_SELECT);
  else InvalidateRect(hwnd, nullptr, FALSE);
  if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, pressed ? BN_HILITE : BN_UNHILITE);
}

// Ends a press without clicking. The callers that want a click call Click afterwards.
void EndTracking(HWND hwnd, ButtonState& s) {
  bool mouse = s.track == ButtonState::Track::Mouse;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this same window; with track
  // already None that handler does nothing.
  s.track = ButtonState::Track::None;
  SetPressed(hwnd, s, false);
  if (mouse && GetCapture() == hwnd) ReleaseCapture();
}

// The DrawText alignment of a button's text from its style (push buttons centre by default).
UINT TextFormat(DWORD style, bool push) {
  // BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together,
  // so each serves as the mask of its pair. A result of 0 means the style names no alignment and
  // the default applies.
  UINT h = style & BS_CENTER, v = style & BS_VCENTER;
  UINT f = h == BS_LEFT ? DT_LEFT : h == BS_RIGHT ? DT_RIGHT : (h == BS_CENTER || push) ? DT_CENTER : DT_LEFT;
  if (!(style & BS_MULTILINE)) f |= DT_SINGLELINE | (v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER);
  else f |= DT_WORDBREAK;
  return f;
}

// Text placed in a rectangle: multi-line text is centred vertically as single lines are.
RECT PlaceText(HDC dc, const std::u16string& text, RECT r, UINT format, DWORD style) {
  // DrawText aligns single lines vertically by itself, but ignores DT_VCENTER and DT_BOTTOM for
  // wrapped text, which therefore needs its rectangle moved.
  if (format & DT_SINGLELINE) return r;
  RECT calc = r;
  DrawTextW(dc, text.c_str(), int(text.size()), &calc, format | DT_CALCRECT);
  int h = calc.bottom - calc.top, room = r.bottom - r.top;
  UINT v = style & BS_VCENTER;
  // Text 26 high in a room of 40 starts 7 below the top. Text taller than the room gives a
  // negative offset and spills over evenly above and below.
  int top = v == BS_TOP ? r.top : v == BS_BOTTOM ? r.bottom - h : r.top + (room - h) / 2;
  return RECT{r.left, top, r.right, top + h};
}

// The picture of a BS_BITMAP or BS_ICON button, centred.
void DrawImage(HDC dc, HWND hwnd, HANDLE image, const RECT& r) {
  if (StyleOf(hwnd) & BS_ICON) {
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    DrawIconEx(dc, (r.left + r.right - cx) / 2, (r.top + r.bottom - cy) / 2, static_cast<HICON>(image), cx, cy, 0, nullptr,
               DI_NORMAL);
    return;
  }
  SIZE size;
  // A handle whose bitmap size can't be read draws nothing.
  if (!BitmapSize(image, size)) return;
  RECT to{(r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2, 0, 0};
  to.right = to.left + size.cx;
  to.bottom = to.top + size.cy;
  DrawBitmap(dc, image, to);
}

void PaintPush(HWND hwnd, const ButtonState& s, HDC dc, bool pushed) {
  RECT r = ClientRectOf(hwnd);
  const DWORD style = StyleOf(hwnd);
  // The default button and the focused one get a one-pixel dark frame, and the face is drawn
  // inside it.
  if (Type(hwnd) == BS_DEFPUSHBUTTON || s.focused) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (pushed) {
    PressedFace(dc, r);
  } else {
    // BF_MIDDLE fills the face and BF_ADJUST shrinks r to the inside of the edge, so the picture
    // or text below is placed within the border.
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST | ((style & BS_FLAT) ? BF_FLAT : 0));
  }
  if (s.image && (style & (BS_BITMAP | BS_ICON))) {
    DrawImage(dc, hwnd, s.image, r);
  } else {
    std::u16string text = WindowTextOf(hwnd);
    RECT area = r;
    InflateRect(&area, -1, -1);
    UINT format = TextFormat(style, true);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawControlText(dc, text, PlaceText(dc, text, area, format, style), format, !IsWindowEnabled(hwnd));
  }
  if (s.focused) {
    // Measured from the whole client area, not from the shrunken r, so the focus rectangle stays
    // put whether or not the frame was drawn.
    RECT focus = ClientRectOf(hwnd);
    InflateRect(&focus, -kFocusInset, -kFocusInset);
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND hwnd, const ButtonState& s, HDC dc, HBRUSH brush) {
  RECT rc = ClientRectOf(hwnd);
  const DWORD style = StyleOf(hwnd);
  const UINT t = Type(hwnd);
  // WM_ERASEBKGND leaves the background alone, so it has to be filled here before the box and
  // text.
  FillRect(dc, &rc, brush);
  bool right = (style & BS_LEFTTEXT) != 0;
  UINT v = style & BS_VCENTER;
  // In a client area 20 high the 13-pixel box starts at 3. With the box on the left it covers 0 to
  // 13 and the text begins at 17.
  int top = v == BS_TOP ? rc.top : v == BS_BOTTOM ? rc.bottom - kCheckSide : rc.top + (rc.bottom - rc.top - kCheckSide) / 2;
  RECT box{right ? rc.right - kCheckSide : rc.left, top, right ? rc.right : rc.left + kCheckSide, top + kCheckSide};
  UINT kind = IsRadio(t) ? DFCS_BUTTONRADIO : (t == BS_3STATE || t == BS_AUTO3STATE) && s.check == BST_INDETERMINATE
                                                 ? DFCS_BUTTON3STATE
                                                 : DFCS_BUTTONCHECK;
  UINT state = kind | (s.check != BST_UNCHECKED ? DFCS_CHECKED : 0) | (s.pressed ? DFCS_PUSHED : 0) |
               (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE) | ((style & BS_FLAT) ? DFCS_FLAT : 0);
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
  RECT text = right ? RECT{rc.left, rc.top, box.left - kTextGap, rc.bottom} : RECT{box.right + kTextGap, rc.top, rc.right, rc.bottom};
  std::u16string caption = WindowTextOf(hwnd);
  UINT format = TextFormat(style, false);
  RECT placed = PlaceText(dc, caption, text, format, style);
  DrawControlText(dc, caption, placed, format, !IsWindowEnabled(hwnd));
  if (s.focused && !caption.empty()) {
    RECT calc = placed;
    // DT_CALCRECT only measures, so the position of the text inside placed is worked out again
    // below to fit the focus rectangle around the words.
    DrawTextW(dc, caption.c_str(), int(caption.size()), &calc, (format & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
    int h = calc.bottom - calc.top, w = calc.right - calc.left;
    int y = (format & DT_VCENTER) ? placed.top + (placed.bottom - placed.top - h) / 2 : placed.top;
    int x = (format & DT_CENTER) ? placed.left + (placed.right - placed.left - w) / 2 : (format & DT_RIGHT) ? placed.right - w : placed.left;
    RECT focus{x - 1, y, std::min<LONG>(x + w + 1, rc.right), std::min<LONG>(y + h + 1, rc.bottom)};
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroup(HWND hwnd, HDC dc, HBRUSH brush) {
  RECT rc = ClientRectOf(hwnd);
  std::u16string text = WindowTextOf(hwnd);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The frame starts half a text line down so that its top edge runs through the middle of the
  // caption: with a text height of 13 it starts at 6. Without BF_MIDDLE the interior is not
  // filled.
  RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT calc{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
  // The caption may take the width left between the two indents: 84 in a box 100 wide. A box
  // narrower than 16 makes this negative, hence the max with 0 below.
  int w = std::min<int>(calc.right + 2 * kGroupPad, rc.right - rc.left - 2 * kGroupIndent);
  UINT h = StyleOf(hwnd) & BS_CENTER;
  int left = h == BS_RIGHT ? rc.right - kGroupIndent - w : h == BS_CENTER ? (rc.left + rc.right - w) / 2 : rc.left + kGroupIndent;
  RECT label{left, rc.top, left + std::max(0, w), rc.top + tm.tmHeight};
  // Wipes the piece of frame behind the caption, so it must come after DrawEdge and before the
  // text.
  FillRect(dc, &label, brush);
  InflateRect(&label, -kGroupPad, 0);
  DrawControlText(dc, text, label, DT_SINGLELINE | DT_LEFT | DT_TOP, !IsWindowEnabled(hwnd));
}

void Paint(HWND hwnd, ButtonState& s) {
  UINT t = Type(hwnd);
  // BS_PUSHLIKE counts only for check and radio types. Such a button is painted as a push button
  // that stays down while checked.
  bool pushLike = (StyleOf(hwnd) & BS_PUSHLIKE) != 0 && IsCheckType(t);
  UINT colorMsg = ((IsCheckType(t) && !pushLike) || t == BS_GROUPBOX) ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN;
  PaintControl(hwnd, colorMsg, [&](HDC dc, HBRUSH brush) {
    if (t == BS_OWNERDRAW) SendDrawItem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, OwnerState(s), dc, ClientRectOf(hwnd), 0);
    else if (t == BS_GROUPBOX) PaintGroup(hwnd, dc, brush);
    else if (IsCheckType(t) && !pushLike) PaintCheck(hwnd, s, dc, brush);
    else PaintPush(hwnd, s, dc, s.pressed || (pushLike && s.check == BST_CHECKED));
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
      // HTTRANSPARENT passes the mouse on to the windows beneath, so a group box doesn't block the
      // controls it surrounds.
      return t == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_LBUTTONDBLCLK:
      if (t == BS_GROUPBOX) return 0;
      // No tracking starts here, so the button-up that follows a reported double click produces no
      // further BN_CLICKED. Other buttons fall through and treat the second press as an ordinary
      // one, so two quick clicks count as two.
      if (IsRadio(t) || t == BS_OWNERDRAW || (StyleOf(hwnd) & BS_NOTIFY)) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (t == BS_GROUPBOX) return 0;
      // Capture keeps the moves and the release coming here even when the pointer leaves the
      // button.
      SetCapture(hwnd);
      SetFocus(hwnd);
      s->track = ButtonState::Track::Mouse;
      SetPressed(hwnd, *s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->track == ButtonState::Track::Mouse && GetCapture() == hwnd) {
        RECT rc = ClientRectOf(hwnd);
        // Dragging out lifts the button and dragging back presses it again, while tracking goes
        // on.
        SetPressed(hwnd, *s, PtInRect(&rc, PointOf(lParam)) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->track == ButtonState::Track::Mouse) {
        RECT rc = ClientRectOf(hwnd);
        bool inside = PtInRect(&rc, PointOf(lParam)) != FALSE;
        // The press and the capture are ended before the click, so the parent's BN_CLICKED handler
        // can open a dialog or take the capture itself.
        EndTracking(hwnd, *s);
        if (inside) Click(hwnd, *s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture: the press is dropped, and a later button-up finds track
      // None and doesn't click.
      if (s->track == ButtonState::Track::Mouse && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->track = ButtonState::Track::None;
        SetPressed(hwnd, *s, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Requiring None ignores the key's auto-repeat, and a space typed during a mouse press.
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
      if (t == BS_OWNERDRAW) DrawOwnerNow(hwnd, *s, ODA_FOCUS);
      else InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Cleared before EndTracking, so an owner-drawn button redrawn there is already shown
      // without ODS_FOCUS. A press still in progress ends without a click.
      s->focused = false;
      if (s->track != ButtonState::Track::None) EndTracking(hwnd, *s);
      if (t == BS_OWNERDRAW) DrawOwnerNow(hwnd, *s, ODA_FOCUS);
      else InvalidateRect(hwnd, nullptr, FALSE);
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
        // Values out of range become unchecked: 3 on a three-state button, and also 2 on a
        // two-state one.
        s->check = (t == BS_3STATE || t == BS_AUTO3STATE) ? (v > BST_INDETERMINATE ? BST_UNCHECKED : v)
                                                           : (v == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case BM_GETSTATE:
      // The parts are separate bits: a checked, pressed and focused check box gives 1 + 4 + 8 =
      // 13.
      return (IsCheckType(t) ? s->check : 0) | (s->pressed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      // Changes the look only; track is untouched, so no click follows.
      SetPressed(hwnd, *s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Only the type bits come from wParam; the alignment, BS_NOTIFY and window bits keep their
      // values.
      DWORD style = (StyleOf(hwnd) & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
      SetWindowLongPtrW(hwnd, GWL_STYLE, LONG_PTR(LONG(style)));
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK: {
      if (!IsWindowEnabled(hwnd)) return 0;
      RECT rc = ClientRectOf(hwnd);
      LPARAM center = MAKELPARAM(rc.right / 2, rc.bottom / 2);
      // Goes through the real mouse path, so focus, capture and notifications happen as for a
      // user's click. A button with an empty client area gets no click, as no point lies inside
      // it.
      Send(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, center);
      Send(hwnd, WM_LBUTTONUP, 0, center);
      return 0;
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    case BM_SETIMAGE: {
      // The previous handle goes back to the sender and is not freed here.
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETTEXT: {
      // The default procedure stores the text first; the repaint then reads the new one.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as handled, which avoids a flash of erased background before
      // WM_PAINT.
      return 1;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    default:
      return ControlDefault(hwnd, *s, msg, wParam, lParam);
  }
}

}  // namespace hlcs::user
