// Text conversions, numbers and hexadecimal bytes of the stand-ins' scripts.
#include <charconv>
#include <cstring>

#include "standin_common.h"
#include "win/nls.h"

namespace hlcs::standin {
namespace {

// Converts in two calls: the first, without a buffer, returns the length, and the second fills a
// string of that size. Passing the source length means no terminating zero is counted.
std::u16string ToWide(UINT codePage, std::string_view text) {
  // The length is passed as an int, so larger texts are refused before the cast could turn them
  // negative.
  if (text.empty() || text.size() > 0x7fffffff) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Sizes and fills like ToWide. The two trailing null arguments must stay null for CP_UTF8, which
// accepts no default character.
std::string FromWide(UINT codePage, std::u16string_view text) {
  if (text.empty() || text.size() > 0x7fffffff) return {};
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}


}  // namespace

std::u16string Utf8ToWide(std::string_view text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(std::u16string_view text) { return FromWide(CP_UTF8, text); }
std::string WideToAnsi(std::u16string_view text) { return FromWide(CP_ACP, text); }
std::u16string AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }

// "-1" gives 0xFFFFFFFF and "-0x10" gives 0xFFFFFFF0.
std::optional<uint32_t> ParseNumber(std::string_view text) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  int base = 10;
  // A bare "0x" stays decimal: parsing stops at the 'x' and the text is rejected.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Requiring the end of the text rejects "12a"; 4294967296 fails with a range error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? 0u - value : value;
}

std::string HexOf(const void* data, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  const auto* p = static_cast<const BYTE*>(data);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::string HexNumber(uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string digits;
  // The body runs at least once, so 0 gives "0x0". Low digits come first and are put in front:
  // 0x1F yields "f", then "1f".
  do {
    digits.insert(digits.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value);
  return "0x" + digits;
}

// Blanks may stand anywhere, even inside a pair. Empty text gives an empty vector, while an odd
// digit count such as "0a 1" gives nullopt.
std::optional<std::vector<BYTE>> BytesOfHex(std::string_view hex) {
  std::string digits;
  for (char c : hex)
    if (c != ' ' && c != '\t') digits += c;
  if (digits.size() % 2) return std::nullopt;
  std::vector<BYTE> out(digits.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const char* pair = digits.data() + 2 * i;
    auto [end, error] = std::from_chars(pair, pair + 2, out[i], 16);
    // "1g" parses one digit without an error, so the end position must be checked too.
    if (error != std::errc() || end != pair + 2) return std::nullopt;
  }
  return out;
}

}  // namespace hlcs::standin
