// Shared pieces of the security service: identities, SIDs as bytes, descriptor views and the DACL check.
#pragma once

#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "win/security.h"

namespace hlcs {

using SidBytes = std::vector<BYTE>;

// The identity this process runs as: HlcsSetProcessUser, else HLCS_USER / HLCS_ADMIN from
// the environment, else the machine facts "user" and "admin".
struct Identity {
  std::string user;
  bool admin = false;
};
HLCS_LAYER_API Identity CurrentIdentity();

// Well-known SIDs and the stable SID of a user name (S-1-5-21-<machine>-<rid of the name>).
HLCS_LAYER_API SidBytes WorldSid();
HLCS_LAYER_API SidBytes AdministratorsSid();
HLCS_LAYER_API SidBytes UsersSid();
HLCS_LAYER_API SidBytes LocalSystemSid();
HLCS_LAYER_API SidBytes UserSid(const std::string& name);

// Length of a valid SID within `limit` bytes, else 0.
size_t CheckedSidLength(const void* sid, size_t limit);
// Total bytes of a valid ACL (its AclSize), else 0.
size_t CheckedAclSize(const void* acl);

// The parts of a security descriptor in either form, checked.
struct SdView {
  WORD control = 0;
  const SID* owner = nullptr;
  const SID* group = nullptr;
  const ACL* dacl = nullptr;  // null with daclPresent: the NULL DACL
  bool daclPresent = false;
};
// ReadSecurityDescriptor - the parts of an absolute or self-relative descriptor; false when
// it is not valid. A non-zero `size` bounds the bytes, which must then be self-relative
// (stored bytes); 0 is for a caller's descriptor in memory.
HLCS_LAYER_API bool ReadSecurityDescriptor(const void* sd, size_t size, SdView& out);
// MakeSelfRelative - the self-relative bytes of a valid descriptor of either form.
HLCS_LAYER_API bool MakeSelfRelative(const void* sd, std::vector<BYTE>& out);

// Who an access check is for: the user SID first, then the enabled groups.
struct Principal {
  std::vector<SidBytes> sids;
  bool Has(const SID* sid) const;
};
HLCS_LAYER_API Principal PrincipalOf(const Identity& who);

// CheckDacl - the DACL evaluation of an access check. `desired` carries no generic rights
// (MAXIMUM_ALLOWED allowed); generic rights in ACE masks are mapped through `mapping`.
// The owner is granted READ_CONTROL and WRITE_DAC. Returns whether every desired right is
// granted; `granted` gets the rights granted (0 when refused).
HLCS_LAYER_API bool CheckDacl(const SdView& sd, const Principal& who, DWORD desired,
                              const GENERIC_MAPPING& mapping, DWORD& granted);

}  // namespace hlcs

namespace hlcs {

// The identity the calling thread acts as: its impersonation identity, else the process's.
HLCS_LAYER_API Identity CallerIdentity();

// DefaultDescriptor - the self-relative descriptor an object gets when its creator gives
// none: owned by the user, full access (GENERIC_ALL) for the user and LocalSystem.
HLCS_LAYER_API std::vector<BYTE> DefaultDescriptor(const Identity& who);

}  // namespace hlcs

namespace hlcs {

// The identity of a token an access check may use: an impersonation token of identification
// level or above, open for TOKEN_QUERY. ok false with the last error set otherwise.
struct TokenCheck {
  bool ok = false;
  Identity who;
};
TokenCheck LookupTokenForCheck(HANDLE token);

}  // namespace hlcs
