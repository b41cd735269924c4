// The session's option-rule module list and its walks, the build and model feature tests.
#include "settings/rule_modules.h"

#include <cstring>

#include "base/memory.h"
#include "settings/chapter_module.h"
#include "settings/module_events.h"
#include "settings/predicates.h"

namespace hlcs::core {

namespace {

RuleModuleList* ListOf(const SettingsSession* s) {
  return s && s->work ? static_cast<RuleModuleList*>(s->work->ruleModules) : nullptr;
}

void FreeList(RuleModuleList* list) {
  if (!list) return;
  if (list->rows)
    for (int i = 0; i < list->count; ++i) FreeMem(list->rows[i].data);
  FreeMem(list->rows);
  FreeMem(list);
}

}  // namespace

void InitRuleModules(SettingsSession* s) {
  if (!s || !s->work || s->work->ruleModules) return;
  ReleaseChapterList(s);
  // TODO: the preset cache is cleared here once it exists.
  auto* list = static_cast<RuleModuleList*>(AllocZero(sizeof(RuleModuleList)));
  if (!list) return;
  int count = 0;
  const RuleModule* table = GetRuleModuleTable(&count);
  list->rows = static_cast<RuleModule*>(AllocZero(sizeof(RuleModule) * static_cast<size_t>(count)));
  if (!list->rows) {
    FreeMem(list);
    return;
  }
  std::memcpy(list->rows, table, sizeof(RuleModule) * static_cast<size_t>(count));
  list->count = count;
  for (int i = 0; i < count; ++i) {
    list->rows[i].data = nullptr;
    if (list->rows[i].dataSize == 0) continue;
    list->rows[i].data = AllocZero(list->rows[i].dataSize);
    if (!list->rows[i].data) {
      FreeList(list);
      return;
    }
  }
  s->work->ruleModules = list;
  NotifyModules(s, ModuleEvent::SetUp, nullptr);
}

void FreeRuleModules(SettingsSession* s) {
  RuleModuleList* list = ListOf(s);
  ReleaseChapterList(s);
  // TODO: the preset cache is freed here once it exists.
  if (!list) return;
  NotifyModules(s, ModuleEvent::Release, nullptr);
  FreeList(list);
  s->work->ruleModules = nullptr;
}

int NotifyModules(SettingsSession* s, int event, void* parameter) {
  RuleModuleList* list = ListOf(s);
  if (!list || !list->rows) return 0;
  for (int i = 0; i < list->count; ++i) {
    const RuleModule& row = list->rows[i];
    if (row.event && row.event(s, event, parameter, row.data)) break;
  }
  return list->count;
}

int SendModuleCommand(SettingsSession* s, uint16_t command) {
  RuleModuleList* list = ListOf(s);
  if (!list || !list->rows) return 0;
  for (int i = 0; i < list->count; ++i) {
    const RuleModule& row = list->rows[i];
    if (row.command && row.command(s, command, row.data)) break;
  }
  return list->count;
}

// SendModuleEvent - raises an event whose parameter is one answer word, starting from the given answer.
intptr_t SendModuleEvent(const SettingsSession* s, int event, intptr_t answer) {
  intptr_t word = answer;
  NotifyModules(const_cast<SettingsSession*>(s), event, &word);
  return word;
}

}  // namespace hlcs::core
