// The session's list of option-rule modules and the walks over it: the table through which the layers below
// the modules reach them. The modules layer fills the list when a session is created.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// One option-rule module: its per-session data block and its handlers.
struct RuleModule {
  uint64_t dataSize;
  void* data;
  int (*command)(SettingsSession* s, uint16_t command, void* data);
  void* dialog;  // the user-interface library's page procedure slot; not called by the core
  int (*event)(SettingsSession* s, int event, void* parameter, void* data);
};

// The session's copy of the module rows, in table order.
struct RuleModuleList {
  RuleModule* rows;
  int32_t count;
};

// The services of the rule modules that the layers below call outside the walks.
struct ModuleServices {
  // The value of a module's condition pseudo-setting (wdmJudgeHookUcf00 to wdmJudgeHookUcf915).
  int (*judgeHook)(const SettingsSession* s, uint32_t id);
};

// NotifyModules - calls the event handlers in table order until one answers non-zero; answers the module count.
int NotifyModules(SettingsSession* s, int event, void* parameter);
// SendModuleCommand - the same walk over the command handlers; answers the module count.
int SendModuleCommand(SettingsSession* s, uint16_t command);
// SendModuleEvent - the rule modules' answer to an event whose parameter is one answer word (starting from answer).
intptr_t SendModuleEvent(const SettingsSession* s, int event, intptr_t answer);
// ModuleJudgeHook - the value of a module's condition pseudo-setting, through the session's module services;
// 0 for ids no module answers and for a session without modules.
int ModuleJudgeHook(const SettingsSession* s, uint32_t id);

}  // namespace hlcs::core
