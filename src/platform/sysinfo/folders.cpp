// The user's profile folder and the shell folders (CSIDL and known-folder ids).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "internal/sysroot.h"
#include "sysinfo/environment.h"
#include "sysinfo/identity.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs {
namespace {

// Turns a CSIDL number or a known-folder GUID into a Windows path for the user a token selects.
// Both shell entry points look the id up in their own table to get a shared Folder value, take the
// profile from ProfileForToken and join the two in PathOf. Unless the flags forbid verifying,
// ProvideFolder then maps the path to the host file system and checks for the directory or creates
// it. SHGetFolderPathW fills the caller's buffer, while SHGetKnownFolderPath returns a
// CoTaskMemAlloc block that the caller must release with CoTaskMemFree. GetUserProfileDirectoryW
// reports the profile path without looking at the disk.
enum class Folder { Documents, RoamingAppData, LocalAppData, LocalAppDataLow, ProgramData, Windows, System, Profile, ProgramFiles };

struct CsidlRow {
  int csidl;
  Folder folder;
};
// The ids stand here without flag bits, so a csidl must be masked before it is compared. An id
// without a row is answered with E_INVALIDARG.
constexpr CsidlRow kCsidls[] = {
    {CSIDL_PERSONAL, Folder::Documents},       {CSIDL_APPDATA, Folder::RoamingAppData},
    {CSIDL_LOCAL_APPDATA, Folder::LocalAppData}, {CSIDL_COMMON_APPDATA, Folder::ProgramData},
    {CSIDL_WINDOWS, Folder::Windows},           {CSIDL_SYSTEM, Folder::System},
    {CSIDL_PROFILE, Folder::Profile},           {CSIDL_PROGRAM_FILES, Folder::ProgramFiles},
};

// The row points to the GUID, but the lookup compares the bytes behind the pointer, so a caller's
// own copy of the GUID matches too.
struct KnownRow {
  const KNOWNFOLDERID* id;
  Folder folder;
};
constexpr KnownRow kKnown[] = {
    {&FOLDERID_Documents, Folder::Documents},       {&FOLDERID_RoamingAppData, Folder::RoamingAppData},
    {&FOLDERID_LocalAppData, Folder::LocalAppData}, {&FOLDERID_LocalAppDataLow, Folder::LocalAppDataLow},
    {&FOLDERID_ProgramData, Folder::ProgramData},   {&FOLDERID_Windows, Folder::Windows},
    {&FOLDERID_System, Folder::System},             {&FOLDERID_Profile, Folder::Profile},
    {&FOLDERID_ProgramFiles, Folder::ProgramFiles},
};

// The profile folder a shell-folder token names: NULL the calling thread's user,
// -1 the default user, else the token's user; false for a user name that is no path component.
bool ProfileForToken(HANDLE token, std::u16string& profile) {
  if (!token) {
    profile = ProfileDirOf(ThreadUserName());
    return !profile.empty();
  }
  // This value is a marker and no real handle, so it has to be caught before TokenUserName is
  // asked about it.
  if (token == INVALID_HANDLE_VALUE) {
    profile = u"C:\\Users\\Default";
    return true;
  }
  std::u16string user;
  if (!TokenUserName(token, user)) return false;
  profile = ProfileDirOf(user);
  return !profile.empty();
}

// Only the per-user folders use profile; ProgramData, Windows, System and ProgramFiles ignore it.
// The callers resolve the profile first all the same, so a bad token fails the request even for a
// machine-wide folder.
std::u16string PathOf(Folder f, const std::u16string& profile) {
  switch (f) {
    case Folder::Documents: return profile + u"\\Documents";
    case Folder::RoamingAppData: return profile + u"\\AppData\\Roaming";
    case Folder::LocalAppData: return profile + u"\\AppData\\Local";
    case Folder::LocalAppDataLow: return profile + u"\\AppData\\LocalLow";
    case Folder::ProgramData: return u"C:\\ProgramData";
    case Folder::Windows: return kWindowsDir;
    case Folder::System: return kSystemDir;
    case Folder::Profile: return profile;
    case Folder::ProgramFiles: return u"C:\\Program Files";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return profile;
}

// stat follows symbolic links, so a link to a directory counts as one; any stat error reads as
// "not there".
bool IsDir(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ProvideFolder - whether the folder is there, creating it in the root when asked.
bool ProvideFolder(const std::u16string& path, bool create) {
  std::string host;
  // A path that has no host mapping fails even when creation was asked for.
  if (!MapPath(path, host)) return false;
  if (IsDir(host)) return true;
  return create && MakeHostDirs(host);
}

}  // namespace
}  // namespace hlcs

// GetUserProfileDirectoryW - *size in: the buffer's characters; out: the characters
// stored with the terminator, or the size needed with ERROR_INSUFFICIENT_BUFFER.
HLCSAPI BOOL WINAPI GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string user;
  // The token goes straight to TokenUserName, without the NULL and -1 cases of ProfileForToken;
  // the last error is the one it sets.
  if (!hlcs::TokenUserName(token, user)) return FALSE;
  std::u16string profile = hlcs::ProfileDirOf(user);
  // ProfileDirOf reports a bad name only by an empty string, so the last error is set here.
  if (profile.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  // User "Ann" gives "C:\Users\Ann", 12 characters, so needed is 13.
  DWORD needed = static_cast<DWORD>(profile.size() + 1);
  if (!profileDir || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(profileDir, profile.c_str(), needed * sizeof(WCHAR));
  *size = needed;
  return TRUE;
}

HLCSAPI HRESULT WINAPI SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
  if (!path) return E_INVALIDARG;
  // Cleared before the other checks, so each later failure leaves the caller an empty string.
  path[0] = 0;
  // The caller combines flags and id in one int: CSIDL_APPDATA | CSIDL_FLAG_CREATE must still find
  // the CSIDL_APPDATA row.
  int id = csidl & ~CSIDL_FLAG_MASK;
  const hlcs::CsidlRow* row = nullptr;
  for (const auto& r : hlcs::kCsidls)
    if (r.csidl == id) row = &r;
  if (!row) return E_INVALIDARG;
  std::u16string profile;
  if (!hlcs::ProfileForToken(token, profile)) return E_INVALIDARG;
  std::u16string folder = hlcs::PathOf(row->folder, profile);
  // No buffer size is passed in; the caller's buffer is taken to hold MAX_PATH characters,
  // terminator included, so a path of exactly MAX_PATH is already too long.
  if (folder.size() >= MAX_PATH) return E_FAIL;
  // CSIDL_FLAG_DONT_VERIFY wins over CSIDL_FLAG_CREATE: with both set, ProvideFolder is not called
  // and nothing is created.
  if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && !hlcs::ProvideFolder(folder, (csidl & CSIDL_FLAG_CREATE) != 0)) return E_FAIL;
  memcpy(path, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

HLCSAPI HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD flags, HANDLE token, PWSTR* path) {
  if (!path) return E_INVALIDARG;
  *path = nullptr;
  const hlcs::KnownRow* row = nullptr;
  for (const auto& r : hlcs::kKnown)
    if (memcmp(r.id, &rfid, sizeof(GUID)) == 0) row = &r;
  if (!row) return E_INVALIDARG;
  std::u16string profile;
  if (!hlcs::ProfileForToken(token, profile)) return E_INVALIDARG;
  std::u16string folder = hlcs::PathOf(row->folder, profile);
  if (!(flags & KF_FLAG_DONT_VERIFY) && !hlcs::ProvideFolder(folder, (flags & KF_FLAG_CREATE) != 0))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // The block is sized to the path, so the MAX_PATH limit of SHGetFolderPathW does not apply.
  // *path stays null on each failure return.
  auto* out = static_cast<PWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  memcpy(out, folder.c_str(), (folder.size() + 1) * sizeof(WCHAR));
  *path = out;
  return S_OK;
}

// malloc(0) may return null, so a request for 0 bytes asks for 1 and null means only that memory
// ran out.
HLCSAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes) { return malloc(bytes ? bytes : 1); }

// Must stay paired with the malloc in CoTaskMemAlloc. A null pointer is allowed and does nothing.
HLCSAPI void WINAPI CoTaskMemFree(LPVOID mem) { free(mem); }
