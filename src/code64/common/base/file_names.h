// File-name parsing of UTF-16 paths: absolute paths, the file-name part, extension and stem.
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

}  // namespace hlcs::core
