// Bounded UTF-16 text helpers for fixed path buffers: a text either fits whole or the buffer is emptied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/types.h"

namespace hlcs::core {

// The fixed path buffer: a Windows path and its terminator, in characters.
inline constexpr uint32_t kPathChars = MAX_PATH;
// A printer's name, and the INI section named after it: as long as a path, and its terminator.
inline constexpr uint32_t kPrinterNameChars = kPathChars + 1;

inline size_t WideLength(const char16_t* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// JoinTexts - dst (size characters) becomes a + b + c when that fits with its terminator, else "";
// true when it fit. The parts may not overlap dst except a, which may be dst itself.
inline bool JoinTexts(char16_t* dst, size_t size, const char16_t* a, const char16_t* b = nullptr,
                      const char16_t* c = nullptr) {
  if (!dst || size == 0) return false;
  size_t la = WideLength(a), lb = WideLength(b), lc = WideLength(c);
  if (la + lb + lc + 1 > size) {
    dst[0] = 0;
    return false;
  }
  if (a != dst)
    for (size_t i = 0; i < la; ++i) dst[i] = a[i];
  for (size_t i = 0; i < lb; ++i) dst[la + i] = b[i];
  for (size_t i = 0; i < lc; ++i) dst[la + lb + i] = c[i];
  dst[la + lb + lc] = 0;
  return true;
}

// CopyTextBounded - copies at most size - 1 characters and terminates.
inline void CopyTextBounded(char16_t* dst, size_t size, const char16_t* src) {
  if (!dst || size == 0) return;
  size_t n = 0;
  while (src && src[n] && n + 1 < size) dst[n] = src[n], ++n;
  dst[n] = 0;
}

inline char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// StartsWithNoCase - whether text begins with prefix, ASCII case folded.
inline bool StartsWithNoCase(const char16_t* text, const char16_t* prefix) {
  if (!text || !prefix) return false;
  for (; *prefix; ++text, ++prefix)
    if (FoldAscii(*text) != FoldAscii(*prefix)) return false;
  return true;
}

}  // namespace hlcs::core
