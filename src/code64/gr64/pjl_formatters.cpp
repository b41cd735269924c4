// The PJL text pieces: appending to the output, the formatters of the UI types, the device-font and
// font-substitution lines, and PJL-safe texts.
//
// Model records read here (relocated image addresses, model/model_image.h):
//   item            {8 option command: {0 prefix text, 8 suffix text} or none; 24 options or value record}
//   list option     {0 next; 8 u64 value; 16 command text}, a font-table option adds {24 i32 pair count}
//   Boolean record  {8 true text; 16 false text}
//   Numeric record  {8 u16 output numerator; 10 u16 output denominator}
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/ansi_text.h"
#include "model/model_image.h"
#include "pjl.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "rules/model_queries.h"
#include "win/nls.h"

namespace hlcs::gr {
namespace {

using core::Load16;
using core::Load32;
using core::Load64;
using core::LoadRef;

// The model records read here (model/model_image.h).
using core::kBooleanFalseCommand;
using core::kBooleanTrueCommand;
using core::kCommandTextsPrefix;
using core::kCommandTextsSuffix;
using core::kFontOptionPairs;
using core::kItemCommandTexts;
using core::kNumericDenominator;
using core::kNumericNumerator;
using core::kOptionCommand;
using core::kOptionValue;
// Names in the font lines are at most 32 bytes.
constexpr int kFontNameBytes = 32;

const char* TextAt(const uint8_t* p) { return reinterpret_cast<const char*>(LoadRef(p)); }

// The option record of an item's list whose u16 value is the code's low 16 bits, or none.
const uint8_t* FindOption(core::ModelItemRef item, uint64_t code) {
  for (const uint8_t* o = core::ItemOptions(item); o; o = LoadRef(o))
    if (static_cast<uint16_t>(Load64(o + kOptionValue)) == static_cast<uint16_t>(code)) return o;
  return nullptr;
}

// A list line ("@PJL SET NAME = "" followed by entries "a+b" joined by "/" and a closing "" \r\n"): the
// entries are given as texts, empty ones left out; nothing at all without an entry.
void AppendFontLine(const char* start, const std::vector<std::string>& entries, PjlOutput* out) {
  size_t kept = 0, count = entries.size();
  for (size_t i = 0; i < count; ++i) kept += entries[i].empty() ? 0 : 1;
  if (kept == 0) return;
  AppendPjlText(out, start);
  AppendPjlText(out, "\"");
  for (size_t i = 0, k = 0; i < count; ++i) {
    if (entries[i].empty()) continue;
    AppendPjlText(out, entries[i].c_str(), entries[i].size());
    if (++k < kept) AppendPjlText(out, "/");
  }
  AppendPjlText(out, "\" \r\n");
}

// A font name of up to 32 UTF-16 characters as at most 32 PJL-safe bytes.
std::string FontName(const char16_t* name) {
  char16_t copy[kFontNameBytes + 1] = {};
  std::memcpy(copy, name, sizeof(char16_t) * kFontNameBytes);
  char bytes[kFontNameBytes + 1] = {};
  WideToPjlText(bytes, copy, kFontNameBytes);
  return bytes;
}

}  // namespace

void AppendPjlText(PjlOutput* out, const char* text, size_t length) {
  if (!out || !text || length == 0 || out->overflowed) return;
  if (length > UINT32_MAX - 1 - out->position) {
    out->overflowed = true;
    return;
  }
  if (out->buffer) {
    if (out->position + length + 1 > out->capacity) {
      out->overflowed = true;
      return;
    }
    std::memcpy(out->buffer + out->position, text, length);
    out->buffer[out->position + length] = 0;
  }
  out->position += static_cast<uint32_t>(length);
}

void AppendPjlValue(core::ModelItemRef item, const char* value, size_t length, PjlOutput* out) {
  const uint8_t* texts = item ? LoadRef(item + kItemCommandTexts) : nullptr;
  if (texts) AppendPjlText(out, TextAt(texts + kCommandTextsPrefix));
  if (value) AppendPjlText(out, value, length);
  if (texts) AppendPjlText(out, TextAt(texts + kCommandTextsSuffix));
}

void WritePjlSetLine(const char* name, const char* value, PjlOutput* out) {
  if (!name || !value) return;
  AppendPjlText(out, "@PJL SET ");
  AppendPjlText(out, name);
  AppendPjlText(out, " = ");
  AppendPjlText(out, value);
  AppendPjlText(out, " \r\n");
}

void FormatNameNumber(char* buffer, size_t size, const char* name, int n) {
  if (buffer && size) snprintf(buffer, size, "%s%d", name ? name : "", n);
}

size_t SanitisePjlValue(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80 && i + 1 < length && IsDBCSLeadByte(b)) {
      ++i;  // the second byte of a double-byte character
      continue;
    }
    if (b < 0x20 || b == 0x7F) text[i] = ' ';
    else if (b == '"') text[i] = '\'';
  }
  return length;
}

void WideToPjlText(char* buffer, const char16_t* text, int limit) {
  if (!buffer || limit <= 0) return;
  buffer[0] = 0;
  if (!text || !text[0]) return;
  int n = core::WideToAnsi(text, buffer, limit);
  buffer[n < limit ? n : limit] = 0;
  SanitisePjlValue(buffer, std::strlen(buffer));
}

void WideToQuotedPjlText(char* buffer, const char16_t* text, int limit) {
  if (!buffer) return;
  buffer[0] = 0;
  if (!text || !text[0]) return;
  buffer[0] = '"';
  WideToPjlText(buffer + 1, text, limit);
  std::strcat(buffer, "\"");
}

int32_t FormatPjlListValue(core::SettingsSession*, uint64_t code, core::ModelItemRef item, const core::SettingRow*,
                           PjlOutput* out) {
  for (const uint8_t* o = core::ItemOptions(item); o; o = LoadRef(o)) {
    const char* command = TextAt(o + kOptionCommand);
    if (static_cast<uint16_t>(Load64(o + kOptionValue)) == static_cast<uint16_t>(code) && command) {
      AppendPjlValue(item, command, std::strlen(command), out);
      break;
    }
  }
  return 0;
}

int32_t FormatPjlBoolValue(core::SettingsSession*, uint64_t code, core::ModelItemRef item, const core::SettingRow*,
                           PjlOutput* out) {
  const uint8_t* record = core::ItemOptions(item);
  const char* text = record ? TextAt(record + (code ? kBooleanTrueCommand : kBooleanFalseCommand)) : nullptr;
  if (text) AppendPjlValue(item, text, std::strlen(text), out);
  return 0;
}

int32_t FormatPjlScaledNumber(core::SettingsSession*, uint64_t code, core::ModelItemRef item,
                              const core::SettingRow*, PjlOutput* out) {
  const uint8_t* record = core::ItemOptions(item);
  if (!record) return 0;
  uint16_t numerator = Load16(record + kNumericNumerator), denominator = Load16(record + kNumericDenominator);
  // A model without an output scale gives no value; signed values scale as signed numbers.
  if (denominator == 0) return 0;
  int64_t scaled = static_cast<int64_t>(static_cast<int32_t>(code)) * numerator / denominator;
  char text[16];
  int n = snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(static_cast<uint32_t>(scaled)));
  AppendPjlValue(item, text, static_cast<size_t>(n), out);
  return 0;
}

int32_t FormatPjlStringValue(core::SettingsSession*, uint64_t code, core::ModelItemRef item,
                             const core::SettingRow* row, PjlOutput* out) {
  const auto* stored = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(code));
  if (!stored || !row) return -1;
  size_t size = row->Size();
  std::string text;
  unsigned type = row->Type();
  if (core::IsWideTextType(type) || type == core::SettingType::Area13) {
    std::u16string wide;
    for (size_t i = 0; i + 1 < size; i += 2) {
      char16_t c = static_cast<char16_t>(stored[i] | stored[i + 1] << 8);
      if (!c) break;
      wide.push_back(c);
    }
    text.assign(2 * wide.size() + 2, '\0');
    int n = core::WideToAnsi(wide.c_str(), text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n));
  } else {
    text.assign(reinterpret_cast<const char*>(stored), strnlen(reinterpret_cast<const char*>(stored), size));
  }
  // The stored text is the user's: inside the model's quotes it may carry no quote and no line.
  SanitisePjlValue(text.data(), text.size());
  if (!text.empty()) AppendPjlValue(item, text.c_str(), text.size(), out);
  return 0;
}

PjlFormatter FindPjlFormatter(uint16_t uiType) {
  switch (uiType) {
#define PJL_FORMATTER(type, formatter) \
  case type:                           \
    return formatter;
#include "pjl_formatters.def"
#undef PJL_FORMATTER
    default:
      return nullptr;
  }
}

int32_t WritePjlDevFontId(core::SettingsSession* s, PjlOutput* out) {
  auto count = static_cast<int16_t>(core::GetSetting(s, core::Setting::pdmDeviceFontNum));
  const auto* table = reinterpret_cast<const core::DeviceFontRecord*>(
      static_cast<uintptr_t>(core::GetSetting(s, core::Setting::pdmDeviceFont)));
  if (count <= 0 || !table) return 0;
  // Fonts of id 0xFFFF are left out; a list of only such fonts gives no line.
  std::vector<std::string> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto id = static_cast<uint16_t>(table[i].id);
    if (id != 0xFFFF) entries[i] = std::to_string(id) + "+" + FontName(table[i].name);
  }
  AppendFontLine("@PJL SET DEVFONTID = ", entries, out);
  return 0;
}

int32_t WritePjlSubFontTable(core::SettingsSession* s, uint32_t code, core::ModelItemRef item, PjlOutput* out) {
  const uint8_t* option = FindOption(item, code);
  if (!option || Load32(option + kFontOptionPairs) == 0) return 0;
  auto count = static_cast<int16_t>(core::GetSetting(s, core::Setting::pdmFontTableNum));
  const auto* table = reinterpret_cast<const core::FontSubstitutionRecord*>(
      static_cast<uintptr_t>(core::GetSetting(s, core::Setting::pdmFontTable)));
  if (count <= 0 || !table) return 0;
  std::vector<std::string> entries(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) entries[i] = FontName(table[i].from) + "+" + FontName(table[i].to);
  AppendFontLine("@PJL SET SUBFONTTABLE = ", entries, out);
  return 0;
}

}  // namespace hlcs::gr
