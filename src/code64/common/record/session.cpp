// The session template: the static tables every session copies, the model family's constants (ModelInfo) and
// the supported models.
#include "record/session.h"

namespace hlcs::core {
namespace {

// Builds the process-wide session template and finds supported models by driver name. The model
// information rows expand into one constant array, which the template points to along with the
// shared tables. The template has no descriptor rows, record or work area, so code given it must
// not expect them.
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
#include "record/tables/model_info.def"
#undef MODEL_SLOT
};
// The initializer below fills slots by position and ignores each row's number, so a misplaced row
// would silently give its value to another slot.
constexpr bool InSlotOrder() {
  if (sizeof kSlotOrder / sizeof kSlotOrder[0] != ModelSlot::Count) return false;
  for (int i = 0; i < ModelSlot::Count; ++i)
    if (kSlotOrder[i] != i) return false;
  return true;
}
static_assert(InSlotOrder(), "model information rows stand in slot order");

}  // namespace

const ModelInfo kModelInfoTemplate = {{
#define MODEL_TEXT(text) reinterpret_cast<uintptr_t>(text)
#define MODEL_SLOT(slot, ident, value) value,
#include "record/tables/model_info.def"
#undef MODEL_SLOT
#undef MODEL_TEXT
}};

namespace {

const SettingsSession& TemplateSession() {
  // Made on the first call. The cast only fits the member's type: the model information is a
  // constant object and must not be written through this pointer.
  static const SettingsSession t = {
      nullptr, nullptr, 0, nullptr, kPageTemplate, kKeyTable, kValueNameTable, kValueTextTable, kMessageTable,
      const_cast<ModelInfo*>(&kModelInfoTemplate), nullptr, nullptr, nullptr, {nullptr, nullptr}, false};
  return t;
}

}  // namespace

const SettingsSession* GetSessionTemplate() { return &TemplateSession(); }

const SupportedModel* FindModelEntryByName(const SettingsSession* s, const char16_t* name) {
  const ModelInfo* mi = s && s->modelInfo ? s->modelInfo : &kModelInfoTemplate;
  if (!name) return nullptr;
  auto* list = reinterpret_cast<const SupportedModelList*>(mi->slot[ModelSlot::SupportedModels]);
  for (int i = 0; list && i < list->count; ++i) {
    const char16_t *a = list->entries[i].name, *b = name;
    while (*a && *a == *b) ++a, ++b;
    // Equal here means both names ended together, so a mere prefix does not match; case counts.
    // The result points into the static list and is not to be freed.
    if (*a == *b) return &list->entries[i];
  }
  return nullptr;
}

}  // namespace hlcs::core
