// hlcs server add - makes an emulated print server that printers can be added on and connected to.
#include <cstdio>
#include <cstring>
#include <string>

#include "hlcs/spooler_test.h"
#include "host_root.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;

namespace {

int UsageError(const std::string& message) {
  fprintf(stderr, "hlcs server: %s (see hlcs --help)\n", message.c_str());
  return kExitUsage;
}

}  // namespace

// RunServerCommand - argv[0] is "server".
int RunServerCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("missing subcommand: add");
  if (strcmp(argv[1], "add") != 0) return UsageError(std::string("unknown subcommand '") + argv[1] + "'");
  if (argc < 3) return UsageError("add needs a server name");
  if (argc > 3) return UsageError(std::string("unexpected argument '") + argv[3] + "'");
  const char* name = argv[2][0] == '\\' && argv[2][1] == '\\' ? argv[2] + 2 : argv[2];
  if (name[0] == '-') return UsageError(std::string("unknown option '") + name + "'");
  if (!hlcs::tool::IsUtf8(name)) return UsageError("the server name is not valid UTF-8");
  if (!hlcs::tool::OpenRoot(true)) return kExitFailed;
  const DWORD rc = HlcsAddPrintServer(name);
  if (rc == ERROR_ALREADY_EXISTS) {
    fprintf(stderr, "hlcs: server '%s' already exists\n", name);
    return kExitFailed;
  }
  if (rc != ERROR_SUCCESS) {
    fprintf(stderr, "hlcs: cannot add server '%s': %s\n", name,
            rc == ERROR_INVALID_NAME ? "a server name has 1 to 15 characters without \\, / or ,"
                                     : ErrorText(rc).c_str());
    return kExitFailed;
  }
  return kExitOk;
}
