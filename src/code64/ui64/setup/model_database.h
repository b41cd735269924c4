// The model database INI that outside programs read (one section per model: the library to load, the device-data
// library and a version), kept in step with the driver's installer INI, and the expand programs the model INI lists.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

constexpr char16_t kModelDatabaseName[] = u"taldb.ini";

// SkipLeadingBlanks - the first character that is not a space (the terminator when all are); none for none.
const char16_t* SkipLeadingBlanks(const char16_t* text);
// ReadInstallerModelEntry - "LoadDll32" and "Version32" of the installer INI for the driver's single model; 0 when
// the driver names no "Models".
int ReadInstallerModelEntry(char16_t* loadDll, uint32_t loadDllChars, char16_t* version, uint32_t versionChars,
                            SettingsSession* s);
// ReadModelDbEntry - "LoadDll", "ResDll" and "Version" of the database for the driver's single model.
int ReadModelDbEntry(char16_t* loadDll, uint32_t loadDllChars, char16_t* resDll, uint32_t resDllChars,
                     char16_t* version, uint32_t versionChars, const char16_t* databasePath, SettingsSession* s);
// RegisterModelDb - the database entries of the driver's models (its list, else its single model).
int RegisterModelDb(SettingsSession* s);
// RegisterAllModelsDb - the entries of the model list; 0 when the model INI has no list entry 1.
int RegisterAllModelsDb(SettingsSession* s);
// UpdateModelDatabaseIni - the entries registered again when they differ from what registration writes.
int UpdateModelDatabaseIni(SettingsSession* s);
// CheckAllModelsDb - the list's entries compared with what registration writes them as; the first difference
// registers the models once. 0 when the model INI has no list entry 1.
int CheckAllModelsDb(SettingsSession* s);
// ExpandInstallFiles - the programs of the model INI's "Expand File" section, each from the driver directory, run
// hidden in the system directory or the driver directory and waited for.
void ExpandInstallFiles(SettingsSession* s);

}  // namespace hlcs::ui
