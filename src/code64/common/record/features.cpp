// Features of this build, of the session's printer model and of the optional function groups.
#include "record/features.h"

#include "record/session.h"

namespace hlcs::core {
namespace {

// The build features as a 128-bit set, expanded from the table.
struct FeatureSet {
  uint32_t words[4] = {};
  constexpr FeatureSet() {
#define BUILD_FEATURE(number, ident, on) \
  if (on) words[(number) / 32] |= 1u << ((number) % 32);
#include "record/tables/build_features.def"
#undef BUILD_FEATURE
  }
};
constexpr FeatureSet kBuildFeatures;

}  // namespace

int IsBuildFeature(int n) {
  if (n < 0 || n >= 128) return 0;
  return (kBuildFeatures.words[n / 32] >> (n % 32)) & 1;
}

int IsModelFeature(const SettingsSession* s, uint32_t mask) {
  return s && s->work && (s->work->modelFeatureMask & mask) ? 1 : 0;
}

int IsFeatureAvailable(const SettingsSession*, int group, int) {
  return group >= FunctionGroup::First && group <= FunctionGroup::Last ? 1 : 0;
}

int IsUserCodeSwitchOn() { return 0; }
int IsJobFeatureSwitchOn() { return 1; }

}  // namespace hlcs::core
