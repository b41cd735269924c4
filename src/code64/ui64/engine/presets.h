// The presets: the preset pages and lists, the maintenance dialog, the save dialog and their list helpers.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

constexpr int kMaxPresets = 16;
constexpr int kPresetTextChars = 1025;  // names and comments are read with at most this many characters
constexpr int kPresetPartName = 1, kPresetPartComment = 2;

// PresetPageProc - the presets' page procedure: the preset combos, name boxes and maintenance buttons of the
// document pages, the preset page's list and buttons, the save dialog; 1 when handled.
int PresetPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l, void* data);
// PresetMaintenanceProc - the maintenance dialog: move, delete, add, refresh, rename; 1 when handled.
int PresetMaintenanceProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                          void* data);
// PresetModuleUiEvent - event 3 (a control's refresh): enables or disables the maintenance buttons.
int PresetModuleUiEvent(SettingsSession* s, int event, void* parameter, void* data);

// SwapIniValues - exchanges the values of two keys of a section of the settings INI.
void SwapIniValues(SettingsSession* s, const char16_t* section, const char16_t* keyA, const char16_t* keyB);
// SwapPresets - exchanges the path, name and comment of the entries of list items i and j.
void SwapPresets(SettingsSession* s, HWND list, int i, int j);
// ClearPresetEntryTexts - writes the entry's name and comment keys.
void ClearPresetEntryTexts(SettingsSession* s, HWND list, int index, const char16_t* name, const char16_t* comment);
// DeleteLastPreset - empties the entry's keys (the list's last) and lowers "Count".
void DeleteLastPreset(SettingsSession* s, HWND list, int index);
// GetPresetText - the entry's name (part 1) or comment (part 2) into a buffer of 1025 characters; its length.
// The entry's key is the list item's text, or "PresetList" index without a list.
int GetPresetText(SettingsSession* s, HWND list, int index, int part, char16_t* buffer);
// FindPresetByName - the entry of that name: the preferred one when its name matches, else the lowest; -1 for none.
int FindPresetByName(SettingsSession* s, const char16_t* name, int preferred);
// FindDuplicatePreset - the later entry of the first pair that shares a name, or -1.
int FindDuplicatePreset(SettingsSession* s, HWND dialog, int unused);
// SelectDuplicatePreset - FindDuplicatePreset; a found entry is posted to the dialog to be selected (0x8004).
int SelectDuplicatePreset(SettingsSession* s, HWND dialog, int unused);
// AddPresetsFromFiles - one entry per file of the open-file result "folder name1 name2 ..." (names from the
// first-name position on), up to the 16 entries the list holds; the number added.
int AddPresetsFromFiles(SettingsSession* s, UiPage* page, UiControl* c, HWND list, UINT message, WPARAM w, LPARAM l,
                        const char16_t* result, char16_t* nameBuffer, int firstName);
// ProposeSavePresetName - the save dialog's first name: string 564 followed by the current preset's name, when
// that name is taken.
void ProposeSavePresetName(SettingsSession* s);
// ConfirmPresetNameNotEmpty - 1 after warning 10031 when the maintenance name box is empty, else 0.
int ConfirmPresetNameNotEmpty(SettingsSession* s, UiPage* page, HWND list, int index);

}  // namespace hlcs::ui
