// The names of the setting ids, one per row of the setting table: Setting::dmPaperSize is 8.
#pragma once

#include <cstdint>

namespace hlcs::core {

// Setting ids by their identifiers (record/tables/settings.def): the field name, or for a setting without
// one its model key symbol, or the computed condition it is. Call sites read GetSetting(s, Setting::dmCopies).
namespace Setting {
enum Id : uint32_t {
#define SETTING(id, ident, ...) ident = id,
#include "record/tables/settings.def"
#undef SETTING
};
}  // namespace Setting

}  // namespace hlcs::core
