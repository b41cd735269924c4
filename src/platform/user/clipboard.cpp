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

bool OpenByMe(const Clipboard& c) { return c.open && c.openThread == GetCurrentThreadId(); }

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
  Clipboard& c = Clip();
  if (!OpenByMe(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  return TRUE;
}

HLCSAPI BOOL WINAPI EmptyClipboard(void) {
  Guard g(S().mu);
  Clipboard& c = Clip();
  if (!OpenByMe(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  for (auto& [format, h] : c.data) GlobalFree(h);
  c.data.clear();
  return TRUE;
}

HLCSAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Guard g(S().mu);
  Clipboard& c = Clip();
  if (!OpenByMe(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != data) GlobalFree(it->second);
  c.data[format] = data;
  return data;
}

HLCSAPI HANDLE WINAPI GetClipboardData(UINT format) {
  Guard g(S().mu);
  Clipboard& c = Clip();
  if (!OpenByMe(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

HLCSAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Guard g(S().mu);
  return Clip().data.count(format) ? TRUE : FALSE;
}
