// Access control lists in their Windows binary layout: an ACL header followed by its ACEs.
#include <cstring>

#include "security/security_internal.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

bool KnownRevision(DWORD r) { return r >= ACL_REVISION && r <= ACL_REVISION_DS; }

// UsedBytes - bytes of a valid ACL taken by its header and ACEs.
size_t UsedBytes(const ACL* acl) {
  // Nothing is checked here: CheckedAclSize must have accepted the ACL first, or a wrong AceSize
  // would lead the walk out of it. The result may be less than AclSize, and the difference is the
  // room left for more ACEs.
  const BYTE* base = reinterpret_cast<const BYTE*>(acl);
  size_t offset = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    const auto* ace = reinterpret_cast<const ACE_HEADER*>(base + offset);
    offset += ace->AceSize;
  }
  return offset;
}

// AddAce - appends an allowed or denied ACE for a SID after the ACL's ACEs.
BOOL AddAce(PACL pAcl, DWORD aceRevision, BYTE type, DWORD mask, PSID pSid) {
  // The whole ACL is checked before anything is written, because the place of the new ACE follows
  // from the sizes of all the earlier ones.
  if (!pAcl || !CheckedAclSize(pAcl)) {
    SetLastError(ERROR_INVALID_ACL);
    return FALSE;
  }
  size_t sidLen = CheckedSidLength(pSid, SECURITY_MAX_SID_SIZE);
  if (!sidLen) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  if (!KnownRevision(aceRevision)) {
    SetLastError(ERROR_REVISION_MISMATCH);
    return FALSE;
  }
  size_t used = UsedBytes(pAcl);
  // SidStart is a DWORD that stands for the first bytes of the SID, so it is taken off before the
  // full SID is added. A 12-byte SID gives 12 - 4 + 12 = 20 bytes.
  size_t aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLen;
  // An ACL of 28 bytes takes one such ACE after its 8-byte header, 8 + 20 = 28, and refuses a
  // second. The count is a WORD and must not wrap to 0.
  if (used + aceSize > pAcl->AclSize || pAcl->AceCount == 0xFFFF) {
    SetLastError(ERROR_ALLOTTED_SPACE_EXCEEDED);
    return FALSE;
  }
  BYTE* at = reinterpret_cast<BYTE*>(pAcl) + used;
  ACCESS_ALLOWED_ACE ace{};
  ace.Header.AceType = type;
  ace.Header.AceFlags = 0;
  ace.Header.AceSize = static_cast<WORD>(aceSize);
  ace.Mask = mask;
  memcpy(at, &ace, offsetof(ACCESS_ALLOWED_ACE, SidStart));
  memcpy(at + offsetof(ACCESS_ALLOWED_ACE, SidStart), pSid, sidLen);
  pAcl->AceCount++;
  // The revision is only ever raised, so adding an older kind of ACE does not lower that of the
  // list.
  if (aceRevision > pAcl->AclRevision) pAcl->AclRevision = static_cast<BYTE>(aceRevision);
  return TRUE;
}

}  // namespace

// CheckedAclSize - AclSize of an ACL whose header and every ACE lie within it, ACE sizes
// DWORD-aligned, and whose allowed and denied ACEs hold a valid SID; else 0.
size_t CheckedAclSize(const void* p) {
  if (!p) return 0;
  const ACL* acl = static_cast<const ACL*>(p);
  if (!KnownRevision(acl->AclRevision) || acl->AclSize < sizeof(ACL)) return 0;
  const BYTE* base = static_cast<const BYTE*>(p);
  size_t offset = sizeof(ACL);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    // The ACE header must fit before its AceSize can be read, and only then can that size be
    // tested.
    if (offset + sizeof(ACE_HEADER) > acl->AclSize) return 0;
    ACE_HEADER h;
    memcpy(&h, base + offset, sizeof h);
    // The minimum size also guarantees that the walk advances, as an AceSize of 0 would stay on
    // the same ACE.
    if (h.AceSize < sizeof(ACE_HEADER) || (h.AceSize & 3) || offset + h.AceSize > acl->AclSize) return 0;
    if (h.AceType == ACCESS_ALLOWED_ACE_TYPE || h.AceType == ACCESS_DENIED_ACE_TYPE) {
      constexpr size_t kSidAt = offsetof(ACCESS_ALLOWED_ACE, SidStart);
      // The SID may use only the bytes left in its own ACE, not those of the next. Other ACE types
      // are accepted on their size alone.
      if (h.AceSize < sizeof(ACCESS_ALLOWED_ACE) ||
          !CheckedSidLength(base + offset + kSidAt, h.AceSize - kSidAt))
        return 0;
    }
    offset += h.AceSize;
  }
  return acl->AclSize;
}

}  // namespace hlcs

HLCSAPI BOOL WINAPI InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  // AclSize is a WORD, so a longer length could not be stored.
  if (!pAcl || nAclLength > 0xFFFF || !hlcs::KnownRevision(dwAclRevision)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (nAclLength < sizeof(ACL)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Only the header is cleared; with AceCount 0 the bytes behind it are not read as ACEs.
  memset(pAcl, 0, sizeof(ACL));
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  // A length of 30 is stored as 28.
  pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);  // ACEs stay DWORD-aligned
  return TRUE;
}

HLCSAPI BOOL WINAPI AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return hlcs::AddAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AccessMask, pSid);
}

HLCSAPI BOOL WINAPI AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return hlcs::AddAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, AccessMask, pSid);
}

HLCSAPI BOOL WINAPI IsValidAcl(PACL pAcl) { return hlcs::CheckedAclSize(pAcl) ? TRUE : FALSE; }

HLCSAPI BOOL WINAPI GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce) {
  if (!pAce || !hlcs::CheckedAclSize(pAcl)) {
    SetLastError(pAce ? ERROR_INVALID_ACL : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwAceIndex >= pAcl->AceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The result points into the caller's ACL, not to a copy, so it lasts only as long as that
  // memory. The steps rely on the ACE sizes checked above.
  BYTE* at = reinterpret_cast<BYTE*>(pAcl) + sizeof(ACL);
  for (DWORD i = 0; i < dwAceIndex; ++i) at += reinterpret_cast<ACE_HEADER*>(at)->AceSize;
  *pAce = at;
  return TRUE;
}
