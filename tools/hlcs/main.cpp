// hlcs - the host command: installs printers into the emulated machine and drives the driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "hlcs/security_test.h"
#include "host_root.h"

#ifndef HLCS_VERSION
#define HLCS_VERSION "0"
#endif

// Every command's entry point, declared from the command table.
#define HLCS_COMMAND(name, function, usage) int function(int argc, char** argv);
#include "commands.def"
#undef HLCS_COMMAND

// The status command's options, one a line.
extern const char kStatusCommandHelp[];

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
      "  --help, COMMAND --help, COMMAND SUBCOMMAND --help  this text, or the lines of a command\n"
      "  --version                                     the host command's version\n"
      "\n"
      "The emulated machine lives in $HLCS_SYSROOT (default: $HOME/.local/share/hlcs/root).\n"
      "Exit codes: 0 success, 1 the command failed, 2 bad usage.\n",
      out);
}

bool IsHelp(const char* arg) { return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0; }

// CommandUsage - the usage entries of a command whose first line starts "  COMMAND WORD" (all of the command's
// entries when none does, or without a word). An entry is its first line and the more deeply indented lines after it.
std::string CommandUsage(const Command& c, const char* word) {
  std::string all = c.usage, chosen;
  const std::string start = std::string("  ") + c.name + " " + (word ? word : "");
  bool taking = false;
  for (size_t at = 0; at < all.size();) {
    const size_t end = all.find('\n', at);
    const std::string_view line(all.data() + at, (end == std::string::npos ? all.size() : end + 1) - at);
    const bool entryStart = line.size() > 2 && line[2] != ' ';
    if (entryStart) taking = word && line.substr(0, start.size()) == start &&
                             (line.size() == start.size() || line[start.size()] == ' ' || line[start.size()] == '\n');
    if (taking) chosen += line;
    at += line.size();
  }
  return chosen.empty() ? all : chosen;
}

int CommandHelp(const Command& c, int argc, char** argv) {
  fputs("usage:\n", stdout);
  if (strcmp(c.name, "status") == 0) {
    fputs(kStatusCommandHelp, stdout);
    return hlcs::tool::kExitOk;
  }
  const char* word = argc > 2 && argv[2][0] != '-' ? argv[2] : nullptr;
  fputs(CommandUsage(c, word).c_str(), stdout);
  return hlcs::tool::kExitOk;
}

// StartingMemory - whether the process has memory to run in at all: a command that runs out of memory fails with its
// one line, which needs the C++ runtime's reserve for the exception that says so. A process started with too little
// memory for that reserve (it takes it as it loads) has too little for a block of its size now.
bool StartingMemory() {
  constexpr size_t kRuntimeReserveBytes = size_t(80) << 10;
  void* block = malloc(kRuntimeReserveBytes);
  free(block);
  return block != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartingMemory()) {
    fputs("hlcs: out of memory\n", stderr);
    return hlcs::tool::kExitFailed;
  }
  if (argc < 2) {
    Usage(stderr);
    return hlcs::tool::kExitUsage;
  }
  if (IsHelp(argv[1])) {
    Usage(stdout);
    return hlcs::tool::kExitOk;
  }
  if (strcmp(argv[1], "--version") == 0) {
    printf("hlcs %s\n", HLCS_VERSION);
    return hlcs::tool::kExitOk;
  }
  // The user a command runs as names the user's folders: a name that is no single path component is refused before
  // anything is read or written.
  if (const char* user = getenv("HLCS_USER"); user && *user && !HlcsUserNameValid(user)) {
    fprintf(stderr,
            "hlcs: HLCS_USER %s is no user name: a user name is one path component (no \\ or /, not ending in a "
            "dot or a blank such as .., no < > : \" | ? * or control character)\n",
            hlcs::tool::Quoted(user).c_str());
    return hlcs::tool::kExitUsage;
  }
  // Whether the user is an administrator is said as "1" or "0": any other value is refused as well.
  if (const char* admin = getenv("HLCS_ADMIN"); admin && strcmp(admin, "1") != 0 && strcmp(admin, "0") != 0) {
    fprintf(stderr, "hlcs: HLCS_ADMIN %s is neither 1 (the user is an administrator) nor 0 (the user is not)\n",
            hlcs::tool::Quoted(admin).c_str());
    return hlcs::tool::kExitUsage;
  }
  for (const auto& c : kCommands) {
    if (strcmp(argv[1], c.name) != 0) continue;
    // --help anywhere among the arguments asks for the command's lines rather than running it.
    for (int i = 2; i < argc; ++i)
      if (IsHelp(argv[i])) return CommandHelp(c, argc, argv);
    // Memory that fails where a command does not look for it still ends the command with its one line.
    try {
      return c.run(argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
      fprintf(stderr, "hlcs %s: out of memory\n", c.name);
      return hlcs::tool::kExitFailed;
    }
  }
  fprintf(stderr, "hlcs: unknown command %s (see hlcs --help)\n", hlcs::tool::Quoted(argv[1]).c_str());
  return hlcs::tool::kExitUsage;
}
