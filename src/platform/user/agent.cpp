// The user agent: takes each action the way a user would, as queued mouse and keyboard input.
#include "user/agent.h"

#include <cstring>
#include <deque>
#include <string>

#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "internal/sysroot.h"
#include "module/datafile.h"
#include "user/controls/control.h"
#include "user/input.h"
#include "user/surface.h"

namespace hlcs::user {

// Turns a thread's user actions into input for a modal window. AskAgent takes the next action from
// the thread's slot, the pending one before the callback, and Perform finds the target window and
// queues mouse and key events, or sends messages where no event fits. Helpers throw Refusal when a
// user could not do the action; the entry points catch it and turn it into error text. A refusal,
// or a callback with nothing more, stops the slot until InstallAgent makes a new one.
// HlcsPerformUserAction runs the same Perform without a slot. Pictures and modal windows are noted
// in thread-local lists that the exported getters read by index.
struct AgentSlot {
  HLCS_USER_AGENT agent = nullptr;
  void* context = nullptr;
  // Once set, AskAgent and AgentMenuChoice no longer call the agent; InstallAgent starts over with
  // a fresh slot.
  bool stopped = false;
  std::string error;
  std::shared_ptr<void> owned;  // the script behind a script agent
  bool hasPending = false;      // an action a pop-up menu handed back, taken before the agent is asked again
  HLCS_USER_ACTION pending{};
  AgentLineLeft lineLeft = nullptr;  // a script agent's first step not handed out
};

namespace {

struct PngRequest {
  std::string file;
  HWND window;
};
thread_local std::vector<PngRequest> t_png;

struct ModalRecord {
  HWND window;
  std::u16string caption;
  bool propertySheet;
};
thread_local std::deque<ModalRecord> t_modalWindows;  // a deque keeps the captions of earlier windows in place

// An action that cannot be taken.
struct Refusal {
  // Holds the reason alone; Located puts the script line in front of it where the Refusal is
  // caught.
  std::string why;
};

std::string Utf8(LPCWSTR s) { return s ? hlcs::ToUtf8(s) : std::string(); }

// An id of 0 or more wins over the text, the same choice FindTarget makes, so messages name the
// target as it was looked up.
std::string Describe(const HLCS_USER_ACTION& a) {
  if (a.control >= 0) return "control " + std::to_string(a.control);
  return "\"" + Utf8(a.controlText) + "\"";
}

std::u16string ClassName(HWND h) {
  WCHAR buf[64] = {};
  GetClassNameW(h, buf, 64);
  return buf;
}

// Reads at most 511 characters, which also bounds the captions that FindTarget compares and
// RecordModalWindow keeps.
std::u16string TextOf(HWND h) {
  WCHAR buf[512] = {};
  GetWindowTextW(h, buf, 512);
  return buf;
}

// The target of an action among the modal window's windows: a visible one first.
HWND FindTarget(HWND modal, const HLCS_USER_ACTION& a) {
  // The first hidden match is kept only for the message: it tells "is hidden" apart from "no such
  // control" once the walk finds no visible one.
  HWND hidden = nullptr;
  std::vector<HWND> stack{modal};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    if (h != modal) {
      bool match = a.control >= 0 ? GetDlgCtrlID(h) == a.control : (a.controlText && TextOf(h) == a.controlText);
      if (match) {
        if (IsWindowVisible(h)) return h;
        if (!hidden) hidden = h;
      }
    }
    std::vector<HWND> kids;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) kids.push_back(c);
    // Pushed in reverse so that the first child is popped first: with children A and B, A and
    // everything inside it are tried before B. Among duplicates the first visible one in window
    // order wins.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
  if (hidden) throw Refusal{Describe(a) + " is hidden"};
  throw Refusal{"no " + Describe(a) + " in the window"};
}

// A target that takes the user's input: it and its parents up to the modal window enabled.
HWND Usable(HWND modal, const HLCS_USER_ACTION& a) {
  HWND t = FindTarget(modal, a);
  // An enabled control inside a disabled child dialog is refused too. The walk stops before the
  // modal window, whose own state is not tested.
  for (HWND h = t; h && h != modal; h = GetParent(h))
    if (!IsWindowEnabled(h)) throw Refusal{Describe(a) + " is disabled"};
  return t;
}

// IsLabel - whether a window is a static text, which labels the control after it.
bool IsLabel(HWND h) {
  if (Lower(ClassName(h)) != u"static") return false;
  // The static type is a number in the low style bits, not a set of flags, so it is masked out
  // before comparing. Icon, bitmap and owner-drawn statics are not labels and stay targets
  // themselves.
  const DWORD type = DWORD(GetWindowLongPtrW(h, GWL_STYLE)) & SS_TYPEMASK;
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}

// InputTarget - the target of an action that puts input into a control (select, check, type, key, scroll, paste).
// A label takes no input: the action goes to the control it labels, the window after it (where the dialog manager
// moves the focus for the label's mnemonic); a label without a usable control after it refuses the action, naming
// both. *what then names the label and its control.
HWND InputTarget(HWND modal, const HLCS_USER_ACTION& a, std::string* what) {
  const HWND label = FindTarget(modal, a);
  // Anything but a label goes through the usual checks, and *what keeps the caller's description.
  if (!IsLabel(label)) return Usable(modal, a);
  const HWND control = GetWindow(label, GW_HWNDNEXT);
  const std::string labelled = control ? "control " + std::to_string(GetDlgCtrlID(control)) : std::string();
  const bool box = control && Lower(ClassName(control)) == u"button" &&
                   (DWORD(GetWindowLongPtrW(control, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
  // A second label or a group box right after the label means there is nothing to pass the action
  // on to.
  if (!control || IsLabel(control) || box) throw Refusal{Describe(a) + " is a label with no control after it"};
  *what = Describe(a) + " (the label of " + labelled + ")";
  // FindTarget vouched only for the label, so the control after it needs its own visibility and
  // enabled checks.
  if (!IsWindowVisible(control)) throw Refusal{Describe(a) + " labels " + labelled + ", which is hidden"};
  for (HWND h = control; h && h != modal; h = GetParent(h))
    if (!IsWindowEnabled(h)) throw Refusal{Describe(a) + " labels " + labelled + ", which is disabled"};
  return control;
}

// The point is in screen coordinates, as CheckLanding and the queued mouse events expect.
POINT Centre(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// ch carries a character only for VK_PACKET, which HLCS_ACT_TYPE uses; for other keys it stays 0.
void Key(UINT vk, bool down, WCHAR ch = 0) {
  QueueInput(RawInput{down ? InputKind::KeyDown : InputKind::KeyUp, 0, {}, vk, ch});
}

// A click at a screen point meant for target must land on the target, inside it, or (the target
// being transparent to the mouse, as labels are) on a window that holds it.
void CheckLanding(HWND target, POINT pt, const std::string& what) {
  int hit = HTNOWHERE;
  HWND lands = HitTestPoint(pt, hit);
  // IsChild(target, lands) accepts a part of the target, such as the edit inside a combo box;
  // IsChild(lands, target) accepts the window behind a label. A sibling lying over the target is
  // refused. The hit code itself is not used.
  if (!lands || (lands != target && !IsChild(target, lands) && !IsChild(lands, target))) {
    int id = lands ? GetDlgCtrlID(lands) : 0;
    throw Refusal{"a click on " + what + " would land on " + (lands ? "control " + std::to_string(id) : "nothing")};
  }
}

void ClickAt(HWND target, POINT pt, const std::string& what, DWORD flags = 0) {
  // Checked before anything is queued, so a refused click leaves no half-finished input, such as a
  // Ctrl key still held down.
  CheckLanding(target, pt, what);
  int button = (flags & HLCS_CLICK_RIGHT) ? 1 : 0;
  if (flags & HLCS_CLICK_CTRL) Key(VK_CONTROL, true);
  if (flags & HLCS_CLICK_SHIFT) Key(VK_SHIFT, true);
  QueueInput(RawInput{InputKind::MouseMove, 0, pt});
  QueueInput(RawInput{InputKind::ButtonDown, button, pt});
  QueueInput(RawInput{InputKind::ButtonUp, button, pt});
  // A double click is down, up, down, up, with only the second down marked. The modifiers are
  // released after all of it, so they cover both clicks.
  if (flags & HLCS_CLICK_DOUBLE) {
    RawInput again{InputKind::ButtonDown, button, pt};
    again.doubleClick = true;
    QueueInput(again);
    QueueInput(RawInput{InputKind::ButtonUp, button, pt});
  }
  if (flags & HLCS_CLICK_SHIFT) Key(VK_SHIFT, false);
  if (flags & HLCS_CLICK_CTRL) Key(VK_CONTROL, false);
}

// Moves the focus to a control as the Tab key would (the dialog manager selects an edit's text).
void FocusOn(HWND target, const std::string& what) {
  // A control that already has the focus, itself or through a child, is left alone: going through
  // the dialog manager again would reselect an edit's text, and the next typed character would
  // replace it.
  if (GetFocus() == target || IsChild(target, GetFocus())) return;
  HWND dlg = GetParent(target);
  // Sent rather than queued, so the focus has moved by the time it is checked below and before any
  // key is queued. TRUE says that wParam is a window handle, not a direction.
  if (dlg) Send(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  if (GetFocus() != target && !IsChild(target, GetFocus())) throw Refusal{what + " does not take the focus"};
}

struct KeyName {
  const char* name;
  UINT vk;
};
// Names are in upper case because ParseKey folds its input before comparing. Single letters and
// digits need no entry.
constexpr KeyName kKeys[] = {
    {"UP", VK_UP},         {"DOWN", VK_DOWN},     {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},   {"HOME", VK_HOME},
    {"END", VK_END},       {"PGUP", VK_PRIOR},    {"PGDN", VK_NEXT},     {"SPACE", VK_SPACE},   {"ENTER", VK_RETURN},
    {"RETURN", VK_RETURN}, {"ESC", VK_ESCAPE},    {"ESCAPE", VK_ESCAPE}, {"TAB", VK_TAB},       {"BACK", VK_BACK},
    {"BACKSPACE", VK_BACK}, {"DELETE", VK_DELETE}, {"DEL", VK_DELETE},   {"INSERT", VK_INSERT}, {"F1", VK_F1},
    {"F4", VK_F4},         {"F10", VK_F10},
};

// "ctrl+shift+A" into modifier keys and a virtual key.
bool ParseKey(std::string text, std::vector<UINT>& mods, UINT& vk) {
  for (auto& c : text) c = char(toupper(static_cast<unsigned char>(c)));
  size_t plus;
  // Each round cuts one modifier off the front: "ctrl+shift+a" becomes CTRL, then SHIFT, and
  // leaves "A". A trailing plus is not split, so "ctrl+" matches no key and fails.
  while ((plus = text.find('+')) != std::string::npos && plus + 1 < text.size()) {
    std::string m = text.substr(0, plus);
    if (m == "CTRL") mods.push_back(VK_CONTROL);
    else if (m == "SHIFT") mods.push_back(VK_SHIFT);
    else if (m == "ALT") mods.push_back(VK_MENU);
    else return false;
    text = text.substr(plus + 1);
  }
  for (const KeyName& k : kKeys)
    if (text == k.name) {
      vk = k.vk;
      return true;
    }
  if (text.size() == 1 && (isalnum(static_cast<unsigned char>(text[0])))) {
    // The virtual key codes of letters and digits equal their upper-case ASCII codes, so "A" gives
    // 0x41.
    vk = UINT(static_cast<unsigned char>(text[0]));
    return true;
  }
  return false;
}

// Releases run in reverse: ctrl+shift+A queues Ctrl down, Shift down, A down, A up, Shift up, Ctrl
// up.
void PressKey(const std::vector<UINT>& mods, UINT vk) {
  for (UINT m : mods) Key(m, true);
  Key(vk, true);
  Key(vk, false);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it) Key(*it, false);
}

int ItemIndex(HWND target, const HLCS_USER_ACTION& a, UINT findMsg, const std::string& what) {
  // A number is returned unchecked; callers compare it with the item count. Only a text is looked
  // up here, from the start of the list because of the -1.
  if (!a.text) return a.number;
  LRESULT i = Send(target, findMsg, WPARAM(-1), reinterpret_cast<LPARAM>(a.text));
  if (i < 0) throw Refusal{what + " has no item \"" + Utf8(a.text) + "\""};
  return int(i);
}

void Select(HWND target, const HLCS_USER_ACTION& a, const std::string& what) {
  std::u16string cls = Lower(ClassName(target));
  if (cls == u"combobox") {
    int i = ItemIndex(target, a, CB_FINDSTRINGEXACT, what);
    if (i < 0 || i >= Send(target, CB_GETCOUNT, 0, 0)) throw Refusal{what + " has no item " + std::to_string(i)};
    RECT w;
    GetWindowRect(target, &w);
    ClickAt(target, Centre(target), what);
    // The list opens below the field with every item; the second click lands on the item.
    int top = w.bottom + 1;
    // The list is not open yet, as the first click is only queued, so the item's place is computed
    // from the heights. With the field's bottom at 100, rows of 16 and i = 2, top goes from 101 to
    // 133 and the click lands at 141.
    for (int k = 0; k < i; ++k) top += int(Send(target, CB_GETITEMHEIGHT, WPARAM(k), 0));
    POINT item{(w.left + w.right) / 2, top + int(Send(target, CB_GETITEMHEIGHT, WPARAM(i), 0)) / 2};
    // Queued without CheckLanding: at this moment the point still shows whatever lies under the
    // list to come.
    QueueInput(RawInput{InputKind::MouseMove, 0, item});
    QueueInput(RawInput{InputKind::ButtonDown, 0, item});
    QueueInput(RawInput{InputKind::ButtonUp, 0, item});
  } else if (cls == u"listbox") {
    int i = ItemIndex(target, a, LB_FINDSTRINGEXACT, what);
    if (i < 0 || i >= Send(target, LB_GETCOUNT, 0, 0)) throw Refusal{what + " has no item " + std::to_string(i)};
    RECT r, client;
    Send(target, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    GetClientRect(target, &client);
    RECT inside;
    // An item that is cut off, even partly, differs from its intersection with the client area and
    // is scrolled up first. Its rectangle must then be read again, because scrolling moved it.
    if (!IntersectRect(&inside, &r, &client) || !EqualRect(&inside, &r)) {
      Send(target, LB_SETTOPINDEX, WPARAM(i), 0);  // the user scrolls the item into view
      Send(target, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    }
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Item rectangles are in client coordinates, while clicks need screen points.
    ClientToScreen(target, &pt);
    ClickAt(target, pt, what);
  } else if (cls == u"systabcontrol32") {
    int i = a.number;
    if (a.text) {
      // -1 means not found yet; it ends the search at the first tab with that text and makes the
      // check below refuse when none matches.
      i = -1;
      int n = int(Send(target, TCM_GETITEMCOUNT, 0, 0));
      for (int k = 0; k < n && i < 0; ++k) {
        WCHAR buf[256] = {};
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = buf;
        it.cchTextMax = 256;
        Send(target, TCM_GETITEMW, WPARAM(k), reinterpret_cast<LPARAM>(&it));
        if (std::u16string(buf) == a.text) i = k;
      }
    }
    RECT r;
    if (i < 0 || !Send(target, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)))
      throw Refusal{what + " has no tab " + (a.text ? "\"" + Utf8(a.text) + "\"" : std::to_string(i))};
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(target, &pt);
    ClickAt(target, pt, what);
  } else if (cls == u"syslistview32") {
    const int n = int(Send(target, LVM_GETITEMCOUNT, 0, 0));
    int i = a.number;
    if (a.text) {
      i = -1;
      for (int k = 0; k < n && i < 0; ++k) {
        WCHAR buf[256] = {};
        LVITEMW it{};
        it.pszText = buf;
        it.cchTextMax = 256;
        Send(target, LVM_GETITEMTEXTW, WPARAM(k), reinterpret_cast<LPARAM>(&it));
        if (std::u16string(buf) == a.text) i = k;
      }
    }
    // Must be zeroed: LVM_GETITEMRECT reads r.left as the part of the row wanted, and 0 is
    // LVIR_BOUNDS, the whole row.
    RECT r{};
    if (i < 0 || i >= n || !Send(target, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)))
      throw Refusal{what + " has no row " + (a.text ? "\"" + Utf8(a.text) + "\"" : std::to_string(i))};
    POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(target, &pt);
    ClickAt(target, pt, what);
  } else if (cls == u"systreeview32") {
    constexpr int kRow = 16;  // the rows of the tree, every item expanded
    RECT r = ClientScreenRect(target);
    // Rows are picked by number from 0: row 2 is clicked 2 * 16 + 8 = 40 pixels below the client
    // top, the middle of that row.
    ClickAt(target, POINT{(r.left + r.right) / 2, r.top + a.number * kRow + kRow / 2}, what);
  } else {
    throw Refusal{what + " has no items to select"};
  }
}

// NoTypingKind - what a control that takes no typed text is (buttons of every style and static controls), or null
// for a control that takes it.
const char* NoTypingKind(HWND target) {
  const std::u16string cls = Lower(ClassName(target));
  if (cls == u"static") return "a static control";
  if (cls != u"button") return nullptr;
  // The button type is a number in the low style bits, so it is masked and compared as a whole.
  // Push buttons end in the default.
  switch (DWORD(GetWindowLongPtrW(target, GWL_STYLE)) & BS_TYPEMASK) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "a radio button";
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "a check box";
    case BS_GROUPBOX: return "a group box";
    default: return "a button";
  }
}

void Check(HWND target, const HLCS_USER_ACTION& a, const std::string& what) {
  UINT type = DWORD(GetWindowLongPtrW(target, GWL_STYLE)) & BS_TYPEMASK;
  bool checkable = Lower(ClassName(target)) == u"button" && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON &&
                   type != BS_GROUPBOX && type != BS_OWNERDRAW && type != BS_USERBUTTON && type != BS_PUSHBOX;
  if (!checkable) throw Refusal{what + " is not a check box or radio button"};
  LRESULT now = Send(target, BM_GETCHECK, 0, 0);
  // A negative number clicks whatever the state; 0 asks for unchecked, anything else for checked.
  // With number 1 and the box already checked nothing is queued, since a click would clear it. An
  // indeterminate box counts as not checked.
  if (a.number >= 0 && (now == BST_CHECKED) == (a.number != 0)) return;  // already so
  ClickAt(target, Centre(target), what);
}

void Scroll(HWND target, const HLCS_USER_ACTION& a, const std::string& what) {
  WPARAM code = WPARAM(a.number);
  // count has two meanings: the position for SB_THUMBPOSITION, which is done once, and the number
  // of repeats otherwise, with 0 or less taken as 1.
  int times = code == SB_THUMBPOSITION ? 1 : std::max(1, a.count);
  if (Lower(ClassName(target)) != u"scrollbar") {
    // A window's own scroll bar reports to the window itself.
    UINT msg = (GetWindowLongPtrW(target, GWL_STYLE) & WS_HSCROLL) && !(GetWindowLongPtrW(target, GWL_STYLE) & WS_VSCROLL)
                   ? WM_HSCROLL : WM_VSCROLL;
    // lParam is 0, the mark of a window's own bar as opposed to a scroll bar control. Only the
    // thumb message carries a position, in the 16 bits of the high word.
    for (int i = 0; i < times; ++i)
      Send(target, msg, MAKEWPARAM(WORD(code), Word16(code == SB_THUMBPOSITION ? a.count : 0)), 0);
    Send(target, msg, SB_ENDSCROLL, 0);
    return;
  }
  // No part of the bar jumps to an end when clicked, so this goes through the keyboard and needs
  // the focus first.
  if (code == SB_TOP || code == SB_BOTTOM) {
    FocusOn(target, what);
    PressKey({}, code == SB_TOP ? VK_HOME : VK_END);
    return;
  }
  POINT from, to;
  if (code == SB_THUMBPOSITION) {
    // from is where the drag takes hold of the thumb and to is the point for position a.count.
    // Both are worked out before anything is queued, so a refusal leaves no button held.
    if (!ScrollBarPoint(target, SB_THUMBTRACK, 0, from) || !ScrollBarPoint(target, SB_THUMBPOSITION, a.count, to))
      throw Refusal{what + " has no thumb"};
    CheckLanding(target, from, what);
    QueueInput(RawInput{InputKind::MouseMove, 0, from});
    QueueInput(RawInput{InputKind::ButtonDown, 0, from});
    QueueInput(RawInput{InputKind::MouseMove, 0, to});
    QueueInput(RawInput{InputKind::ButtonUp, 0, to});
    return;
  }
  if (!ScrollBarPoint(target, code, 0, from)) throw Refusal{what + " has no such part to click"};
  // Every click uses the point computed above; the bar has handled none of them yet, so it cannot
  // have moved its thumb in between.
  for (int i = 0; i < times; ++i) ClickAt(target, from, what);
}

HWND TabControlOf(HWND modal) {
  std::vector<HWND> stack{modal};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    if (h != modal && Lower(ClassName(h)) == u"systabcontrol32" && IsWindowVisible(h)) return h;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) stack.push_back(c);
  }
  return nullptr;
}

// The window a picture shows: the modal window, a top-level window of the thread by its title, or
// one of the modal window's controls.
HWND PictureTarget(HWND modal, const HLCS_USER_ACTION& a) {
  if (a.control < 0 && !a.controlText) return modal;
  if (a.control < 0) {
    // Titles need not be unique, so the search goes on past windows of other threads. When no
    // title fits, the text is tried as a control's, and FindTarget refuses if that fails too.
    for (HWND top = FindWindowW(nullptr, a.controlText); top; top = FindWindowExW(nullptr, top, nullptr, a.controlText))
      if (GetWindowThreadProcessId(top, nullptr) == GetCurrentThreadId()) return top;
  }
  return FindTarget(modal, a);
}

// Presses a button of the modal window by id when it has a usable one; else the key.
void Button(HWND modal, int id, UINT key, const char* name) {
  HWND b = GetDlgItem(modal, id);
  if (b && IsWindowVisible(b)) {
    // A visible but disabled button refuses the action instead of falling back to the key, which
    // could get past the disabled state. The key is used only when the button is missing or
    // hidden.
    if (!IsWindowEnabled(b)) throw Refusal{std::string("the ") + name + " button is disabled"};
    ClickAt(b, Centre(b), std::string("the ") + name + " button");
    return;
  }
  PressKey({}, key);
}

// Puts a text on the clipboard as another program's copy would.
bool PutClipboardText(const char16_t* text) {
  std::u16string t(text);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (t.size() + 1) * sizeof(WCHAR));
  if (!h) return false;
  std::memcpy(GlobalLock(h), t.c_str(), (t.size() + 1) * sizeof(WCHAR));
  GlobalUnlock(h);
  if (!OpenClipboard(nullptr)) {
    // The block is still ours until SetClipboardData takes it, so this early exit has to free it.
    // After a successful hand-over the system owns it and it must not be freed here.
    GlobalFree(h);
    return false;
  }
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  return true;
}

// Lets time pass on the machine clock: held, it moves timer by timer with the queue emptied at
// each step; running, the thread sleeps in the same steps.
void Wait(DWORD ms) {
  ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    PumpUntilIdle();
    ULONGLONG now = GetTickCount64(), next = end;
    {
      // The lock covers only the scan of the timers; pumping messages and sleeping happen outside
      // it.
      Guard g(S().mu);
      for (const Timer& tm : Me().timers)
        if (tm.due > now && tm.due < next) next = tm.due;
    }
    if (now >= end) return;
    if (HlcsTickCountHeld()) HlcsSetTickCount(DWORD(next));
    else Sleep(DWORD(next - now));
    // Timers due exactly at end are not steps of their own, so one last pump handles them before
    // returning.
    if (next >= end) {
      PumpUntilIdle();
      return;
    }
  }
}

void Perform(HWND modal, const HLCS_USER_ACTION& a) {
  // Waiting needs no window; every other action does.
  if (!IsWindow(modal) && a.kind != HLCS_ACT_WAIT) throw Refusal{"no window to act on"};
  std::string what = Describe(a);
  switch (a.kind) {
    case HLCS_ACT_CLICK: {
      // A click uses Usable, not InputTarget: clicking a label stays on the label, while the input
      // actions below move on to its control and extend what to say so.
      HWND t = Usable(modal, a);
      ClickAt(t, Centre(t), what, a.flags);
      return;
    }
    case HLCS_ACT_SELECT: {
      HWND t = InputTarget(modal, a, &what);
      Select(t, a, what);
      return;
    }
    case HLCS_ACT_CHECK: {
      HWND t = InputTarget(modal, a, &what);
      Check(t, a, what);
      return;
    }
    case HLCS_ACT_TYPE: {
      HWND t = InputTarget(modal, a, &what);
      // Refused before FocusOn, so the focus stays where it was.
      if (const char* kind = NoTypingKind(t)) throw Refusal{what + " is " + kind + ": it takes no typed text"};
      FocusOn(t, what);
      // Each UTF-16 unit goes as a VK_PACKET pair, independent of any keyboard layout; a character
      // outside the basic plane takes two pairs. A null text only moves the focus.
      for (const char16_t* p = a.text; p && *p; ++p) {
        Key(VK_PACKET, true, *p);
        Key(VK_PACKET, false, *p);
      }
      return;
    }
    case HLCS_ACT_KEY: {
      HWND t = InputTarget(modal, a, &what);
      std::vector<UINT> mods;
      UINT vk = 0;
      // Parsed before the focus moves, so an unknown key changes nothing.
      if (!ParseKey(Utf8(a.text), mods, vk)) throw Refusal{"unknown key \"" + Utf8(a.text) + "\""};
      FocusOn(t, what);
      PressKey(mods, vk);
      return;
    }
    case HLCS_ACT_SCROLL: {
      HWND t = InputTarget(modal, a, &what);
      Scroll(t, a, what);
      return;
    }
    case HLCS_ACT_HOVER: {
      // Hovering needs a visible target but not an enabled one, since the mouse can rest on a
      // disabled control.
      HWND t = FindTarget(modal, a);
      QueueInput(RawInput{InputKind::MouseMove, 0, Centre(t)});
      return;
    }
    case HLCS_ACT_PAGE: {
      HWND tab = TabControlOf(modal);
      if (!tab) throw Refusal{"the window has no pages"};
      Select(tab, a, "the sheet's tabs");
      return;
    }
    case HLCS_ACT_OK:
      Button(modal, IDOK, VK_RETURN, "OK");
      return;
    case HLCS_ACT_CANCEL:
      Button(modal, IDCANCEL, VK_ESCAPE, "Cancel");
      return;
    case HLCS_ACT_ANSWER: {
      if (!GetPropW(modal, u"HlcsMessageBox")) throw Refusal{"no message box is open"};
      HWND b = GetDlgItem(modal, a.number);
      if (!b) throw Refusal{"the message box has no button " + std::to_string(a.number)};
      ClickAt(b, Centre(b), "the box's button " + std::to_string(a.number));
      return;
    }
    case HLCS_ACT_WAIT:
      // A negative time counts as 0, which still empties the queue once.
      Wait(DWORD(std::max(a.number, 0)));
      return;
    case HLCS_ACT_PNG: {
      HWND pictured = PictureTarget(modal, a);
      std::string file = Utf8(a.text);
      if (file.empty()) throw Refusal{"the picture needs a file name"};
      if (!WriteWindowPng(pictured, file)) throw Refusal{"the picture could not be written to " + file};
      // Noted only after the file was written, so each listed request has a picture behind it.
      t_png.push_back(PngRequest{file, pictured});
      return;
    }
    case HLCS_ACT_PASTE: {
      HWND t = InputTarget(modal, a, &what);
      // Without a text the clipboard is left as it is and its present content is pasted.
      if (a.text && !PutClipboardText(a.text)) throw Refusal{"the clipboard cannot be opened"};
      FocusOn(t, what);
      PressKey({VK_CONTROL}, 'V');
      return;
    }
    case HLCS_ACT_MENU:
      // While a pop-up menu is open, AgentMenuChoice takes menu actions itself; one that arrives
      // here came without a menu.
      throw Refusal{"no menu is open"};
    default:
      throw Refusal{"unknown action"};
  }
}

std::string Located(const HLCS_USER_ACTION& a, const std::string& why) {
  return a.line ? "line " + std::to_string(a.line) + ": " + why : why;
}

// Cuts to size - 1 bytes and always terminates: "abcdef" into 4 bytes gives "abc". A null or empty
// buffer is left alone.
void CopyError(const std::string& text, char* out, size_t size) {
  if (!out || !size) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

}  // namespace

AgentOutcome AskAgent(HWND modal) {
  ThreadState& t = Me();
  // A copy of the shared pointer: the callback may install another agent, and the old slot must
  // live until this call is done with it.
  auto slot = t.agent;
  if (!slot || !slot->agent) return AgentOutcome::None;
  if (slot->stopped) return AgentOutcome::Exhausted;
  // What the windows show lacks a resource that could not be read: the user goes no further.
  if (std::string why; hlcs::mod::ResourceFailure(why)) {
    slot->stopped = true;
    slot->error = why;
    return AgentOutcome::Failed;
  }
  HLCS_USER_ACTION a{};
  // Zero would name control 0, so -1 stands for no id when the agent leaves the field alone.
  a.control = -1;
  if (slot->hasPending) {
    a = slot->pending;
    slot->hasPending = false;
  } else if (!slot->agent(slot->context, modal, &a)) {
    slot->stopped = true;
    return AgentOutcome::Exhausted;
  }
  try {
    Perform(modal, a);
    return AgentOutcome::Performed;
  } catch (const Refusal& r) {
    // One refused action ends the run; later calls answer Exhausted, and the error stays readable
    // through HlcsGetUserAgentError.
    slot->stopped = true;
    slot->error = Located(a, r.why);
    return AgentOutcome::Failed;
  }
}

bool AgentMenuChoice(HWND owner, const std::function<bool(const HLCS_USER_ACTION&, std::string&)>& choose) {
  auto slot = Me().agent;
  if (!slot || !slot->agent || slot->stopped) return false;
  HLCS_USER_ACTION a{};
  a.control = -1;
  if (slot->hasPending) {
    a = slot->pending;
    slot->hasPending = false;
  } else if (!slot->agent(slot->context, owner, &a)) {
    slot->stopped = true;
    return false;
  }
  if (a.kind != HLCS_ACT_MENU) {
    // The user does something else: the menu closes and the action follows.
    slot->pending = a;
    slot->hasPending = true;
    return false;
  }
  std::string why;
  if (choose(a, why)) return true;
  // An empty reason means nothing was chosen but nothing went wrong: the agent keeps running and
  // the action is used up.
  if (!why.empty()) {
    slot->stopped = true;
    slot->error = Located(a, why);
  }
  return false;
}

void RecordModalWindow(HWND window, bool propertySheet) {
  t_modalWindows.push_back(ModalRecord{window, TextOf(window), propertySheet});
}

void InstallAgent(HLCS_USER_AGENT agent, void* context, std::shared_ptr<void> owned, AgentLineLeft lineLeft) {
  ThreadState& t = Me();
  // A null agent removes the slot, and with it the last error and this slot's hold on owned.
  if (!agent) {
    t.agent.reset();
    return;
  }
  auto slot = std::make_shared<AgentSlot>();
  slot->agent = agent;
  slot->context = context;
  slot->owned = std::move(owned);
  slot->lineLeft = lineLeft;
  t.agent = slot;
}

}  // namespace hlcs::user

using namespace hlcs::user;

// Nothing is owned here, so context must outlive the installation, and HlcsGetUserScriptLineLeft
// answers 0 for such an agent.
HLCSAPI void HlcsSetUserAgent(HLCS_USER_AGENT agent, void* context) { InstallAgent(agent, context, nullptr); }

// Leaves the thread's agent untouched, its stopped flag and error included. Success writes an
// empty error; a null action returns FALSE without writing one.
HLCSAPI BOOL HlcsPerformUserAction(HWND modal, const HLCS_USER_ACTION* action, char* error, size_t errorSize) {
  if (!action) return FALSE;
  try {
    Perform(modal, *action);
    CopyError("", error, errorSize);
    return TRUE;
  } catch (const Refusal& r) {
    CopyError(Located(*action, r.why), error, errorSize);
    return FALSE;
  }
}

HLCSAPI int HlcsGetUserAgentError(char* out, size_t size) {
  auto slot = Me().agent;
  std::string e = slot ? slot->error : std::string();
  CopyError(e, out, size);
  // The full length, even when out was cut or null, so a caller can ask for the size first.
  return int(e.size());
}

HLCSAPI int HlcsGetUserScriptLineLeft(void) {
  auto slot = Me().agent;
  if (!slot || !slot->lineLeft) return 0;
  // A pending action has been handed out but not taken, so its line comes before whatever the
  // script has left.
  return slot->hasPending ? slot->pending.line : slot->lineLeft(slot->context);
}

HLCSAPI UINT HlcsGetPngRequestCount(void) { return UINT(t_png.size()); }

HLCSAPI BOOL HlcsGetPngRequest(UINT index, char* file, size_t fileSize, HWND* window) {
  if (index >= t_png.size()) return FALSE;
  CopyError(t_png[index].file, file, fileSize);
  if (window) *window = t_png[index].window;
  return TRUE;
}

HLCSAPI UINT HlcsGetModalWindowCount(void) { return UINT(t_modalWindows.size()); }

// The caption is borrowed from the record: it stays valid as more windows are recorded, until
// HlcsClearModalWindows or the end of the thread.
HLCSAPI BOOL HlcsGetModalWindow(UINT index, HLCS_MODAL_WINDOW* out) {
  if (!out || index >= t_modalWindows.size()) return FALSE;
  const ModalRecord& r = t_modalWindows[index];
  *out = HLCS_MODAL_WINDOW{r.window, r.caption.c_str(), r.propertySheet ? TRUE : FALSE};
  return TRUE;
}

HLCSAPI void HlcsClearModalWindows(void) { t_modalWindows.clear(); }
