// The range a dialog's control shows for a Numeric model item, in the user's display unit.
#include "rules/node_range.h"

#include "base/units.h"
#include "model/model_image.h"
#include "model/model_parse.h"
#include "record/module_list.h"
#include "record/user_units.h"
#include "rules/model_lookup.h"

namespace hlcs::core {

// Asks the rule modules for a control's limits first and falls back to the item's own numeric
// range; the outputs are written only when 1 is returned.
int GetNodeRangeInUserUnits(SettingsSession* s, const ModuleControlRow* control, ModelItemRef item, int32_t* minimum,
                            int32_t* maximum) {
  if (!s || !minimum || !maximum) return 0;
  // Used for module limits only: one inch, 1200 units, becomes 254 tenths of a millimetre or 100
  // hundredths of an inch.
  const int unit = IsDisplayUnitMm(s) ? kUnitTenthMm : kUnitHundredthInch;
  if (control) {
    PaperInchControlParameter limits{control, 0, 0, 0};
    NotifyModules(s, ModuleEvent::InchControlLimits, &limits);
    if (limits.found) {
      *maximum = static_cast<int32_t>(Inch1200ToUser(unit, static_cast<uint32_t>(limits.value)));
      *minimum = static_cast<int32_t>(Inch1200ToUser(unit, static_cast<uint32_t>(limits.second)));
      return 1;
    }
  }
  int32_t low = 0, high = 0;
  // A negative bound must stop here, since the unsigned casts below would turn -1 into 4294967295.
  if (!ItemNumericRange(item, &low, &high) || low < 0 || high < low) return 0;
  uint32_t umin = 0, umax = 0;
  RangeToUserUnits(s, static_cast<uint32_t>(low), static_cast<uint32_t>(high), &umin, &umax);
  *minimum = static_cast<int32_t>(umin);
  *maximum = static_cast<int32_t>(umax);
  return 1;
}

}  // namespace hlcs::core
