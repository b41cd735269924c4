// Text services of the model-description reader: character classes, value scanners and ANSI conversions.
#pragma once

#include <cstdint>
#include <string>

namespace hlcs::core {

// Character classes of CharacterClassTable (one bit each).
enum : uint8_t {
  kClassBlank = 0x01,
  kClassLineEnd = 0x02,
  kClassDigit = 0x04,
  kClassHex = 0x08,
  kClassKeyword = 0x10,
  kClassOption = 0x20,
  kClassDelimiter = 0x40,
};
extern const uint8_t kCharacterClassTable[256];
inline bool HasClass(unsigned char b, uint8_t cls) { return (kCharacterClassTable[b] & cls) != 0; }
inline bool IsBlankOrLineEnd(unsigned char b) { return HasClass(b, kClassBlank | kClassLineEnd); }

// ModelToken: a byte text with a NUL after its last byte; `cursor` is the value scanners' read
// position. Scanners treat a NUL at the cursor as the end of the text (NextWord writes NULs).
struct ModelToken {
  std::string text;
  size_t cursor = 0;
  unsigned char At(size_t i) const { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }
  unsigned char Cur() const { return At(cursor); }
  void Clear() { text.clear(); cursor = 0; }
};

// A {name; value} row of a name table; the closing row has no name and holds the default.
struct NameTableRow {
  const char* name;
  int32_t value;
};
// LookupNameTable - the value of the first row named exactly `text`, else the closing row's value.
int32_t LookupNameTable(const NameTableRow* table, const char* text);
// IsNameListed - whether a row of the table is named exactly `text` (the default row is not).
bool IsNameListed(const NameTableRow* table, const char* text);
// ListedNames - the names of the table's rows, joined by ", ".
std::string ListedNames(const NameTableRow* table);

// ParseSignedDecimal - optional '-' and decimal digits in 32-bit arithmetic; used counts both.
int32_t ParseSignedDecimal(const char* text, size_t* used);
// ParseRuleNumber - digits accumulated, a '-' anywhere negates; other bytes are passed over;
// stops at NUL, a blank or '='.
int32_t ParseRuleNumber(const char* text);
// Atoi - the C library's atoi on a NUL-terminated text, without overflow.
int32_t Atoi(const char* text);

int32_t NextInt(ModelToken& t, unsigned char* stop);
// NextWord - the next word, NUL-terminated in place, or nullptr at the end of the text.
char* NextWord(ModelToken& t, unsigned char* stop);
// DecodeQuotedString - decodes the first quoted string of `text` in place (only shrinks it).
void DecodeQuotedString(char* text, size_t* decodedSize, size_t* used, unsigned char* after);
// NextQuotedString - the decoded string at the cursor, or false when it is empty.
bool NextQuotedString(ModelToken& t, std::string* out, unsigned char* after);
bool NextQuotedStringW(ModelToken& t, std::u16string* out, unsigned char* after);
bool SkipPastChar(ModelToken& t, char b);
void SkipBlanks(ModelToken& t);

// AnsiToWide - converts with the system ANSI code page into at most `length` characters; always
// stores a NUL at length - 1. A length below 1 means the text's byte length plus one.
char16_t* AnsiToWide(char16_t* buffer, const char* text, int length);
// WideToAnsi - zero-fills `length` bytes and converts into them (the last byte stays NUL).
char* WideToAnsi(char* buffer, const char16_t* text, int length);
// AnsiToWideString - the whole converted text.
std::u16string AnsiToWideString(const char* text, size_t bytes);

}  // namespace hlcs::core
