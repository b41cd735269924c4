// The session's resource library: its path from the model's library name and the session's language, loading and
// freeing it, and the default font face that follows its language.
#pragma once

#include "win/windows.h"

namespace hlcs::core {

struct SettingsSession;

// GetResourceDllPath - the driver directory and the model's resource-library name with the session's language code
// (BuildResourceDllPath); empty until the model names its library.
const char16_t* GetResourceDllPath(SettingsSession* s);
// IsJapaneseResource - 1 when the resource library's language is Japanese.
int IsJapaneseResource(SettingsSession* s);
// GetDefaultFontFace - the default face name of the resource library's language into buffer (32 characters).
char16_t* GetDefaultFontFace(SettingsSession* s, char16_t* buffer);
// LoadResourceOnlyLibrary - a library the driver reads only resources from (strings, dialog templates, bitmaps,
// icons, cursors, menus), mapped as data: none of its code runs. Null for no path.
HMODULE LoadResourceOnlyLibrary(const char16_t* path);
// LoadResourceDll - the session's resource library, loaded on first use as a resource-only library; null with the
// last error when it cannot be loaded (the next call tries again).
HMODULE LoadResourceDll(const SettingsSession* s);
// FreeResourceDlls - frees both resource modules of the session and clears the slots.
void FreeResourceDlls(SettingsSession* s);

}  // namespace hlcs::core
