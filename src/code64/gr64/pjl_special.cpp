// PJL values of settings whose special kind decides them (date and time, margins in dots, names, paths,
// chapters, localised texts, colour profiles).
#include "pjl.h"
#include "record/descriptor.h"

namespace hlcs::gr {
namespace {

// The special kinds this library answers for; any other kind goes to the formatters.
constexpr uint8_t kHandledKinds[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 101, 102};

}  // namespace

int32_t WritePjlSpecialValue(core::SettingsSession* s, const core::SettingRow* row, uint64_t, core::ModelItemRef,
                             PjlOutput*) {
  if (!s || !row) return 0;
  for (uint8_t kind : kHandledKinds)
    if (row->desc->special == kind) return 1;  // TODO: each kind's text comes with the PJL special values.
  return 0;
}

}  // namespace hlcs::gr
