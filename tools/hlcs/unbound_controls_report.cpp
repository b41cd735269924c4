// The controls of the sheets and their dialogs that stay unbound under a model.
#include "unbound_controls_report.h"

#include <set>

#include "model/model_parse.h"
#include "model_report.h"
#include "record/descriptor.h"
#include "record/symbols.h"
#include "ui64/engine/page_tables.h"
#include "ui64/engine/unbound_controls.h"

namespace hlcs::tool {

using namespace hlcs::core;

namespace {

// The setting a key binds, as the page engine finds it: a descriptor of that model key, else the key table's.
bool KeyNamesSetting(uint16_t key) {
  for (const SettingDescriptor& d : kSettingTable)
    if (d.key == key) return true;
  const KeyName* k = FindKeyEntryByKey(key);
  return k && k->settingId != 0;
}

const char* KindName(uint16_t kind) {
  switch (kind) {
    case ui::ControlKind::CheckBox: return "check box";
    case ui::ControlKind::OwnerCombo: return "list";
    default: return "edit";
  }
}

}  // namespace

std::vector<std::string> ListUnboundSheetControls(const ModelParseContext& ctx) {
  std::vector<std::string> lines;
  for (const UiPage& page : kPageTemplate) {
    std::set<uint16_t> listed;
    for (int i = 0; i < page.controlCount; ++i) {
      const UiControl& c = page.controls[i];
      const uint16_t key = KeyOfControl(page, c);
      if (!ui::ShowsUnavailableUnbound(page, c) || KeyNamesSetting(key) || ctx.itemByKey.count(key)) continue;
      if (!listed.insert(key).second) continue;
      lines.push_back(std::string(page.symbol) + " control " + std::to_string(c.controlId) + " " + ModelKeySymbol(key) +
                      " (" + KindName(c.kind) + ")");
    }
  }
  return lines;
}

}  // namespace hlcs::tool
