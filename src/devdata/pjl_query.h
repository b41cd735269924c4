// PJL status queries, the PJL line lexer and the completeness check of a reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "records.h"

namespace lumdat {

// BuildPjlQuery - adds the device-ID request and the PJL text asking for groups to root; 0 or 87.
DWORD BuildPjlQuery(const PrnInfoEx* rec, uint32_t groups, CentroData* root);
// BuildEmulUniqQuery - adds the query for the HLCS emulation's own information; 0 or 87.
DWORD BuildEmulUniqQuery(const PrnInfoEx* rec, uint32_t emulation, CentroData* root);

// The PJL line lexer over text[0, end).
enum PjlWordKind : int {
  kWordPjl = 1,
  kWordCommand = 2,
  kWordLineEnd = 3,
  kWordSubject = 4,
  kWordSubjectColon = 5,
  kWordAfterColon = 6,
  kWordAfterEquals = 7,
  kWordEnd = 255,
};
struct PjlLexer {
  const char* cur;
  const char* end;
  int state = 1;
  PjlLexer(const char* text, const char* e) : cur(text), end(e) {}
};
// NextPjlWord - the next word and its kind; false (lexer back at line start) on a malformed text.
bool NextPjlWord(PjlLexer& lx, std::string* word, int* kind);

// CheckAnswers - every subject of the query has an answer followed by a form feed in the reply.
DWORD CheckAnswers(const char* query, const char* queryEnd, const char* reply, const char* replyEnd);
// CheckReplyComplete - the reply tree answers every command of the query it carries.
DWORD CheckReplyComplete(CentroData* reply);

// The text of a node holding a PJL text or device ID: up to its first NUL or its length.
inline const char* NodeTextEnd(const CentroData* n) {
  const char* t = reinterpret_cast<const char*>(n->data());
  const void* nul = memchr(t, 0, n->length);
  return nul ? static_cast<const char*>(nul) : t + n->length;
}

}  // namespace lumdat
