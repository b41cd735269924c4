// User-code memory: the last user code entered for a printer, kept per user in the data folder, brought into a
// session.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// The user-code INI of the data folder: its file, the section of the most recent code and the keys.
inline constexpr char16_t kUserCodeIniFile[] = u"TV00C170.ini";
inline constexpr char16_t kUserCodeRecentSection[] = u"TALVO UserCode";
inline constexpr char16_t kUserCodeUseKey[] = u"UserCode";
inline constexpr char16_t kUserCodeTextKey[] = u"UserCodeString";
inline constexpr char16_t kUserCodeFixKey[] = u"UserCodeFIX";
inline constexpr char16_t kUserCodeRecentKey[] = u"MRUUserCode";

// LoadUserCodeMemory - pdmLogCodeUse, pdmLogCode and pdmDllLogCode (cut to 8 bytes at a whole character) and
// pdmUserCodeFIX from the user-code INI, which is created or seeded from the most recent code when the printer has
// no entry; 1, or 0 when memory runs out.
int LoadUserCodeMemory(SettingsSession* s);
// LoadUserCodeMemoryUnlessServerCode - 1 without loading for a connection printer whose server gives the code.
int LoadUserCodeMemoryUnlessServerCode(SettingsSession* s);
// LoadUserCodeMemoryIfEnabled - the load behind the user-code switch (off in every library: 1 without loading).
int LoadUserCodeMemoryIfEnabled(SettingsSession* s);

}  // namespace hlcs::core
