// File-name parsing of UTF-16 paths: absolute paths, the file-name part, extension and stem; and the plain names and
// full local paths that names and library paths taken from files and the registry must be.
#pragma once

namespace hlcs::core {

// IsAbsolutePath - "X:\..." or "\\...".
int IsAbsolutePath(const char16_t* path);

// File-name parsing; each answer points into the given text.
// FindFileNamePart - after the last "\"; the whole path without one.
const char16_t* FindFileNamePart(const char16_t* path);
// FindExtension - after the file-name part's last "." with its length; see the file for the corner cases.
const char16_t* FindExtension(const char16_t* path, int* length);
// FindFileStem - the file-name part with the number of characters before its first ".".
const char16_t* FindFileStem(const char16_t* path, int* length);
// HasShortExtension - a non-empty stem and an extension of 1 to 3 characters.
int HasShortExtension(const char16_t* name);

// IsNameCharAllowed - 0 for a control character and for '"', '*', '/', ':', '<', '>', '?', '\' and '|'.
int IsNameCharAllowed(char16_t c);
// IsPlainFileName - a name of one file of its folder: not empty, not "." or "..", only allowed characters. A name
// taken from a file others may write stays, joined to a folder, in that folder.
int IsPlainFileName(const char16_t* name);
// IsPlainRelativePath - plain names joined by single backslashes: a path that stays below the folder it is joined to.
int IsPlainRelativePath(const char16_t* path);
// IsLoadableLibraryPath - a full local path ("X:\" and a plain relative path): the one form in which a library
// named by the registry or a file is loaded; a relative, network or device path, a stream, "." or ".." parts,
// doubled separators and slashes are refused.
int IsLoadableLibraryPath(const char16_t* path);

}  // namespace hlcs::core
