// Registry functions: key handles, access rights, values and enumeration over the stored hives.
#include "win/registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "internal/call_counts.h"
#include "internal/handle.h"
#include "internal/machine.h"
#include "internal/sysroot.h"
#include "registry/hive.h"
#include "registry/keyref.h"
#include "win/kernel.h"

namespace hlcs::reg {
namespace {

// The two 32-bit halves become one 64-bit count of 100 ns ticks, the form in which keys store
// writeTime; ToFileTime splits it again.
uint64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The key a resolved handle names inside its hive, or null when it was deleted.
const Key* Locate(const Key& root, const KeyRef& ref) {
  // The path alone does not prove identity: a key may be deleted and another created at the same
  // path. The id comparison makes an old handle fail then, instead of silently acting on the new
  // key. A ref with id 0, a hive root, skips the comparison.
  const Key* k = Walk(root, ref.path);
  return (k && (ref.id == 0 || k->id == ref.id)) ? k : nullptr;
}

// Shares the const version's lookup. The cast is sound because root came in as non-const, so the
// key found below it is modifiable too.
Key* Locate(Key& root, const KeyRef& ref) { return const_cast<Key*>(Locate(static_cast<const Key&>(root), ref)); }

// A new handle for a key found below ref.
LONG NewHandle(const KeyRef& ref, const std::vector<std::u16string>& path, uint64_t id, REGSAM granted,
               PHKEY out) {
  // The object holds the hive file, path and id but no pointer to the Key, so every later call has
  // to find the key again with Locate. The rights are fixed here and are not worked out again for
  // this handle.
  auto obj = std::make_shared<KeyObject>();
  obj->ref.file = ref.file;
  obj->ref.machine = ref.machine;
  obj->ref.path = path;
  obj->ref.id = id;
  obj->ref.granted = granted;
  *out = static_cast<HKEY>(RegisterHandle(std::move(obj)));
  return ERROR_SUCCESS;
}

}  // namespace

// The low half goes first, as FILETIME lays it out: 0x0000000100000002 gives low 2 and high 1.
FILETIME ToFileTime(uint64_t t) { return FILETIME{DWORD(t & 0xFFFFFFFFu), DWORD(t >> 32)}; }

LONG CopyData(const BYTE* data, size_t size, LPBYTE out, LPDWORD cb) {
  // Without a size pointer nothing can be reported, so the call just succeeds; a caller that
  // passes out must therefore have refused a null cb beforehand.
  if (!cb) return ERROR_SUCCESS;
  if (out) {
    // With 10 bytes of data and *cb 4, *cb becomes 10 and nothing is copied. When the data fits,
    // *cb shrinks to the real size.
    if (*cb < size) {
      *cb = DWORD(size);
      return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) memcpy(out, data, size);
  }
  *cb = DWORD(size);
  return ERROR_SUCCESS;
}

// OpenKey - opens the existing key sub below h with the desired access.
LONG OpenKey(HKEY h, LPCWSTR sub, REGSAM desired, PHKEY out) {
  // The lookup comes before the access decision, so a missing key gives ERROR_FILE_NOT_FOUND even
  // when the desired access would also be refused.
  KeyRef ref;
  std::vector<std::u16string> parts;
  // The new handle's rights come from GrantAccess below, not from those of h.
  LONG rc = Resolve(h, ref, false);
  if (rc == ERROR_SUCCESS) rc = ParseSubKey(sub, parts);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::u16string> path = ref.path;
  uint64_t id = 0;
  rc = ReadHive(ref.file, [&](const Key& root) -> LONG {
    // A handle whose own key is gone fails here, before any component of sub is looked at.
    const Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    for (const auto& part : parts) {
      if (!(k = FindSubkey(*k, part))) return ERROR_FILE_NOT_FOUND;
      // The path takes the name stored in the hive, not the caller's text. Opening "A\B" from a
      // handle at {"Software"} ends with {"Software", "A", "B"}; with no components the new handle
      // names the same key as h.
      path.push_back(k->name);
    }
    id = k->id;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  REGSAM granted;
  if ((rc = GrantAccess(desired, ref.machine, granted)) != ERROR_SUCCESS) return rc;
  return NewHandle(ref, path, id, granted, out);
}

// CreateKey - opens sub below h, creating it and any missing keys on the way.
LONG CreateKey(HKEY h, LPCWSTR sub, REGSAM desired, PHKEY out, LPDWORD disposition) {
  KeyRef ref;
  std::vector<std::u16string> parts;
  // Unlike OpenKey, this resolves h with its rights, because creating a key below checks
  // ref.granted.
  LONG rc = Resolve(h, ref);
  if (rc == ERROR_SUCCESS) rc = ParseSubKey(sub, parts);
  if (rc != ERROR_SUCCESS) return rc;
  REGSAM granted;
  // Access is settled before the hive is touched, so a request that would be refused cannot leave
  // new keys behind.
  if ((rc = GrantAccess(desired, ref.machine, granted)) != ERROR_SUCCESS) return rc;
  std::vector<std::u16string> path = ref.path;
  uint64_t id = 0;
  DWORD how = REG_OPENED_EXISTING_KEY;
  rc = WriteHive(ref.file, [&](Key& root, bool& changed) -> LONG {
    // Once one component is missing, every later one is missing too, since a key just added has no
    // subkeys yet. The loop thus walks the existing part first and creates the rest.
    Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    uint64_t now = Now();
    for (const auto& part : parts) {
      Key* next = FindSubkey(*k, part);
      // The limit counts components from the hive root, those of h included, and applies only to
      // keys about to be created; an existing key is opened whatever its depth.
      if (!next && path.size() >= kMaxKeyDepth) return ERROR_INVALID_PARAMETER;  // deeper than a tree may go
      if (!next) {
        // Creating needs write rights on the hive and KEY_CREATE_SUB_KEY on the handle.
        if (!(AllowedAccess(ref.machine) & KEY_CREATE_SUB_KEY) || !(ref.granted & KEY_CREATE_SUB_KEY))
          return ERROR_ACCESS_DENIED;
        // The parent gains a subkey, so its write time moves as well. All keys made in one call
        // share the same time.
        k->writeTime = now;
        next = &AddSubkey(*k, part, now);
        how = REG_CREATED_NEW_KEY;
        // Set only when a key was added, so merely opening an existing path reports no change to
        // WriteHive.
        changed = true;
      }
      k = next;
      path.push_back(k->name);
    }
    id = k->id;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // The disposition is written only on success. It says created as soon as one key on the path was
  // new, and the last one then always is.
  if (disposition) *disposition = how;
  return NewHandle(ref, path, id, granted, out);
}

// ReadValue - a copy of the value name of the key h names.
LONG ReadValue(HKEY h, std::u16string_view name, Value& out) {
  KeyRef ref;
  LONG rc = Resolve(h, ref);
  if (rc != ERROR_SUCCESS) return rc;
  // The rights come from the handle, as fixed when it was opened; for a predefined key, Resolve
  // supplies them.
  if (!(ref.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadHive(ref.file, [&](const Key& root) -> LONG {
    const Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    const Value* v = FindValue(*k, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    // The value is copied inside the callback, because v points into the tree that ReadHive lent
    // for the duration of the call.
    out = *v;
    return ERROR_SUCCESS;
  });
}

// ReadSubkeyAt / ReadValueAt - the subkey (name, write time) or value at index of the key h names.
LONG ReadSubkeyAt(HKEY h, DWORD index, std::u16string& name, uint64_t& writeTime) {
  KeyRef ref;
  LONG rc = Resolve(h, ref);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(ref.granted & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return ReadHive(ref.file, [&](const Key& root) -> LONG {
    const Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    // The index is a plain position in the vector: with three subkeys, 0 to 2 succeed and 3 ends
    // the enumeration. Erasing a key shifts the later ones down, so a caller that deletes while
    // counting upwards skips entries.
    if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    name = k->subkeys[index].name;
    writeTime = k->subkeys[index].writeTime;
    return ERROR_SUCCESS;
  });
}

// Works like ReadSubkeyAt but needs KEY_QUERY_VALUE, the same right as reading a value by name,
// and copies the whole value so that its name, type and data belong together.
LONG ReadValueAt(HKEY h, DWORD index, Value& out) {
  KeyRef ref;
  LONG rc = Resolve(h, ref);
  if (rc != ERROR_SUCCESS) return rc;
  if (!(ref.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadHive(ref.file, [&](const Key& root) -> LONG {
    const Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    out = k->values[index];
    return ERROR_SUCCESS;
  });
}

// KeyInfo - counts and longest lengths of the key h names.
struct KeyInfo {
  // Name lengths are in characters without the NUL, and maxValueLen is in bytes. The maxima are
  // raised from what is already here, so ReadKeyInfo needs a fresh KeyInfo; a key with no entries
  // leaves them 0.
  DWORD subkeys = 0, maxSubkeyLen = 0, values = 0, maxValueNameLen = 0, maxValueLen = 0;
  uint64_t writeTime = 0;
};

LONG ReadKeyInfo(HKEY h, KeyInfo& info) {
  KeyRef ref;
  LONG rc = Resolve(h, ref);
  if (rc != ERROR_SUCCESS) return rc;
  // KEY_QUERY_VALUE covers the subkey figures too; KEY_ENUMERATE_SUB_KEYS is needed only to list
  // the names.
  if (!(ref.granted & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return ReadHive(ref.file, [&](const Key& root) -> LONG {
    const Key* k = Locate(root, ref);
    if (!k) return ERROR_KEY_DELETED;
    info.subkeys = DWORD(k->subkeys.size());
    for (const auto& s : k->subkeys) info.maxSubkeyLen = std::max(info.maxSubkeyLen, DWORD(s.name.size()));
    info.values = DWORD(k->values.size());
    for (const auto& v : k->values) {
      info.maxValueNameLen = std::max(info.maxValueNameLen, DWORD(v.name.size()));
      info.maxValueLen = std::max(info.maxValueLen, DWORD(v.data.size()));
    }
    info.writeTime = k->writeTime;
    return ERROR_SUCCESS;
  });
}

}  // namespace hlcs::reg

using namespace hlcs::reg;

HLCSAPI LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult) {
  (void)ulOptions;
  hlcs::CountCall(hlcs::CountedCall::RegistryOpen);
  // The result is cleared before any work, so the caller sees a null handle after each later
  // failure, including an exception that Guard turns into an error code.
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Guard([&] { return OpenKey(hKey, lpSubKey, samDesired, phkResult); });
}

HLCSAPI LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // No subkey: the same handle comes back.
  if (!lpSubKey || !*lpSubKey) {
    // Resolve only checks that hKey is usable. No new handle is registered, so closing the result
    // closes hKey itself, unless that is a predefined key.
    KeyRef ref;
    LONG rc = Guard([&] { return Resolve(hKey, ref); });
    *phkResult = rc == ERROR_SUCCESS ? hKey : nullptr;
    return rc;
  }
  return RegOpenKeyExW(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

HLCSAPI LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                       DWORD dwOptions, REGSAM samDesired,
                                       const SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  (void)Reserved;
  (void)lpClass;
  (void)lpSecurityAttributes;
  // A null subkey is refused but an empty one is not: "" has no components, so CreateKey opens
  // hKey's own key under a new handle.
  if (!phkResult || !lpSubKey) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // Volatile keys are stored like the others: the emulated machine never restarts.
  if (dwOptions & ~(REG_OPTION_VOLATILE | REG_OPTION_NON_VOLATILE)) return ERROR_INVALID_PARAMETER;
  return Guard([&] { return CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition); });
}

HLCSAPI LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  // Here an empty subkey hands back hKey itself, unlike RegCreateKeyExW, which registers another
  // handle for the same key.
  if (!lpSubKey || !*lpSubKey) {
    KeyRef ref;
    LONG rc = Guard([&] { return Resolve(hKey, ref); });
    *phkResult = rc == ERROR_SUCCESS ? hKey : nullptr;
    return rc;
  }
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED, nullptr, phkResult,
                         nullptr);
}

HLCSAPI LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  // Predefined keys are not entries of the handle table, so closing one succeeds and changes
  // nothing.
  if (IsPredefined(hKey)) return ERROR_SUCCESS;
  // The lookup as a KeyObject comes first, so that a handle to another kind of object is refused
  // here rather than unregistered.
  if (!hlcs::LookupHandle<KeyObject>(hKey)) return ERROR_INVALID_HANDLE;
  hlcs::UnregisterHandle(hKey);
  return ERROR_SUCCESS;
}

HLCSAPI LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  return Guard([&]() -> LONG {
    KeyRef ref;
    LONG rc = Resolve(hKey, ref);
    // Flushing works on the whole hive file. No particular right is asked for and the key is not
    // looked up, so a handle to a deleted key can still flush.
    return rc != ERROR_SUCCESS ? rc : FlushHive(ref.file);
  });
}

HLCSAPI LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    KeyRef ref;
    std::vector<std::u16string> parts;
    LONG rc = Resolve(hKey, ref);
    if (rc == ERROR_SUCCESS) rc = ParseSubKey(lpSubKey, parts);
    if (rc != ERROR_SUCCESS) return rc;
    // The handle's own rights do not matter; the key is deleted with the caller's rights.
    return WriteHive(ref.file, [&](Key& root, bool& changed) -> LONG {
      // This lookup only proves that the handle's key still exists; the parent of the key to
      // delete is found afresh below.
      Key* parent = Locate(root, ref);
      if (!parent) return ERROR_KEY_DELETED;
      std::vector<std::u16string> full = ref.path;
      // Joining both paths lets one rule cover every case: {"A"} and "B\C" give leaf "C" under
      // {"A", "B"}. An empty subkey makes the handle's own key the leaf, so it deletes itself.
      full.insert(full.end(), parts.begin(), parts.end());
      if (full.empty()) return ERROR_ACCESS_DENIED;  // a hive root stays
      std::u16string leaf = full.back();
      full.pop_back();
      parent = Walk(root, full);
      Key* target = parent ? FindSubkey(*parent, leaf) : nullptr;
      if (!target) return ERROR_FILE_NOT_FOUND;
      // A key that still has subkeys is refused with the same code as missing rights, so a tree
      // has to be deleted from the leaves upwards.
      if (!(AllowedAccess(ref.machine) & DELETE) || !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
      // FindSubkey returned a pointer into this vector, so the subtraction gives its index. After
      // the erase target must not be used, since the later elements have moved.
      parent->subkeys.erase(parent->subkeys.begin() + (target - parent->subkeys.data()));
      parent->writeTime = Now();
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

HLCSAPI LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData) {
  // A data buffer without its size cannot be filled within bounds. Both pointers may be null, for
  // a caller that wants only the type or to know whether the value exists.
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    Value v;
    LONG rc = ReadValue(hKey, lpValueName ? std::u16string_view(lpValueName) : std::u16string_view(), v);
    if (rc != ERROR_SUCCESS) return rc;
    // The type is written before the data is copied, so a size query or a short buffer still
    // yields it.
    if (lpType) *lpType = v.type;
    return CopyData(v.data.data(), v.data.size(), lpData, lpcbData);
  });
}

HLCSAPI LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  (void)Reserved;
  // A null pointer is accepted only with a zero size, which stores an empty value.
  if (!lpData && cbData) return ERROR_NOACCESS;
  // A null name and "" both select the value with the empty name, the key's default value.
  std::u16string_view name = lpValueName ? std::u16string_view(lpValueName) : std::u16string_view();
  if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    KeyRef ref;
    LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS) return rc;
    if (!(ref.granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    // The caller's bytes are copied before the hive is opened for writing, so a failed allocation
    // here leaves the tree as it was.
    std::vector<BYTE> data(lpData, lpData + cbData);
    return WriteHive(ref.file, [&](Key& root, bool& changed) -> LONG {
      Key* k = Locate(root, ref);
      if (!k) return ERROR_KEY_DELETED;
      Value* v = FindValue(*k, name);
      if (!v) {
        // A new value starts with type 0 and no data, and the shared lines below fill it. The
        // pointer is taken after push_back, which may move the vector's elements.
        k->values.push_back(Value{std::u16string(name), 0, {}});
        v = &k->values.back();
      }
      v->type = dwType;
      // Moving empties data, so this callback must run no more than once per call.
      v->data = std::move(data);
      k->writeTime = Now();
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

HLCSAPI LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  std::u16string_view name = lpValueName ? std::u16string_view(lpValueName) : std::u16string_view();
  return Guard([&]() -> LONG {
    KeyRef ref;
    LONG rc = Resolve(hKey, ref);
    if (rc != ERROR_SUCCESS) return rc;
    // Deleting a value needs the same right as setting one; there is no separate right for it.
    if (!(ref.granted & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    return WriteHive(ref.file, [&](Key& root, bool& changed) -> LONG {
      Key* k = Locate(root, ref);
      if (!k) return ERROR_KEY_DELETED;
      Value* v = FindValue(*k, name);
      if (!v) return ERROR_FILE_NOT_FOUND;
      k->values.erase(k->values.begin() + (v - k->values.data()));
      k->writeTime = Now();
      changed = true;
      return ERROR_SUCCESS;
    });
  });
}

HLCSAPI LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime) {
  // The name buffer and its length are required, with no size query by null name: RegQueryInfoKeyW
  // gives the longest length instead.
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    std::u16string name;
    uint64_t time = 0;
    LONG rc = ReadSubkeyAt(hKey, dwIndex, name, time);
    // "Run" needs room for 4 characters and sets the length to 3. The length is overwritten on
    // success, so the caller must set it again before each call.
    if (rc == ERROR_SUCCESS) rc = CopyName(name, lpName, lpcchName);
    if (rc == ERROR_SUCCESS) rc = EmptyClass(lpClass, lpcchClass);
    if (rc == ERROR_SUCCESS && lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(time);
    return rc;
  });
}

HLCSAPI LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                     LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    Value v;
    LONG rc = ReadValueAt(hKey, dwIndex, v);
    // The name is delivered first. If the data buffer is then too short, the caller gets
    // ERROR_MORE_DATA with the name, type and needed size already written.
    if (rc == ERROR_SUCCESS) rc = CopyName(v.name, lpValueName, lpcchValueName);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpType) *lpType = v.type;
    return CopyData(v.data.data(), v.data.size(), lpData, lpcbData);
  });
}

HLCSAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                        LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                        PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    KeyInfo info;
    LONG rc = ReadKeyInfo(hKey, info);
    // A class buffer that is too short fails here, before any of the figures below is written.
    if (rc == ERROR_SUCCESS) rc = EmptyClass(lpClass, lpcchClass);
    if (rc != ERROR_SUCCESS) return rc;
    if (lpcSubKeys) *lpcSubKeys = info.subkeys;
    // This is a count of characters without the NUL, so a buffer for RegEnumKeyExW needs one more.
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = info.maxSubkeyLen;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = info.values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = info.maxValueNameLen;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = info.maxValueLen;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(info.writeTime);
    return ERROR_SUCCESS;
  });
}
