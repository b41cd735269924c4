// The administrator-lock rule module: resets locked settings and carries the locks into preset and quality files.
#include "modules/admin_lock_module.h"

#include <cstring>
#include <iterator>

#include "base/memory.h"
#include "modules/rule_module_table.h"
#include "record/access.h"
#include "rules/predicates.h"
#include "rules/resolution_codes.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/user_lists.h"
#include "win/kernel.h"

namespace hlcs::core {

namespace {

constexpr uint32_t kText = 261;  // characters of every entry buffer

enum class FileList { kPresets, kQualities };

// ListCount - the number of presets or user-quality sets of the printer's section.
int ListCount(SettingsSession* s, FileList list) {
  return list == FileList::kPresets ? GetPresetCount(s) : GetUserQualityCount(s);
}

// ListFile - the path of file n of a list into path (kPathChars characters); "" when absent.
void ListFile(SettingsSession* s, FileList list, int n, char16_t* path) {
  char16_t key[48];
  if (list == FileList::kPresets)
    FormatPresetKey(key, n, 0);
  else
    FormatUserQualityKey(key, n);
  ListValue(s, key, path, kPathChars);
}

// SignedValue - the setting's current value, sign-extended from its stored width.
int32_t SignedValue(const SettingsSession* s, uint32_t id) {
  SettingRow* row = nullptr;
  const uint64_t v = GetSetting(s, id, &row);
  switch (row ? row->Size() : 4) {
    case 1: return static_cast<int8_t>(v);
    case 2: return static_cast<int16_t>(v);
    default: return static_cast<int32_t>(v);
  }
}

// The entry buffers of one pass; empty when any could not be allocated (all are then released).
class PassBuffers {
 public:
  PassBuffers() {
    for (auto& b : buf_) b = static_cast<char16_t*>(AllocZero(kText * sizeof(char16_t)));
    for (auto* b : buf_)
      if (!b) ok_ = false;
  }
  ~PassBuffers() {
    for (auto* b : buf_) FreeMem(b);
  }
  PassBuffers(const PassBuffers&) = delete;
  PassBuffers& operator=(const PassBuffers&) = delete;
  bool ok() const { return ok_; }
  char16_t* file() const { return buf_[0]; }
  char16_t* name() const { return buf_[1]; }
  char16_t* lock() const { return buf_[2]; }
  char16_t* value() const { return buf_[3]; }
  char16_t* key() const { return buf_[4]; }

 private:
  char16_t* buf_[5] = {};
  bool ok_ = true;
};

// What one file step did, for the resolution pass's extensions.
enum class Step { kPassedOver, kNoChange, kLockedRewritten, kNewLockRewritten, kLifted };

// Entry - reads one entry of the file's printer section; true when present (non-empty).
bool Entry(const char16_t* section, const char16_t* key, char16_t* out, const char16_t* file) {
  out[0] = 0;
  IniGetString(section, key, u"", out, 260, file);
  return out[0] != 0;
}

// LockKey - the field name followed by "Lock" into key (kText characters).
void LockKey(const char16_t* name, char16_t* key) {
  size_t n = 0;
  for (; name[n] && n < kText - 5; ++n) key[n] = name[n];
  std::memcpy(key + n, u"Lock", 5 * sizeof(char16_t));
}

// RestoreSavedEntry - puts the saved text back into the entry when the file holds another, then deletes the
// saved copy.
void RestoreSavedEntry(const char16_t* section, const char16_t* field, const char16_t* lockKey, const char16_t* saved,
                       const char16_t* current, const char16_t* file) {
  if (lstrcmpW(saved, current) != 0) IniWriteString(section, field, saved, file);
  IniWriteString(section, lockKey, nullptr, file);
}

// ApplyLock - applies one setting's lock state to one file; see Step for the answer.
Step ApplyLock(SettingsSession* s, uint32_t settingId, bool locked, const char16_t* file, const PassBuffers& b) {
  const char16_t* section = GetPrinterName(s);
  const char16_t* field = GetSettingName(s, settingId);
  if (!section || !field || !field[0]) return Step::kPassedOver;
  LockKey(field, b.key());
  hlcs_snwprintf(b.value(), kText, u"%d", SignedValue(s, settingId));
  const bool hasName = Entry(section, field, b.name(), file);
  const bool hasLock = Entry(section, b.key(), b.lock(), file);
  if (locked) {
    if (!hasName) return Step::kPassedOver;
    if (!hasLock) IniWriteString(section, b.key(), b.name(), file);  // the user's own value, saved once
    if (lstrcmpW(b.name(), b.value()) == 0) return Step::kNoChange;
    IniWriteString(section, field, b.value(), file);
    return hasLock ? Step::kLockedRewritten : Step::kNewLockRewritten;
  }
  if (!hasLock) return Step::kNoChange;
  // The user's saved value returns whenever the file holds another, whatever the current setting is.
  RestoreSavedEntry(section, field, b.key(), b.lock(), b.name(), file);
  return Step::kLifted;
}

// ApplyLockToList - one setting's lock over every file of a list.
void ApplyLockToList(SettingsSession* s, uint32_t settingId, uint32_t lockBit, FileList list, const PassBuffers& b) {
  const bool locked = GetSetting(s, lockBit) != 0;
  const int count = ListCount(s, list);
  for (int n = 0; n < count; ++n) {
    ListFile(s, list, n, b.file());
    ApplyLock(s, settingId, locked, b.file(), b);
  }
}

void WriteDpi(const char16_t* section, const char16_t* key, int dpi, const char16_t* file) {
  char16_t text[16];
  hlcs_snwprintf(text, 16, u"%d", dpi);
  IniWriteString(section, key, text, file);
}

// FollowResolutionCode - after the code entry of a file changed, the width and height entries follow it.
void FollowResolutionCode(SettingsSession* s, Step step, const char16_t* file, const PassBuffers& b) {
  const char16_t* section = GetPrinterName(s);
  const uint32_t ids[2] = {Setting::pdmDstResolutionW, Setting::pdmDstResolutionH};
  if (step == Step::kLockedRewritten || step == Step::kNewLockRewritten) {
    const ResolutionRow* row = FindResolutionEntry(static_cast<int>(SignedValue(s, Setting::pdmDstResolutionBoth)));
    if (!row) return;  // an unknown code has no dpi to write
    for (uint32_t id : ids) {
      const char16_t* field = GetSettingName(s, id);
      const int dpi = id == Setting::pdmDstResolutionW ? row->horizontal : row->vertical;
      if (step == Step::kNewLockRewritten) {
        if (!Entry(section, field, b.name(), file)) continue;
        LockKey(field, b.key());
        IniWriteString(section, b.key(), b.name(), file);
      }
      WriteDpi(section, field, dpi, file);
    }
  } else if (step == Step::kLifted) {
    for (uint32_t id : ids) {
      const char16_t* field = GetSettingName(s, id);
      LockKey(field, b.key());
      if (!Entry(section, b.key(), b.lock(), file)) continue;
      Entry(section, field, b.name(), file);
      RestoreSavedEntry(section, field, b.key(), b.lock(), b.name(), file);
    }
  }
}

// ResolutionCodePass - the code entry over the quality files; 0 when a file without one ended the pass.
int ResolutionCodePass(SettingsSession* s, const PassBuffers& b) {
  const bool locked = GetSetting(s, Setting::pdmLock000InfoBitResolution) != 0;
  const char16_t* section = GetPrinterName(s);
  const char16_t* field = GetSettingName(s, Setting::pdmDstResolutionBoth);
  if (!section || !field) return 1;
  const int count = ListCount(s, FileList::kQualities);
  for (int n = 0; n < count; ++n) {
    ListFile(s, FileList::kQualities, n, b.file());
    if (!Entry(section, field, b.name(), b.file())) return 0;
    FollowResolutionCode(s, ApplyLock(s, Setting::pdmDstResolutionBoth, locked, b.file(), b), b.file(), b);
  }
  return 1;
}

}  // namespace

int ResetSettingToDefaultCopy(SettingsSession* s, uint16_t command) {
  if (!s) return 0;
  for (const CommandSettingPair* p = GetCommandSettingPairs(); p->command != 0 || p->settingId != 0; ++p) {
    if (p->command != command) continue;
    SetSetting(s, p->settingId, GetDefaultSetting(s, p->settingId));
    return 1;
  }
  return 0;
}

int WriteLockEntriesToPresets(SettingsSession* s) {
  if (!s) return 1;
  PassBuffers b;
  if (!b.ok()) return 1;
  for (const PresetLockGroup& row : kPresetLockGroups) ApplyLockToList(s, row.settingId, row.lockBit, FileList::kPresets, b);
  return 1;
}

int WriteResolutionLockToQualities(SettingsSession* s) {
  if (!s) return 1;
  PassBuffers b;
  if (!b.ok()) return 1;  // nothing written, and the width and height passes do not run either
  if (ResolutionCodePass(s, b)) return 1;
  ApplyLockToList(s, Setting::pdmDstResolutionW, Setting::pdmLock000InfoBitResolution, FileList::kQualities, b);
  ApplyLockToList(s, Setting::pdmDstResolutionH, Setting::pdmLock000InfoBitResolution, FileList::kQualities, b);
  return 0;
}

int AdminLockModuleCommand(SettingsSession* s, uint16_t command, void*) {
  if (command == ModuleCommand::InitLockInfo) {
    if (s) CopyLockInfo(s);
    return 1;
  }
  if (command >= ModuleCommand::FirstAfterChange && command <= ModuleCommand::LastAfterChange && s &&
      IsDefaultLocked(s))
    return ResetSettingToDefaultCopy(s, command);
  return 0;
}

int AdminLockModuleEvent(SettingsSession* s, int event, void*, void*) {
  if (event == ModuleEvent::LockPresets) {
    WriteLockEntriesToPresets(s);
    return 1;
  }
  if (event == ModuleEvent::LockQualities) {
    WriteResolutionLockToQualities(s);
    return 1;
  }
  return 0;
}

}  // namespace hlcs::core
