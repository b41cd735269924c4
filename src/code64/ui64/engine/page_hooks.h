// Page hooks: the built-in hook and the feature modules see page and control messages first; the button
// caption and list-entry picture tables and the engine's fixed switches.
#pragma once

#include <cstdint>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::ui {

using core::SettingsSession;
using core::UiControl;
using core::UiPage;

// The page engine's private messages and command ids.
constexpr UINT kMsgDeferredAlert = 0x8001;   // wParam control id, lParam the alert entry: show its box now
constexpr UINT kMsgAutoRepeat = 0x8002;      // wParam the starting message, or 0 to stop
constexpr UINT kMsgSelectPreset = 0x8004;    // hook message: select a preset list entry
constexpr UINT kMsgLayOutPage = 0x8006;      // lay the page out once it is created
constexpr UINT kMsgChangeRefused = 0x8007;   // hook message: wParam the refusing alert's message id
constexpr WORD kCmdSavePresetDialog = 11111;  // save the settings as a preset through the save dialog
constexpr WORD kCmdSavePresetNamed = 22222;   // save them under the name in control 2145
constexpr WORD kCmdPressOk = 32771;           // press the sheet's OK button

// A feature module's page procedure: the slot of its rule-module row.
using PageProcedure = int (*)(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l,
                              void* data);

// DispatchPageHook - the built-in hook, then each feature module's page procedure in table order; the first
// non-zero answer, else 0.
int DispatchPageHook(SettingsSession* s, UiPage* page, UiControl* c, UINT message, WPARAM w, LPARAM l);

// GetControlBitmap - the picture of a list entry (its disabled form while the control is disabled); 0 for none.
uint16_t GetControlBitmap(const UiControl* c, uint16_t value);
// GetControlBitmapTextId - the tooltip text id of a list entry's picture row; 0 for none.
uint16_t GetControlBitmapTextId(const UiControl* c, uint16_t value);
// The caption id of a button with an empty caption.
constexpr uint16_t kEmptyCaption = 0xFFFF;
// SetButtonCaptionId - the caption id of the button's row (0xFFFF empty), kept for the next button face; 0
// for a button without a row ("...").
uint16_t SetButtonCaptionId(SettingsSession* s, const UiControl* c);
void ClearButtonCaptionId(SettingsSession* s);
// IsSlotEnabled - 1 for slot 1, the only one on.
int IsSlotEnabled(int slot);
// IsGlobalFlagSet - a process-wide flag nothing sets: 0.
int IsGlobalFlagSet();
// RefreshDeviceOptionsIfEnabled - the server-settings synchronisation of build feature 7 or 0 when that feature is
// on; else 0.
int RefreshDeviceOptionsIfEnabled(int feature, uintptr_t unused, SettingsSession* s);

}  // namespace hlcs::ui
