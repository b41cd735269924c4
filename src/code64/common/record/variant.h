// The per-library variant table: what hlcsui, hlcsgr and hlcsexc do differently inside the shared core.
#pragma once

#include "record/session.h"

namespace hlcs::core {

enum class Library { Core, UserInterface, Graphics, Constraint };

// Each deliverable defines one table and hands it to CoreProcessAttach; null entries take the core's form.
struct CoreVariant {
  Library library;
  // The graphics library keeps the template's page table instead of copying it.
  bool keepTemplatePages;
  // Language code of a new session (the user-interface library's SelectDisplayName); 1 when filled.
  int (*selectDisplayName)(SettingsSession* s);
  // Stored device settings at open (the graphics library's ReloadDeviceSettingsOnOpen).
  int (*loadDeviceSettingsOnOpen)(SettingsSession* s);
  // After the stored device settings of an open in mode 0 (the user-interface library's DrvInstSet transfer).
  void (*afterDeviceSettingsLoaded)(SettingsSession* s);
  // The user-interface library's process-wide "no per-user settings INI" switch, or null.
  const int* noUserIniSwitch;

  // Services of the user-interface library that later parts of the core call (null elsewhere).
  int (*applyApplicationSettingsBlock)(SettingsSession* s, const SettingsRecord* incoming);
  int16_t (*getDriverHelpLanguageId)(SettingsSession* s);
  const char16_t* (*getPrinterSectionName)(SettingsSession* s, const PRINTER_INFO_2W* info);
  const char16_t* (*getInstallerIniPath)(SettingsSession* s);
  int (*isDrvInstSet)(const char16_t* iniPath, const char16_t* section);
  int (*setDrvInstSet)(const char16_t* iniPath, const char16_t* section, int value);
  int (*loadJobInfoFields)(SettingsSession* s, uint32_t mask);
  int (*loadJobInfoField)(HANDLE printer, SettingsSession* s, SettingRow* row);
  void (*setFontSubstList)(SettingsSession* s, int16_t count, void* newTable);
  void (*showWarningWithText)(SettingsSession* s, HWND owner, UINT messageId, const char16_t* text);
  int (*showWarningByIdAlt)(SettingsSession* s, HWND owner, UINT messageId);
  int (*saveQualitySetByIndex)(SettingsSession* s, int n);
  int (*jobCodeOpenIfEnabled)(SettingsSession* s);
  int (*jobCodeReadIfEnabled)(SettingsSession* s, uint32_t mask);
  int (*jobCodeStoreIfEnabled)(SettingsSession* s, uint32_t mask);
  int (*jobCodeCloseIfEnabled)(SettingsSession* s);
  int (*readServerUserCode)(SettingsSession* s);
  // The property-sheet engine's after-change command of an Action pair aimed at wdmBuiltInFunc (1018).
  void (*runControlCommand)(SettingsSession* s, uint16_t code);
};

// The variant in force for this library (the core's own until CoreProcessAttach names one).
const CoreVariant& CurrentVariant();

// SetCoreVariant - makes a deliverable's table the variant in force (none: the core's own).
void SetCoreVariant(const CoreVariant* variant);

}  // namespace hlcs::core
