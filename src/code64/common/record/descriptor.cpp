// The static descriptor table and the value-code lists, expanded from the data files.
#include "record/descriptor.h"

namespace hlcs::core {
namespace {

// The id is pasted into the array name, so the list file must give it as a plain number: a list
// for id 8 becomes kCodes8. The same file is expanded again inside CodesOf.
#define CODE_LIST(id, ...) constexpr ValueCode kCodes##id[] = {__VA_ARGS__};
#include "record/tables/value_codes.def"
#undef CODE_LIST

// Which ids have a list, resolved at compile time through an id-indexed switch.
constexpr const ValueCode* CodesOf(unsigned id) {
  // Two lists with one id cannot build, because both the array name and the case label would
  // repeat.
  switch (id) {
#define CODE_LIST(id, ...) \
  case id:                 \
    return kCodes##id;
#include "record/tables/value_codes.def"
#undef CODE_LIST
    // A row whose codes column is set but whose id has no list still compiles and gets nullptr
    // here.
    default:
      return nullptr;
  }
}

// Each row adds one "+1" to the initialiser, so three rows would give 0 +1 +1 +1 = 3.
constexpr int kSettingRows = 0
#define SETTING(...) +1
#include "record/tables/settings.def"
#undef SETTING
    ;
// Without this check, missing rows would leave zero-filled entries at the table's end. It checks
// the count but not the order: SettingIndex computes positions, so id 10001 must stand at index
// 1555.
static_assert(kSettingRows == kSettingCount, "the setting table holds 1,989 rows");

}  // namespace

// The field name of a row: its identifier as text, or none for a setting without a field name.
#define SETTING_NAME_FIELD(ident) u"" #ident
#define SETTING_NAME_NO_FIELD(ident) nullptr

// The values follow the member order of SettingDescriptor, not the column order: key is the ninth
// column but the second member. Most members are plain integers, so a swapped pair could compile
// unnoticed.
const SettingDescriptor kSettingTable[kSettingCount] = {
#define SETTING(id, ident, named, type, size, block, offset, store, key, section, value, special, group, codes) \
  {id,                                                                                                          \
   key,                                                                                                         \
   SettingType::type,                                                                                           \
   RecordBlock::block,                                                                                          \
   size,                                                                                                        \
   offset,                                                                                                      \
   StoreKind::store,                                                                                            \
   special,                                                                                                     \
   group,                                                                                                       \
   SETTING_NAME_##named(ident),                                                                                 \
   section,                                                                                                     \
   value,                                                                                                       \
   (codes) ? CodesOf(id) : nullptr},
#include "record/tables/settings.def"
#undef SETTING
};

#undef SETTING_NAME_FIELD
#undef SETTING_NAME_NO_FIELD

}  // namespace hlcs::core
