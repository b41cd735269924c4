// The user code (log code) for accounting: from the print server's printer data, from a user-code provider
// library, and the per-user memory of the last code.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// ReadServerUserCode - 1 when the server's code was taken from printer data, else the remembered code's load;
// 0 for a printer connection.
int ReadServerUserCode(SettingsSession* s);

// The steps behind the user-code switch (off in the delivered libraries).
int SyncUserCodeIniIfEnabled(SettingsSession* s);     // 1 when off, else SyncUserCodeIni
int SetUserCodeProviderFlags(SettingsSession* s);     // 0 when off, else the provider's code and its two flags
int SaveProviderUserCodeAtClose(SettingsSession* s);  // 0 when off, else the memory written at sheet close

// GetProviderUserCodeAndMark - GetProviderUserCode, and printer data "DllUserCodeUse" telling whether it answered.
int GetProviderUserCodeAndMark(SettingsSession* s);
// GetProviderUserCode - 1 when the provider answered (a code, or 232: none), the code then in pdmLogCode.
int GetProviderUserCode(SettingsSession* s);
// OpenUserCodeProvider - 0 with the provider loaded and open, else an error (nothing left loaded).
uint32_t OpenUserCodeProvider(SettingsSession* s);
// LoadUserCodeProvider - the registered provider's module and entries into the state; 0 or
// ERROR_FILE_NOT_FOUND (nothing left loaded).
uint32_t LoadUserCodeProvider(core::LibrarySessionState* provider, SettingsSession* s);
void CloseUserCodeProvider(SettingsSession* s);

// WriteUserCodeMemory - the code in use into the user-code INI; 0 when memory runs out.
int WriteUserCodeMemory(SettingsSession* s);
// SyncUserCodeIni - the user-code INI and the code settings brought in step at printer set-up; 0 when memory
// runs out.
int SyncUserCodeIni(SettingsSession* s);

}  // namespace hlcs::ui
