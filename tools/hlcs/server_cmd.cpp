// hlcs server add - makes an emulated print server that printers can be added on and connected to.
#include <cstdio>
#include <cstring>
#include <string>

#include "hlcs/spooler_test.h"
#include "host_root.h"
#include "win/windows.h"

using hlcs::tool::ErrorText;
using hlcs::tool::Quoted;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

constexpr char kCommand[] = "server";

int UsageError(const std::string& message) { return hlcs::tool::UsageFailed(kCommand, message); }

}  // namespace

// RunServerCommand - argv[0] is "server".
int RunServerCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("missing subcommand: add");
  if (strcmp(argv[1], "add") != 0) return UsageError("unknown subcommand " + Quoted(argv[1]));
  if (argc < 3) return UsageError("add needs a server name");
  if (argc > 3) return UsageError("unexpected argument " + Quoted(argv[3]));
  const char* name = argv[2][0] == '\\' && argv[2][1] == '\\' ? argv[2] + 2 : argv[2];
  if (name[0] == '-') return UsageError("unknown option " + Quoted(name));
  if (!hlcs::tool::IsUtf8(name)) return UsageError("the server name is not valid UTF-8");
  std::u16string wide;
  hlcs::tool::Wide(name, &wide);
  if (wide.empty() || wide.size() > 15 || wide.find_first_of(u"\\/,") != std::u16string::npos)
    return UsageError("a server name has 1 to 15 characters without \\, / or ,");
  if (!hlcs::tool::OpenRoot(true)) return kExitFailed;
  const DWORD rc = HlcsAddPrintServer(name);
  if (rc == ERROR_ALREADY_EXISTS) return hlcs::tool::Failed(kCommand, "server " + Quoted(name) + " already exists");
  if (rc != ERROR_SUCCESS)
    return hlcs::tool::Failed(kCommand, "cannot add server " + Quoted(name) + ": " + ErrorText(rc));
  return kExitOk;
}
