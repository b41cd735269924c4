// The build's fixed feature set and switches; a test build of the core compiles this file alone with more on.
#include "record/features.h"

namespace hlcs::core {
namespace {

// The build features as a 128-bit set, expanded from the table; HLCS_TEST_BUILD_FEATURES (a list of numbers)
// switches more on in a test build, HLCS_TEST_BUILD_FEATURES_OFF some off.
struct FeatureSet {
  uint32_t words[4] = {};
  constexpr FeatureSet() {
#define BUILD_FEATURE(number, ident, on) \
  if (on) Set(number);
#include "record/tables/build_features.def"
#undef BUILD_FEATURE
#ifdef HLCS_TEST_BUILD_FEATURES
    const int more[] = {HLCS_TEST_BUILD_FEATURES};
    for (int n : more) Set(n);
#endif
#ifdef HLCS_TEST_BUILD_FEATURES_OFF
    const int fewer[] = {HLCS_TEST_BUILD_FEATURES_OFF};
    for (int n : fewer) Clear(n);
#endif
  }
  constexpr void Set(int n) {
    if (n >= 0 && n < 128) words[n / 32] |= 1u << (n % 32);
  }
  constexpr void Clear(int n) {
    if (n >= 0 && n < 128) words[n / 32] &= ~(1u << (n % 32));
  }
};
constexpr FeatureSet kBuildFeatures;

}  // namespace

// The user-code switch is off in every delivered library; a test build turns it on with HLCS_TEST_USER_CODE_SWITCH.
int IsUserCodeSwitchOn() {
#ifdef HLCS_TEST_USER_CODE_SWITCH
  return 1;
#else
  return 0;
#endif
}

// Alone in its file with the switch above, so that a test build's copy replaces both.
int IsBuildFeature(int n) {
  if (n < 0 || n >= 128) return 0;
  return (kBuildFeatures.words[n / 32] >> (n % 32)) & 1;
}

}  // namespace hlcs::core
