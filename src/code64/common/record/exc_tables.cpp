// The constraint interface's option table and value lists, expanded from their data file.
#include "record/exc_tables.h"

namespace hlcs::core {

struct ExcRequirement {
  uint32_t marker;
};

namespace {

constexpr ExcRequirement kConditionalRecord = {1};

constexpr ExcValueEntry Entry(uint64_t flags, int64_t value, const char* name, int conditional) {
  return ExcValueEntry{flags, value, name, 0, u"", conditional ? &kConditionalRecord : nullptr, 0};
}

struct RawEntry {
  uint64_t flags;
  int64_t value;
  const char* name;
  int conditional;
};

template <int N>
struct ExpandedList {
  ExcValueEntry entries[N];
  constexpr explicit ExpandedList(const RawEntry (&raw)[N]) : entries() {
    for (int i = 0; i < N; ++i) entries[i] = Entry(raw[i].flags, raw[i].value, raw[i].name, raw[i].conditional);
  }
};

#define EXC_LIST(name, ...)                               \
  constexpr RawEntry kRaw##name[] = {__VA_ARGS__};        \
  constexpr ExpandedList kExpanded##name(kRaw##name);     \
  constexpr ExcValueList kList##name = {int32_t(sizeof kRaw##name / sizeof(RawEntry)), kExpanded##name.entries};
#define EXC_OPTION(row, id, kind, use, form, command, list)
#include "record/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION

constexpr ExcOptionRow kOptions[] = {
#define EXC_LIST(name, ...)
#define LIST(name) &kList##name
#define NO_LIST nullptr
#define EXC_OPTION(row, id, kind, use, form, command, list) {id, 0, kind, use, form, command, nullptr, list, nullptr},
#include "record/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION
#undef LIST
#undef NO_LIST
};
static_assert(sizeof kOptions / sizeof kOptions[0] == 48, "48 option rows");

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
constexpr const char* kWatermarkStrings[] = {"WMKORDER", "PAPER"};

}  // namespace

const ExcRequirement* const kExcConditional = &kConditionalRecord;

const ExcOptionRow* GetExcOptionTable() { return kOptions; }
int GetExcOptionCount() { return 48; }
const ExcKeyMapRow* GetExcKeyMapTable() { return kKeyMap; }
const ExcWatermarkRow* GetExcWatermarkTable() { return kWatermarks; }
const char* GetExcWatermarkString(int n) { return n >= 0 && n < 2 ? kWatermarkStrings[n] : nullptr; }

int GetExcValueListLength(const ExcValueList* list) {
#define EXC_LIST(name, ...) \
  if (list == &kList##name) return kList##name.count;
#define EXC_OPTION(...)
#include "record/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION
  return 0;
}

namespace {

constexpr int32_t kRequiredCommands[] = {8, 7, 46, 13};

}  // namespace

int GetExcRequiredCommandCount() { return 4; }
const int32_t* GetExcRequiredCommands() { return kRequiredCommands; }
int GetExcKeyMapCount() { return 1; }
int GetExcWatermarkCount() { return 18; }

}  // namespace hlcs::core
