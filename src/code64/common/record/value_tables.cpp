// The core's constant tables: resolution codes, allowed values, value lists, setting controls, custom media,
// after-change commands and special trays, with their lookups.
#include "record/value_tables.h"

#include <array>

#include "record/descriptor.h"

namespace hlcs::core {
namespace {

// Holds constant lookup data, hands most of it out by pointer and answers whether a value is
// permitted. The tables handed out whole end in a zero row, so a caller can walk them without a
// count, while value lists are picked by index. IsAllowedValue finds its row through an index
// built on first use, and turns to the setting's value codes when the row's values are not exact.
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

// Allowed values, one array per row, then the row table.
#define ALLOWED(id, count, source, ...) constexpr int32_t kAllowed##id[] = {0 __VA_OPT__(, ) __VA_ARGS__};
#include "record/tables/allowed_values.def"
#undef ALLOWED
// Each array starts with a 0 that keeps it legal when a setting lists no values; the + 1 steps
// over it, so that 0 is not an allowed value.
constexpr AllowedValueRow kAllowedRows[] = {
#define ALLOWED(id, count, source, ...) {id, count, kAllowed##id + 1, source},
#include "record/tables/allowed_values.def"
#undef ALLOWED
    {0, 0, nullptr, 0},
};

constexpr int32_t kList0[] = {1, 17, 20};
constexpr int32_t kList1[] = {2, 3, 18, 19, 21, 22};
constexpr int32_t kList2[] = {10004, 10005, 10006, 10007, 10008, 10009};
constexpr int32_t kList3[] = {1, 2, 3, 4, 5};
constexpr int32_t kList5[] = {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10354, 10355};
// Count consecutive values from First: Run<10014, 32> holds 10014 to 10045.
template <int First, int Count>
struct Run {
  int32_t v[Count];
  constexpr Run() : v() {
    for (int i = 0; i < Count; ++i) v[i] = First + i;
  }
};
const Run<10014, 32> kList6;
struct List7 {
  int32_t v[128];
  constexpr List7() : v() {
    // Two separate blocks of 64 in one list: 10046 to 10109, then 10290 to 10353.
    for (int i = 0; i < 64; ++i) v[i] = 10046 + i, v[64 + i] = 10290 + i;
  }
};
const List7 kList7;
const Run<10111, 64> kList8;
constexpr int32_t kList9[] = {18, 19};
constexpr int32_t kList10[] = {21, 22};
constexpr int32_t kList11[] = {17};
constexpr int32_t kList12[] = {20};
// Callers select a list by its position here, so rows must not be reordered. Positions 3 and 4
// share kList3. Each count must equal the length of its array.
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

struct CustomMediaTable {
  // Sixteen filled rows and one left zero as the end mark. Row n = 1 is {1, 13708, 1496, 1512,
  // 1528}; the last three columns are adjoining blocks of 16 numbers.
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
struct CommandPairs {
  // The runs give 1976 pairs and the end row makes 1977, so a changed run needs a changed size.
  // Command 10700 lies 48 into the second run and maps to setting 697 + 48 = 745. Command 11922
  // falls between two runs and has no pair.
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

}  // namespace

const SettingControlRow* GetSettingControlTable() { return kSettingControls; }
// Counts the rows of kSettingControls without its end row; adjust it when a row is added.
int GetSettingControlCount() { return 11; }

const ResolutionRow* GetResolutionTable() { return kResolutions; }
const AllowedValueRow* GetAllowedValueTable() { return kAllowedRows; }
const CustomMediaRow* GetCustomMediaTable() { return kCustomMedia.rows; }
const CommandSettingPair* GetCommandSettingPairs() { return kCommandPairs.rows; }

// Index 12 is the last real list; the end row, whose values are null, is not handed out.
const ValueListRow* GetValueListByIndex(int n) { return n >= 0 && n <= 12 ? &kValueLists[n] : nullptr; }

namespace {
constexpr uint32_t MaxAllowedId() {
  uint32_t top = 0;
  for (const AllowedValueRow& r : kAllowedRows) top = r.settingId > top ? r.settingId : top;
  return top;
}
// One more than the highest id, so that id itself is a valid position in the index.
constexpr uint32_t kAllowedIdLimit = MaxAllowedId() + 1;
constexpr int kAllowedRowCount = static_cast<int>(sizeof kAllowedRows / sizeof kAllowedRows[0]) - 1;
static_assert(kAllowedRowCount < 0x7fff, "row indexes fit the index's entries");

// The first table row of each setting id, by id (-1: none), so that a look-up does not walk the table.
const std::array<int16_t, kAllowedIdLimit>& AllowedIndex() {
  static const std::array<int16_t, kAllowedIdLimit> index = [] {
    std::array<int16_t, kAllowedIdLimit> built{};
    built.fill(-1);
    // Filled from the last row to the first, so that with a repeated id the earliest row is
    // written last and stays.
    for (int i = kAllowedRowCount - 1; i >= 0; --i) built[kAllowedRows[i].settingId] = static_cast<int16_t>(i);
    return built;
  }();
  return index;
}

const AllowedValueRow* FindAllowedRow(uint32_t id) {
  // Id 0 belongs to the end row, and the upper bound keeps the array access in range.
  if (id == 0 || id >= kAllowedIdLimit) return nullptr;
  const int16_t i = AllowedIndex()[id];
  return i < 0 ? nullptr : &kAllowedRows[i];
}
}  // namespace

// Restricts only what it has data for: a setting without a row accepts any value, while an exact
// row with a count of 0 accepts none.
int IsAllowedValue(uint32_t settingId, int32_t value) {
  const AllowedValueRow* row = FindAllowedRow(settingId);
  if (!row) return 1;
  if (row->source != kAllowedNotExact) {
    for (uint32_t i = 0; i < row->count; ++i)
      if (row->values[i] == value) return 1;
    return 0;
  }
  // A row whose values are not known answers from the setting's value-code list, or accepts.
  const SettingDescriptor* d = FindStaticSetting(settingId);
  if (!d || !d->codes) return 1;
  const ValueCode* e = d->codes;
  // A setting with orientation lists has two zero-terminated lists back to back. The outer ++e
  // steps over the first terminator into the second list, so a value from either orientation is
  // accepted.
  for (int lists = HasOrientationLists(settingId) ? 2 : 1; lists > 0; --lists, ++e)
    for (; e->code; ++e)
      if (static_cast<int32_t>(e->value) == value) return 1;
  return 0;
}

// Also 0 for a setting without a row, so a 1 from IsAllowedValue rests on a listed value only when
// this gives 1.
int IsAllowedValueExact(uint32_t settingId) {
  const AllowedValueRow* row = FindAllowedRow(settingId);
  return row && row->source != kAllowedNotExact ? 1 : 0;
}

// An index outside 0 to 12 rejects every value, the opposite of IsAllowedValue for an unlisted
// setting.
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

}  // namespace hlcs::core
