// The decoder's table of drawing commands (commands.def): opcodes by name and each command's length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hlcs::jobstream {

enum Opcode : uint8_t {
#define COMMAND(opcode, name, length, smallest, state, dump) kOp##name = opcode,
#include "commands.def"
#undef COMMAND
};

// How a command's length is found (commands.def's third column).
enum class LengthRule : uint8_t { Fixed, Byte1, Data16, Total16, Total32 };

// Which drawing state a command sets, for the notes on repeats (commands.def's last column).
enum class StateKind : uint8_t { None, Own, Clip, ClipRect, ClipPath, Font };

struct CommandInfo {
  uint8_t opcode;
  LengthRule rule;
  uint16_t smallest;
  StateKind state;
};

// FindCommand - the table row of an opcode, or null for an unknown one.
const CommandInfo* FindCommand(uint8_t opcode);

// CommandLength - the length of the command at c (n bytes remain) by its row, or 0 for an unknown opcode or
// a header too short to hold its length.
size_t CommandLength(const uint8_t* c, size_t n);

}  // namespace hlcs::jobstream
