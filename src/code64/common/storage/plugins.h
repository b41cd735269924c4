// The plug-in registry: plug-ins registered by category in the machine registry and in the plug-in INI beside
// the driver, read into one list; and the lists of names the libraries build from them.
#pragma once

#include <cstdint>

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

// EnumPlugins - the plug-ins registered for a category, from HKLM "Software\TALVO\HlcsPlugins\<category>" and
// from "<driverDir>\HLCSPLUG.ini" (driverDir without its trailing backslash); none when neither registers one or
// memory runs out. The caller frees the list with FreePluginList.
PluginList* EnumPlugins(const char* category, const char* driverDir);
// FreePluginList, FreeNameList - free the records or texts, their array and the list; 1 (none is accepted).
int FreePluginList(PluginList* list);
int FreeNameList(NameList* list);

}  // namespace hlcs::core
