// The static option-rule module table, the small modules it holds and the helpers that live beside them.
#pragma once

#include <cstdint>

#include "record/module_events.h"
#include "record/session.h"

namespace hlcs::core {

// The handlers of the rows without a module of their own, and of the watermark, control and separation-sheet
// modules.
int NoModuleCommand(SettingsSession* s, uint16_t command, void* data);
int NoModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int WatermarkModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ControlModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int SeparationSheetModuleCommand(SettingsSession* s, uint16_t command, void* data);
int SeparationSheetModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

// RuleModuleJudgeHook - the value of a module's condition pseudo-setting (wdmJudgeHookUcf00 to
// wdmJudgeHookUcf915); 0 for ids no module answers. The session reaches it as ModuleJudgeHook.
int RuleModuleJudgeHook(const SettingsSession* s, uint32_t id);
// CopyLockInfo - copies the values the administrator lock checks into the lock information settings.
void CopyLockInfo(SettingsSession* s);
// CopyCopiesToSepSheetCycle - a positive copy count becomes the separation-sheet cycle.
void CopyCopiesToSepSheetCycle(SettingsSession* s);
// IsCopiesBelowSepSheetCycle - 1 when the copy count is below the separation-sheet cycle (signed 16-bit).
int IsCopiesBelowSepSheetCycle(const SettingsSession* s);
// RestoreColorMatchingAfterMacro, ClearColorMatchingSave - the separation-sheet row's events
// NestedSheetClosing and NestedSheetClosed.
void RestoreColorMatchingAfterMacro(SettingsSession* s, const ModulePageRow* page);
void ClearColorMatchingSave(SettingsSession* s, const ModulePageRow* page);

// BuildApiCapabilityBitmaps - rebuilds and answers a process-wide 64-byte item bitmap: which 0 the
// capability items, any other value the status items. Item n is bit 0x80 >> ((n - 1) % 8) of byte (n - 1) / 8.
const uint8_t* BuildApiCapabilityBitmaps(int which);
// IsTextKeptWhenEmpty - 1 for the texts whose empty stored value counts as present (pdmCopyProtectChar and
// wdmAuthenticationUserName).
int IsTextKeptWhenEmpty(uint32_t id);

}  // namespace hlcs::core
