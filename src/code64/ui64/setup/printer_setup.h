// Printer set-up services the entry points and sheets call: the first-use check, rename, clean-up, printer
// initialisation, display defaults, bidirectional state and printer-data values (job code and user code beside).
#pragma once

#include <cstdint>

#include "record/session.h"
#include "data_folder.h"
#include "display_defaults.h"
#include "csr_cleanup.h"
#include "installer_presets.h"
#include "job_info.h"
#include "user_code.h"
#include "first_use.h"
#include "printer_init.h"
#include "device_trays.h"
#include "storage/bidi_state.h"
// The printer's stored settings, font lists and print-notification support come from the core.
#include "devmode/font_lists.h"
#include "devmode/stored_settings.h"
#include "session/device_settings_open.h"
#include "storage/print_notification.h"

namespace hlcs::ui {

using core::SettingsSession;

int HasPrinterDevmode(HANDLE printer);

// Client-side rendering and directory-service publication, and the clean-up that ends an entry point.
int GetDsPrinterName(HANDLE printer);

// The steps of a driver conversion.
int CheckPrinterByName(const char16_t* printerName);
int WriteHlcsPrinterName(HANDLE printer, const PRINTER_INFO_2W* info2);
// RefreshUserLists - every user list of the printer rewritten in the current settings format; 1.
int RefreshUserLists(HANDLE printer, SettingsSession* s);

// Printer-data values of the sheets.
int WritePermission(HANDLE printer, DWORD value, DWORD size);
int ReadSaveDeviceSetup(SettingsSession* s);
// WriteLockData - the locked values of the set lock bits; 0 at the first failed write (the rest not written).
int WriteLockData(HANDLE printer, SettingsSession* s);
// CopyRecordToDefaults - the current record becomes the locked default, kept in printer data and the INI default
// section.
void CopyRecordToDefaults(SettingsSession* s);
int ReadLockInfoBits(HANDLE printer, uint8_t* out, uint32_t settingId);
int WriteFieldToPrinterData(SettingsSession* s, uint32_t settingId);

}  // namespace hlcs::ui
