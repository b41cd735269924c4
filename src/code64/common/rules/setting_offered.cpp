// Whether the printer model offers a setting.
#include "rules/setting_offered.h"

#include "model/model_parse.h"
#include "rules/model_lookup.h"

namespace hlcs::core {

int IsSettingOffered(SettingsSession* s, uint32_t id) {
  if (!s || !s->modelImage) return 0;
  ModelItemRef item = GetEffectiveItemNode(s, id);
  return item && !(ItemTypeFlags(item) & kTypeUnknownFlag) ? 1 : 0;
}

}  // namespace hlcs::core
