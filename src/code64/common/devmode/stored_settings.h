// Stored settings: what the printer keeps between sessions, in printer data (the device-configuration block) and
// in the settings INI, loaded into a session and saved back.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// Blocks of LoadStoredSettings.
constexpr int kStoredAllBlocks = -1;
// Save flags of SaveStoredSettings.
constexpr uint32_t kSaveForce = 0x80000000;    // unchanged values too
constexpr uint32_t kSaveChanged = 0x40000000;  // in every block, only what changed since the session's saved copy
constexpr uint32_t kSaveWritesChecked = 0x20000000;  // a value that cannot be written fails the save (not the others)
constexpr uint32_t kSavePrinterLevel = 0x1;     // only the printer-level and custom-media items
constexpr uint32_t kSaveFieldNames = 0x2;       // field-name mode
constexpr uint32_t kSaveCustomFuncs = 0x4;      // only wdmCustomFunc0 ... wdmCustomFunc31

// LoadStoredSettings - which -1: every block, then the font lists; 1: block 3, then block 1; 2: block 2, then the
// font lists; other values nothing. 1, or 0 when a walk could not have the global mutex (memory included) and
// loaded nothing.
int LoadStoredSettings(SettingsSession* s, HANDLE printer, int which);
// LoadStoredSettingsOfKind - LoadStoredSettingsCore without a server record.
int LoadStoredSettingsOfKind(SettingsSession* s, HANDLE printer, int block, int mode);
// LoadStoredSettingsCore - the rows of a block (-1: all) from their stores, under the global mutex; mode 0
// normal, 2 field-name mode, 16 the print server's values. 1, or 0 (nothing loaded) without the mutex.
int LoadStoredSettingsCore(SettingsSession* s, HANDLE printer, int block, int mode, const void* serverRecord);
// SavePrinterDataSettings - blocks 3 and 1 saved with the flags (0, kSaveChanged, kSaveWritesChecked); 1, or 0 when a
// save failed.
int SavePrinterDataSettings(SettingsSession* s, HANDLE printer, uint32_t flags = 0);
// SaveStoredSettings - the rows of a block into their stores, under the global mutex: in a session of open mode 0
// only the block-2 values that differ from the session's saved copy, unless forced; with kSaveChanged only the
// values of any block that differ from it. 0 when the global mutex could not be had (nothing is saved; memory
// included), the field-name save that follows a block-3 save fails, or with kSaveWritesChecked a value could not be
// written (the last error says why).
int SaveStoredSettings(SettingsSession* s, HANDLE printer, int block, uint32_t flags);

}  // namespace hlcs::core
