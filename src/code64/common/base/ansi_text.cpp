// Text conversions between the system code page and UTF-16, bounded by the destination size.
#include "base/ansi_text.h"

#include <cstring>
#include <string>

#include "win/windows.h"

namespace hlcs::core {

int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstChars) {
  if (!dst || dstChars <= 0) return 0;
  dst[0] = 0;
  if (!src || srcBytes <= 0) return 0;
  int need = MultiByteToWideChar(CP_ACP, 0, src, srcBytes, nullptr, 0);
  if (need <= 0) return 0;
  if (need < dstChars) {  // fits: converted in place, without a copy
    MultiByteToWideChar(CP_ACP, 0, src, srcBytes, reinterpret_cast<LPWSTR>(dst), need);
    dst[need] = 0;
    return need;
  }
  std::u16string tmp(static_cast<size_t>(need), u'\0');
  MultiByteToWideChar(CP_ACP, 0, src, srcBytes, reinterpret_cast<LPWSTR>(tmp.data()), need);
  int n = need < dstChars - 1 ? need : dstChars - 1;
  std::memcpy(dst, tmp.data(), static_cast<size_t>(n) * 2);
  dst[n] = 0;
  return n;
}

int WideToAnsi(const char16_t* src, char* dst, int dstBytes) {
  if (!dst || dstBytes <= 0) return 0;
  int len = 0;
  while (src && src[len]) ++len;
  if (len == 0) {
    dst[0] = 0;
    return 0;
  }
  int need = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(src), len, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return 0;
  if (need <= dstBytes) {  // fits: converted in place, without a copy
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(src), len, dst, need, nullptr, nullptr);
    if (need < dstBytes) dst[need] = 0;
    return need;
  }
  std::string tmp(static_cast<size_t>(need), '\0');
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(src), len, tmp.data(), need, nullptr, nullptr);
  int n = need < dstBytes ? need : dstBytes;
  std::memcpy(dst, tmp.data(), static_cast<size_t>(n));
  if (n < dstBytes) dst[n] = 0;
  return n;
}

}  // namespace hlcs::core
