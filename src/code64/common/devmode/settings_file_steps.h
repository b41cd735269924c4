// The steps of the stored settings and settings files that need the layers above storage, and the table through
// which storage calls them.
#pragma once

#include <cstdint>

#include "storage/storage_services.h"

namespace hlcs::core {

// GetStorageServices - the table every session carries (SessionWorkArea::storageServices).
const StorageServices* GetStorageServices();

// KeyItemLock - the lock of a key setting of a settings file: 1 compared, 0 not locked, -1 refused.
int KeyItemLock(SettingsSession* s, uint32_t id);
// FinishWholeRestore - after a whole-settings restore: the file's custom sizes and stamp kept for the printer, the
// colour-matching and DEVMODE fields of the kept operating-system kind, the user macro's quality set, the preset
// number, the locale defaults, a merge and the modules' refresh.
void FinishWholeRestore(SettingsSession* s, const WholeRestoreState& state);
// FillBeforeWholeSave - the current custom sizes, stamp and user quality into the record, the modules' states and
// the public DEVMODE from the settings, so that a saved file is complete. The user quality and the modules' states
// are read under ownName, the printer's own section.
void FillBeforeWholeSave(SettingsSession* s, const char16_t* ownName);

}  // namespace hlcs::core
