// Function limitation: the LIMITATION dialog and its status dialog, and the lock copies, stamp lock sections and
// lock keys of the administrator's locks.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// LockPageProc - the limitation feature's page procedure: the LIMITATION dialog and the status dialog's summary.
int LockPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// LimitationDialogProc - the LIMITATION dialog: its texts, the OK question, the resolution and all-n-up boxes and
// the default button; 1 when handled (OK answered with Cancel keeps the dialog open).
int LimitationDialogProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);
// FillLimitationTexts - the display strings of the locked tray, media, print type and colour, the n-up text and
// the duplex box's caption.
void FillLimitationTexts(SettingsSession* s, UiPage* page);
// UpdateNupLockText - box 3150: every n-up kind the edit page offers (all kinds locked), else the locked kind.
void UpdateNupLockText(SettingsSession* s, UiPage* page);
// UpdateDuplexLockText - the duplex box 3152 captioned with the duplex type its lock forces ("Duplex: Long edge").
void UpdateDuplexLockText(SettingsSession* s, UiPage* page);
// CopyPresetNameToFields - the current preset's name and comment into the preset name and comment fields.
void CopyPresetNameToFields(SettingsSession* s);

// LockModuleUiCommand - the limitation feature's command function (lock copies, stamp lock sections, printer
// settings reload, the print-method lock and the locked settings' resets); 1 when handled.
int LockModuleUiCommand(SettingsSession* s, uint16_t command, void* data);
// ReloadPrinterSettings - the printer's stored settings again, keeping the bidirectional bytes.
void ReloadPrinterSettings(SettingsSession* s);
// CopyPrintMethodLock - the print method becomes the locked one, unless it is 2, 5 or 7.
void CopyPrintMethodLock(SettingsSession* s);
// LoadStampLockSection - stamp n's lock section of the settings INI into the stamp fields.
void LoadStampLockSection(SettingsSession* s, int n);

// LockModuleUiEvent - the limitation feature's event function: lock keys of the preset and quality files, the
// stamps' lock sections and the lock keys of an exported bundle; 1 when handled.
int LockModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data);
// WriteStampLockSections / DeleteStampLockSections - every stamp's lock section written (the settings stay as they
// were) or removed.
void WriteStampLockSections(SettingsSession* s);
void DeleteStampLockSections(SettingsSession* s);
// ClearPresetLockKeys / ClearQualityLockKeys - the lock keys of the locked groups removed from the preset files
// (the bundle's main path with the index character and "rsd") and the quality files (the backup code advanced once,
// "rsq") of an exported bundle.
void ClearPresetLockKeys(SettingsSession* s, const char16_t* path);
void ClearQualityLockKeys(SettingsSession* s, const char16_t* path);
// DeleteLockKey - removes the setting's lock key ("<field name>Lock") from the file's section.
void DeleteLockKey(SettingsSession* s, const char16_t* file, const char16_t* section, uint32_t settingId);

}  // namespace hlcs::ui
