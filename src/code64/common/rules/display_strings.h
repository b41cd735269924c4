// Display strings from the resource library, their live annotations, fixed-point formatting and bitmap files.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// AnnotateDisplayString - completes a loaded string by the annotation table (live names, sizes, units).
void AnnotateDisplayString(const SettingsSession* s, uint32_t id, char16_t* buffer, int capacity);
// FormatFixedPoint - value / divisor with as many decimals as the divisor has powers of ten (1 to 4);
// a decimal comma for European languages. The buffer holds at least 32 characters.
void FormatFixedPoint(const SettingsSession* s, char16_t* buffer, int32_t divisor, int32_t value);
// UseCommaDecimal - "." becomes "," from the end of the text back to its last "(" (or the whole text).
void UseCommaDecimal(char16_t* text);
// OpenBitmapFile - 1 with the file left open in *file when it is a bitmap with a 40-byte info header;
// else 0 (the file closed again; INVALID_HANDLE_VALUE when it could not be opened).
int OpenBitmapFile(const char16_t* path, HANDLE* file);

// LoadDisplayString - a display text by resource id into buf (cch characters), completed by its annotation
// when annotate is set; its length. The buffer is empty when the resource library or the string is missing, and
// the answer kDisplayStringNoMemory (the last error ERROR_NOT_ENOUGH_MEMORY) when memory kept the library from loading.
constexpr int kDisplayStringNoMemory = -1;
int LoadDisplayString(const SettingsSession* s, uint32_t id, char16_t* buf, int cch, int annotate = 0);
// SetSettingCodeOrText - a code, or for a text setting the display string of that code.
uint64_t SetSettingCodeOrText(SettingsSession* s, uint32_t id, uint32_t code);

}  // namespace hlcs::core
