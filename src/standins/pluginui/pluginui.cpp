// Stand-in of the authentication plug-in's user-interface library: an interface of version 256 whose instances
// make one empty property page, each step refused when its script says so.
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "pluginui_abi.h"
#include "pluginui_script.h"
#include "standin_common.h"
#include "win/windows.h"

namespace hlcs::standin::pluginui {
namespace {

// The page's dialog: a child without controls, captioned for its tab.
struct PageTemplate {
  DWORD style;
  DWORD exStyle;
  WORD controls;
  short x, y, cx, cy;
  WORD menu;
  WORD windowClass;
  char16_t title[15];
};
// The fields take 4 + 4 + 2 + 4 * 2 = 18 bytes up to menu, and windowClass at 20 puts title at 22,
// without padding. The dialog manager reads them by position, so a reordered or widened field has
// to stop the build.
static_assert(offsetof(PageTemplate, menu) == 18 && offsetof(PageTemplate, title) == 22, "DLGTEMPLATE layout");
// Dialog templates must start on a DWORD boundary. The zero menu and class words mean no menu and
// the standard dialog class; "Authentication" plus its zero fills the 15 characters exactly.
alignas(4) const PageTemplate kPage{WS_CHILD | WS_CAPTION, 0, 0, 0, 0, 200, 120, 0, 0, u"Authentication"};

// A true answer to WM_INITDIALOG lets the system set the focus; false for the rest leaves them to
// default handling.
INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

struct State {
  std::mutex mu;
  std::set<PLUGINUI_INSTANCE> instances;
};
State& Global() {
  static State state;
  return state;
}

KeyFile Script() {
  KeyFile file;
  file.Load(LibraryScriptPath(kLibrary));
  return file;
}

// Returns rc unchanged so that a caller logs and answers in one expression, as in "CreateInstance
// -> 87" for a null argument.
DWORD Logged(DWORD rc, const std::string& line) {
  LogCall(kLibrary, line + " -> " + std::to_string(rc));
  return rc;
}

DWORD WINAPI CreateInstance(PLUGINUI_INSTANCE* instance) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (!instance) return Logged(ERROR_INVALID_PARAMETER, "CreateInstance");
    *instance = nullptr;
    if (DWORD rc = Script().Number(kErrorsSection, kCreateInstanceKey, 0)) return Logged(rc, "CreateInstance");
    // The handle is the address of a heap int whose value is not read; it serves only as a number
    // unique among live instances.
    auto* made = new int(0);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    s.instances.insert(made);
    *instance = made;
    return Logged(0, "CreateInstance");
  });
}

DWORD WINAPI ReleaseInstance(PLUGINUI_INSTANCE instance) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  // erase finds nothing for a null, foreign or already released handle, so the delete below runs
  // once per instance and only on pointers made by CreateInstance.
  if (!s.instances.erase(instance)) return Logged(ERROR_INVALID_HANDLE, "ReleaseInstance");
  delete static_cast<int*>(instance);
  return Logged(0, "ReleaseInstance");
}

bool IsInstance(PLUGINUI_INSTANCE instance) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.instances.count(instance) != 0;
}

DWORD WINAPI CreatePage(const PluginUiPageInfo* info, HPROPSHEETPAGE* page, PLUGINUI_INSTANCE instance) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    if (!info || !page) return Logged(ERROR_INVALID_PARAMETER, "CreatePage");
    *page = nullptr;
    if (!IsInstance(instance)) return Logged(ERROR_INVALID_HANDLE, "CreatePage");
    PluginUiPageInfo shown;
    // The record is copied so that its printer pointer, which can differ from run to run, can be
    // zeroed before the bytes are logged.
    std::memcpy(&shown, info, sizeof shown);
    shown.printer = nullptr;
    const std::string line = Words("CreatePage", HexOf(&shown, sizeof shown),
                                   "printer=" + WideToUtf8(info->printer ? info->printer : u""));
    KeyFile script = Script();
    if (DWORD rc = script.Number(kErrorsSection, kCreatePageKey, 0)) return Logged(rc, line);
    // The caller gets success while *page keeps the null stored above.
    if (script.Number(kErrorsSection, kNoPageKey, 0)) return Logged(0, line + " no page");
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    // With PSP_DLGINDIRECT the page uses the template in memory, not a resource. kPage is static,
    // so it outlives the pages built on it.
    psp.dwFlags = PSP_DLGINDIRECT;
    psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(&kPage);
    psp.pfnDlgProc = PageProc;
    *page = CreatePropertySheetPageW(&psp);
    return Logged(*page ? 0 : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), line);
  });
}

// TBUIDisposeInterface recognises the table by this object's address, so there must be just one.
const PluginUiInterface kInterface{nullptr, CreateInstance, ReleaseInstance, CreatePage};

}  // namespace
}  // namespace hlcs::standin::pluginui

using namespace hlcs::standin;

HLCS_EXPORT DWORD WINAPI TBUIGetInterface(DWORD version, const PluginUiInterface** table) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    using namespace pluginui;
    const std::string line = Words("TBUIGetInterface", version);
    if (!table) return Logged(ERROR_INVALID_PARAMETER, line);
    *table = nullptr;
    if (version != kPluginUiInterfaceVersion) return Logged(ERROR_NOT_SUPPORTED, line);
    // The script is asked after the version check, so its error shows only for the supported
    // version.
    if (DWORD rc = Script().Number(kErrorsSection, kPluginUiGetInterfaceExport, 0)) return Logged(rc, line);
    *table = &kInterface;
    return Logged(0, line);
  });
}

HLCS_EXPORT DWORD WINAPI TBUIDisposeInterface(const PluginUiInterface* table) {
  return pluginui::Logged(table == &pluginui::kInterface ? 0 : static_cast<DWORD>(ERROR_INVALID_PARAMETER),
                          "TBUIDisposeInterface");
}

static_assert(std::is_same_v<decltype(&TBUIGetInterface), PFN_TBUIGetInterface>);
static_assert(std::is_same_v<decltype(&TBUIDisposeInterface), PFN_TBUIDisposeInterface>);
