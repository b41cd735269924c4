// Registry key handles: what an HKEY names, the rights it carries, and the workers the entry points share.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "internal/handle.h"
#include "registry/hive.h"
#include "win/registry.h"

namespace hlcs::reg {

// A key as a handle names it: the hive file, the path below the hive root, the key's
// identity (0 for a hive root, which cannot be deleted) and the rights granted.
struct KeyRef {
  std::string file;
  bool machine = false;  // HKEY_LOCAL_MACHINE: writes need an administrator
  std::vector<std::u16string> path;
  uint64_t id = 0;
  REGSAM granted = 0;
};

// An open key handle in the process handle table.
struct KeyObject : KernelObject {
  KeyRef ref;
};

// The hive files: <root>/registry/machine.hive, and user-<name>.hive for each user.
HLCS_LAYER_API std::string MachineHiveFile();
HLCS_LAYER_API std::string UserHiveFile(const std::string& user);

bool IsPredefined(HKEY h);

// Resolve - what h names: a predefined key (HKEY_CURRENT_USER is the current user's hive
// at the time of the call) or an open handle. ERROR_INVALID_HANDLE otherwise. Without rights, a
// predefined key's granted rights are left 0 (for a caller that grants its own, as opening a subkey does).
LONG Resolve(HKEY h, KeyRef& out, bool withRights = true);

// ParseSubKey - the components of a subkey path; NULL or "" is none. A leading backslash
// is ERROR_BAD_PATHNAME, a component over 255 characters ERROR_INVALID_PARAMETER.
LONG ParseSubKey(LPCWSTR sub, std::vector<std::u16string>& parts);

// The rights the current user has on keys of a hive: read only on HKEY_LOCAL_MACHINE
// for a user who is not an administrator, everything otherwise.
REGSAM AllowedAccess(bool machine);

// GrantAccess - the rights a handle gets for desired (generic rights mapped,
// MAXIMUM_ALLOWED honoured); ERROR_ACCESS_DENIED when any asked right is not allowed.
LONG GrantAccess(REGSAM desired, bool machine, REGSAM& granted);

// Workers behind the W and A entry points.
LONG OpenKey(HKEY h, LPCWSTR sub, REGSAM desired, PHKEY out);
LONG ReadValue(HKEY h, std::u16string_view name, Value& out);
LONG ReadSubkeyAt(HKEY h, DWORD index, std::u16string& name, uint64_t& writeTime);

// CopyData - the two-call size pattern: no buffer gives the size; a short one gives
// ERROR_MORE_DATA and the size needed, leaving the buffer untouched.
LONG CopyData(const BYTE* data, size_t size, LPBYTE out, LPDWORD cb);

// CopyName - a name into a buffer of *cch characters with its NUL; *cch becomes its
// length. A short buffer gives ERROR_MORE_DATA and is left untouched.
template <class Ch>
LONG CopyName(const std::basic_string<Ch>& name, Ch* out, LPDWORD cch) {
  if (*cch <= name.size()) return ERROR_MORE_DATA;
  memcpy(out, name.data(), name.size() * sizeof(Ch));
  out[name.size()] = 0;
  *cch = DWORD(name.size());
  return ERROR_SUCCESS;
}

// EmptyClass - keys carry no class: an empty one for callers that ask.
template <class Ch>
LONG EmptyClass(Ch* cls, LPDWORD cch) {
  if (!cch) return ERROR_SUCCESS;
  if (cls) {
    if (*cch < 1) return ERROR_MORE_DATA;
    cls[0] = 0;
  }
  *cch = 0;
  return ERROR_SUCCESS;
}

FILETIME ToFileTime(uint64_t t);

// Any exception (only allocation failure is expected) becomes an error code.
template <class F>
LONG Guard(F&& f) {
  try {
    return f();
  } catch (...) {
    return ERROR_OUTOFMEMORY;
  }
}

}  // namespace hlcs::reg
