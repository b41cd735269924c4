// The named mutex that serialises work on a printer's stored data across processes and users.
#include "storage/global_mutex.h"

#include <mutex>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::core {

namespace {

constexpr const char16_t kMutexName[] = u"Global\\HlcsMutexTse";
// What every process asks for: enough to wait on and release the mutex, nothing more.
constexpr DWORD kMutexUse = SYNCHRONIZE | MUTEX_MODIFY_STATE;

constinit std::mutex g_createLock;
constinit HANDLE g_mutex = nullptr;

// Sids - Everyone, BUILTIN\Administrators and LocalSystem, freed on destruction; error is why the first that could not
// be made failed.
struct Sids {
  PSID everyone = nullptr, admins = nullptr, system = nullptr;
  DWORD error = ERROR_SUCCESS;
  Sids() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone) ||
        !AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins) ||
        !AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system))
      error = GetLastError();
  }
  ~Sids() {
    if (everyone) FreeSid(everyone);
    if (admins) FreeSid(admins);
    if (system) FreeSid(system);
  }
  bool ok() const { return everyone && admins && system; }
};

// CreateGlobalMutex - creates or opens the mutex with a DACL that lets every user wait on and
// release it and gives full access only to administrators and the system; nullptr on failure, with why in *error.
HANDLE CreateGlobalMutex(DWORD* error) {
  Sids sids;
  if (!sids.ok()) {
    *error = sids.error;
    return nullptr;
  }
  DWORD aclBytes = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sids.everyone) +
                   GetLengthSid(sids.admins) + GetLengthSid(sids.system);
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclBytes));
  if (!acl) {
    *error = GetLastError();
    return nullptr;
  }
  SECURITY_DESCRIPTOR sd;
  HANDLE h = nullptr;
  if (InitializeAcl(acl, aclBytes, ACL_REVISION) &&
      AddAccessAllowedAce(acl, ACL_REVISION, kMutexUse, sids.everyone) &&
      AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, sids.admins) &&
      AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, sids.system) &&
      InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) && SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE)) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    h = CreateMutexExW(&sa, reinterpret_cast<LPCWSTR>(kMutexName), 0, kMutexUse);
  }
  if (!h) *error = GetLastError();
  LocalFree(acl);
  return h;
}

// TheMutex - the process's handle of the mutex, created or opened by the first lock that finds none: a creation that
// failed (memory included) is tried again by the next lock. Null, with the creation's last error, when it fails.
HANDLE TheMutex() {
  std::lock_guard<std::mutex> hold(g_createLock);
  DWORD error = ERROR_SUCCESS;
  if (!g_mutex) g_mutex = CreateGlobalMutex(&error);
  if (!g_mutex) SetLastError(error);
  return g_mutex;
}

}  // namespace

bool LockGlobalMutex(const SettingsSession* s) {
  if (s && s->work && !s->work->useMutex) return true;
  for (int tries = 0; tries < 2; ++tries) {
    HANDLE h = TheMutex();
    if (!h) return false;
    const DWORD waited = WaitForSingleObject(h, INFINITE);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;  // an abandoned mutex is ours too
    if (GetLastError() != ERROR_INVALID_HANDLE) return false;
    // A handle this process does not hold (a forked process keeps its parent's): the mutex is opened anew.
    std::lock_guard<std::mutex> hold(g_createLock);
    if (g_mutex == h) {
      CloseHandle(h);
      g_mutex = nullptr;
    }
  }
  return false;
}

void UnlockGlobalMutex(const SettingsSession* s) {
  if (s && s->work && !s->work->useMutex) return;
  std::lock_guard<std::mutex> hold(g_createLock);
  if (g_mutex) ReleaseMutex(g_mutex);
}

void CloseGlobalMutex() {
  std::lock_guard<std::mutex> hold(g_createLock);
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
}

}  // namespace hlcs::core
