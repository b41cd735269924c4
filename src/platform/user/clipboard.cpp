// The clipboard of the process: global memory objects by format, opened by one window at a time.
#include <map>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

struct Clipboard {
  bool open = false;
  DWORD openThread = 0;
  std::map<UINT, HANDLE> data;
};

Clipboard& Clip() {
  static Clipboard* c = new Clipboard;
  return *c;
}

// The clipboard when this thread has it open; else null, with ERROR_CLIPBOARD_NOT_OPEN. The
// caller holds the lock.
Clipboard* OpenedByMe() {
  Clipboard& c = Clip();
  if (c.open && c.openThread == GetCurrentThreadId()) return &c;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return nullptr;
}

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI BOOL WINAPI OpenClipboard(HWND) {
  Guard g(S().mu);
  Clipboard& c = Clip();
  if (c.open && c.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openThread = GetCurrentThreadId();
  return TRUE;
}

HLCSAPI BOOL WINAPI CloseClipboard(void) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return FALSE;
  c->open = false;
  return TRUE;
}

HLCSAPI BOOL WINAPI EmptyClipboard(void) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return FALSE;
  for (auto& [format, h] : c->data) GlobalFree(h);
  c->data.clear();
  return TRUE;
}

HLCSAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return nullptr;
  auto it = c->data.find(format);
  if (it != c->data.end() && it->second != data) GlobalFree(it->second);
  c->data[format] = data;
  return data;
}

HLCSAPI HANDLE WINAPI GetClipboardData(UINT format) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return nullptr;
  auto it = c->data.find(format);
  return it == c->data.end() ? nullptr : it->second;
}

HLCSAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Guard g(S().mu);
  return Clip().data.count(format) ? TRUE : FALSE;
}
