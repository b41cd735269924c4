// Headless message boxes: answers from a test script, every call recorded.
#include <deque>
#include <mutex>
#include <string>

#include "hlcs/user_test.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/user.h"

namespace hlcs {
namespace {

struct Recorded {
  HWND owner;
  std::u16string caption;
  std::u16string text;
  UINT style;
  WORD languageId;
  int answer;
};

struct Script {
  std::mutex lock;
  std::deque<int> answers;
  int defaultAnswer = 0;
  std::deque<Recorded> calls;  // a deque keeps the strings of earlier calls in place
};

Script& TheScript() {
  static Script* s = new Script;
  return *s;
}

// The buttons of a style's button set, in order; empty for an unknown set.
struct Buttons {
  int ids[3];
  int count;
};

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

// The pseudo window GetDesktopWindow answers.
HWND DesktopWindow() {
  static int desktop;
  return reinterpret_cast<HWND>(&desktop);
}

}  // namespace

// ShowMessageBox - records the call and answers it from the script.
int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  Buttons buttons = ButtonsOf(type);
  if (!buttons.count) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  Script& s = TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  int answer;
  if (!s.answers.empty()) {
    answer = s.answers.front();
    s.answers.pop_front();
  } else if (s.defaultAnswer) {
    answer = s.defaultAnswer;
  } else {
    // A default button past the last one falls back to the first, as on Windows.
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    answer = buttons.ids[index < buttons.count ? index : 0];
  }
  s.calls.push_back({owner, caption ? caption : u"Error", text ? text : u"", type, languageId, answer});
  return answer;
}

}  // namespace hlcs

HLCSAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  return hlcs::ShowMessageBox(owner, text, caption, type, 0);
}

// MessageBoxA - the texts in the machine's ANSI code page.
HLCSAPI int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  auto widen = [](LPCSTR s) {
    std::u16string out;
    int n = s ? MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0) : 0;
    if (n > 0) {
      out.assign(static_cast<size_t>(n), u'\0');
      MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
      out.resize(static_cast<size_t>(n - 1));
    }
    return out;
  };
  std::u16string wText = widen(text), wCaption = widen(caption);
  return hlcs::ShowMessageBox(owner, text ? wText.c_str() : nullptr, caption ? wCaption.c_str() : nullptr, type, 0);
}

HLCSAPI int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD languageId) {
  return hlcs::ShowMessageBox(owner, text, caption, type, languageId);
}

HLCSAPI HWND WINAPI GetActiveWindow(void) { return nullptr; }

HLCSAPI HWND WINAPI GetDesktopWindow(void) { return hlcs::DesktopWindow(); }

HLCSAPI void HlcsQueueMessageBoxAnswer(int answer) {
  auto& s = hlcs::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.answers.push_back(answer);
}

HLCSAPI void HlcsSetMessageBoxDefault(int answer) {
  auto& s = hlcs::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.defaultAnswer = answer;
}

HLCSAPI UINT HlcsGetMessageBoxCallCount(void) {
  auto& s = hlcs::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  return static_cast<UINT>(s.calls.size());
}

HLCSAPI BOOL HlcsGetMessageBoxCall(UINT index, HLCS_MESSAGEBOX_CALL* out) {
  auto& s = hlcs::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  if (!out || index >= s.calls.size()) return FALSE;
  const auto& c = s.calls[index];
  *out = {c.owner, c.caption.c_str(), c.text.c_str(), c.style, c.languageId, c.answer};
  return TRUE;
}

HLCSAPI void HlcsClearMessageBoxCalls(void) {
  auto& s = hlcs::TheScript();
  std::lock_guard<std::mutex> hold(s.lock);
  s.calls.clear();
  s.answers.clear();
  s.defaultAnswer = 0;
}
