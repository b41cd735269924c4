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
constinit bool g_tried = false;

// Sids - Everyone, BUILTIN\Administrators and LocalSystem, freed on destruction.
struct Sids {
  PSID everyone = nullptr, admins = nullptr, system = nullptr;
  Sids() {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins);
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  }
  ~Sids() {
    if (everyone) FreeSid(everyone);
    if (admins) FreeSid(admins);
    if (system) FreeSid(system);
  }
  bool ok() const { return everyone && admins && system; }
};

// CreateGlobalMutex - creates or opens the mutex with a DACL that lets every user wait on and
// release it and gives full access only to administrators and the system; nullptr on failure.
HANDLE CreateGlobalMutex() {
  Sids sids;
  if (!sids.ok()) return nullptr;
  DWORD aclBytes = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sids.everyone) +
                   GetLengthSid(sids.admins) + GetLengthSid(sids.system);
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, aclBytes));
  if (!acl) return nullptr;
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
  LocalFree(acl);
  return h;
}

HANDLE TheMutex() {
  std::lock_guard<std::mutex> hold(g_createLock);
  if (!g_tried) {
    g_tried = true;
    g_mutex = CreateGlobalMutex();
  }
  return g_mutex;
}

}  // namespace

void LockGlobalMutex(const SettingsSession* s) {
  if (s && s->work && !s->work->useMutex) return;
  if (HANDLE h = TheMutex()) WaitForSingleObject(h, INFINITE);  // an abandoned mutex is ours too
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
  g_tried = false;
}


}  // namespace hlcs::core
