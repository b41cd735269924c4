// Derived predicates: paper family and standard paper, effective output paper, charsets, name characters, locks.
#include "settings/predicates.h"

#include "settings/custom_sizes.h"
#include "settings/module_events.h"
#include "settings/paper_sync.h"
#include "settings/settings.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {
// Derives answers from the session's current settings on each call and keeps no results of its
// own. The paper questions build on one another: the paper family picks the standard paper, which
// in turn decides the effective output paper and the scale that SyncPaperSettings writes back. The
// rest covers admin locks, character sets, name characters and the driver id.
int Bit(const SettingsSession* s, uint32_t id) { return GetSetting(s, id) ? 1 : 0; }

// Charset 0 is a real row, so the table has no end row and is walked by its size. Value 0 is left
// free to mean not found.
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

// Covers 16 ids, while the single-lock functions below read only 10418 to 10426, so this can be 1
// when all of those are 0.
int IsAnyAdminLockSet(const SettingsSession* s) {
  for (uint32_t id = 10418; id <= 10433; ++id)
    if (Bit(s, id)) return 1;
  return 0;
}
int IsDefaultLocked(const SettingsSession* s) { return Bit(s, 10418); }
int IsTrayLocked(const SettingsSession* s) { return Bit(s, 10419); }
int IsMediaLocked(const SettingsSession* s) { return Bit(s, 10420); }
int IsNupKindLocked(const SettingsSession* s) { return Bit(s, 10421); }
int IsNupKindAllLocked(const SettingsSession* s) { return Bit(s, 10422); }
int IsDuplexLocked(const SettingsSession* s) { return Bit(s, 10423); }
int IsPrintTypeLocked(const SettingsSession* s) { return Bit(s, 10424); }
int IsResolutionLocked(const SettingsSession* s) { return Bit(s, 10425); }
int IsColorLocked(const SettingsSession* s) { return Bit(s, 10426); }

// Setting 365 equal to 1 inverts the result: with 242 and 172 both set, the answer turns from 1 to
// 0.
int IsInchPaperFamily(const SettingsSession* s) {
  int r = GetSetting(s, 242) != 0 && GetSetting(s, 172) != 0;
  return GetSetting(s, 365) == 1 ? !r : r;
}

int GetStandardPaperSize(const SettingsSession* s) {
  bool inch = IsInchPaperFamily(s);
  if (SendModuleEvent(s, ModuleEvent::StandardPaperQuery, 0) == 1) return inch ? 1 : 9;
  return inch ? 3 : 8;
}

// The last test asks IsPaperSizeInModelList, which answers 0 for every paper, so each path
// currently ends in 0 and output code 1024 resolves to the source paper.
int IsFitToStandardPaperActive(const SettingsSession* s) {
  if (!(GetSetting(s, 348) & 8) || !GetSetting(s, 383)) return 0;
  int out = static_cast<int16_t>(GetSetting(s, 46));
  if (out < 1024 || out > 1028) return 0;
  uint64_t method = GetSetting(s, 209);
  if (method == 5 || method == 7) return 0;
  if (GetSetting(s, 55) && GetSetting(s, 87) != 2) return 0;
  int paper = static_cast<int16_t>(GetSetting(s, 8));
  if (GetStandardPaperSize(s) == paper) return 0;
  return IsPaperSizeInModelList(s, paper);
}

// Codes outside 1024 to 1028 are already real papers and pass through unchanged.
int GetEffectiveOutPaperSize(const SettingsSession* s) {
  int code = static_cast<int16_t>(GetSetting(s, 46));
  if (code == 1024) return IsFitToStandardPaperActive(s) ? GetStandardPaperSize(s) : static_cast<int16_t>(GetSetting(s, 8));
  if (code >= 1025 && code <= 1028) return GetStandardPaperSize(s);
  return code;
}

// SyncPaperSettings - kind 1: the source and output papers applied with their orientation, then the scale;
// kinds 3 and 4: the custom size named by dmPaperSize or pdmOutPaperSize loaded into the edit fields.
void SyncPaperSettings(SettingsSession* s, int kind) {
  if (!s) return;
  if (kind == 3 || kind == 4) {
    const auto code = static_cast<uint32_t>(GetSetting(s, kind == 3 ? 8 : 46));
    // A code of 384 + n loads custom size n.
    if (IsCustomSizeCode(code)) LoadCustomSize(s, static_cast<int>(static_cast<uint16_t>(code) - 384));
    return;
  }
  if (kind != 1) return;
  // Both papers are applied before the scale is worked out, because the scale reads settings 40,
  // 41, 47 and 48 as they stand afterwards.
  ApplySourcePaperOriented(static_cast<uint32_t>(GetSetting(s, 8)), 8, s, s->record);
  int out = static_cast<int16_t>(GetSetting(s, 46));
  bool standard = out >= 1025 && out <= 1028;
  ApplyOutputPaperOriented(static_cast<uint32_t>(standard ? GetStandardPaperSize(s) : out), 46, s, s->record);
  bool scaleSet = GetSetting(s, 55) != 0;
  int scaleType = static_cast<int>(GetSetting(s, 87));
  if (standard || (scaleSet && scaleType == 2)) {
    int32_t w = MulDivChecked(static_cast<int32_t>(GetSetting(s, 48)), 100, static_cast<int32_t>(GetSetting(s, 41)));
    int32_t l = MulDivChecked(static_cast<int32_t>(GetSetting(s, 47)), 100, static_cast<int32_t>(GetSetting(s, 40)));
    // The smaller ratio is used for both directions so that the page fits: 1500 of 3000 gives 50,
    // 3000 of 4000 gives 75, and the scale becomes 50.
    int32_t scale = w < l ? w : l;
    SetSettingCode(s, 89, static_cast<uint32_t>(scale));
    SetSettingCode(s, 90, static_cast<uint32_t>(scale));
    return;
  }
  // Scale type 2 has already returned above, so this resets to 100 only when no scale is set; a
  // set scale of another type is kept.
  if (out == 1024 && !(scaleSet && scaleType != 2)) {
    SetSettingCode(s, 89, 100);
    SetSettingCode(s, 90, 100);
  }
}

int GetCharsetValue(int charset) {
  for (const auto& row : kCharsets)
    if (row.charset == charset) return row.value;
  return 0;
}

int GetAcpCharsetValue() {
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument carries the code page number itself, not an address,
  // hence the cast. Code page 1252 yields charset 0 and so value 2.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(GetACP())), &info, TCI_SRCCODEPAGE))
    return 0;
  return GetCharsetValue(static_cast<int>(info.ciCharset));
}

void SetAuthCharset(SettingsSession* s, uint32_t settingId) { SetSetting(s, settingId, GetAcpCharsetValue()); }

void ApplyAuthCharsets(SettingsSession* s, uint32_t flags) {
  if (flags & 1) SetAuthCharset(s, 613);
  if (flags & 2) SetAuthCharset(s, 614);
}

const SettingControlRow* FindSettingPageControl(uint32_t settingId) {
  for (const SettingControlRow* r = GetSettingControlTable(); r->settingId; ++r)
    if (r->settingId == settingId) return r;
  return nullptr;
}

// Only the low 16 bits count. Character 8 is backspace, accepted so that typed corrections get
// through. Kind 1 also refuses the quote and the colon, and an unknown kind refuses everything.
int IsValidNameChar(uint32_t c, int kind) {
  c &= 0xffffu;
  if (kind == 1) return c == 8 || (c >= 0x20 && c <= 0x7e && c != '"' && c != ':');
  if (kind == 2) return c == 8 || (c >= 0x20 && c <= 0x7e);
  return 0;
}

int IsEuropeanLanguage(const SettingsSession* s) {
  uint64_t lang = GetSetting(s, 169);
  return lang >= 2 && lang <= 15 ? 1 : 0;
}

// Reads the id only when the INI path has a drive letter; otherwise 0 is stored, replacing any
// earlier id.
void LoadDriverId(SettingsSession* s) {
  if (!s || !s->work) return;
  const char16_t* ini = s->work->modelIniPath;
  int32_t id = 0;
  if (ini[0] && ini[1] == u':') {
    // The section is the driver's name with "[" and "]" stored as ",".
    char16_t section[32];
    // Stops at 31 characters to leave room for the terminator, so a longer name is cut. "A[1]"
    // becomes "A,1,".
    int n = 0;
    for (; n < 31 && s->work->driverName[n]; ++n) {
      char16_t c = s->work->driverName[n];
      section[n] = (c == u'[' || c == u']') ? u',' : c;
    }
    section[n] = 0;
    id = static_cast<int32_t>(GetPrivateProfileIntW(reinterpret_cast<LPCWSTR>(section),
                                                    reinterpret_cast<LPCWSTR>(u"DriverID"), 0,
                                                    reinterpret_cast<LPCWSTR>(ini)));
  }
  SetSetting(s, 684, static_cast<uint32_t>(id));
}

}  // namespace hlcs::core
