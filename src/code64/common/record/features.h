// Features of this build, of the session's printer model and of the optional function groups.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// Build features by name (record/tables/build_features.def).
namespace BuildFeature {
enum Id : int {
#define BUILD_FEATURE(number, ident, on) ident = number,
#include "record/tables/build_features.def"
#undef BUILD_FEATURE
};
}  // namespace BuildFeature

// Model features: bits of the supported-model entry's feature mask.
constexpr uint32_t kModelFeatureCustomMedia = 1;

// Optional function groups; groups 0 to 5 are built in.
namespace FunctionGroup {
enum Id : int { First = 0, AdminLock = 2, CustomMedia = 5, Last = 5 };
}  // namespace FunctionGroup

// IsBuildFeature - 1 when build feature n is on, else 0.
int IsBuildFeature(int n);
// IsModelFeature - 1 when any bit of the mask is set in the session's model feature word.
int IsModelFeature(const SettingsSession* s, uint32_t mask);
// IsFeatureAvailable - 1 for the built-in function groups, else 0; the session and the third argument are not read.
int IsFeatureAvailable(const SettingsSession* s, int group, int unused);

// IsUserCodeSwitchOn, IsJobFeatureSwitchOn - the fixed switches of user codes (off) and job features (on).
int IsUserCodeSwitchOn();
int IsJobFeatureSwitchOn();

}  // namespace hlcs::core
