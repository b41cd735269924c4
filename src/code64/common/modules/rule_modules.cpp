// The session's option-rule module list and its walks, the build and model feature tests.
#include "modules/rule_modules.h"

#include <cstring>

#include "base/memory.h"
#include "modules/chapter_module.h"
#include "modules/rule_module_table.h"
#include "record/variant.h"
#include "storage/user_lists.h"

namespace hlcs::core {

namespace {

// The services the layers below call through the session.
constexpr ModuleServices kModuleServices = {.judgeHook = RuleModuleJudgeHook};

RuleModuleList* ListOf(const SettingsSession* s) {
  return s && s->work ? s->work->ruleModules : nullptr;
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
  s->work->moduleServices = &kModuleServices;
  ReleaseChapterList(s);
  ManagePresetCache(s, nullptr, kPresetForget);
  auto* list = static_cast<RuleModuleList*>(AllocZero(sizeof(RuleModuleList)));
  if (!list) return;
  int count = 0;
  const RuleModule* table =
      CurrentVariant().ruleModuleTable ? CurrentVariant().ruleModuleTable(&count) : GetRuleModuleTable(&count);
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
  ManagePresetCache(s, nullptr, kPresetFree);
  if (!list) return;
  NotifyModules(s, ModuleEvent::Release, nullptr);
  FreeList(list);
  s->work->ruleModules = nullptr;
}

}  // namespace hlcs::core
