// PJL values of settings whose special kind decides them (date and time, margins in dots, names, paths,
// the chapter plan, localised texts). Each kind writes the same length in the measuring and the writing pass.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/ansi_text.h"
#include "escape_texts.h"
#include "model/model_image.h"
#include "modules/chapter_module.h"
#include "pjl.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "storage/identity.h"
#include "win/ddi.h"
#include "win/spooler.h"

namespace hlcs::gr {
namespace {

using core::Load16;
using core::Load64;
using core::LoadRef;
namespace S = core::Setting;

// The model records read here: list options, numeric and Boolean value records (model/model_image.h).
using core::kBooleanFalseCommand;
using core::kBooleanTrueCommand;
using core::kNumericDenominator;
using core::kNumericNumerator;
using core::kOptionCommand;
using core::kOptionValue;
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

// Kind 11: the chapter switch through the item's Boolean texts, then with chapters on the plan: one
// CHAPTERPRINTTRAY and CHAPTERPRINTDUPLEX pair per tray the copy and range chapters use, and per chapter its
// page lines. A tray without a name in the model gets no pair, and no CHAPTERPAGETRAY line points at it: the
// plan never names a line it does not write.
constexpr int kChapterTraysMax = 32;  // far above the tray settings there are; wdmChapterTrayMax caps it lower
constexpr int kChapterNameBytes = 40;
constexpr int kChapterNumberBytes = 16;
enum : uint8_t { kChapterCopy = 0, kChapterRange = 3 };  // kinds 1 and 2 are page breaks

struct ChapterTray {
  int16_t code;
  uint8_t duplex;
  const char* name;  // the tray's option text, none when the model has none
};

// GetChapterTrayName - the model's text of a tray value of the setting's item: a list's option command whose
// stored value is the tray, a Boolean's true or false text; none for other items and empty texts.
const char* GetChapterTrayName(core::SettingsSession* s, uint32_t id, int tray) {
  core::ModelItemRef item = core::GetItemNode(s, id);
  const uint8_t* options = item ? core::ItemOptions(item) : nullptr;
  if (!options) return nullptr;
  const char* name = nullptr;
  switch (core::ItemTypeFlags(item) & 0xFF) {
    case kUiPickOne: {
      const core::SettingRow* row = core::FindSettingById(s, id);
      for (const uint8_t* o = options; o; o = LoadRef(o)) {
        auto code = static_cast<uint32_t>(Load64(o + kOptionValue));
        if (static_cast<int>(core::MapCodeToValue(s, row, code)) == tray) {
          name = TextAt(o + kOptionCommand);
          break;
        }
      }
      break;
    }
    case kUiBoolean: name = TextAt(options + (tray ? kBooleanTrueCommand : kBooleanFalseCommand)); break;
    default: break;
  }
  return name && name[0] ? name : nullptr;  // an empty text names no tray
}

// A page number of a range text (at most its 16 characters): the decimal digits from `i`, bounded.
int RangeNumber(const char16_t* text, size_t i, size_t end) {
  int n = 0;
  for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i)
    if (n < 100000000) n = n * 10 + (text[i] - u'0');
  return n;
}

void WriteChapterLine(const char* name, int n, const char* value, PjlOutput* out) {
  char line[kChapterNameBytes];
  FormatNameNumber(line, sizeof line, name, n);
  WritePjlSetLine(line, value, out);
}
void WriteChapterNumber(const char* name, int n, int value, PjlOutput* out) {
  char text[kChapterNumberBytes];
  snprintf(text, sizeof text, "%d", value);
  WriteChapterLine(name, n, text, out);
}

// The CHAPTERPAGETRAY line of an entry, when its tray is listed and named.
void WriteChapterPageTray(const ChapterTray* trays, int count, int16_t tray, int n, PjlOutput* out) {
  for (int i = 0; i < count; ++i) {
    if (trays[i].code != tray) continue;
    if (!trays[i].name) return;
    char target[kChapterNameBytes];
    FormatNameNumber(target, sizeof target, "CHAPTERPRINTTRAY", i + 1);
    WriteChapterLine("CHAPTERPAGETRAY", n, target, out);
    return;
  }
}

void WriteChapters(core::SettingsSession* s, uint64_t code, core::ModelItemRef item, PjlOutput* out) {
  const uint8_t* record = core::ItemOptions(item);
  const char* state = record ? TextAt(record + (code ? kBooleanTrueCommand : kBooleanFalseCommand)) : nullptr;
  if (state) AppendValue(item, state, out);
  uint64_t entries = core::GetSetting(s, S::wdmChapterNum), trayMax = core::GetSetting(s, S::wdmChapterTrayMax);
  if (!code || entries == 0 || trayMax == 0) return;
  int limit = trayMax < kChapterTraysMax ? int(trayMax) : kChapterTraysMax;

  ChapterTray trays[kChapterTraysMax];
  int count = 0;
  for (int j = 0; const core::ChapterEntry* e = core::GetChapterEntry(s, j); ++j) {
    if (e->kind != kChapterCopy && e->kind != kChapterRange) continue;
    int i = 0;
    while (i < count && trays[i].code != e->tray) ++i;
    if (i < count) {
      if (e->print) trays[i].duplex = e->print;
    } else if (count < limit) {
      trays[count++] = {e->tray, e->print, GetChapterTrayName(s, S::wdmChapterTray, e->tray)};
    }
  }
  bool duplex = core::GetSetting(s, S::pdmFuncSelectDuplex) != 0;
  for (int i = 0; i < count; ++i) {
    if (!trays[i].name) continue;
    WriteChapterLine("CHAPTERPRINTTRAY", i + 1, trays[i].name, out);
    WriteChapterLine("CHAPTERPRINTDUPLEX", i + 1, duplex && trays[i].duplex == 1 ? "ON" : "OFF", out);
  }

  for (int j = 0; const core::ChapterEntry* e = core::GetChapterEntry(s, j); ++j) {
    int n = j + 1;
    if (e->kind != kChapterRange) WriteChapterNumber("CHAPTERPAGENUMBER", n, e->page, out);
    switch (e->kind) {
      case kChapterRange: {
        size_t end = 0, dash = 0;
        while (end < std::size(e->range) && e->range[end]) ++end;
        while (dash < end && e->range[dash] != u'-') ++dash;
        int first = RangeNumber(e->range, 0, end);
        WriteChapterNumber("CHAPTERPAGESTART", n, first, out);
        WriteChapterNumber("CHAPTERPAGEEND", n, dash < end ? RangeNumber(e->range, dash + 1, end) : first, out);
        WriteChapterPageTray(trays, count, e->tray, n, out);
        break;
      }
      case kChapterCopy:
        WriteChapterLine("CHAPTERPAGE", n, e->print == 1 || e->print == 2 ? "COPY" : "BLANK", out);
        WriteChapterPageTray(trays, count, e->tray, n, out);
        break;
      default: WriteChapterLine("CHAPTERPAGE", n, "BREAK", out); break;
    }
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
    case kChapters: WriteChapters(s, code, item, out); return 1;
    // The colour-profile kinds belong to no setting: they are claimed and write nothing.
    case kColorProfile:
    case kObjectProfile: return 1;
    default: return 0;
  }
}

}  // namespace hlcs::gr
