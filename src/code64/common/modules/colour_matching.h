// The colour-matching profile module: the user's profile list in the settings INI and its dialog fields.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// The module's per-session data block (rule-module row 2): the bound settings of its three dialog controls
// and the save memo of the four colour-matching settings.
struct CmmModuleData {
  SettingRow* selector;  // bound setting of the profile selector (holds 200 + index)
  SettingRow* name;      // bound setting of the name field
  SettingRow* file;      // bound setting of the file field
  uint8_t saved[4];      // saved low bytes of 133, 961, 962, 963
  uint8_t saveMask;      // bits 0-3: which of saved[] hold a value
  uint8_t ownTexts;      // 1: a field without a bound setting keeps its text below (the property-sheet engine's choice)
  char16_t nameText[kPathChars];
  char16_t fileText[kPathChars];
  char16_t keptName[kPathChars];  // the kept texts as a profile dialog opened, put back when it is cancelled
  char16_t keptFile[kPathChars];
};
constexpr int kCmmFieldChars = kPathChars;

// GetCmmModuleData - the session's data block of the module row, or none.
CmmModuleData* GetCmmModuleData(const SettingsSession* s);
// BindCmmControl - the property-sheet engine binds a setting (none unbinds) to control 2256, 2823 or 2825;
// 0 for another control or without the module's data block.
int BindCmmControl(SettingsSession* s, int controlId, SettingRow* row);
// KeepCmmFieldTexts - the name and file fields whose controls have no setting keep their texts in the module's data
// block from now on, so that a profile travels between the list and the dialog all the same.
void KeepCmmFieldTexts(SettingsSession* s);
// GetCmmFieldText, SetCmmFieldText - the text of the name (2823) or file (2825) field: its bound setting's, else the
// module's own when the texts are kept there. out holds kCmmFieldChars characters. 0 when the field has neither.
int GetCmmFieldText(SettingsSession* s, int controlId, char16_t* out);
int SetCmmFieldText(SettingsSession* s, int controlId, const char16_t* text);
// RememberCmmFieldTexts, RestoreCmmFieldTexts - the kept texts as a dialog opens, and again after it was cancelled
// (a bound setting is put back by the settings history instead).
void RememberCmmFieldTexts(SettingsSession* s);
void RestoreCmmFieldTexts(SettingsSession* s);

int GetCmmProfileCount(SettingsSession* s);
int GetCmmDefaultCount(SettingsSession* s);
int GetCmmProfileMax(SettingsSession* s);
void SetCmmProfileCount(SettingsSession* s, int n);
// FormatCmmSection - "ColorMatching<n><language code>" into buffer (64 characters).
void FormatCmmSection(const SettingsSession* s, char16_t* buffer, int n);

// The name, file and selector controls in the session's page table, or none.
const UiControl* FindColorMatchingControl(const SettingsSession* s);
const UiControl* FindColorProfileControl(const SettingsSession* s);
const UiControl* FindCmmSelectControl(const SettingsSession* s);

// LoadCmmProfile - profile n (0 when n is at least the count, empty texts below 0) into the bound fields.
int LoadCmmProfile(SettingsSession* s, int n);
// LoadCmmProfileByField - the same into the settings of the controls' keys.
int LoadCmmProfileByField(SettingsSession* s, int n);
// StoreCmmProfile - the bound fields into profile n, for 0 <= n < count.
int StoreCmmProfile(SettingsSession* s, int n);
// DeleteCmmProfile - moves the later profiles down one place through the fields and lowers the count.
int DeleteCmmProfile(SettingsSession* s, int n);

// CmmIndexOfValue - the profile index a colour-matching value names, or -1.
int CmmIndexOfValue(SettingsSession* s, int64_t value);
int GetCmmProfileIndexOfField(SettingsSession* s, uint32_t id);
// GetSelectedCmmProfile - the profile index of the selector's bound setting, or -1.
int GetSelectedCmmProfile(SettingsSession* s);

// SaveColorMatchingFields - saves the colour-matching value of the current adjustment into the save memo.
void SaveColorMatchingFields(SettingsSession* s);
// WriteBackColorMatchingSave - writes the saved values of the memo's mask bits back to their settings.
void WriteBackColorMatchingSave(SettingsSession* s);
// ClearColorMatchingSaveMask - forgets every saved value.
void ClearColorMatchingSaveMask(SettingsSession* s);
// SyncCmmFieldsWithMacro - a value naming a deleted profile takes the value of the user macro in use.
void SyncCmmFieldsWithMacro(SettingsSession* s);
// SelectCmmProfileEntry - the selection notice of the commands; nothing to do in the core.
void SelectCmmProfileEntry(SettingsSession* s, int index);
// IsCmmProfileFileValid - 1 when the profile file may be used.
int IsCmmProfileFileValid(const char16_t* path);

int ColorMatchingJudgeHook(SettingsSession* s, uint16_t id);

// The user quality macros the colour-matching commands read and load.
// GetUserMacroIndex - the index of the user quality macro in use, or -1.
int GetUserMacroIndex(SettingsSession* s);

// The module's handlers in the rule-module table.
int ColorMatchingModuleCommand(SettingsSession* s, uint16_t command, void* data);
int ColorMatchingModuleEvent(SettingsSession* s, int event, void* parameter, void* data);

}  // namespace hlcs::core
