// The session's list of option-rule modules: the event and command walks and the modules' services.
#include "record/module_list.h"

#include "record/session.h"

namespace hlcs::core {
namespace {

RuleModuleList* ListOf(const SettingsSession* s) {
  return s && s->work ? s->work->ruleModules : nullptr;
}

}  // namespace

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

int ModuleJudgeHook(const SettingsSession* s, uint32_t id) {
  const ModuleServices* services = s && s->work ? s->work->moduleServices : nullptr;
  return services && services->judgeHook ? services->judgeHook(s, id) : 0;
}

}  // namespace hlcs::core
