// The per-library variant table: what hlcsui, hlcsgr and hlcsexc do differently inside the shared core.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// A library's own state of a session, defined by each deliverable that keeps one (none in the core).
struct LibrarySessionState;
struct RuleModule;

// Each deliverable fills one table with designated initialisers and hands it to CoreProcessAttach. Every
// difference from the core's own form is a field named here; a field left out (false, none) takes the core's
// form, which is also that of the constraint library.
struct CoreVariant {
  // Sessions.
  // ui: sessions copy the template's page table, whose rows the sheets bind and mark for the session; the others
  // share the template's, which they only read.
  bool copyPages = false;
  // ui: 1 while the calling thread installs or converts a printer (its sessions then use no per-user settings INI).
  int (*noUserIniSwitch)() = nullptr;
  // ui: the language code of a new session; 1 when filled, else the core's code is taken.
  int (*selectDisplayName)(SettingsSession* s) = nullptr;
  // gr: the stored device settings at open.
  int (*loadDeviceSettingsOnOpen)(SettingsSession* s) = nullptr;
  // ui: after the stored device settings of an open in OpenMode::Full.
  void (*afterDeviceSettingsLoaded)(SettingsSession* s) = nullptr;
  // The library's own per-session state: made when a session is created, freed with it.
  LibrarySessionState* (*createSessionState)(SettingsSession* s) = nullptr;
  void (*freeSessionState)(LibrarySessionState* state) = nullptr;

  // Building a record.
  bool keepWorkBlockOfStoredDevmode = false;  // gr: a record from the stored DEVMODE keeps its work block zero
  bool defaultsOverrideLocks = false;         // ui, gr: every setting takes its model default, locked or not
  bool detectCompanionToolsAtBuild = false;   // ui: the companion-tool state bytes from the tools installed
  // ui: the help file's language index, for pdmLanguageID and pdmDspLanguageID of the model defaults.
  int16_t (*getDriverHelpLanguageId)(SettingsSession* s) = nullptr;
  const char16_t* commonBlockMark = nullptr;  // ui: pdmTcomMark of the private header ("TCOMMON")
  uint8_t commonBlockVersion = 0;             // ui: pdmTcomVersion beside it

  // Merging a DEVMODE.
  // ui: applies an application's settings block of the incoming record; 0 when memory runs out.
  int (*applyApplicationSettingsBlock)(SettingsSession* s, SettingsRecord* incoming) = nullptr;
  bool keepIncomingCompanionState = false;  // gr: the companion-tool bytes of the incoming record stay
  // ui: with the work prompt, the remembered job fields of the mask are read from the job-code library into their
  // settings (the library opened and closed again).
  uint32_t (*jobCodeReadItems)(SettingsSession* s, uint32_t mask) = nullptr;
  bool judgeApplicationValues = false;      // ui: the application's own quality and colour mode are judged too
  bool applicationQualityIsStored = false;  // ui, gr: the application's own quality is stored quality 128
  bool skipStoredQualityName = false;       // gr: the name of a stored quality is not taken into wdmUserSetName

  // Papers.
  bool paperInPageOrientation = false;          // gr: the public paper length and width lie as the page does
  bool publicPaperKeepsTurn = false;            // ui, gr: a custom size turned for landscape stays turned in dmPaper*
  bool sameSizeOutputCopiesSourceDots = false;  // gr: the same-size output paper takes the source dots as they are
  bool customExtentTurnsInLandscape = false;    // ui: the size the public fields hold turns in landscape too
  bool outputExtentTurnsWithEntry = false;      // gr: an output custom size turns when its entry lies in landscape
  bool customSizeNamesFromUser = false;         // gr: a custom size's list and second names are the user's

  // Settings files.
  bool stampKeepsWatermarkLines = false;  // ui: a stamp transfer leaves wdmWmLinePitch ... wdmWmSecretPattern out
  bool restoreKeepsAdjustMode = false;    // ui, gr: a whole-settings restore merges with pdmAdjustMode as it is

  // Rule modules and display strings.
  bool chapterValidationSkipsKind = false;  // ui, gr: checking the chapter entries leaves their kind alone
  bool customMediumNameWhole = false;       // ui, gr: a custom medium's name is shown whole, not cut as ANSI bytes
  bool sheetEventsOff = false;              // gr: the events of opened sheets and option discovery go unanswered
  // ui: the state word of a control of the property sheets (bits 0-1 01: hidden); without it every control shows.
  uint32_t (*controlState)(const SettingsSession* s, int pageId, int controlId) = nullptr;
  // ui: the user-interface state flag of the session (the custom-size page applies its slots while it is on).
  int (*userInterfaceStateOn)(const SettingsSession* s) = nullptr;
  // ui: the check of a colour-profile file's header (1 accepted); every file passes without one.
  int (*checkColorProfileFile)(const char16_t* path) = nullptr;
  // ui: the library's own feature-module rows (the core's ten rows with its page procedures), copied into every
  // session in place of the core's table.
  const RuleModule* (*ruleModuleTable)(int* count) = nullptr;
  // ui: the property-sheet engine's after-change command of an Action pair aimed at wdmBuiltInFunc.
  void (*runControlCommand)(SettingsSession* s, uint16_t code) = nullptr;

  // Services of the user-interface library that the settings storage calls (none elsewhere).
  const char16_t* (*getPrinterSectionName)(SettingsSession* s, const PRINTER_INFO_2W* info) = nullptr;
  const char16_t* (*getInstallerIniPath)(SettingsSession* s) = nullptr;
  int (*isDrvInstSet)(const char16_t* iniPath, const char16_t* section) = nullptr;
  int (*setDrvInstSet)(const char16_t* iniPath, const char16_t* section, int value) = nullptr;
  int (*loadJobInfoFields)(SettingsSession* s, uint32_t mask) = nullptr;
  int (*loadJobInfoField)(HANDLE printer, SettingsSession* s, SettingRow* row) = nullptr;
  void (*setFontSubstList)(SettingsSession* s, int16_t count, void* newTable) = nullptr;
  void (*showWarningWithText)(SettingsSession* s, HWND owner, UINT messageId, const char16_t* text) = nullptr;
  int (*showWarningByIdAlt)(SettingsSession* s, HWND owner, UINT messageId) = nullptr;
  int (*saveQualitySetByIndex)(SettingsSession* s, int n) = nullptr;
  int (*jobCodeOpenIfEnabled)(SettingsSession* s) = nullptr;
  int (*jobCodeReadIfEnabled)(SettingsSession* s, uint32_t mask) = nullptr;  // over the handle the open left
  int (*jobCodeStoreIfEnabled)(SettingsSession* s, uint32_t mask) = nullptr;
  int (*jobCodeCloseIfEnabled)(SettingsSession* s) = nullptr;
  int (*readServerUserCode)(SettingsSession* s) = nullptr;
};

// The variant in force for this library (the core's own until CoreProcessAttach names one).
const CoreVariant& CurrentVariant();

// SetCoreVariant - makes a deliverable's table the variant in force (none: the core's own).
void SetCoreVariant(const CoreVariant* variant);

}  // namespace hlcs::core
