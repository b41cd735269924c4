// PJL SET lines: the text buffer, the byte-exact parser and writer, and the change-list merge.
#include "pjl_text.h"

#include <cstring>

#include "base/memory.h"

namespace hlcs::exc {
namespace {

using core::AllocZero;
using core::FreeMem;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTokenByte(char c) { return c != 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// CopyToken - the run of token bytes at p into out; false when it is longer than 271 bytes.
bool CopyToken(const char*& p, char* out) {
  int n = 0;
  while (IsTokenByte(p[n])) {
    if (n >= kPjlTokenBytes - 1) return false;
    out[n] = p[n];
    ++n;
  }
  out[n] = 0;
  p += n;
  return true;
}

}  // namespace

int InitExcCommandBuffer(ExcTextBuffer* b) {
  b->length = 0;
  b->text = static_cast<char*>(AllocZero(kTextBufferStep));
  b->capacity = b->text ? kTextBufferStep : 0;
  return b->text ? 0 : -1;
}

void FreeExcCommandBuffer(ExcTextBuffer* b) {
  FreeMem(b->text);
  b->text = nullptr;
  b->capacity = b->length = 0;
}

int GrowExcCommandBuffer(ExcTextBuffer* b, int64_t n) {
  if (n < 0) return -1;
  const int64_t need = int64_t{b->length} + n;
  if (b->text && b->capacity >= need) return 0;
  int64_t cap = b->capacity;
  while (cap < need) cap += kTextBufferStep;
  if (cap > int64_t{INT32_MAX} - kTextBufferStep) return -1;
  auto* text = static_cast<char*>(AllocZero(static_cast<size_t>(cap)));
  if (!text) return -1;
  if (b->text) std::memcpy(text, b->text, static_cast<size_t>(b->length));
  FreeMem(b->text);
  b->text = text;
  b->capacity = static_cast<int32_t>(cap);
  return 0;
}

int AppendExcBytes(ExcTextBuffer* b, const char* s, int32_t n) {
  if (n < 0 || GrowExcCommandBuffer(b, int64_t{n} + 1) != 0) return -1;
  std::memcpy(b->text + b->length, s, static_cast<size_t>(n));
  b->length += n;
  b->text[b->length] = 0;
  return 0;
}

int AppendExcCommandText(ExcTextBuffer* b, const char* s) {
  size_t n = std::strlen(s);
  if (n > INT32_MAX) return -1;
  return AppendExcBytes(b, s, static_cast<int32_t>(n));
}

int AppendExcChar(ExcTextBuffer* b, char c) {
  if (GrowExcCommandBuffer(b, 1) != 0) return -1;
  b->text[b->length++] = c;
  return 0;
}

void TruncateExcCommandText(ExcTextBuffer* b, int32_t n) {
  if (!b->text || n < 0 || n >= b->length) return;
  std::memset(b->text + n, 0, static_cast<size_t>(b->length - n));
  b->length = n;
}

int AppendPjlSetLine(ExcTextBuffer* b, const char* name, const char* value) {
  const int32_t start = b->length;
  if (AppendExcCommandText(b, "@PJL SET ") == 0 && AppendExcCommandText(b, name) == 0 &&
      AppendExcCommandText(b, " = ") == 0 && AppendExcCommandText(b, value) == 0 &&
      AppendExcCommandText(b, " \r\n") == 0)
    return 0;
  TruncateExcCommandText(b, start);
  return -1;
}

int ParsePjlSetLine(const char* text, char* name, char* value) {
  if (!text || !name || !value) return 0;
  name[0] = value[0] = 0;
  const char* p = SkipBlanks(text);
  if (*p == 0) return 0;
  if (std::strncmp(p, "@PJL", 4) != 0) return -1;
  p = SkipBlanks(p + 4);
  if (std::strncmp(p, "SET", 3) != 0) return -1;
  p = SkipBlanks(p + 3);
  if (!IsTokenByte(*p) || !CopyToken(p, name)) return -1;
  p = SkipBlanks(p);
  if (*p != '=') return -1;
  p = SkipBlanks(p + 1);
  if (!CopyToken(p, value)) return -1;
  p = SkipBlanks(p);
  if (p[0] != '\r' || p[1] != '\n') return -1;
  return static_cast<int>(p + 2 - text);
}

int FindPjlSetValue(const char* text, const char* name, char* value) {
  value[0] = 0;
  if (!text || !name) return -1;
  char n[kPjlTokenBytes], v[kPjlTokenBytes];
  for (const char* p = text;;) {
    int used = ParsePjlSetLine(p, n, v);
    if (used <= 0) return -1;
    if (std::strcmp(n, name) == 0) {
      std::memcpy(value, v, std::strlen(v) + 1);
      return static_cast<int>(p - text);
    }
    p += used;
  }
}

int MergeCommandLists(ExcTextBuffer* out, const char* base, const char* newText, const char* line) {
  if (!base || !newText) return 0;
  char n[kPjlTokenBytes], v[kPjlTokenBytes], b[kPjlTokenBytes], l[kPjlTokenBytes];
  for (const char* p = newText;;) {
    int used = ParsePjlSetLine(p, n, v);
    if (used <= 0) break;
    p += used;
    FindPjlSetValue(base, n, b);
    if (!b[0]) continue;
    l[0] = 0;
    if (line) FindPjlSetValue(line, n, l);
    const bool moved = std::strcmp(v, b) != 0;
    const bool asked = l[0] != 0;
    const bool report = moved ? !(asked && std::strcmp(l, v) == 0) : (asked && std::strcmp(l, v) != 0);
    if (report && AppendPjlSetLine(out, n, v) != 0) return -1;
  }
  return 0;
}

}  // namespace hlcs::exc
