// File-name parsing of UTF-16 paths: absolute paths, the file-name part, extension and stem.
#include "base/file_names.h"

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

}  // namespace hlcs::core
