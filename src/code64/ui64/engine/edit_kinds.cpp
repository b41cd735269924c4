// Text, password and number boxes: the text kept in line with the setting, typing stored at once, the number's
// decimals, unit and range.
#include "engine/edit_kinds.h"

#include <cstdio>
#include <string>

#include "base/ansi_text.h"
#include "engine/setting_change.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/node_range.h"
#include "rules/predicates.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Counts the terminator, so the text handled by SettingText and OnEditCommand is at most 1,024
// characters.
constexpr int kTextChars = 1025;       // the engine's text buffer
constexpr int kUnitChars = 16;         // a unit text
constexpr int kNoRangeLimit = 6;       // a number box without a range record
constexpr int kCutLimit = 260;         // string items cut by control flag 22
constexpr uint32_t kControlCutTo260 = 0x400000, kControlKeepBlanks = 0x800000;
constexpr uint16_t kDisplayMasked = 256;
constexpr uint32_t kSettingDisplayUnit = 171;
constexpr int32_t kMaxWholeMm = 45455070, kMaxWholeInch = 1789569;
constexpr uint16_t kFreeSizePage = 1017, kFreeSizePage2 = 1041;

// The boxes a secret is typed in whose keys name no setting (secret_boxes.def).
constexpr struct {
  uint16_t page, control;
  uint32_t secret;
} kSecretBoxes[] = {
#define SECRET_BOX(page, control, secret) {page, control, Setting::secret},
#include "engine/tables/secret_boxes.def"
#undef SECRET_BOX
};
// Runs at compile time over the table, so a row whose setting is not a secret stops the build
// instead of leaving the two secret tables out of step.
constexpr bool SecretBoxesTakeSecrets() {
  for (const auto& box : kSecretBoxes)
    if (!IsSecretSetting(box.secret)) return false;
  return true;
}
static_assert(SecretBoxesTakeSecrets(), "a secret box takes a setting of the secret table");

// TakesSecret - whether the box shows '*' whatever the model says: it is bound to a secret, or a secret is typed in
// it though its key names no setting.
bool TakesSecret(const UiPage* page, const UiControl* c) {
  if (c->setting && IsSecretSetting(c->setting->Id())) return true;
  // A control id counts only together with its page, since the same id can stand on several pages;
  // without a page no row matches.
  for (const auto& box : kSecretBoxes)
    if (page && box.page == page->pageId && box.control == c->controlId) return true;
  return false;
}

bool IsHidden(const UiControl* c) { return (c->state & kStateHiddenMask) == kStateHidden; }
bool IsUserUnits(const UiControl* c) { return (c->flags & kControlUserUnits) != 0; }
bool IsMultiLine(HWND w) { return (GetWindowLongW(w, GWL_STYLE) & ES_MULTILINE) != 0; }

// The range record of a numeric item.
struct Range {
  // The divisor is a power of ten that sets the decimals. For a box in user units, minimum and
  // maximum are in the stored unit, not the displayed one, because UpdateUnitEdit compares them
  // with the setting's value before converting it.
  uint16_t unitId, maxChars, divisor;
  int32_t minimum, maximum;
};
// On false the output is left untouched, so a caller either starts from a zeroed Range or reads it
// only after true.
bool ReadRange(const UiControl* c, Range* r) {
  if (ItemUiType(c->optionNode) != kTypeNumeric) return false;
  const uint8_t* rec = ItemValueRecord(c->optionNode);
  if (!rec) return false;
  *r = {Load16(rec + kNumericUnit), Load16(rec + kNumericMaxChars), Load16(rec + kNumericDivisor),
        static_cast<int32_t>(Load32(rec + kNumericMinimum)), static_cast<int32_t>(Load32(rec + kNumericMaximum))};
  return true;
}

std::u16string WindowText(HWND w) {
  const int n = GetWindowTextLengthW(w);
  // The extra element is room for the terminator. GetWindowTextLengthW may report more than the
  // text really has, so the string is resized afterwards to the count that was copied.
  std::u16string t(static_cast<size_t>(n > 0 ? n : 0) + 1, u'\0');
  const int got = GetWindowTextW(w, reinterpret_cast<LPWSTR>(t.data()), n + 1);
  t.resize(static_cast<size_t>(got > 0 ? got : 0));
  return t;
}
// Setting the text of an edit box moves its caret and, in a single-line box, raises EN_UPDATE and
// EN_CHANGE again; the comparison avoids both when nothing would change.
void SetTextIfDiffers(HWND w, const std::u16string& text) {
  if (WindowText(w) != text) SetWindowTextW(w, reinterpret_cast<LPCWSTR>(text.c_str()));
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as that would match at each position
// without end.
void Replace(std::u16string& t, std::u16string_view from, std::u16string_view to) {
  for (size_t at = t.find(from); at != std::u16string::npos; at = t.find(from, at + to.size())) t.replace(at, from.size(), to);
}

// Id 0 means no unit and gives an empty text, which callers can append or measure without a
// special case.
std::u16string UnitText(SettingsSession* s, uint16_t id) {
  char16_t text[kUnitChars + 1] = {};
  if (id) LoadDisplayString(s, id, text, kUnitChars + 1);
  return text;
}

// The setting's text, at most 1,024 characters.
std::u16string SettingText(SettingsSession* s, const UiControl* c) {
  // The buffer is zero-filled and larger than the field by the whole text buffer, so the length
  // scan below finds a terminator; a failed read gives an empty text.
  std::u16string t(static_cast<size_t>(c->setting->Size()) + kTextChars, u'\0');
  if (!ReadSettingString(s, c->setting, t.data())) return {};
  t.resize(std::char_traits<char16_t>::length(t.c_str()));
  if (t.size() > kTextChars - 1) t.resize(kTextChars - 1);
  return t;
}

// Cuts a text to what a field of that many bytes holds in the system code page, terminator included, without
// splitting a double-byte character or a surrogate pair.
std::u16string CutToAnsiField(const std::u16string& text, int fieldBytes) {
  // For a field of 8 bytes, 7 are left for text: of four double-byte characters three fit (6
  // bytes), and the fourth would make 8, so it is dropped whole.
  int used = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    // A conversion that yields no bytes is counted as one byte, so the loop still moves towards
    // the limit.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(text.data() + i), static_cast<int>(n),
                                          nullptr, 0, nullptr, nullptr);
    if (used + (bytes > 0 ? bytes : 1) > fieldBytes - 1) break;
    used += bytes > 0 ? bytes : 1;
    i += n;
  }
  std::u16string cut = text.substr(0, i);
  // What the code page cannot hold comes back as it reads there.
  std::string ansi(static_cast<size_t>(used) + 1, '\0');
  WideToAnsi(cut.c_str(), ansi.data(), used + 1);
  std::u16string back(static_cast<size_t>(used) + 1, u'\0');
  AnsiToWide(ansi.c_str(), used, back.data(), used + 1);
  back.resize(std::char_traits<char16_t>::length(back.c_str()));
  // Returning the text as it reads after the round trip lets OnEditCommand compare it with the
  // stored text; comparing the raw typed text would differ for good once it held a character
  // outside the code page.
  return back;
}

// A module's answer to a unit-box event: the value it wrote, 0 when none answered.
int64_t AskModules(SettingsSession* s, int event, UiControl* c, int64_t value) {
  // The value goes in and comes back in the same field. A caller that wants to know whether a
  // module answered therefore passes 0; one that only reports a value ignores the return.
  PaperInchControlParameter p{c, value, 0, 0};
  NotifyModules(s, event, &p);
  return p.value;
}

int UnitDivisor(const SettingsSession* s) { return IsDisplayUnitMm(s) ? 10 : 100; }

std::u16string FixedText(SettingsSession* s, int32_t divisor, int32_t value, const std::u16string& unit) {
  char16_t number[32] = {};
  FormatFixedPoint(s, number, divisor, value);
  return number + unit;
}

}  // namespace

int32_t ParseDecimalWith(const char16_t* text, int32_t divisor, char16_t separator) {
  // Divisor 100 gives two places, 10 gives one, and 1 or 0 gives none, which is how callers ask
  // for a whole number.
  int places = 0;
  for (int32_t d = divisor; d > 1; d /= 10) ++places;
  if (!text) return 0;
  constexpr int64_t kLimit = INT32_MAX;
  int64_t sign = 1, v = 0;
  const char16_t* p = text;
  // A minus anywhere before the first digit makes the number negative, even with other characters
  // between them.
  for (; *p && !(*p >= u'0' && *p <= u'9'); ++p)
    if (*p == u'-') sign = -1;
  if (!*p) return 0;
  bool over = false;
  // Once past the limit, the value is pinned just above it, so later digits cannot overflow the
  // 64-bit sum and the flag stays set.
  auto append = [&](char16_t digit) {
    v = v * 10 + (digit - u'0');
    over = over || v > kLimit;
    if (over) v = kLimit + 1;  // stays past the range without growing
  };
  for (; *p >= u'0' && *p <= u'9'; ++p) append(*p);
  // With divisor 100 and a point, "12.345" takes 12, then two decimals, giving 1234. Reading stops
  // there, so a unit behind the number does no harm.
  if (*p == separator)
    for (++p; places > 0 && *p >= u'0' && *p <= u'9'; ++p, --places) append(*p);
  // Missing decimals are filled with zeros: "12" with divisor 100 becomes 1200.
  for (; places > 0; --places) append(u'0');
  return over ? 0 : static_cast<int32_t>(sign * v);
}

// Without a session the separator is the point.
int32_t ParseDecimal(const char16_t* text, int32_t divisor, const SettingsSession* s) {
  return ParseDecimalWith(text, divisor, s && IsEuropeanLanguage(s) ? u',' : u'.');
}

// The character limit comes from the model's string record if the item has one, otherwise from the
// size of the setting's field.
int InitEditBox(SettingsSession*, UiPage* page, UiControl* c) {
  if (!c->window) return 0;
  bool masked = TakesSecret(page, c);
  int limit = 0;  // a box bound to no setting keeps its template's limit
  if (c->setting && ItemUiType(c->optionNode) == kTypeString && ItemValueRecord(c->optionNode)) {
    const uint8_t* rec = ItemValueRecord(c->optionNode);
    limit = Load16(rec + kStringMaxLength);
    if (limit > kCutLimit && (c->flags & kControlCutTo260)) limit = kCutLimit;
    masked = masked || Load16(rec + kStringDisplayFlags) == kDisplayMasked;
  } else if (c->setting) {
    const int size = static_cast<int>(c->setting->Size());
    // One character is kept for the terminator: a field of 64 bytes allows 31 wide characters or
    // 63 single-byte ones.
    limit = IsWideTextType(c->setting->Type()) ? size / 2 - 1 : size - 1;
  }
  // A mask is only ever added here; a box whose template already hides its text keeps doing so
  // even if neither test asks for it.
  if (masked && SendMessageW(c->window, EM_GETPASSWORDCHAR, 0, 0) != u'*')
    SendMessageW(c->window, EM_SETPASSWORDCHAR, u'*', 0);
  // A limit of 0 makes the edit control fall back to its own maximum, not refuse input. The limit
  // applies to typing, not to text set by the program.
  if (c->setting) SendMessageW(c->window, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 0), 0);
  return 0;
}

int UpdateEditBox(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window || FindControlAttribute(c, kAttrSummaryRows)) return 0;
  // A setting without a record block has nothing stored to read, so the window's own text is kept
  // and only its line breaks are converted.
  std::u16string text = c->setting->Block() != RecordBlock::None ? SettingText(s, c) : WindowText(c->window);
  // Line breaks are stored as a backslash and the letter n, and shown as CR LF; OnEditCommand
  // converts the other way before storing.
  if (IsMultiLine(c->window)) Replace(text, u"\\n", u"\r\n");
  SetTextIfDiffers(c->window, text);
  return 0;
}

int OnEditCommand(SettingsSession* s, UiPage*, UiControl* c, WPARAM w, LPARAM) {
  if (!c->setting || !c->window || c->setting->Block() == RecordBlock::None) return 0;
  const WORD code = HIWORD(w);
  // Outer blanks are trimmed only when the box loses focus. Trimming while typing would remove the
  // space between two words before the second is begun.
  if (code == EN_KILLFOCUS) {
    std::u16string text = WindowText(c->window);
    if (text.size() > c->setting->Size()) text.resize(c->setting->Size());
    const bool multi = IsMultiLine(c->window);
    if (multi) Replace(text, u"\r\n", u"\\n");
    if (!(c->flags & kControlKeepBlanks)) {
      const size_t first = text.find_first_not_of(u' ');
      const size_t last = text.find_last_not_of(u' ');
      std::u16string trimmed = first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
      // Trimming can only shorten the text, so comparing lengths is enough to see whether it did
      // anything. A text of blanks alone becomes empty.
      if (trimmed.size() != text.size()) {
        // Stored before the window text is set, so that the change notification this raises in a
        // single-line box finds the setting already up to date.
        WriteSettingString(s, c->setting, CutToAnsiField(trimmed, static_cast<int>(c->setting->Size())).c_str());
        if (multi) Replace(trimmed, u"\\n", u"\r\n");
        SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(trimmed.c_str()));
      }
    }
    return 0;
  }
  if (code != EN_CHANGE && code != EN_UPDATE) return 0;
  std::u16string text = WindowText(c->window);
  if (text.size() > kTextChars - 1) text.resize(kTextChars - 1);
  if (IsMultiLine(c->window)) Replace(text, u"\r\n", u"\\n");
  const std::u16string held = CutToAnsiField(text, static_cast<int>(c->setting->Size()));
  // One keystroke raises both EN_UPDATE and EN_CHANGE; the comparison keeps the second from
  // writing the same text again.
  if (held != SettingText(s, c)) WriteSettingString(s, c->setting, held.c_str());
  return 1;
}

int InitUnitEdit(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  Range r;
  // The unit shares the box with the number, so its length is added: 5 characters and a unit of 3
  // allow 8.
  const size_t limit = ReadRange(c, &r) ? r.maxChars + UnitText(s, r.unitId).size() : kNoRangeLimit;
  SendMessageW(c->window, EM_LIMITTEXT, limit, 0);
  return 0;
}

// Compares the value the text stands for with the current one and rewrites the box only if they
// differ or a refresh is due, so that "21" is not turned into "21.0" under the user's caret.
int UpdateUnitEdit(SettingsSession* s, UiPage*, UiControl* c) {
  if (!c->setting || !c->window) return 0;
  const std::u16string text = WindowText(c->window);
  const bool lengths = IsUserUnits(c);
  Range r{};
  const bool ranged = ReadRange(c, &r);
  const int unitDivisor = UnitDivisor(s);
  bool empty = text.empty();
  int64_t typed;
  if (lengths) {
    const SettingRow* unitRow = FindSettingById(s, kSettingDisplayUnit);
    // With this mark on the display-unit setting the text counts as empty, so outside focus it is
    // formatted anew and not parsed in a unit it may not have been written in.
    if (unitRow && unitRow->Mark() == 1) empty = true;
    // With kNoSetting the call serves only to convert the typed length from the display unit to
    // the stored one.
    typed = SetSettingFromUserUnits(s, kNoSetting, ParseDecimal(text.c_str(), unitDivisor, s));
  } else {
    typed = ParseDecimal(text.c_str(), ranged ? r.divisor : 0, s);
  }
  const uint32_t code = ReadSettingCode(s, c->setting);
  const int64_t answer = AskModules(s, ModuleEvent::InchEditRead, c, 0);
  // A module's answer is in the display unit and replaces the setting's own value; 0 stands for no
  // answer.
  const uint32_t current = answer ? SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(answer)) : code;
  bool matching = false;
  // In inches, the typed value may convert to a slightly different stored value and still show the
  // same hundredths. If a module answers this event, equality as displayed is enough to leave the
  // text alone.
  if (lengths && unitDivisor == 100 && AskModules(s, ModuleEvent::InchEditHandled, c, 0))
    matching = static_cast<uint32_t>(ParseDecimal(text.c_str(), 100, s)) == GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(code));
  const bool focus = GetFocus() == c->window;
  // Without focus, an empty box or a marked setting is rewritten even if the values agree; with
  // focus only a real difference rewrites it.
  if ((!empty || focus) && (c->setting->Mark() != 1 || focus) &&
      (static_cast<uint32_t>(typed) == current || matching))
    return 0;
  int32_t value = static_cast<int32_t>(current);
  if (lengths && ranged) {
    // Only a visible box brings the stored value into range and writes it back; a hidden one
    // leaves the setting as it is.
    if (empty && !IsHidden(c)) {
      if (value > r.maximum) value = r.maximum;
      if (value < r.minimum) value = r.minimum;
      WriteSettingCode(s, c->setting, static_cast<uint32_t>(value));
    }
    int32_t shown = static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, value));
    int32_t lo = 0, hi = 0;
    if (GetNodeRangeInUserUnits(s, c, c->optionNode, &lo, &hi)) {
      // Conversion can round a stored value that is in range to just past the displayed end: if
      // the end shows as 827 and the value as 828, 827 is shown. A stored value that is itself out
      // of range is shown unclipped.
      if (value <= r.maximum && shown > hi) shown = hi;
      if (value >= r.minimum && shown < lo) shown = lo;
    }
    value = shown;
  }
  std::u16string out;
  if (ranged) {
    out = FixedText(s, lengths ? unitDivisor : r.divisor, value, UnitText(s, r.unitId));
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    for (const char* p = number; *p; ++p) out += static_cast<char16_t>(*p);
  }
  SetTextIfDiffers(c->window, out);
  return 0;
}

int OnUnitEditCommand(SettingsSession* s, UiPage*, UiControl* c, WPARAM w, LPARAM) {
  if (!c->setting || !c->window || IsHidden(c)) return 0;
  const WORD code = HIWORD(w);
  Range r{};
  const bool ranged = ReadRange(c, &r);
  if (code == EN_UPDATE) {
    if (!ranged) return 0;
    size_t limit = r.maxChars;
    // The unit's length is allowed only while the unit still ends the text; once the user deletes
    // it, the box falls back to the digits alone, for example from 8 characters to 5.
    if (r.unitId) {
      const std::u16string unit = UnitText(s, r.unitId), text = WindowText(c->window);
      if (text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0)
        limit += unit.size();
    }
    SendMessageW(c->window, EM_LIMITTEXT, limit, 0);
    return 0;
  }
  const unsigned type = c->setting->Type();
  if (code != EN_CHANGE || !IsNumberType(type)) return 0;
  const std::u16string text = WindowText(c->window);
  const bool lengths = IsUserUnits(c);
  const int unitDivisor = UnitDivisor(s);
  int32_t typed;
  int64_t v;
  if (!ranged) {
    // A box without a range record shows the stored value as a whole number (UpdateUnitEdit), so it reads it
    // back as one; a length still tells the modules its value in the display unit.
    v = typed = ParseDecimal(text.c_str(), 0, s);
    if (lengths && v >= 0) typed = static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, typed));
  } else if (lengths) {
    typed = ParseDecimal(text.c_str(), unitDivisor, s);
    // A negative length skips the conversion, so its sign reaches the check below and the input is
    // rejected.
    v = typed < 0 ? typed : int64_t(SetSettingFromUserUnits(s, kNoSetting, typed));
  } else {
    v = typed = ParseDecimal(text.c_str(), r.divisor, s);
  }
  const uint32_t stored = ReadSettingCode(s, c->setting);
  if (lengths) {
    // The value is written to a 16-bit field for these types, where a larger one would not fit.
    const bool tooLarge = (type == SettingType::I16 && v > 0x7FFF) || (type == SettingType::U16 && v > 0xFFFF);
    const int32_t whole = ParseDecimal(text.c_str(), 0, s);
    if (v < 0 || tooLarge || whole > (unitDivisor == 10 ? kMaxWholeMm : kMaxWholeInch)) {
      // Posted, not sent, so the box finishes the current change before the backspace arrives; the
      // deletion then raises EN_CHANGE and the shorter text is checked anew.
      PostMessageW(c->window, WM_CHAR, 8, 0);  // takes the character just typed back
      return 0;
    }
    // Text that equals the stored value as displayed is no change; writing it would replace the
    // exact stored value with one rounded through the display unit.
    if (ranged && static_cast<uint32_t>(typed) == GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(stored)))
      return 0;
  }
  if (static_cast<uint32_t>(v) == stored) return 0;
  // Modules hear of the new length in the display unit before the setting is written in its stored
  // unit.
  AskModules(s, ModuleEvent::InchEditWrite, c, typed);
  WriteSettingCode(s, c->setting, static_cast<uint32_t>(v));
  return 1;
}

int OnUnitEditMessage(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM, LPARAM) {
  if (message != WM_KILLFOCUS || !c->setting || !c->window) return 0;
  Range r{};
  const bool ranged = ReadRange(c, &r);
  const bool lengths = IsUserUnits(c);
  const int unitDivisor = UnitDivisor(s);
  if (ranged) {
    const std::u16string text = WindowText(c->window);
    const uint32_t code = ReadSettingCode(s, c->setting);
    uint32_t v;
    if (lengths) {
      std::u16string shown = FixedText(s, unitDivisor, static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(code))),
                                       UnitText(s, r.unitId));
      if (shown.size() > 31) shown.resize(31);
      // If the text is still what the stored value shows as, the stored code is kept exactly; only
      // edited text goes through the rounding conversion.
      v = text != shown ? SetSettingFromUserUnits(s, kNoSetting, ParseDecimal(text.c_str(), unitDivisor, s)) : code;
    } else {
      v = static_cast<uint32_t>(ParseDecimal(text.c_str(), r.divisor, s));
    }
    const int64_t answer = AskModules(s, ModuleEvent::InchSpinRead, c, 0);
    const uint32_t stored = answer ? SetSettingFromUserUnits(s, kNoSetting, static_cast<int32_t>(answer)) : code;
    if (stored != v) {
      // This event carries the value in the stored unit, unlike InchEditWrite, and is raised only
      // if a module answered the read above.
      if (answer) AskModules(s, ModuleEvent::InchEditFromDots, c, v);
      WriteSettingCode(s, c->setting, v);
    }
  }
  // Runs before the range check below, which reads the setting and its range again and so sees
  // whatever this call changed.
  ChangeSetting(s, page, c, 0, 0);
  if (page && (page->pageId == kFreeSizePage || page->pageId == kFreeSizePage2) && lengths && ranged) {
    int32_t lo = 0, hi = 0;
    if (GetNodeRangeInUserUnits(s, c, c->optionNode, &lo, &hi)) {
      const int32_t shown =
          static_cast<int32_t>(GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(ReadSettingCode(s, c->setting))));
      // On these two pages a length outside the range moves to the nearer end: with a lower end of
      // 900, a shown 850 becomes 900, converted back to the stored unit.
      if (shown < lo || shown > hi) {
        const uint32_t end = SetSettingFromUserUnits(s, kNoSetting, shown < lo ? lo : hi);
        AskModules(s, ModuleEvent::InchEditFromDots, c, end);
        WriteSettingCode(s, c->setting, end);
      }
    }
  }
  // Only the low two bits are replaced, by 1; the higher ones hold the row's group bits and must
  // survive.
  c->setting->flags = static_cast<uint16_t>((c->setting->flags & ~3u) | 1u);
  InvalidateRect(c->window, nullptr, TRUE);
  return 0;
}

}  // namespace hlcs::ui
