// The model family's constants (ModelInfo) and the supported-model list of the session template.
#include "settings/session.h"

namespace hlcs::core {
namespace {

const SupportedModelList kSupportedModels = {
    6,
    {{u"TALVO Corvex A10 HLCS", 0, 0},
     {u"TALVO Corvex B10 HLCS", 0, 0},
     {u"TALVO Corvex B10T HLCS", 0, 0},
     {u"TALVO Corvex A11 HLCS", 0, 0},
     {u"TALVO Corvex B11 HLCS", 0, 0},
     {u"TALVO Corvex B11T HLCS", 0, 0}}};

// The four bytes "priv" as the record's model mark.
constexpr uintptr_t kModelMark = uintptr_t('p') | uintptr_t('r') << 8 | uintptr_t('i') << 16 | uintptr_t('v') << 24;

// The rows stand in slot order.
constexpr int kSlotOrder[] = {
#define MODEL_SLOT(slot, ident, value) slot,
#include "settings/tables/model_info.def"
#undef MODEL_SLOT
};
constexpr bool InSlotOrder() {
  if (sizeof kSlotOrder / sizeof kSlotOrder[0] != ModelSlot::Count) return false;
  for (int i = 0; i < ModelSlot::Count; ++i)
    if (kSlotOrder[i] != i) return false;
  return true;
}
static_assert(InSlotOrder(), "model information rows stand in slot order");

}  // namespace

extern const ModelInfo kModelInfoTemplate;
const ModelInfo kModelInfoTemplate = {{
#define MODEL_TEXT(text) reinterpret_cast<uintptr_t>(text)
#define MODEL_SLOT(slot, ident, value) value,
#include "settings/tables/model_info.def"
#undef MODEL_SLOT
#undef MODEL_TEXT
}};

}  // namespace hlcs::core
