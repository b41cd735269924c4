// Text between the host's UTF-8 (command line, host file names, terminal) and the layer's UTF-16 and ANSI texts.
// A conversion that memory fails throws std::bad_alloc: a text is never made empty for memory.
#pragma once

#include <string>
#include <string_view>

namespace hlcs::tool {

// Wide - the UTF-16 of a UTF-8 text through the platform's conversion; false for a text that is not
// UTF-8 (cut sequences, overlong forms, encoded surrogates, values past U+10FFFF).
bool Wide(std::string_view utf8, std::u16string* out);
// Narrow - the UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Narrow(const char16_t* s);
// DecodeUtf8 - the first character of a UTF-8 text and its byte length; kNotUtf8 (length 1) for a byte that does
// not start a well-formed sequence, or an empty text.
constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
char32_t DecodeUtf8(std::string_view text, size_t* length);
// BreaksNameLine - a character that cannot stand in a name that is shown one a line, as the spooler refuses it in a
// printer name (HlcsNameBreaksLine).
bool BreaksNameLine(char32_t c);
// NarrowCodePage - the UTF-8 of a text in an ANSI code page (CP_ACP: the machine's).
std::string NarrowCodePage(unsigned codePage, const char* s);

}  // namespace hlcs::tool
