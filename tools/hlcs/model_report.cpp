// The report of a model check: what a parse passed over, what the model leaves unsaid, by statement line.
#include "model_report.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "model/model_items.h"
#include "model/model_parse.h"
#include "model/model_tables.h"
#include "record/setting_ids.h"
#include "record/symbols.h"
#include "rules/model_queries.h"

namespace hlcs::tool {
namespace {

using namespace hlcs::core;

// The command groups the graphics library writes into every job: the job start, the page start and end.
constexpr struct {
  int slot;
  const char* name;
} kJobGroups[] = {{0, "JobStart"}, {3, "PageStart"}, {4, "PageEnd"}};

constexpr uint16_t kNoStyle = 0xffff;  // an alert field that names no listed style

// SlotItem - the item that serves a setting, as the packed image names it: the first base item of the setting in
// file order (a variant or an Identity item repeating it on another page does not take its place), else the slot's.
const ModelItem* SlotItem(const ModelParseContext& ctx, unsigned settingId) {
  for (const auto& item : ctx.items)
    if (item->settingId == settingId && item->variant == 0 && !(item->typeFlags & kTypeIdentity)) return item.get();
  const int slot = SlotIndex(settingId);
  return slot >= 0 && static_cast<size_t>(slot) < ctx.slots.size() ? ctx.slots[slot] : nullptr;
}

const ModelItem* ItemOfKey(const ModelParseContext& ctx, uint16_t key) {
  auto it = ctx.itemByKey.find(key);
  return it == ctx.itemByKey.end() ? nullptr : it->second;
}

// RuleName - the name of a numbered rule block (table 0 Judge ... 5 Alert), else its kind and number.
std::string RuleName(const ModelParseContext& ctx, int table, int32_t number, const char* kind) {
  for (const RuleSymbol& symbol : ctx.ruleSymbols[table])
    if (symbol.number == number) return symbol.name;
  return std::string(kind) + " " + std::to_string(number);
}

const char* StyleName(const NameTableRow* table, uint16_t value) {
  for (const NameTableRow* row = table; row->name; ++row)
    if (static_cast<uint16_t>(row->value) == value) return row->name;
  return nullptr;
}

// --- Page geometry ------------------------------------------------------------------------------------------

// ValuesOfItem - the values a condition on the item can meet: its options, or both values of a switch.
std::set<uint16_t> ValuesOfItem(const ModelItem* item) {
  std::set<uint16_t> values;
  if (!item || !item->data) return values;
  if (IsListType(item->typeFlags)) {
    for (const ItemOption& o : item->data->options) values.insert(o.value);
  } else if (UiTypeOf(item->typeFlags) == kTypeBoolean) {
    values = {0, 1};
  }
  return values;
}

// HasGeometry - whether a row of the paper matches at the resolution whatever the other settings are: a row
// without a condition, or conditioned rows of one item that cover every value of it. Any orientation will
// do: a row of the other orientation is used turned.
bool HasGeometry(const ModelParseContext& ctx, const ItemOption& paper, const uint16_t* resolution) {
  std::map<uint16_t, std::set<uint16_t>> conditioned;
  for (const PrintableAreaRow& row : paper.rows) {
    if (resolution && row.resolution != *resolution) continue;
    if (row.conditionKey == 0) return true;
    conditioned[row.conditionKey].insert(row.conditionValue);
  }
  for (const auto& [key, met] : conditioned) {
    const std::set<uint16_t> all = ValuesOfItem(ItemOfKey(ctx, key));
    if (!all.empty() && std::includes(met.begin(), met.end(), all.begin(), all.end())) return true;
  }
  return false;
}

void CheckPageGeometry(const ModelParseContext& ctx, ModelReport* report) {
  const ModelItem* paper = SlotItem(ctx, Setting::dmPaperSize);
  if (!paper || !paper->data || UiTypeOf(paper->typeFlags) != kTypePickPage) return;
  std::vector<uint16_t> resolutions;
  const ModelItem* resolution = SlotItem(ctx, Setting::pdmDstResolutionW);
  if (resolution && resolution->data && IsListType(resolution->typeFlags))
    for (const ItemOption& o : resolution->data->options) resolutions.push_back(o.value);
  const std::string item = std::string("*") + ModelKeySymbol(paper->keyword) + " ";
  for (const ItemOption& option : paper->data->options) {
    // A custom or user size takes its extent from the size the user gives.
    const ValueName* name = FindValueNameByCode(Setting::dmPaperSize, option.value);
    if (name && IsCustomOrUserPaperCode(static_cast<uint32_t>(name->stored))) continue;
    const std::string what = item + ModelValueSymbol(Setting::dmPaperSize, option.value);
    auto gap = [&](const std::string& at) {
      ++report->withoutGeometry;
      report->findings.push_back({option.line, false, false,
                                  what + at + ": no printable-area row (*PageValue), so its pages keep the page "
                                              "geometry set before them"});
    };
    if (resolutions.empty()) {
      ++report->papersAtResolutions;
      if (!HasGeometry(ctx, option, nullptr)) gap("");
      continue;
    }
    for (uint16_t r : resolutions) {
      ++report->papersAtResolutions;
      if (!HasGeometry(ctx, option, &r)) gap(std::string(" at ") + ModelValueSymbol(Setting::pdmDstResolutionW, r));
    }
  }
}

// --- Items the job header names -----------------------------------------------------------------------------

// HasOutputItem - whether the header writer finds an item for a GroupType entry: one of that key and variant,
// or an Identity item of the key, and a setting to read its value from.
bool HasOutputItem(const ModelParseContext& ctx, uint16_t key, int16_t variant) {
  const KeyName* k = FindKeyEntryByKey(key);
  if (!k || k->settingId == 0) return false;
  for (const auto& item : ctx.items)
    if (item->keyword == key && (item->variant == static_cast<uint16_t>(variant) || (item->typeFlags & kTypeIdentity)))
      return true;
  return false;
}

// Listed - the names, each after `what`, joined by "; and ".
std::string Listed(const std::string& what, const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i ? "; and " : "") + what + names[i];
  return text;
}

// AndWhen - the jobs of `when` ("" for every job) narrowed to those where a Judge holds or does not hold.
std::string AndWhen(const ModelParseContext& ctx, const std::string& when, uint32_t judge, bool holds) {
  return (when.empty() ? "where " : when + " and ") + RuleName(ctx, 0, static_cast<int32_t>(judge), "Judge") +
         (holds ? " holds" : " does not hold");
}

struct HeaderWalk {
  const ModelParseContext& ctx;
  ModelReport* report;
  const char* group;
  uint32_t line;
  std::vector<std::string> everyJob;  // the missing items every job needs

  void Missing(const CommandNode& node, const std::string& when) {
    std::string name = ModelKeySymbol(node.key);
    if (node.variant) name += " " + std::to_string(node.variant);
    const std::string where = std::string("*CommandGroup ") + group + " (line " + std::to_string(line) + ")";
    if (when.empty()) {
      everyJob.push_back(name + " for its " + where);
    } else {
      report->findings.push_back({line, false, false,
                                  std::string("*CommandGroup ") + group + ": jobs " + when + " need the item " + name +
                                      ", which the model lacks: the driver cancels them"});
    }
  }

  // Walk - the entries of a list run under the condition `when` ("" for every job).
  void Walk(const std::vector<CommandNode>& list, const std::string& when) {
    for (const CommandNode& node : list) {
      if (node.kind == 1 && !HasOutputItem(ctx, node.key, node.variant)) Missing(node, when);
      if (node.kind != 3 || !node.nested) continue;
      const CommandBlock& block = *node.nested;
      if (block.judge == 0) {
        Walk(block.thenList, when);
        continue;
      }
      Walk(block.thenList, AndWhen(ctx, when, block.judge, true));
      Walk(block.elseList, AndWhen(ctx, when, block.judge, false));
    }
  }
};

const char* GroupName(int slot) {
  static constexpr const char* kNames[] = {"JobStart", "JobEnd", "DocReset", "PageStart", "PageEnd"};
  return slot >= 0 && slot < static_cast<int>(std::size(kNames)) ? kNames[slot] : "?";
}

// ReportDroppedEntries - each GroupType entry whose key is no key symbol, which the parse left out: a finding at its
// group's statement, and in unknownEntries those that every job writes.
void ReportDroppedEntries(const ModelParseContext& ctx, ModelReport* report) {
  std::vector<std::string> everyJob;
  for (const DroppedGroupEntry& e : ctx.droppedGroupEntries) {
    std::string when;
    for (const CommandCondition& c : e.conditions) when = AndWhen(ctx, when, c.judge, !c.otherwise);
    const char* group = GroupName(e.slot);
    const bool jobGroup = std::any_of(std::begin(kJobGroups), std::end(kJobGroups),
                                      [&](const auto& g) { return g.slot == e.slot; });
    const std::string effect = !jobGroup       ? "it is left out"
                               : when.empty() ? "every job goes without it"
                                              : "jobs " + when + " go without it";
    report->findings.push_back({e.line, false, true,
                                std::string("*CommandGroup ") + group + ": the entry GroupType " + e.key +
                                    " names no item (no key of that name): " + effect});
    if (jobGroup && when.empty())
      everyJob.push_back(e.key + " of its *CommandGroup " + group + " (line " + std::to_string(e.line) + ")");
  }
  if (everyJob.empty()) return;
  report->unknownEntries = "every job would go without " + Listed("the entry GroupType ", everyJob) +
                           ", whose key names no item";
}

void CheckJobHeader(const ModelParseContext& ctx, ModelReport* report) {
  std::vector<std::string> everyJob;
  for (const auto& g : kJobGroups) {
    const CommandBlock* block = ctx.commandGroups[g.slot].get();
    if (!block) continue;
    HeaderWalk walk{ctx, report, g.name, ctx.commandGroupLines[g.slot], {}};
    walk.Walk(block->thenList, "");
    everyJob.insert(everyJob.end(), walk.everyJob.begin(), walk.everyJob.end());
  }
  if (everyJob.empty()) return;
  report->noJob = "every job needs " + Listed("the item ", everyJob) + ", which the model lacks";
}

// --- Alerts ---------------------------------------------------------------------------------------------------

const char* ButtonsOfMode(uint16_t mode) {
  switch (mode) {
    case 0: return "OK";
    case 1: return "OK and Cancel";
    case 2: return "Abort, Retry and Ignore";
    case 3: return "Yes, No and Cancel";
    default: return "no defined buttons";
  }
}

void NoteAlertButtons(const ModelParseContext& ctx, ModelReport* report) {
  for (const auto& block : ctx.alerts) {
    for (const AlertEntry& e : block.entries) {
      const char* buttons = StyleName(kAlertButtonTable, e.buttons);
      if (e.buttons == kNoStyle || !buttons) continue;
      const char* mode = StyleName(kAlertModeTable, e.mode);
      report->findings.push_back(
          {block.line, true, false,
           "*Alert " + RuleName(ctx, 5, block.number, "Alert") + ": its buttons field (" + buttons +
               ") does not choose the box's buttons; its mode does (" + (mode ? mode : "not a mode name") +
               ": " + ButtonsOfMode(e.mode) + ")"});
    }
  }
}

// --- Sheet controls ---------------------------------------------------------------------------------------------

// The pages of the document and device sheets.
constexpr uint16_t kSheetPages = 0x1 | 0x2;

// The control kinds that show a setting for the user to choose or type: check boxes, radio buttons, the list and
// combo kinds, the edits, the sliders and the device options' tray list. A spin follows its edit.
enum SettingKind : uint16_t {
  kCheckBox = 22, kRadioButton = 41, kListBox = 42, kComboBox = 43, kOwnerList = 47, kOwnerCombo = 48,
  kCheckList = 49, kPresetList = 50, kEdit = 61, kTextEdit = 62, kUnitEdit = 63, kScrollBar = 82,
  kInvertedScrollBar = 84, kTrackbar = 85, kTrayList = 105
};
constexpr uint16_t kSettingKinds[] = {kCheckBox, kRadioButton, kListBox, kComboBox, kOwnerList, kOwnerCombo, kCheckList,
                                      kPresetList, kEdit, kTextEdit, kUnitEdit, kScrollBar, kInvertedScrollBar,
                                      kTrackbar, kTrayList};

// The controls that take another control's key, as the page engine binds them.
struct SharedBinding {
  uint16_t pageId, controlId, sourcePage, sourceControl;
};
constexpr SharedBinding kSharedBindings[] = {
#define SHARED_BINDING(page, control, sourcePage, sourceControl) {page, control, sourcePage, sourceControl},
#include "ui64/engine/tables/shared_bindings.def"
#undef SHARED_BINDING
};

}  // namespace

uint16_t KeyOfControl(const UiPage& page, const UiControl& c) {
  for (const SharedBinding& b : kSharedBindings) {
    if (b.pageId != page.pageId || b.controlId != c.controlId) continue;
    for (const UiPage& source : kPageTemplate)
      for (int i = 0; source.pageId == b.sourcePage && i < source.controlCount; ++i)
        if (source.controls[i].controlId == b.sourceControl) return source.controls[i].key;
  }
  return c.key;
}

namespace {

void ListUnboundControls(const ModelParseContext& ctx, ModelReport* report) {
  for (const UiPage& page : kPageTemplate) {
    if (!(page.flags & kSheetPages)) continue;
    std::set<uint16_t> listed;  // the buttons of a radio list share one key
    for (int i = 0; i < page.controlCount; ++i) {
      const UiControl& c = page.controls[i];
      const uint16_t key = KeyOfControl(page, c);
      const KeyName* k = FindKeyEntryByKey(key);
      if (!k || k->settingId == 0 || std::find(std::begin(kSettingKinds), std::end(kSettingKinds), c.kind) ==
                                         std::end(kSettingKinds))
        continue;
      const ModelItem* item = ItemOfKey(ctx, key);
      if (item && !(item->typeFlags & kTypeUnknownFlag)) continue;
      if (!listed.insert(key).second) continue;
      report->unboundControls.push_back(std::string(page.symbol) + " control " + std::to_string(c.controlId) + " " +
                                        ModelKeySymbol(key) + " (setting " + std::to_string(k->settingId) + "): " +
                                        (item ? "not offered" : "no item"));
    }
  }
}

}  // namespace

const char* ModelKeySymbol(uint16_t key) {
  const KeyName* k = FindKeyEntryByKey(key);
  return k && k->symbol ? k->symbol : "?";
}

const char* ModelValueSymbol(uint16_t settingId, uint16_t code) {
  const ValueName* v = FindValueNameByCode(settingId, code);
  return v && v->symbol ? v->symbol : "?";
}

ModelReport ReportModel(const ModelParseContext& ctx) {
  ModelReport report;
  for (const PassedOver& p : ctx.stats.passedOver) report.findings.push_back({p.line, false, true, p.what});
  if (ctx.stats.passedOver.size() >= kMaxPassedOver) {
    const uint32_t last = ctx.stats.passedOver.back().line;
    report.findings.push_back({last, false, true, "and further statements passed over (the first " +
                                                      std::to_string(kMaxPassedOver) + " are listed)"});
  }
  report.passedOver = ctx.stats.passedOverCount + ctx.droppedGroupEntries.size();
  CheckPageGeometry(ctx, &report);
  CheckJobHeader(ctx, &report);
  ReportDroppedEntries(ctx, &report);
  NoteAlertButtons(ctx, &report);
  ListUnboundControls(ctx, &report);
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const ModelFinding& a, const ModelFinding& b) { return a.line < b.line; });
  return report;
}

}  // namespace hlcs::tool
