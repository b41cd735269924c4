// Device options: the installed-option check list with its dependencies, and the tray list view with the controls
// that edit the selected tray.
#pragma once

#include <cstddef>
#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// A setting and the value code written to it (or tested); a list of them ends with setting 0.
struct OptionSettingCode {
  uint32_t setting;
  uint32_t code;
};
static_assert(sizeof(OptionSettingCode) == 8);
// An option one of which must be installed; a list of them ends with marker 0.
struct RequiredOption {
  uint32_t marker;  // non-zero in every entry
  uint32_t code;
};
static_assert(sizeof(RequiredOption) == 8);

// A row of the device-option table; code 0 ends the table.
struct DeviceOptionRow {
  uint32_t code;           // the list entry's item data
  uint32_t setting;        // installed when this setting has value
  uint32_t value;
  uint32_t secondSetting;  // 0: none; else installed needs it to have secondValue too
  uint32_t secondValue;
  uint32_t reserved;
  const OptionSettingCode* dependency;   // the option cannot be toggled while this setting has this code
  const RequiredOption* requirements;    // while installed, one of these must be installed too
  const OptionSettingCode* switchOn;     // written after the option is switched on
  const OptionSettingCode* switchOff;    // written after it is switched off
  uint32_t refreshTrays;                 // 1: the tray list is rebuilt after a toggle
  uint32_t repaintList;                  // 1: the option list is repainted after a toggle
};
static_assert(sizeof(DeviceOptionRow) == 64 && offsetof(DeviceOptionRow, dependency) == 24 &&
                  offsetof(DeviceOptionRow, refreshTrays) == 56,
              "DeviceOptionRow layout");

// What InstallRequiredOptions asks of the dialog.
constexpr int kRebuildTrays = 1, kRepaintOptions = 2;

// GetOptionTableA - the device-option table, ended by a row of code 0.
const DeviceOptionRow* GetOptionTableA();
// FindOptionRow - the table row of an option code, or none; the model number does not change the table.
const DeviceOptionRow* FindOptionRow(uint32_t code, uint32_t modelNumber);
// IsOptionInstalled - the row's setting has its value and, with a second setting, that one its second value.
bool IsOptionInstalled(const SettingsSession* s, const DeviceOptionRow& row);
// InstallRequiredOptions - for every installed row with a requirement list none of whose options is installed,
// switches on the first required option (the second when the first is the toggled one or has no row); the flags
// kRebuildTrays and kRepaintOptions of the options switched on.
int InstallRequiredOptions(SettingsSession* s, const DeviceOptionRow* toggled);
// ToggleDeviceOption - switches an installed option off (1 - value and the switch-off list) or another on (its
// values and the switch-on list), then installs what the options now need; the flags of the toggle and of
// InstallRequiredOptions.
int ToggleDeviceOption(SettingsSession* s, const DeviceOptionRow& row);

// DeviceOptionPageProc - the device-options feature's page procedure: DIALOG_OPTION goes to OptionCheckListProc.
int DeviceOptionPageProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                         void* data);
// OptionCheckListProc - the option list, the tray list view and the tray controls of DIALOG_OPTION. Without a
// control, or for a command or notification of another control, 0.
int OptionCheckListProc(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                        void* data);

}  // namespace hlcs::ui
