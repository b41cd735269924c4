// The plug-in registry: plug-ins registered by category in the machine registry and in the plug-in INI beside
// the driver, read into one list; and the lists of names the libraries build from them.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// One registered plug-in; every text is ANSI in the system code page.
struct PluginRecord {
  char* id;           // the registry subkey's name or the INI's plug-in id
  char* name;         // "Name", or none
  char* installPath;  // registry: "InstallPath" as stored; INI: driver directory, "\" and "InstallPath"; or none
  int32_t forceRaw;   // "ForceRAW", 0 when missing
  int32_t perPrinter; // "PerPrinter", 0 when missing
};

// The plug-ins of a category: registry plug-ins first, then INI plug-ins, each in source order.
struct PluginList {
  uint32_t count;
  PluginRecord** records;
};

// A list of ANSI texts; an entry may be none.
struct NameList {
  uint32_t count;
  char** names;
};

// The category of the filters of the graphics library's output path.
inline constexpr char kFilterPluginCategory[] = "iHLCSFilter";
// The categories of the authentication user-interface plug-in and of the user-interface control plug-ins.
inline constexpr char kAuthPluginCategory[] = "OmbexUI";
inline constexpr char kUiControlPluginCategory[] = "UIControl";
// The authentication plug-in's fixed id, the same in printer data and in the registrations.
inline constexpr char kAuthPluginId[] = "com.talvo.hlcs.ombexui";

// EnumPlugins - the plug-ins registered for a category, from HKLM "Software\TALVO\HlcsPlugins\<category>" and
// from "<driverDir>\HLCSPLUG.ini" (driverDir without its trailing backslash); none when neither registers one or
// memory runs out. The caller frees the list with FreePluginList.
PluginList* EnumPlugins(const char* category, const char* driverDir);
// FreePluginList, FreeNameList - free the records or texts, their array and the list; 1 (none is accepted).
int FreePluginList(PluginList* list);
int FreeNameList(NameList* list);

// IsPluginEnabledForPrinter - 1 when one of the printer's "PluginID<n>" values (n below "PluginIDCount") is the
// authentication plug-in's id (case-sensitive); the walk stops at the first value that does not read.
int IsPluginEnabledForPrinter(SettingsSession* s);
// GetPluginInstallPath - 1 when the authentication category lists the authentication plug-in (id compared without
// case) with an install path; the path is copied to buffer when one is given, and the answer is 0 when it does not
// fit in capacity bytes with its zero.
int GetPluginInstallPath(SettingsSession* s, char* buffer, uint32_t capacity);
// ApplyUiControlPlugins - asks each control plug-in whether it takes over copy guard and the watermark, and sets
// pdmFunc2SelectUICtrlCopyGuard and pdmFunc2SelectUICtrlWaterMark (clearing pdmFuncSelectCopyProtect and
// pdmFuncSelectWaterMark for a function taken over). A plug-in is loaded only from a full local path.
void ApplyUiControlPlugins(SettingsSession* s);
// IsLoadablePluginPath - an ANSI library path that IsLoadableLibraryPath (base/file_names.h) accepts: a plug-in
// library is loaded from nowhere else.
int IsLoadablePluginPath(const char* path);

}  // namespace hlcs::core
