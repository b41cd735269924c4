// FormatMessageW for the system's texts of the error codes the platform sets.
#include <cstring>

#include "win/windows.h"

namespace {

struct SystemMessage {
  DWORD code;
  const char* text;
};
constexpr SystemMessage kMessages[] = {
#define MESSAGE(code, text) {static_cast<DWORD>(code), text},
#include "system_messages.def"
#undef MESSAGE
};

const char* FindMessage(DWORD code) {
  for (const SystemMessage& m : kMessages)
    if (m.code == code) return m.text;
  return nullptr;
}

}  // namespace

HLCSAPI DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = FindMessage(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The system's texts end with a line break.
  const DWORD length = static_cast<DWORD>(std::strlen(text)) + 2;
  WCHAR* out = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    const DWORD chars = length + 1 > size ? length + 1 : size;
    out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, chars * sizeof(WCHAR)));
    if (!out) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    *reinterpret_cast<WCHAR**>(buffer) = out;
  } else if (size < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = 0;
  for (const char* p = text; *p; ++p) out[n++] = static_cast<WCHAR>(static_cast<unsigned char>(*p));
  out[n++] = u'\r';
  out[n++] = u'\n';
  out[n] = 0;
  return n;
}
