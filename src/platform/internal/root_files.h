// Files the layer keeps in the system root for itself: the asides its writers put a file's new text into before
// they rename it over the file.
#pragma once

#include <string>
#include <string_view>

#include "internal/sysroot.h"

namespace hlcs {

// ClearEndedAsides - the asides "<prefix><PID>" in `folder` whose writer has ended (HlcsProcessEnded) removed: a
// writer killed between writing its aside and renaming it leaves one. A running writer's aside stays.
HLCS_LAYER_API void ClearEndedAsides(const std::string& folder, std::string_view prefix);

}  // namespace hlcs
