// File security descriptors kept per file (owner, group, DACL) and the by-handle file information.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "file/file_internal.h"
#include "security/security_internal.h"
#include "win/kernel.h"
#include "win/security.h"

namespace hlcs::file {
namespace {

// The recorded parts of one file's descriptor; an empty part was never set.
struct StoredSecurity {
  // Each vector holds a flat byte copy, so a record stays valid after the caller frees its
  // descriptor. GetFileSecurityW can copy the bytes straight into its output.
  std::vector<BYTE> owner, group, dacl;
  bool daclSet = false;
  bool daclPresent = false;  // a present DACL that is empty in bytes is the NULL DACL
};

struct SecurityStore {
  std::mutex mu;
  std::map<std::string, StoredSecurity> byFile;  // keyed by the resolved host path
};

// Allocated once and never deleted, so calls made while static objects are being destroyed at exit
// still find a live mutex and map. The records live in this process's memory and are not written
// to the file.
SecurityStore& Store() {
  static SecurityStore* s = new SecurityStore();
  return *s;
}

// The file a Windows name stands for, links resolved (a descriptor belongs to the file, not its name).
bool ResolveExisting(LPCWSTR name, std::string& resolved) {
  // realpath needs an existing file, so a missing one fails here with the error made from errno,
  // before either caller touches the store. Two links to one file resolve to the same key.
  std::string host;
  if (!MapFilePath(name, host)) return false;
  char buf[PATH_MAX];
  if (!realpath(host.c_str(), buf)) {
    SetErrnoError(errno, host);
    return false;
  }
  resolved = buf;
  return true;
}

// A null SID gives an empty vector, which a record reads as "never set". Setting a null owner
// therefore brings back the default owner in GetFileSecurityW.
std::vector<BYTE> SidCopy(const SID* sid) {
  if (!sid) return {};
  const size_t n = CheckedSidLength(sid, SECURITY_MAX_SID_SIZE);
  const BYTE* p = reinterpret_cast<const BYTE*>(sid);
  return std::vector<BYTE>(p, p + n);
}

// Goes through memcpy because the caller's output buffer need not be aligned for a DWORD.
void Put32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }

}  // namespace
}  // namespace hlcs::file

using namespace hlcs;
using namespace hlcs::file;

HLCSAPI BOOL WINAPI SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                                    PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  SdView view;
  if (!pSecurityDescriptor || !ReadSecurityDescriptor(pSecurityDescriptor, 0, view)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string file;
  if (!ResolveExisting(lpFileName, file)) return FALSE;
  auto& st = Store();
  std::lock_guard<std::mutex> lock(st.mu);
  // The first set for a file creates its record. Parts not named in SecurityInformation keep what
  // an earlier call stored, so owner and DACL can be set by separate calls.
  StoredSecurity& rec = st.byFile[file];
  if (SecurityInformation & OWNER_SECURITY_INFORMATION) rec.owner = SidCopy(view.owner);
  if (SecurityInformation & GROUP_SECURITY_INFORMATION) rec.group = SidCopy(view.group);
  if (SecurityInformation & DACL_SECURITY_INFORMATION) {
    // Cleared before the copy so that a NULL DACL, which is present but has no ACL, stays empty in
    // bytes and does not keep the previous ACL.
    rec.daclSet = true;
    rec.daclPresent = view.daclPresent;
    rec.dacl.clear();
    if (view.dacl) {
      const BYTE* p = reinterpret_cast<const BYTE*>(view.dacl);
      rec.dacl.assign(p, p + CheckedAclSize(view.dacl));
    }
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                                    PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength,
                                    LPDWORD lpnLengthNeeded) {
  if (!lpnLengthNeeded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string file;
  if (!ResolveExisting(lpFileName, file)) return FALSE;
  // The record is copied under the lock and the descriptor is built from the copy, so a set
  // running at the same time cannot change sizes between measuring and writing.
  StoredSecurity rec;
  {
    auto& st = Store();
    std::lock_guard<std::mutex> lock(st.mu);
    if (auto it = st.byFile.find(file); it != st.byFile.end()) rec = it->second;
  }
  // A file with no stored owner is reported as owned by Administrators. Group and DACL have no
  // such default and are left out when unset.
  if (rec.owner.empty()) rec.owner = AdministratorsSid();
  const bool wantOwner = RequestedInformation & OWNER_SECURITY_INFORMATION;
  const bool wantGroup = (RequestedInformation & GROUP_SECURITY_INFORMATION) && !rec.group.empty();
  const bool wantDacl = (RequestedInformation & DACL_SECURITY_INFORMATION) && rec.daclSet && rec.daclPresent;
  // The parts follow the 20-byte header in the order owner, group, DACL. With a 16-byte owner and
  // no group, ownerAt is 20 and both groupAt and daclAt are 36, as a part left out adds nothing.
  DWORD size = sizeof(SECURITY_DESCRIPTOR_RELATIVE);
  const DWORD ownerAt = size;
  if (wantOwner) size += DWORD(rec.owner.size());
  const DWORD groupAt = size;
  if (wantGroup) size += DWORD(rec.group.size());
  const DWORD daclAt = size;
  if (wantDacl) size += DWORD(rec.dacl.size());
  *lpnLengthNeeded = size;
  // The needed size has been stored by now, so a caller may pass a null buffer first, allocate
  // what is asked for and call again.
  if (!pSecurityDescriptor || nLength < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* out = static_cast<BYTE*>(pSecurityDescriptor);
  // Zeroing leaves offset 0 for each part not written below, which is how a self-relative
  // descriptor marks it as absent.
  std::memset(out, 0, size);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  WORD control = SE_SELF_RELATIVE;
  if (wantOwner) {
    std::memcpy(out + ownerAt, rec.owner.data(), rec.owner.size());
    Put32(out + offsetof(SECURITY_DESCRIPTOR_RELATIVE, Owner), ownerAt);
  }
  if (wantGroup) {
    std::memcpy(out + groupAt, rec.group.data(), rec.group.size());
    Put32(out + offsetof(SECURITY_DESCRIPTOR_RELATIVE, Group), groupAt);
  }
  // A NULL DACL sets SE_DACL_PRESENT but keeps offset 0. That differs from no DACL at all, where
  // the flag is clear too.
  if (wantDacl) {
    control |= SE_DACL_PRESENT;
    if (!rec.dacl.empty()) {
      std::memcpy(out + daclAt, rec.dacl.data(), rec.dacl.size());
      Put32(out + offsetof(SECURITY_DESCRIPTOR_RELATIVE, Dacl), daclAt);
    }
  }
  std::memcpy(out + offsetof(SECURITY_DESCRIPTOR_RELATIVE, Control), &control, sizeof control);
  return TRUE;
}

HLCSAPI BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  auto f = hlcs::LookupHandle<FileObject>(hFile);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFileInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetErrnoError(errno, f->host);
    return FALSE;
  }
  Times t;
  TimesOfFd(f->fd, t);
  BY_HANDLE_FILE_INFORMATION& out = *lpFileInformation;
  std::memset(&out, 0, sizeof out);
  out.dwFileAttributes = AttributesOf(f->host, st, false);
  out.ftCreationTime = ToFileTime(t.creation);
  out.ftLastAccessTime = ToFileTime(t.access);
  out.ftLastWriteTime = ToFileTime(t.write);
  out.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  const auto bytes = static_cast<unsigned long long>(st.st_size);
  // The 64-bit size is split in two: 0x100000005 bytes gives high 1 and low 5. The inode number
  // below is split the same way.
  out.nFileSizeHigh = static_cast<DWORD>(bytes >> 32);
  out.nFileSizeLow = static_cast<DWORD>(bytes);
  out.nNumberOfLinks = S_ISDIR(st.st_mode) ? 1 : static_cast<DWORD>(st.st_nlink);  // a folder has one name
  const auto index = static_cast<unsigned long long>(st.st_ino);
  out.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  out.nFileIndexLow = static_cast<DWORD>(index);
  return TRUE;
}
