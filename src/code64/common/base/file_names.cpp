// File-name parsing of UTF-16 paths: absolute paths, the file-name part, extension and stem; plain names and
// loadable library paths.
#include "base/file_names.h"

#include <cstddef>

namespace hlcs::core {

int IsAbsolutePath(const char16_t* path) {
  if (!path || !path[0]) return 0;
  if (path[1] == u':' && path[2] == u'\\') return 1;
  return path[0] == u'\\' && path[1] == u'\\';
}

const char16_t* FindFileNamePart(const char16_t* path) {
  if (!path) return nullptr;
  const char16_t* part = path;
  for (const char16_t* p = path; *p; ++p)
    if (*p == u'\\') part = p + 1;
  return part;
}

// FindExtension - in the file-name part, the character after its last "." and the extension's
// length; no "." gives the part's start with length 0; an empty part gives the path with length 0.
const char16_t* FindExtension(const char16_t* path, int* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  const char16_t* part = FindFileNamePart(path);
  if (!*part) return path;
  const char16_t* dot = nullptr;
  const char16_t* end = part;
  for (; *end; ++end)
    if (*end == u'.') dot = end;
  if (!dot) return part;
  if (length) *length = static_cast<int>(end - dot - 1);
  return dot + 1;
}

const char16_t* FindFileStem(const char16_t* path, int* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  const char16_t* part = FindFileNamePart(path);
  if (!*part) return path;
  int n = 0;
  while (part[n] && part[n] != u'.') ++n;
  if (length) *length = n;
  return part;
}

int HasShortExtension(const char16_t* name) {
  if (!name) return 0;
  int stem = 0, ext = 0;
  FindFileStem(name, &stem);
  FindExtension(name, &ext);
  return stem > 0 && ext >= 1 && ext <= 3;
}

namespace {

// A plain name of n characters: not empty, not "." or "..", only allowed characters.
bool IsPlainPart(const char16_t* part, size_t n) {
  if (n == 0 || (n == 1 && part[0] == u'.') || (n == 2 && part[0] == u'.' && part[1] == u'.')) return false;
  for (size_t i = 0; i < n; ++i)
    if (!IsNameCharAllowed(part[i])) return false;
  return true;
}

}  // namespace

int IsNameCharAllowed(char16_t c) {
  if (c < 0x20) return 0;
  for (char16_t bad : u"\"*/:<>?\\|")
    if (bad && c == bad) return 0;
  return 1;
}

int IsPlainFileName(const char16_t* name) {
  if (!name) return 0;
  size_t n = 0;
  while (name[n]) ++n;
  return IsPlainPart(name, n) ? 1 : 0;
}

int IsPlainRelativePath(const char16_t* path) {
  if (!path) return 0;
  for (const char16_t* part = path;;) {
    const char16_t* end = part;
    while (*end && *end != u'\\') ++end;
    if (!IsPlainPart(part, static_cast<size_t>(end - part))) return 0;
    if (!*end) return 1;
    part = end + 1;
  }
}

int IsLoadableLibraryPath(const char16_t* path) {
  if (!path) return 0;
  const char16_t drive = static_cast<char16_t>(path[0] | 0x20);
  if (drive < u'a' || drive > u'z' || path[1] != u':' || path[2] != u'\\') return 0;
  return IsPlainRelativePath(path + 3);
}

}  // namespace hlcs::core
