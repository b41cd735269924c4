// Files the layer keeps in the system root for itself: the lock files it takes, and the asides its writers put a
// file's new text into before they rename it over the file; and the opening of a file that must be a regular one.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "internal/sysroot.h"

namespace hlcs {

// OpenRegularFile - a file opened with `flags` (with O_CREAT it is made with `mode`) only when it is a regular file:
// -1 with errno set otherwise (EISDIR for a folder, EINVAL for a pipe, a device or anything else; ELOOP for a link
// when `flags` has O_NOFOLLOW). A pipe there does not hold the open.
HLCS_LAYER_API int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// OpenLockFile - a lock file of the root opened with `flags` (with O_CREAT it is made with `mode`), never through a
// symbolic link and only as a regular file: -1 with errno set otherwise (ELOOP for a link, EISDIR for a folder,
// EINVAL for anything else). A pipe there does not hold the open.
HLCS_LAYER_API int OpenLockFile(const std::string& path, int flags, mode_t mode = 0666);

// RootLockFileProblem - the first of the root's lock files (root_lock_files.def) that stands there as something other
// than a regular file, said as "its lock file PATH is a folder"; empty when every one there is a regular file.
HLCS_LAYER_API std::string RootLockFileProblem(const std::string& root);

// ClearEndedAsides - the asides "<prefix><PID>" in `folder` whose writer has ended (HlcsProcessEnded) removed: a
// writer killed between writing its aside and renaming it leaves one. A running writer's aside stays.
HLCS_LAYER_API void ClearEndedAsides(const std::string& folder, std::string_view prefix);

}  // namespace hlcs
