// The services of the layers above storage that the stored settings and settings files call: a table the
// devmode layer fills and every session carries (SessionWorkArea::storageServices).
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// What a whole-settings restore kept before the transfer, for the steps that follow it.
struct WholeRestoreState {
  uint8_t osKind;                 // pdmOSKind before the restore
  bool driverSection;             // the file's section was named after the driver
  const char16_t* printerName;    // the printer's own name (the cache holds the driver name when driverSection)
};

struct StorageServices {
  // Settings files: the model's conversion of an older settings-file version (0 when it has none).
  int (*convertFileVersion)(SettingsSession* s, uint32_t fileVersion, uint32_t recordVersion);
  // The lock of a key setting of a settings file: 1 compared, 0 not locked, -1 the file is refused.
  int (*keyItemLock)(SettingsSession* s, uint32_t id);
  int (*isNupKindAllLocked)(const SettingsSession* s);
  int (*isAnyAdminLockSet)(const SettingsSession* s);
  void (*copyConditionSections)(SettingsSession* s, const char16_t* target, const char16_t* source, uint32_t flags);
  // The steps after a whole-settings restore the locks did not refuse (custom sizes, stamp, colour matching,
  // user macro, preset number, locale, merge, refresh).
  void (*finishWholeRestore)(SettingsSession* s, const WholeRestoreState& state);
  // The fill before a whole-settings or preset save: the lists' current entries and the public DEVMODE
  // (ownName: the printer's own name, while the cache holds the file's section name).
  void (*fillBeforeWholeSave)(SettingsSession* s, const char16_t* ownName);
  // Stored settings, for the rule modules.
  int (*loadStoredSettingsOfKind)(SettingsSession* s, HANDLE printer, int block, int mode);
  int (*saveStoredSettings)(SettingsSession* s, HANDLE printer, int block, uint32_t flags);
};

// ServicesOf - the session's table, or none.
inline const StorageServices* ServicesOf(const SettingsSession* s) {
  return s && s->work ? s->work->storageServices : nullptr;
}

}  // namespace hlcs::core
