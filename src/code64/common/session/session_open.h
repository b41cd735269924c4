// Opening, closing and freeing settings sessions.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// CreateSettingsSession - opens a session (from the cache when one fits), or nullptr.
// printerInfo and driverInfo are copied; when printerInfo is null the printer is asked.
SettingsSession* CreateSettingsSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t flags,
                                       uint32_t kind, uint32_t docPropsMode, const PRINTER_INFO_2W* printerInfo,
                                       const DRIVER_INFO_3W* driverInfo);
SettingsSession* OpenSettingsSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind);
SettingsSession* OpenSettingsSessionEx(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t flags,
                                       uint32_t kind, uint32_t docPropsMode, const PRINTER_INFO_2W* printerInfo);
void CloseSettingsSession(SettingsSession* s);
// DestroySettingsSession - mode 0/4 parks in cache 2/1, 5 frees, other modes free but keep the record's font lists.
void DestroySettingsSession(SettingsSession* s, int mode);
int SnapshotSavedRecord(SettingsSession* s);
void FreeSnapshotLists(SettingsSession* s);

// DestroySessionNow - frees a session and everything it owns.
void DestroySessionNow(SettingsSession* s, int mode);

}  // namespace hlcs::core
