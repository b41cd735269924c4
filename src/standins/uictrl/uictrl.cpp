// Stand-in of a user-interface control plug-in: claims copy guard, the watermark or neither, as the
// script of its file name says.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>

#include "standin_common.h"
#include "uictrl_abi.h"
#include "uictrl_script.h"
#include "win/kernel.h"
#include "win/module.h"

namespace hlcs::standin::uictrl {
namespace {

std::atomic<HMODULE> g_module{nullptr};

// ModuleName - this plug-in's file name (without its folder), as it was loaded.
std::u16string ModuleName() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(g_module.load(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return u"";
  std::u16string full(path, n);
  size_t slash = full.find_last_of(u'\\');
  return slash == std::u16string::npos ? full : full.substr(slash + 1);
}

// Script - the plug-in's script as it was when read.
class Script {
 public:
  Script() : name_(ModuleName()) { file_.Load(EntryFilePath(kLibrary, kPlugins, name_)); }
  DWORD Error(std::string_view call, DWORD item = 0) const {
    if (item)
      if (auto code = file_.OptionalNumber(kErrorsSection, std::string(call) + ":" + std::to_string(item))) return *code;
    return file_.Number(kErrorsSection, call, 0);
  }
  DWORD Answer(DWORD item) const {
    if (item == kUiCtrlItemCopyGuard) return file_.Number(kAnswersSection, kCopyGuardKey, 0);
    if (item == kUiCtrlItemWaterMark) return file_.Number(kAnswersSection, kWaterMarkKey, 0);
    return 0;
  }
  // Log - one line of this plug-in's calls, its file name first.
  BOOL Log(BOOL ok, const std::string& line, DWORD error = 0) const {
    LogCall(kLibrary, Words(WideToUtf8(name_), line, ok ? std::string("-> ok") : "-> failed " + std::to_string(error)));
    if (!ok) SetLastError(error);
    return ok;
  }

 private:
  std::u16string name_;
  KeyFile file_;
};

struct Session {
  Script script;
};

struct State {
  std::mutex mu;
  std::map<UICTRL_HANDLE, std::unique_ptr<Session>> sessions;
};

State& Global() {
  static State state;
  return state;
}

BOOL WINAPI UiCtrlOpen(HANDLE printer, UICTRL_HANDLE* handle) {
  return NoThrow(FALSE, [&]() -> BOOL {
    auto session = std::make_unique<Session>();
    if (!handle) return session->script.Log(FALSE, "UiCtrlOpen", ERROR_INVALID_PARAMETER);
    *handle = nullptr;
    if (!printer) return session->script.Log(FALSE, "UiCtrlOpen", ERROR_INVALID_HANDLE);
    if (DWORD error = session->script.Error("Open")) return session->script.Log(FALSE, "UiCtrlOpen", error);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    *handle = session.get();
    BOOL ok = session->script.Log(TRUE, "UiCtrlOpen");
    s.sessions[*handle] = std::move(session);
    return ok;
  });
}

BOOL WINAPI UiCtrlClose(UICTRL_HANDLE handle) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::unique_ptr<Session> session;
    {
      State& s = Global();
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.sessions.find(handle);
      if (it == s.sessions.end()) return Script().Log(FALSE, "UiCtrlClose", ERROR_INVALID_HANDLE);
      session = std::move(it->second);
      s.sessions.erase(it);
    }
    DWORD error = session->script.Error("Close");
    return session->script.Log(!error, "UiCtrlClose", error);
  });
}

BOOL WINAPI UiCtrlQuery(UICTRL_HANDLE handle, DWORD item, LPDWORD value) {
  return NoThrow(FALSE, [&]() -> BOOL {
    std::string line = Words("UiCtrlQuery", item);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.sessions.find(handle);
    if (it == s.sessions.end()) return Script().Log(FALSE, line, ERROR_INVALID_HANDLE);
    const Script& script = it->second->script;
    if (!value) return script.Log(FALSE, line, ERROR_INVALID_PARAMETER);
    *value = 0;
    if (item != kUiCtrlItemCopyGuard && item != kUiCtrlItemWaterMark) return script.Log(FALSE, line, ERROR_NOT_SUPPORTED);
    if (DWORD error = script.Error("Query", item)) return script.Log(FALSE, line, error);
    *value = script.Answer(item);
    return script.Log(TRUE, line + " value=" + std::to_string(*value));
  });
}

constexpr UiCtrlTable kTable = {
    .reserved0 = nullptr,
    .reserved1 = nullptr,
    .UiCtrlOpen = UiCtrlOpen,
    .UiCtrlClose = UiCtrlClose,
    .UiCtrlQuery = UiCtrlQuery,
};

}  // namespace
}  // namespace hlcs::standin::uictrl

using namespace hlcs::standin;

// DllMain - keeps the module handle, by which the plug-in knows its file name.
HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) uictrl::g_module.store(instance);
  return TRUE;
}

HLCS_EXPORT BOOL WINAPI UICTRLGetInterface(DWORD version, const UiCtrlTable** table) {
  return NoThrow(FALSE, [&]() -> BOOL {
    uictrl::Script script;
    std::string line = Words("UICTRLGetInterface", version);
    if (!table) return script.Log(FALSE, line, ERROR_INVALID_PARAMETER);
    *table = nullptr;
    if (version != kUiCtrlInterfaceVersion) return script.Log(FALSE, line, ERROR_NOT_SUPPORTED);
    if (DWORD error = script.Error("GetInterface")) return script.Log(FALSE, line, error);
    *table = &uictrl::kTable;
    return script.Log(TRUE, line);
  });
}

HLCS_EXPORT BOOL WINAPI UICTRLDisposeInterface(const UiCtrlTable* table) {
  return NoThrow(FALSE, [&]() -> BOOL {
    return uictrl::Script().Log(table == &uictrl::kTable, "UICTRLDisposeInterface", ERROR_INVALID_PARAMETER);
  });
}

static_assert(std::is_same_v<decltype(&UICTRLGetInterface), PFN_UICTRLGetInterface>);
static_assert(std::is_same_v<decltype(&UICTRLDisposeInterface), PFN_UICTRLDisposeInterface>);
