// A small formatter for resource texts that hold placeholders: only %d (also %i, %u), %s and %% are read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hlcs::ui {

// One argument of FormatText: a number or a text.
struct FormatArg {
  enum class Kind : uint8_t { Number, Text } kind;
  int64_t number;
  const char16_t* text;
  static constexpr FormatArg Num(int64_t n) { return {Kind::Number, n, nullptr}; }
  static constexpr FormatArg Str(const char16_t* t) { return {Kind::Text, 0, t}; }
};

// FormatText - the format with its placeholders filled in argument order. A placeholder takes flags ('-', '0',
// '+') and a width; %d, %i and %u take a number, %s a text. A missing argument, or one of the other kind,
// is written as empty; "%%" is one percent sign; any other '%' is written as it stands.
std::u16string FormatText(std::u16string_view format, std::span<const FormatArg> args);

// FormatTextInto - FormatText cut into a buffer of capacity characters (terminated); the characters written.
int FormatTextInto(char16_t* out, int capacity, std::u16string_view format, std::span<const FormatArg> args);

}  // namespace hlcs::ui
