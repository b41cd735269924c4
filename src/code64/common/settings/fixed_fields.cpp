// Fixed record fields and the core's shared constant tables.
#include "settings/fixed_fields.h"

#include "settings/settings.h"

namespace hlcs::core {

// Reads and writes single fields of the raw settings record at fixed offsets, and serves the
// constant tables that other core code looks values up in. The record accessors accept a null
// pointer: a getter then gives 0 and a setter does nothing, so an answer of 0 can also mean that
// there was no record. Session forms go through the record the session holds at that moment. The
// value checks further down search the tables row by row and stop at an end row or at a stored
// count, so both must stay correct when rows change.
#define HLCS_DEFINE_STATE(name, id)                                                                \
  void SetPdm##name(SettingsSession* s, uint8_t value) {                                           \
    if (s && s->record) s->record->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] = value; \
  }                                                                                                \
  uint8_t GetPdm##name(const SettingsSession* s) {                                                 \
    return s && s->record ? s->record->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] : 0; \
  }                                                                                                \
  void SetRecordPdm##name(SettingsRecord* r, uint8_t value) {                                      \
    if (r) r->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] = value;                      \
  }                                                                                                \
  uint8_t GetRecordPdm##name(const SettingsRecord* r) {                                            \
    return r ? r->bytes[kOffStateBytes + (id - Setting::pdmZEInstalled)] : 0;                      \
  }
// A state byte's offset is kOffStateBytes plus the distance of its id from pdmZEInstalled, so ids
// and record bytes must run in the same order. Id 707 is 2 past 705 and lands on byte 1220.
HLCS_STATE_BYTES(HLCS_DEFINE_STATE)
#undef HLCS_DEFINE_STATE

uint32_t GetRecordModelMark(const SettingsRecord* r) { return r ? LoadU32(r, kOffModelMark) : 0; }
uint32_t GetRecordPrivateSize(const SettingsRecord* r) { return r ? LoadU32(r, kOffPrivateSize) : 0; }
uint32_t GetRecordVersion(const SettingsRecord* r) { return r ? LoadU32(r, kOffRecordVersion) : 0; }
uint8_t GetRecordMachineId(const SettingsRecord* r) { return r ? r->bytes[kOffMachineId] : 0; }
uint8_t GetRecordDriverType(const SettingsRecord* r) { return r ? r->bytes[kOffDriverType] : 0; }
uint32_t GetRecordFrontFunc(const SettingsRecord* r) { return r ? LoadU32(r, kOffFrontFunc) : 0; }
void SetRecordFrontFunc(SettingsRecord* r, uint32_t v) {
  if (r) StoreU32(r, kOffFrontFunc, v);
}
uint16_t GetRecordQualityFunc(const SettingsRecord* r) { return r ? LoadU16(r, kOffQualityFunc) : 0; }
void SetRecordQualityFunc(SettingsRecord* r, uint16_t v) {
  if (r) StoreU16(r, kOffQualityFunc, v);
}
uint32_t GetRecordHidden2Func(const SettingsRecord* r) { return r ? LoadU32(r, kOffHidden2Func) : 0; }
void SetRecordHidden2Func(SettingsRecord* r, uint32_t v) {
  if (r) StoreU32(r, kOffHidden2Func, v);
}
uint32_t GetRecordSupportFunc2Select(const SettingsRecord* r) { return r ? LoadU32(r, kOffSupportFunc2Select) : 0; }
namespace {
// Reads the whole word, changes one bit and stores it back, which keeps the other bits. With 1
// stored, switching bit 2 on gives 3; switching bit 1 off then gives 2.
void SetSupportBit(SettingsRecord* r, uint32_t bit, int on) {
  if (!r) return;
  uint32_t v = LoadU32(r, kOffSupportFunc2Select);
  StoreU32(r, kOffSupportFunc2Select, on ? (v | bit) : (v & ~bit));
}
}  // namespace
void SetSupportFunc2SelectJobComplete(SettingsRecord* r, int on) { SetSupportBit(r, 1u, on); }
void SetSupportFunc2SelectJobErr(SettingsRecord* r, int on) { SetSupportBit(r, 2u, on); }
uint8_t GetRecordLockPrnMethod(const SettingsRecord* r) { return r ? r->bytes[kOffLockPrnMethod] : 0; }
void SetRecordLockPrnMethod(SettingsRecord* r, uint8_t v) {
  if (r) r->bytes[kOffLockPrnMethod] = v;
}

namespace {

// Several codes share one resolution (3, 17, 18, 19, 20 and 36 are all 600 x 600), so a code
// cannot be recovered from the dots alone. Code 0 is reserved for the end row.
constexpr ResolutionRow kResolutions[] = {
    {6, 200, 200},
    {1, 300, 300},
    {2, 400, 400},
    {3, 600, 600},
    {4, 1200, 1200},
    {5, 2400, 2400},
    {17, 600, 600},
    {18, 600, 600},
    {19, 600, 600},
    {33, 150, 150},
    {34, 300, 300},
    {35, 300, 300},
    {36, 600, 600},
    {37, 1200, 1200},
    {20, 600, 600},
    {0, 0, 0},
};

// Look rows up by their index field, not by position: index 15 stands last, after 18. Rows 16 and
// 17 share primary language 0x04, so that byte does not tell them apart. The end row uses 0xffff
// because 0 is a real index.
constexpr LanguageRow kLanguages[] = {
    {0, 0x11, 0, u"jp"},
    {1, 0x09, 0, u"us"},
    {2, 0x05, 0, u"cz"},
    {3, 0x06, 0, u"dn"},
    {4, 0x07, 0, u"gm"},
    {5, 0x0a, 0, u"sp"},
    {6, 0x0c, 0, u"fr"},
    {7, 0x10, 0, u"it"},
    {8, 0x0e, 0, u"hn"},
    {9, 0x13, 0, u"dt"},
    {10, 0x14, 0, u"nw"},
    {11, 0x15, 0, u"pl"},
    {12, 0x16, 0, u"pr"},
    {13, 0x0b, 0, u"fn"},
    {14, 0x1d, 0, u"sw"},
    {16, 0x04, 0, u"cs"},
    {17, 0x04, 0, u"ct"},
    {18, 0x12, 0, u"kr"},
    {15, 0x19, 0, u"ru"},
    {0xffff, 0, 0, nullptr},
};

// Allowed values, one array per row, then the row table.
#define ALLOWED(id, count, source, ...) constexpr int32_t kAllowed##id[] = {0 __VA_OPT__(, ) __VA_ARGS__};
#include "settings/tables/allowed_values.def"
#undef ALLOWED
// Every kAllowed array starts with an extra 0, so that a row without values still gives a legal
// array; the + 1 here skips it. The count comes from the .def row as written and must not exceed
// the values listed there.
constexpr AllowedValueRow kAllowedRows[] = {
#define ALLOWED(id, count, source, ...) {id, count, kAllowed##id + 1, source},
#include "settings/tables/allowed_values.def"
#undef ALLOWED
    {0, 0, nullptr, 0},
};

constexpr int32_t kList0[] = {1, 17, 20};
constexpr int32_t kList1[] = {2, 3, 18, 19, 21, 22};
constexpr int32_t kList2[] = {10004, 10005, 10006, 10007, 10008, 10009};
constexpr int32_t kList3[] = {1, 2, 3, 4, 5};
constexpr int32_t kList5[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10354, 10355};
// Consecutive values from First: Run<10014, 32> holds 10014 to 10045.
template <int First, int Count>
struct Run {
  int32_t v[Count];
  constexpr Run() : v() {
    for (int i = 0; i < Count; ++i) v[i] = First + i;
  }
};
const Run<10014, 32> kList6;
// Two runs of 64 in one list: 10046 to 10109, then 10290 to 10353.
struct List7 {
  int32_t v[128];
  constexpr List7() : v() {
    for (int i = 0; i < 64; ++i) v[i] = 10046 + i, v[64 + i] = 10290 + i;
  }
};
const List7 kList7;
const Run<10111, 64> kList8;
constexpr int32_t kList9[] = {18, 19};
constexpr int32_t kList10[] = {21, 22};
constexpr int32_t kList11[] = {17};
constexpr int32_t kList12[] = {20};
// The position of a row is the index callers pass, as in ValueList::Id, so rows must not be
// reordered. Counts are written by hand and must match their arrays. Rows 3 and 4 share kList3 on
// purpose of equal content, and the last row is only an end mark.
const ValueListRow kValueLists[] = {
    {-1, 0, 3, kList0},
    {-1, 0, 6, kList1},
    {-1, 0, 6, kList2},
    {-1, 0, 5, kList3},
    {-1, 0, 5, kList3},
    {-1, 0, 13, kList5},
    {-1, 0, 32, kList6.v},
    {-1, 0, 128, kList7.v},
    {-1, 0, 64, kList8.v},
    {-1, 0, 2, kList9},
    {-1, 0, 2, kList10},
    {-1, 0, 1, kList11},
    {-1, 0, 1, kList12},
    {0, 0, 0, nullptr},
};

// GetSettingControlCount returns the number of rows before the zero row as a literal, so adding or
// removing a row means changing it too.
constexpr SettingControlRow kSettingControls[] = {
    {13, 1002, 2007},
    {54, 1002, 2064},
    {53, 1002, 2066},
    {8, 1002, 2017},
    {46, 1002, 2053},
    {209, 1002, 2041},
    {65, 1042, 2071},
    {64, 1042, 2073},
    {128, 1038, 2633},
    {129, 1038, 2635},
    {37, 1001, 2001},
    {0, 0, 0},
};

// Fills 16 rows by adding the slot number to four bases; the 17th stays zero from rows() and ends
// the table. Slot 1 gets 13708, 1496, 1512 and 1528, and slot 16 gets 13723, 1511, 1527 and 1543.
struct CustomMediaTable {
  CustomMediaRow rows[17];
  constexpr CustomMediaTable() : rows() {
    for (int n = 1; n <= 16; ++n)
      rows[n - 1] = {uint16_t(n), uint16_t(13707 + n), uint16_t(1495 + n), uint16_t(1511 + n), uint16_t(1527 + n)};
  }
};
const CustomMediaTable kCustomMedia;

// Command-to-setting runs: {first command, last command, first setting}.
constexpr struct { uint16_t first, last, setting; } kCommandRuns[] = {
    {10000, 10651, 35},
    {10652, 10894, 697},
    {10895, 10962, 941},
    {10963, 11169, 1010},
    {11170, 11413, 1250},
    {11414, 11847, 10001},
    {11848, 11879, 1218},
    {11880, 11911, 1},
    {11912, 11915, 31},
    {11916, 11921, 687},
    {11923, 11926, 693},
    {11927, 11976, 1494},
};
// Unrolls the runs into one row per command, keeping the distance from the run's start: command
// 10700 is 48 past 10652 and maps to 697 + 48 = 745. The runs add up to 1976 rows, so the array
// needs 1977 with the zero row; a longer run needs a larger array. Command 11922 falls between two
// runs and has no row.
struct CommandPairs {
  CommandSettingPair rows[1977];
  constexpr CommandPairs() : rows() {
    int n = 0;
    for (const auto& r : kCommandRuns)
      for (int c = r.first; c <= r.last; ++c) rows[n++] = {uint16_t(c), uint16_t(r.setting + (c - r.first))};
    rows[n] = {0, 0};
  }
};
const CommandPairs kCommandPairs;

constexpr int kSpecialTrays[] = {132, 133, 134, 142, 137, 138, 12, 145};
constexpr int32_t kRequiredCommands[] = {8, 7, 46, 13};

}  // namespace

const SettingControlRow* GetSettingControlTable() { return kSettingControls; }
int GetSettingControlCount() { return 11; }

const ResolutionRow* GetResolutionTable() { return kResolutions; }
const LanguageRow* GetLanguageTable() { return kLanguages; }
const AllowedValueRow* GetAllowedValueTable() { return kAllowedRows; }
const CustomMediaRow* GetCustomMediaTable() { return kCustomMedia.rows; }
const CommandSettingPair* GetCommandSettingPairs() { return kCommandPairs.rows; }

// Index 13 is the end row and is refused along with negative numbers.
const ValueListRow* GetValueListByIndex(int n) { return n >= 0 && n <= 12 ? &kValueLists[n] : nullptr; }

namespace {
// Id 0 finds nothing, because the walk stops at the end row before comparing it.
const AllowedValueRow* FindAllowedRow(uint32_t id) {
  for (const AllowedValueRow* r = kAllowedRows; r->settingId; ++r)
    if (r->settingId == id) return r;
  return nullptr;
}
}  // namespace

// Accepts by default: a setting without a row, or one with an inexact row and no value codes,
// allows every value. Only a known list can refuse.
int IsAllowedValue(uint32_t settingId, int32_t value) {
  const AllowedValueRow* row = FindAllowedRow(settingId);
  if (!row) return 1;
  // An exact row is final, so with a count of 0 it refuses every value.
  if (row->source != kAllowedNotExact) {
    for (uint32_t i = 0; i < row->count; ++i)
      if (row->values[i] == value) return 1;
    return 0;
  }
  // A row whose values are not known answers from the setting's value-code list, or accepts.
  const SettingDescriptor* d = FindStaticSetting(settingId);
  if (!d || !d->codes) return 1;
  const ValueCode* e = d->codes;
  // Settings with orientation lists keep two lists back to back, each ended by a zero code. The
  // inner loop stops on that end entry and the outer ++e steps over it to the second list.
  for (int lists = HasOrientationLists(settingId) ? 2 : 1; lists > 0; --lists, ++e)
    for (; e->code; ++e)
      if (static_cast<int32_t>(e->value) == value) return 1;
  return 0;
}

int IsAllowedValueExact(uint32_t settingId) {
  const AllowedValueRow* row = FindAllowedRow(settingId);
  return row && row->source != kAllowedNotExact ? 1 : 0;
}

// An unknown index refuses the value, the opposite of IsAllowedValue with an unknown setting.
int IsAllowedValueByIndex(int n, int32_t value) {
  const ValueListRow* row = GetValueListByIndex(n);
  if (!row) return 0;
  for (uint32_t i = 0; i < row->count; ++i)
    if (row->values[i] == value) return 1;
  return 0;
}

int IsSpecialTrayCode(int code) {
  for (int c : kSpecialTrays)
    if (c == code) return 1;
  return 0;
}

// The model paper list holds no rows in any library.
int IsPaperSizeInModelList(const SettingsSession*, int) { return 0; }

// The caller keeps the state between calls, and it only rises. Answer 105 or 30 counts only from
// state 0, while 106 also lifts state 1 to 2. So 105 then 106 ends with option number 2, and 106
// then 105 stays at 2.
void SetOneStepOptionNum(uint32_t settingId, int answerCode, int* state, SettingsSession* s) {
  if (settingId != Setting::pdmSourceOptionType1Step || !state) return;
  if ((answerCode == 105 || answerCode == 30) && *state == 0) {
    SetSetting(s, Setting::pdm1StepOptionNum, 1);
    *state = 1;
  } else if (answerCode == 106 && (*state == 0 || *state == 1)) {
    SetSetting(s, Setting::pdm1StepOptionNum, 2);
    *state = 2;
  }
}

// Leaves the macro alone while the user's own is in use. Only the four listed resolutions give 17;
// any other, 150 as well as 1200, gives 18.
void SetDefaultPrintMacro(int resolution, SettingsSession* s) {
  if (GetSetting(s, Setting::pdmUseUserMacro) != 0) return;
  bool low = resolution == 200 || resolution == 300 || resolution == 400 || resolution == 600;
  SetSetting(s, Setting::pdmBalanceMacro, low ? 17 : 18);
}

void SetDriverTypeText(SettingsSession* s) {
  SettingRow* row = FindSettingById(s, Setting::pdmOther);
  if (!row) return;
  WriteSettingString(s, row, GetSetting(s, Setting::pdmDriverType) == 0 ? u"8203050207d014" : u"8202050207d014");
}

int IsUserCodeSwitchOn() { return 0; }
int IsJobFeatureSwitchOn() { return 1; }

// Must equal the length of kRequiredCommands, since the array is handed out as a bare pointer.
int GetExcRequiredCommandCount() { return 4; }
const int32_t* GetExcRequiredCommands() { return kRequiredCommands; }
int GetExcKeyMapCount() { return 1; }
int GetExcWatermarkCount() { return 18; }

}  // namespace hlcs::core
