// The named mutex that serialises work on a printer's stored data across processes and users.
#pragma once

namespace hlcs::core {

struct SettingsSession;

// LockGlobalMutex, UnlockGlobalMutex - wait for and release the mutex, unless the session does without it. A lock
// answers false, holding nothing and with the last error saying why, when the mutex cannot be had (it could not be
// created, memory included): the work it guards must then fail rather than run unserialised.
bool LockGlobalMutex(const SettingsSession* s);
void UnlockGlobalMutex(const SettingsSession* s);
// CloseGlobalMutex - closes this library's handle of the named mutex (process detach).
void CloseGlobalMutex();

// GlobalMutexHold - the mutex held for the object's life (or until Release). ok() is false when the lock failed:
// the work under it must not run.
class GlobalMutexHold {
 public:
  explicit GlobalMutexHold(const SettingsSession* s) : s_(s), held_(LockGlobalMutex(s)) {}
  ~GlobalMutexHold() { Release(); }
  GlobalMutexHold(const GlobalMutexHold&) = delete;
  GlobalMutexHold& operator=(const GlobalMutexHold&) = delete;
  bool ok() const { return held_; }
  void Release() {
    if (held_) UnlockGlobalMutex(s_);
    held_ = false;
  }

 private:
  const SettingsSession* s_;
  bool held_;
};

}  // namespace hlcs::core
