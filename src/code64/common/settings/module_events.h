// The names of the rule-module events and commands (settings/tables/module_events.def).
#pragma once

#include <cstdint>

namespace hlcs::core {

namespace ModuleEvent {
enum Id : int {
#define MODULE_EVENT(number, ident) ident = number,
#include "settings/tables/module_events.def"
};
}  // namespace ModuleEvent

namespace ModuleCommand {
enum Id : uint16_t {
#define MODULE_COMMAND(number, ident) ident = number,
#include "settings/tables/module_events.def"
};
}  // namespace ModuleCommand

}  // namespace hlcs::core
