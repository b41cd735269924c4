// The escapes of the graphics library: the standard ones and the private ones of the driver's own programs.
// Every input is read within its size and every output written only when its buffer holds the whole answer.
#include <algorithm>
#include <cstring>

#include "base/ansi_text.h"
#include "device_text.h"
#include "escape_texts.h"
#include "hooks.h"
#include "pdev.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "rules/predicates.h"

namespace hlcs::gr {
namespace {

enum : ULONG {
  kQueryEscSupport = 8,
  kSetCopyCount = 17,
  kPassThrough = 19,
  kGetTechnology = 20,
  kGetDeviceUnits = 42,
  kEscTelLine = 117,
  kEscDefaultSource = 119,
  kEscPrintMethod = 120,
  kEscIniPath = 121,
  kEscUiStrings = core::kEscapeUiStrings,
  kEscApiUseFlag = 126,
  kEscCoreVersion = 140,
  kEscOutputLibrary = 141,
};
constexpr ULONG kFailed = 0xFFFFFFFF;
constexpr uint32_t kMaxCopies = 999;
constexpr char kTechnology[] = "HLCS";
constexpr char kCoreVersion[] = "PGBASE.LIB MASTER 1.66.07";
// The longest setting text an escape sets (the telephone number's 64 bytes, the authentication password's 192).
constexpr size_t kMaxTextBytes = 256;
constexpr size_t kIniPathChars = sizeof(core::SessionWorkArea::settingsIniPath) / sizeof(char16_t);

enum class Text { Ansi, Wide };
constexpr struct {
  ULONG escape;
  uint32_t setting;
  Text encoding;
} kTextEscapes[] = {
#define ESCAPE_TEXT(escape, setting, encoding) {escape, core::Setting::setting, Text::encoding},
#include "escape_texts.def"
#undef ESCAPE_TEXT
};

bool IsEscapeSupported(const GraphicsPdev* dev, ULONG escape) {
  switch (escape) {
    case kQueryEscSupport:
    case kSetCopyCount:
    case kGetTechnology:
    case kGetDeviceUnits: return true;
    case kPassThrough: return dev->passThrough != 0;
    default: return (escape >= 111 && escape <= 126) || escape == kEscCoreVersion || escape == kEscOutputLibrary;
  }
}

// The ANSI text of an input: its bytes up to the first zero or the input's end, at most limit - 1 of them,
// zero-filled to limit.
void InputAnsi(const void* in, ULONG cjIn, char* out, size_t limit) {
  std::memset(out, 0, limit);
  const char* s = static_cast<const char*>(in);
  size_t n = 0;
  while (s && n < cjIn && n + 1 < limit && s[n]) ++n;
  if (n) std::memcpy(out, s, n);
}
// The UTF-16 text of an input, the same way, in whole characters.
void InputWide(const void* in, ULONG cjIn, char16_t* out, size_t limit) {
  std::memset(out, 0, limit * sizeof(char16_t));
  const uint8_t* b = static_cast<const uint8_t*>(in);
  size_t chars = b ? cjIn / sizeof(char16_t) : 0, n = 0;
  for (; n < chars && n + 1 < limit; ++n) {
    char16_t c;
    std::memcpy(&c, b + n * sizeof c, sizeof c);
    if (!c) break;
    out[n] = c;
  }
}

// A job text set through its setting: never more than the field holds, always terminated in it.
void SetJobText(core::SettingsSession* s, uint32_t id, Text encoding, const void* in, ULONG cjIn) {
  core::SettingRow* row = core::FindSettingById(s, id);
  if (!row || !row->Size() || row->Size() > kMaxTextBytes) return;
  if (encoding == Text::Ansi) {
    char text[kMaxTextBytes];
    InputAnsi(in, cjIn, text, row->Size());
    core::WriteSetting(s, row, reinterpret_cast<uintptr_t>(text));
  } else {
    // Converted into at most size - 1 bytes: the field always keeps its terminator.
    char16_t text[kMaxTextBytes];
    InputWide(in, cjIn, text, kMaxTextBytes);
    char bytes[kMaxTextBytes] = {};
    int n = core::WideToAnsi(text, bytes, int(row->Size()) - 1);
    bytes[n > 0 ? n : 0] = 0;
    core::WriteSetting(s, row, reinterpret_cast<uintptr_t>(bytes));
  }
}

// The job password an escape gives, checked as given: a text that is not 4 to 8 digits, which no printer's panel
// takes, sets none. A print method that needs a password the job then lacks prints the job as a normal one, as the
// document start's check does.
void SetJobPassword(core::SettingsSession* s, const void* in, ULONG cjIn) {
  char text[kMaxTextBytes];
  InputAnsi(in, cjIn, text, sizeof text);
  if (!core::IsJobPasswordText(text, sizeof text)) text[0] = 0;
  SetJobText(s, core::Setting::pdmJOBPassword, Text::Ansi, text, ULONG(sizeof text));
  if (core::IsJobPasswordMissing(s)) core::SetSetting(s, core::Setting::pdmPrnMethod, core::kPrintMethodNormal);
}

// A decimal number as the C library reads one: blanks, a sign, digits; 0 without digits; saturated.
int32_t ParseDecimal(const char* text) {
  size_t i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  int64_t v = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), INT32_MAX);
  return int32_t(negative ? -v : v);
}

// A 16-bit setting read into an output that holds it; none is written otherwise.
ULONG ReadWord(core::SettingsSession* s, uint32_t id, ULONG cjOut, void* out) {
  if (out && cjOut >= sizeof(uint16_t)) {
    uint16_t v = uint16_t(core::GetSetting(s, id));
    std::memcpy(out, &v, sizeof v);
  }
  return 1;
}

// A text with its zero byte into an output that holds both; 0 otherwise.
ULONG WriteText(const char* text, size_t bytes, ULONG cjOut, void* out) {
  if (!out || cjOut < bytes + 1) return 0;
  std::memcpy(out, text, bytes);
  static_cast<char*>(out)[bytes] = 0;
  return 1;
}

ULONG SetCopyCount(GraphicsPdev* dev, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (!in || cjIn < sizeof(uint32_t)) return kFailed;
  uint32_t asked;
  std::memcpy(&asked, in, sizeof asked);
  int32_t copies = int32_t(asked < kMaxCopies ? asked : kMaxCopies);
  if (copies < 1) copies = 1;
  dev->copies = dev->escapeCopies = int16_t(copies);
  core::SetSetting(dev->session, core::Setting::dmCopies, uint64_t(copies));
  dev->ownJobSettings = 1;
  if (out && cjOut >= sizeof copies) std::memcpy(out, &copies, sizeof copies);
  return 1;
}

// The raw bytes of a pass-through job: a count, then that many bytes, all within the input.
ULONG PassThrough(GraphicsPdev* dev, ULONG cjIn, const void* in) {
  uint16_t count;
  if (!in || cjIn < sizeof count) return 0;
  std::memcpy(&count, in, sizeof count);
  if (count > cjIn - sizeof count) return 0;  // a count beyond the input is refused, nothing sent
  const uint8_t* bytes = static_cast<const uint8_t*>(in) + sizeof count;
  return WritePassThrough(&dev->stream, bytes, count) ? count : kFailed;
}

ULONG DeviceUnits(const GraphicsPdev* dev, ULONG cjOut, void* out) {
  float units[4] = {float(dev->printableWidth), float(dev->printableLength), 0.0f, 0.0f};
  if (!out || cjOut < sizeof units) return 0;
  if (dev->flags & kStatePageStarted) {
    units[2] = float(dev->offsetX);
    units[3] = float(dev->offsetY);
  }
  std::memcpy(out, units, sizeof units);
  return 1;
}

ULONG OutputLibraryName(const GraphicsPdev* dev, ULONG cjOut, void* out) {
  constexpr uint32_t kNameChars = 260;
  const char16_t* name = dev->outputLibrary ? dev->outputLibrary : u"";
  uint32_t chars = 0;
  while (chars < kNameChars && name[chars]) ++chars;
  char bytes[kNameChars * 2];
  uint32_t n = UnicodeToDeviceBytes(bytes, name, chars * 2, kDeviceBytesMode);
  return WriteText(bytes, n, cjOut, out);
}

void SetIniPath(core::SettingsSession* s, ULONG cjIn, const void* in) {
  if (!s || !s->work) return;
  char16_t path[kIniPathChars];
  InputWide(in, cjIn, path, kIniPathChars);
  std::memcpy(s->work->settingsIniPath, path, sizeof path);
}

}  // namespace

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  GraphicsPdev* dev = CheckedPdev(pso);
  if (!dev || !IsEscapeSupported(dev, iEsc)) return 0;
  if (!pvIn) cjIn = 0;
  if (!pvOut) cjOut = 0;
  core::SettingsSession* s = dev->session;
  switch (iEsc) {
    case kQueryEscSupport: {
      uint16_t asked;
      if (cjIn < sizeof asked) return 0;
      std::memcpy(&asked, pvIn, sizeof asked);
      return asked == kSetCopyCount ? kMaxCopies : IsEscapeSupported(dev, asked) ? 1 : 0;
    }
    case kSetCopyCount: return SetCopyCount(dev, cjIn, pvIn, cjOut, pvOut);
    case kPassThrough: return PassThrough(dev, cjIn, pvIn);
    case kGetTechnology: return WriteText(kTechnology, sizeof kTechnology - 1, cjOut, pvOut);
    case kGetDeviceUnits: return DeviceUnits(dev, cjOut, pvOut);
    case kEscTelLine: {
      char text[32];
      InputAnsi(pvIn, cjIn, text, sizeof text);
      core::SetSetting(s, core::Setting::pdmTelLine, uint64_t(uint32_t(ParseDecimal(text))));
      dev->ownJobSettings = 1;
      return 1;
    }
    case kEscDefaultSource: return ReadWord(s, core::Setting::dmDefaultSource, cjOut, pvOut);
    case kEscPrintMethod: return ReadWord(s, core::Setting::pdmPrnMethod, cjOut, pvOut);
    case kEscApiUseFlag: return ReadWord(s, core::Setting::pdmAPIUseFlag, cjOut, pvOut);
    case kEscIniPath:
      SetIniPath(s, cjIn, pvIn);
      dev->ownJobSettings = 1;
      return 1;
    case kEscUiStrings: CopyEscapeTextTable(pvIn, cjIn); return 1;
    case kEscCoreVersion: return WriteText(kCoreVersion, sizeof kCoreVersion - 1, cjOut, pvOut);
    case kEscOutputLibrary: return OutputLibraryName(dev, cjOut, pvOut);
    default:
      for (const auto& e : kTextEscapes)
        if (e.escape == iEsc) {
          if (e.setting == core::Setting::pdmJOBPassword) SetJobPassword(s, pvIn, cjIn);
          else SetJobText(s, e.setting, e.encoding, pvIn, cjIn);
          dev->ownJobSettings = 1;
        }
      return 1;
  }
}

}  // namespace hlcs::gr
