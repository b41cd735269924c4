// The named mutex that serialises work on a printer's stored data across processes and users.
#pragma once

namespace hlcs::core {

struct SettingsSession;

// LockGlobalMutex, UnlockGlobalMutex - wait for and release the mutex, unless the session does without it.
void LockGlobalMutex(const SettingsSession* s);
void UnlockGlobalMutex(const SettingsSession* s);
// CloseGlobalMutex - closes this library's handle of the named mutex (process detach).
void CloseGlobalMutex();

}  // namespace hlcs::core
