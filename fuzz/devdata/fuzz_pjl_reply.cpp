// Fuzz target: a device's PJL reply through the section tokenizer, the readers and the completeness check.
#include <cstdint>
#include <cstring>
#include <vector>

#include "pjl_query.h"
#include "pjl_tokenizer.h"
#include "record_cleanup.h"
#include "reply_apply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reply exactly as received: no terminator after it.
  std::vector<char> text(data, data + size);
  char* begin = text.data();
  char* end = begin + size;

  std::vector<char> copy(text);
  lumdat::TokenEntry entries[8];
  lumdat::ParsePjlTokens(copy.data(), copy.data() + size, 8, entries);

  static const char kQuery[] =
      "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INFO OUTBINSTATUS\r\n\x1b%-12345X";
  lumdat::CheckAnswers(kQuery, kQuery + sizeof(kQuery) - 1, begin, end);
  lumdat::CheckAnswers(begin, end, kQuery, kQuery + sizeof(kQuery) - 1);

  lumdat::PrnInfoEx rec{};
  rec.version = 404;
  uint32_t supplied = 0;
  lumdat::ParsePjlReply(&rec, begin, end, &supplied);
  lumdat::ParsePjlReply(&rec, begin, end, &supplied);  // again over the NULs the first pass wrote
  FreeRecordLists(&rec);
  return 0;
}
