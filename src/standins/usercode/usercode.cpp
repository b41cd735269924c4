// Stand-in of a user-code provider: gives the code, no code (232) or an error, as its script says.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "standin_common.h"
#include "usercode_abi.h"
#include "usercode_script.h"

namespace hlcs::standin::usercode {
namespace {

// Handles count up from here, so that a stray small number is never a handle.
constexpr TUC_HANDLE kFirstHandle = 0x55430001;

struct State {
  std::mutex mu;
  std::set<TUC_HANDLE> open;
  TUC_HANDLE next = kFirstHandle;
};
State& Global() {
  static State state;
  return state;
}

bool IsOpen(TUC_HANDLE handle) {
  State& s = Global();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.open.count(handle) != 0;
}

DWORD Logged(DWORD rc, const std::string& line) {
  LogCall(kLibrary, line + " -> " + std::to_string(rc));
  return rc;
}

KeyFile Script() {
  KeyFile file;
  file.Load(LibraryScriptPath(kLibrary));
  return file;
}

}  // namespace
}  // namespace hlcs::standin::usercode

using namespace hlcs::standin;

HLCS_EXPORT DWORD WINAPI TUCOpenUCDataA(LPCSTR, DWORD version, LPVOID, TUC_HANDLE* handle) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    using namespace usercode;
    std::string line = Words("TUCOpenUCDataA", version);
    if (!handle) return Logged(ERROR_INVALID_PARAMETER, line);
    *handle = 0;
    if (DWORD rc = Script().Number(kErrorsSection, kTUCOpenUCDataExport, 0)) return Logged(rc, line);
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    *handle = s.next++;
    s.open.insert(*handle);
    return Logged(0, line);
  });
}

HLCS_EXPORT DWORD WINAPI TUCCloseUCDataA(TUC_HANDLE handle, DWORD) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    using namespace usercode;
    State& s = Global();
    std::lock_guard<std::mutex> lock(s.mu);
    return Logged(s.open.erase(handle) ? 0 : static_cast<DWORD>(ERROR_INVALID_HANDLE), "TUCCloseUCDataA");
  });
}

HLCS_EXPORT DWORD WINAPI TUCGetClientUserCodeA(TUC_HANDLE handle, LPCSTR, LPCSTR, DWORD, LPSTR code, LPDWORD length) {
  return NoThrow(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), [&]() -> DWORD {
    using namespace usercode;
    std::string line = Words("TUCGetClientUserCodeA", "size=" + std::to_string(length ? *length : 0));
    if (!IsOpen(handle)) return Logged(ERROR_INVALID_HANDLE, line);
    if (!code || !length || *length == 0) return Logged(ERROR_INVALID_PARAMETER, line);
    KeyFile script = Script();
    DWORD rc = script.Number(kProviderSection, kAnswerKey, 0);
    if (rc != 0) return Logged(rc, line);
    const std::string* text = script.Find(kProviderSection, kCodeKey);
    const std::string value = text ? *text : std::string();
    if (value.size() + 1 > *length) {
      *length = static_cast<DWORD>(value.size() + 1);
      return Logged(ERROR_INSUFFICIENT_BUFFER, line);
    }
    std::memcpy(code, value.c_str(), value.size() + 1);
    *length = static_cast<DWORD>(value.size());
    return Logged(0, line + " length=" + std::to_string(value.size()));
  });
}

static_assert(std::is_same_v<decltype(&TUCOpenUCDataA), PFN_TUCOpenUCDataA>);
static_assert(std::is_same_v<decltype(&TUCCloseUCDataA), PFN_TUCCloseUCDataA>);
static_assert(std::is_same_v<decltype(&TUCGetClientUserCodeA), PFN_TUCGetClientUserCodeA>);
