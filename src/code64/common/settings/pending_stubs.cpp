// Placeholder bodies of the record-building work in progress; each section goes as its real code lands.
#include "settings/custom_sizes.h"
#include "settings/paper_sync.h"
#include "settings/record_build.h"
#include "settings/repair.h"
#include "settings/validation.h"

namespace hlcs::core {

}  // namespace hlcs::core
