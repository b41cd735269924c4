// The controls that show unavailable while nothing binds them.
#include "engine/unbound_controls.h"

#include "engine/color_matching.h"
#include "engine/page_tables.h"

namespace hlcs::ui {

namespace {

struct FeatureControl {
  uint16_t page;
  uint16_t control;  // 0: every control of the page
};
constexpr FeatureControl kFeatureControls[] = {
#define FEATURE_CONTROL(page, control) {page, control},
#include "engine/tables/feature_controls.def"
#undef FEATURE_CONTROL
};
// The user size's input fields, which the paper-size feature binds to the paper or the print size.
constexpr uint16_t kFreeSizeFields[] = {
#define FREE_SIZE_FIELD(control, paper, print) control,
#include "engine/tables/free_size_fields.def"
#undef FREE_SIZE_FIELD
};

}  // namespace

bool TakesSettingInput(uint16_t kind) {
  return kind == ControlKind::CheckBox || kind == ControlKind::OwnerCombo || kind == ControlKind::Edit;
}

bool IsServedByFeature(const core::UiPage& page, uint16_t controlId) {
  if (page.flags & kPageFileDialogs) return true;
  for (const FeatureControl& f : kFeatureControls)
    if (f.page == page.pageId && (f.control == 0 || f.control == controlId)) return true;
  // The colour feature binds these to the settings of the adjustment set in use.
  for (const ColorAdjustRow* r = ColorAdjustBinding(); r && r->page; ++r)
    if (r->page == page.pageId && r->control == controlId && r->common) return true;
  for (uint16_t field : kFreeSizeFields)
    if (field == controlId) return true;
  return false;
}

bool ShowsUnavailableUnbound(const core::UiPage& page, const core::UiControl& c) {
  return TakesSettingInput(c.kind) && !IsServedByFeature(page, c.controlId);
}

}  // namespace hlcs::ui
