// Features of the session's printer model and of the optional function groups.
#include "record/features.h"

#include "record/session.h"

namespace hlcs::core {

int IsModelFeature(const SettingsSession* s, uint32_t mask) {
  return s && s->work && (s->work->modelFeatureMask & mask) ? 1 : 0;
}

int IsFeatureAvailable(const SettingsSession*, int group, int) {
  return group >= FunctionGroup::First && group <= FunctionGroup::Last ? 1 : 0;
}

int IsJobFeatureSwitchOn() { return 1; }

}  // namespace hlcs::core
