// System folders, the machine's environment variables, and the user and computer names.
#include "sysinfo/environment.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "internal/machine.h"
#include "sysinfo/identity.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs {

const char16_t kWindowsDir[] = u"C:\\Windows";
const char16_t kSystemDir[] = u"C:\\Windows\\System32";

std::u16string ComputerName() {
  std::string name = MachineString("computer");
  return FromUtf8(name.empty() ? "HLCS-PC" : name);
}

std::vector<EnvVar> MachineEnvironment() {
  std::u16string user = ThreadUserName();
  std::u16string profile = ProfileDirOf(user);
  std::u16string local = profile + u"\\AppData\\Local";
  std::vector<EnvVar> vars = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"APPDATA", profile + u"\\AppData\\Roaming"},
      {u"COMPUTERNAME", ComputerName()},
      {u"LOCALAPPDATA", local},
      {u"PATH", u"C:\\Windows\\system32;C:\\Windows"},
      {u"ProgramData", u"C:\\ProgramData"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", kWindowsDir},
      {u"TEMP", local + u"\\Temp"},
      {u"TMP", local + u"\\Temp"},
      {u"USERNAME", user},
      {u"USERPROFILE", profile},
      {u"windir", kWindowsDir},
  };
  // A user name that is no path component has no profile: its folders' variables are not set.
  if (profile.empty())
    std::erase_if(vars, [](const EnvVar& v) {
      return v.name == u"APPDATA" || v.name == u"LOCALAPPDATA" || v.name == u"TEMP" || v.name == u"TMP" ||
             v.name == u"USERPROFILE";
    });
  return vars;
}

namespace {

// The process's own changes of its environment (SetEnvironmentVariableW), by upper-case name; a name without a
// value was removed.
struct ProcessEnvironment {
  std::mutex mu;
  std::map<std::u16string, std::optional<std::u16string>> changed;
};

ProcessEnvironment& ProcessEnv() {
  static ProcessEnvironment* env = new ProcessEnvironment;
  return *env;
}

std::u16string UpperName(std::u16string_view name) {
  std::u16string out(name);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return out;
}

}  // namespace

bool LookupEnv(std::u16string_view name, std::u16string& value) {
  {
    ProcessEnvironment& env = ProcessEnv();
    std::lock_guard<std::mutex> hold(env.mu);
    auto it = env.changed.find(UpperName(name));
    if (it != env.changed.end()) {
      if (!it->second) return false;
      value = *it->second;
      return true;
    }
  }
  std::u16string wanted(name);
  for (auto& v : MachineEnvironment()) {
    if (hlcs_wcsicmp(v.name.c_str(), wanted.c_str()) == 0) {
      value = std::move(v.value);
      return true;
    }
  }
  return false;
}

std::u16string ExpandEnv(std::u16string_view src) {
  std::u16string out;
  size_t i = 0;
  while (i < src.size()) {
    size_t open = src.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    size_t close = src.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    out.append(src.substr(i, open - i));
    std::u16string value;
    if (close > open + 1 && LookupEnv(src.substr(open + 1, close - open - 1), value)) {
      out += value;
      i = close + 1;
    } else {
      // Not a known name: "%NAME%" stays as written.
      out.append(src.substr(open, close - open + 1));
      i = close + 1;
    }
  }
  out.append(src.substr(i < src.size() ? i : src.size()));
  return out;
}

UINT CopyOut(std::u16string_view text, LPWSTR buffer, UINT size) {
  if (!buffer || size <= text.size()) return static_cast<UINT>(text.size() + 1);
  memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  return static_cast<UINT>(text.size());
}

}  // namespace hlcs

HLCSAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) { return hlcs::CopyOut(hlcs::kSystemDir, buffer, size); }

HLCSAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) { return hlcs::CopyOut(hlcs::kWindowsDir, buffer, size); }

HLCSAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
  return hlcs::CopyOut(hlcs::kWindowsDir, buffer, size);
}

// GetEnvironmentVariableW - the length without the terminator; the size with the
// terminator when the buffer is too small; 0 with ERROR_ENVVAR_NOT_FOUND for an unknown name.
HLCSAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name || !*name) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::u16string value;
  if (!hlcs::LookupEnv(name, value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return hlcs::CopyOut(value, buffer, size);
}

// SetEnvironmentVariableW - sets (or, without a value, removes) a variable of this process's environment.
HLCSAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !*name || std::u16string_view(name).find(u'=') != std::u16string_view::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    hlcs::ProcessEnvironment& env = hlcs::ProcessEnv();
    std::lock_guard<std::mutex> hold(env.mu);
    auto& slot = env.changed[hlcs::UpperName(name)];
    if (value) slot = std::u16string(value);
    else slot.reset();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

// ExpandEnvironmentStringsW - the characters stored with the terminator, or the size
// needed with the terminator when dst is too small (dst is then left untouched).
HLCSAPI DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string out = hlcs::ExpandEnv(src);
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (dst && size >= needed) {
    memcpy(dst, out.c_str(), needed * sizeof(WCHAR));
  }
  return needed;
}

// GetUserNameW - *size in: the buffer's characters; out: the characters stored with
// the terminator, or the size needed with ERROR_INSUFFICIENT_BUFFER.
HLCSAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string user = hlcs::ThreadUserName();
  DWORD needed = static_cast<DWORD>(user.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, user.c_str(), needed * sizeof(WCHAR));
  *size = needed;
  return TRUE;
}

// GetComputerNameW - *size out: the length without the terminator, or the size needed
// with the terminator and ERROR_BUFFER_OVERFLOW.
HLCSAPI BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = hlcs::ComputerName();
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}
