// Security descriptors: the absolute form callers build, and the self-relative form the layer stores.
#include <cstring>

#include "security/security_internal.h"
#include "win/kernel.h"

namespace hlcs {
namespace {

// A part of a self-relative descriptor at `offset`, or null when absent or out of bounds.
const BYTE* PartAt(const BYTE* base, size_t size, DWORD offset) {
  // Offset 0 is the format's way to say that the part is absent. The caller tells this from a bad
  // offset by testing the offset itself when null comes back.
  if (offset == 0) return nullptr;
  if (offset & 3) return nullptr;  // parts are DWORD-aligned
  // With a size of 0 the length is unknown and no bounds are tested. Otherwise a part must start
  // behind the header and before the end; whether it also ends inside is for the caller to check.
  if (size && (offset < sizeof(SECURITY_DESCRIPTOR_RELATIVE) || offset >= size)) return nullptr;
  return base + offset;
}

// Descriptor - the absolute descriptor a setter may change, or null with the last error set.
SECURITY_DESCRIPTOR* Settable(PSECURITY_DESCRIPTOR p) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Refuses memory that InitializeSecurityDescriptor has not prepared, unless it happens to hold
  // the right revision byte.
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return nullptr;
  }
  // In the self-relative form the fields are offsets, narrower than pointers on a 64-bit build, so
  // a setter storing a pointer would damage the descriptor.
  if (sd->Control & SE_SELF_RELATIVE) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return nullptr;
  }
  return sd;
}

// The offset is taken before the part is added, so it names the part's first byte. Padding
// afterwards keeps the next part on a DWORD boundary, which PartAt insists on.
void Append(std::vector<BYTE>& out, const void* part, size_t length, DWORD& offset) {
  offset = static_cast<DWORD>(out.size());
  const BYTE* b = static_cast<const BYTE*>(part);
  out.insert(out.end(), b, b + length);
  while (out.size() & 3) out.push_back(0);
}

}  // namespace

// A size of 0 means a caller's descriptor of unknown length, in either form; a nonzero size means
// stored bytes, which must be self-relative and stay within it. The view points into the
// descriptor and copies nothing, so it must not outlive it. Use out only when the result is true,
// as it may be partly filled on failure.
bool ReadSecurityDescriptor(const void* p, size_t size, SdView& out) {
  if (!p) return false;
  const BYTE* base = static_cast<const BYTE*>(p);
  if (base[0] != SECURITY_DESCRIPTOR_REVISION) return false;
  WORD control;
  // Both forms begin with the revision byte, a filler byte and the control word, so this can be
  // read before the form is known.
  memcpy(&control, base + 2, sizeof control);
  const void* owner;
  const void* group;
  const void* dacl;
  size_t sidLimit = SECURITY_MAX_SID_SIZE;
  if (size && !(control & SE_SELF_RELATIVE)) return false;  // stored bytes hold no pointers
  if (control & SE_SELF_RELATIVE) {
    if (size && size < sizeof(SECURITY_DESCRIPTOR_RELATIVE)) return false;
    SECURITY_DESCRIPTOR_RELATIVE rel;
    memcpy(&rel, base, sizeof rel);
    owner = PartAt(base, size, rel.Owner);
    group = PartAt(base, size, rel.Group);
    dacl = PartAt(base, size, rel.Dacl);
    // A nonzero offset with a null part was misaligned or out of bounds, which makes the
    // descriptor invalid rather than the part absent.
    if ((rel.Owner && !owner) || (rel.Group && !group) || (rel.Dacl && !dacl)) return false;
    // Every part must end inside the bytes given.
    auto fits = [&](const void* part, size_t length) {
      return !size || static_cast<size_t>(static_cast<const BYTE*>(part) - base) + length <= size;
    };
    auto sidFits = [&](const void* sid) {
      // The first 8 bytes must fit before the count inside them is read. A SID with 5
      // subauthorities then needs 8 + 4 * 5 = 28 bytes.
      return fits(sid, 8) && fits(sid, 8 + 4 * static_cast<const SID*>(sid)->SubAuthorityCount);
    };
    if ((owner && !sidFits(owner)) || (group && !sidFits(group))) return false;
    // The ACL is checked in the same two steps: first its header, then the AclSize read from it.
    if (dacl && (!fits(dacl, sizeof(ACL)) || !fits(dacl, static_cast<const ACL*>(dacl)->AclSize))) return false;
  } else {
    const auto* sd = static_cast<const SECURITY_DESCRIPTOR*>(p);
    owner = sd->Owner;
    group = sd->Group;
    dacl = sd->Dacl;
  }
  if (owner && !CheckedSidLength(owner, sidLimit)) return false;
  if (group && !CheckedSidLength(group, sidLimit)) return false;
  out.control = control;
  out.owner = static_cast<const SID*>(owner);
  out.group = static_cast<const SID*>(group);
  out.daclPresent = (control & SE_DACL_PRESENT) != 0;
  // The control bit decides, so a DACL pointer without SE_DACL_PRESENT is ignored. Present with a
  // null pointer is a different state, the NULL DACL, which CheckDacl treats as granting every
  // access.
  out.dacl = out.daclPresent ? static_cast<const ACL*>(dacl) : nullptr;
  if (out.dacl && !CheckedAclSize(out.dacl)) return false;
  return true;
}

bool MakeSelfRelative(const void* sd, std::vector<BYTE>& out) {
  SdView v;
  if (!ReadSecurityDescriptor(sd, 0, v)) return false;
  SECURITY_DESCRIPTOR_RELATIVE rel{};
  rel.Revision = SECURITY_DESCRIPTOR_REVISION;
  // The system ACL is not kept: the layer audits nothing.
  rel.Control = static_cast<WORD>((v.control & ~(SE_SACL_PRESENT | SE_SACL_DEFAULTED)) | SE_SELF_RELATIVE);
  // Room for the header is made first and its final bytes are written last, because Append fills
  // in the offsets on the way. With a 28-byte owner SID the owner is at 20 and the group at 48. sd
  // must not lie inside out, which is overwritten here before the parts are copied.
  out.assign(sizeof rel, 0);
  if (v.owner) Append(out, v.owner, CheckedSidLength(v.owner, SECURITY_MAX_SID_SIZE), rel.Owner);
  if (v.group) Append(out, v.group, CheckedSidLength(v.group, SECURITY_MAX_SID_SIZE), rel.Group);
  // A NULL DACL adds no bytes and leaves the offset 0, while SE_DACL_PRESENT stays in the control
  // word, so it reads back as a NULL DACL.
  if (v.dacl) Append(out, v.dacl, v.dacl->AclSize, rel.Dacl);
  memcpy(out.data(), &rel, sizeof rel);
  return true;
}

}  // namespace hlcs

HLCSAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  // Clearing everything leaves an absolute descriptor without owner, group or DACL, the state the
  // setters start from.
  memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

HLCSAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent,
                                             PACL pDacl, BOOL bDaclDefaulted) {
  SECURITY_DESCRIPTOR* sd = hlcs::Settable(pSecurityDescriptor);
  if (!sd) return FALSE;
  // Both bits are dropped first, so a second call replaces the earlier state and no old defaulted
  // mark survives.
  sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (bDaclPresent) {
    sd->Control |= SE_DACL_PRESENT;
    if (bDaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
    // Only the pointer is stored: the ACL must outlive the descriptor, and its contents are not
    // checked until ReadSecurityDescriptor runs.
    sd->Dacl = pDacl;
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent,
                                             PACL* pDacl, LPBOOL lpbDaclDefaulted) {
  if (!pSecurityDescriptor || !lpbDaclPresent || !pDacl || !lpbDaclDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  hlcs::SdView v;
  if (!hlcs::ReadSecurityDescriptor(pSecurityDescriptor, 0, v)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *lpbDaclPresent = v.daclPresent ? TRUE : FALSE;
  // Without a DACL the last two outputs are left as they were, so callers must look at
  // lpbDaclPresent first.
  if (v.daclPresent) {
    *pDacl = const_cast<PACL>(v.dacl);
    *lpbDaclDefaulted = (v.control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  }
  return TRUE;
}

HLCSAPI BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pOwner,
                                              BOOL bOwnerDefaulted) {
  SECURITY_DESCRIPTOR* sd = hlcs::Settable(pSecurityDescriptor);
  if (!sd) return FALSE;
  // The SID is kept by pointer and not checked here. A null one removes the owner, and the
  // descriptor then stays valid but AccessCheck refuses it.
  sd->Owner = pOwner;
  sd->Control &= static_cast<WORD>(~SE_OWNER_DEFAULTED);
  if (bOwnerDefaulted) sd->Control |= SE_OWNER_DEFAULTED;
  return TRUE;
}

HLCSAPI BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID pGroup,
                                              BOOL bGroupDefaulted) {
  SECURITY_DESCRIPTOR* sd = hlcs::Settable(pSecurityDescriptor);
  if (!sd) return FALSE;
  sd->Group = pGroup;
  sd->Control &= static_cast<WORD>(~SE_GROUP_DEFAULTED);
  if (bGroupDefaulted) sd->Control |= SE_GROUP_DEFAULTED;
  return TRUE;
}

HLCSAPI BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  hlcs::SdView v;
  if (!hlcs::ReadSecurityDescriptor(pSecurityDescriptor, 0, v)) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  return TRUE;
}
