// Small services of the entry points and sheets: DEVMODE sizes of conversions and outputs, language codes, the
// private state bytes, the default fill of a record, capability helpers, alert helpers, session wrappers and the
// job-code requests.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::ui {

using core::SettingsSession;

// ConvertDevmodeSize - the size check and copy of DrvConvertDevMode: 0 failure (the error set), 1 converted,
// 2 the driver's defaults are wanted (or the mode is unknown).
int ConvertDevmodeSize(const char16_t* printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
// MergeDevmodeSizes - the session's record into out in the size and version of the caller's DEVMODE (the whole
// record without one), never writing past outBytes: 1 copied, 0 conversion failed, -1 no output.
int MergeDevmodeSizes(const void* source, const DEVMODEW* caller, DEVMODEW* out, uint32_t outBytes,
                      SettingsSession* s);

// Language codes.
const char16_t* GetPrinterLanguageCode(HANDLE printer);
uint16_t GetUserLanguageIndex();
uint16_t LanguageIndexOfLcid(LCID lcid);
uint16_t LanguageIndexOf(uint16_t primaryId, uint16_t subId);
uint16_t PrimaryLangIdOfIndex(uint16_t index);

// The private state bytes.
void SetCallSourceApplication(SettingsSession* s);
void ClearBatchInstFlag(SettingsSession* s);
void SetPrintLogOn(SettingsSession* s);
void SetNoPermissionOn(SettingsSession* s);
void SetUserCodeGetOn(SettingsSession* s);
void SetPropertyTypePrinter(SettingsSession* s);
void SetUserCodeDllOn(SettingsSession* s);

// SelectCustomSizeSlot - for a custom or user paper code: mode 0 the slot's tray, mode 1 the tray written to
// dmDefaultSource and 1; 0 for any other code or mode.
int SelectCustomSizeSlot(SettingsSession* s, uint32_t paperCode, int mode);
// WriteAllSettingDefaults - every setting to its model default, administrator locks or not.
void WriteAllSettingDefaults(SettingsSession* s);
// GetResolutionListDefault - the resolutions offered (x and y dpi pairs into list when given); their count.
int GetResolutionListDefault(SettingsSession* s, LONG* list);
// IsColorDevice - 0 when the model has no colour, or colour is locked to monochrome; else 1.
int IsColorDevice(uint8_t lockBits, const uint8_t* record);
int TestBit(uint8_t byte, int bit);

// Alerts: the first entry of a list whose condition holds; the actions of an answer (their stop id); the lock
// condition of an item or of one of its options.
const uint8_t* FindTrueConditionEntry(const uint8_t* first, SettingsSession* s);
int FocusConflictControl(const uint8_t* alert, int answer, SettingsSession* s);
int EvaluateNodeCondition(const uint8_t* item, uint16_t key, SettingsSession* s);

// Windows versions and printers.
int IsWindows2000BeforeSp4();
int IsWindows2000Sp4();
int IsLocalPrinterByHandle(HANDLE printer);
int IsLocalPrinterByInfo(const PRINTER_INFO_2W* info);

// Session wrappers of the entry points and the set-up code.
SettingsSession* CreateUiSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind,
                                 const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
SettingsSession* CreateSetupSession(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t flags, uint32_t kind,
                                    const PRINTER_INFO_2W* info2, const DRIVER_INFO_3W* info3);
SettingsSession* CreateSessionWithMode(HANDLE printer, HANDLE second, uintptr_t reserved, uint32_t kind,
                                       uint32_t callerMode, const PRINTER_INFO_2W* info2,
                                       const DRIVER_INFO_3W* info3);
void ReleaseSessionWithMode(SettingsSession* s, int mode);
// ReleaseSetupSession - a set-up or event session closed with mode 1 after its record's font lists are freed: close
// mode 1 leaves them to a holder, and such a session is their only one.
void ReleaseSetupSession(SettingsSession* s);

// Job-code requests of the session's job-code store.
int RequestJobCodeReset(SettingsSession* s);
int RequestJobCodeOpen(SettingsSession* s);
int RequestJobCodeClose(SettingsSession* s);
int RequestJobCodeRead(SettingsSession* s, uint32_t mask);
int RequestJobCodeStore(SettingsSession* s, uint32_t mask);
int RequestJobCodeClear(SettingsSession* s, uint32_t mask);

}  // namespace hlcs::ui
