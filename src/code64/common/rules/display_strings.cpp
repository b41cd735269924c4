// Display strings: the session's resource library, strings by id and their completion with live values.
#include "rules/display_strings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "base/units.h"
#include "hlcs/memory_error.h"
#include "record/access.h"
#include "record/features.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "record/variant.h"
#include "rules/custom_sizes.h"
#include "rules/paper_size_limits.h"
#include "rules/predicates.h"
#include "rules/resource_library.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

// Loads interface strings from the session's resource library by id and completes them with live
// values. LoadDisplayString fetches the raw text, then AnnotateDisplayString looks the id up in a
// table whose row says how the text is finished: by appending to it, replacing it, or using it as
// a format. Every step works in place on the caller's buffer, so that buffer must hold terminated
// text between steps, and capacities count the terminator. Sizes come from the session's settings
// or its custom-size table and are converted to the display unit before they are printed. Helpers
// for fixed-point numbers, bitmap files and text settings complete the set.
struct Annotation {
  uint32_t stringId;
  // A setting id for kinds 1 and 6, and a size number from 1 to 12 for kind 2. Kinds 3, 4 and 5 do
  // not read it.
  uint32_t parameter;
  uint32_t kind;
};

// The zero row ends the table. FindAnnotation stops at string id 0, so a real row must have a
// nonzero id, and of two rows with the same id the first wins.
constexpr Annotation kAnnotations[] = {
#define ANNOTATION(id, parameter, kind) {id, parameter, kind},
#include "rules/tables/display_annotations.def"
#undef ANNOTATION
    {0, 0, 0}};

// One custom-size slot as this code reads it.
struct CustomSizeSlot {
  // Copied as 64 raw bytes, so a reader must terminate it before using string functions on it.
  char userName[64];
  uint32_t width;
  uint32_t length;
  uint16_t tray;
  uint16_t orientation;
};

// GetCustomSizeSlot - entry n (0-9) of the session's custom-size table; false without a table.
bool GetCustomSizeSlot(const SettingsSession* s, int n, CustomSizeSlot* slot) {
  if (n < 0 || n >= GetCustomSizeSlotCount(s)) return false;
  // The cast is needed because GetCustomSizeTable allocates the table on first use, which changes
  // the session even on this reading path.
  const CustomSizeEntry* table = GetCustomSizeTable(const_cast<SettingsSession*>(s));
  if (!table) return false;
  const CustomSizeEntry& e = table[n];
  std::memcpy(slot->userName, e.userName, sizeof slot->userName);
  slot->width = static_cast<uint32_t>(e.width);
  slot->length = static_cast<uint32_t>(e.length);
  slot->tray = static_cast<uint16_t>(e.tray);
  slot->orientation = static_cast<uint16_t>(e.orientation);
  return true;
}

const Annotation* FindAnnotation(uint32_t id) {
  for (const Annotation* a = kAnnotations; a->stringId; ++a)
    if (a->stringId == id) return a;
  return nullptr;
}

// Append - appends text within capacity characters (cut when it does not fit).
void Append(char16_t* buffer, int capacity, const char16_t* text) {
  // The buffer must already be terminated. With capacity 32 and 30 characters present, lstrcpynW
  // gets 2, which is one more character and the terminator.
  int n = lstrlenW(buffer);
  if (n >= capacity - 1) return;
  lstrcpynW(buffer + n, text, capacity - n);
}

// AppendAscii - appends an ASCII text (formatted numbers).
void AppendAscii(char16_t* buffer, int capacity, const char* text) {
  // Text beyond 63 characters is cut here, before the capacity of the target is considered.
  char16_t wide[64];
  int i = 0;
  for (; text[i] && i < 63; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  wide[i] = 0;
  Append(buffer, capacity, wide);
}

// In these units a converted size is a whole number with one implied decimal for millimetres and
// two for inches, which the formatting below relies on.
int DisplayUnit(const SettingsSession* s) { return IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch; }

// The unit string of the current display unit: 153 millimetres, 154 inches.
void LoadUnitString(const SettingsSession* s, char16_t* unit) {
  // Cleared first so that a library that cannot be loaded gives an empty unit. The buffer must
  // hold 16 characters.
  unit[0] = 0;
  if (HMODULE m = LoadResourceDll(s)) LoadStringW(m, IsDisplayUnitMm(s) ? 153 : 154, unit, 16);
}

// FillTwoTexts - the format with its first two "%s" (or "%ls") places filled with a and b; "%%" gives "%".
// Any other "%" is copied as it stands, so a library text can never read arguments that are not there.
void FillTwoTexts(char16_t* out, int capacity, const char16_t* format, const char16_t* a, const char16_t* b) {
  int n = 0, used = 0;
  // Characters that do not fit are dropped while the scan goes on, so n stays a valid index for
  // the terminator.
  auto put = [&](char16_t c) {
    if (n < capacity - 1) out[n++] = c;
  };
  for (const char16_t* p = format; *p; ++p) {
    if (p[0] == u'%' && p[1] == u'%') {
      put(u'%');
      ++p;
      continue;
    }
    // The skip is the length of the place without its percent sign, which the loop's own step
    // covers. A third place is copied literally, because only two texts exist.
    int skip = p[0] == u'%' && p[1] == u's' ? 1 : p[0] == u'%' && p[1] == u'l' && p[2] == u's' ? 2 : 0;
    if (skip && used < 2) {
      for (const char16_t* t = used++ == 0 ? a : b; *t; ++t) put(*t);
      p += skip;
      continue;
    }
    put(*p);
  }
  out[n] = 0;
}

// Kind 1: ":" and the text of the tray-name setting.
void AnnotateTrayName(const SettingsSession* s, uint32_t settingId, char16_t* buffer, int capacity) {
  SettingRow* row = FindSettingById(s, settingId);
  if (!row) return;
  auto* text = static_cast<char16_t*>(AllocZero(1025 * sizeof(char16_t)));
  if (!text) return;
  // A row too large for the 1025-character buffer is passed over, and then not even the colon is
  // appended.
  if (row->Size() < 1025 && ReadSettingString(s, row, text)) {
    Append(buffer, capacity, u":");
    Append(buffer, capacity, text);
  }
  FreeMem(text);
}

void Clamp(uint32_t* value, uint32_t maximum, uint32_t minimum) {
  if (*value > maximum) *value = maximum;
  else if (*value < minimum) *value = minimum;
}

// Kind 2: a custom size's name or caption followed by its dimensions and unit.
void AnnotateCustomSize(const SettingsSession* s, uint32_t parameter, char16_t* buffer, int capacity) {
  uint32_t width = 0, length = 0;
  // Numbers 1 to 10 are table entries 0 to 9, and the user's name replaces the loaded caption.
  // Numbers 11 and 12 are the paper and print user sizes, which keep the caption and only gain the
  // dimensions.
  if (parameter >= 1 && parameter <= 10) {
    CustomSizeSlot slot{};
    if (!GetCustomSizeSlot(s, static_cast<int>(parameter) - 1, &slot)) return;
    uint32_t maximum = 0, minimum = 0;
    width = slot.width;
    length = slot.length;
    // The last argument selects the limits, 0 for width and 1 for length. Clamping changes only
    // the local values, so the stored entry keeps its size; when no limits are reported the
    // dimension is shown as it is.
    if (GetPaperSizeLimits(s, static_cast<int16_t>(slot.tray), static_cast<int16_t>(slot.orientation), &maximum,
                           &minimum, 0))
      Clamp(&width, maximum, minimum);
    if (GetPaperSizeLimits(s, static_cast<int16_t>(slot.tray), static_cast<int16_t>(slot.orientation), &maximum,
                           &minimum, 1))
      Clamp(&length, maximum, minimum);
    slot.userName[63] = 0;
    AnsiToWide(slot.userName, static_cast<int>(std::strlen(slot.userName)), buffer, capacity < 64 ? capacity : 64);
  } else if (parameter == 11) {
    width = GetSettingCode(s, Setting::pdmPaperFreeSizeWidth);
    length = GetSettingCode(s, Setting::pdmPaperFreeSizeLength);
  } else if (parameter == 12) {
    width = GetSettingCode(s, Setting::pdmPrintFreeSizeWidth);
    length = GetSettingCode(s, Setting::pdmPrintFreeSizeLength);
  } else {
    return;
  }
  const int unit = DisplayUnit(s);
  long w = static_cast<long>(ConvertDotsToUser(unit, width, kInch1200));
  long l = static_cast<long>(ConvertDotsToUser(unit, length, kInch1200));
  char dims[96];
  // For example, 2100 by 2970 tenths of a millimetre gives "(210.0 x 297.0", and 850 by 1100
  // hundredths of an inch gives "(8.50 x 11.00".
  if (unit == kUnitTenthMm)
    std::snprintf(dims, sizeof dims, "(%ld.%01ld x %ld.%01ld", w / 10, w % 10, l / 10, l % 10);
  else std::snprintf(dims, sizeof dims, "(%ld.%02ld x %ld.%02ld", w / 100, w % 100, l / 100, l % 100);
  AppendAscii(buffer, capacity, dims);
  char16_t unitText[16];
  LoadUnitString(s, unitText);
  Append(buffer, capacity, unitText);
  Append(buffer, capacity, u")");
  if (IsEuropeanLanguage(s)) UseCommaDecimal(buffer);
}

// Kind 5: a range format filled with the allowed minimum and maximum of the size being edited.
void AnnotateSizeRange(const SettingsSession* s, uint32_t id, char16_t* buffer, int capacity) {
  // The loaded text is both the format and the place of the result, so it is copied away before
  // the buffer is rewritten.
  auto* format = static_cast<char16_t*>(AllocZero(static_cast<size_t>(capacity) * sizeof(char16_t)));
  if (!format) return;
  lstrcpynW(format, buffer, capacity);
  const bool mm = IsDisplayUnitMm(s) != 0;
  uint32_t trayId = 0, orientId = 0;
  // The active page decides which tray and orientation settings describe the size being edited. On
  // other pages trayId stays 0 and the range is shown as zeros.
  if (s->activePage == 1017) {
    trayId = Setting::wdmFreeSizeTray;
    orientId = Setting::wdmFreeSizeOrient;
  } else if (s->activePage == 1041) {
    bool paper = GetSetting(s, Setting::wdmInputFreeSizeType) == 1;  // wdmInputFreeSizeType
    trayId = paper ? Setting::pdmPaperFreeSizeTray : Setting::pdmPrintFreeSizeTray;
    orientId = paper ? Setting::pdmPaperFreeSizeOrient : Setting::pdmPrintFreeSizeOrient;
  }
  if (!trayId) {
    const char16_t* zero = mm ? u"0" : u"0.00";
    FillTwoTexts(buffer, capacity, format, zero, zero);
    FreeMem(format);
    return;
  }
  uint32_t maximum = 0, minimum = 0;
  // These two ids ask for the length limits; other ids of this kind get the width limits.
  int length = (id == 13273 || id == 13274) ? 1 : 0;
  GetPaperSizeLimits(s, static_cast<int16_t>(GetSetting(s, trayId)), static_cast<int16_t>(GetSetting(s, orientId)),
                     &maximum, &minimum, length);
  char16_t texts[2][32];
  // Minimum first, since the first place of the format takes the first text.
  uint32_t values[2] = {minimum, maximum};
  for (int i = 0; i < 2; ++i) {
    uint32_t user = ConvertDotsToUser(mm ? kUnitTenthMm : kUnitHundredthInch, values[i], kInch1200);
    FormatFixedPoint(s, texts[i], mm ? 10 : 100, static_cast<int32_t>(user));
    int n = lstrlenW(texts[i]);
    // Both separators are tested because FormatFixedPoint may already have put in a comma. A value
    // such as 210.5 keeps its decimal.
    if (mm && n >= 2 && texts[i][n - 1] == u'0' && (texts[i][n - 2] == u'.' || texts[i][n - 2] == u','))
      texts[i][n - 2] = 0;  // 210.0 becomes 210
  }
  FillTwoTexts(buffer, capacity, format, texts[0], texts[1]);
  FreeMem(format);
}

// Kind 6: the custom medium's name, cut to the buffer in bytes without splitting a double-byte character,
// or copied whole where the library shows it so.
void AnnotateCustomMedium(const SettingsSession* s, uint32_t settingId, char16_t* buffer, int capacity) {
  if (!IsFeatureAvailable(s, FunctionGroup::CustomMedia, 0) || !IsBuildFeature(BuildFeature::CustomMedia) ||
      !IsModelFeature(s, kModelFeatureCustomMedia))
    return;
  SettingRow* row = FindSettingById(s, settingId);
  if (!row || row->Size() >= 1025) return;
  auto* name = static_cast<char16_t*>(AllocZero(1025 * sizeof(char16_t)));
  if (!name) return;
  // With an empty name the text loaded from the library stays.
  if (ReadSettingString(s, row, name) && name[0]) {
    if (CurrentVariant().customMediumNameWhole) {
      lstrcpynW(buffer, name, capacity);
    } else {
      char ansi[257] = {};
      int bytes = WideToAnsi(name, ansi, 257);
      if (bytes >= capacity) {
        int keep = 0;
        while (keep < capacity - 1) {
          auto c = static_cast<unsigned char>(ansi[keep]);
          // These are the lead-byte ranges of Shift-JIS, 0x81 to 0x9F and 0xE0 to 0xFC.
          bool lead = (c >= 129 && c <= 159) || (c >= 224 && c <= 252);
          // With capacity 5 and 3 bytes kept, a lead byte would need bytes 4 and 5 but only 4 fit,
          // so the cut falls before it.
          if (lead && keep + 2 > capacity - 1) break;
          keep += lead ? 2 : 1;
        }
        ansi[keep] = 0;
      }
      AnsiToWide(ansi, -1, buffer, capacity);
    }
  }
  FreeMem(name);
}

}  // namespace

int LoadDisplayString(const SettingsSession* s, uint32_t id, char16_t* buffer, int capacity, int annotate) {
  // The capacity check also matters to LoadStringW, which treats a size of 0 as a request for a
  // pointer to the resource and not for a copy.
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  HMODULE m = LoadResourceDll(s);
  // The error code must be read before any other call can change it; it separates lack of memory
  // from a library that is simply unavailable.
  if (!m) return HlcsIsMemoryError(GetLastError()) ? kDisplayStringNoMemory : 0;
  // A missing string does not end the work, since some kinds supply the whole text themselves. The
  // returned length is therefore taken after annotation.
  if (LoadStringW(m, id, buffer, capacity) <= 0) buffer[0] = 0;
  if (annotate) AnnotateDisplayString(s, id, buffer, capacity);
  return lstrlenW(buffer);
}

// The buffer must already hold terminated text, as kinds 1 and 2 can append to it and kind 5 reads
// it as a format. An id without a row leaves it unchanged.
void AnnotateDisplayString(const SettingsSession* s, uint32_t id, char16_t* buffer, int capacity) {
  if (!s || !buffer || capacity <= 0) return;
  const Annotation* a = FindAnnotation(id);
  if (!a) return;
  switch (a->kind) {
    case 1:
      AnnotateTrayName(s, a->parameter, buffer, capacity);
      break;
    case 2:
      AnnotateCustomSize(s, a->parameter, buffer, capacity);
      break;
    case 3: {
      char16_t unit[16];
      LoadUnitString(s, unit);
      lstrcpynW(buffer, unit, capacity);
      break;
    }
    case 4: {
      // The modules receive the caller's buffer itself with its capacity, so an answer written
      // there becomes the string.
      DisplayStringRequest request{static_cast<uint16_t>(id), buffer, capacity};
      NotifyModules(const_cast<SettingsSession*>(s), ModuleEvent::DisplayString, &request);
      break;
    }
    case 5:
      AnnotateSizeRange(s, id, buffer, capacity);
      break;
    case 6:
      AnnotateCustomMedium(s, a->parameter, buffer, capacity);
      break;
    default:
      break;
  }
}

// The number of decimals follows from the divisor: 100 gives two, so 1105 becomes "11.05". A
// divisor of 1, or one with more than four decimals, prints the value undivided. The buffer must
// hold 32 characters.
void FormatFixedPoint(const SettingsSession* s, char16_t* buffer, int32_t divisor, int32_t value) {
  if (!buffer) return;
  int decimals = 0;
  for (int32_t d = divisor; d > 1; d /= 10) ++decimals;
  char text[32];
  if (decimals >= 1 && decimals <= 4) {
    // 64-bit arithmetic lets the smallest 32-bit value be negated without overflow.
    static constexpr int64_t kPower[5] = {1, 10, 100, 1000, 10000};
    // The sign is written once, before the whole part, so that -0.05 and -29.70 read as such.
    int64_t v = value;
    const char* sign = v < 0 ? "-" : "";
    if (v < 0) v = -v;
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", sign, static_cast<long long>(v / kPower[decimals]), decimals,
                  static_cast<long long>(v % kPower[decimals]));
  } else {
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  }
  buffer[0] = 0;
  AppendAscii(buffer, 32, text);
  if (s && IsEuropeanLanguage(s)) UseCommaDecimal(buffer);
}

// Works backwards and stops at the last opening parenthesis, so points in a size's name before the
// dimensions survive. Text without a parenthesis is converted throughout.
void UseCommaDecimal(char16_t* text) {
  if (!text) return;
  for (int i = lstrlenW(text) - 1; i >= 0 && text[i] != u'('; --i)
    if (text[i] == u'.') text[i] = u',';
}

int OpenBitmapFile(const char16_t* path, HANDLE* file) {
  if (!file) return 0;
  *file = INVALID_HANDLE_VALUE;
  if (!path) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  uint32_t headerSize = 0;
  DWORD read = 0;
  // The information header follows the 14-byte file header and starts with its own size; 40 is
  // that of BITMAPINFOHEADER. On success the caller owns the handle, whose position is then byte
  // 18, so it must seek before reading from the start.
  if (SetFilePointer(h, 14, nullptr, FILE_BEGIN) == 14 && ReadFile(h, &headerSize, 4, &read, nullptr) && read == 4 &&
      headerSize == 40) {
    *file = h;
    return 1;
  }
  CloseHandle(h);
  return 0;
}

uint64_t SetSettingCodeOrText(SettingsSession* s, uint32_t id, uint32_t code) {
  SettingRow* row = FindSettingById(s, id);
  if (!row || !s->work) return 0;
  unsigned type = row->Type();
  // For text settings the code is a display string id, and the loaded text is stored. Raw types
  // are address types too, but take the code directly like numbers.
  if (IsAddressType(type) && type != SettingType::Raw && type != SettingType::Raw2) {
    // The session's scratch buffer is shared, so whatever it held before is lost.
    s->work->scratch[0] = 0;
    LoadDisplayString(s, code, s->work->scratch, static_cast<int>(std::size(s->work->scratch)));
    return reinterpret_cast<uintptr_t>(WriteSettingString(s, row, s->work->scratch));
  }
  return WriteSettingCode(s, row, code);
}

}  // namespace hlcs::core
