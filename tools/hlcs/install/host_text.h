// Text between the host's UTF-8 (command line, host file names, terminal) and the layer's UTF-16 and ANSI texts.
#pragma once

#include <string>
#include <string_view>

namespace hlcs::tool {

// Wide - the UTF-16 of a UTF-8 text through the platform's conversion; false for a text that is not
// UTF-8 (cut sequences, overlong forms, encoded surrogates, values past U+10FFFF).
bool Wide(std::string_view utf8, std::u16string* out);
// Narrow - the UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Narrow(const char16_t* s);
// NarrowCodePage - the UTF-8 of a text in an ANSI code page (CP_ACP: the machine's).
std::string NarrowCodePage(unsigned codePage, const char* s);

}  // namespace hlcs::tool
