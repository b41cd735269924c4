// The constraint interface's option table and value lists, expanded from their data file.
#include "settings/exc_tables.h"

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
#include "settings/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION

constexpr ExcOptionRow kOptions[] = {
#define EXC_LIST(name, ...)
#define LIST(name) &kList##name
#define NO_LIST nullptr
#define EXC_OPTION(row, id, kind, use, form, command, list) {id, 0, kind, use, form, command, nullptr, list, nullptr},
#include "settings/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION
#undef LIST
#undef NO_LIST
};
static_assert(sizeof kOptions / sizeof kOptions[0] == 48, "48 option rows");

constexpr ExcKeyMapRow kKeyMap[] = {{61, 119}};

}  // namespace

const ExcRequirement* const kExcConditional = &kConditionalRecord;

const ExcOptionRow* GetExcOptionTable() { return kOptions; }
int GetExcOptionCount() { return 48; }
const ExcKeyMapRow* GetExcKeyMapTable() { return kKeyMap; }

int GetExcValueListLength(const ExcValueList* list) {
#define EXC_LIST(name, ...) \
  if (list == &kList##name) return kList##name.count;
#define EXC_OPTION(...)
#include "settings/tables/exc_options.def"
#undef EXC_LIST
#undef EXC_OPTION
  return 0;
}

}  // namespace hlcs::core
