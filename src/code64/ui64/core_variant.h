// hlcsui's services to the shared core: its variant table and the settings services the core calls.
#pragma once

#include "record/variant.h"
#include "session_state.h"
#include "setup/job_info.h"
#include "setup/user_code.h"

namespace hlcs::ui {

// The sheets are refreshed at the next chance.
constexpr uint32_t kRefreshSheets = 0x10000000;
extern const core::CoreVariant kCoreVariant;
// The "no per-user settings INI" switch set while converting, connecting or initialising: the calling thread's
// own, so that sessions other threads open meanwhile keep their per-user INI.
extern thread_local int g_noUserIni;

int SelectDisplayName(core::SettingsSession* s);
int16_t GetDriverHelpLanguageId(core::SettingsSession* s);
int ApplyApplicationSettingsBlock(core::SettingsSession* s, core::SettingsRecord* incoming);
const char16_t* GetPrinterSectionName(core::SettingsSession* s, const PRINTER_INFO_2W* info);
const char16_t* GetInstallerIniPath(core::SettingsSession* s);
int IsDrvInstSet(const char16_t* iniPath, const char16_t* section);
int SetDrvInstSet(const char16_t* iniPath, const char16_t* section, int value);
void SetFontSubstList(core::SettingsSession* s, int16_t count, void* newTable);
void ShowWarningWithText(core::SettingsSession* s, HWND owner, UINT messageId, const char16_t* text);
int ShowWarningByIdAlt(core::SettingsSession* s, HWND owner, UINT messageId);
// SaveQualitySetByKey, SaveQualitySetByIndex - the quality group into a set's file and its name into the list.
int SaveQualitySetByKey(core::SettingsSession* s, const char16_t* key);
int SaveQualitySetByIndex(core::SettingsSession* s, int n);
// CheckColorProfileFile - 1 when the file's header carries the printer's colour-profile signatures.
int CheckColorProfileFile(const char16_t* path);
// RunControlCommand - the paper commands (Rate, PaperFreeSize, PrintFreeSize) bring the paper settings in step,
// ClearDialog asks for a refresh of the sheets, any other code goes to the rule modules' command handlers.
void RunControlCommand(core::SettingsSession* s, uint16_t code);

}  // namespace hlcs::ui
