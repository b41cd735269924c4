// A control's setting read and written, pages and controls by window, display texts of settings, and the
// authentication and restriction tests of the sheets.
#include "setup/control_values.h"

#include <cstring>

#include "engine/page_tables.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/access.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "rules/display_strings.h"
#include "rules/model_conditions.h"
#include "rules/predicates.h"
#include "setup/entry_helpers.h"

namespace hlcs::ui {

using namespace core;

namespace {

// One row pairs a value code with the resource string id of its text. Both are 16 bits wide, so a
// code above 65535 can match no row.
struct ValueStringRow {
  uint16_t code, stringId;
};
constexpr ValueStringRow kValueStrings[] = {
#define VALUE_STRING(code, id) {code, id},
#include "setup/tables/value_strings.def"
#undef VALUE_STRING
};
// Stops the build when a row is added to or lost from the .def file without this count being
// changed with it.
static_assert(sizeof kValueStrings / sizeof kValueStrings[0] == 57, "57 value strings");

constexpr uint16_t kStringOn = 370, kStringOff = 371, kStringNone = 96;
constexpr uint16_t kTextStampName = 2310, kImageStampName = 2339, kOverlayName = 2584;

// Appends a text behind the first length characters, within capacity.
void Append(char16_t* buffer, int capacity, const char16_t* text) {
  // The text goes in at the buffer's own terminator, so the buffer must already hold a string, if
  // only an empty one. Both loops stop at capacity - 1, which keeps the last place for the
  // terminator: longer text is cut, and a null text adds nothing.
  int n = 0;
  while (n < capacity - 1 && buffer[n]) ++n;
  for (; text && *text && n < capacity - 1; ++text) buffer[n++] = *text;
  buffer[n] = 0;
}

void Printf(char16_t* buffer, int capacity, const char16_t* format, long a, int b = 0) {
  hlcs_snwprintf(reinterpret_cast<LPWSTR>(buffer), static_cast<size_t>(capacity), reinterpret_cast<LPCWSTR>(format),
                 a, b);
}

// A setting shown in the user's unit: some control of the key carries the display-unit flag.
bool IsLengthKey(SettingsSession* s, int key) {
  // Scans the controls of all pages, since one key may sit on several of them. Without pages the
  // answer is false, and FormatSettingValue then prints the plain number.
  for (int p = 0; s->pages && p < kPageCount; ++p)
    for (int i = 0; i < s->pages[p].controlCount; ++i)
      if (s->pages[p].controls[i].key == key && (s->pages[p].controls[i].flags & kControlUserUnits)) return true;
  return false;
}

}  // namespace

UiPage* FindPageByWindow(SettingsSession* s, HWND window) {
  // A null window is refused here, as it would otherwise match the first page whose window field
  // is null.
  if (!s || !s->pages || !window) return nullptr;
  for (int p = 0; p < kPageCount; ++p)
    if (s->pages[p].window == window) return &s->pages[p];
  return nullptr;
}

UiControl* FindControlByWindow(SettingsSession* s, UiPage* page, HWND window) {
  if (!s || !s->pages || !window) return nullptr;
  for (int p = 0; p < kPageCount; ++p) {
    UiPage& pg = s->pages[p];
    // A null page searches every page. A given page is compared by address, so it must point into
    // s->pages; a copy finds nothing.
    if (page && &pg != page) continue;
    for (int i = 0; i < pg.controlCount; ++i)
      if (pg.controls[i].window == window) return &pg.controls[i];
  }
  return nullptr;
}

uint32_t GetControlValue(SettingsSession* s, const UiControl* c) {
  // 0 can also be a real code, so the result alone does not tell a control without a setting from
  // one set to 0.
  return c && c->setting ? ReadSettingCode(s, c->setting) : 0;
}

void SetControlValue(SettingsSession* s, const UiControl* c, uint32_t code) {
  if (c && c->setting) WriteSettingCode(s, c->setting, code);
}

int GetControlTextById(SettingsSession* s, int controlId, char16_t* text) {
  const UiControl* c = FindUiControlById(s, nullptr, controlId);
  if (!c || !text) return 0;
  text[0] = 0;
  // A control not bound to a setting row is resolved through its model key instead.
  SettingRow* row = c->setting ? c->setting : FindSettingByKey(s, c->key);
  // 2050 bytes are the 1,025 two-byte characters the caller's buffer holds. A larger or non-text
  // setting is not read; the text then stays empty, yet the result is still 1 because the control
  // exists.
  if (row && IsAddressType(row->Type()) && row->Size() <= 2050) ReadSettingString(s, row, text);
  return 1;
}

void SetControlTextById(SettingsSession* s, int controlId, const char16_t* text) {
  const UiControl* c = FindUiControlById(s, nullptr, controlId);
  if (!c) return;
  SettingRow* row = c->setting ? c->setting : FindSettingByKey(s, c->key);
  if (row && IsAddressType(row->Type())) WriteSettingString(s, row, text ? text : u"");
}

uint32_t GetSettingCodeByKey(SettingsSession* s, int key, SettingRow** outRow) {
  SettingRow* row = FindSettingByKey(s, key);
  // Written even when no row is found, so a caller can tell a missing setting (null) from one
  // whose code is 0.
  if (outRow) *outRow = row;
  return row ? ReadSettingCode(s, row) : 0;
}

uint32_t ValueStringId(uint32_t code) {
  for (const ValueStringRow& r : kValueStrings)
    if (r.code == code) return r.stringId;
  return code;
}

// The model item's UI type picks the form of the text, while the value comes from the setting row
// of the same key. The buffer is emptied first, so a branch that finds nothing to show leaves an
// empty string.
void FormatSettingValue(SettingsSession* s, int key, char16_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  buffer[0] = 0;
  const uint8_t* item = FindItemNodeByKeyword(s, static_cast<uint32_t>(key));
  SettingRow* row = nullptr;
  const uint32_t code = GetSettingCodeByKey(s, key, &row);
  switch (ItemUiType(item)) {
    case kTypePickOne:
    case kTypePickMany: {
      const uint32_t id = ValueStringId(code);
      LoadDisplayString(s, id, buffer, capacity, 1);
      // Still empty after the load means the id has no text, so the id itself is shown, e.g. "1234
      // is not string-ID".
      if (!buffer[0]) Printf(buffer, capacity, u"%d is not string-ID", static_cast<long>(id));
      return;
    }
    case kTypeBoolean:
      LoadDisplayString(s, code ? kStringOn : kStringOff, buffer, capacity);
      return;
    case kTypeNumeric: {
      if (row && IsLengthKey(s, key)) {
        const uint32_t v = GetSettingInUserUnits(s, kNoSetting, static_cast<int32_t>(code));
        // v is a whole number of tenths in millimetres and of hundredths otherwise: 2970 becomes
        // "297.0", 1105 becomes "11.05". The %02d keeps the zero that would otherwise turn the
        // latter into "11.5".
        if (IsDisplayUnitMm(s)) Printf(buffer, capacity, u"%ld.%01d", static_cast<long>(v / 10), static_cast<int>(v % 10));
        else Printf(buffer, capacity, u"%ld.%02d", static_cast<long>(v / 100), static_cast<int>(v % 100));
      } else {
        Printf(buffer, capacity, u"%d", static_cast<long>(static_cast<int32_t>(code)));
      }
      // Done before the unit is appended, while the buffer holds the number alone, so the unit's
      // text is not altered.
      if (IsEuropeanLanguage(s)) UseCommaDecimal(buffer);
      if (const uint8_t* range = ItemValueRecord(item)) {
        char16_t unit[kPathChars + 1] = {};
        LoadDisplayString(s, Load16(range + kNumericUnit), unit, kPathChars + 1);
        Append(buffer, capacity, unit);
      }
      return;
    }
    case kTypeString:
      if (row && IsAddressType(row->Type()) && row->Size() <= 2050) {
        char16_t text[1025] = {};
        ReadSettingString(s, row, text);
        Append(buffer, capacity, text);
      }
      return;
    default:
      break;
  }
  // Reached for UI types without a case above. Two settings get a text of their own here; the rest
  // show their code as a signed number.
  if (row && row->Id() == Setting::pdmWmKind) {
    static const char16_t* const kKinds[] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};
    // Codes 1 to 3 map to entries 0 to 2; any other code shows the "none" string.
    if (code >= 1 && code <= 3) Append(buffer, capacity, kKinds[code - 1]);
    else LoadDisplayString(s, kStringNone, buffer, capacity);
  } else if (row && row->Id() == Setting::pdmWmID) {
    // The text shown is not this setting's own code but that of the control belonging to the
    // current kind: kind 2, for example, reads control 2339. "None" appears when the kind is
    // outside 1 to 3 or the control does not exist; an existing control with an empty text leaves
    // the buffer empty.
    const uint32_t kind = GetSettingCode(s, Setting::pdmWmKind);
    const int control = kind == 1 ? kTextStampName : kind == 2 ? kImageStampName : kind == 3 ? kOverlayName : 0;
    char16_t text[1025] = {};
    if (control && GetControlTextById(s, control, text)) Append(buffer, capacity, text);
    else LoadDisplayString(s, kStringNone, buffer, capacity);
  } else {
    Printf(buffer, capacity, u"%d", static_cast<long>(static_cast<int32_t>(code)));
  }
}

// Returns the subset of the asked bits whose texts are not empty, and 0 whenever the
// authentication mode is 0. Asking 7 with all three texts filled but secure mode off gives 3.
uint32_t GetAuthStringsPresent(SettingsSession* s, uint32_t asked) {
  if (GetSetting(s, Setting::pdmPrnFuncAuthenticationMode) == 0) return 0;
  auto filled = [&](uint32_t id) {
    char16_t text[kPathChars] = {};
    SettingRow* row = FindSettingById(s, id);
    // A setting too large for the local buffer counts as not filled rather than being read.
    if (!row || row->Size() >= kPathChars) return false;
    ReadSettingString(s, row, text);
    return text[0] != 0;
  };
  uint32_t present = 0;
  if ((asked & 1) && filled(Setting::wdmAuthenticationUserName)) present |= 1;
  if ((asked & 2) && filled(Setting::wdmAuthenticationPassword)) present |= 2;
  // The network key counts only while secure mode is on, even if a key is stored.
  if ((asked & 4) && GetSetting(s, Setting::pdmPrnFuncAuthenticationSecureMode) &&
      filled(Setting::wdmAuthenticationNetworkKey))
    present |= 4;
  return present;
}

int IsSetting10386On(SettingsSession* s) { return GetSetting(s, Setting::pdmLockInfoLockInfo) ? 1 : 0; }

// Three sources are tried in order: the option's condition entry for this control, the block's
// exclusive lock mark, then the control's lock setting. The first that applies decides alone, so a
// false condition is not overridden by a later source. A control without a lock text never shows
// the icon.
bool ControlHasRestrictionIcon(SettingsSession* s, const UiControl* c) {
  if (!c || c->lockTextId == 0) return false;
  if (const uint8_t* block = ItemConditionBlock(c->optionNode)) {
    // An entry without a lock mark does not decide; the test goes on to the block's mark.
    if (const uint8_t* entry = FindOptionCondition(block, c->controlId); entry && LoadRef(entry + kOptionRuleLockMark))
      return EvaluateNodeCondition(c->optionNode, c->controlId, s) != 0;
    if (LoadRef(block + kExclusiveLockMark)) return EvaluateNodeCondition(c->optionNode, 0, s) != 0;
  }
  // Also reached when a condition block exists but carries neither mark.
  return c->lockSetting && GetSetting(s, c->lockSetting) != 0;
}

}  // namespace hlcs::ui
