// The ANSI forms of the system-information and locale functions, over their wide forms.
#include <cstring>
#include <string>

#include "sysinfo/environment.h"
#include "sysinfo/identity.h"
#include "sysinfo/locale_data.h"
#include "win/kernel.h"
#include "win/locale.h"
#include "win/nls.h"
#include "win/sysinfo.h"

namespace hlcs {
namespace {

// ToAnsi - UTF-16 in a code page; false when the page cannot convert.
bool ToAnsi(const std::u16string& s, UINT codePage, std::string& out) {
  // WideCharToMultiByte fails on a length of 0, so an empty text is answered here and not mistaken
  // for one the page cannot convert.
  if (s.empty()) {
    out.clear();
    return true;
  }
  // The length is passed explicitly, so n counts bytes without a terminator. It can exceed
  // s.size(), because one UTF-16 unit may take several bytes in a multibyte page.
  int n = WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.assign(static_cast<size_t>(n), '\0');
  return WideCharToMultiByte(codePage, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr) == n;
}

// ToAnsi's result is not passed on: a text whose sizing call fails comes back empty.
std::string Ansi(const std::u16string& s) {
  std::string out;
  ToAnsi(s, CP_ACP, out);
  return out;
}

std::u16string FromAnsi(LPCSTR s) {
  // The length -1 makes the call read up to the terminator and count it: "abc" gives n = 4, and
  // the resize below cuts the string back to 3.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// CopyOutA - bytes without the terminator, or the size with it when the buffer is too small.
UINT CopyOutA(const std::string& text, LPSTR buffer, UINT size) {
  // For "C:\Windows", 10 bytes long, a size of 10 returns 11 and writes nothing; a size of 11
  // copies the text and returns 10.
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

}  // namespace
}  // namespace hlcs

HLCSAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return hlcs::CopyOutA(hlcs::Ansi(hlcs::kSystemDir), buffer, size);
}

HLCSAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return hlcs::CopyOutA(hlcs::Ansi(hlcs::kWindowsDir), buffer, size);
}

HLCSAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Names are looked up in UTF-16, and the result is measured only after it is back in ANSI, since
  // its byte count can differ from its wide length.
  std::string out = hlcs::Ansi(hlcs::ExpandEnv(hlcs::FromAnsi(src)));
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (dst && size >= needed) memcpy(dst, out.c_str(), needed);
  return needed;
}

HLCSAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string user = hlcs::Ansi(hlcs::ThreadUserName());
  // The count includes the terminator on success and on failure alike, unlike CopyOutA's.
  DWORD needed = static_cast<DWORD>(user.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, user.c_str(), needed);
  *size = needed;
  return TRUE;
}

HLCSAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int cchData) {
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // LocaleFact yields text only, so a request for the binary number is refused.
  if (type & LOCALE_RETURN_NUMBER) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string value;
  const hlcs::LocaleRow* row = nullptr;
  // LocaleFact has already set the last error when it fails. When it succeeds it has filled row,
  // so row->acp can be read below.
  if (!hlcs::LocaleFact(locale, type, value, &row)) return 0;
  // The locale's own ANSI page, or the system's when asked or when the page is not available.
  std::string text;
  UINT codePage = (type & LOCALE_USE_CP_ACP) ? CP_ACP : row->acp;
  if (!hlcs::ToAnsi(value, codePage, text) && !hlcs::ToAnsi(value, CP_ACP, text)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  int needed = static_cast<int>(text.size() + 1);
  // A zero cchData is a size query: data may be null and nothing is written.
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(data, text.c_str(), static_cast<size_t>(needed));
  return needed;
}
