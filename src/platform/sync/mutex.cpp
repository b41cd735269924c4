// Mutex objects: naming, creation and opening with access checks, waits and release.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "internal/export_guard.h"
#include "internal/handle.h"
#include "internal/machine.h"
#include "internal/root_files.h"
#include "internal/sysroot.h"
#include "security/security_internal.h"
#include "sync/mutex_core.h"
#include "sync/waitable.h"
#include "win/kernel.h"
#include "win/sync.h"

namespace hlcs {
namespace {

// What a handle to a mutex refers to, with the access it was opened for.
struct MutexHandle : WaitableObject {
  std::shared_ptr<MutexCore> core;
  DWORD access = 0;
  DWORD Wait(DWORD milliseconds) override {
    if (!core->LiveInThisProcess()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (!(access & SYNCHRONIZE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return WAIT_FAILED;
    }
    return core->Acquire(milliseconds);
  }
};

GENERIC_MAPPING kMutexMapping = {STANDARD_RIGHTS_READ | MUTANT_QUERY_STATE, STANDARD_RIGHTS_WRITE,
                                 STANDARD_RIGHTS_EXECUTE | SYNCHRONIZE, MUTEX_ALL_ACCESS};

// The named mutexes this process has open, by the host path of their files (the root and
// the name without its namespace prefix).
struct Table {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<MutexCore>> byName;
};
Table& TheTable() {
  static Table* t = [] {
    auto* made = new Table;
    // A forked child must not act through the parent's lock files: it opens its own.
    pthread_atfork([] { TheTable().lock.lock(); }, [] { TheTable().lock.unlock(); },
                   [] {
                     Table& table = TheTable();
                     for (auto& [name, weak] : table.byName)
                       if (auto core = weak.lock()) core->Forget();
                     table.byName.clear();
                     table.lock.unlock();
                   });
    return made;
  }();
  return *t;
}

// ObjectName - the name without its "Global\" or "Local\" prefix (in any case); false (last error set) for a name
// the namespace refuses.
bool ObjectName(LPCWSTR name, std::u16string& out) {
  std::u16string_view n(name);
  if (n.size() > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  for (const char16_t* prefix : {u"Global\\", u"Local\\"}) {
    size_t length = hlcs_wcslen(prefix);
    if (n.size() >= length && hlcs_wcsnicmp(n.data(), prefix, length) == 0) {
      n.remove_prefix(length);
      break;
    }
  }
  if (n.empty() || n.find(u'\\') != std::u16string_view::npos) {
    SetLastError(n.empty() ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
    return false;
  }
  out.assign(n);
  return true;
}

// FileStem - a host file name for an object name: letters, digits, '-', '_' and '.' kept,
// every other UTF-8 byte as %XX; case is kept since names compare case-sensitively.
std::string FileStem(const std::u16string& name) {
  std::string utf8 = ToUtf8(name), out = "m-";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return FitHostName(out, 200, 180);  // within host name limits
}

// Holds the creation lock of the mutex folder: one process at a time creates or opens.
class FolderLock {
 public:
  explicit FolderLock(const std::string& dir) {
    fd_ = OpenLockFile(dir + "/.create", O_RDWR | O_CREAT, 0600);
    if (fd_ >= 0)
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool ReadFileBytes(const std::string& path, std::vector<BYTE>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  if (bytes.size() > 0x10000) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// The aside a descriptor file is written into before it is renamed over the file: "<file>.tmp<PID>". A writer that was
// killed between the two leaves it; ClearEndedAsides takes those of ended writers away when the object is next opened.
constexpr char kAsideInfix[] = ".tmp";

bool WriteFileBytes(const std::string& path, const std::vector<BYTE>& bytes) {
  std::string temp = path + kAsideInfix + std::to_string(getpid());
  bool ok;
  {
    std::ofstream outFile(temp, std::ios::binary | std::ios::trunc);
    if (!outFile) return false;
    outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ok = static_cast<bool>(outFile.flush());
  }
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// CreatorDescriptor - the descriptor a new mutex keeps: the caller's, with what it leaves out
// (owner, group, DACL) taken from the creator's defaults. False for an invalid one.
bool CreatorDescriptor(LPSECURITY_ATTRIBUTES sa, std::vector<BYTE>& out) {
  Identity who = CallerIdentity();
  std::vector<BYTE> defaults = DefaultDescriptor(who);
  SdView def;
  ReadSecurityDescriptor(defaults.data(), defaults.size(), def);
  if (!sa || !sa->lpSecurityDescriptor) {
    out = std::move(defaults);
    return true;
  }
  SdView given;
  if (!ReadSecurityDescriptor(sa->lpSecurityDescriptor, 0, given)) return false;
  SECURITY_DESCRIPTOR sd{};
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&sd, const_cast<SID*>(given.owner ? given.owner : def.owner), FALSE);
  SetSecurityDescriptorGroup(&sd, const_cast<SID*>(given.group ? given.group : def.group), FALSE);
  if (given.daclPresent)
    SetSecurityDescriptorDacl(&sd, TRUE, const_cast<ACL*>(given.dacl), FALSE);
  else
    SetSecurityDescriptorDacl(&sd, TRUE, const_cast<ACL*>(def.dacl), TRUE);
  return MakeSelfRelative(&sd, out);
}

// Granted - the access an opener of an existing mutex gets, or false when its descriptor
// does not grant what is asked. Asking for nothing always succeeds.
bool Granted(const std::vector<BYTE>& descriptor, DWORD desired, DWORD& granted) {
  MapGenericMask(&desired, &kMutexMapping);
  if (desired == 0) {
    granted = 0;
    return true;
  }
  SdView sd;
  if (descriptor.empty() || !ReadSecurityDescriptor(descriptor.data(), descriptor.size(), sd)) return false;
  return CheckDacl(sd, PrincipalOf(CallerIdentity()), desired, kMutexMapping, granted);
}

HANDLE NewHandle(std::shared_ptr<MutexCore> core, DWORD access) {
  auto h = std::make_shared<MutexHandle>();
  h->core = std::move(core);
  h->access = access;
  return RegisterHandle(std::move(h));
}

enum class Mode { kCreate, kOpen };

// The machine fact that names a mutex (without its Global\ or Local\ prefix) whose creation fails for lack of memory.
constexpr char kMutexFaultFact[] = "sync.mutex_fault";

// OpenNamed - creates or opens the named mutex. Sets ERROR_ALREADY_EXISTS when creating
// found an existing one, ERROR_SUCCESS when it made a new one.
HANDLE OpenNamed(Mode mode, LPSECURITY_ATTRIBUTES sa, LPCWSTR lpName, bool initialOwner, DWORD desired) {
  std::u16string name;
  if (!ObjectName(lpName, name)) return nullptr;
  if (mode == Mode::kCreate && MachineString(kMutexFaultFact) == ToUtf8(name)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // the machine's fault fact names it
    return nullptr;
  }
  std::vector<BYTE> creatorSd;
  if (mode == Mode::kCreate && !CreatorDescriptor(sa, creatorSd)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  std::string root = SysRoot();
  std::string dir = root + "/objects/mutex";
  if (root.empty() || !MakeHostDirs(dir)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  const std::string fileStem = FileStem(name), stem = dir + "/" + fileStem;

  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.lock);
  FolderLock folder(dir);
  if (!folder.ok()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::shared_ptr<MutexCore> core;
  auto it = table.byName.find(stem);
  if (it != table.byName.end()) core = it->second.lock();
  bool exists = core != nullptr;
  if (!core) {
    ClearEndedAsides(dir, fileStem + ".sd" + kAsideInfix);
    // The lock file is closed on every way out (memory that fails included) until its core holds it.
    struct LockFile {
      int fd;
      ~LockFile() {
        if (fd >= 0) close(fd);
      }
    } lock{OpenLockFile(stem + ".lock", O_RDWR | O_CREAT, 0600)};
    if (lock.fd < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    exists = OthersHoldOpenMarker(lock.fd);
    if (!exists && mode == Mode::kOpen) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::vector<BYTE> sd;
    if (exists) {
      ReadFileBytes(stem + ".sd", sd);  // unreadable: nothing is granted
    } else {
      sd = creatorSd;
      ClearOwnerRecord(lock.fd);
      // The file of an earlier object of this name is kept when it holds the same descriptor.
      std::vector<BYTE> stored;
      if (!(ReadFileBytes(stem + ".sd", stored) && stored == sd) && !WriteFileBytes(stem + ".sd", sd)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
    }
    const int fd = lock.fd;
    core = std::make_shared<MutexCore>(fd, std::move(sd));  // it closes the file from here on
    lock.fd = -1;
    if (!TakeOpenMarker(fd)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    table.byName[stem] = core;
  }

  DWORD access = desired;
  if (exists) {
    if (!Granted(core->descriptor(), desired, access)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;  // a core made only for this open closes with it
    }
  } else {
    MapGenericMask(&access, &kMutexMapping);
    if (access & MAXIMUM_ALLOWED) access = MUTEX_ALL_ACCESS;
  }
  HANDLE h = NewHandle(core, access);
  if (!exists && initialOwner) core->Acquire(0);
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE CreateMutexCommon(LPSECURITY_ATTRIBUTES sa, LPCWSTR name, bool initialOwner, DWORD desired) {
  if (!name || !*name) {
    DWORD access = desired;
    MapGenericMask(&access, &kMutexMapping);
    auto core = std::make_shared<MutexCore>(-1, std::vector<BYTE>());
    HANDLE h = NewHandle(core, (access & MAXIMUM_ALLOWED) ? MUTEX_ALL_ACCESS : access);
    if (initialOwner) core->Acquire(0);
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  return OpenNamed(Mode::kCreate, sa, name, initialOwner, desired);
}

}  // namespace
}  // namespace hlcs

HLCSAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  return hlcs::Guarded<HANDLE>(nullptr, [&] {
    return hlcs::CreateMutexCommon(lpMutexAttributes, lpName, bInitialOwner != FALSE, MUTEX_ALL_ACCESS);
  });
}

HLCSAPI HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCWSTR lpName, DWORD dwFlags,
                                    DWORD dwDesiredAccess) {
  if (dwFlags & ~CREATE_MUTEX_INITIAL_OWNER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return hlcs::Guarded<HANDLE>(nullptr, [&] {
    return hlcs::CreateMutexCommon(lpMutexAttributes, lpName, (dwFlags & CREATE_MUTEX_INITIAL_OWNER) != 0,
                                   dwDesiredAccess);
  });
}

HLCSAPI HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  (void)bInheritHandle;  // no child processes inherit handles here
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return hlcs::Guarded<HANDLE>(
      nullptr, [&] { return hlcs::OpenNamed(hlcs::Mode::kOpen, nullptr, lpName, false, dwDesiredAccess); });
}

HLCSAPI BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto h = hlcs::LookupHandle<hlcs::MutexHandle>(hMutex);
  if (!h || !h->core->LiveInThisProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!h->core->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HLCSAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto object = hlcs::LookupHandle<hlcs::WaitableObject>(hHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return hlcs::Guarded<DWORD>(WAIT_FAILED, [&] { return object->Wait(dwMilliseconds); });
}
