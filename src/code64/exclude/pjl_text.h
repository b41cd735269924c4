// PJL SET text of the constraint interface: the growable text buffer, the line parser and writer, and the
// merges of a rebuilt command text against the caller's base (pure text, no session).
#pragma once

#include <cstdint>

namespace hlcs::exc {

constexpr int kPjlTokenBytes = 272;       // name and value buffers: 271 bytes and a terminator
constexpr int32_t kTextBufferStep = 4096;  // the buffer grows in steps of this many bytes

// A growable zero-filled text; length counts the bytes in use (a trailing terminator is not counted).
struct ExcTextBuffer {
  int32_t capacity = 0;
  int32_t length = 0;
  char* text = nullptr;
};

// InitExcCommandBuffer - 4,096 zero bytes, length 0; -1 when the allocation fails.
int InitExcCommandBuffer(ExcTextBuffer* b);
void FreeExcCommandBuffer(ExcTextBuffer* b);
// GrowExcCommandBuffer - room for n more bytes after the length; -1 when memory (or the 32-bit size) runs out.
int GrowExcCommandBuffer(ExcTextBuffer* b, int64_t n);
// AppendExcCommandText - s and its terminator at the end, the length grown by strlen(s).
int AppendExcCommandText(ExcTextBuffer* b, const char* s);
int AppendExcBytes(ExcTextBuffer* b, const char* s, int32_t n);
// AppendExcChar - one byte, counted (a zero byte too).
int AppendExcChar(ExcTextBuffer* b, char c);
// TruncateExcCommandText - takes back everything after length n.
void TruncateExcCommandText(ExcTextBuffer* b, int32_t n);
// AppendPjlSetLine - "@PJL SET " name " = " value " \r\n".
int AppendPjlSetLine(ExcTextBuffer* b, const char* name, const char* value);

// A buffer freed with the object.
struct ScopedExcText : ExcTextBuffer {
  ScopedExcText() = default;
  ~ScopedExcText() { FreeExcCommandBuffer(this); }
  ScopedExcText(const ScopedExcText&) = delete;
  ScopedExcText& operator=(const ScopedExcText&) = delete;
};

// ParsePjlSetLine - one line "@PJL SET name = value" ending in CR LF, blanks (space, tab) allowed around each
// token; name and value (kPjlTokenBytes each) receive the tokens. The bytes consumed through LF; 0 at the end of
// the text (only blanks left) or for a missing argument; -1 for a line that does not match or a token longer
// than 271 bytes.
int ParsePjlSetLine(const char* text, char* name, char* value);
// FindPjlSetValue - the value of the first line named name (empty when none, or the text stops parsing first);
// the offset of that line, or -1 when none.
int FindPjlSetValue(const char* text, const char* name, char* value);

// MergeCommandLists - the change list: lines of the new text whose value in the base moved, other than what the
// caller's line asked for, and what the caller asked for but did not get. Nothing without a base.
int MergeCommandLists(ExcTextBuffer* out, const char* base, const char* newText, const char* line);

}  // namespace hlcs::exc
