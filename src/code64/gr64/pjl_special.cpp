// PJL values of settings whose special kind decides them (date and time, margins in dots, names, paths,
// localised texts). Each kind writes the same length in the measuring and the writing pass.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "escape_texts.h"
#include "model/model_image.h"
#include "pjl.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/setting_ids.h"
#include "storage/identity.h"
#include "win/ddi.h"
#include "win/spooler.h"

namespace hlcs::gr {
namespace {

using core::Load16;
using core::Load64;
using core::LoadRef;
namespace S = core::Setting;

// Model records read here (as the formatters read them): the list option {0 next; 8 u64 value; 16 command
// text} and the numeric record {8 u16 output numerator; 10 u16 output denominator}.
constexpr uint32_t kOptionValue = 8, kOptionCommand = 16;
constexpr uint32_t kNumericNumerator = 8, kNumericDenominator = 10;
constexpr uint64_t kUnitsPerInch = 1200;
constexpr int kPathBytes = 260;
constexpr uint32_t kLogNameChars = 260;

enum Kind : uint8_t {
  kTime = 1, kMargin = 2, kNames = 3, kIniPath = 5, kLogFile = 6, kLogDll = 7, kFiltered = 8, kShiftX = 9,
  kShiftY = 10, kChapters = 11, kDriverDir = 12, kLocalised = 13, kColorProfile = 101, kObjectProfile = 102,
};

const char* TextAt(const uint8_t* p) { return reinterpret_cast<const char*>(LoadRef(p)); }

void AppendValue(core::ModelItemRef item, const char* text, PjlOutput* out) {
  AppendPjlValue(item, text, std::strlen(text), out);
}
// A path or name converted for PJL, written through the option command when not empty.
void AppendWideValue(core::ModelItemRef item, const char16_t* text, PjlOutput* out) {
  char bytes[kPathBytes + 2];
  WideToPjlText(bytes, text, kPathBytes);
  if (bytes[0]) AppendValue(item, bytes, out);
}

// Kind 1: the date line, then the time in double quotes through the option command. Fixed widths: both
// passes have the same length whatever the clock does between them.
void WriteDateTime(core::ModelItemRef item, PjlOutput* out) {
  ENG_TIME_FIELDS t{};
  EngQueryLocalTime(&t);
  char date[40];
  snprintf(date, sizeof date, "@PJL SET DATE = \"%04u/%02u/%02u\" \r\n", t.usYear % 10000u, t.usMonth % 100u,
           t.usDay % 100u);
  AppendPjlText(out, date);
  EngQueryLocalTime(&t);
  char time[16];
  snprintf(time, sizeof time, "\"%02u:%02u:%02u\"", t.usHour % 100u, t.usMinute % 100u, t.usSecond % 100u);
  AppendValue(item, time, out);
}

// Kinds 2, 9 and 10: a length in 1/1200 inch as dots of the destination resolution, scaled by the item's
// output ratio; a ratio without a denominator writes no value.
void WriteDots(core::SettingsSession* s, uint64_t code, core::ModelItemRef item, bool negate, PjlOutput* out) {
  const uint8_t* record = core::ItemOptions(item);
  if (!record) return;
  uint64_t numerator = Load16(record + kNumericNumerator), denominator = Load16(record + kNumericDenominator);
  if (denominator == 0) return;
  uint64_t resolution = core::GetSetting(s, S::pdmDstResolutionW);
  uint64_t dots = uint64_t(uint32_t(code)) * numerator * resolution / (denominator * kUnitsPerInch);
  int32_t value = int32_t(uint32_t(dots));
  if (negate) value = int32_t(0u - uint32_t(value));
  char text[16];
  snprintf(text, sizeof text, "%" PRId32, value);
  AppendValue(item, text, out);
}
bool SettingIn(core::SettingsSession* s, uint32_t id, uint64_t a, uint64_t b) {
  uint64_t v = core::GetSetting(s, id);
  return v == a || v == b;
}

// Kind 3: the driver-name line, then the printer name through the option command, each quoted (double
// quotes inside a name become single quotes, as every PJL text).
void WriteNames(core::SettingsSession* s, core::ModelItemRef item, PjlOutput* out) {
  char quoted[kPathBytes * 2 + 4];
  const char16_t* driver = core::GetDriverName(s);
  WideToQuotedPjlText(quoted, driver, kPathBytes * 2);
  if (quoted[0]) {
    AppendPjlText(out, "@PJL SET HLCSDRIVERNAME = ");
    AppendPjlText(out, quoted);
    AppendPjlText(out, " \r\n");
  }
  WideToQuotedPjlText(quoted, core::GetPrinterName(s), kPathBytes * 2);
  if (quoted[0]) AppendValue(item, quoted, out);
}

// ReadLogFileName - the printer data value "LogFileName" into a buffer of `bytes` bytes, always terminated
// within it; 0 when it cannot be read.
int ReadLogFileName(char16_t* buffer, DWORD bytes, core::SettingsSession* s) {
  if (!buffer || bytes < sizeof(char16_t) || !s) return 0;
  std::memset(buffer, 0, bytes);
  DWORD type = 0, needed = 0;
  std::u16string name = u"LogFileName";
  if (GetPrinterDataW(s->printer, name.data(), &type, reinterpret_cast<LPBYTE>(buffer), bytes, &needed) !=
      ERROR_SUCCESS) {
    buffer[0] = 0;
    return 0;
  }
  buffer[bytes / sizeof(char16_t) - 1] = 0;  // a value without its terminator ends within the buffer
  return 1;
}

// Kinds 6 and 7: the log file's path, or the same with its last three characters replaced by "DLL".
void WriteLogName(core::SettingsSession* s, core::ModelItemRef item, bool dll, PjlOutput* out) {
  char16_t wide[kLogNameChars + 1];
  if (!ReadLogFileName(wide, sizeof wide, s)) return;
  char bytes[kPathBytes + 2];
  WideToPjlText(bytes, wide, kPathBytes);
  size_t n = std::strlen(bytes);
  if (dll && n > 3) std::memcpy(bytes + n - 3, "DLL", 3);
  if (n) AppendValue(item, bytes, out);
}

// Kind 8: the stored ANSI text without "-", "(" and ")".
void WriteFiltered(const core::SettingRow* row, uint64_t code, core::ModelItemRef item, PjlOutput* out) {
  const char* stored = reinterpret_cast<const char*>(static_cast<uintptr_t>(code));
  size_t n = row->Size();
  if (!stored || n == 0) return;
  std::string kept;
  for (size_t i = 0; i < n && stored[i]; ++i)
    if (stored[i] != '-' && stored[i] != '(' && stored[i] != ')') kept += stored[i];
  if (!kept.empty()) AppendPjlValue(item, kept.data(), kept.size(), out);
}

// Kind 13: the option's text localised through the escape-122 table, else the option's own command text.
void WriteLocalised(uint64_t code, core::ModelItemRef item, PjlOutput* out) {
  for (const uint8_t* o = core::ItemOptions(item); o; o = LoadRef(o)) {
    auto value = static_cast<uint16_t>(Load64(o + kOptionValue));
    if (value != static_cast<uint16_t>(code)) continue;
    const char* command = TextAt(o + kOptionCommand);
    if (!command) return;
    char16_t text[core::kEscapeTextChars];
    if (!LookupEscapeText(value, text)) {
      AppendValue(item, command, out);
      return;
    }
    char bytes[kPathBytes + 2];
    WideToPjlText(bytes, text, kPathBytes);
    AppendValue(item, bytes, out);
    return;
  }
}

}  // namespace

int32_t WritePjlSpecialValue(core::SettingsSession* s, const core::SettingRow* row, uint64_t code,
                             core::ModelItemRef item, PjlOutput* out) {
  if (!s || !row || !row->desc) return 0;
  switch (row->desc->special) {
    case kTime: WriteDateTime(item, out); return 1;
    case kMargin: WriteDots(s, code, item, false, out); return 1;
    case kShiftX: WriteDots(s, code, item, SettingIn(s, S::pdmShiftDir, 2, 4), out); return 1;
    case kShiftY: WriteDots(s, code, item, SettingIn(s, S::pdmShiftDir, 3, 4), out); return 1;
    case kNames: WriteNames(s, item, out); return 1;
    case kIniPath: AppendWideValue(item, core::GetUserIniPath(s), out); return 1;
    case kLogFile: WriteLogName(s, item, false, out); return 1;
    case kLogDll: WriteLogName(s, item, true, out); return 1;
    case kFiltered: WriteFiltered(row, code, item, out); return 1;
    case kDriverDir: AppendWideValue(item, core::GetDriverDir(s), out); return 1;
    case kLocalised: WriteLocalised(code, item, out); return 1;
    // TODO: the chapter plan comes with the chapter work (its entries are read through the model's chapter
    // list); the colour-profile kinds no setting carries write nothing.
    case kChapters:
    case kColorProfile:
    case kObjectProfile: return 1;
    default: return 0;
  }
}

}  // namespace hlcs::gr
