// Interface of the authentication plug-in's user-interface library: one property page of its own for the
// device sheet, made through an operation table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/prsht.h"
#include "win/types.h"

// Entry points of the library, which is loaded by the install path of its "OmbexUI" registration.
inline constexpr char kPluginUiGetInterfaceExport[] = "TBUIGetInterface";
inline constexpr char kPluginUiDisposeInterfaceExport[] = "TBUIDisposeInterface";
inline constexpr DWORD kPluginUiInterfaceVersion = 256;
// The id under which the library registers in its category, and which a printer's plug-in list names.
inline constexpr char kPluginUiCategory[] = "OmbexUI";
inline constexpr char kPluginUiId[] = "com.talvo.hlcs.ombexui";

// An instance of the plug-in's user interface; made by slot 1, released by slot 2.
typedef void* PLUGINUI_INSTANCE;

// What the page is told: 40 bytes; the reserved bytes are 0.
struct PluginUiPageInfo {
  uint32_t size;              // 0: 40
  uint32_t reserved0;         // 4
  const char16_t* printer;    // 8: the printer's name
  uint32_t mayChange;         // 16: 1 when the user may change settings
  uint32_t colour;            // 20: 1 for a colour machine
  uint32_t authenticationMode;  // 24
  uint16_t model[3];          // 28, 30, 32: the words of the printer's supported-model entry
  uint16_t kind;              // 34: kPluginUiPageKind
  uint16_t revision;          // 36: kPluginUiPageRevision
  uint16_t reserved1;         // 38
};
static_assert(sizeof(PluginUiPageInfo) == 40, "PluginUiPageInfo layout");
static_assert(offsetof(PluginUiPageInfo, printer) == 8 && offsetof(PluginUiPageInfo, mayChange) == 16 &&
                  offsetof(PluginUiPageInfo, authenticationMode) == 24 && offsetof(PluginUiPageInfo, model) == 28 &&
                  offsetof(PluginUiPageInfo, kind) == 34 && offsetof(PluginUiPageInfo, revision) == 36,
              "PluginUiPageInfo offsets");
inline constexpr uint16_t kPluginUiPageKind = 17;
inline constexpr uint16_t kPluginUiPageRevision = 1;

// Operations; each answers 0 on success.
//   CreateInstance   a new instance into *instance
//   ReleaseInstance  the instance given back
//   CreatePage       the page of the instance for the printer the record names, into *page
typedef DWORD(WINAPI* PFN_PluginUiCreateInstance)(PLUGINUI_INSTANCE* instance);
typedef DWORD(WINAPI* PFN_PluginUiReleaseInstance)(PLUGINUI_INSTANCE instance);
typedef DWORD(WINAPI* PFN_PluginUiCreatePage)(const PluginUiPageInfo* info, HPROPSHEETPAGE* page,
                                              PLUGINUI_INSTANCE instance);

// The operation table of interface version 256; slot 0 is reserved (null).
struct PluginUiInterface {
  void* reserved0;                              // 0
  PFN_PluginUiCreateInstance CreateInstance;    // 1
  PFN_PluginUiReleaseInstance ReleaseInstance;  // 2
  PFN_PluginUiCreatePage CreatePage;            // 3
};
static_assert(sizeof(PluginUiInterface) == 4 * sizeof(void*), "PluginUiInterface layout");
static_assert(offsetof(PluginUiInterface, CreatePage) == 3 * sizeof(void*), "PluginUiInterface slot 3");

// TBUIGetInterface - the table of an interface version into *table; 0 on success.
// TBUIDisposeInterface - gives a table back; 0 on success.
typedef DWORD(WINAPI* PFN_TBUIGetInterface)(DWORD version, const PluginUiInterface** table);
typedef DWORD(WINAPI* PFN_TBUIDisposeInterface)(const PluginUiInterface* table);
