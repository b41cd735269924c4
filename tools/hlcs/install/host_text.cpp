// Text between the host's UTF-8 and the layer's texts, through the platform's conversions only.
#include "host_text.h"

#include <cstring>
#include <new>

#include "hlcs/memory_error.h"
#include "hlcs/spooler_test.h"
#include "win/windows.h"

namespace hlcs::tool {
namespace {

// ThrowIfNoMemory - a conversion that failed for memory is the command's memory, never an empty text.
void ThrowIfNoMemory() {
  // Reads the thread's last error, so it must run straight after the failed conversion, before
  // another call can overwrite it. Other errors return to the caller.
  if (HlcsIsMemoryError(GetLastError())) throw std::bad_alloc();
}

// Converts in two passes: the first call, given no buffer, measures the bytes needed and the
// second fills a string of that size.
std::string ToUtf8(const WCHAR* s, int chars) {
  if (chars <= 0) return {};
  int need = WideCharToMultiByte(CP_UTF8, 0, s, chars, nullptr, 0, nullptr, nullptr);
  if (need <= 0) ThrowIfNoMemory();
  std::string out(need > 0 ? static_cast<size_t>(need) : 0, '\0');
  if (need > 0 && WideCharToMultiByte(CP_UTF8, 0, s, chars, out.data(), need, nullptr, nullptr) <= 0) {
    ThrowIfNoMemory();
    out.clear();
  }
  return out;
}

}  // namespace

bool Wide(std::string_view utf8, std::u16string* out) {
  out->clear();
  // Answered here because the conversion treats a length of 0 as an error.
  if (utf8.empty()) return true;
  // The conversion takes an int length; a larger size would turn negative in the cast, and -1
  // means "up to the terminator".
  if (utf8.size() > 0x7FFFFFFF) return false;
  const int bytes = static_cast<int>(utf8.size());
  int need = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (need <= 0) {
    ThrowIfNoMemory();
    return false;
  }
  out->resize(static_cast<size_t>(need));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, out->data(), need) == need) return true;
  ThrowIfNoMemory();
  return false;
}

std::string Narrow(const char16_t* s) {
  if (!s) return {};
  return ToUtf8(s, static_cast<int>(std::char_traits<char16_t>::length(s)));
}

char32_t DecodeUtf8(std::string_view text, size_t* length) {
  *length = 1;
  if (text.empty()) return kNotUtf8;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead;
  // The lead byte gives the length: 0xE2 means 3 bytes, while a continuation byte such as 0x80
  // gives 0. Leads above 0xF4 pass as 4 and are refused by Wide.
  const size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (n == 0 || n > text.size()) return kNotUtf8;
  std::u16string wide;
  if (!Wide(text.substr(0, n), &wide) || wide.empty()) return kNotUtf8;
  *length = n;
  // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (wide.size() == 2) return 0x10000 + ((char32_t(wide[0]) - 0xD800) << 10) + (char32_t(wide[1]) - 0xDC00);
  return wide[0];
}

bool BreaksNameLine(char32_t c) { return HlcsNameBreaksLine(c) != FALSE; }

std::string NarrowCodePage(unsigned codePage, const char* s) {
  if (!s || !*s) return {};
  const int bytes = static_cast<int>(strnlen(s, 0x7FFFFFFF));
  // With no flags, bytes invalid in the code page do not fail the conversion as they do in Wide.
  int need = MultiByteToWideChar(codePage, 0, s, bytes, nullptr, 0);
  if (need <= 0) {
    ThrowIfNoMemory();
    return {};
  }
  std::u16string wide(static_cast<size_t>(need), u'\0');
  if (MultiByteToWideChar(codePage, 0, s, bytes, wide.data(), need) <= 0) {
    ThrowIfNoMemory();
    return {};
  }
  return ToUtf8(wide.data(), need);
}

}  // namespace hlcs::tool
