// Derived predicates: paper family and standard paper, effective output paper, charsets, name characters, locks.
#include "rules/predicates.h"

#include "base/units.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/paper_codes.h"
#include "record/value_codes.h"
#include "rules/custom_sizes.h"
#include "rules/paper_sync.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {
// Derives answers from the session's settings instead of storing them: lock flags, the paper to
// print on, character sets and driver id. The paper questions build on each other: the inch choice
// picks the standard paper, which decides whether fitting is active, which in turn decides the
// effective output paper. Most functions only read settings, but SyncPaperSettings, the
// authentication charset setters and LoadDriverId write results back into the session. Paper codes
// are cut to signed 16 bits before they are compared.
int Bit(const SettingsSession* s, uint32_t id) { return GetSetting(s, id) ? 1 : 0; }

// Two rows share the value 13 (charsets 130 and 129), so a value cannot always be turned back into
// one charset. Charset 0 is a real entry with value 2, and values start at 1, which leaves 0 free
// to mean "no row".
constexpr struct { int charset, value; } kCharsets[] = {
    {128, 1},
    {0, 2},
    {238, 3},
    {161, 4},
    {204, 5},
    {162, 6},
    {186, 7},
    {134, 8},
    {136, 9},
    {177, 10},
    {178, 11},
    {222, 12},
    {130, 13},
    {129, 13},
};
}  // namespace

int IsAnyAdminLockSet(const SettingsSession* s) {
  // The walk relies on the lock ids being consecutive across both groups. A setting given an id
  // between these two ends would count as a lock as well.
  for (uint32_t id = Setting::pdmLock000InfoBitDefault; id <= Setting::pdmLock001InfoBit7; ++id)
    if (Bit(s, id)) return 1;
  return 0;
}
int IsDefaultLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitDefault); }
int IsTrayLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitTray); }
int IsMediaLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitMedia); }
int IsNupKindLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitNupKind); }
int IsNupKindAllLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitNupKindAll); }
int IsDuplexLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitDuplex); }
int IsPrintTypeLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitPrintType); }
int IsResolutionLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock000InfoBitResolution); }
int IsColorLocked(const SettingsSession* s) { return Bit(s, Setting::pdmLock001InfoBitColor); }

int PrintMethodNeedsPassword(const SettingsSession* s) {
  return GetSetting(s, Setting::pdmPrnMethod) == kPrintMethodSecure ? 1 : 0;
}

int IsJobPasswordText(const char* text, size_t bytes) {
  size_t n = 0;
  // A null text leaves the count at 0 and is refused by the length test. Eight digits filling an
  // 8-byte field pass without a terminator, while "12a4" is refused at the letter and "123" for
  // its length.
  for (; text && n < bytes && text[n]; ++n)
    if (text[n] < '0' || text[n] > '9') return 0;
  return n >= kJobPasswordLeastDigits && n <= kJobPasswordMostDigits ? 1 : 0;
}

int IsJobPasswordMissing(const SettingsSession* s) {
  if (!PrintMethodNeedsPassword(s)) return 0;
  const SettingRow* row = FindSettingById(s, Setting::pdmJOBPassword);
  const uint8_t* password = row ? GetSettingAddress(s, row) : nullptr;
  // A missing row or address counts as a missing password, and the row's size bounds the read.
  return !password || !IsJobPasswordText(reinterpret_cast<const char*>(password), row->Size()) ? 1 : 0;
}

int IsInchPaperFamily(const SettingsSession* s) {
  int r = GetSetting(s, Setting::pdmDriverType) != 0 && GetSetting(s, Setting::pdmLocaleID) != 0;
  // A value of 1 in pdmHiddenFunc16 inverts the result. With a nonzero driver type and locale 0
  // the answer is 0, and the switch makes it 1.
  return GetSetting(s, Setting::pdmHiddenFunc16) == 1 ? !r : r;
}

int GetStandardPaperSize(const SettingsSession* s) {
  bool inch = IsInchPaperFamily(s);
  // The module is asked on each call, so the result can differ between sessions with equal
  // settings. An answer of 1 selects code 1 or 9; any other answer selects 3 or 8.
  if (SendModuleEvent(s, ModuleEvent::StandardPaperQuery, 0) == 1) return inch ? 1 : 9;
  return inch ? 3 : 8;
}

// Every condition must hold: the feature bit and the option are on, the output code lies in the
// accepted range, the print method is neither 5 nor 7, and no scaling other than type 2 is
// selected.
int IsFitToStandardPaperActive(const SettingsSession* s) {
  if (!(GetSetting(s, Setting::pdmFrontFunc) & 8) || !GetSetting(s, Setting::pdmExtOutput2A4Fit)) return 0;
  int out = static_cast<int16_t>(GetSetting(s, Setting::pdmOutPaperSize));
  if (out < int{kPaperSameAsSource} || out > int{kPaperStandardLast}) return 0;
  uint64_t method = GetSetting(s, Setting::pdmPrnMethod);
  if (method == 5 || method == 7) return 0;
  if (GetSetting(s, Setting::pdmFuncSelectScale) && GetSetting(s, Setting::pdmScaleType) != 2) return 0;
  int paper = static_cast<int16_t>(GetSetting(s, Setting::dmPaperSize));
  // A source that already has the standard size needs no fitting, so source 8 with standard 8
  // answers 0. Otherwise the model's paper list has the last word.
  if (GetStandardPaperSize(s) == paper) return 0;
  return IsPaperSizeInModelList(s, paper);
}

int GetEffectiveOutPaperSize(const SettingsSession* s) {
  int code = static_cast<int16_t>(GetSetting(s, Setting::pdmOutPaperSize));
  // "Same as source" yields the standard paper while fitting is active, else the source code
  // itself. The codes of the standard range are placeholders that resolve to a concrete size, and
  // other codes pass through unchanged.
  if (code == int{kPaperSameAsSource})
    return IsFitToStandardPaperActive(s) ? GetStandardPaperSize(s)
                                         : static_cast<int16_t>(GetSetting(s, Setting::dmPaperSize));
  if (code >= int{kPaperStandardFirst} && code <= int{kPaperStandardLast}) return GetStandardPaperSize(s);
  return code;
}

// SyncPaperSettings - kind 1: the source and output papers applied with their orientation, then the scale;
// kinds 3 and 4: the custom size named by dmPaperSize or pdmOutPaperSize loaded into the edit fields.
void SyncPaperSettings(SettingsSession* s, int kind) {
  if (!s) return;
  if (kind == 3 || kind == 4) {
    const auto code = static_cast<uint32_t>(GetSetting(s, kind == 3 ? Setting::dmPaperSize : Setting::pdmOutPaperSize));
    // A code that is not a custom size leaves the edit fields as they were. The slot index is the
    // low 16 bits of the code less kPaperCustomFirst.
    if (IsCustomSizeCode(code)) LoadCustomSize(s, static_cast<int>(static_cast<uint16_t>(code) - kPaperCustomFirst));
    return;
  }
  if (kind != 1) return;
  // Both papers are applied before the scale is worked out, because the scale reads the source and
  // output dots.
  ApplySourcePaperOriented(s, static_cast<uint32_t>(GetSetting(s, Setting::dmPaperSize)), Setting::dmPaperSize,
                           s->record);
  int out = static_cast<int16_t>(GetSetting(s, Setting::pdmOutPaperSize));
  bool standard = out >= int{kPaperStandardFirst} && out <= int{kPaperStandardLast};
  ApplyOutputPaperOriented(s, static_cast<uint32_t>(standard ? GetStandardPaperSize(s) : out), Setting::pdmOutPaperSize,
                           s->record);
  bool scaleSet = GetSetting(s, Setting::pdmFuncSelectScale) != 0;
  int scaleType = static_cast<int>(GetSetting(s, Setting::pdmScaleType));
  // The smaller ratio goes to both directions, so the page keeps its proportions and fits each
  // side. A source of 4000 x 6000 dots and an output of 2000 x 4500 give 50 and 75, so both scales
  // become 50.
  if (standard || (scaleSet && scaleType == 2)) {
    int32_t w = MulDivChecked(static_cast<int32_t>(GetSetting(s, Setting::pdmDstPaperWidthDot)), 100,
                              static_cast<int32_t>(GetSetting(s, Setting::pdmSrcPaperWidthDot)));
    int32_t l = MulDivChecked(static_cast<int32_t>(GetSetting(s, Setting::pdmDstPaperLengthDot)), 100,
                              static_cast<int32_t>(GetSetting(s, Setting::pdmSrcPaperLengthDot)));
    int32_t scale = w < l ? w : l;
    SetSettingCode(s, Setting::pdmScaleH, static_cast<uint32_t>(scale));
    SetSettingCode(s, Setting::pdmScaleV, static_cast<uint32_t>(scale));
    return;
  }
  // Type 2 scaling has already returned above, so this holds only when scaling is off. In the
  // remaining cases the stored scales are left alone.
  if (out == int{kPaperSameAsSource} && !(scaleSet && scaleType != 2)) {
    SetSettingCode(s, Setting::pdmScaleH, 100);
    SetSettingCode(s, Setting::pdmScaleV, 100);
  }
}

int GetCharsetValue(int charset) {
  for (const auto& row : kCharsets)
    if (row.charset == charset) return row.value;
  return 0;
}

int GetAcpCharsetValue() {
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument carries the code page number itself, not a pointer to
  // it, hence the cast. Code page 1252 gives charset 0 and so value 2; a failed translation gives
  // 0.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())), &info, TCI_SRCCODEPAGE))
    return 0;
  return GetCharsetValue(static_cast<int>(info.ciCharset));
}

void SetAuthCharset(SettingsSession* s, uint32_t settingId) { SetSetting(s, settingId, GetAcpCharsetValue()); }

// The bits are independent: 3 sets both charsets and 0 sets none.
void ApplyAuthCharsets(SettingsSession* s, uint32_t flags) {
  if (flags & 1) SetAuthCharset(s, Setting::pdmAuthUserNameCharSet);
  if (flags & 2) SetAuthCharset(s, Setting::pdmAuthPasswordCharSet);
}

const SettingControlRow* FindSettingPageControl(uint32_t settingId) {
  // A row with id 0 ends the table, so searching for id 0 finds nothing.
  for (const SettingControlRow* r = GetSettingControlTable(); r->settingId; ++r)
    if (r->settingId == settingId) return r;
  return nullptr;
}

int IsValidNameChar(uint32_t c, int kind) {
  // Only the low 16 bits are tested. Kinds 1 and 2 take backspace (8) and printable ASCII, kind 1
  // without the double quote and colon; any other kind refuses every character.
  c &= 0xffffu;
  if (kind == 1) return c == 8 || (c >= 0x20 && c <= 0x7e && c != '"' && c != ':');
  if (kind == 2) return c == 8 || (c >= 0x20 && c <= 0x7e);
  return 0;
}

int IsEuropeanLanguage(const SettingsSession* s) {
  uint64_t lang = GetSetting(s, Setting::pdmLanguageID);
  return lang >= 2 && lang <= 15 ? 1 : 0;
}

void LoadDriverId(SettingsSession* s) {
  if (!s || !s->work) return;
  const char16_t* ini = s->work->modelIniPath;
  int32_t id = 0;
  // Testing the first character keeps an empty path from being read further. A path without a
  // drive letter skips the lookup and leaves the id at 0.
  if (ini[0] && ini[1] == u':') {
    // The section is the driver's name with "[" and "]" stored as ",".
    char16_t section[32];
    int n = 0;
    // At most 31 characters are copied, which leaves room for the terminator. A name such as "Name
    // [X]" is looked up as "Name ,X,".
    for (; n < 31 && s->work->driverName[n]; ++n) {
      char16_t c = s->work->driverName[n];
      section[n] = (c == u'[' || c == u']') ? u',' : c;
    }
    section[n] = 0;
    id = static_cast<int32_t>(GetPrivateProfileIntW(reinterpret_cast<LPCWSTR>(section),
                                                    reinterpret_cast<LPCWSTR>(u"DriverID"), 0,
                                                    reinterpret_cast<LPCWSTR>(ini)));
  }
  // This write happens even when nothing was looked up, so an earlier id is replaced by 0.
  SetSetting(s, Setting::pdmDriverID, static_cast<uint32_t>(id));
}

}  // namespace hlcs::core
