// Fuzz target: the input as a chapter page list (byte 0 the kind, byte 1 the model's chapter limit in steps of 4,
// the rest one character a byte, or two bytes a character with bit 2 of byte 0); the parse must keep to its
// buffers and give sorted pages from 1 to 30000 with their terminating zero.
#include <stdlib.h>

#include <cstdint>

#include "engine/chapters.h"

using namespace hlcs::ui;

namespace {
ChapterPageList g_list;
char16_t g_text[kChapterTextChars];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int kind = data[0] & 3;
  const bool wide = data[0] & 4;
  const uint32_t max = static_cast<uint32_t>(data[1]) * 4;
  size_t n = 0;
  for (size_t i = 2; i < size && n + 1 < kChapterTextChars; i += wide ? 2 : 1)
    g_text[n++] = wide && i + 1 < size ? static_cast<char16_t>(data[i] | data[i + 1] << 8) : data[i];
  g_text[n] = 0;
  CheckChapterPageChars(g_text);
  const int message = ParseChapterPageList(g_text, kind, max, &g_list);
  if (message != 0 && message != kMsgChapterFormat && message != kMsgChapterTooMany) abort();
  if (g_list.count < 0 || g_list.count >= kChapterValueSlots || g_list.values[g_list.count] != 0) abort();
  if (message != 0 && g_list.count != 0) abort();
  for (int i = 0; i < g_list.count; ++i) {
    if (g_list.values[i] < 1 || g_list.values[i] > kChapterLastPage) abort();
    if (i > 0 && g_list.values[i] < g_list.values[i - 1]) abort();
    bool ended = false;
    for (char16_t c : g_list.texts[i]) ended = ended || c == 0;
    if (!ended) abort();
  }
  return 0;
}
