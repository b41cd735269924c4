// hlcsui's own state of a settings session: the sheet that holds it and the page engine's shared fields.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "pluginui_abi.h"
#include "record/variant.h"
#include "win/windows.h"

namespace hlcs::ui {

// The picture code's state of a session: the off-screen buffer and what the next draws use.
struct PictureState {
  COLORREF background;      // behind transparent pixels
  bool backgroundSet;       // false until a caller sets one: the button face
  int32_t pending;          // 1 from ResetPictureState until StretchBitmapToControl
  HDC offscreenDc;          // the buffer, made by the first draw while pending
  HBITMAP offscreenBitmap;
  HGDIOBJ offscreenOld;     // the buffer DC's first bitmap
  int32_t scaled;           // a scaled picture was drawn into the buffer, of this size
  int32_t scaledWidth, scaledHeight;
  HBITMAP handedOver;       // picture null's bitmap
  int32_t adjustedRedraw;   // the next DrawPicture draws colour-adjusted
  uint8_t adjust[6];        // colour adjustments, each a setting code + 50
  bool commonMissing;       // the common resource library could not be loaded: not tried again
};

// The longest job password a print type takes.
inline constexpr int kJobPasswordChars = 8;

// The page engine's fields shared by every page of a session.
struct PageEngineState {
  // 1 when the last modal page was left with OK (anything but Cancel and No), or the sheet was applied;
  // also the veto flag of the apply steps. It is the sheet's "applied" word.
  int32_t dialogResult;
  // The tooltip (shown by the tooltip code; the engine hides it).
  HWND tooltipWindow;
  uint16_t tooltipControlId;
  uint64_t tooltipTimer;
  int32_t tooltipItem;   // the tooltip's key: a combo item, or the point's x (y for the preview pictures)
  HWND tooltipTarget;
  HWND tooltipPage;      // the page window that owns the tooltip
  uint16_t firstPageId;  // the first page that got a window; the sheet's apply work runs only there
  HDC paintDc;           // the DC of the picture control being painted
  int32_t refreshGuard;  // 1 while RefreshPage runs
  HCURSOR savedCursor;
  HCURSOR handCursor;         // cursor 8000 of the resource library
  HCURSOR pressedHandCursor;  // cursor 8001
  COLORREF faceColour;
  HBRUSH faceBrush;
  HBRUSH whiteBrush;
  int32_t refreshSuppressed;  // from a page's WM_INITDIALOG until it is laid out
  uint8_t* chapterArray;      // (wdmChapterMax + 1) entries of 38 bytes
  int32_t applyInProgress;    // 1 while the sheet's apply notification runs
  uint16_t buttonCaptionId;   // set by SetButtonCaptionId for the next button face
  int32_t dialogOpenedGuard;  // a change opened the dialog of dialogOpenedItem's assignments
  const uint8_t* dialogOpenedItem;
  int32_t deviceSettingsChanged;
  uint16_t lastCommandId;
  char16_t driverVersionSave[9];  // the real driver version while a version dialog shows a dummy one
  // What was typed in the job password's confirmation box, kept here because the box's setting holds fewer
  // characters than a job password; emptied once compared.
  char16_t passwordConfirmation[kJobPasswordChars + 1];
  uint8_t firstUseOptions;    // 1 while the device options dialog runs at first use
  uint16_t pendingDialogId;   // a dialog page asked for and not yet opened
  uint16_t fileDialogResult;  // the word the settings-file dialog hook leaves (5001 save, 5002 load, 5003 delete)
  // The file dialog's answer for the feature that opened it: the chosen path, or the folder and the
  // blank-separated names, and where the first name starts.
  char16_t openFileList[1025];
  uint16_t openFileListOffset;
  HWND repeatWindow;          // the stepping button whose auto-repeat runs, or none
  bool fixedUp;               // the session's tables were fixed up for the model
  // The session's copies of the shared attribute records, their control ids and model keys made setting ids:
  // the balance picture's refresh group, and the watermark settings of the previews and preset lists.
  uint16_t balanceGroup[9];
  uint16_t watermarkSettings[15];
  PictureState picture;
  // The presets' maintenance: the device values a refresh found ({setting index, code} pairs ending with {0, 0},
  // owned, or none).
  uint32_t* deviceSnapshot;
  int32_t freeSizeSlot;  // the user paper size the FREESIZE dialog edits
  int32_t limitationConfirmed;  // the LIMITATION dialog was left with OK: the device sheet's apply writes the locks
};

}  // namespace hlcs::ui

// hlcsui's own state of a session (made and freed through the variant table).
struct hlcs::core::LibrarySessionState {
  uint32_t pendingRefresh;         // what the sheets refresh next (kRefreshSheets)
  char16_t installerIniPath[core::kPathChars];  // GetInstallerIniPath's answer
  // The sheet that holds the session.
  uint32_t writeAllowed;            // the device sheet was opened with the right to write printer data
  uint32_t callerMode;              // fMode of the DOCUMENTPROPERTYHEADER
  uint32_t callerOutBytes;          // the caller's cbOut: what pdmOut holds
  PFNCOMPROPSHEET sheetCallback;    // the host's ComPropSheet
  HANDLE sheetHandle;               // the host's handle of this sheet
  DEVMODEW* inputDevmode;           // pdmIn of the header
  DEVMODEW* outputDevmode;          // pdmOut of the header
  uint32_t applyState;              // 1 after an Apply wrote the settings
  int16_t sheetKind;                // kSheetDocument or kSheetDevice
  uint8_t* savedRecord;             // the record as the tray restore found it, or none
  hlcs::ui::PageEngineState engine;
  // The driver paths the session keeps (setup/driver_paths.h), each overwritten by its next call.
  char16_t driverInstallerIniPath[core::kPathChars];
  char16_t helpFilePath[core::kPathChars];
  char16_t commonResourcePath[core::kPathChars];
  // The first-run display values (setup/display_defaults.h) while the session lives.
  uint16_t displayLanguage;
  uint16_t displayPaper;
  uint16_t displayUnit;
  uint16_t displayCountry;
  uint8_t userCodeInUse;
  uint8_t userCodeFixed;
  char16_t userCode[9];
  // What the installer's keys left for the default settings file (setup/installer_presets.h).
  uint8_t installerSetUserCode;  // 1 when the installer set or cleared the user code
  uint8_t installerAuthBits;     // InstallerAuth bits
  // The user-code provider while it is loaded (setup/user_code.h): its module, three entries and handle; the
  // code it gave and the user code that code stands in for.
  HMODULE providerModule;
  void* providerOpen;
  void* providerClose;
  void* providerGetCode;
  ULONG_PTR providerHandle;
  char providerCode[32];
  char replacedLogCode[32];
  // The authentication plug-in's page while the device sheet lives (setup/plugin_ui.h): whether the printer
  // lists the plug-in and its install path was found; its library, entries, interface and instance.
  int32_t pluginEnabled;
  int32_t pluginPathFound;
  HMODULE pluginModule;
  PFN_TBUIGetInterface pluginGetInterface;
  PFN_TBUIDisposeInterface pluginDisposeInterface;
  const PluginUiInterface* pluginInterface;
  PLUGINUI_INSTANCE pluginInstance;
};

namespace hlcs::ui {

// Kinds of sheet a session serves.
constexpr int16_t kSheetDocument = 1, kSheetDevice = 2;

// SessionState - hlcsui's state of the session, or none.
core::LibrarySessionState* SessionState(core::SettingsSession* s);
// Engine - the page engine's state of the session, or none.
PageEngineState* Engine(core::SettingsSession* s);

}  // namespace hlcs::ui
