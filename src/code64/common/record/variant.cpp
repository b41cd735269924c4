// The variant table in force for this library: the core's own until a deliverable names its table.
#include "record/variant.h"

namespace hlcs::core {
namespace {

// Constant-initialised: a module's DllMain may run from its constructor before dynamic initialisers.
constexpr CoreVariant kCoreVariant = {};
constinit const CoreVariant* g_variant = &kCoreVariant;

}  // namespace

const CoreVariant& CurrentVariant() { return *g_variant; }

void SetCoreVariant(const CoreVariant* variant) { g_variant = variant ? variant : &kCoreVariant; }

}  // namespace hlcs::core
