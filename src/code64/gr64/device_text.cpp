// Text in the stream's byte encoding.
#include "device_text.h"

#include "win/ddi.h"

namespace hlcs::gr {

uint32_t UnicodeToDeviceBytes(char* dst, const char16_t* src, uint32_t srcBytes, uint32_t mode) {
  if (!dst || !src) return 0;
  uint32_t out = 0;
  for (uint32_t i = 0; i < srcBytes / 2; ++i) {
    char16_t c = src[i];
    if (c <= mode) {
      dst[out++] = static_cast<char>(c);
      continue;
    }
    ULONG written = 0;
    // Each UTF-16 unit is converted alone, so the halves of a surrogate pair reach the code page
    // separately. The count starts at 0, so a call that stores none adds nothing.
    EngUnicodeToMultiByteN(dst + out, 2, &written, reinterpret_cast<PWSTR>(&c), sizeof c);
    out += written > 2 ? 2 : written;
  }
  return out;
}

// A null text counts as 0.
uint32_t CountWideChars(const char16_t* text) {
  uint32_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

}  // namespace hlcs::gr
