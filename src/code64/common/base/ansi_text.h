// Text conversions between the system code page and UTF-16, bounded by the destination size.
#pragma once

namespace hlcs::core {

// AnsiToWide - the characters written (terminated); a text longer than the buffer is cut.
int AnsiToWide(const char* src, int srcBytes, char16_t* dst, int dstChars);
// WideToAnsi - the bytes written (terminated when there is room).
int WideToAnsi(const char16_t* src, char* dst, int dstBytes);

}  // namespace hlcs::core
