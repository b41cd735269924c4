// The session's resource library: its path from the model's library name and the session's language, loading and
// freeing it, and the default font face that follows its language.
#include "rules/resource_library.h"

#include <string>

#include "base/wide_text.h"
#include "rules/model_queries.h"
#include "storage/identity.h"

namespace hlcs::core {
namespace {

// The model's resource-library name.
const char16_t* ModelResourceDllName(const SettingsSession* s) { return GetUiResDllName(s); }

// ResourceDllPath - the resource library's path from the printer-identity rules (empty until the
// model names its library).
bool ResourceDllPath(const SettingsSession* s, char16_t* path) {
  const char16_t* found = GetResourceDllPath(const_cast<SettingsSession*>(s));
  path[0] = 0;
  if (!found || !found[0]) return false;
  size_t n = std::char_traits<char16_t>::length(found);
  if (n >= kPathChars) return false;
  std::char_traits<char16_t>::copy(path, found, n + 1);
  return true;
}

}  // namespace

HMODULE LoadResourceOnlyLibrary(const char16_t* path) {
  return path && path[0] ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                         : nullptr;
}

const char16_t* GetResourceDllPath(SettingsSession* s) { return BuildResourceDllPath(s, ModelResourceDllName(s)); }

int IsJapaneseResource(SettingsSession* s) {
  const char16_t* path = GetResourceDllPath(s);
  size_t n = WideLength(path);
  if (n < 6) return 0;
  return FoldAscii(path[n - 6]) == u'j' && FoldAscii(path[n - 5]) == u'p';
}

char16_t* GetDefaultFontFace(SettingsSession* s, char16_t* buffer) {
  if (!buffer) return nullptr;
  static constexpr char16_t kJapaneseFace[] = {0xFF2D, 0xFF33, 0x0020, 0xFF30, 0x30B4, 0x30B7, 0x30C3, 0x30AF, 0};
  CopyTextBounded(buffer, 32, IsJapaneseResource(s) ? kJapaneseFace : u"Arial");
  return buffer;
}

HMODULE LoadResourceDll(const SettingsSession* s) {
  if (!s) return nullptr;
  if (s->resource[0]) return s->resource[0];
  char16_t path[kPathChars];
  if (!ResourceDllPath(s, path) || !path[0]) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  HMODULE m = LoadResourceOnlyLibrary(path);
  const_cast<SettingsSession*>(s)->resource[0] = m;  // the session's module slot, kept across calls
  return m;
}

void FreeResourceDlls(SettingsSession* s) {
  if (!s) return;
  for (HMODULE& m : s->resource) {
    if (m) FreeLibrary(m);
    m = nullptr;
  }
}

}  // namespace hlcs::core
