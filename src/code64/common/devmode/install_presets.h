// Installer presets: the presets a default-presets file names, brought into the printer's preset list, their
// files copied beside the settings INI, and list entries whose files no longer fit the printer dropped.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "storage/preset_files.h"

namespace hlcs::core {

// Flags of ImportPresetFiles.
namespace PresetImport {
enum : uint32_t {
  AddToList = 0x1,        // the installer presets join the preset list with their names and comments
  CopyFiles = 0x2,        // the preset files are copied from the driver directory, with their working copies
  RebuildCopies = 0x10,   // each working copy's conditions are rebuilt from the installer's file
  DeleteCopies = 0x20,    // each working copy is deleted afterwards
  Filtered = 0x40,        // only files the disable, condition and user-file filters pass
  OnlyNew = 0x80,         // with Filtered, not in installer mode: only files not listed yet, never the first
  Installer = 0x100,      // every passing file; a failed copy retried once; "DrvInstPresetDone" written
  KeepConditions = 0x1000,  // with CopyFiles: an existing working copy's conditions stay
  Application = AddToList | Filtered | OnlyNew,  // the application interface's import
};
}  // namespace PresetImport

// The most entries the import lets the preset list reach.
constexpr int kPresetListImportLimit = 16;
// The warning hlcsui shows before the import drops list entries (OK/Cancel).
constexpr uint32_t kMessageDropPresets = 10017;

// ImportInstallPresets - drops the list entries whose files no longer fit and imports the installer presets in
// the application interface's form; 0 when there is no default-presets file or count, an entry cannot be read
// or expanded, the list claims more entries than the import reads, memory runs out, or the user cancels (ask).
int ImportInstallPresets(SettingsSession* s, int ask);
// IsPresetUsable - 1 when a test load of the preset raises no alert of the preset control (also when the file
// was refused); the session's settings and chapter list are as before afterwards.
int IsPresetUsable(const char16_t* path, SettingsSession* s);
// ImportPresetFiles - the presets of a default-presets file's section, as the flags say, against the given list.
int ImportPresetFiles(const char16_t* file, const char16_t* section, uint32_t flags, SettingsSession* s, int count,
                      const PresetListEntry* entries);

}  // namespace hlcs::core
