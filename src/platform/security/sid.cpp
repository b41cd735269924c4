// Security identifiers: allocation, checks, comparison and the SIDs of the emulated machine.
#include <cstring>

#include "security/security_internal.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

constexpr size_t kSidHeader = 8;  // revision, count, authority

SidBytes MakeSid(const SID_IDENTIFIER_AUTHORITY& authority, std::initializer_list<DWORD> subs) {
  SidBytes out(kSidHeader + 4 * subs.size());
  SID* sid = reinterpret_cast<SID*>(out.data());
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = static_cast<BYTE>(subs.size());
  sid->IdentifierAuthority = authority;
  size_t i = 0;
  for (DWORD s : subs) memcpy(out.data() + kSidHeader + 4 * i++, &s, 4);
  return out;
}

constexpr SID_IDENTIFIER_AUTHORITY kWorld = SECURITY_WORLD_SID_AUTHORITY;
constexpr SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;

// The machine's domain part of local account SIDs: fixed, as one installation keeps its own.
constexpr DWORD kMachineDomain[3] = {0x4C4D5348u, 0x0F2A61C3u, 0x1B9E0D57u};

}  // namespace

size_t CheckedSidLength(const void* p, size_t limit) {
  if (!p || limit < kSidHeader) return 0;
  const SID* sid = static_cast<const SID*>(p);
  if (sid->Revision != SID_REVISION || sid->SubAuthorityCount > SID_MAX_SUB_AUTHORITIES) return 0;
  size_t len = kSidHeader + 4u * sid->SubAuthorityCount;
  return len <= limit ? len : 0;
}

SidBytes WorldSid() { return MakeSid(kWorld, {SECURITY_WORLD_RID}); }
SidBytes AdministratorsSid() {
  return MakeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}
SidBytes UsersSid() { return MakeSid(kNt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}); }
SidBytes LocalSystemSid() { return MakeSid(kNt, {SECURITY_LOCAL_SYSTEM_RID}); }

// UserSid - the user's account SID; the relative id comes from the case-folded name (FNV-1a),
// so one name always has the same SID and user names differing only in case share it.
SidBytes UserSid(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    h = (h ^ c) * 16777619u;
  }
  DWORD rid = 1000u + h % 0x7FFFF000u;  // above the built-in account ids
  return MakeSid(kNt, {SECURITY_NT_NON_UNIQUE, kMachineDomain[0], kMachineDomain[1],
                       kMachineDomain[2], rid});
}

}  // namespace hlcs

using hlcs::CheckedSidLength;

HLCSAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                            BYTE nSubAuthorityCount, DWORD s0, DWORD s1, DWORD s2,
                                            DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                            PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8) {
    if (pSid) *pSid = nullptr;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD length = GetSidLengthRequired(nSubAuthorityCount);
  auto* sid = static_cast<SID*>(LocalAlloc(LPTR, length));
  if (!sid) {
    *pSid = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  InitializeSid(sid, pIdentifierAuthority, nSubAuthorityCount);
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (BYTE i = 0; i < nSubAuthorityCount; ++i) *GetSidSubAuthority(sid, i) = subs[i];
  *pSid = sid;
  return TRUE;
}

HLCSAPI PVOID WINAPI FreeSid(PSID pSid) {
  if (pSid) LocalFree(pSid);
  return nullptr;
}

HLCSAPI DWORD WINAPI GetSidLengthRequired(BYTE nSubAuthorityCount) {
  return static_cast<DWORD>(sizeof(SID) - sizeof(DWORD) + nSubAuthorityCount * sizeof(DWORD));
}

HLCSAPI DWORD WINAPI GetLengthSid(PSID pSid) {
  return static_cast<DWORD>(CheckedSidLength(pSid, SECURITY_MAX_SID_SIZE));
}

HLCSAPI BOOL WINAPI InitializeSid(PSID Sid, PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority,
                                 BYTE nSubAuthorityCount) {
  if (!Sid || !pIdentifierAuthority || nSubAuthorityCount > SID_MAX_SUB_AUTHORITIES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SID* sid = static_cast<SID*>(Sid);
  sid->Revision = SID_REVISION;
  sid->SubAuthorityCount = nSubAuthorityCount;
  sid->IdentifierAuthority = *pIdentifierAuthority;
  return TRUE;
}

// GetSidSubAuthority - the address of sub-authority n of a valid SID, n below its count
// (so that a caller filling it never writes past the SID); NULL otherwise.
HLCSAPI PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
  if (!CheckedSidLength(pSid, SECURITY_MAX_SID_SIZE) ||
      nSubAuthority >= static_cast<SID*>(pSid)->SubAuthorityCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + 8 + 4 * nSubAuthority);
}

HLCSAPI BOOL WINAPI IsValidSid(PSID pSid) {
  return CheckedSidLength(pSid, SECURITY_MAX_SID_SIZE) != 0 ? TRUE : FALSE;
}

HLCSAPI BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2) {
  size_t a = CheckedSidLength(pSid1, SECURITY_MAX_SID_SIZE);
  size_t b = CheckedSidLength(pSid2, SECURITY_MAX_SID_SIZE);
  if (!a || !b) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return a == b && memcmp(pSid1, pSid2, a) == 0 ? TRUE : FALSE;
}
