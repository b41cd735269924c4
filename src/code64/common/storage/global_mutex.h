// The named mutex that serialises work on a printer's stored data across processes and users.
#pragma once

namespace hlcs::core {

struct SettingsSession;

// LockGlobalMutex, UnlockGlobalMutex - wait for and release the mutex, unless the session does without it.
void LockGlobalMutex(const SettingsSession* s);
void UnlockGlobalMutex(const SettingsSession* s);
// CloseGlobalMutex - closes this library's handle of the named mutex (process detach).
void CloseGlobalMutex();

// GlobalMutexHold - the mutex held for the object's life (or until Release).
class GlobalMutexHold {
 public:
  explicit GlobalMutexHold(const SettingsSession* s) : s_(s) { LockGlobalMutex(s_); }
  ~GlobalMutexHold() { Release(); }
  GlobalMutexHold(const GlobalMutexHold&) = delete;
  GlobalMutexHold& operator=(const GlobalMutexHold&) = delete;
  void Release() {
    if (held_) UnlockGlobalMutex(s_);
    held_ = false;
  }

 private:
  const SettingsSession* s_;
  bool held_ = true;
};

}  // namespace hlcs::core
