// Printer drivers: GetPrinterDriverW, GetPrinterDriverDirectoryW, AddPrinterDriverW and AddPrinterDriverExW.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <filesystem>

#include "hlcs/server_tree.h"
#include "hlcs/spooler_test.h"
#include "internal/sysroot.h"
#include "spooler/pack.h"
#include "spooler/printer_handle.h"
#include "spooler/ui.h"
#include "win/kernel.h"

namespace hlcs::spl {

// Keeps printer driver records and their files: drivers are installed, looked up and removed for
// the native environment only. An installation turns the caller's DRIVER_INFO into a Driver with
// full Windows paths, checks and if asked copies the files, then compares the record with the
// stored one and saves it under StoreLock. Only after that lock is gone do the printers using a
// reinstalled driver hear of it. Queries read the shared record and pack it into the caller's
// buffer. A driver's files can also be copied from this machine's tree into a print server's tree,
// where the same Windows paths map to other host files.
std::u16string DriverFilePath(std::u16string_view file) {
  if (file.empty()) return {};
  if (file.find(u'\\') != std::u16string_view::npos || file.find(u'/') != std::u16string_view::npos ||
      (file.size() > 1 && file[1] == u':'))
    return std::u16string(file);
  return std::u16string(kDriverFileDirectory) + u"\\" + std::u16string(file);
}

namespace {

// Null and empty both mean the native environment, so callers may leave the argument out.
bool KnownEnvironment(LPCWSTR env) { return !env || !*env || SameName(env, kEnvironment); }

// Fills the larger level 3 structure for both levels. Level 2 is its leading part, so copying only
// sizeof(DRIVER_INFO_2W) bytes gives a correct level 2 answer. With a null at, the strings still
// go through the Packer but no structure is written.
void PackDriver(const Driver& d, DWORD level, BYTE* at, Packer& pk) {
  DRIVER_INFO_3W info{};
  info.cVersion = d.version;
  info.pName = pk.Str(d.name);
  info.pEnvironment = pk.Str(d.environment);
  info.pDriverPath = pk.Str(d.driverPath);
  info.pDataFile = pk.Str(d.dataFile);
  info.pConfigFile = pk.Str(d.configFile);
  if (level == 3) {
    info.pHelpFile = pk.Str(d.helpFile);
    info.pDependentFiles = pk.MultiStr(d.dependentFiles);
    info.pMonitorName = pk.Str(d.monitor);
    info.pDefaultDataType = pk.Str(d.defaultDatatype);
  }
  if (at) memcpy(at, &info, level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W));
}

// A path that cannot be mapped counts as missing, and so does a folder. stat follows links, so a
// link to a regular file passes.
bool HostFileExists(const std::u16string& winPath) {
  std::string host;
  struct stat st;
  return hlcs::MapPath(winPath, host) && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// CopyIntoDriverFolder - copies a file given elsewhere in the machine into the driver file
// folder and answers its new Windows path; a file already there stays as it is.
DWORD CopyIntoDriverFolder(std::u16string& winPath) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
  // the name. "D:\drv\a.dll" gives "a.dll".
  std::u16string name = winPath.substr(winPath.find_last_of(u"\\/") + 1);
  std::u16string target = std::u16string(kDriverFileDirectory) + u"\\" + name;
  std::u16string fullSource;
  if (!hlcs::FullWinPath(winPath, fullSource)) return ERROR_FILE_NOT_FOUND;
  // A file already in the driver folder must not be copied onto itself; winPath then keeps the
  // spelling it came with.
  if (SameName(fullSource, target)) return ERROR_SUCCESS;
  std::string from, to;
  if (!hlcs::MapPath(fullSource, from) || !hlcs::MapPath(target, to)) return ERROR_FILE_NOT_FOUND;
  std::error_code ec;
  // The result is not checked here: if the folder could not be made, the copy below fails and sets
  // ec anew.
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return ERROR_FILE_NOT_FOUND;
  // Changed only after a successful copy. InstallDriver passes the Driver's own strings, so this
  // is how the new path gets into the record.
  winPath = target;
  return ERROR_SUCCESS;
}

// InstallDriver - records a driver from DRIVER_INFO_2W/3W after checking its files exist.
// *replaced is set when the driver was installed before and is installed anew: its record changes, or every file
// is copied again.
DWORD InstallDriver(LPCWSTR pName, DWORD level, const BYTE* info, DWORD flags, bool* replaced) {
  if (level != 2 && level != 3) return ERROR_INVALID_LEVEL;
  if (!info) return ERROR_INVALID_PARAMETER;
  if (pName && *pName) return ERROR_INVALID_NAME;  // drivers are installed on this machine only
  if (!UserIsAdmin()) return ERROR_ACCESS_DENIED;
  // Viewing level 2 input as level 3 works because the shared fields have the same offsets. The
  // fields after pConfigFile may be read only when level is 3.
  const auto* in = reinterpret_cast<const DRIVER_INFO_3W*>(info);
  if (!in->pName || !*in->pName || !in->pDriverPath || !in->pDataFile || !in->pConfigFile)
    return ERROR_INVALID_PARAMETER;
  if (!KnownEnvironment(in->pEnvironment)) return ERROR_INVALID_ENVIRONMENT;
  if (in->cVersion != 3) return ERROR_INVALID_PARAMETER;
  Driver d;
  d.name = in->pName;
  d.environment = kEnvironment;
  d.version = 3;
  d.driverPath = DriverFilePath(in->pDriverPath);
  d.dataFile = DriverFilePath(in->pDataFile);
  d.configFile = DriverFilePath(in->pConfigFile);
  if (level == 3) {
    if (in->pHelpFile) d.helpFile = DriverFilePath(in->pHelpFile);
    // The list is a run of null-ended names closed by an empty one. For "a.dll", "b.dll" and the
    // closing null, s moves 5 + 1 = 6 characters to "b.dll", 6 more to the null, and stops.
    for (LPCWSTR s = in->pDependentFiles; s && *s; s += hlcs_wcslen(s) + 1) d.dependentFiles.push_back(DriverFilePath(s));
    if (in->pMonitorName) d.monitor = in->pMonitorName;
    if (in->pDefaultDataType) d.defaultDatatype = in->pDefaultDataType;
  }
  // These point into d, so dependentFiles must be complete by now: a later push_back could move
  // its strings and leave the pointers dangling.
  std::vector<std::u16string*> files = {&d.driverPath, &d.dataFile, &d.configFile};
  if (!d.helpFile.empty()) files.push_back(&d.helpFile);
  for (auto& f : d.dependentFiles) files.push_back(&f);
  for (auto* f : files) {
    // The files must exist even when no copy flag is given; their paths are then recorded where
    // they are.
    if (!HostFileExists(*f)) return ERROR_FILE_NOT_FOUND;
    if (flags & (APD_COPY_ALL_FILES | APD_COPY_NEW_FILES)) {
      DWORD rc = CopyIntoDriverFolder(*f);
      if (rc != ERROR_SUCCESS) return rc;
    }
  }
  // A damaged record of the same driver is reported, not replaced.
  StoreLock lock;
  // Taken after the copying and held until return, so no other holder of the lock can change the
  // record between the load, the comparison and the save.
  if (!lock.ok()) return lock.error();
  Driver old;
  DWORD had = LoadDriver(d.name, old);
  if (had == ERROR_FILE_CORRUPT) return ERROR_FILE_CORRUPT;
  // Compares the paths as they stand after copying. With unchanged paths APD_COPY_ALL_FILES still
  // sets *replaced, because the contents under those names may be new; a first installation leaves
  // it false.
  const bool same = had == ERROR_SUCCESS && old.driverPath == d.driverPath && old.dataFile == d.dataFile &&
                    old.configFile == d.configFile && old.helpFile == d.helpFile &&
                    old.dependentFiles == d.dependentFiles;
  *replaced = had == ERROR_SUCCESS && (!same || (flags & APD_COPY_ALL_FILES));
  // *replaced is set before the save is known to succeed, so it means something only when
  // ERROR_SUCCESS is returned.
  return SaveDriver(d);
}

// UpgradePrintersOf - every printer of this machine that uses the driver hears of its new installation.
void UpgradePrintersOf(const std::u16string& driver) {
  std::vector<Printer> printers;
  if (ListPrinters(u"", printers) != ERROR_SUCCESS) return;
  for (const Printer& p : printers) {
    // A damaged printer's driver name cannot be relied on, so it is passed over.
    if (p.damaged != ERROR_SUCCESS || !SameName(p.driver, driver)) continue;
    // OpenPrinterW takes a writable name, while p is const.
    std::u16string name = p.name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    // A printer that cannot be opened is skipped; the driver is already saved and the other
    // printers must still be told.
    if (!OpenPrinterW(name.data(), &h, &defaults)) continue;
    UpgradePrinter(h, kDriverFileDirectory);
    ClosePrinter(h);
  }
}

// DriverInUse - whether a printer of this machine or of one of its print servers uses the driver; a printer whose
// file is damaged tells nothing and counts as none.
bool DriverInUse(const std::u16string& driver) {
  std::vector<std::u16string> servers = {u""};
  // Asks for the size first. The second call must answer the same count before the buffer is read
  // as null-ended UTF-8 names that stop at an empty one.
  const int bytes = HlcsEnumPrintServers(nullptr, 0);
  std::vector<char> list(bytes > 0 ? size_t(bytes) : 0);
  if (bytes > 0 && HlcsEnumPrintServers(list.data(), list.size()) == bytes)
    for (const char* name = list.data(); *name; name += strlen(name) + 1) servers.push_back(hlcs::FromUtf8(name));
  for (const std::u16string& server : servers) {
    std::vector<Printer> printers;
    if (ListPrinters(server, printers) != ERROR_SUCCESS) continue;
    for (const Printer& p : printers)
      if (p.damaged == ERROR_SUCCESS && SameName(p.driver, driver)) return true;
  }
  return false;
}

// RemoveDriver - DeletePrinterDriverW's work.
DWORD RemoveDriver(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName) {
  if (pName && *pName) return ERROR_INVALID_NAME;  // drivers are installed on this machine only
  if (!pDriverName || !*pDriverName) return ERROR_INVALID_PARAMETER;
  if (!KnownEnvironment(pEnvironment)) return ERROR_INVALID_ENVIRONMENT;
  if (!UserIsAdmin()) return ERROR_ACCESS_DENIED;
  // Held through the in-use check up to the removal, so the record loaded here is the one removed.
  StoreLock lock;
  if (!lock.ok()) return lock.error();
  Driver d;
  const DWORD had = LoadDriver(pDriverName, d);
  // Only a missing record becomes "unknown driver"; other failures, such as a corrupt file, reach
  // the caller unchanged.
  if (had != ERROR_SUCCESS) return had == ERROR_FILE_NOT_FOUND ? ERROR_UNKNOWN_PRINTER_DRIVER : had;
  if (DriverInUse(d.name)) return ERROR_PRINTER_DRIVER_IN_USE;
  return RemoveDriverFile(d.name);
}

}  // namespace

// Brings the server's copies of the driver's files up to date, one by one. On a failure the files
// already copied stay.
DWORD InstallDriverFilesOnServer(std::u16string_view server, std::u16string_view driver) {
  Driver d;
  if (DWORD rc = LoadDriver(driver, d); rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string> files = {d.driverPath, d.dataFile, d.configFile, d.helpFile};
  files.insert(files.end(), d.dependentFiles.begin(), d.dependentFiles.end());
  const std::string serverName = hlcs::ToUtf8(server);
  for (const std::u16string& file : files) {
    if (file.empty()) continue;
    std::string from, to;
    {
      // The mapping depends on the scope in force, so the source is mapped with this machine's own
      // tree. The block ends that scope before the server's begins.
      hlcs::ServerTreeScope own(nullptr);
      if (!own.ok() || !hlcs::MapPath(file, from)) return ERROR_PATH_NOT_FOUND;
    }
    {
      hlcs::ServerTreeScope tree(serverName.c_str());
      if (!tree.ok()) return GetLastError();
      if (!hlcs::MapPath(file, to)) return ERROR_PATH_NOT_FOUND;
    }
    struct stat src, dst;
    // A source that is missing or not a regular file is passed over without failing the call.
    if (stat(from.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) continue;
    // The server's file is current when it has the same size and is not older. With a source of
    // 1000 bytes from time 50, a 1000-byte copy from time 60 is kept and one from time 40 is
    // replaced.
    if (stat(to.c_str(), &dst) == 0 && S_ISREG(dst.st_mode) && dst.st_size == src.st_size &&
        dst.st_mtime >= src.st_mtime)
      continue;
    // Written beside the target and renamed over it, so a reader sees the old file or the whole
    // new one, not half a copy. The process id keeps two processes from sharing one temporary
    // name.
    const std::string aside = to + ".copy." + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    std::filesystem::copy_file(from, aside, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || rename(aside.c_str(), to.c_str()) != 0) {
      unlink(aside.c_str());
      return ERROR_WRITE_FAULT;
    }
  }
  return ERROR_SUCCESS;
}

}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = LookupPrinter(hPrinter);
    if (!h) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 2 && Level != 3) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::shared_ptr<const Printer> p;
    DWORD rc = LoadHandlePrinterShared(*h, p);
    std::shared_ptr<const Driver> shared;
    if (rc == ERROR_SUCCESS) {
      // Drivers exist here for the native environment only.
      rc = KnownEnvironment(pEnvironment) ? LoadDriverShared(p->driver, shared) : ERROR_UNKNOWN_PRINTER_DRIVER;
      // LoadDriverShared reports a missing record as a missing file; callers of this function
      // expect the driver error instead.
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_UNKNOWN_PRINTER_DRIVER;
    }
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    // shared owns the record and must outlive the packing below.
    const Driver& d = *shared;
    const size_t fixed = Level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W);
    return PackAnswer(1, fixed, pDriverInfo, cbBuf, pcbNeeded,
                      [&](size_t, BYTE* at, Packer& pk) { PackDriver(d, Level, at, pk); });
  });
}

HLCSAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!KnownEnvironment(pEnvironment)) {
      SetLastError(ERROR_INVALID_ENVIRONMENT);
      return FALSE;
    }
    std::u16string dir = kDriverDirectory;
    // Counted in bytes with the closing null: a path of 10 characters needs 22. It is stored
    // before the buffer check, so a caller can ask with a null buffer first.
    DWORD need = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
    *pcbNeeded = need;
    if (!pDriverDirectory || cbBuf < need) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    memcpy(pDriverDirectory, dir.c_str(), need);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    bool replaced = false;
    DWORD rc = InstallDriver(pName, Level, pDriverInfo, dwFileCopyFlags, &replaced);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    // InstallDriver has returned, so its store lock is released before printers are opened. pName
    // has the same offset in levels 2 and 3, and was checked there.
    if (replaced) UpgradePrintersOf(reinterpret_cast<const DRIVER_INFO_3W*>(pDriverInfo)->pName);
    return TRUE;
  });
}

HLCSAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Flags of 0 copy nothing, so printers are told only when an installed driver's file paths
    // change.
    return AddPrinterDriverExW(pName, Level, pDriverInfo, 0);
  });
}

HLCSAPI BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const DWORD rc = RemoveDriver(pName, pEnvironment, pDriverName);
    if (rc == ERROR_SUCCESS) return TRUE;
    SetLastError(rc);
    return FALSE;
  });
}
