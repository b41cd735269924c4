// OutputDebugString: texts for the process's debugger, which the host sets (hlcs/debug_output.h).
#include <mutex>
#include <string>

#include "hlcs/debug_output.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace {

// Holds one callback and context for the whole process and passes debug texts to it. The narrow
// form converts its text with the ANSI code page and hands the result to the wide form, which
// makes the call. Both ignore a null text.
struct Debugger {
  std::mutex mu;
  HLCS_DEBUG_OUTPUT output = nullptr;
  void* context = nullptr;
};

Debugger& D() {
  static Debugger* d = new Debugger;
  return *d;
}

}  // namespace

HLCSAPI void HlcsSetDebugOutput(HLCS_DEBUG_OUTPUT output, void* context) {
  Debugger& d = D();
  std::lock_guard<std::mutex> hold(d.mu);
  d.output = output;
  d.context = context;
}

HLCSAPI void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  HLCS_DEBUG_OUTPUT output = nullptr;
  void* context = nullptr;
  {
    // The pair is copied under the lock and called after it is released, so the callback may
    // itself call these functions without deadlock.
    Debugger& d = D();
    std::lock_guard<std::mutex> hold(d.mu);
    output = d.output;
    context = d.context;
  }
  // Like every Win32 call, it keeps the caller's last error.
  const DWORD error = GetLastError();
  if (output) output(context, text);
  SetLastError(error);
}

HLCSAPI void WINAPI OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  const DWORD error = GetLastError();
  // The -1 length counts the terminator, so "ab" gives 3.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::u16string wide(n > 0 ? static_cast<size_t>(n) : 1, u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  SetLastError(error);
  if (n > 0) OutputDebugStringW(wide.c_str());
}
