// The controls that show unavailable while nothing binds them: the check boxes, owner-drawn lists and edits of the
// sheets and their dialogs whose key names no setting and to which the model gives no item (an item may hide the
// control or make it open a dialog), unless a feature of the driver serves them.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

// TakesSettingInput - the kinds whose value is a setting the user ticks, chooses or types: check box (22),
// owner-drawn list (48), edit (61).
bool TakesSettingInput(uint16_t kind);

// IsServedByFeature - the control of the page is served by a feature of the driver without a setting its key names:
// filled or read by the feature, bound at run time (the colour adjustments, the user size's input fields), or a
// control of a common file dialog's template.
bool IsServedByFeature(const core::UiPage& page, uint16_t controlId);

// ShowsUnavailableUnbound - a control of a kind that takes a setting and that no feature serves: while it has no
// setting and no item, its window would take input that goes nowhere, so it is drawn disabled.
bool ShowsUnavailableUnbound(const core::UiPage& page, const core::UiControl& c);

}  // namespace hlcs::ui
