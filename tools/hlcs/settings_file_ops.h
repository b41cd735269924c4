// The whole-settings files of `hlcs settings`: a save (with its bundle, as a sheet saves), a delete and a restore,
// and what the settings command shares with them.
#pragma once

#include <string>

#include "record/session.h"

namespace hlcs::tool {

// SaveWholeSettings - the session's whole settings into a settings file at a host path, with its bundle and list
// file. kExitOk, or a failure said in one line.
int SaveWholeSettings(core::SettingsSession* s, const char* file);

// DeleteWholeSettings - a settings file at a host path deleted as a sheet deletes it, with the bundle its list names.
int DeleteWholeSettings(core::SettingsSession* s, const char* file);

// RestoreWholeSettings - a settings file at a host path restored into the session and kept as the user's default
// settings (and, with printerWide, the printer-wide ones); prints what it changed.
int RestoreWholeSettings(core::SettingsSession* s, HANDLE printer, const char* file, bool printerWide,
                         const char* printerArg);

// SettingsUsageError - the settings command's line for bad usage; kExitUsage.
int SettingsUsageError(const std::string& message);

// SettingsOutOfMemory - the command's line for memory that ran out; kExitFailed.
int SettingsOutOfMemory();

// DisplayStringsProblem - why the display strings that name the session's values cannot be read: "" when they are
// loaded, or absent from the driver (a model that names no resource library, or a library file that is missing, has
// its values named by their symbols); "cannot load LIBRARY: out of memory" when memory ran out loading them.
std::string DisplayStringsProblem(const core::SettingsSession* s);

// DisplayStringsReady - whether DisplayStringsProblem finds none; false after the command's line naming it.
bool DisplayStringsReady(const core::SettingsSession* s, const char* printerArg);

}  // namespace hlcs::tool
