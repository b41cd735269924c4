// File and folder operations of printer set-up: deletes, copies, the user's folders, and the data folder with the
// owner and DACL that let every user of a printer write there.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The rights every user gets in the data folder: create, read, write and delete files (Modify); the owner and the
// folder's rights stay with the administrators.
constexpr DWORD kEveryoneDataFolderRights = 0x1301BF;

// Walk flags of the security walks.
constexpr uint32_t kWalkFolderOnly = 1;       // the folder itself; no walk
constexpr uint32_t kWalkApplyToFolders = 2;   // in the walk, also to sub-folders
constexpr uint32_t kWalkDescend = 4;          // in the walk, into sub-folders

int DeleteFilesByPattern(const char16_t* pattern);
int ClearReadOnlyAttribute(const char16_t* path);
int CreateFolderIfMissing(const char16_t* path);
int CopyDriverFileToPathChecked(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode,
                                int compareMode);
int CopyFileIfChanged(const char16_t* destination, const char16_t* source, int mode);
int GetUserProfileDirOnly(char16_t* buffer, uint32_t capacity, HANDLE printer, const PRINTER_INFO_2W* info2);
int GetLocalAppDataLowFolder(char16_t* buffer, uint32_t capacity);
uint32_t GetSystemDriveHlcsFolder(char16_t* buffer, uint32_t capacity);
int CreateDataFolder(HANDLE printer);
int CreateDataFolderForSession(SettingsSession* s);
int RemoveDefaultDataFolder();
// DeleteFolderContents - every entry of the folder deleted; a sub-folder emptied and removed, a link removed as
// itself and never followed. 1 when the folder could be listed.
int DeleteFolderContents(const char16_t* folder);
int FixDataFolderSecurity(SettingsSession* s);
int ApplyEveryoneDacl(const char16_t* path, uint32_t flags);
int ApplyAdministratorsOwner(const char16_t* path, uint32_t flags);
// ApplySecurityToFolderEntries - the descriptor given to the folder's entries as the flags say; links and files
// with more than one name are skipped, so the walk never reaches outside the folder.
void ApplySecurityToFolderEntries(const char16_t* folder, SECURITY_ATTRIBUTES* attributes, uint32_t flags,
                                  SECURITY_INFORMATION kind);
int WriteIniKeepingFileTime(const char16_t* section, const char16_t* key, const char16_t* value,
                            const char16_t* iniPath, int mode);
// IsLinkPath - the path exists and is a link (a reparse point).
int IsLinkPath(const char16_t* path);

}  // namespace hlcs::ui
