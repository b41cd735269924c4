// Access checks: generic-rights mapping and the evaluation of a DACL for a user.
#include <cstring>

#include "internal/handle.h"
#include "security/security_internal.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

constexpr DWORD kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;

DWORD Mapped(DWORD mask, const GENERIC_MAPPING& mapping) {
  MapGenericMask(&mask, const_cast<GENERIC_MAPPING*>(&mapping));
  return mask;
}

// An allowed or denied ACE that applies to the principal, in DACL order.
struct Ace {
  bool allow;
  DWORD mask;
};

template <class Visit>
void ForEachApplicableAce(const ACL* dacl, const Principal& who, const GENERIC_MAPPING& mapping,
                          Visit visit) {
  const BYTE* at = reinterpret_cast<const BYTE*>(dacl) + sizeof(ACL);
  for (WORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE ace;
    memcpy(&ace, at, offsetof(ACCESS_ALLOWED_ACE, SidStart));
    const BYTE* next = at + ace.Header.AceSize;
    bool known = ace.Header.AceType == ACCESS_ALLOWED_ACE_TYPE || ace.Header.AceType == ACCESS_DENIED_ACE_TYPE;
    if (known && !(ace.Header.AceFlags & INHERIT_ONLY_ACE) &&
        who.Has(reinterpret_cast<const SID*>(at + offsetof(ACCESS_ALLOWED_ACE, SidStart)))) {
      if (!visit(Ace{ace.Header.AceType == ACCESS_ALLOWED_ACE_TYPE, Mapped(ace.Mask, mapping)})) return;
    }
    at = next;
  }
}

void AppendAce(std::vector<BYTE>& acl, BYTE type, DWORD mask, const SidBytes& sid) {
  ACCESS_ALLOWED_ACE ace{};
  ace.Header.AceType = type;
  ace.Header.AceSize = static_cast<WORD>(offsetof(ACCESS_ALLOWED_ACE, SidStart) + sid.size());
  ace.Mask = mask;
  const BYTE* b = reinterpret_cast<const BYTE*>(&ace);
  acl.insert(acl.end(), b, b + offsetof(ACCESS_ALLOWED_ACE, SidStart));
  acl.insert(acl.end(), sid.begin(), sid.end());
}

}  // namespace

bool CheckDacl(const SdView& sd, const Principal& who, DWORD desired, const GENERIC_MAPPING& mapping,
               DWORD& granted) {
  granted = 0;
  const bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
  desired &= ~MAXIMUM_ALLOWED;
  // The owner may always read and change the DACL.
  const DWORD ownerRights = sd.owner && who.Has(sd.owner) ? (READ_CONTROL | WRITE_DAC) : 0;

  // No DACL, or the NULL DACL: every access.
  if (!sd.daclPresent || !sd.dacl) {
    granted = desired | (maximum ? Mapped(mapping.GenericAll, mapping) | ownerRights : 0);
    return granted != 0;
  }

  if (maximum) {
    // Everything the ACEs allow before a deny of the same right.
    DWORD allowed = ownerRights, denied = 0;
    ForEachApplicableAce(sd.dacl, who, mapping, [&](const Ace& ace) {
      if (ace.allow)
        allowed |= ace.mask & ~denied;
      else
        denied |= ace.mask & ~allowed;
      return true;
    });
    if (allowed == 0 || (desired & ~allowed)) return false;
    granted = allowed;
    return true;
  }

  // The rights still wanted are taken from allow ACEs in order; a deny ACE naming any of
  // them before they are all granted refuses the whole request.
  if (desired == 0) return false;
  DWORD remaining = desired & ~ownerRights;
  bool refused = false;
  if (remaining) {
    ForEachApplicableAce(sd.dacl, who, mapping, [&](const Ace& ace) {
      if (ace.allow) {
        remaining &= ~ace.mask;
      } else if (ace.mask & remaining) {
        refused = true;
      }
      return !refused && remaining != 0;
    });
  }
  if (refused || remaining) return false;
  granted = desired;
  return true;
}

std::vector<BYTE> DefaultDescriptor(const Identity& who) {
  SidBytes user = UserSid(who.user);
  SidBytes system = LocalSystemSid();
  std::vector<BYTE> acl(sizeof(ACL));
  AppendAce(acl, ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, user);
  AppendAce(acl, ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, system);
  ACL header{ACL_REVISION, 0, static_cast<WORD>(acl.size()), 2, 0};
  memcpy(acl.data(), &header, sizeof header);

  SECURITY_DESCRIPTOR sd{};
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&sd, user.data(), FALSE);
  SetSecurityDescriptorGroup(&sd, user.data(), FALSE);
  SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), TRUE);
  std::vector<BYTE> out;
  MakeSelfRelative(&sd, out);
  return out;
}

}  // namespace hlcs

HLCSAPI void WINAPI MapGenericMask(PDWORD AccessMask, PGENERIC_MAPPING GenericMapping) {
  if (!AccessMask || !GenericMapping) return;
  DWORD m = *AccessMask;
  if (m & GENERIC_READ) m |= GenericMapping->GenericRead;
  if (m & GENERIC_WRITE) m |= GenericMapping->GenericWrite;
  if (m & GENERIC_EXECUTE) m |= GenericMapping->GenericExecute;
  if (m & GENERIC_ALL) m |= GenericMapping->GenericAll;
  *AccessMask = m & ~hlcs::kGenericRights;
}

HLCSAPI BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR pSecurityDescriptor, HANDLE ClientToken,
                               DWORD DesiredAccess, PGENERIC_MAPPING GenericMapping,
                               PPRIVILEGE_SET PrivilegeSet, LPDWORD PrivilegeSetLength,
                               LPDWORD GrantedAccess, LPBOOL AccessStatus) {
  if (!GenericMapping || !PrivilegeSetLength || !GrantedAccess || !AccessStatus) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The client must be an impersonation token of at least identification level, open for query.
  auto token = hlcs::LookupTokenForCheck(ClientToken);
  if (!token.ok) return FALSE;
  // The descriptor must be valid and name its owner and group.
  hlcs::SdView sd;
  if (!hlcs::ReadSecurityDescriptor(pSecurityDescriptor, 0, sd) || !sd.owner || !sd.group) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  if (DesiredAccess & hlcs::kGenericRights) {
    SetLastError(ERROR_GENERIC_NOT_MAPPED);
    return FALSE;
  }
  if (*PrivilegeSetLength < sizeof(PRIVILEGE_SET)) {
    *PrivilegeSetLength = sizeof(PRIVILEGE_SET);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (PrivilegeSet) {
    PrivilegeSet->PrivilegeCount = 0;  // no privilege takes part
    PrivilegeSet->Control = 0;
  }
  DWORD granted = 0;
  if (hlcs::CheckDacl(sd, hlcs::PrincipalOf(token.who), DesiredAccess, *GenericMapping, granted)) {
    *GrantedAccess = granted;
    *AccessStatus = TRUE;
  } else {
    *GrantedAccess = 0;
    *AccessStatus = FALSE;
    SetLastError(ERROR_ACCESS_DENIED);
  }
  return TRUE;
}
