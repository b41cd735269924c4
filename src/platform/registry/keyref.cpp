// Registry key handles: hive files, predefined keys, subkey paths and access rights.
#include "security/security_internal.h"
#include "sysinfo/identity.h"
#include "registry/keyref.h"

#include "internal/machine.h"
#include "internal/sysroot.h"

namespace hlcs::reg {

std::string MachineHiveFile() {
  std::string root = SysRoot();
  return root.empty() ? std::string() : root + "/registry/machine.hive";
}

// UserHiveFile - the hive of a user. User names ignore case as on Windows; any byte
// other than a letter, digit, "-", "_" or "." is written as %XX so the name never
// leaves the registry folder.
std::string UserHiveFile(const std::string& user) {
  std::string root = SysRoot();
  if (root.empty()) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (unsigned char c : user) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 0xF];
    }
  }
  return root + "/registry/user-" + name + ".hive";
}

bool IsPredefined(HKEY h) {
  auto v = reinterpret_cast<ULONG_PTR>(h);
  return v >= reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT) && v <= reinterpret_cast<ULONG_PTR>(HKEY_CURRENT_CONFIG);
}

LONG Resolve(HKEY h, KeyRef& out, bool withRights) {
  out = KeyRef{};
  if (h == HKEY_LOCAL_MACHINE || h == HKEY_CURRENT_USER) {
    out.machine = h == HKEY_LOCAL_MACHINE;
    out.file = out.machine ? MachineHiveFile() : UserHiveFile(ToUtf8(ThreadUserName()));
    if (withRights) out.granted = AllowedAccess(out.machine);
    return out.file.empty() ? ERROR_CANTOPEN : ERROR_SUCCESS;
  }
  // TODO: HKEY_CLASSES_ROOT, HKEY_USERS and HKEY_CURRENT_CONFIG are not provided.
  if (IsPredefined(h)) return ERROR_INVALID_HANDLE;
  auto obj = LookupHandle<KeyObject>(h);
  if (!obj) return ERROR_INVALID_HANDLE;
  out = obj->ref;
  return ERROR_SUCCESS;
}

LONG ParseSubKey(LPCWSTR sub, std::vector<std::u16string>& parts) {
  parts.clear();
  if (!sub) return ERROR_SUCCESS;
  if (*sub == u'\\') return ERROR_BAD_PATHNAME;
  // Each component is taken whole; empty ones (a trailing or doubled backslash) are skipped.
  for (const WCHAR* p = sub;;) {
    const WCHAR* end = p;
    while (*end && *end != u'\\') ++end;
    const size_t length = static_cast<size_t>(end - p);
    if (length > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    if (length) parts.emplace_back(p, length);
    if (*end == 0) return ERROR_SUCCESS;
    p = end + 1;
  }
}

REGSAM AllowedAccess(bool machine) {
  bool readOnly = machine && !CallerIdentity().admin;
  return (readOnly ? KEY_READ : KEY_ALL_ACCESS) | SYNCHRONIZE;
}

LONG GrantAccess(REGSAM desired, bool machine, REGSAM& granted) {
  REGSAM allowed = AllowedAccess(machine);
  desired &= ~REGSAM(KEY_WOW64_RES);  // registry views: one view here
  if (desired & GENERIC_READ) desired |= KEY_READ;
  if (desired & GENERIC_WRITE) desired |= KEY_WRITE;
  if (desired & GENERIC_EXECUTE) desired |= KEY_EXECUTE;
  if (desired & GENERIC_ALL) desired |= KEY_ALL_ACCESS;
  desired &= ~REGSAM(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  bool maximum = desired & MAXIMUM_ALLOWED;
  desired &= ~REGSAM(MAXIMUM_ALLOWED);
  if (desired & ~allowed) return ERROR_ACCESS_DENIED;
  granted = maximum ? allowed : desired;
  return ERROR_SUCCESS;
}

}  // namespace hlcs::reg
