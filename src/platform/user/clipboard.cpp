// The clipboard of the process: global memory objects by format, opened by one window at a time.
#include <cstring>
#include <map>
#include <string>

#include "user/user_internal.h"

namespace hlcs::user {
namespace {

struct Clipboard {
  bool open = false;
  DWORD openThread = 0;
  std::map<UINT, HANDLE> data;
  UINT synthesized = 0;  // the text format made from its partner, dropped when the partner changes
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

// The text format a text format is synthesized from (CF_TEXT from CF_UNICODETEXT and back), or 0.
UINT TextPartner(UINT format) {
  return format == CF_TEXT ? CF_UNICODETEXT : format == CF_UNICODETEXT ? CF_TEXT : 0;
}

// A global memory object holding bytes.
HANDLE GlobalOf(const void* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, bytes, size);
    GlobalUnlock(h);
  }
  return h;
}

// The other text format of a text held in the clipboard, converted in the machine's code page:
// the text ends at its terminator or at the end of its object.
HANDLE Synthesize(UINT format, HANDLE from) {
  const auto* p = static_cast<const char*>(GlobalLock(from));
  if (!p) return nullptr;
  size_t size = GlobalSize(from);
  HANDLE out = nullptr;
  if (format == CF_TEXT) {
    const auto* w = reinterpret_cast<const WCHAR*>(p);
    size_t n = 0;
    while (n < size / sizeof(WCHAR) && w[n]) ++n;
    int bytes = n ? WideCharToMultiByte(CP_ACP, 0, w, int(n), nullptr, 0, nullptr, nullptr) : 0;
    std::string a(size_t(bytes) + 1, '\0');
    if (bytes) WideCharToMultiByte(CP_ACP, 0, w, int(n), a.data(), bytes, nullptr, nullptr);
    out = GlobalOf(a.data(), a.size());
  } else {
    size_t n = strnlen(p, size);
    int chars = n ? MultiByteToWideChar(CP_ACP, 0, p, int(n), nullptr, 0) : 0;
    std::u16string w(size_t(chars) + 1, u'\0');
    if (chars) MultiByteToWideChar(CP_ACP, 0, p, int(n), w.data(), chars);
    out = GlobalOf(w.data(), w.size() * sizeof(WCHAR));
  }
  GlobalUnlock(from);
  return out;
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
  c->synthesized = 0;
  return TRUE;
}

HLCSAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return nullptr;
  auto it = c->data.find(format);
  if (it != c->data.end() && it->second != data) GlobalFree(it->second);
  c->data[format] = data;
  if (c->synthesized == format) {
    c->synthesized = 0;
  } else if (c->synthesized && c->synthesized == TextPartner(format)) {
    GlobalFree(c->data[c->synthesized]);
    c->data.erase(c->synthesized);
    c->synthesized = 0;
  }
  return data;
}

HLCSAPI HANDLE WINAPI GetClipboardData(UINT format) {
  Guard g(S().mu);
  Clipboard* c = OpenedByMe();
  if (!c) return nullptr;
  auto it = c->data.find(format);
  if (it != c->data.end()) return it->second;
  // The other text format stands in, converted once and kept with the rest.
  auto partner = c->data.find(TextPartner(format));
  if (partner == c->data.end() || !partner->second) return nullptr;
  HANDLE made = Synthesize(format, partner->second);
  if (made) {
    c->data[format] = made;
    c->synthesized = format;
  }
  return made;
}

HLCSAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  Guard g(S().mu);
  const auto& data = Clip().data;
  return data.count(format) || (TextPartner(format) && data.count(TextPartner(format))) ? TRUE : FALSE;
}
