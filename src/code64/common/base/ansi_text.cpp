// Text conversions between the system code page and UTF-16, bounded by the destination size.
#include "base/ansi_text.h"

#include <cstring>
#include <string>

#include "win/windows.h"

namespace hlcs::core {
namespace {

// Seven-bit text is the same characters in every system code page: such text is copied, not converted, which
// spares the settings files' names and numbers a code-page call each.
bool IsSevenBit(const char* src, int bytes) {
  for (int i = 0; i < bytes; ++i)
    if (static_cast<unsigned char>(src[i]) >= 0x80) return false;
  return true;
}

}  // namespace

int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstChars) {
  if (!dst || dstChars <= 0) return 0;
  dst[0] = 0;
  if (!src || srcBytes <= 0) return 0;
  if (IsSevenBit(src, srcBytes)) {
    const int n = srcBytes < dstChars ? srcBytes : dstChars - 1;
    for (int i = 0; i < n; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    dst[n] = 0;
    return n;
  }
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
  bool sevenBit = true;
  for (; src && src[len]; ++len) sevenBit = sevenBit && src[len] < 0x80;
  if (len == 0) {
    dst[0] = 0;
    return 0;
  }
  if (sevenBit) {
    const int n = len < dstBytes ? len : dstBytes;
    for (int i = 0; i < n; ++i) dst[i] = static_cast<char>(src[i]);
    if (n < dstBytes) dst[n] = 0;
    return n;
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
