// Driver installation: copies the model file, the deliverables and stand-ins into the driver folder and adds the printer.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hlcs/platform_test.h"
#include "hlcs/spooler_test.h"
#include "spooler/printer_handle.h"
#include "sysinfo/environment.h"
#include "win/kernel.h"

namespace hlcs::spl {
namespace {

// The deliverables by role; their Windows file names are their names in the module folder.
constexpr char kDriverFile[] = "hlcsgr.dll";
constexpr char kConfigFile[] = "hlcsui.dll";
constexpr const char* kDependentModules[] = {"hlcsexc.dll", "lumdat64.dll"};
// The help file: the two letters before its extension name the installed language.
constexpr char kHelpFile[] = "HLCSus.chm";
constexpr char kHelpText[] = "HLCS printer driver help (English).\n";
// The module folder's subfolder whose modules go to the system directory.
constexpr char kSystemSubfolder[] = "System32";

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithDll(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == ".dll";
}

// ModuleFiles - the *.dll files of a host folder, in name order; none when it is missing.
std::vector<std::string> ModuleFiles(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n[0] != '.' && EndsWithDll(n) && IsRegularFile(dir + "/" + n)) out.push_back(n);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// CopyHostFile - copies a file into the driver folder by writing aside and renaming, so a
// process that still maps the old file keeps it intact.
bool CopyHostFile(const std::string& from, const std::string& toDir, const std::string& name) {
  std::string to = toDir + "/" + name;
  std::string tmp = toDir + "/.copy." + std::to_string(getpid());
  std::error_code ec;
  std::filesystem::copy_file(from, tmp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec || rename(tmp.c_str(), to.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// PortName - the port a caller asked for, as the printer records it.
std::u16string PortName(const char* port, std::u16string_view printerName) {
  if (!port || !*port) {
    std::u16string safe;
    for (char16_t c : printerName) {
      bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
                c == u'-' || c == u'_' || c == u'.';
      safe += ok ? c : u'_';
    }
    return u"C:\\ProgramData\\HLCS\\Ports\\" + safe + u".prn";
  }
  std::string p = port;
  bool windows = (p.size() >= 2 && p[1] == ':') || (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
  if (windows) return FromUtf8(p);
  std::error_code ec;
  std::string abs = std::filesystem::absolute(p, ec).lexically_normal().string();
  if (ec) abs = p;
  std::u16string win;
  if (HostToWinPath(abs, win)) return win;
  return FromUtf8(abs);
}

DWORD Install(const char* printerName, const char* modelFile, const char* port, const char* moduleDir) {
  // Check every input before anything is copied.
  if (!printerName || !modelFile) return ERROR_INVALID_PARAMETER;
  if (SysRoot().empty()) return ERROR_PATH_NOT_FOUND;
  std::u16string name = FromUtf8(printerName);
  if (!ValidPrinterName(name) || PrinterFilePath(u"", name).empty()) return ERROR_INVALID_PRINTER_NAME;
  if (!IsRegularFile(modelFile)) return ERROR_FILE_NOT_FOUND;
  if (!moduleDir || !*moduleDir) moduleDir = getenv("HLCS_MODULE_DIR");
  if (!moduleDir || !*moduleDir) return ERROR_PATH_NOT_FOUND;
  std::string modules = moduleDir;
  for (const char* m : {kDriverFile, kConfigFile, kDependentModules[0], kDependentModules[1]})
    if (!IsRegularFile(modules + "/" + m)) return ERROR_MOD_NOT_FOUND;
  if (!UserIsAdmin()) return ERROR_ACCESS_DENIED;
  Printer existing;
  DWORD rc = LoadPrinter(u"", name, existing);
  if (rc == ERROR_SUCCESS) return ERROR_PRINTER_ALREADY_EXISTS;
  if (rc != ERROR_FILE_NOT_FOUND) return rc;

  // Copy the files into the driver folder under their Windows names.
  if (!HlcsInitSysRoot()) return GetLastError();
  std::string driverDir;
  if (!MapPath(kDriverFileDirectory, driverDir) || !MakeHostDirs(driverDir)) return ERROR_PATH_NOT_FOUND;
  std::string modelName = std::filesystem::path(modelFile).filename().string();
  if (!CopyHostFile(modelFile, driverDir, modelName)) return ERROR_WRITE_FAULT;
  std::vector<std::string> dependents(std::begin(kDependentModules), std::end(kDependentModules));
  for (const auto& n : ModuleFiles(modules)) {
    bool deliverable = n == kDriverFile || n == kConfigFile || n == kDependentModules[0] || n == kDependentModules[1];
    if (!deliverable) dependents.push_back(n);
  }
  for (const auto& m : dependents)
    if (!CopyHostFile(modules + "/" + m, driverDir, m)) return ERROR_WRITE_FAULT;
  for (const char* m : {kDriverFile, kConfigFile})
    if (!CopyHostFile(modules + "/" + m, driverDir, m)) return ERROR_WRITE_FAULT;
  // The maker's libraries that live in the system directory come from the module folder's
  // System32 subfolder.
  std::string systemDir;
  if (!MapPath(kSystemDir, systemDir) || !MakeHostDirs(systemDir)) return ERROR_PATH_NOT_FOUND;
  for (const auto& m : ModuleFiles(modules + "/" + kSystemSubfolder))
    if (!CopyHostFile(modules + "/" + kSystemSubfolder + "/" + m, systemDir, m)) return ERROR_WRITE_FAULT;
  if (IsRegularFile(modules + "/" + kHelpFile)) {
    if (!CopyHostFile(modules + "/" + kHelpFile, driverDir, kHelpFile)) return ERROR_WRITE_FAULT;
  } else {
    std::ofstream help(driverDir + "/" + kHelpFile, std::ios::binary | std::ios::trunc);
    if (!(help << kHelpText)) return ERROR_WRITE_FAULT;
  }

  // Register the driver: the dependent files are the other modules and the stand-ins.
  std::u16string driverName = u"HLCS " + FromUtf8(std::filesystem::path(modelFile).stem().string());
  std::u16string driverPath = DriverFilePath(FromUtf8(kDriverFile));
  std::u16string dataFile = DriverFilePath(FromUtf8(modelName));
  std::u16string configFile = DriverFilePath(FromUtf8(kConfigFile));
  std::u16string helpFile = DriverFilePath(FromUtf8(kHelpFile));
  std::u16string dependentList;
  for (const auto& m : dependents) dependentList += DriverFilePath(FromUtf8(m)) + u'\0';
  dependentList += u'\0';
  std::u16string env = kEnvironment, datatype = u"RAW";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driverName.data();
  di.pEnvironment = env.data();
  di.pDriverPath = driverPath.data();
  di.pDataFile = dataFile.data();
  di.pConfigFile = configFile.data();
  di.pHelpFile = helpFile.data();
  di.pDependentFiles = dependentList.data();
  di.pDefaultDataType = datatype.data();
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0)) return GetLastError();

  // Add the printer on its port.
  std::u16string portName = PortName(port, name), processor = u"winprint";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = portName.data();
  pi.pDriverName = driverName.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Priority = 1;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace hlcs::spl

HLCSAPI BOOL HlcsInstallPrinter(const char* printerName, const char* modelFile, const char* port,
                                const char* moduleDir) {
  DWORD rc;
  try {
    rc = hlcs::spl::Install(printerName, modelFile, port, moduleDir);
  } catch (...) {
    rc = ERROR_NOT_ENOUGH_MEMORY;
  }
  SetLastError(rc);
  return rc == ERROR_SUCCESS;
}

HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size) {
  if (!printerName || !out || size == 0) return -1;
  std::string path = hlcs::spl::PrinterFilePath(hlcs::FromUtf8(server ? server : ""), hlcs::FromUtf8(printerName));
  if (path.empty() || path.size() >= size) return -1;
  memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}
