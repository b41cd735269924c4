// Message boxes: a modal window with an icon, the text and the buttons of the style, answered by the scripted user.
#include <deque>
#include <mutex>
#include <string>

#include "hlcs/user_test.h"
#include "user/dialog.h"
#include "user/input.h"
#include "user/modal.h"

namespace hlcs::user {
namespace {

// The box's layout in pixels.
constexpr int kWidth = 420, kHeight = 170, kMargin = 16, kIcon = 32, kButtonWidth = 88, kButtonHeight = 26,
              kButtonGap = 8, kIconId = 20, kTextId = 0xFFFF, kFontPixels = 12;

// One finished call. The owner is the handle the caller passed, not its root window, and the
// caption already has its default filled in.
struct Recorded {
  HWND owner;
  std::u16string caption;
  std::u16string text;
  UINT style;
  WORD languageId;
  int answer;
};

// The lock guards the other three fields. Queued answers are used up from the front, one per box,
// while defaultAnswer stays until it is changed.
struct Script {
  std::mutex lock;
  std::deque<int> answers;
  // 0 means that no default is set, so FallbackAnswer goes on to the style's default button.
  int defaultAnswer = 0;
  std::deque<Recorded> calls;  // a deque keeps the strings of earlier calls in place
};

// Made on first use and never deleted, so calls during program exit still find it.
Script& TheScript() {
  static Script* s = new Script;
  return *s;
}

// The buttons of a style's button set, in order; empty for an unknown set.
struct Buttons {
  int ids[3];
  int count;
  bool Has(int id) const {
    for (int i = 0; i < count; ++i)
      if (ids[i] == id) return true;
    return false;
  }
};

// Callers index ids[0] freely, so a count of 0 has to be turned away first, as ShowMessageBox
// does.
Buttons ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: return {{IDOK}, 1};
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3};
    default: return {{}, 0};
  }
}

const char16_t* ButtonText(int id) {
  switch (id) {
    case IDOK: return u"OK";
    case IDCANCEL: return u"Cancel";
    case IDABORT: return u"&Abort";
    case IDRETRY: return u"&Retry";
    case IDIGNORE: return u"&Ignore";
    case IDYES: return u"&Yes";
    case IDNO: return u"&No";
    case IDTRYAGAIN: return u"&Try Again";
    case IDCONTINUE: return u"&Continue";
    default: return u"";
  }
}

LPCWSTR IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// The answer when nobody chose: the script's default, else the style's default button (a
// default button past the last one falls back to the first, as on Windows).
int FallbackAnswer(UINT type, const Buttons& buttons) {
  Script& s = TheScript();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.defaultAnswer) return s.defaultAnswer;
  }
  // MB_DEFBUTTON2 is 0x100 and gives index 1, which is IDNO for MB_YESNO. MB_DEFBUTTON3 gives
  // index 2, past that set's two buttons, so the answer is IDYES.
  int index = static_cast<int>((type & MB_DEFMASK) >> 8);
  return buttons.ids[index < buttons.count ? index : 0];
}

// Turns a button click into the end of the box: EndDialog stores the id as the result, and the
// modal loop in ShowMessageBox then finds the box ended. The button set is worked out again from
// the window property, since the procedure has no other access to the call's style.
INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  auto buttons = Buttons{};
  UINT type = UINT(reinterpret_cast<ULONG_PTR>(GetPropW(box, u"HlcsMessageBox")));
  buttons = ButtonsOf(type);
  int id = LOWORD(wParam);
  // Escape (or the close box) answers Cancel where there is one, OK on a box with only OK.
  if (id == IDCANCEL && !buttons.Has(IDCANCEL)) {
    // A Yes/No or Abort/Retry/Ignore box has no Cancel, so Escape is swallowed and the box stays
    // open.
    if ((type & MB_TYPEMASK) != MB_OK) return TRUE;
    id = IDOK;
  }
  if (buttons.Has(id)) EndDialog(box, id);
  return TRUE;
}

// Builds the box hidden, with its controls, and returns null if the window cannot be made. The
// caller shows it and sets the focus.
HWND CreateBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type, const Buttons& buttons) {
  EnsureSystemClasses();
  int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0), u"#32770", caption.c_str(),
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x, y, kWidth, kHeight, owner, nullptr,
                             nullptr, nullptr);
  if (!box) return nullptr;
  auto data = std::make_shared<DialogData>();
  data->modal = true;
  SetData(box, data);
  // The added high bit keeps the stored value non-null for type 0, a plain MB_OK box. It lies
  // outside the button mask, so ButtonsOf is not affected.
  SetPropW(box, u"HlcsMessageBox", reinterpret_cast<HANDLE>(ULONG_PTR(type | 0x80000000u)));
  SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(BoxProc));
  RECT rc;
  GetClientRect(box, &rc);
  // The text starts at 16 without an icon, and at 16 + 32 + 16 = 64 with one.
  int textLeft = kMargin;
  if (LPCWSTR icon = IconOf(type)) {
    HWND i = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIcon, kIcon, box,
                             reinterpret_cast<HMENU>(ULONG_PTR(kIconId)), nullptr, nullptr);
    Send(i, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
    textLeft += kIcon + kMargin;
  }
  int buttonTop = rc.bottom - kMargin - kButtonHeight;
  // The height leaves one margin above the text and one between it and the buttons. SS_NOPREFIX
  // shows an ampersand in the text as it is.
  CreateWindowExW(0, u"Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, kMargin,
                  rc.right - textLeft - kMargin, buttonTop - 2 * kMargin, box,
                  reinterpret_cast<HMENU>(ULONG_PTR(kTextId)), nullptr, nullptr);
  // Must follow the same rule as FallbackAnswer, or the highlighted button would differ from the
  // one answered by default.
  int defIndex = int((type & MB_DEFMASK) >> 8);
  if (defIndex >= buttons.count) defIndex = 0;
  // The row is aligned to the right: three buttons take 3 * 88 + 2 * 8 = 280 pixels, so the first
  // starts at rc.right - 296 and the last ends one margin from the edge.
  int left = rc.right - kMargin - buttons.count * kButtonWidth - (buttons.count - 1) * kButtonGap;
  for (int i = 0; i < buttons.count; ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                  (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    CreateWindowExW(0, u"Button", ButtonText(buttons.ids[i]), style, left + i * (kButtonWidth + kButtonGap), buttonTop,
                    kButtonWidth, kButtonHeight, box, reinterpret_cast<HMENU>(ULONG_PTR(buttons.ids[i])), nullptr, nullptr);
  }
  data->defId = UINT(buttons.ids[defIndex]);
  // The box and its controls speak in the message font.
  static HFONT font = CreateFontW(-kFontPixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"MS Shell Dlg");
  data->font = font;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) Send(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return box;
}

// Presses a button of the box as the user would (a click at its centre).
bool Press(HWND box, int id) {
  HWND b = GetDlgItem(box, id);
  if (!b || !IsWindowEnabled(b)) return false;
  RECT r;
  GetWindowRect(b, &r);
  POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // The click is only queued here. The modal loop has to run again before it reaches the button
  // and BoxProc, so true does not yet mean that the box has ended.
  QueueInput(RawInput{InputKind::MouseMove, 0, pt});
  QueueInput(RawInput{InputKind::ButtonDown, 0, pt});
  QueueInput(RawInput{InputKind::ButtonUp, 0, pt});
  return true;
}

}  // namespace

// ShowMessageBox - shows the box modally and records the call with its answer.
int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  Buttons buttons = ButtonsOf(type);
  if (!buttons.count) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  std::u16string textStr = text ? text : u"", captionStr = caption ? caption : u"Error";
  // The owner may be a child control, but it is the top-level window that must be disabled. A
  // stale handle gives a box without an owner.
  HWND root = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND box = CreateBox(root, textStr, captionStr, type, buttons);
  int answer = 0;
  if (box) {
    // An owner that was already disabled, for instance by an outer modal box, is not enabled again
    // afterwards.
    bool disabledOwner = root && IsWindowEnabled(root);
    if (disabledOwner) EnableWindow(root, FALSE);
    ShowWindow(box, SW_SHOWNORMAL);
    if (HWND def = GetDlgItem(box, int(DataOf<DialogData>(box)->defId))) SetFocus(def);
    auto d = DataOf<DialogData>(box);
    ModalFrame f;
    f.window = box;
    f.ended = [&] { return d->ended || !IsWindow(box); };
    f.preTranslate = [&](MSG& m) { return IsDialogMessageW(box, &m) != FALSE; };
    // Runs when the message queue is empty and takes one answer. The lock is released before the
    // box is touched, because the mutex is not recursive and ending a box may run other code.
    f.ownInput = [&] {
      Script& s = TheScript();
      int queued;
      {
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.answers.empty()) return false;
        queued = s.answers.front();
        s.answers.pop_front();
      }
      if (!Press(box, queued)) EndDialog(box, queued);  // an answer without a button is returned as given
      return true;
    };
    // Despite the name, this gives the fallback answer, not IDCANCEL: an unscripted MB_YESNO box
    // ends with IDYES. The first attempt clicks the button; later ones, and WM_QUIT, end the box
    // directly.
    f.cancel = [&](int attempt) {
      int fallback = FallbackAnswer(type, buttons);
      if (attempt > 0 || !Press(box, fallback)) EndDialog(box, fallback);
    };
    RunModal(f);
    answer = int(d->result);
    // The owner is enabled before the box is destroyed, so that it can become active again. It may
    // have been destroyed during the loop, hence the check.
    if (disabledOwner && IsWindow(root)) EnableWindow(root, TRUE);
    if (IsWindow(box)) DestroyWindow(box);
    if (root && IsWindow(root)) SetActiveWindow(root);
  } else {
    answer = FallbackAnswer(type, buttons);
  }
  // Recording comes after the answer, so a box opened while another is showing is listed before
  // the outer one.
  Script& s = TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.calls.push_back({owner, captionStr, textStr, type, languageId, answer});
  return answer;
}

}  // namespace hlcs::user

HLCSAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return hlcs::user::ShowMessageBox(owner, text, caption, type, 0);
}

// MessageBoxA - the texts in the machine's ANSI code page.
HLCSAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  auto widen = [](LPCSTR s) {
    std::u16string out;
    // The length counts the terminating null: "OK" gives 3, and the string is cut back to 2 after
    // the conversion. Null or a failed conversion gives an empty string.
    int n = s ? MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0) : 0;
    if (n > 0) {
      out.assign(static_cast<size_t>(n), u'\0');
      MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
      out.resize(static_cast<size_t>(n - 1));
    }
    return out;
  };
  std::u16string wText = widen(text), wCaption = widen(caption);
  // Null stays null, so that a missing caption still becomes "Error" while an empty one stays
  // empty.
  return hlcs::user::ShowMessageBox(owner, text ? wText.c_str() : nullptr, caption ? wCaption.c_str() : nullptr, type, 0);
}

// The language is only recorded; the button texts do not depend on it.
HLCSAPI int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  return hlcs::user::ShowMessageBox(owner, text, caption, type, languageId);
}

// The answer is not checked against any style. A box that is already open can take it too, once
// its queue runs empty.
HLCSAPI void HlcsQueueMessageBoxAnswer(int answer) {
  auto& s = hlcs::user::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.answers.push_back(answer);
}

// Passing 0 removes the default.
HLCSAPI void HlcsSetMessageBoxDefault(int answer) {
  auto& s = hlcs::user::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.defaultAnswer = answer;
}

HLCSAPI UINT HlcsGetMessageBoxCallCount(void) {
  auto& s = hlcs::user::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  return static_cast<UINT>(s.calls.size());
}

// The strings are not copied: the pointers handed out stay valid while further calls are recorded,
// until HlcsClearMessageBoxCalls.
HLCSAPI BOOL HlcsGetMessageBoxCall(UINT index, HLCS_MESSAGEBOX_CALL* out) {
  auto& s = hlcs::user::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!out || index >= s.calls.size()) return FALSE;
  const auto& c = s.calls[index];
  *out = {c.owner, c.caption.c_str(), c.text.c_str(), c.style, c.languageId, c.answer};
  return TRUE;
}

// Also drops unused answers and the default, so nothing carries over to later boxes.
HLCSAPI void HlcsClearMessageBoxCalls(void) {
  auto& s = hlcs::user::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.calls.clear();
  s.answers.clear();
  s.defaultAnswer = 0;
}
