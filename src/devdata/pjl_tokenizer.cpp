// Tokenizer of PJL reply sections: scanning helpers, actions and the state-stack machine.
#include "pjl_tokenizer.h"

#include <cstring>

namespace lumdat {
namespace {

constexpr char kFF = '\x0c';

struct Ctx {
  char* cur;
  char* end;
  uint32_t capacity;
  uint32_t count;
  TokenEntry* entries;
  uint32_t key;
  int status;
  const TokenState* stack[2];
};

bool AtEnd(const Ctx& c, const char* p) { return p >= c.end || *p == '\0'; }

// FindText - moves past the next occurrence of lit; stops at a form feed or the end.
bool FindText(Ctx& c, const char* lit) {
  size_t n = strlen(lit);
  for (char* p = c.cur;; ++p) {
    if (AtEnd(c, p)) {
      c.cur = p;
      c.status = kTokTextEnded;
      return false;
    }
    if (*p == kFF) {
      c.cur = p + 1;
      c.status = kTokFormFeed;
      return false;
    }
    size_t i = 0;
    while (i < n && !AtEnd(c, p + i) && p[i] == lit[i]) ++i;
    if (i == n) {
      c.cur = p + n;
      return true;
    }
  }
}

bool SkipBlanks(Ctx& c) {
  while (!AtEnd(c, c.cur) && *c.cur == ' ') ++c.cur;
  if (AtEnd(c, c.cur)) {
    c.status = kTokTextEnded;
    return false;
  }
  if (*c.cur == kFF) {
    ++c.cur;
    c.status = kTokFormFeed;
    return false;
  }
  return true;
}

bool SkipToFormFeed(Ctx& c) {
  while (!AtEnd(c, c.cur)) {
    if (*c.cur++ == kFF) {
      c.status = kTokFormFeed;
      return true;
    }
  }
  c.status = kTokTextEnded;
  return false;
}

bool ReadNumber(Ctx& c, uint32_t* out) {
  if (!SkipBlanks(c)) {
    if (c.status == kTokFormFeed) c.status = kTokSyntax;
    return false;
  }
  uint32_t v = 0;
  int digits = 0;
  while (!AtEnd(c, c.cur) && *c.cur >= '0' && *c.cur <= '9') {
    v = v * 10 + uint32_t(*c.cur - '0');
    ++digits;
    ++c.cur;
  }
  if (AtEnd(c, c.cur)) {
    c.status = kTokTextEnded;
    return false;
  }
  if (digits == 0) {
    c.status = kTokSyntax;
    return false;
  }
  *out = v;
  return true;
}

bool ExpectLiteral(Ctx& c, const char* lit) {
  for (; *lit; ++lit) {
    if (AtEnd(c, c.cur)) {
      c.status = kTokTextEnded;
      return false;
    }
    if (*c.cur != *lit) {
      c.status = kTokSyntax;
      return false;
    }
    ++c.cur;
  }
  return true;
}

bool SkipLineEnd(Ctx& c) {
  if (FindText(c, "\r\n")) return true;
  if (c.status == kTokFormFeed) c.status = kTokSyntax;
  return false;
}

// ReadListCount - the count of a list header "[n ...]" CR LF; a keyword followed directly by its line
// end is a list of no lines (a feature the device has, as DUPLEX stands on a line of its own).
int64_t ReadListCount(Ctx& c) {
  if (!SkipBlanks(c)) return -1;
  if (c.end - c.cur >= 2 && c.cur[0] == '\r' && c.cur[1] == '\n') {
    c.cur += 2;
    return 0;
  }
  ++c.cur;  // the opening bracket
  uint32_t n = 0;
  if (!ReadNumber(c, &n)) return -1;
  if (!SkipLineEnd(c)) return -1;
  return n;
}

bool EmitToken(Ctx& c, uintptr_t value) {
  if (c.capacity == 0) {
    c.status = kTokFull;
    return false;
  }
  c.entries[c.count].key = c.key;
  c.entries[c.count].reserved = 0;
  c.entries[c.count].value = value;
  ++c.count;
  --c.capacity;
  return true;
}

void EndOfValue(Ctx& c) {
  if (c.status != kTokRunning) return;
  if (AtEnd(c, c.cur)) {
    c.status = kTokTextEnded;
    return;
  }
  if (!FindText(c, "\r\n")) {
    if (c.status == kTokFormFeed) c.status = kTokSyntax;
    return;
  }
  if (AtEnd(c, c.cur)) {
    c.status = kTokTextEnded;
  } else if (*c.cur == kFF) {
    ++c.cur;
    c.status = kTokDone;
  } else {
    c.status = kTokSyntax;
  }
}

int MatchKeyword(Ctx& c, const TokenKeyword* table) {
  for (int i = 0; table[i].keyword; ++i) {
    const char* kw = table[i].keyword;
    size_t n = strlen(kw);
    size_t j = 0;
    while (j < n && !AtEnd(c, c.cur + j) && c.cur[j] == kw[j]) ++j;
    if (j == n) {
      c.cur += n;
      return i;
    }
  }
  return -1;
}

void Push(Ctx& c, const TokenState* s) {
  c.stack[1] = c.stack[0];
  c.stack[0] = s;
}
void Pop(Ctx& c) {
  c.stack[0] = c.stack[1];
  c.stack[1] = nullptr;
}

void RunAction(Ctx& c, const TokenKeyword& row, uint32_t key) {
  uint32_t n = 0;
  switch (row.action) {
    case kActNumberValueLine:
      c.key = row.number;
      if (ReadNumber(c, &n) && EmitToken(c, n)) EndOfValue(c);
      break;
    case kActSwitchState:
      c.stack[0] = row.state;
      c.stack[1] = nullptr;
      break;
    case kActKeySwitchState:
      c.key = key;
      c.stack[0] = row.state;
      c.stack[1] = nullptr;
      break;
    case kActEmitValueLine:
      if (EmitToken(c, row.number)) EndOfValue(c);
      break;
    case kActEmitNumberExpect:
      c.key = key;
      if (ReadNumber(c, &n) && EmitToken(c, n)) ExpectLiteral(c, row.literal ? row.literal : "");
      break;
    case kActEmitValue:
      EmitToken(c, row.number);
      break;
    case kActEmitBooleanExpect: {
      c.key = key;
      uint32_t v;
      size_t left = size_t(c.end - c.cur);
      if (left >= 5 && memcmp(c.cur, "FALSE", 5) == 0) {
        v = 0;
        c.cur += 5;
      } else if (left >= 4 && memcmp(c.cur, "TRUE", 4) == 0) {
        v = 1;
        c.cur += 4;
      } else {
        c.status = kTokSyntax;
        break;
      }
      if (EmitToken(c, v)) ExpectLiteral(c, row.literal ? row.literal : "");
      break;
    }
    case kActEmitTextReference:
      c.key = key;
      if (EmitToken(c, reinterpret_cast<uintptr_t>(c.cur))) SkipLineEnd(c);
      break;
    case kActEmitList: {
      c.key = key;
      int64_t count = ReadListCount(c);
      if (count < 0 || !EmitToken(c, uint32_t(count))) break;
      c.key = key + 4096;
      // A line is emitted only once its line end is found, so that every line entry is a terminated
      // text; a line cut off by the form feed ends the list and the section.
      for (int64_t i = 0; i < count; ++i) {
        if (AtEnd(c, c.cur) || *c.cur != '\t') break;
        char* line = ++c.cur;
        if (!FindText(c, "\r\n")) break;
        if (!EmitToken(c, reinterpret_cast<uintptr_t>(line))) break;
        c.cur[-2] = '\0';  // the line's CR
      }
      break;
    }
    case kActSkipList: {
      c.key = key;
      int64_t count = ReadListCount(c);
      if (count < 0 || !EmitToken(c, 0)) break;
      for (int64_t i = 0; i < count; ++i)
        if (!FindText(c, "\r\n")) break;
      break;
    }
    case kActPushState:
      Push(c, row.state);
      break;
    case kActPopState:
      Pop(c);
      break;
    case kActKeyPushState:
      c.key = key;
      Push(c, row.state);
      break;
    case kActEmitValuePop:
      if (EmitToken(c, row.number)) Pop(c);
      break;
    default:
      c.status = kTokSyntax;
      break;
  }
}

void RunDefault(Ctx& c, uint32_t action) {
  if (action == kDefSkipSection) {
    if (SkipToFormFeed(c)) c.status = kTokDone;
    return;
  }
  // Skip the line and the TAB lines that belong to it.
  if (!FindText(c, "\r\n")) return;
  while (!AtEnd(c, c.cur) && *c.cur == '\t')
    if (!FindText(c, "\r\n")) return;
}

}  // namespace

TokenResult ParsePjlTokens(char* text, char* end, uint32_t capacity, TokenEntry* entries, const TokenState* start) {
  TokenResult r{kTokNoPjl, 0, text};
  if (!text || !end || end < text || !start || (capacity && !entries)) {
    r.status = kTokSyntax;
    return r;
  }
  Ctx c{};
  c.cur = text;
  c.end = end;
  c.capacity = capacity;
  c.entries = entries;
  c.status = kTokRunning;
  c.stack[0] = start;
  c.stack[1] = nullptr;
  if (!FindText(c, "@PJL")) {
    r.cursor = c.cur;
    return r;
  }
  while (c.status == kTokRunning) {
    const TokenState* top = c.stack[0];
    if (!top) {
      c.status = kTokSyntax;
      break;
    }
    if (!SkipBlanks(c)) {
      if (c.status == kTokFormFeed) c.status = top->accepting ? kTokDone : kTokSyntax;
      break;
    }
    const TokenState* tried = nullptr;
    int slot = 0;
    bool matched = false;
    char* lineStart = c.cur;
    for (; slot < 2 && c.stack[slot]; ++slot) {
      tried = c.stack[slot];
      int idx = MatchKeyword(c, tried->keywords);
      if (idx >= 0) {
        uint32_t emitted = c.count;
        RunAction(c, tried->keywords[idx], tried->keyBase + uint32_t(idx));
        matched = true;
        // In a state of lines, a line that breaks its keyword's rules is dropped as an unknown line
        // would be: what it emitted is taken back (it changed no text) and the section goes on.
        if (c.status == kTokSyntax && tried->defaultAction == kDefSkipLine) {
          c.capacity += c.count - emitted;
          c.count = emitted;
          c.cur = lineStart;
          c.status = kTokRunning;
          RunDefault(c, kDefSkipLine);
        }
        break;
      }
    }
    if (!matched) {
      // A line that no state of the stack knows is skipped by the lowest state tried,
      // which becomes the current state again (an abandoned push is dropped).
      if (slot > 1) {
        c.stack[0] = tried;
        c.stack[1] = nullptr;
      }
      RunDefault(c, tried->defaultAction);
    }
    if (c.status == kTokFormFeed) c.status = (tried && tried->accepting) ? kTokDone : kTokSyntax;
  }
  r.status = c.status;
  r.count = c.count;
  r.cursor = c.cur;
  return r;
}

}  // namespace lumdat
