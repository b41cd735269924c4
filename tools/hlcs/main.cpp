// hlcs - the host command: installs printers into the emulated machine and drives the driver.
#include <cstdio>
#include <cstring>

#include "host_root.h"

// Every command's entry point, declared from the command table.
#define HLCS_COMMAND(name, function, usage) int function(int argc, char** argv);
#include "commands.def"
#undef HLCS_COMMAND

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

constexpr Command kCommands[] = {
#define HLCS_COMMAND(name, function, usage) {name, function, usage},
#include "commands.def"
#undef HLCS_COMMAND
};

void Usage(FILE* out) {
  fputs("usage: hlcs COMMAND [ARGS]\n\ncommands:\n", out);
  for (const auto& c : kCommands) fputs(c.usage, out);
  fputs(
      "\n"
      "The emulated machine lives in $HLCS_SYSROOT (default: $HOME/.local/share/hlcs/root).\n"
      "Exit codes: 0 success, 1 the command failed, 2 bad usage.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return hlcs::tool::kExitUsage;
  }
  if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    Usage(stdout);
    return hlcs::tool::kExitOk;
  }
  for (const auto& c : kCommands)
    if (strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  fprintf(stderr, "hlcs: unknown command '%s' (see hlcs --help)\n", argv[1]);
  return hlcs::tool::kExitUsage;
}
