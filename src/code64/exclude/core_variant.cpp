// hlcsexc's variant of the shared core: the core's own forms throughout.
#include "record/variant.h"

namespace hlcs::exc {

extern const core::CoreVariant kCoreVariant;
const core::CoreVariant kCoreVariant = {};  // every field the core's own form

}  // namespace hlcs::exc
