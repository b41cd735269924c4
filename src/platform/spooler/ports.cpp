// Ports: where a job's bytes may go. One check serves adding a printer, changing its port and every job's delivery:
// the port's folder is resolved (its links followed) and held open, a device or a pipe is taken wherever it is, and a
// file, which each job replaces whole, may not be a folder nor lie among the files the machine keeps (port_places.def).
#include "spooler/ports.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "file/file_internal.h"
#include "internal/sysroot.h"
#include "spooler/printer_handle.h"
#include "sysinfo/identity.h"
#include "win/registry.h"

namespace hlcs::spl {
namespace {

enum class PlaceKind { kMachineFolder, kRegistryFolder, kMachineStore, kUserFolder, kFileStore, kHostFolder };

struct PortPlace {
  PlaceKind kind;
  const char* path;
  HLCS_PORT_FAULT fault;
};

constexpr PortPlace kPortPlaces[] = {
#define HLCS_PORT_PLACE(kind, path, fault) {PlaceKind::kind, path, fault},
#include "spooler/port_places.def"
#undef HLCS_PORT_PLACE
};

// RealPath - the real path of an existing host path (every link resolved); empty when it cannot be had.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return !path.empty() && realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Within - whether a real host path is the folder `folder` or lies in it.
bool Within(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

// FolderPart - the folder of a real host path.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// RegistryFolder - the Windows folder that a "KEY|VALUE" row's value of HKEY_LOCAL_MACHINE names; empty while unset.
std::u16string RegistryFolder(std::string_view row) {
  const size_t bar = row.find('|');
  if (bar == std::string_view::npos) return {};
  const std::u16string key = FromUtf8(row.substr(0, bar)), value = FromUtf8(row.substr(bar + 1));
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  WCHAR text[MAX_PATH + 1] = {};
  DWORD type = 0, bytes = MAX_PATH * sizeof(WCHAR);
  const LSTATUS rc = RegQueryValueExW(h, value.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(text), &bytes);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS) return {};
  text[std::min<DWORD>(bytes / sizeof(WCHAR), MAX_PATH)] = 0;
  return text;
}

// UserFolderOf - the real host path and the Windows path of a row's folder in the profile of the user whose profile
// a real host folder of the root lies in; false when it lies in no user's profile.
bool UserFolderOf(const std::string& real, const char* row, std::string& folder, std::u16string& win) {
  std::string users;
  if (!MapPath(u"C:\\Users", users) || (users = RealPath(users)).empty() || !Within(real, users) ||
      real.size() <= users.size() + 1)
    return false;
  const std::string rest = real.substr(users.size() + 1);
  const std::u16string profile = ProfileDirOf(FromUtf8(rest.substr(0, rest.find('/'))));
  if (profile.empty()) return false;
  win = profile + u"\\" + FromUtf8(row);
  std::string host;
  if (!MapPath(win, host)) return false;
  folder = RealPath(host);
  return !folder.empty();
}

// PlaceOf - the place of port_places.def that a file of a real host folder lies in (name: the file's name there),
// with the place as the machine names it; HLCS_PORT_OK when none. Inside the root the machine's rows decide, outside
// it the host's.
HLCS_PORT_FAULT PlaceOf(const std::string& real, const std::string& name, std::string* place) {
  const std::string root = RealPath(SysRoot());
  const bool inRoot = Within(real, root);
  for (const PortPlace& row : kPortPlaces) {
    std::string folder, shown = row.path;
    switch (row.kind) {
      case PlaceKind::kUserFolder: {
        std::u16string win;
        if (!inRoot || !UserFolderOf(real, row.path, folder, win)) continue;
        shown = ToUtf8(win);
        break;
      }
      case PlaceKind::kFileStore: {
        // File names of the machine compare without regard to ASCII case.
        if (!inRoot || strcasecmp(name.c_str(), row.path) != 0) continue;
        // Named as the machine names the folder it is in.
        const std::string file = real + "/" + name;
        std::u16string win;
        if (place) *place = HostToWinPath(file, win) ? ToUtf8(win) : file;
        return row.fault;
      }
      case PlaceKind::kMachineFolder:
      case PlaceKind::kRegistryFolder: {
        const std::u16string win = row.kind == PlaceKind::kMachineFolder ? FromUtf8(row.path) : RegistryFolder(row.path);
        std::string host;
        if (!inRoot || win.empty() || !MapPath(win, host)) continue;
        folder = RealPath(host);
        shown = ToUtf8(win);
        break;
      }
      case PlaceKind::kMachineStore: {
        // Only the drives (one letter) and the UNC shares hold files a port may name.
        if (!inRoot) continue;
        const std::string rest = real.size() > root.size() ? real.substr(root.size() + 1) : std::string();
        const std::string first = rest.substr(0, rest.find('/'));
        if ((first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') || first == "unc") continue;
        folder = real;
        shown = root;
        break;
      }
      case PlaceKind::kHostFolder:
        if (inRoot) continue;
        folder = RealPath(row.path);
        break;
    }
    if (Within(real, folder)) {
      if (place) *place = shown;
      return row.fault;
    }
  }
  return HLCS_PORT_OK;
}

}  // namespace

void PortFd::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

bool PortHostPath(std::u16string_view port, std::string& host) {
  if (port.empty()) return false;
  if (port[0] == u'/') {
    host = ToUtf8(port);
    return true;
  }
  if (port.size() < 3 || !((port[1] == u':' && (port[2] == u'\\' || port[2] == u'/')) ||
                           (port[0] == u'\\' && port[1] == u'\\')))
    return false;  // a device port ("LPT1:") has no file here
  return MapPath(port, host);
}

HLCS_PORT_FAULT ResolvePort(const std::string& host, ResolvedPort* out, std::string* place) {
  if (place) place->clear();
  const size_t slash = host.find_last_of('/');
  if (host.empty() || host[0] != '/') return HLCS_PORT_NO_FILE;
  const std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  out->name = host.substr(slash + 1);
  out->device = false;
  // The folder as it resolves now, held for the write: its real path must be the folder that was opened.
  out->folder.Reset(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (out->folder.get() < 0 && errno == ELOOP) return HLCS_PORT_LINK_LOOP;
  struct stat held, named;
  if (out->folder.get() < 0 || fstat(out->folder.get(), &held) != 0) return HLCS_PORT_NO_FOLDER;
  const std::string real = RealPath(folder);
  if (real.empty() || stat(real.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
    return HLCS_PORT_NO_FOLDER;
  if (out->name.empty()) return HLCS_PORT_FOLDER;
  // What stands at the last part, a link followed: a folder takes no job; a device or a pipe is written into.
  struct stat st;
  const bool there = fstatat(out->folder.get(), out->name.c_str(), &st, 0) == 0;
  if (there && S_ISDIR(st.st_mode)) return HLCS_PORT_FOLDER;
  if (there && !S_ISREG(st.st_mode)) {
    out->device = true;
    return HLCS_PORT_OK;
  }
  // A file, there or not, is replaced in the folder held; a link at its last part is replaced, not followed, and is
  // not taken either where the file it points to lies among the machine's.
  if (const HLCS_PORT_FAULT fault = PlaceOf(real, out->name, place); fault != HLCS_PORT_OK) return fault;
  struct stat link;
  if (there && fstatat(out->folder.get(), out->name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(link.st_mode))
    if (const std::string target = RealPath(real + "/" + out->name); !target.empty())
      return PlaceOf(FolderPart(target), target.substr(target.find_last_of('/') + 1), place);
  return HLCS_PORT_OK;
}

HLCS_PORT_FAULT PortFault(std::u16string_view port, std::string* place) {
  if (place) place->clear();
  std::string host;
  if (!PortHostPath(port, host)) return HLCS_PORT_NO_FILE;
  ResolvedPort resolved;
  return ResolvePort(host, &resolved, place);
}

DWORD PortRefusal(std::u16string_view port) {
  switch (PortFault(port, nullptr)) {
    case HLCS_PORT_OK:
    case HLCS_PORT_NO_FILE:
    case HLCS_PORT_NO_FOLDER:
    case HLCS_PORT_LINK_LOOP: return ERROR_SUCCESS;
    case HLCS_PORT_FOLDER: return ERROR_DIRECTORY;
    case HLCS_PORT_UNCHECKED: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_BAD_PATHNAME;
  }
}

}  // namespace hlcs::spl

using namespace hlcs::spl;

HLCSAPI HLCS_PORT_FAULT HlcsPortFault(LPCWSTR port, char* place, size_t size) {
  if (place && size) place[0] = 0;
  return Guarded<HLCS_PORT_FAULT>(HLCS_PORT_UNCHECKED, [&]() -> HLCS_PORT_FAULT {
    if (!port) return HLCS_PORT_NO_FILE;
    std::string where;
    const HLCS_PORT_FAULT fault = PortFault(port, &where);
    if (place && size) {
      const size_t n = std::min(where.size(), size - 1);
      memcpy(place, where.data(), n);
      place[n] = 0;
    }
    return fault;
  });
}
