// File and folder operations of printer set-up: deletes, copies, the user's folders, and the data folder with the
// owner and DACL that let every user of a printer write there. The data folder is writable by every user, so the
// walks never follow a link planted there and never touch a file that has another name elsewhere.
#include "setup/data_folder.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "storage/files.h"
#include "storage/ini.h"
#include "storage/paths.h"

namespace hlcs::ui {

using namespace core;

namespace {

constexpr char16_t kDataFolderName[] = u"_hlcs";

// An absolute descriptor and the SID and ACL it points at, freed together.
struct BuiltSd {
  SECURITY_DESCRIPTOR sd{};
  std::vector<uint8_t> sid;
  std::vector<uint8_t> acl;
};

std::vector<uint8_t> MakeSid(SID_IDENTIFIER_AUTHORITY authority, std::initializer_list<DWORD> subs) {
  std::vector<uint8_t> out(GetSidLengthRequired(static_cast<BYTE>(subs.size())));
  InitializeSid(out.data(), &authority, static_cast<BYTE>(subs.size()));
  DWORD i = 0;
  for (DWORD sub : subs) *GetSidSubAuthority(out.data(), i++) = sub;
  return out;
}

// The Everyone DACL: one inheritable ACE for S-1-1-0, present and not defaulted.
bool BuildEveryoneSd(BuiltSd& out) {
  out.sid = MakeSid(SECURITY_WORLD_SID_AUTHORITY, {SECURITY_WORLD_RID});
  const size_t aceSize = out.sid.size() + 8;
  out.acl.assign(aceSize + sizeof(ACL), 0);
  if (!InitializeAcl(reinterpret_cast<ACL*>(out.acl.data()), static_cast<DWORD>(out.acl.size()), ACL_REVISION))
    return false;
  auto* acl = reinterpret_cast<ACL*>(out.acl.data());
  uint8_t* ace = out.acl.data() + sizeof(ACL);
  ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, static_cast<WORD>(aceSize)};
  const DWORD mask = kEveryoneDataFolderRights;
  std::memcpy(ace, &header, sizeof header);
  std::memcpy(ace + 4, &mask, sizeof mask);
  std::memcpy(ace + 8, out.sid.data(), out.sid.size());
  acl->AceCount = 1;
  return InitializeSecurityDescriptor(&out.sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&out.sd, TRUE, acl, FALSE);
}

// The owner BUILTIN\Administrators, not defaulted.
bool BuildAdministratorsOwnerSd(BuiltSd& out) {
  out.sid = MakeSid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
  return InitializeSecurityDescriptor(&out.sd, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorOwner(&out.sd, out.sid.data(), FALSE);
}

bool IsDots(const char16_t* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

// The number of names of a file (hard links); 0 when it cannot be opened.
DWORD LinkCount(const char16_t* path) {
  HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD links = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 0;
  CloseHandle(h);
  return links;
}

// Calls visit(full path, find data) for every entry of folder\*.* but "." and ".."; false when it cannot be listed.
template <class Visit>
bool ForEachEntry(const char16_t* folder, Visit visit) {
  std::u16string pattern = std::u16string(folder) + u"\\*.*";
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (IsDots(fd.cFileName)) continue;
    const std::u16string path = std::u16string(folder) + u"\\" + fd.cFileName;
    visit(path, fd);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return true;
}

bool IsFolderEntry(const WIN32_FIND_DATAW& fd) { return fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
bool IsLinkEntry(const WIN32_FIND_DATAW& fd) { return fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// Sets a descriptor on the path itself and, without kWalkFolderOnly, on its entries. A link is never given one.
int ApplyDescriptor(const char16_t* path, const BuiltSd& sd, uint32_t flags, SECURITY_INFORMATION kind) {
  if (!path || IsLinkPath(path)) return 1;
  SetFileSecurityW(path, kind, const_cast<SECURITY_DESCRIPTOR*>(&sd.sd));
  if (!(flags & kWalkFolderOnly)) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, const_cast<SECURITY_DESCRIPTOR*>(&sd.sd), FALSE};
    ApplySecurityToFolderEntries(path, &attributes, flags, kind);
  }
  return 1;
}

}  // namespace

int IsLinkPath(const char16_t* path) {
  const DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0;
}

int DeleteFilesByPattern(const char16_t* pattern) {
  if (!pattern) return 0;
  std::u16string folder(pattern);
  const size_t cut = folder.find_last_of(u"\\/");
  folder = cut == std::u16string::npos ? u"" : folder.substr(0, cut + 1);
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW(pattern, &fd);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int handled = 0;
  do {
    if (IsDots(fd.cFileName)) continue;
    const std::u16string path = folder + fd.cFileName;
    if (SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) DeleteFileW(path.c_str());
    handled = 1;
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return handled;
}

int ClearReadOnlyAttribute(const char16_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  return 1;
}

int CreateFolderIfMissing(const char16_t* path) {
  if (!path) return 0;
  return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

int CopyDriverFileToPathChecked(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode,
                                int compareMode) {
  return CopyDriverFileToPath(s, target, sourceName, mode, compareMode);
}

int CopyFileIfChanged(const char16_t* destination, const char16_t* source, int mode) {
  if (!destination || !source || WideLength(destination) < 2 || WideLength(source) < 2 || destination[1] != u':' ||
      source[1] != u':')
    return 0;
  size_t i = 0;
  while (destination[i] && FoldAscii(destination[i]) == FoldAscii(source[i])) ++i;
  if (destination[i] == 0 && source[i] == 0) return 1;
  if (mode == 1) {
    if (!FileExists(source)) return 0;
    if (FileExists(destination)) return 1;
  } else {
    if (!FileExists(source) || CompareFileTimes(source, destination, 0)) return 0;
    if (FileExists(destination)) DeleteFileForce(destination);
  }
  return CopyFileWithAttributes(source, destination, 0);
}

int GetUserProfileDirOnly(char16_t* buffer, uint32_t capacity, HANDLE printer, const PRINTER_INFO_2W* info2) {
  return GetUserProfileDirEx(buffer, capacity, printer, 1, info2);
}

int GetLocalAppDataLowFolder(char16_t* buffer, uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  HMODULE ole = LoadLibraryW(u"ole32.dll");
  using KnownFolderFn = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
  using TaskFreeFn = void(WINAPI*)(LPVOID);
  auto known = shell ? reinterpret_cast<KnownFolderFn>(GetProcAddress(shell, "SHGetKnownFolderPath")) : nullptr;
  auto taskFree = ole ? reinterpret_cast<TaskFreeFn>(GetProcAddress(ole, "CoTaskMemFree")) : nullptr;
  int ok = 0;
  PWSTR path = nullptr;
  if (known && taskFree && known(FOLDERID_LocalAppDataLow, 0, nullptr, &path) == S_OK && path) {
    if (WideLength(path) < capacity) {
      CopyTextBounded(buffer, capacity, path);
      ok = 1;
    }
  }
  if (path && taskFree) taskFree(path);
  if (ole) FreeLibrary(ole);
  if (shell) FreeLibrary(shell);
  return ok;
}

uint32_t GetSystemDriveHlcsFolder(char16_t* buffer, uint32_t capacity) {
  char16_t system[kPathChars] = {};
  if (!buffer || GetSystemDirectoryW(system, kPathChars) < 3) return 0;
  system[3] = 0;  // the drive root, such as C:\ .
  if (!JoinTexts(buffer, capacity, system, kDataFolderName)) return 0;
  return static_cast<uint32_t>(WideLength(buffer));
}

int CreateDataFolder(HANDLE printer) {
  char16_t path[kPathChars] = {};
  if (!GetDataFolderOfPrinter(path, kPathChars, printer) || !path[0]) return 0;
  // A data folder that is a link would carry its owner and rights to wherever the link points.
  if (IsLinkPath(path)) return 0;
  const int created = CreateFolderIfMissing(path);
  if (!created) return 0;
  // Hidden is added, not set alone: a folder already there (the registry may name one) keeps its other attributes.
  const DWORD attributes = GetFileAttributesW(path);
  SetFileAttributesW(path, (attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY)) |
                               FILE_ATTRIBUTE_HIDDEN);
  ApplyAdministratorsOwner(path, kWalkFolderOnly);
  ApplyEveryoneDacl(path, kWalkFolderOnly);
  return created;
}

int CreateDataFolderForSession(SettingsSession* s) { return s ? CreateDataFolder(s->printer) : 0; }

int RemoveDefaultDataFolder() {
  char16_t path[kPathChars] = {};
  if (!GetSystemDriveHlcsFolder(path, kPathChars)) return 0;
  if (!IsLinkPath(path)) DeleteFolderContents(path);
  return RemoveDirectoryW(path) ? 1 : 0;
}

int DeleteFolderContents(const char16_t* folder) {
  if (!folder) return 0;
  return ForEachEntry(folder, [](const std::u16string& path, const WIN32_FIND_DATAW& fd) {
           if (IsLinkEntry(fd)) {
             // The link itself goes; what it points at is left alone.
             if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
           } else if (IsFolderEntry(fd)) {
             DeleteFolderContents(path.c_str());
             RemoveDirectoryW(path.c_str());
           } else {
             DeleteFileW(path.c_str());
           }
         })
             ? 1
             : 0;
}

int FixDataFolderSecurity(SettingsSession* s) {
  char16_t folder[kPathChars] = {};
  if (!s || !GetDataFolderOfPrinter(folder, kPathChars, s->printer) || !folder[0] || IsLinkPath(folder)) return 0;
  ApplyAdministratorsOwner(folder, 0);
  return ApplyEveryoneDacl(folder, 0);
}

int ApplyEveryoneDacl(const char16_t* path, uint32_t flags) {
  BuiltSd sd;
  if (!BuildEveryoneSd(sd)) return 0;
  return ApplyDescriptor(path, sd, flags, DACL_SECURITY_INFORMATION);
}

int ApplyAdministratorsOwner(const char16_t* path, uint32_t flags) {
  BuiltSd sd;
  if (!BuildAdministratorsOwnerSd(sd)) return 0;
  return ApplyDescriptor(path, sd, flags, OWNER_SECURITY_INFORMATION);
}

void ApplySecurityToFolderEntries(const char16_t* folder, SECURITY_ATTRIBUTES* attributes, uint32_t flags,
                                  SECURITY_INFORMATION kind) {
  if (!folder || !attributes || !attributes->lpSecurityDescriptor) return;
  ForEachEntry(folder, [&](const std::u16string& path, const WIN32_FIND_DATAW& fd) {
    if (IsLinkEntry(fd)) return;
    if (IsFolderEntry(fd)) {
      if (flags & kWalkApplyToFolders) SetFileSecurityW(path.c_str(), kind, attributes->lpSecurityDescriptor);
      if (flags & kWalkDescend) ApplySecurityToFolderEntries(path.c_str(), attributes, flags, kind);
      return;
    }
    // A file with another name elsewhere would carry the rights to that name too.
    if (LinkCount(path.c_str()) == 1) SetFileSecurityW(path.c_str(), kind, attributes->lpSecurityDescriptor);
  });
}

int WriteIniKeepingFileTime(const char16_t* section, const char16_t* key, const char16_t* value,
                            const char16_t* iniPath, int mode) {
  if (!iniPath) return 0;
  FILETIME written{};
  bool timeRead = false;
  HANDLE h = CreateFileW(iniPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    timeRead = GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
  }
  if (h == INVALID_HANDLE_VALUE && mode == 1) return 0;
  int result = 0;
  if (mode == 0 || (mode == 1 && timeRead)) result = IniWriteString(section, key, value, iniPath);
  if (timeRead) {
    h = CreateFileW(iniPath, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, nullptr, nullptr, &written);
      CloseHandle(h);
    }
  }
  return result;
}

}  // namespace hlcs::ui
