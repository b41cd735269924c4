// Filling %d, %s and %% of resource texts with checked arguments.
#include "format_text.h"  // relative: the core's tests compile this file too

#include <cstdio>

namespace hlcs::ui {

namespace {
constexpr int kMaxWidth = 64;
}

std::u16string FormatText(std::u16string_view format, std::span<const FormatArg> args) {
  std::u16string out;
  out.reserve(format.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char16_t ch = format[i];
    if (ch != u'%') {
      out += ch;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    size_t q = i + 1;
    bool left = false, zero = false, plus = false;
    for (; q < format.size(); ++q) {
      const char16_t f = format[q];
      if (f == u'-') left = true;
      else if (f == u'0') zero = true;
      else if (f == u'+') plus = true;
      else break;
    }
    int width = 0;
    for (; q < format.size() && format[q] >= u'0' && format[q] <= u'9'; ++q)
      if (width < kMaxWidth) width = width * 10 + (format[q] - u'0');
    if (width > kMaxWidth) width = kMaxWidth;
    while (q < format.size() && (format[q] == u'l' || format[q] == u'h')) ++q;
    const char16_t conv = q < format.size() ? format[q] : 0;
    const bool number = conv == u'd' || conv == u'i' || conv == u'u';
    if (!number && conv != u's') {
      out += u'%';  // not a placeholder of ours: written as it stands
      continue;
    }
    const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
    ++next;
    std::u16string field;
    if (number && arg && arg->kind == FormatArg::Kind::Number) {
      char digits[24];
      if (conv == u'u') std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(static_cast<uint32_t>(arg->number)));
      else std::snprintf(digits, sizeof digits, plus ? "%+lld" : "%lld", static_cast<long long>(arg->number));
      for (const char* d = digits; *d; ++d) field += static_cast<char16_t>(*d);
    } else if (!number && arg && arg->kind == FormatArg::Kind::Text && arg->text) {
      field = arg->text;
    }
    if (!field.empty() && static_cast<int>(field.size()) < width) {
      const size_t pad = static_cast<size_t>(width) - field.size();
      if (left) field.append(pad, u' ');
      else if (zero && number) field.insert(field[0] == u'-' || field[0] == u'+' ? 1 : 0, pad, u'0');
      else field.insert(0, pad, u' ');
    }
    out += field;
    i = q;
  }
  return out;
}

int FormatTextInto(char16_t* out, int capacity, std::u16string_view format, std::span<const FormatArg> args) {
  if (!out || capacity <= 0) return 0;
  const std::u16string text = FormatText(format, args);
  const int n = static_cast<int>(text.size() < static_cast<size_t>(capacity - 1) ? text.size() : static_cast<size_t>(capacity - 1));
  text.copy(out, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

}  // namespace hlcs::ui
