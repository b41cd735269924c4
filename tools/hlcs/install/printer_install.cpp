// Installing a printer of this driver: its files copied into the driver folder, the driver registered, the printer added.
#include "printer_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "hlcs/host.h"
#include "hlcs/spooler_test.h"
#include "host_text.h"
#include "win/windows.h"

namespace hlcs::install {
namespace {

enum class Role { kDriver, kConfig, kDependent, kHelp, kData };
struct DriverFile {
  Role role;
  const char* name;
};
constexpr DriverFile kDriverFiles[] = {
#define HLCS_DRIVER_FILE(role, name) {Role::role, name},
#include "driver_files.def"
#undef HLCS_DRIVER_FILE
};

// The help file's text when the module folder has none.
constexpr char kHelpText[] = "HLCS printer driver help (English).\n";
// A file being copied in is written under this prefix and the writer's process id, then renamed.
constexpr char16_t kAsidePrefix[] = u".copy.";
constexpr size_t kCopyChunk = 1u << 20;
// The module folder's subfolder whose modules go to the system directory.
constexpr char kSystemSubfolder[] = "System32";
// The folder of the ports printers get when they are added without one.
constexpr char16_t kDefaultPortFolder[] = u"C:\\ProgramData\\HLCS\\Ports";

const char* FileOf(Role role) {
  for (const auto& f : kDriverFiles)
    if (f.role == role) return f.name;
  return nullptr;
}

bool IsDriverFile(const std::string& name) {
  for (const auto& f : kDriverFiles)
    if (name == f.name) return true;
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// EndsWith - whether a file name has the extension (".dll"), case ignored, after a name of its own.
bool EndsWith(const std::string& name, const char* extension) {
  const size_t n = strlen(extension);
  if (name.size() <= n) return false;
  std::string ext = name.substr(name.size() - n);
  for (auto& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == extension;
}

bool EndsWithDll(const std::string& name) { return EndsWith(name, ".dll"); }

std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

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

// ReadHostBytes - a whole regular host file, read with a bound so that a huge file stops early; opened without
// waiting, so that a pipe put in its place holds nothing up.
DWORD ReadHostBytes(const std::string& path, std::string* out, std::string* detail) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ERROR_FILE_NOT_FOUND;
  }
  out->clear();
  DWORD rc = ERROR_SUCCESS;
  std::vector<char> chunk(kCopyChunk);
  for (;;) {
    ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rc = ERROR_READ_FAULT;
      break;
    }
    if (n == 0) break;
    if (out->size() + static_cast<size_t>(n) > kMaxInstalledFileBytes) {
      rc = ERROR_FILE_TOO_LARGE;
      if (detail) *detail = path;
      break;
    }
    out->append(chunk.data(), static_cast<size_t>(n));
  }
  close(fd);
  return rc;
}

// ReadMachineFile - a whole file of the machine; false when it cannot be read or is past the bound.
bool ReadMachineFile(const std::u16string& path, std::string* out) {
  // Sharing delete too: another install may rename its copy over the file while this one reads it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 &&
            static_cast<unsigned long long>(size.QuadPart) <= kMaxInstalledFileBytes;
  if (ok) {
    out->assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = out->empty() || (ReadFile(h, out->data(), static_cast<DWORD>(out->size()), &read, nullptr) &&
                          read == out->size());
  }
  CloseHandle(h);
  return ok;
}

// ClearStaleCopies - removes the files that copies into the folder left behind when their process
// was killed before renaming them into place, and the former files a killed add kept aside to put back (".PID.N"
// after the copies' prefix); a file whose process still runs is left alone.
void ClearStaleCopies(const std::u16string& dir) {
  constexpr size_t kMostPidDigits = 9;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + u"\\" + kAsidePrefix + u"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  const size_t prefix = std::char_traits<char16_t>::length(kAsidePrefix);
  auto digitsFrom = [](const std::u16string& text, size_t from) {
    return from < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                                              [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  do {
    std::u16string name = found.cFileName;
    const size_t dot = name.find(u'.', prefix);
    const size_t pidEnd = dot == std::u16string::npos ? name.size() : dot;
    if (pidEnd <= prefix || pidEnd > prefix + kMostPidDigits) continue;
    if (!digitsFrom(name.substr(0, pidEnd), prefix) || (dot != std::u16string::npos && !digitsFrom(name, dot + 1)))
      continue;
    long pid = 0;
    for (size_t i = prefix; i < pidEnd; ++i) pid = pid * 10 + (name[i] - u'0');
    if (pid <= 0 || pid == getpid()) continue;
    if (HlcsProcessEnded(pid)) DeleteFileW((dir + u"\\" + name).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// LastErrorOr - the calling thread's last error, or the fallback when a failure left none.
DWORD LastErrorOr(DWORD fallback) {
  const DWORD rc = GetLastError();
  return rc != ERROR_SUCCESS ? rc : fallback;
}

// PlaceFile - writes the bytes into the folder under the name: aside first, then renamed over any
// old file, so that a reader sees the old file or the new one, whole. A failure answers the error of the step that
// failed. A file that another process keeps open, and that holds these bytes already (another install put it
// there), is taken as it is.
DWORD PlaceFile(const std::u16string& dir, const std::u16string& name, const std::string& bytes) {
  std::u16string aside = dir + u"\\" + kAsidePrefix + W(std::to_string(getpid()));
  std::u16string target = dir + u"\\" + name;
  HANDLE h = CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastErrorOr(ERROR_WRITE_FAULT);
  DWORD rc = ERROR_SUCCESS;
  for (size_t done = 0; rc == ERROR_SUCCESS && done < bytes.size();) {
    DWORD part = static_cast<DWORD>(std::min(bytes.size() - done, kCopyChunk)), written = 0;
    if (!WriteFile(h, bytes.data() + done, part, &written, nullptr) || written != part) rc = LastErrorOr(ERROR_WRITE_FAULT);
    done += part;
  }
  if (!CloseHandle(h) && rc == ERROR_SUCCESS) rc = LastErrorOr(ERROR_WRITE_FAULT);
  const bool moved = rc == ERROR_SUCCESS && MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (rc == ERROR_SUCCESS && !moved) {
    rc = LastErrorOr(ERROR_WRITE_FAULT);
    std::string there;
    if (rc == ERROR_SHARING_VIOLATION && ReadMachineFile(target, &there) && there == bytes) rc = ERROR_SUCCESS;
  }
  if (!moved) DeleteFileW(aside.c_str());
  return rc;
}

// AddUndo - what an add changed in the machine, so that an add that fails takes it back: the files it placed where
// none stood (removed), the files it replaced (each former file kept aside first, under the copies' prefix with the
// process id and a number, and put back), the folders it made (removed when empty) and the driver it registered where
// none was (removed). Commit drops the kept files once the add succeeded. Revert runs after the failure's memory is
// given back and goes on past a step that fails.
class AddUndo {
 public:
  // Placing - before a file is written into the folder over what stands there: a file that stands there is kept
  // aside, as a second name for it, or where the file system has none as a copy of its bytes (installed, when they
  // were read). False with the last error set when it cannot be.
  bool Placing(const std::u16string& dir, const std::u16string& name, const std::string* installed) {
    const std::u16string target = dir + u"\\" + name;
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      files_.push_back({target, {}});
      return true;
    }
    const std::u16string keptName = kAsidePrefix + W(std::to_string(getpid()) + "." + std::to_string(files_.size()));
    const std::u16string kept = dir + u"\\" + keptName;
    char from[PATH_MAX], to[PATH_MAX];
    if (HlcsWinToHostPath(target.c_str(), from, sizeof from) < 0 ||
        HlcsWinToHostPath(kept.c_str(), to, sizeof to) < 0) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    unlink(to);
    if (link(from, to) != 0) {
      const DWORD rc = installed ? PlaceFile(dir, keptName, *installed) : ERROR_WRITE_FAULT;
      if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return false;
      }
    }
    files_.push_back({target, kept});
    return true;
  }
  void MadeFolder(const std::u16string& folder) { folders_.push_back(folder); }
  void RegisteredDriver(const std::u16string& driver) { driver_ = driver; }

  void Revert() noexcept {
    try {
      if (!driver_.empty()) DeletePrinterDriverW(nullptr, nullptr, driver_.data());
      for (auto f = files_.rbegin(); f != files_.rend(); ++f) {
        if (f->kept.empty()) DeleteFileW(f->target.c_str());
        else MoveFileExW(f->kept.c_str(), f->target.c_str(), MOVEFILE_REPLACE_EXISTING);
      }
      for (auto d = folders_.rbegin(); d != folders_.rend(); ++d) RemoveDirectoryW(d->c_str());
    } catch (const std::bad_alloc&) {
    }
    Forget();
  }
  void Commit() noexcept {
    try {
      for (const File& f : files_)
        if (!f.kept.empty()) DeleteFileW(f.kept.c_str());
    } catch (const std::bad_alloc&) {
    }
    Forget();
  }

 private:
  void Forget() {
    files_.clear();
    folders_.clear();
    driver_.clear();
  }
  struct File {
    std::u16string target, kept;  // kept: the former file's second name, empty when none stood there
  };
  std::vector<File> files_;
  std::vector<std::u16string> folders_;
  std::u16string driver_;
};

// MadeOrThere - the folder made, told to an add's undo (when given), or there already.
bool MadeOrThere(const std::u16string& folder, AddUndo* undo) {
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return GetLastError() == ERROR_ALREADY_EXISTS;
  if (undo) undo->MadeFolder(folder);
  return true;
}

// IsModuleFile - a module of the module folder: a *.dll or *.exe file.
bool IsModuleFile(const std::string& name) { return EndsWithDll(name) || EndsWith(name, ".exe"); }

// LinkFile - the host file hard-linked into the folder under the name, aside first and then renamed into place
// (a name that links to it already is left); false when the file system cannot link it there (nothing is left
// behind then).
bool LinkFile(const std::string& source, const std::u16string& dir, const std::u16string& name, AddUndo* undo) {
  const std::u16string aside = dir + u"\\" + kAsidePrefix + W(std::to_string(getpid()));
  char host[PATH_MAX], target[PATH_MAX];
  struct stat from, to;
  if (HlcsWinToHostPath((dir + u"\\" + name).c_str(), target, sizeof target) >= 0 && stat(source.c_str(), &from) == 0 &&
      stat(target, &to) == 0 && from.st_dev == to.st_dev && from.st_ino == to.st_ino)
    return true;
  if (HlcsWinToHostPath(aside.c_str(), host, sizeof host) < 0 || (undo && !undo->Placing(dir, name, nullptr)))
    return false;
  unlink(host);
  if (link(source.c_str(), host) != 0) return false;
  if (!MoveFileExW(aside.c_str(), (dir + u"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    unlink(host);
    return false;
  }
  return true;
}

// PlaceFileIfChanged - PlaceFile unless the folder holds the same bytes under the name already; *placed counts the
// files written, *detail names the file a failure is about. An add's undo, when given, hears of the file first.
DWORD PlaceFileIfChanged(const std::u16string& dir, const std::u16string& name, const std::string& bytes, int* placed,
                         std::string* detail, AddUndo* undo = nullptr) {
  std::string installed;
  const bool read = ReadMachineFile(dir + u"\\" + name, &installed);
  if (read && installed == bytes) return ERROR_SUCCESS;
  const DWORD rc = undo && !undo->Placing(dir, name, read ? &installed : nullptr) ? LastErrorOr(ERROR_WRITE_FAULT)
                                                                                  : PlaceFile(dir, name, bytes);
  if (rc != ERROR_SUCCESS && detail) *detail = tool::Narrow((dir + u"\\" + name).c_str());
  if (rc == ERROR_SUCCESS) ++*placed;
  return rc;
}

// PortName - the port a caller asked for, as the printer records it; false for a path that is not UTF-8. Without
// one the printer gets its default port (DefaultPort), chosen when it is added.
bool PortName(const char* port, std::u16string* out) {
  out->clear();
  if (!port || !*port) return true;
  std::string p = port;
  bool windows = (p.size() >= 2 && p[1] == ':') || (p.size() >= 2 && p[0] == '\\' && p[1] == '\\');
  if (windows) return tool::Wide(p, out);
  std::error_code ec;
  std::string abs = std::filesystem::absolute(p, ec).lexically_normal().string();
  if (ec) abs = p;
  WCHAR win[MAX_PATH];
  int n = HlcsHostToWinPath(abs.c_str(), win, MAX_PATH);
  if (n >= 0) {
    out->assign(win, static_cast<size_t>(n));
    return true;
  }
  return tool::Wide(abs, out);
}

// FullPortPath - a port's Windows path in its full form, as the file system folds it ("." and "..", trailing dots and
// blanks); a path that has none as it stands.
std::u16string FullPortPath(const std::u16string& port) {
  WCHAR full[MAX_PATH];
  const DWORD n = GetFullPathNameW(port.c_str(), MAX_PATH, full, nullptr);
  return n > 0 && n < MAX_PATH ? std::u16string(full, n) : port;
}

// PrintServers - the machine's emulated print servers, by their UNC names ("\\SERVER").
std::vector<std::u16string> PrintServers() {
  std::vector<std::u16string> servers;
  const int needed = HlcsEnumPrintServers(nullptr, 0);
  if (needed <= 0) return servers;
  std::vector<char> list(static_cast<size_t>(needed));
  if (HlcsEnumPrintServers(list.data(), list.size()) != needed) return servers;
  for (const char* name = list.data(); *name; name += strlen(name) + 1) {
    std::u16string wide;
    if (tool::Wide(name, &wide)) servers.push_back(u"\\\\" + wide);
  }
  return servers;
}

// PortsInUse - the ports of every printer whose jobs reach this machine's files: its own printers and those of every
// emulated print server (which this machine prints to through its connections), each in its full form.
std::vector<std::u16string> PortsInUse() {
  std::vector<std::u16string> ports;
  auto add = [&](DWORD flags, LPWSTR name) {
    std::vector<uint64_t> buf;
    DWORD count = 0;
    if (!EnumPrinterInfo2(flags, &buf, &count, name)) return;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
    for (DWORD i = 0; i < count; ++i)
      if (printers[i].pPortName && printers[i].pPortName[0] != u'/') ports.push_back(FullPortPath(printers[i].pPortName));
  };
  add(PRINTER_ENUM_LOCAL, nullptr);
  for (std::u16string& server : PrintServers()) add(PRINTER_ENUM_NAME, server.data());
  return ports;
}

// CheckGivenPort - whether a port given at add can take jobs, checked as the spooler checks each job's port
// (HlcsPortFault): its folder must be there, it must not be a folder, and a file there must not be among the files
// the machine keeps (its Windows, system and driver folders, the driver's settings folder, its own files beside its
// drives, the host's system folders). A job replaces its port file whole, so a port there would destroy what the
// machine runs on. ERROR_SUCCESS, or ERROR_BAD_PATHNAME with *detail saying why.
DWORD CheckGivenPort(const std::u16string& port, std::string* detail) {
  char place[PATH_MAX];
  const HLCS_PORT_FAULT fault = HlcsPortFault(port.c_str(), place, sizeof place);
  if (fault == HLCS_PORT_OK) return ERROR_SUCCESS;
  if (fault == HLCS_PORT_NO_FILE) return ERROR_INVALID_NAME;
  if (fault == HLCS_PORT_UNCHECKED) return ERROR_NOT_ENOUGH_MEMORY;
  if (detail) *detail = "its port " + tool::Narrow(port.c_str()) + " " + PortFaultText(port, fault, place);
  return ERROR_BAD_PATHNAME;
}

// MakeDefaultPortFolder - the folder of the default ports, made when missing (each folder made told to the add's
// undo); false when it cannot be.
bool MakeDefaultPortFolder(AddUndo* undo) {
  const std::u16string folder = kDefaultPortFolder;
  for (size_t at = folder.find(u'\\', 3); ; at = folder.find(u'\\', at + 1)) {
    const std::u16string part = folder.substr(0, at);
    if (!MadeOrThere(part, undo)) return false;
    if (at == std::u16string::npos) return true;
  }
}

// DefaultPort - the port of a printer added without one: C:\ProgramData\HLCS\Ports\<name>.prn, each character of
// the name other than an ASCII letter or digit, a blank, '-', '_' or '.' written as '_'. Names that differ only there
// (or in case) would share the file: a port file another printer uses already, on this machine or on any print server,
// is numbered, " (2)", " (3)", ... before ".prn", compared as the file system compares names, so that no two printers
// write one file.
std::u16string DefaultPort(const std::u16string& printerName) {
  std::u16string safe;
  for (char16_t c : printerName) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
              c == u'-' || c == u'_' || c == u'.';
    safe += ok ? c : u'_';
  }
  const std::u16string stem = std::u16string(kDefaultPortFolder) + u"\\" + safe;
  const std::vector<std::u16string> used = PortsInUse();
  std::u16string port = stem + u".prn";
  for (int n = 2;; ++n) {
    const std::u16string full = FullPortPath(port);
    if (std::none_of(used.begin(), used.end(),
                     [&](const std::u16string& u) { return lstrcmpiW(u.c_str(), full.c_str()) == 0; }))
      return port;
    port = stem + u" (" + W(std::to_string(n)) + u").prn";
  }
}

// ValidPrinterName - a name the spooler takes.
bool ValidPrinterName(const std::u16string& name) {
  return HlcsPrinterNameFault(name.c_str(), name.size()) == HLCS_PRINTER_NAME_OK;
}

// ValidServerName - a print server's name as its printers' names take it: what a printer name may hold, where the
// device names and blank names that no new printer may have stay the names of servers made with them.
bool ValidServerName(const std::u16string& name) {
  const HLCS_PRINTER_NAME_FAULT fault = HlcsPrinterNameFault(name.c_str(), name.size());
  return fault == HLCS_PRINTER_NAME_OK || fault == HLCS_PRINTER_NAME_BLANK || fault == HLCS_PRINTER_NAME_RESERVED;
}

// FileSystemName - a file name as the machine's file system keeps it: trailing dots and spaces dropped.
std::u16string FileSystemName(std::u16string name) {
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
  return name;
}

// SameFileName - two file names the file system takes for one file (case ignored, trailing dots and spaces dropped).
bool SameFileName(const std::u16string& a, const std::u16string& b) {
  return lstrcmpiW(FileSystemName(a).c_str(), FileSystemName(b).c_str()) == 0;
}

std::u16string LastComponent(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// ModelFileName - the model file's name as the machine keeps it, and its stem (the name before its last dot);
// false for a name that is not UTF-8 or nothing once trimmed.
bool ModelFileName(const char* modelFile, std::u16string* name, std::u16string* stem) {
  std::u16string given;
  if (!tool::Wide(std::filesystem::path(modelFile).filename().string(), &given)) return false;
  *name = FileSystemName(given);
  const size_t dot = name->find_last_of(u'.');
  *stem = dot == std::u16string::npos || dot == 0 ? *name : name->substr(0, dot);
  return !name->empty();
}

// CheckModelName - another printer's driver must not change under it: a driver of the same name must have this
// model file (same name, same bytes), and a model file of the same name must hold the same bytes. ERROR_FILE_EXISTS
// with *detail saying which printer and what it uses.
DWORD CheckModelName(const std::u16string& driverName, const std::u16string& modelName, const std::string& modelBytes,
                     std::string* detail) {
  DWORD needed = 0, count = 0;
  std::vector<uint64_t> buf;
  if (!EnumPrinterInfo2(PRINTER_ENUM_LOCAL, &buf, &count)) return GetLastError();
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].Status & PRINTER_STATUS_ERROR) continue;  // a damaged printer has no driver to compare
    HANDLE h = nullptr;
    if (!OpenPrinterW(printers[i].pPrinterName, &h, nullptr)) continue;
    std::vector<uint64_t> info;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    info.resize(needed / 8 + 1);
    bool got = GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), static_cast<DWORD>(info.size() * 8),
                                 &needed);
    ClosePrinter(h);
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (!got || !driver->pDataFile || !driver->pName) continue;
    const std::u16string installedName = LastComponent(driver->pDataFile);
    const bool sameDriver = lstrcmpiW(driver->pName, driverName.c_str()) == 0;
    const bool sameFile = SameFileName(installedName, modelName);
    if (!sameDriver && !sameFile) continue;
    std::string installed;
    if (sameFile && ReadMachineFile(driver->pDataFile, &installed) && installed == modelBytes) continue;
    if (detail) {
      *detail = "printer '" + tool::Narrow(printers[i].pPrinterName) + "' uses ";
      *detail += sameFile ? "a different model file named " + tool::Narrow(installedName.c_str())
                          : "the driver " + tool::Narrow(driver->pName) + " with the model file " +
                                tool::Narrow(installedName.c_str());
    }
    return ERROR_FILE_EXISTS;
  }
  return ERROR_SUCCESS;
}

// DriverFileFolder - the folder of version-3 driver files: the driver directory's "3".
bool DriverFileFolder(std::u16string* out, AddUndo* undo = nullptr) {
  WCHAR dir[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed)) return false;
  *out = std::u16string(dir) + u"\\3";
  return MadeOrThere(*out, undo);
}

// SystemFolder - the system directory, where the maker's system-wide libraries are loaded from.
bool SystemFolder(std::u16string* out, AddUndo* undo) {
  WCHAR dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  *out = std::u16string(dir, n);
  return MadeOrThere(*out, undo);
}

// MissingModule - the first of the driver's own modules that the module folder lacks; empty when none is missing.
std::string MissingModule(const std::string& modules) {
  for (const auto& f : kDriverFiles)
    if (f.role != Role::kHelp && f.role != Role::kData && !IsRegularFile(modules + "/" + f.name)) return f.name;
  return {};
}

// DependentFiles - the driver's dependent files as the module folder holds them: its own, then the stand-ins in
// name order.
std::vector<std::string> DependentFiles(const std::string& modules) {
  std::vector<std::string> dependents;
  for (const auto& f : kDriverFiles)
    if (f.role == Role::kDependent || (f.role == Role::kData && IsRegularFile(modules + "/" + f.name)))
      dependents.push_back(f.name);
  for (const auto& n : ModuleFiles(modules))
    if (!IsDriverFile(n)) dependents.push_back(n);
  return dependents;
}

// CopyModuleFiles - the module folder's files into the driver file folder under their Windows names (the driver
// and configuration files last, so that a driver is never found without what it loads), the help file, and the
// modules of its System32 subfolder into the system directory. Files that hold the same bytes already are left;
// *placed counts those written. An add's undo, when given, hears of each file and folder first.
DWORD CopyModuleFiles(const std::string& modules, const std::vector<std::string>& dependents,
                      const std::u16string& folder, std::string* detail, int* placed,
                      ModulePlacement placement = ModulePlacement::kCopy, AddUndo* undo = nullptr) {
  std::vector<std::string> copies = dependents;
  copies.push_back(FileOf(Role::kDriver));
  copies.push_back(FileOf(Role::kConfig));
  std::string bytes;
  DWORD rc = ERROR_SUCCESS;
  auto linked = [&](const std::string& dir, const std::string& m, const std::u16string& to) {
    if (placement != ModulePlacement::kLink || !IsModuleFile(m) || !LinkFile(dir + "/" + m, to, W(m), undo))
      return false;
    ++*placed;
    return true;
  };
  for (const auto& m : copies) {
    if (linked(modules, m, folder)) continue;
    if ((rc = ReadHostBytes(modules + "/" + m, &bytes, detail)) != ERROR_SUCCESS) return rc;
    if ((rc = PlaceFileIfChanged(folder, W(m), bytes, placed, detail, undo)) != ERROR_SUCCESS) return rc;
  }
  const char* help = FileOf(Role::kHelp);
  if (IsRegularFile(modules + "/" + help)) {
    if ((rc = ReadHostBytes(modules + "/" + help, &bytes, detail)) != ERROR_SUCCESS) return rc;
  } else {
    bytes = kHelpText;
  }
  if ((rc = PlaceFileIfChanged(folder, W(help), bytes, placed, detail, undo)) != ERROR_SUCCESS) return rc;

  // The maker's libraries that load from the system directory come from the module folder's System32 subfolder.
  std::u16string systemDir;
  if (!SystemFolder(&systemDir, undo)) return ERROR_PATH_NOT_FOUND;
  const std::string systemModules = modules + "/" + kSystemSubfolder;
  for (const auto& m : ModuleFiles(systemModules)) {
    if (linked(systemModules, m, systemDir)) continue;
    if ((rc = ReadHostBytes(systemModules + "/" + m, &bytes, detail)) != ERROR_SUCCESS) return rc;
    if ((rc = PlaceFileIfChanged(systemDir, W(m), bytes, placed, detail, undo)) != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// RegisterDriver - the driver of that name with the model file of the folder as its data file; the dependent files
// are the other modules and the stand-ins.
DWORD RegisterDriver(std::u16string driverName, const std::u16string& folder, const std::u16string& modelName,
                     const std::vector<std::string>& dependents) {
  std::u16string driverPath = folder + u"\\" + W(FileOf(Role::kDriver));
  std::u16string dataFile = folder + u"\\" + modelName;
  std::u16string configFile = folder + u"\\" + W(FileOf(Role::kConfig));
  std::u16string helpFile = folder + u"\\" + W(FileOf(Role::kHelp));
  std::u16string dependentList;
  for (const auto& m : dependents) dependentList += folder + u"\\" + W(m) + u'\0';
  dependentList += u'\0';
  std::u16string datatype = u"RAW";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = driverName.data();
  di.pDriverPath = driverPath.data();
  di.pDataFile = dataFile.data();
  di.pConfigFile = configFile.data();
  di.pHelpFile = helpFile.data();
  di.pDependentFiles = dependentList.data();
  di.pDefaultDataType = datatype.data();
  return AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0) ? ERROR_SUCCESS : GetLastError();
}

// CheckModuleFolder - the module folder to copy from (moduleDir, else $HLCS_MODULE_DIR) into *modules: it must hold
// the driver's own modules (*detail names a missing one), and the machine's user must administer its printers.
DWORD CheckModuleFolder(const char* moduleDir, std::string* modules, std::string* detail) {
  if (!moduleDir || !*moduleDir) moduleDir = getenv("HLCS_MODULE_DIR");
  if (!moduleDir || !*moduleDir) return ERROR_PATH_NOT_FOUND;
  *modules = moduleDir;
  if (std::string missing = MissingModule(*modules); !missing.empty()) {
    if (detail) *detail = missing;
    return ERROR_MOD_NOT_FOUND;
  }
  HANDLE server = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(nullptr, &server, &administer)) return GetLastError();
  ClosePrinter(server);
  return ERROR_SUCCESS;
}

// InstallLock - the machine-wide lock of installs and repairs, held while one writes the driver folders, registers
// its driver and chooses a default port: two installs never fail each other over a file or take one port. Only
// administrators (and the system) may take it, as only they install. A lock left by a killed install is taken over
// (its copies are cleared by ClearStaleCopies).
class InstallLock {
 public:
  // AclBytes - the size of an ACL that allows the two SIDs.
  static DWORD AclBytes(PSID a, PSID b) {
    return static_cast<DWORD>(sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD))) + GetLengthSid(a) +
           GetLengthSid(b);
  }

  InstallLock() {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, system = nullptr;
    // The ACL just holds its two entries, so that the descriptor kept with the lock is the same each time.
    alignas(8) BYTE acl[256] = {};
    SECURITY_DESCRIPTOR sd{};
    SECURITY_ATTRIBUTES sa{sizeof sa, &sd, FALSE};
    const bool described =
        AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &admins) &&
        AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system) &&
        InitializeAcl(reinterpret_cast<PACL>(acl), AclBytes(admins, system), ACL_REVISION) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, MUTEX_ALL_ACCESS, admins) &&
        AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, MUTEX_ALL_ACCESS, system) &&
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) &&
        SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl), FALSE);
    if (described) mutex_ = CreateMutexW(&sa, FALSE, u"Global\\HlcsPrinterInstall");
    error_ = mutex_ ? ERROR_SUCCESS : LastErrorOr(ERROR_ACCESS_DENIED);
    if (admins) FreeSid(admins);
    if (system) FreeSid(system);
    if (!mutex_) return;
    const DWORD waited = WaitForSingleObject(mutex_, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      error_ = LastErrorOr(ERROR_ACCESS_DENIED);
      CloseHandle(mutex_);
      mutex_ = nullptr;
    }
  }
  ~InstallLock() {
    if (!mutex_) return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  DWORD error() const { return error_; }

 private:
  HANDLE mutex_ = nullptr;
  DWORD error_ = ERROR_SUCCESS;
};

// DriverRegistered - whether the machine has a driver of that name registered.
bool DriverRegistered(const std::u16string& driverName) {
  char path[PATH_MAX];
  struct stat st;
  return HlcsGetDriverStoreFile(tool::Narrow(driverName.c_str()).c_str(), path, sizeof path) > 0 &&
         stat(path, &st) == 0;
}

// AddUnderLock - Install's work once its inputs are checked and the install lock is held; what it changes in the
// machine is told to undo as it goes.
DWORD AddUnderLock(std::u16string name, const char* modelFile, const std::u16string& modelName,
                   const std::u16string& stem, std::u16string portName, const std::string& modules, std::string* detail,
                   const char* serverName, ModulePlacement placement, AddUndo* undo) {
  // A printer of an emulated print server is known by its UNC name.
  std::u16string host, full = name;
  if (serverName && *serverName) {
    if (!tool::Wide(serverName, &host) || !ValidServerName(host)) return ERROR_INVALID_NAME;
    host = u"\\\\" + host;
    full = host + u"\\" + name;
  }
  HANDLE existing = nullptr;
  if (OpenPrinterW(full.data(), &existing, nullptr)) {
    ClosePrinter(existing);
    return ERROR_PRINTER_ALREADY_EXISTS;
  }
  if (GetLastError() != ERROR_INVALID_PRINTER_NAME) return GetLastError();
  const std::u16string driverName = u"HLCS " + stem;
  std::string model;
  DWORD rc = ReadHostBytes(modelFile, &model, detail);
  if (rc == ERROR_SUCCESS) rc = CheckModelName(driverName, modelName, model, detail);
  if (rc != ERROR_SUCCESS) return rc;

  std::u16string folder;
  if (!DriverFileFolder(&folder, undo)) return ERROR_PATH_NOT_FOUND;
  ClearStaleCopies(folder);
  int placed = 0;
  if ((rc = PlaceFileIfChanged(folder, modelName, model, &placed, detail, undo)) != ERROR_SUCCESS) return rc;
  const std::vector<std::string> dependents = DependentFiles(modules);
  if ((rc = CopyModuleFiles(modules, dependents, folder, detail, &placed, placement, undo)) != ERROR_SUCCESS) return rc;
  const bool newDriver = !DriverRegistered(driverName);
  if ((rc = RegisterDriver(driverName, folder, modelName, dependents)) != ERROR_SUCCESS) return rc;
  if (newDriver) undo->RegisteredDriver(driverName);

  // Add the printer on its port.
  if (portName.empty()) {
    portName = DefaultPort(name);
    if (!MakeDefaultPortFolder(undo)) {
      if (detail) *detail = tool::Narrow(kDefaultPortFolder);
      return LastErrorOr(ERROR_PATH_NOT_FOUND);
    }
  }
  std::u16string processor = u"winprint", datatype = u"RAW", driver = driverName;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = portName.data();
  pi.pDriverName = driver.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  pi.Priority = 1;
  HANDLE h = AddPrinterW(host.empty() ? nullptr : host.data(), 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return GetLastError();
  ClosePrinter(h);
  return ERROR_SUCCESS;
}

// Install - InstallPrinter's work.
DWORD Install(const char* printerName, const char* modelFile, const char* port, const char* moduleDir,
              std::string* detail, const char* serverName, ModulePlacement placement) {
  // Check every input before anything is copied.
  if (!printerName || !modelFile) return ERROR_INVALID_PARAMETER;
  if (!*HlcsGetSysRoot()) return ERROR_PATH_NOT_FOUND;
  std::u16string name;
  if (!tool::Wide(printerName, &name) || !ValidPrinterName(name)) return ERROR_INVALID_PRINTER_NAME;
  if (!IsRegularFile(modelFile)) return ERROR_FILE_NOT_FOUND;
  std::u16string modelName, stem, portName;
  if (!ModelFileName(modelFile, &modelName, &stem) || !PortName(port, &portName)) return ERROR_INVALID_NAME;
  std::string modules;
  if (DWORD rc = CheckModuleFolder(moduleDir, &modules, detail); rc != ERROR_SUCCESS) return rc;
  if (!portName.empty())
    if (DWORD rc = CheckGivenPort(portName, detail); rc != ERROR_SUCCESS) return rc;
  InstallLock lock;
  if (lock.error() != ERROR_SUCCESS) return lock.error();
  // An add that fails leaves nothing of itself: what it changed is taken back while the lock is still held, once the
  // failure's memory is given back.
  AddUndo undo;
  DWORD rc = ERROR_NOT_ENOUGH_MEMORY;
  try {
    rc = AddUnderLock(name, modelFile, modelName, stem, portName, modules, detail, serverName, placement, &undo);
  } catch (const std::bad_alloc&) {
  }
  if (rc == ERROR_SUCCESS) undo.Commit();
  else undo.Revert();
  return rc;
}

// DriverOf - the printer's driver as the spooler records it (DRIVER_INFO_3W in buf).
DWORD DriverOf(const std::u16string& printer, std::vector<uint64_t>* buf) {
  std::u16string name = printer;
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return GetLastError();
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  buf->assign(needed / 8 + 1, 0);
  const BOOL got = GetPrinterDriverW(h, nullptr, 3, reinterpret_cast<LPBYTE>(buf->data()),
                                     static_cast<DWORD>(buf->size() * 8), &needed);
  const DWORD rc = got ? ERROR_SUCCESS : GetLastError();
  ClosePrinter(h);
  return rc;
}

DWORD Repair(const char* printerName, const char* moduleDir, std::string* detail, int* placed) {
  if (!printerName) return ERROR_INVALID_PARAMETER;
  if (!*HlcsGetSysRoot()) return ERROR_PATH_NOT_FOUND;
  std::u16string name;
  if (!tool::Wide(printerName, &name) || name.empty()) return ERROR_INVALID_PRINTER_NAME;
  if (name.size() > 1 && name[0] == u'\\' && name[1] == u'\\') return ERROR_NOT_SUPPORTED;
  std::string modules;
  if (DWORD rc = CheckModuleFolder(moduleDir, &modules, detail); rc != ERROR_SUCCESS) return rc;
  InstallLock lock;
  if (lock.error() != ERROR_SUCCESS) return lock.error();
  std::vector<uint64_t> buf;
  if (DWORD rc = DriverOf(name, &buf); rc != ERROR_SUCCESS) return rc;
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buf.data());
  if (!driver->pName || !driver->pDataFile) return ERROR_UNKNOWN_PRINTER_DRIVER;
  // The installed model stays the printer's model: it must be there.
  std::string model;
  if (!ReadMachineFile(driver->pDataFile, &model)) {
    if (detail) *detail = tool::Narrow(driver->pDataFile);
    return ERROR_FILE_NOT_FOUND;
  }
  std::u16string folder;
  if (!DriverFileFolder(&folder)) return ERROR_PATH_NOT_FOUND;
  ClearStaleCopies(folder);
  const std::vector<std::string> dependents = DependentFiles(modules);
  DWORD rc = CopyModuleFiles(modules, dependents, folder, detail, placed);
  if (rc != ERROR_SUCCESS) return rc;
  // The driver is registered anew when its files changed or its record lacks some of them.
  size_t recorded = 0;
  for (LPCWSTR d = driver->pDependentFiles; d && *d; d += std::char_traits<char16_t>::length(d) + 1) ++recorded;
  if (*placed == 0 && recorded == dependents.size()) return ERROR_SUCCESS;
  return RegisterDriver(driver->pName, folder, LastComponent(driver->pDataFile), dependents);
}

}  // namespace

bool EnumPrinterInfo2(DWORD flags, std::vector<uint64_t>* buf, DWORD* count, LPWSTR name) {
  DWORD needed = 0;
  buf->clear();
  while (!EnumPrintersW(flags, name, 2, reinterpret_cast<LPBYTE>(buf->data()), static_cast<DWORD>(buf->size() * 8),
                        &needed, count)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buf->size() * 8) return false;
    buf->resize(needed / 8 + 1);
  }
  return true;
}

DWORD InstallPrinter(const char* printerName, const char* modelFile, const char* port, const char* moduleDir,
                     std::string* detail, const char* server, ModulePlacement placement) {
  try {
    return Install(printerName, modelFile, port, moduleDir, detail, server, placement);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

const char* HelpFileName() { return FileOf(Role::kHelp); }

std::string PortFaultText(const std::u16string& port, HLCS_PORT_FAULT fault, const char* place) {
  const std::string shown = tool::Narrow(port.c_str());
  const std::string where = place ? place : "";
  const size_t cut = shown.find_last_of(!port.empty() && port[0] == u'/' ? "/" : "\\/");
  const std::string folder = cut == std::string::npos ? shown : shown.substr(0, cut == 0 ? 1 : cut);
  switch (fault) {
    case HLCS_PORT_OK: return {};
    case HLCS_PORT_NO_FOLDER: return "is in a folder that does not exist: " + folder;
    case HLCS_PORT_LINK_LOOP: return "is in a folder whose path goes round a loop of symbolic links: " + folder;
    case HLCS_PORT_FOLDER: return "is a folder";
    case HLCS_PORT_SYSTEM_FOLDER: return "is in the machine's system folder " + where + ", whose files it would replace";
    case HLCS_PORT_SETTINGS_FOLDER:
      return "is in the driver's settings folder " + where + ", whose files it would replace";
    case HLCS_PORT_MACHINE_STORE: return "is among the machine's own files in " + where + ", which it would replace";
    case HLCS_PORT_HOST_SYSTEM: return "is in the host's system folder " + where + ", whose files it would replace";
    case HLCS_PORT_USER_FOLDER:
      return "is in " + where + ", a folder the driver keeps for a user, whose files it would replace";
    case HLCS_PORT_FILE_STORE:
      return "is the file in which the machine keeps the attributes of its folder's files, which it would replace";
    case HLCS_PORT_NO_FILE:
    case HLCS_PORT_UNCHECKED: break;
  }
  return "cannot be checked";
}

DWORD RepairPrinterDriver(const char* printerName, const char* moduleDir, std::string* detail, int* placed) {
  int ignored = 0;
  if (!placed) placed = &ignored;
  *placed = 0;
  try {
    return Repair(printerName, moduleDir, detail, placed);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace hlcs::install
