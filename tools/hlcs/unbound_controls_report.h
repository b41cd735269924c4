// The controls of the sheets and their dialogs that stay unbound under a model: shown unavailable.
#pragma once

#include <string>
#include <vector>

namespace hlcs::core {
struct ModelParseContext;
}

namespace hlcs::tool {

// ListUnboundSheetControls - each check box, owner-drawn list and edit of the sheets and their dialogs (the common
// file dialogs' templates apart) that no setting binds (its key names none), to which the model gives no item and
// that no feature of the driver serves: the sheets show it unavailable. Once a page for a key. Read before the
// parse is packed.
std::vector<std::string> ListUnboundSheetControls(const core::ModelParseContext& ctx);

}  // namespace hlcs::tool
