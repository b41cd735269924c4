// Table-driven tokenizer of one section of a device's PJL reply.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumdat {

// A token: a number, or (text references and list lines) a pointer into the reply text.
struct TokenEntry {
  uint32_t key;
  uint32_t reserved;
  uintptr_t value;
  uint32_t Number() const { return static_cast<uint32_t>(value); }
  const char* Text() const { return reinterpret_cast<const char*>(value); }
};

enum TokenStatus : int {
  kTokDone = 0,
  kTokTextEnded = 1,
  kTokSyntax = 2,
  kTokNoPjl = 3,
  kTokFull = 4,
  kTokFormFeed = 5,
  kTokRunning = 6,
};

enum TokenAction : uint32_t {
  kActNumberValueLine = 0,
  kActSwitchState = 1,
  kActKeySwitchState = 2,
  kActEmitValueLine = 3,
  kActEmitNumberExpect = 4,
  kActEmitValue = 5,
  kActEmitBooleanExpect = 6,
  kActEmitTextReference = 7,
  kActEmitList = 8,
  kActSkipList = 9,
  kActPushState = 10,
  kActPopState = 11,
  kActKeyPushState = 12,
  kActEmitValuePop = 13,
};

enum TokenDefault : uint32_t { kDefSkipSection = 0, kDefSkipLine = 1 };

struct TokenState;
struct TokenKeyword {
  const char* keyword;
  uint32_t action;
  const TokenState* state;  // argument of the state actions
  const char* literal;      // argument of the expecting actions
  uint32_t number;          // argument of the emitting actions
};

struct TokenState {
  uint32_t accepting;
  uint32_t defaultAction;
  uint32_t keyBase;
  const TokenKeyword* keywords;  // ends with a null keyword
};

extern const TokenState kPjlStartState;

struct TokenResult {
  int status;
  uint32_t count;
  char* cursor;  // where scanning stopped
};

// ParsePjlTokens - reads one section of text[0, end) (a NUL also ends it) into at most
// capacity entries. List lines have their CR overwritten with NUL in the text.
TokenResult ParsePjlTokens(char* text, char* end, uint32_t capacity, TokenEntry* entries,
                           const TokenState* start = &kPjlStartState);

}  // namespace lumdat
