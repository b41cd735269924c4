// The static option-rule module table, the small modules it holds and the helpers that live beside them.
#pragma once

#include <cstdint>

#include "settings/session.h"

namespace hlcs::core {

// The property-sheet engine's rows as the modules see them: a control with its state word, a page with its flags.
struct ModuleControlRow {
  int32_t controlId;
  uint32_t state;  // bits 0-1 visibility (01 hidden), bits 2-3 enabling (01 disabled)
};
struct ModulePageRow {
  int32_t pageId;
  uint32_t flags;  // 0x20: a nested sheet
};

// Parameter of event ControlRefresh: a control being refreshed on its page.
struct ControlRefreshParameter {
  ModuleControlRow* control;
  const ModulePageRow* page;
  int32_t result;
};
// Parameter of event DeviceRecordOpened: the record of an opened sheet and the answer.
struct DeviceRecordParameter {
  SettingsRecord* record;
  int32_t result;
};
// Parameter of event ResolutionProposal: the model default of a descriptor row's setting.
struct RowDefaultParameter {
  const void* devmode;
  const SettingRow* row;
  uint32_t value;
};
// Parameter of event PageControlRefresh: a control of a page being refreshed.
struct PageControlParameter {
  const ModulePageRow* page;
  ModuleControlRow* control;
};

int NoModuleCommand(SettingsSession* s, uint16_t command, void* data);
int NoModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int WatermarkModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ColorMatchingModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ColorMatchingModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int PaperInchModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int ChapterModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ChapterModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int ControlModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int AdminLockModuleCommand(SettingsSession* s, uint16_t command, void* data);
int AdminLockModuleEvent(SettingsSession* s, int event, void* parameter, void* data);
int SeparationSheetModuleCommand(SettingsSession* s, uint16_t command, void* data);
int SeparationSheetModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

// ModuleJudgeHook - the value of a module's condition pseudo-setting (ids 1260 to 1419); 0 for ids no module answers.
int ModuleJudgeHook(const SettingsSession* s, uint32_t id);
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
