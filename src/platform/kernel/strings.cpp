// UTF-16 string helpers and the wsprintf family.
#include <cstdarg>
#include <cstring>
#include <string>

#include "win/kernel.h"

namespace {

// Measures, compares, copies, searches and formats null-terminated strings. The comparisons share
// one template, Compare, which takes the folding step as an argument. The formatting calls share
// Format, which builds a string of any length that they then cut to a fixed limit or to the
// caller's count. Folding covers only A to Z, so other letters compare by their code. Lengths and
// comparisons treat a null string as empty.
inline WCHAR FoldW(WCHAR c) { return (c >= u'A' && c <= u'Z') ? WCHAR(c + 32) : c; }
inline char FoldA(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// The terminator ends the loop when both strings reach it together, so callers without a limit
// pass SIZE_MAX. A string that ends first is the smaller one, as its zero is below any other unit.
template <class Ch, class Fold>
int Compare(const Ch* a, const Ch* b, size_t n, Fold fold) {
  if (!a) a = reinterpret_cast<const Ch*>(u"");
  if (!b) b = reinterpret_cast<const Ch*>(u"");
  for (size_t i = 0; i < n; ++i) {
    auto ca = fold(a[i]), cb = fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// Formats into out (an unbounded std::basic_string) following wsprintf's rules.
// Wide text goes through as-is; narrow text widens byte by byte (Latin-1), which is
// right for the ASCII the driver formats.
template <class Ch>
void Format(std::basic_string<Ch>& out, const Ch* fmt, va_list ap) {
  for (const Ch* p = fmt; p && *p; ++p) {
    if (*p != Ch('%')) {
      out.push_back(*p);
      continue;
    }
    ++p;
    if (*p == Ch('%')) {
      out.push_back(Ch('%'));
      continue;
    }
    bool left = false, zero = false, hash = false;
    // Flags may come in any order and repeat. A 0 here is a flag and not part of the width: %05d
    // sets zero and leaves 5 as the width.
    for (;; ++p) {
      if (*p == Ch('-')) left = true;
      else if (*p == Ch('0')) zero = true;
      else if (*p == Ch('#')) hash = true;
      else break;
    }
    int width = 0, precision = -1;
    while (*p >= Ch('0') && *p <= Ch('9')) width = width * 10 + int(*p++ - Ch('0'));
    if (*p == Ch('.')) {
      ++p;
      precision = 0;
      while (*p >= Ch('0') && *p <= Ch('9')) precision = precision * 10 + int(*p++ - Ch('0'));
    }
    bool isLong = false, isShort = false, isWide = false, is64 = false;
    for (;; ++p) {
      // One l leaves an integer argument at 32 bits, the size of a Windows long; ll or I64 makes
      // it 64.
      if (*p == Ch('l')) { if (isLong) is64 = true; isLong = true; }
      else if (*p == Ch('h')) isShort = true;
      else if (*p == Ch('w')) isWide = true;
      else if (*p == Ch('I') && p[1] == Ch('6') && p[2] == Ch('4')) { is64 = true; p += 2; }
      else break;
    }
    std::basic_string<Ch> piece;
    Ch conv = *p;
    // A format that ends inside a specification stops here, as the loop's next step would go past
    // the terminator.
    if (conv == 0) break;
    switch (conv) {
      case Ch('d'): case Ch('i'): case Ch('u'): case Ch('x'): case Ch('X'): {
        unsigned long long v;
        bool neg = false;
        if (conv == Ch('d') || conv == Ch('i')) {
          long long s = is64 ? va_arg(ap, long long) : (long long)va_arg(ap, int);
          if (isShort) s = (short)s;
          neg = s < 0;
          // Negating in unsigned arithmetic lets the most negative value through without overflow.
          v = neg ? 0ull - (unsigned long long)s : (unsigned long long)s;
        } else {
          v = is64 ? va_arg(ap, unsigned long long) : (unsigned long long)va_arg(ap, unsigned);
          if (isShort) v = (unsigned short)v;
        }
        const char* digits = conv == Ch('X') ? "0123456789ABCDEF" : "0123456789abcdef";
        unsigned base = (conv == Ch('x') || conv == Ch('X')) ? 16 : 10;
        char buf[32];
        int n = 0;
        // Digits come out lowest first and are turned round below. The loop runs at least once, so
        // zero still gives one digit.
        do { buf[n++] = digits[v % base]; v /= base; } while (v);
        while (n < precision && n < 30) buf[n++] = '0';
        std::basic_string<Ch> num;
        for (int i = n - 1; i >= 0; --i) num.push_back(Ch(buf[i]));
        if (hash && base == 16) num.insert(0, conv == Ch('X') ? std::basic_string<Ch>{Ch('0'), Ch('X')} : std::basic_string<Ch>{Ch('0'), Ch('x')});
        // The sign counts towards the width but goes in after the zeros: %05d with -42 makes 42,
        // then 0042, then -0042. A precision or the left flag turns zero filling off.
        if (zero && !left && precision < 0) {
          while ((int)num.size() + (neg ? 1 : 0) < width) num.insert(num.begin(), Ch('0'));
        }
        if (neg) num.insert(num.begin(), Ch('-'));
        piece = num;
        break;
      }
      case Ch('c'): case Ch('C'): {
        int c = va_arg(ap, int);
        piece.push_back(Ch(sizeof(Ch) == 1 ? (unsigned char)c : (WCHAR)c));
        break;
      }
      case Ch('s'): case Ch('S'): {
        // In wsprintfW %s is wide and %S narrow; in wsprintfA the reverse. h and l/w force a kind.
        bool wideArg = sizeof(Ch) == 2 ? (conv == Ch('s')) : (conv == Ch('S'));
        if (isShort) wideArg = false;
        if (isLong || isWide) wideArg = true;
        if (wideArg) {
          const WCHAR* s = va_arg(ap, const WCHAR*);
          if (!s) s = u"(null)";
          for (int i = 0; s[i] && (precision < 0 || i < precision); ++i) piece.push_back(Ch(s[i]));
        } else {
          const char* s = va_arg(ap, const char*);
          if (!s) s = "(null)";
          // Without the cast to unsigned char, a signed char of E9 would widen to FFE9 instead of
          // 00E9.
          for (int i = 0; s[i] && (precision < 0 || i < precision); ++i) piece.push_back(Ch((unsigned char)s[i]));
        }
        break;
      }
      default:
        // An unknown conversion is copied as its own character and takes no argument, so later
        // ones still read theirs.
        piece.push_back(conv);
        break;
    }
    // Width pads but never cuts: %-6.3s with abcdef has the piece abc and gets three blanks after
    // it.
    if ((int)piece.size() < width) {
      std::basic_string<Ch> pad(width - piece.size(), Ch(' '));
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
}

}  // namespace

HLCSAPI int WINAPI lstrlenW(LPCWSTR s) { return s ? static_cast<int>(std::char_traits<char16_t>::length(s)) : 0; }
HLCSAPI int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(strlen(s)) : 0; }
HLCSAPI size_t hlcs_wcslen(LPCWSTR s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

HLCSAPI LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  size_t n = hlcs_wcslen(src);
  // The count takes in the terminator, and memmove lets source and destination overlap.
  memmove(dst, src, (n + 1) * sizeof(WCHAR));
  return dst;
}

// max counts the terminator: with max 4, abcdef is copied as abc. A null source leaves an empty
// string.
HLCSAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || max <= 0) return dst;
  int i = 0;
  if (src) for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

HLCSAPI LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  if (!dst || max <= 0) return dst;
  int i = 0;
  if (src) for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

HLCSAPI LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + hlcs_wcslen(dst), src);
  return dst;
}

HLCSAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, SIZE_MAX, [](WCHAR c) { return c; }); }
HLCSAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, SIZE_MAX, FoldW); }
// Bytes compare as unsigned, so those from 80 hex up sort after ASCII.
HLCSAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, SIZE_MAX, [](char c) { return (unsigned char)c; }); }
HLCSAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, SIZE_MAX, [](char c) { return (unsigned char)FoldA(c); }); }
HLCSAPI int hlcs_wcsicmp(LPCWSTR a, LPCWSTR b) { return Compare(a, b, SIZE_MAX, FoldW); }
HLCSAPI int hlcs_wcsnicmp(LPCWSTR a, LPCWSTR b, size_t n) { return Compare(a, b, n, FoldW); }

HLCSAPI LPCWSTR hlcs_wcschr(LPCWSTR s, WCHAR c) {
  if (!s) return nullptr;
  for (;; ++s) {
    // Testing for c before the end lets a search for zero find the terminator.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
HLCSAPI LPCWSTR hlcs_wcsrchr(LPCWSTR s, WCHAR c) {
  if (!s) return nullptr;
  LPCWSTR found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
HLCSAPI LPCWSTR hlcs_wcsstr(LPCWSTR s, LPCWSTR sub) {
  if (!s || !sub) return nullptr;
  std::u16string_view hay(s), needle(sub);
  // An empty sub is found at 0, which gives s itself.
  size_t at = hay.find(needle);
  return at == std::u16string_view::npos ? nullptr : s + at;
}

namespace {
// Counts the terminator, so wsprintf gives at most 1023 characters. It is told no buffer size: out
// needs room for 1024 unless the format is known to give less.
constexpr size_t kWsprintfMax = 1024;
}

HLCSAPI int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  if (!out) return 0;
  std::u16string s;
  va_list ap;
  va_start(ap, format);
  Format(s, format, ap);
  va_end(ap);
  if (s.size() > kWsprintfMax - 1) s.resize(kWsprintfMax - 1);
  memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return static_cast<int>(s.size());
}

HLCSAPI int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
  if (!out) return 0;
  std::string s;
  va_list ap;
  va_start(ap, format);
  Format(s, format, ap);
  va_end(ap);
  if (s.size() > kWsprintfMax - 1) s.resize(kWsprintfMax - 1);
  memcpy(out, s.c_str(), s.size() + 1);
  return static_cast<int>(s.size());
}

// count takes in the terminator. With count 4, abcdef writes abc and a zero and returns -1, while
// abc fits and returns 3.
HLCSAPI int WINAPIV hlcs_snwprintf(LPWSTR out, size_t count, LPCWSTR format, ...) {
  if (!out || count == 0) return -1;
  std::u16string s;
  va_list ap;
  va_start(ap, format);
  Format(s, format, ap);
  va_end(ap);
  bool cut = s.size() > count - 1;
  if (cut) s.resize(count - 1);
  memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return cut ? -1 : static_cast<int>(s.size());
}
