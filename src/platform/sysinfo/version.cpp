// Operating-system version: GetVersionExW and VerifyVersionInfoW over the machine facts.
#include <cstring>
#include <string>

#include "internal/machine.h"
#include "internal/sysroot.h"
#include "win/kernel.h"
#include "win/sysinfo.h"

namespace hlcs {
namespace {

// The machine's version as OSVERSIONINFOEXW reports it.
OSVERSIONINFOEXW MachineVersion() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = static_cast<DWORD>(MachineInt("os.major"));
  v.dwMinorVersion = static_cast<DWORD>(MachineInt("os.minor"));
  v.dwPlatformId = static_cast<DWORD>(MachineInt("os.platform"));
  DWORD build = static_cast<DWORD>(MachineInt("os.build"));
  // Windows 9x puts the version in the high word of the build number.
  v.dwBuildNumber = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS
                        ? (build & 0xFFFF) | (v.dwMajorVersion << 24) | ((v.dwMinorVersion & 0xFF) << 16)
                        : build;
  std::u16string csd = FromUtf8(MachineString("os.csd"));
  size_t n = csd.size() < 127 ? csd.size() : 127;
  memcpy(v.szCSDVersion, csd.data(), n * sizeof(WCHAR));
  // "Service Pack 2" (optionally "Service Pack 2.1") gives the service-pack numbers.
  static const std::u16string kSp = u"Service Pack ";
  if (csd.compare(0, kSp.size(), kSp) == 0) {
    size_t i = kSp.size();
    unsigned major = 0, minor = 0;
    while (i < csd.size() && csd[i] >= u'0' && csd[i] <= u'9' && major < 1000) major = major * 10 + (csd[i++] - u'0');
    if (i < csd.size() && csd[i] == u'.') {
      ++i;
      while (i < csd.size() && csd[i] >= u'0' && csd[i] <= u'9' && minor < 1000) minor = minor * 10 + (csd[i++] - u'0');
    }
    v.wServicePackMajor = static_cast<WORD>(major);
    v.wServicePackMinor = static_cast<WORD>(minor);
  }
  DWORD suite = static_cast<DWORD>(MachineInt("os.suite"));
  if (MachineInt("terminal_server")) suite |= VER_SUITE_TERMINAL;
  v.wSuiteMask = static_cast<WORD>(suite);
  v.wProductType = static_cast<BYTE>(MachineInt("os.product_type"));
  return v;
}

// The comparison set for one member, from its three bits of the condition mask.
int ConditionOf(ULONGLONG mask, DWORD typeBit) {
  int index = 0;
  while (!(typeBit & 1u)) {
    typeBit >>= 1;
    ++index;
  }
  return static_cast<int>((mask >> (index * 3)) & 7u);
}

// Compare - whether have op want holds, for the ordering comparisons.
bool Compare(int cond, long long have, long long want) {
  switch (cond) {
    case VER_EQUAL: return have == want;
    case VER_GREATER: return have > want;
    case VER_GREATER_EQUAL: return have >= want;
    case VER_LESS: return have < want;
    case VER_LESS_EQUAL: return have <= want;
    default: return false;
  }
}

bool IsOrdering(int cond) { return cond >= VER_EQUAL && cond <= VER_LESS_EQUAL; }

}  // namespace
}  // namespace hlcs

HLCSAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  OSVERSIONINFOEXW v = hlcs::MachineVersion();
  v.dwOSVersionInfoSize = size;
  memcpy(info, &v, size);  // the short form is a prefix of the long one
  return TRUE;
}

HLCSAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  // Each member owns three bits, in the order of its bit in the type mask.
  for (int index = 0; index < 8; ++index) {
    if (!(typeMask & (1u << index))) continue;
    conditionMask &= ~(ULONGLONG{7} << (index * 3));
    conditionMask |= ULONGLONG{condition & 7u} << (index * 3);
  }
  return conditionMask;
}

// VerifyVersionInfoW - the major, minor and service-pack numbers are compared as one
// version number (the condition of the most significant member tested decides);
// build, platform and product type on their own; the suite with VER_AND (all bits)
// or VER_OR (any bit).
HLCSAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask) {
  constexpr DWORD kKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                           VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;
  if (!info || typeMask == 0 || (typeMask & ~kKnown) || conditionMask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    if (!(typeMask & bit)) continue;
    int cond = hlcs::ConditionOf(conditionMask, bit);
    bool ok = bit == VER_SUITENAME ? (cond == VER_AND || cond == VER_OR) : hlcs::IsOrdering(cond);
    if (!ok) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  OSVERSIONINFOEXW have = hlcs::MachineVersion();
  bool match = true;

  // The version number: members in order of significance, compared as one tuple.
  const struct {
    DWORD bit;
    long long have, want;
  } parts[] = {
      {VER_MAJORVERSION, have.dwMajorVersion, info->dwMajorVersion},
      {VER_MINORVERSION, have.dwMinorVersion, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, have.wServicePackMajor, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, have.wServicePackMinor, info->wServicePackMinor},
  };
  int versionCond = 0;
  int order = 0;  // -1, 0, 1: the machine's version against the wanted one
  for (const auto& p : parts) {
    if (!(typeMask & p.bit)) continue;
    if (!versionCond) versionCond = hlcs::ConditionOf(conditionMask, p.bit);
    if (order == 0 && p.have != p.want) order = p.have < p.want ? -1 : 1;
  }
  if (versionCond) match = hlcs::Compare(versionCond, order, 0);

  // The members compared on their own.
  if (match && (typeMask & VER_BUILDNUMBER))
    match = hlcs::Compare(hlcs::ConditionOf(conditionMask, VER_BUILDNUMBER), have.dwBuildNumber, info->dwBuildNumber);
  if (match && (typeMask & VER_PLATFORMID))
    match = hlcs::Compare(hlcs::ConditionOf(conditionMask, VER_PLATFORMID), have.dwPlatformId, info->dwPlatformId);
  if (match && (typeMask & VER_PRODUCT_TYPE))
    match = hlcs::Compare(hlcs::ConditionOf(conditionMask, VER_PRODUCT_TYPE), have.wProductType, info->wProductType);
  if (match && (typeMask & VER_SUITENAME)) {
    WORD want = info->wSuiteMask;
    match = hlcs::ConditionOf(conditionMask, VER_SUITENAME) == VER_AND ? (have.wSuiteMask & want) == want
                                                                       : (have.wSuiteMask & want) != 0;
  }
  if (!match) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}
