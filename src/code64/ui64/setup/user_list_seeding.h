// The custom sizes and stamps of a printer's settings INI: seeded from the model INI, checked and repaired, and
// single entries loaded from the model INI or another settings file.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// The most entries a list count is taken for: a stamp is chosen by a one-byte index.
constexpr int kMaxStampEntries = 255;

int SeedUserLists(const char16_t* targetIni, const char16_t* modelIni, SettingsSession* s,
                  const PRINTER_INFO_2W* info2);
int CopyRstVersionEntry(const char16_t* targetIni, const char16_t* modelIni, SettingsSession* s);
int IsRstVersionOutdated(const char16_t* iniPath, int* missing, SettingsSession* s);
int CopyPrinterInformationEntry(int reserved, const char16_t* targetIni, const char16_t* sourceIni);
int CopyDefaultRstFreeSizes(const char16_t* targetIni, int reserved, SettingsSession* s, const DRIVER_INFO_3W* info3,
                            int mode);
int RepairUserListsFromModel(SettingsSession* s);
int GetModelStampCount(SettingsSession* s);
int GetModelFreeSizeCount(SettingsSession* s);
void SetFreeSizeCount(SettingsSession* s, int count);
int LoadFreeSizeFromModel(SettingsSession* s, const char16_t* section);
int LoadFreeSizeFromModelByIndex(SettingsSession* s, int n);
int LoadStampFromModel(SettingsSession* s, const char16_t* section);
int LoadStampFromModelByIndex(SettingsSession* s, int n);
int LoadStampFromFile(const char16_t* iniPath, int reserved, const char16_t* section, SettingsSession* s);
int LoadStampFromFileByIndex(const char16_t* iniPath, int reserved, int n, SettingsSession* s);
int GetStampCountOf(const char16_t* iniPath, const char16_t* section, SettingsSession* s);

}  // namespace hlcs::ui
