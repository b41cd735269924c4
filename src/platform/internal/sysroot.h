// The system root: Windows paths mapped onto a host folder, and text conversions the layer uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win/types.h"

// Internal helpers of the layer, exported only so that the layer's own tests reach them.
#define HLCS_LAYER_API __attribute__((visibility("default")))

namespace hlcs {

// The root folder, without a trailing slash; empty when none is set.
HLCS_LAYER_API std::string SysRoot();
// A number that changes whenever the root is set: what was derived from the root under one number still holds.
HLCS_LAYER_API uint64_t SysRootGeneration();

// MapPath - the host path of a Windows path inside the root.
// "C:\A\b.ini" maps to <root>/c/<A>/<b.ini>, where each existing component is found
// without regard to case and a missing one keeps the caller's spelling. Forward slashes
// count as separators, "." and ".." are folded (never above the drive), "\\?\" is dropped,
// "\\server\share\x" maps to <root>/unc/server/share/x, and a relative path is taken from
// the current directory C:\. Fails with the last error set for no root
// (ERROR_PATH_NOT_FOUND), an empty or over-long path (MAX_PATH characters or more,
// ERROR_FILENAME_EXCED_RANGE) or a bad name (ERROR_INVALID_NAME). *missing, when given, tells that some component
// was found missing (nothing stands at the answer then), so the caller needs no look of its own.
HLCS_LAYER_API bool MapPath(std::u16string_view winPath, std::string& hostPath, bool* missing = nullptr);

// MapPathKnownMissing - MapPath's answer for a path it found missing lately, in a folder that has not changed since,
// at the cost of one look at that folder. *parentIsFolder tells that the path's parent folder stands (only its last
// name is missing). False when no such answer is kept: MapPath then decides.
HLCS_LAYER_API bool MapPathKnownMissing(std::u16string_view winPath, std::string& hostPath, bool* parentIsFolder);

// MapPathAsWritten - the host path MapPath gives when the path exists exactly as written: every
// component as the caller spelt it, with MapPath's checks and errors, without looking at the disk.
// A caller that finds the file there has what MapPath would give; else it asks MapPath.
HLCS_LAYER_API bool MapPathAsWritten(std::u16string_view winPath, std::string& hostPath);

// The full Windows form of a path ("C:\A\b.ini"), folded as MapPath folds it.
HLCS_LAYER_API bool FullWinPath(std::u16string_view winPath, std::u16string& full);

// The Windows path of a host path inside the root ("<root>/c/x" gives "C:\x"); false outside it.
HLCS_LAYER_API bool HostToWinPath(const std::string& hostPath, std::u16string& winPath);

// UTF-16 and UTF-8 (host file names are UTF-8): the layer's one pair of conversions. An unpaired
// surrogate, and in UTF-8 a cut sequence, an overlong form, an encoded surrogate or a value past
// U+10FFFF, becomes U+FFFD and sets *invalid when given.
HLCS_LAYER_API std::string ToUtf8(std::u16string_view s, bool* invalid = nullptr);
// EscapeHostName - a name as one host file-name component: ASCII letters lowered, every byte of its UTF-8 other
// than a-z, 0-9, '_' and '-' written as %XX.
HLCS_LAYER_API std::string EscapeHostName(std::u16string_view name);
// FitHostName - a host file name longer than limit bytes cut to its first head bytes and '~' with a 64-bit hash of
// the whole in hex, so that long names stay apart within a host file name's bounds; a name within limit as it is.
HLCS_LAYER_API std::string FitHostName(const std::string& name, size_t limit, size_t head);
HLCS_LAYER_API std::u16string FromUtf8(std::string_view s, bool* invalid = nullptr);

// ServerTreeFolder - the folder name below <root>/servers of an emulated print server's tree ("" for this
// machine's own); false for a name no server can have.
HLCS_LAYER_API bool ServerTreeFolder(std::u16string_view server, std::string& folder);
// ServerTreeHost - the host folder that holds a server's drive folders (the root for ""); false for a bad name or
// no root.
HLCS_LAYER_API bool ServerTreeHost(std::u16string_view server, std::string& host);
// EnterServerTree / LeaveServerTree - the thread's drive mapping, as HlcsEnterServerTree and
// HlcsLeaveServerTree change it (hlcs/server_tree.h holds the scope that pairs them).
HLCS_LAYER_API int EnterServerTree(std::u16string_view server);
HLCS_LAYER_API void LeaveServerTree(int cookie);

// Creates a folder and its parents on the host; true when it exists afterwards.
HLCS_LAYER_API bool MakeHostDirs(const std::string& hostPath);

// RootSetUp - a step that a part of the layer above the kernel adds to the making of a new root (the fonts put the
// machine's font files there): true when done, false with the cause in why to fail the root.
using RootSetUp = bool (*)(const std::string& root, std::string& why);
// AddRootSetUp - adds a step that HlcsInitSysRoot runs after the root's own folders, in the order added; parts add
// theirs as the layer loads. False when the table is full.
HLCS_LAYER_API bool AddRootSetUp(RootSetUp step);

}  // namespace hlcs
