// Benchmarks of the option rules: every condition of the sample model against the current settings, and one
// setting change with its alert search and its assignments; reported per condition and per change.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "model/model_cache.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "record/value_codes.h"
#include "rules/model_conditions.h"
#include "session/session_open.h"
#include "bench_support.h"
#include "sysroot_fixture.h"

namespace {

using namespace hlcs;
using namespace hlcs::core;

using bench::Sample;
using SampleSession = bench::ModelSession;

uint32_t SettingOf(const char* key) {
  const KeyName* k = FindKeyEntryByName(key);
  return k ? k->settingId : 0;
}
uint32_t CodeOf(const char* value) {
  const ValueName* v = FindValueNameBySymbol(value);
  return v ? v->code : 0;
}

// Every distinct condition program the sample's rows, option entries, alerts, answers and assignments use.
std::vector<JudgeProgram> UsedConditions(const SettingsSession* s) {
  std::set<JudgeProgram> found;
  auto add = [&](JudgeProgram p) {
    if (p) found.insert(p);
  };
  auto transacts = [&](const uint8_t* t) {
    for (; t; t = LoadRef(t)) add(LoadRef(t + 8));
  };
  const uint8_t* image = static_cast<const uint8_t*>(s->modelImage);
  for (const uint8_t* row = LoadRef(image + kHdrFirstExclusive); row; row = LoadRef(row)) {
    add(LoadRef(row + 8));
    add(LoadRef(row + 16));
    add(LoadRef(row + 56));
    for (const uint8_t* e = LoadRef(row + 24); e; e = LoadRef(e)) {
      add(LoadRef(e + 8));
      add(LoadRef(e + 16));
      add(LoadRef(e + 24));
    }
    for (const uint8_t* a = LoadRef(row + 32); a; a = LoadRef(a)) {
      add(LoadRef(a + 8));
      for (const uint8_t* answer = LoadRef(a + 24); answer; answer = LoadRef(answer)) transacts(LoadRef(answer + 16));
    }
    transacts(LoadRef(row + 40));
  }
  return {found.begin(), found.end()};
}

// The settings of a job that triggers some rules: A5, film, duplex and a stored job.
void TypicalSettings(SettingsSession* s) {
  SetSettingCode(s, SettingOf("KPD_IDC_PRESET_CHOICE_PAPERSIZE"), CodeOf("IDS_PAPERSIZE_A5"));
  SetSettingCode(s, SettingOf("KPD_IDC_PRESET_CHOICE_MEDIATYPE"), CodeOf("IDS_MEDIATYPE_TRANSPARENCY"));
  SetSettingCode(s, SettingOf("KPD_IDC_PRESET_CHOICE_PRINTTYPE"), CodeOf("IDS_PRINTTYPE_STORED"));
  SetSettingCode(s, SettingOf("KPD_IDC_EDIT_CHOICE_DUPLEX"), 1);
}

// Every compiled Judge of the sample: the packer writes the programs one after another at the start of the
// rule section, in statement order; the count comes from a parse of the same text.
std::vector<JudgeProgram> AllConditions(const SettingsSession* s) {
  std::string text = Sample();
  auto ctx = ParseModelBytes(text.data(), text.size());
  std::vector<JudgeProgram> programs;
  const uint8_t* image = static_cast<const uint8_t*>(s->modelImage);
  const uint8_t* p = image + kModelHeaderSize;
  const size_t size = Load32(image + kHdrImageSize);
  for (size_t i = 0; ctx && i < ctx->judges.size(); ++i) {
    uint32_t length = GetJudgeProgramLength(p, size - static_cast<size_t>(p - image));
    if (!length) break;
    programs.push_back(p);
    p += length;
  }
  return programs;
}

void BM_EvaluateEveryCondition(benchmark::State& state) {
  SampleSession m;
  if (!m.ok()) return state.SkipWithError("sample session not opened");
  TypicalSettings(m.s);
  std::vector<JudgeProgram> programs = AllConditions(m.s);
  for (JudgeProgram used : UsedConditions(m.s))
    if (std::find(programs.begin(), programs.end(), used) == programs.end())
      return state.SkipWithError("the rules use a program outside the Judge list");
  for (auto _ : state) {
    uint32_t holding = 0;
    for (JudgeProgram p : programs) holding += EvaluateCondition(m.s, p);
    benchmark::DoNotOptimize(holding);
  }
  state.counters["conditions"] = static_cast<double>(programs.size());
  state.counters["per_condition"] = benchmark::Counter(static_cast<double>(programs.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateEveryCondition);

// One change as the user interface makes it: staple on with A5 paper, its alert, then its assignments
// (which turn staple off again, so every iteration does the same work).
void BM_SettingChangeWithAlertsAndAssignments(benchmark::State& state) {
  SampleSession m;
  if (!m.ok()) return state.SkipWithError("sample session not opened");
  TypicalSettings(m.s);
  const uint32_t staple = SettingOf("KPD_IDC_FINISH_CHOICE_STAPLE");
  ModelItemRef item = GetItemNode(m.s, staple);
  if (!item) return state.SkipWithError("no staple item");
  for (auto _ : state) {
    SetSettingCode(m.s, staple, 1);
    uint16_t message = GetTriggeredAlert(m.s, item);
    uint16_t page = ApplyItemAssignments(m.s, item);
    benchmark::DoNotOptimize(message);
    benchmark::DoNotOptimize(page);
  }
  if (GetSettingCode(m.s, staple) != 0) state.SkipWithError("the assignments did not run");
  state.counters["per_change"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SettingChangeWithAlertsAndAssignments);

// The every-option deny test over a generated model of n items of eight options: every item's default marked,
// then every option of every item tested against its deny rule; beside a PPD of the same shape timed by
// bench/deny_rules_vs_ppd.sh.
void BM_MarkDefaultsAndTestEveryDeny(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SampleSession m(bench::RuleModel(n));
  if (!m.ok()) return state.SkipWithError("generated session not opened");
  struct Item {
    uint32_t id;
    ModelItemRef node;
    std::vector<uint32_t> codes;
  };
  std::set<int> keys;
  for (const KeyName* k : bench::RuleModelKeys(n)) keys.insert(k->key);
  std::vector<Item> items;
  for (ModelItemRef node = FirstModelItem(m.s); node; node = ItemNext(node)) {
    if (!keys.count(ItemKeyword(node))) continue;
    Item it{ItemSettingId(node), node, {}};
    for (const uint8_t* o = ItemOptions(node); o; o = LoadRef(o)) it.codes.push_back(Load16(o + 8));
    if (it.codes.size() != bench::RuleModelOptions().size()) return state.SkipWithError("an item lost options");
    items.push_back(std::move(it));
  }
  if (static_cast<int>(items.size()) != n) return state.SkipWithError("the model lost items");
  int denied = 0;
  for (auto _ : state) {
    for (const Item& it : items) SetSettingCode(m.s, it.id, static_cast<uint32_t>(GetItemDefault(m.s, it.id)));
    denied = 0;
    for (const Item& it : items)
      for (uint32_t code : it.codes) denied += IsItemOptionDenied(m.s, it.node, code);
    benchmark::DoNotOptimize(denied);
  }
  // With every item at its first option, the last option of an item is denied (where the setting keeps the code).
  if (denied == 0) state.SkipWithError("the deny rules did not hold as generated");
  state.counters["items"] = n;
  state.counters["denied"] = denied;
}
BENCHMARK(BM_MarkDefaultsAndTestEveryDeny)->Arg(450)->Unit(benchmark::kMicrosecond);

}  // namespace
