// File tests and copies with attribute handling, and the copy of installer files from the driver directory.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Files (results 1 or 0 unless stated).
// FileExists - the file opens for reading.
int FileExists(const char16_t* path);
// DeleteFileForce - clears the attributes and deletes; 1 only when the file is gone.
int DeleteFileForce(const char16_t* path);
// CopyFileWithAttributes - copies, then leaves the target with the archive attribute alone.
int CopyFileWithAttributes(const char16_t* source, const char16_t* target, int failIfExists);
// CompareFileTimes - last-write times: mode 0 equal, mode 1 first not newer than second.
int CompareFileTimes(const char16_t* first, const char16_t* second, int mode);
// ReadFileBytes - reads up to count bytes; the number actually read, or -1 when the read fails.
int ReadFileBytes(HANDLE file, void* buffer, uint32_t count);
// CopyDriverFile - copies an installer file from the driver directory to the system directory.
int CopyDriverFile(SettingsSession* s, const char16_t* name, const char16_t* sourceName, int mode);
// CopyDriverFileTo - CopyDriverFileToPath with compare mode 0.
int CopyDriverFileTo(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode);
// CopyDriverFileToPath - copies an installer file from the driver directory to a target path.
int CopyDriverFileToPath(SettingsSession* s, const char16_t* target, const char16_t* sourceName, int mode,
                         int compareMode);

}  // namespace hlcs::core
