// hlcs printer add|list|remove|repair|connect|disconnect|rename - installs, lists, removes, repairs and renames
// printers of the emulated machine and connects to those of its print servers, through the layer.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/spooler_test.h"
#include "host_root.h"
#include "model/model_parse.h"
#include "model/model_reader.h"
#include "model_compile.h"
#include "printer_install.h"
#include "record/session.h"
#include "storage/language.h"
#include "win/windows.h"

#ifndef HLCS_DEFAULT_MODULE_DIR
#define HLCS_DEFAULT_MODULE_DIR ""
#endif

using hlcs::tool::ErrorText;
using hlcs::tool::Narrow;
using hlcs::tool::Quoted;
using hlcs::tool::Wide;
using hlcs::tool::kExitFailed;
using hlcs::tool::kExitOk;

namespace {

constexpr char kCommand[] = "printer";

int UsageError(const std::string& message) { return hlcs::tool::UsageFailed(kCommand, message); }
int Failed(const std::string& message) { return hlcs::tool::Failed(kCommand, message); }

std::string ModuleFolder() {
  const char* modules = getenv("HLCS_MODULE_DIR");
  return modules && *modules ? modules : HLCS_DEFAULT_MODULE_DIR;
}

// FolderHolds - the host folder holds a file of that name (case ignored, as the machine finds it).
bool FolderHolds(const std::string& dir, const std::string& name) {
  bool found = false;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, name.c_str()) == 0) found = true;
    closedir(d);
  }
  return found;
}

// DriverLibraries - the libraries the driver loads besides its own modules that the model decides: the output
// library, and the resource library the model names in the driver's language.
std::vector<std::string> DriverLibraries(const std::string& modelBytes) {
  using namespace hlcs::core;
  std::vector<std::string> out = {Narrow(GetSessionTemplate()->modelInfo->Text(ModelSlot::OutputLibraryName))};
  auto ctx = ParseModelBytes(modelBytes.data(), modelBytes.size());
  if (!ctx || !ctx->uiResDllName) return out;
  // The two letters before the name's extension become the language code, which follows the help file's name.
  std::u16string resource = *ctx->uiResDllName;
  const size_t dot = resource.find_last_of(u'.');
  std::u16string help;
  Wide(hlcs::install::HelpFileName(), &help);
  const char16_t* code = GetLanguageCodeOfFileName(nullptr, help.c_str());
  if (dot == std::u16string::npos || dot < 2 || !code[0] || !code[1]) return out;
  resource[dot - 2] = code[0];
  resource[dot - 1] = code[1];
  out.push_back(Narrow(resource.c_str()));
  return out;
}

// MissingLibrary - the first library the driver loads that the module folder lacks; "" when none is missing.
std::string MissingLibrary(const std::string& modules, const std::string& modelBytes) {
  for (const std::string& library : DriverLibraries(modelBytes))
    if (!FolderHolds(modules, library)) return library;
  return {};
}

std::string IncompleteFolderText(const std::string& modules, const std::string& file) {
  return "the module folder " + modules + " lacks " + file +
         ", a library the driver loads (build the target 'driver', or set HLCS_MODULE_DIR to a complete folder)";
}

// InstallErrorText - why installing or repairing failed, from the installer's code and detail. A copy that failed
// names its file, with the error of the write or rename that failed.
std::string InstallErrorText(DWORD rc, const std::string& detail, const std::string& modules) {
  switch (rc) {
    case ERROR_FILE_EXISTS:
    case ERROR_BAD_PATHNAME: return detail;
    case ERROR_FILE_TOO_LARGE: return detail + " is larger than " + hlcs::tool::SizeText(hlcs::install::kMaxInstalledFileBytes);
    case ERROR_MOD_NOT_FOUND: return detail.empty() ? ErrorText(rc) : IncompleteFolderText(modules, detail);
    case ERROR_WRITE_FAULT: return detail.empty() ? ErrorText(rc) : "cannot write " + detail;
    default: return detail.empty() ? ErrorText(rc) : "cannot write " + detail + ": " + ErrorText(rc);
  }
}

int Add(int argc, char** argv) {
  const char* name = nullptr;
  const char* model = nullptr;
  const char* port = nullptr;
  const char* server = nullptr;
  for (int i = 0; i < argc; ++i) {
    if (strcmp(argv[i], "--model") == 0 || strcmp(argv[i], "--port") == 0) {
      // An empty --port names no file (a printer without --port gets its default port).
      if (i + 1 >= argc || (argv[i][2] == 'p' && !argv[i + 1][0]))
        return UsageError(std::string(argv[i]) + " needs a file");
      (argv[i][2] == 'm' ? model : port) = argv[i + 1];
      ++i;
    } else if (strcmp(argv[i], "--server") == 0) {
      if (i + 1 >= argc) return UsageError("--server needs a server name");
      server = argv[++i];
      if (server[0] == '\\' && server[1] == '\\') server += 2;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return UsageError("unknown option " + Quoted(argv[i]));
    } else if (!name) {
      name = argv[i];
    } else {
      return UsageError("unexpected argument " + Quoted(argv[i]));
    }
  }
  if (!name) return UsageError("add needs a printer name");
  if (std::string problem = hlcs::tool::PrinterNameProblem(name, true); !problem.empty()) return UsageError(problem);
  if ((model && !hlcs::tool::IsUtf8(model)) || (port && !hlcs::tool::IsUtf8(port)) ||
      (server && !hlcs::tool::IsUtf8(server)))
    return UsageError("a file name is not valid UTF-8");
  // Without --model the bundled sample printer is installed.
  const std::string sample = std::string(HLCS_DEFAULT_SAMPLES_DIR) + "/models/TV15C170.dat";
  if (!model) model = sample.c_str();
  // A model that does not compile, and a module folder without every library the driver loads, are refused
  // before anything is installed.
  struct stat st;
  if (stat(model, &st) != 0) return Failed("model file " + std::string(model) + " not found");
  const std::string cannot = "cannot add printer " + Quoted(name) + ": ";
  std::vector<std::string> findings;
  std::string why = hlcs::tool::CompileModelForCheck(model, &findings);
  if (!why.empty()) return Failed(cannot + "model file " + why);
  std::string bytes;
  if (!hlcs::tool::ReadModelForCheck(model, &bytes, &why)) return Failed(cannot + why);
  const std::string modules = ModuleFolder();
  if (std::string missing = MissingLibrary(modules, bytes); !missing.empty())
    return Failed(cannot + IncompleteFolderText(modules, missing));
  if (!hlcs::tool::OpenRoot(true)) return kExitFailed;
  if (server && !HlcsPrintServerExists(server))
    return Failed("no server named " + Quoted(server) + " (hlcs server add " + server + " makes it)");
  std::string detail;
  DWORD rc = hlcs::install::InstallPrinter(name, model, port, modules.c_str(), &detail, server);
  if (rc != ERROR_SUCCESS) return Failed(cannot + InstallErrorText(rc, detail, modules));
  // What the installed model passed over or leaves unsaid, which its printer's sheets and jobs will show.
  for (const std::string& f : findings) fprintf(stderr, "hlcs printer: model file %s: %s\n", model, f.c_str());
  return kExitOk;
}

// DamagedText - the line for a printer whose store file is damaged: the file, and what removes it.
std::string DamagedText(const std::string& name) {
  std::string server, queue = name;
  if (name.size() > 2 && name[0] == '\\' && name[1] == '\\') {
    const size_t slash = name.find('\\', 2);
    server = name.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    queue = slash == std::string::npos ? "" : name.substr(slash + 1);
  }
  char path[4096] = {};
  const bool known = HlcsGetPrinterStoreFile(server.empty() ? nullptr : server.c_str(), queue.c_str(), path,
                                             sizeof path) > 0;
  return "printer " + Quoted(name) + " is damaged: its store file " + (known ? path : "in the spooler") +
         " is left as it is (hlcs printer " + (server.empty() ? "remove " : "disconnect ") + Quoted(name) +
         " removes it)";
}

int List(int argc, char** argv) {
  if (argc > 0) return UsageError("unexpected argument " + Quoted(argv[0]));
  // A machine that was never made has no printers: an empty list.
  const std::string root = hlcs::tool::RootPath();
  struct stat st;
  if (!root.empty() && stat(root.c_str(), &st) != 0 && errno == ENOENT) return kExitOk;
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  DWORD count = 0;
  std::vector<uint64_t> buf;
  if (!hlcs::install::EnumPrinterInfo2(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, &buf, &count))
    return Failed("cannot list printers: " + ErrorText(GetLastError()));
  // The good printers on standard output; each damaged one named on standard error.
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  int code = kExitOk;
  for (DWORD i = 0; i < count; ++i) {
    std::string name = Narrow(info[i].pPrinterName);
    if (info[i].Status & PRINTER_STATUS_ERROR) code = Failed(DamagedText(name));
    else printf("%s\n", name.c_str());
  }
  return code;
}

int Remove(int argc, char** argv) {
  std::u16string name;
  if (int rc = hlcs::tool::OnePrinterName(kCommand, "remove", argc, argv, &name); rc != kExitOk) return rc;
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, &defaults)) {
    DWORD rc = GetLastError();
    if (rc == ERROR_INVALID_PRINTER_NAME) return Failed("no printer named " + Quoted(argv[0]));
    return Failed("cannot remove printer " + Quoted(argv[0]) + ": " + ErrorText(rc));
  }
  BOOL ok = DeletePrinter(h);
  DWORD rc = GetLastError();
  ClosePrinter(h);
  if (!ok) return Failed("cannot remove printer " + Quoted(argv[0]) + ": " + ErrorText(rc));
  return kExitOk;
}

// Repair - the driver's files of an installed printer copied again from the module folder, for a printer added
// from a folder that lacked some.
int Repair(int argc, char** argv) {
  std::u16string name;
  if (int rc = hlcs::tool::OnePrinterName(kCommand, "repair", argc, argv, &name); rc != kExitOk) return rc;
  if (!hlcs::tool::OpenRoot(false)) return kExitFailed;
  const std::string cannot = "cannot repair printer " + Quoted(argv[0]) + ": ";
  const std::string modules = ModuleFolder();
  // The installed model decides which libraries the module folder must hold.
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return Failed(hlcs::tool::PrinterOpenText(argv[0], GetLastError()));
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<uint64_t> info(needed / 8 + 1);
  const BOOL got = GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed);
  const DWORD driverError = GetLastError();
  ClosePrinter(h);
  if (!got) return Failed(cannot + ErrorText(driverError));
  std::string model;
  if (const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data()); driver->pDataFile) {
    HANDLE file = CreateFileW(driver->pDataFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    char chunk[65536];
    DWORD read = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
      model.append(chunk, read);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  if (std::string missing = MissingLibrary(modules, model); !missing.empty())
    return Failed(cannot + IncompleteFolderText(modules, missing));
  std::string detail;
  int placed = 0;
  const DWORD rc = hlcs::install::RepairPrinterDriver(argv[0], modules.c_str(), &detail, &placed);
  if (rc == ERROR_NOT_SUPPORTED)
    return Failed(cannot + "a printer of a print server is repaired by removing it and adding it again");
  if (rc == ERROR_FILE_NOT_FOUND && !detail.empty())
    return Failed(cannot + "its model file " + detail + " is gone (remove the printer and add it again)");
  if (rc != ERROR_SUCCESS) return Failed(cannot + InstallErrorText(rc, detail, modules));
  if (placed > 0) printf("printer %s: %d of its driver's files installed again\n", Quoted(argv[0]).c_str(), placed);
  else printf("printer %s: its driver's files are whole\n", Quoted(argv[0]).c_str());
  return kExitOk;
}

}  // namespace

int PrinterConnect(int argc, char** argv, bool connect);
int PrinterRename(int argc, char** argv);
int PrinterShow(int argc, char** argv);

// RunPrinterCommand - argv[0] is "printer".
int RunPrinterCommand(int argc, char** argv) {
  if (argc < 2) return UsageError("missing subcommand: add, list, remove, repair, connect, disconnect, rename or show");
  const char* sub = argv[1];
  if (strcmp(sub, "add") == 0) return Add(argc - 2, argv + 2);
  if (strcmp(sub, "list") == 0) return List(argc - 2, argv + 2);
  if (strcmp(sub, "remove") == 0) return Remove(argc - 2, argv + 2);
  if (strcmp(sub, "repair") == 0) return Repair(argc - 2, argv + 2);
  if (strcmp(sub, "connect") == 0) return PrinterConnect(argc - 2, argv + 2, true);
  if (strcmp(sub, "disconnect") == 0) return PrinterConnect(argc - 2, argv + 2, false);
  if (strcmp(sub, "rename") == 0) return PrinterRename(argc - 2, argv + 2);
  if (strcmp(sub, "show") == 0) return PrinterShow(argc - 2, argv + 2);
  return UsageError("unknown subcommand " + Quoted(sub));
}
