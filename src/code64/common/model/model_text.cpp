// Character classes, value scanners and the ANSI conversions of the model-description reader.
#include "model/model_text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "win/kernel.h"
#include "win/nls.h"

namespace hlcs::core {
namespace {

// Classifies bytes, scans values out of a ModelToken and converts between ANSI and UTF-16 text. A
// compile-time table gives each byte value its class bits, and the scanners test those bits to
// find where a blank run, number or word ends. The scanners share one state, the token's cursor:
// they start there and leave it after what they consumed, so values must be read in the order of
// the text. NextWord and NextQuotedString also rewrite the token's text in place, so what they
// have passed cannot be scanned again.
constexpr uint8_t ClassOf(int b) {
  uint8_t c = 0;
  if (b == ' ' || b == '\t') c |= kClassBlank;
  if (b == '\n' || b == '\r') c |= kClassLineEnd;
  if (b >= '0' && b <= '9') c |= kClassDigit;
  // Only the letters get kClassHex; a decimal digit carries kClassDigit, so a test for a hex digit
  // needs both bits.
  if ((b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f')) c |= kClassHex;
  bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  if (letter || (b >= '0' && b <= '9') || b == '/' || b == '[' || b == '\\' || b == ']' || b == '^' || b == '_' ||
      b == '`' || b == '@')
    c |= kClassKeyword;
  if (b >= 0x21 && b <= 0x7e && b != '/' && b != ':') c |= kClassOption;
  // '-', '+' and '!' are not in this set, so NextWord keeps a text such as A-4 in one piece. The
  // loop stops at the NUL, so byte 0 has no class and the scanners test for it with AtEnd.
  constexpr const char* delims = " \t\n\r:/\"#$%&'()*,.;<=>?{|}";
  for (const char* d = delims; *d; ++d)
    if (*d == b) c |= kClassDelimiter;
  return c;
}

struct ClassTable {
  uint8_t v[256];
  constexpr ClassTable() : v{} {
    for (int i = 0; i < 256; ++i) v[i] = ClassOf(i);
  }
};
constexpr ClassTable kTable{};

bool AtEnd(const ModelToken& t) { return t.Cur() == 0; }

}  // namespace

const uint8_t kCharacterClassTable[256] = {
#define R(i) kTable.v[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

// A null text matches no row and walks on to the closing row, so it yields the default just as an
// unknown name does.
int32_t LookupNameTable(const NameTableRow* table, const char* text) {
  const NameTableRow* row = table;
  for (; row->name; ++row)
    if (text && std::strcmp(row->name, text) == 0) return row->value;
  return row->value;
}

bool IsNameListed(const NameTableRow* table, const char* text) {
  for (const NameTableRow* row = table; row->name; ++row)
    if (text && std::strcmp(row->name, text) == 0) return true;
  return false;
}

std::string ListedNames(const NameTableRow* table) {
  std::string names;
  for (const NameTableRow* row = table; row->name; ++row) names += (names.empty() ? "" : ", ") + std::string(row->name);
  return names;
}

// Digits wrap in unsigned arithmetic, which avoids signed overflow. "-12," gives -12 with used at
// 3; a text that starts with neither a digit nor '-' gives 0 with used at 0.
int32_t ParseSignedDecimal(const char* text, size_t* used) {
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  uint32_t value = 0;
  while (HasClass(static_cast<unsigned char>(text[i]), kClassDigit)) value = value * 10 + (text[i++] - '0');
  if (i == 1 && negative) i = 1;  // a lone '-' still counts as used
  if (used) *used = i;
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// The sign is applied after the loop, so its place among the digits does not matter: "12-3=5"
// gives -123.
int32_t ParseRuleNumber(const char* text) {
  uint32_t value = 0;
  bool negative = false;
  for (const char* p = text; *p && *p != ' ' && *p != '\t' && *p != '='; ++p) {
    if (*p >= '0' && *p <= '9')
      value = value * 10 + (*p - '0');
    else if (*p == '-')
      negative = true;
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t Atoi(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    // Clamping after each digit keeps the next multiplication inside 64 bits, however long the run
    // of digits is.
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void SkipBlanks(ModelToken& t) {
  while (!AtEnd(t) && IsBlankOrLineEnd(t.Cur())) ++t.cursor;
}

// The stop byte is reported but not consumed. On "12,7" the first call returns 12 with stop ','; a
// second call would return 0 and stay there, so the caller has to step over the comma, for example
// with SkipPastChar.
int32_t NextInt(ModelToken& t, unsigned char* stop) {
  SkipBlanks(t);
  if (AtEnd(t)) {
    if (stop) *stop = 0;
    return 0;
  }
  size_t used = 0;
  int32_t v = ParseSignedDecimal(t.text.c_str() + t.cursor, &used);
  t.cursor += used;
  if (stop) *stop = t.Cur();
  return v;
}

// The result points into t.text, so it is lost once that string is reassigned. "*Foo: x" returns
// "Foo" with stop ':' and the cursor on the blank after it. A delimiter right at the cursor gives
// an empty word, not nullptr.
char* NextWord(ModelToken& t, unsigned char* stop) {
  SkipBlanks(t);
  if (AtEnd(t)) {
    if (stop) *stop = 0;
    return nullptr;
  }
  if (t.Cur() == '*') ++t.cursor;
  size_t start = t.cursor;
  while (!AtEnd(t) && !HasClass(t.Cur(), kClassBlank | kClassLineEnd | kClassDelimiter)) ++t.cursor;
  unsigned char s = t.Cur();
  if (stop) *stop = s;
  // The stop byte is overwritten by the terminator, so the caller can learn it only through stop.
  // At the end of the string nothing is written, because std::string already keeps a NUL there.
  if (t.cursor < t.text.size()) {
    t.text[t.cursor] = 0;
    ++t.cursor;
  }
  return &t.text[start];
}

namespace {
int HexDigitValue(unsigned char b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}
}  // namespace

// Output is written from the start of text, not from the quote, and cannot overtake the input
// because reading begins at least one byte ahead. '%' takes the next byte literally and <..> holds
// hex pairs: "A<4243>%"x" with its outer quotes becomes ABC"x, with decodedSize 6 (NUL included)
// and used 12.
void DecodeQuotedString(char* text, size_t* decodedSize, size_t* used, unsigned char* after) {
  char* quote = std::strchr(text, '"');
  if (!quote) {
    if (decodedSize) *decodedSize = 0;
    if (used) *used = 0;
    if (after) *after = 0;
    return;
  }
  char* in = quote + 1;
  char* out = text;
  bool hex = false;
  while (*in && *in != '"') {
    unsigned char b = static_cast<unsigned char>(*in);
    // Line ends are dropped in both modes, so a quoted string may run over several lines.
    if (b == '\n' || b == '\r') {
      ++in;
    } else if (hex) {
      int hi = HexDigitValue(b), lo = in[1] ? HexDigitValue(static_cast<unsigned char>(in[1])) : -1;
      if (b == '>') {
        hex = false;
        ++in;
      } else if (hi >= 0 && lo >= 0) {
        *out++ = static_cast<char>(hi * 16 + lo);
        in += 2;
      } else {
        ++in;
      }
    } else if (b == '%') {
      ++in;
      if (*in) *out++ = *in++;
    } else if (b == '<') {
      hex = true;
      ++in;
    } else {
      *out++ = *in++;
    }
  }
  if (*in == '"') ++in;
  size_t size = static_cast<size_t>(out - text);
  unsigned char next = static_cast<unsigned char>(*in);
  *out = 0;
  // An empty result reports 0 instead of 1, which is what NextQuotedString tests for.
  if (decodedSize) *decodedSize = size ? size + 1 : 0;
  if (used) *used = static_cast<size_t>(in - text);
  if (after) *after = next;
}

bool NextQuotedString(ModelToken& t, std::string* out, unsigned char* after) {
  if (t.cursor >= t.text.size()) {
    if (after) *after = 0;
    return false;
  }
  char* start = &t.text[t.cursor];
  size_t size = 0, used = 0;
  unsigned char next = 0;
  DecodeQuotedString(start, &size, &used, &next);
  if (after) *after = next;
  if (size == 0) return false;
  if (out) out->assign(start, size - 1);
  // The decoded bytes sit at the start; the rest up to the old closing quote is dead text.
  t.cursor += used;
  return true;
}

bool NextQuotedStringW(ModelToken& t, std::u16string* out, unsigned char* after) {
  std::string bytes;
  if (!NextQuotedString(t, &bytes, after)) return false;
  if (out) *out = AnsiToWideString(bytes.c_str(), bytes.size());
  return true;
}

bool SkipPastChar(ModelToken& t, char b) {
  // When b is not found, the cursor goes to the end, so later scans report the end of the text.
  size_t p = t.text.find(b, t.cursor);
  if (p == std::string::npos || b == 0) {
    t.cursor = t.text.size();
    return false;
  }
  t.cursor = p + 1;
  return true;
}

char16_t* AnsiToWide(char16_t* buffer, const char* text, int length) {
  // A length of 0 returns with the buffer untouched; only a negative length is replaced by the
  // size of the text.
  if (!buffer || length == 0) return buffer;
  size_t bytes = std::strlen(text ? text : "");
  if (length < 1) length = static_cast<int>(bytes + 1);
  // Seven-bit text reads the same in every ANSI code page: it needs no page's tables, which memory may not hold.
  if (std::all_of(text, text + bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const size_t n = std::min(bytes, static_cast<size_t>(length - 1));
    std::copy(text, text + n, buffer);
    buffer[n] = 0;
    return buffer;
  }
  ULONG written = 0;
  RtlMultiByteToUnicodeN(reinterpret_cast<WCHAR*>(buffer), static_cast<ULONG>(length) * 2, &written,
                         text ? text : "", static_cast<ULONG>(bytes + 1));
  // A text that fills the buffer is cut without its own terminator, so the last character is
  // forced to NUL.
  buffer[length - 1] = 0;
  return buffer;
}

char* WideToAnsi(char* buffer, const char16_t* text, int length) {
  if (!buffer) return buffer;
  size_t chars = 0;
  if (text)
    while (text[chars]) ++chars;
  if (length <= 0) length = static_cast<int>(chars + 1);
  std::memset(buffer, 0, static_cast<size_t>(length));
  ULONG written = 0;
  if (length > 1)
    RtlUnicodeToMultiByteN(buffer, static_cast<ULONG>(length - 1), &written,
                           reinterpret_cast<const WCHAR*>(text ? text : u""), static_cast<ULONG>(chars * 2));
  return buffer;
}

std::u16string AnsiToWideString(const char* text, size_t bytes) {
  // An ANSI byte yields at most one UTF-16 unit, so this size is enough; written counts bytes and
  // is halved to get characters.
  std::u16string out(bytes + 1, u'\0');
  ULONG written = 0;
  RtlMultiByteToUnicodeN(reinterpret_cast<WCHAR*>(out.data()), static_cast<ULONG>(out.size() * 2), &written, text,
                         static_cast<ULONG>(bytes));
  out.resize(written / 2);
  return out;
}

}  // namespace hlcs::core
