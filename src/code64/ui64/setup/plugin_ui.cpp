// The authentication plug-in's page in the device sheet.
#include "setup/plugin_ui.h"

#include <cstring>

#include "base/ansi_text.h"
#include "base/memory.h"
#include "record/access.h"
#include "session_state.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/plugins.h"
#include "win/windows.h"

namespace hlcs::ui {

using namespace core;

namespace {

// Zero-filled path buffers of one load, freed with it.
struct PathBuffers {
  // Either buffer can be null when memory runs out, so LoadPluginUi tests both before it uses
  // them.
  char* ansi = static_cast<char*>(AllocZero(kPathChars));
  char16_t* wide = static_cast<char16_t*>(AllocZero(kPathChars * sizeof(char16_t)));
  ~PathBuffers() {
    FreeMem(ansi);
    FreeMem(wide);
  }
  // A copy would free the same two buffers again, so copying is deleted. Declaring the copy
  // constructor takes away the implicit default one, which is why it is asked for here.
  PathBuffers() = default;
  PathBuffers(const PathBuffers&) = delete;
  PathBuffers& operator=(const PathBuffers&) = delete;
};

// The words of a supported-model entry, as its reserved quad keeps them.
uint16_t ModelWord(const SupportedModel* model, int i) { return static_cast<uint16_t>(model->reserved >> (16 * i)); }

// AddPage - the page handed to the sheet's host; a page the host refuses is destroyed.
bool AddPage(LibrarySessionState* state, HPROPSHEETPAGE page) {
  if (!page) return false;
  LPARAM scratch = 0;
  // Once the host accepts the page, the sheet owns it and destroys it; until then this function
  // does.
  if (state->sheetCallback && state->sheetHandle &&
      state->sheetCallback(state->sheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(page),
                           reinterpret_cast<LPARAM>(&scratch)))
    return true;
  DestroyPropertySheetPage(page);
  return false;
}

}  // namespace

void FillPluginPageInfo(SettingsSession* s, PluginUiPageInfo* info) {
  // Zeroing first leaves the three model words 0 when the driver name matches no entry.
  std::memset(info, 0, sizeof *info);
  info->size = sizeof *info;
  info->printer = GetPrinterName(s);
  info->mayChange = GetSetting(s, Setting::pdmNoPermission) ? 0 : 1;
  info->colour = GetSetting(s, Setting::pdmMachineTypeColor) & 1;
  info->authenticationMode = static_cast<uint32_t>(GetSetting(s, Setting::pdmPrnFuncAuthenticationMode));
  // The words come out lowest first: a reserved value of 0x000300020001 gives model 1, 2, 3. Bits
  // 48 and above are not passed on.
  if (const SupportedModel* model = FindModelEntryByName(s, GetDriverName(s)))
    for (int i = 0; i < 3; ++i) info->model[i] = ModelWord(model, i);
  info->kind = kPluginUiPageKind;
  info->revision = kPluginUiPageRevision;
}

int LoadPluginUi(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state) return 0;
  PathBuffers paths;
  if (!paths.ansi || !paths.wide) return 0;
  // Both answers stay in the session because FreePluginUi tests them before it releases anything.
  state->pluginEnabled = IsPluginEnabledForPrinter(s);
  state->pluginPathFound = GetPluginInstallPath(s, paths.ansi, kPathChars);
  if (!state->pluginEnabled || !state->pluginPathFound) return 0;
  // Cleared before the path check and the load, so a later FreePluginUi finds only what this call
  // obtained.
  state->pluginModule = nullptr;
  state->pluginGetInterface = nullptr;
  state->pluginDisposeInterface = nullptr;
  state->pluginInterface = nullptr;
  state->pluginInstance = nullptr;
  // The registration names the library; it is loaded only from a full local path.
  if (!IsLoadablePluginPath(paths.ansi)) return 0;
  AnsiToWide(paths.ansi, static_cast<int>(std::strlen(paths.ansi)), paths.wide, kPathChars);
  state->pluginModule = LoadLibraryW(paths.wide);
  bool added = false;
  if (state->pluginModule && FindModelEntryByName(s, GetDriverName(s))) {
    state->pluginGetInterface =
        reinterpret_cast<PFN_TBUIGetInterface>(GetProcAddress(state->pluginModule, kPluginUiGetInterfaceExport));
    state->pluginDisposeInterface =
        reinterpret_cast<PFN_TBUIDisposeInterface>(GetProcAddress(state->pluginModule, kPluginUiDisposeInterfaceExport));
    const PluginUiInterface* table = nullptr;
    // Both exports are required before an interface is requested, since one obtained without the
    // dispose function could not be given back. A return of 0 means success.
    if (state->pluginGetInterface && state->pluginDisposeInterface &&
        state->pluginGetInterface(kPluginUiInterfaceVersion, &table) == 0 && table) {
      // Stored before the instance is made, so that FreePluginUi can dispose of the interface even
      // when no instance results.
      state->pluginInterface = table;
      if (table->CreateInstance) table->CreateInstance(&state->pluginInstance);
    }
    // The instance was cleared above and is set only through the table, so a non-null instance
    // means that table is valid here.
    if (state->pluginInstance && table->CreatePage) {
      PluginUiPageInfo info;
      FillPluginPageInfo(s, &info);
      HPROPSHEETPAGE page = nullptr;
      added = table->CreatePage(&info, &page, state->pluginInstance) == 0 && AddPage(state, page);
    }
  }
  // On success the library stays loaded, because the page runs code inside it; FreePluginUi must
  // wait until the sheet ends.
  if (added) return 1;
  FreePluginUi(s);
  return 0;
}

void FreePluginUi(SettingsSession* s) {
  LibrarySessionState* state = SessionState(s);
  if (!state || !state->pluginEnabled || !state->pluginPathFound || !state->pluginModule) return;
  // The order matters: the instance is released through the table, the table through the library's
  // export, and the library goes last because both functions live in it. Clearing each pointer
  // makes a second call return early.
  if (const PluginUiInterface* table = state->pluginInterface) {
    if (state->pluginInstance && table->ReleaseInstance) table->ReleaseInstance(state->pluginInstance);
    state->pluginInstance = nullptr;
    if (state->pluginDisposeInterface) state->pluginDisposeInterface(table);
    state->pluginInterface = nullptr;
  }
  FreeLibrary(state->pluginModule);
  state->pluginModule = nullptr;
}

}  // namespace hlcs::ui
