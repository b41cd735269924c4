// hlcs printer add|list|remove|connect|disconnect|rename - installs, lists, removes and renames printers of the
// emulated machine and connects to those of its print servers, through the layer.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/spooler_test.h"
#include "host_root.h"
#include "model_compile.h"
#include "printer_install.h"
#include "win/windows.h"

#ifndef HLCS_DEFAULT_MODULE_DIR
#define HLCS_DEFAULT_MODULE_DIR ""
#endif

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;
using hlcs::tool::kExitUsage;

namespace {

int UsageError(const char* message) {
  fprintf(stderr, "hlcs printer: %s (see hlcs --help)\n", message);
  return kExitUsage;
}

int Add(int argc, char** argv) {
  const char* name = nullptr;
  const char* model = nullptr;
  const char* port = nullptr;
  const char* server = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--model") == 0 || strcmp(argv[i], "--port") == 0) {
      if (i + 1 >= argc) return UsageError((std::string(argv[i]) + " needs a file").c_str());
      (argv[i][2] == 'm' ? model : port) = argv[i + 1];
      ++i;
    } else if (strcmp(argv[i], "--server") == 0) {
      if (i + 1 >= argc) return UsageError("--server needs a server name");
      server = argv[++i];
      if (server[0] == '\\' && server[1] == '\\') server += 2;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return UsageError((std::string("unknown option '") + argv[i] + "'").c_str());
    } else if (!name) {
      name = argv[i];
    } else {
      return UsageError((std::string("unexpected argument '") + argv[i] + "'").c_str());
    }
  }
  if (!name) return UsageError("add needs a printer name");
  if (!hlcs::tool::IsUtf8(name)) return UsageError("the printer name is not valid UTF-8");
  if ((model && !hlcs::tool::IsUtf8(model)) || (port && !hlcs::tool::IsUtf8(port)) ||
      (server && !hlcs::tool::IsUtf8(server)))
    return UsageError("a file name is not valid UTF-8");
  // Without --model the bundled sample printer is installed.
  const std::string sample = std::string(HLCS_DEFAULT_SAMPLES_DIR) + "/models/TV15C170.dat";
  if (!model) model = sample.c_str();
  // A model that does not compile is refused before anything is installed.
  struct stat st;
  if (stat(model, &st) != 0) {
    fprintf(stderr, "hlcs: model file %s not found\n", model);
    return kExitFailed;
  }
  std::vector<std::string> findings;
  std::string why = hlcs::tool::CompileModelForCheck(model, &findings);
  if (!why.empty()) {
    fprintf(stderr, "hlcs: cannot add printer '%s': model file %s\n", name, why.c_str());
    return kExitFailed;
  }
  if (!hlcs::tool::OpenRoot(true)) return kExitFailed;
  const char* modules = getenv("HLCS_MODULE_DIR");
  if (!modules || !*modules) modules = HLCS_DEFAULT_MODULE_DIR;
  if (server && !HlcsPrintServerExists(server)) {
    fprintf(stderr, "hlcs: no server named '%s' (hlcs server add %s makes it)\n", server, server);
    return kExitFailed;
  }
  std::string detail;
  DWORD rc = hlcs::install::InstallPrinter(name, model, port, modules, &detail, server);
  if (rc != ERROR_SUCCESS) {
    std::string text = ErrorText(rc);
    if (rc == ERROR_FILE_EXISTS)
      text = "printer '" + detail + "' uses a different model file named " + std::filesystem::path(model).filename().string();
    else if (rc == ERROR_FILE_TOO_LARGE)
      text = detail + " is larger than " + hlcs::tool::SizeText(hlcs::install::kMaxInstalledFileBytes);
    fprintf(stderr, "hlcs: cannot add printer '%s': %s\n", name, text.c_str());
    return kExitFailed;
  }
  // What the installed model passed over or leaves unsaid, which its printer's sheets and jobs will show.
  for (const std::string& f : findings) fprintf(stderr, "hlcs: model file %s: %s\n", model, f.c_str());
  return kExitOk;
}

int List(int argc, char** argv) {
  if (argc > 0) return UsageError((std::string("unexpected argument '") + argv[0] + "'").c_str());
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  DWORD count = 0;
  std::vector<uint64_t> buf;
  if (!hlcs::install::EnumPrinterInfo2(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, &buf, &count)) {
    fprintf(stderr, "hlcs: cannot list printers: %s\n", ErrorText(GetLastError()).c_str());
    return kExitFailed;
  }
  // The good printers on standard output; each damaged one named on standard error.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  int code = kExitOk;
  for (DWORD i = 0; i < count; ++i) {
    std::string name = Narrow(info[i].pPrinterName);
    if (info[i].Status & PRINTER_STATUS_ERROR) {
      fprintf(stderr, "hlcs: printer '%s' is damaged: its file in %s/spooler is left as it is (printer remove '%s' "
              "removes it)\n", name.c_str(), HlcsGetSysRoot(), name.c_str());
      code = kExitFailed;
    } else {
      printf("%s\n", name.c_str());
    }
  }
  return code;
}

int Remove(int argc, char** argv) {
  if (argc < 1) return UsageError("remove needs a printer name");
  if (argc > 1) return UsageError((std::string("unexpected argument '") + argv[1] + "'").c_str());
  if (argv[0][0] == '-') return UsageError((std::string("unknown option '") + argv[0] + "'").c_str());
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  std::u16string name;
  if (!Wide(argv[0], &name)) return UsageError("the printer name is not valid UTF-8");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) fprintf(stderr, "hlcs: no printer named '%s'\n", argv[0]);
    else fprintf(stderr, "hlcs: cannot remove printer '%s': %s\n", argv[0], ErrorText(rc).c_str());
    return kExitFailed;
  }
  BOOL ok = DeletePrinter(h);
  DWORD rc = GetLastError();
  ClosePrinter(h);
  if (!ok) {
    fprintf(stderr, "hlcs: cannot remove printer '%s': %s\n", argv[0], ErrorText(rc).c_str());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int PrinterConnect(int argc, char** argv, bool connect);
int PrinterRename(int argc, char** argv);
int PrinterShow(int argc, char** argv);

// RunPrinterCommand - argv[0] is "printer".
int RunPrinterCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("missing subcommand: add, list, remove, connect, disconnect, rename or show");
  const char* sub = argv[1];
  if (strcmp(sub, "add") == 0) return Add(argc - 2, argv + 2);
  if (strcmp(sub, "list") == 0) return List(argc - 2, argv + 2);
  if (strcmp(sub, "remove") == 0) return Remove(argc - 2, argv + 2);
  if (strcmp(sub, "connect") == 0) return PrinterConnect(argc - 2, argv + 2, true);
  if (strcmp(sub, "disconnect") == 0) return PrinterConnect(argc - 2, argv + 2, false);
  if (strcmp(sub, "rename") == 0) return PrinterRename(argc - 2, argv + 2);
  if (strcmp(sub, "show") == 0) return PrinterShow(argc - 2, argv + 2);
  return UsageError((std::string("unknown subcommand '") + sub + "'").c_str());
}
