// The ANSI registry functions: names and string data converted through the ANSI code page.
#include <string>
#include <vector>

#include "registry/keyref.h"
#include "win/nls.h"


namespace hlcs::reg {
namespace {

// Serves the ANSI entry points for opening, querying and enumerating keys from the same key layer
// as the wide ones. Incoming names pass through ToWide before any key is looked up, and names and
// string data found there go back through ToAnsi, so their sizes are those of the converted bytes.
// Pointer combinations are checked first; the work then runs inside Guard, except in
// RegQueryInfoKeyA, which forwards to RegQueryInfoKeyW.
constexpr UINT kAnsiCodePage = CP_ACP;

// ToWide - NUL-terminated ANSI text as UTF-16; false when it does not convert.
bool ToWide(LPCSTR s, std::u16string& out) {
  out.clear();
  // Null succeeds with an empty result, so a null value name reads the same value as "". A caller
  // that must tell the two apart has to test the pointer itself.
  if (!s) return true;
  // Length -1 makes the count include the NUL: "abc" gives 4 and even "" gives 1, so 0 can only
  // mean failure.
  int n = MultiByteToWideChar(kAnsiCodePage, 0, s, -1, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  if (MultiByteToWideChar(kAnsiCodePage, 0, s, -1, out.data(), n) != n) return false;
  out.pop_back();  // the NUL
  return true;
}

// ToAnsi - UTF-16 units (NULs included) as ANSI bytes; unmappable units become "?".
std::string ToAnsi(std::u16string_view s) {
  std::string out;
  // WideCharToMultiByte rejects a length of 0, so empty input must return before the call.
  if (s.empty()) return out;
  int n = WideCharToMultiByte(kAnsiCodePage, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(kAnsiCodePage, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  // If the second call fails, the text becomes empty instead of n zero bytes.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// RegQueryValueExA converts only these types; data of any other type is copied byte for byte.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace
}  // namespace hlcs::reg

using namespace hlcs::reg;

HLCSAPI LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                     PHKEY phkResult) {
  (void)ulOptions;
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return Guard([&]() -> LONG {
    std::u16string sub;
    if (!ToWide(lpSubKey, sub)) return ERROR_NO_UNICODE_TRANSLATION;
    // A null subkey stays null here, because ToWide has already turned it into an empty string.
    return OpenKey(hKey, lpSubKey ? sub.c_str() : nullptr, samDesired, phkResult);
  });
}

HLCSAPI LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                        LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    std::u16string name;
    if (!ToWide(lpValueName, name)) return ERROR_NO_UNICODE_TRANSLATION;
    Value v;
    LONG rc = ReadValue(hKey, name, v);
    if (rc != ERROR_SUCCESS) return rc;
    // Set before the copy, so the caller learns the type even when CopyData fails.
    if (lpType) *lpType = v.type;
    if (!IsStringType(v.type)) return CopyData(v.data.data(), v.data.size(), lpData, lpcbData);
    // String data: its UTF-16 units, terminators included, in the ANSI code page.
    std::u16string units(v.data.size() / 2, u'\0');
    // The unit count was rounded down: 7 stored bytes give 3 units, and the odd last byte is left
    // out.
    if (!units.empty()) memcpy(units.data(), v.data.data(), units.size() * 2);
    std::string text = ToAnsi(units);
    return CopyData(reinterpret_cast<const BYTE*>(text.data()), text.size(), lpData, lpcbData);
  });
}

HLCSAPI LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  return Guard([&]() -> LONG {
    std::u16string name;
    uint64_t time = 0;
    LONG rc = ReadSubkeyAt(hKey, dwIndex, name, time);
    // Each step runs only if the one before succeeded, so the time is written last, once name and
    // class have both been delivered.
    if (rc == ERROR_SUCCESS) rc = CopyName(ToAnsi(name), lpName, lpcchName);
    if (rc == ERROR_SUCCESS) rc = EmptyClass(lpClass, lpcchClass);
    if (rc == ERROR_SUCCESS && lpftLastWriteTime) *lpftLastWriteTime = ToFileTime(time);
    return rc;
  });
}

HLCSAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                        LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                        LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                                        LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                                        PFILETIME lpftLastWriteTime) {
  if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
  // The class pointers are withheld from the wide call, since lpClass is an ANSI buffer;
  // EmptyClass fills it afterwards, and only on success.
  LONG rc = RegQueryInfoKeyW(hKey, nullptr, nullptr, nullptr, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                             lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor,
                             lpftLastWriteTime);
  return rc == ERROR_SUCCESS ? EmptyClass(lpClass, lpcchClass) : rc;
}
