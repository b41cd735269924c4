// The constraint interface's option table, its value lists, condition chains and item links, from their data file.
#include "record/exc_tables.h"

#include <cstring>

#include "record/setting_ids.h"

namespace hlcs::core {

namespace {

// A chain's cells as the data file gives them, linked in order when the chain is built.
struct RawCell {
  // The members stand in the order that CELL fills them, which differs from ExcCell; the
  // constructor below does the reordering.
  uint16_t settingId;
  uint32_t value;
  uint32_t link;
};

// Turns a raw array into a linked list at compile time; N is deduced from the array passed to the
// constructor.
template <int N>
struct LinkedCells {
  // The next pointers point into this same array, so a copied object would still lead into the
  // original's cells.
  ExcCell cells[N];
  constexpr explicit LinkedCells(const RawCell (&raw)[N]) : cells() {
    // With three cells, 0 points to 1, 1 to 2, and 2 gets nullptr, which ends the walk.
    for (int i = 0; i < N; ++i)
      cells[i] = ExcCell{i + 1 < N ? &cells[i + 1] : nullptr, raw[i].link, raw[i].settingId, raw[i].value};
  }
};

// Chains: kChain<name> holds the cells, kFirst<name> names the first (kFirstNONE: no chain).
constexpr const ExcCell* kFirstNONE = nullptr;
#define CELL(setting, value, link) RawCell{Setting::setting, value, link}
// The name becomes part of three constants, so value and option rows can refer to a chain by its
// bare name. NONE works the same way through kFirstNONE.
#define EXC_CHAIN(name, ...)                                 \
  constexpr RawCell kRawChain##name[] = {__VA_ARGS__};       \
  constexpr LinkedCells kChain##name(kRawChain##name);       \
  constexpr const ExcCell* kFirst##name = kChain##name.cells;
// The data file mixes chains, lists and options, and each pass blanks the kinds it does not want.
// Chains have to come first, since lists use the kFirst names and options use both kFirst and
// kList names.
#define EXC_LIST(name, ...)
#define EXC_OPTION(...)
#include "record/tables/exc_options.def"
#undef EXC_CHAIN
#undef EXC_LIST
#undef EXC_OPTION
#undef CELL

// Value lists.
#define EXC_CHAIN(name, ...)
// The two nullptr members are command and extraLines. The value goes into a braced initialiser, so
// a constant that does not fit int64_t fails to compile.
#define VALUE(flags, value, text, links, conditions) \
  ExcValueEntry{flags, value, text, nullptr, kFirst##links, kFirst##conditions, nullptr}
// The count is taken from the array itself, so adding a VALUE to a list needs no other edit.
#define EXC_LIST(name, ...)                                    \
  constexpr ExcValueEntry kEntries##name[] = {__VA_ARGS__};   \
  constexpr ExcValueList kList##name = {int32_t(sizeof kEntries##name / sizeof(ExcValueEntry)), kEntries##name};
#define EXC_OPTION(...)
#include "record/tables/exc_options.def"
#undef EXC_CHAIN
#undef EXC_LIST
#undef EXC_OPTION
#undef VALUE

// The row column is dropped; a row's place in the data file decides its index. Variant is 0 and
// conditions nullptr throughout.
constexpr ExcOptionRow kOptions[] = {
#define EXC_CHAIN(name, ...)
#define EXC_LIST(name, ...)
#define LIST(name) &kList##name
#define NO_LIST nullptr
#define EXC_OPTION(row, id, kind, use, form, command, links, list) \
  {id, 0, kind, use, form, command, kFirst##links, list, nullptr},
#include "record/tables/exc_options.def"
#undef EXC_CHAIN
#undef EXC_LIST
#undef EXC_OPTION
#undef LIST
#undef NO_LIST
};
// GetExcOptionCount answers a literal 48, and this check keeps it equal to the table's length.
static_assert(sizeof kOptions / sizeof kOptions[0] == 48, "48 option rows");

// The scale options' range: no limits of its own, offered while the paper scale is selected.
constexpr ExcRangeRecord kScaleRange = {0, 0, 0, 0, kFirstIfPaperScale};

constexpr ExcKeyMapRow kKeyMap[] = {{61, 119}};

constexpr ExcWatermarkRow kWatermarks[] = {
    {0, 0, 0x10, 929},
    {1, 0, 0x10, 930},
    {16, 2, 4, 941},
    {16, 0, 8, 942},
    {16, 0, 8, 943},
    {16, 0, 256, 0},
    {16, 0, 1, 939},
    {16, 0, 4, 935},
    {0, 0, 8, 937},
    {1, 0, 8, 952},
    {0, 0, 1, 938},
    {0, 0, 8, 944},
    {0, 0, 0x10, 945},
    {0, 0, 8, 946},
    {0, 0, 1, 951},
    {0, 0, 8, 948},
    {0, 0, 8, 949},
    {0, 0, 8, 950},
};
static_assert(sizeof kWatermarks / sizeof kWatermarks[0] == 18, "18 watermark rows");
// The watermark row of type 256 has item 0, so it takes strings 0 and 1 of this array.
constexpr const char* kWatermarkStrings[] = {"WMKORDER", "PAPER"};

}  // namespace

const ExcOptionRow* GetExcOptionTable() { return kOptions; }
int GetExcOptionCount() { return 48; }

// Names are compared with case, and the first match in table order wins.
const ExcOptionRow* FindExcOptionRow(const char* name) {
  if (!name) return nullptr;
  for (const ExcOptionRow& row : kOptions) {
    if (row.command && std::strcmp(row.command, name) == 0) return &row;
    // A row with a command of its own is finished once that command fails to match; its values are
    // not searched. Only list and boolean rows without a command go on to the loop.
    if (row.command || (row.valueForm != kExcFormList && row.valueForm != kExcFormBoolean) || !row.values ||
        !row.values->entries)
      continue;
    for (int k = 0; k < row.values->count; ++k)
      if (row.values->entries[k].command && std::strcmp(row.values->entries[k].command, name) == 0) return &row;
  }
  return nullptr;
}

const ExcKeyMapRow* GetExcKeyMapTable() { return kKeyMap; }
const ExcWatermarkRow* GetExcWatermarkTable() { return kWatermarks; }
const char* GetExcWatermarkString(int n) { return n >= 0 && n < 2 ? kWatermarkStrings[n] : nullptr; }

// The form is compared as a whole value, not tested as a bit, and 8 is kExcFormNumeric. Other
// numeric rows get nullptr too, so callers must expect it.
const ExcRangeRecord* GetExcOptionRange(const ExcOptionRow* row) {
  if (!row || row->valueForm != 8) return nullptr;
  return row->settingId == Setting::pdmScaleH || row->settingId == Setting::pdmScaleV ? &kScaleRange : nullptr;
}

// Expands to one pointer comparison per list in the data file. A copy of a list with equal
// contents answers 0, and so does nullptr.
int GetExcValueListLength(const ExcValueList* list) {
#define EXC_CHAIN(name, ...)
#define EXC_LIST(name, ...) \
  if (list == &kList##name) return kList##name.count;
#define EXC_OPTION(...)
#include "record/tables/exc_options.def"
#undef EXC_CHAIN
#undef EXC_LIST
#undef EXC_OPTION
  return 0;
}

namespace {

constexpr int32_t kRequiredCommands[] = {8, 7, 46, 13};

}  // namespace

// This count is a literal with no compile-time check, so it has to change together with
// kRequiredCommands.
int GetExcRequiredCommandCount() { return 4; }
const int32_t* GetExcRequiredCommands() { return kRequiredCommands; }
int GetExcKeyMapCount() { return 1; }
int GetExcWatermarkCount() { return 18; }

}  // namespace hlcs::core
