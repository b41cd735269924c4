// SIDs, ACLs and security descriptors in their Windows byte layouts; tokens and their queries.
#include <cstring>
#include <thread>
#include <vector>

#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "sysroot_fixture.h"

namespace {

// The structure tests build SIDs, ACLs and descriptors, compare them with literal bytes, then
// damage them and expect the validity checks to notice. The token tests set a user or the
// machine's administrator value, open a token and read its SIDs back through TokenSids, which also
// checks the call's size protocol. Only the token tests need this fixture, since they change the
// process-level user, the machine value or the thread's impersonation.
class Tokens : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override {
    // Needed when an ASSERT ends a test while the thread is still impersonating.
    RevertToSelf();
    HlcsSetProcessUser(nullptr, 0);
  }
};

// Returns an allocated S-1-5-32-544, which the caller releases with FreeSid.
PSID Admins() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID sid = nullptr;
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid);
  return sid;
}

TEST(Sid, WellKnownSidBytesAndChecks) {
  PSID admins = Admins();
  ASSERT_NE(admins, nullptr);
  // Revision 1, two sub-authorities, the authority 5 as six big-endian bytes, then the
  // sub-authorities as little-endian DWORDs: 32 is 0x20, and 544 is 0x220, stored as 0x20, 0x02.
  const BYTE expected[16] = {1, 2, 0, 0, 0, 0, 0, 5, 0x20, 0, 0, 0, 0x20, 0x02, 0, 0};  // S-1-5-32-544
  // 8 bytes of header and 4 for each of the two sub-authorities.
  ASSERT_EQ(GetLengthSid(admins), 16u);
  EXPECT_EQ(memcmp(admins, expected, 16), 0);
  EXPECT_TRUE(IsValidSid(admins));
  EXPECT_EQ(*GetSidSubAuthority(admins, 1), (DWORD)DOMAIN_ALIAS_RID_ADMINS);
  EXPECT_EQ(GetSidSubAuthority(admins, 2), nullptr);  // past the count: nothing to write through

  // A SID built in place by InitializeSid equals the allocated one.
  alignas(4) BYTE local[SECURITY_MAX_SID_SIZE];
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  // InitializeSid fills in the header only; the sub-authorities are written through the pointers
  // that GetSidSubAuthority returns.
  ASSERT_TRUE(InitializeSid(local, &nt, 2));
  *GetSidSubAuthority(local, 0) = SECURITY_BUILTIN_DOMAIN_RID;
  *GetSidSubAuthority(local, 1) = DOMAIN_ALIAS_RID_ADMINS;
  EXPECT_TRUE(EqualSid(local, admins));
  *GetSidSubAuthority(local, 1) = DOMAIN_ALIAS_RID_USERS;
  EXPECT_FALSE(EqualSid(local, admins));

  // Bad revision or too many sub-authorities: not a SID.
  local[0] = 2;
  // The first byte is the revision, and only 1 is valid. EqualSid then fails because of the bad
  // SID, which the last error tells apart from two valid SIDs that differ.
  EXPECT_FALSE(IsValidSid(local));
  EXPECT_FALSE(EqualSid(local, admins));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SID);
  // Starts as a non-null value to show that the failed call itself clears the output.
  PSID none = reinterpret_cast<PSID>(1);
  // The call has room for eight sub-authorities, so a count of nine is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(FreeSid(admins), nullptr);

  // Allocation failure is reported, not crashed on.
  HlcsFailAllocations(0, 1);
  PSID refused = nullptr;
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 1, 18, 0, 0, 0, 0, 0, 0, 0, &refused));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_ENOUGH_MEMORY);
  HlcsFailAllocations(0, 0);
}

TEST(Acl, LayoutSpaceAndValidation) {
  PSID admins = Admins();
  alignas(4) BYTE buffer[64];
  // The fill value makes any byte written beyond the ACL visible.
  memset(buffer, 0xCC, sizeof buffer);
  auto* acl = reinterpret_cast<PACL>(buffer);
  // 8 + 12 - 4 + 16: the ACE structure already contains the first DWORD of its SID.
  DWORD exact = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(admins);  // 32
  // The ACL is given 32 of the buffer's 64 bytes, so one ACE fills it and the next must be
  // refused.
  ASSERT_TRUE(InitializeAcl(acl, exact, ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, 3, admins));
  // Header then one ACE: type 0, flags 0, size 24, mask 3, the SID.
  const BYTE header[8] = {2, 0, 32, 0, 1, 0, 0, 0};
  // Size 24 is 4 bytes of ACE header, 4 of mask and 16 of SID. With the 8-byte ACL header in
  // front, the SID starts at offset 16.
  const BYTE aceHead[8] = {0, 0, 24, 0, 3, 0, 0, 0};
  EXPECT_EQ(memcmp(buffer, header, 8), 0);
  EXPECT_EQ(memcmp(buffer + 8, aceHead, 8), 0);
  EXPECT_EQ(memcmp(buffer + 16, admins, 16), 0);
  EXPECT_EQ(buffer[32], 0xCC);  // nothing written past AclSize
  EXPECT_TRUE(IsValidAcl(acl));

  // The ACL is full.
  EXPECT_FALSE(AddAccessDeniedAce(acl, ACL_REVISION, 1, admins));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALLOTTED_SPACE_EXCEEDED);
  // The refused ACE must leave the list as it was.
  EXPECT_EQ(acl->AceCount, 1);

  LPVOID ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  // GetAce hands back a pointer into the ACL and not a copy, so writing through it changes the
  // list.
  EXPECT_EQ(ace, buffer + 8);
  EXPECT_FALSE(GetAce(acl, 1, &ace));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // Corruptions IsValidAcl catches: an ACE running past the ACL, a bad revision, a bad SID.
  struct {
    // Offset 10 is the low byte of the ACE size: 28 would end at 8 + 28 = 36, past the 32 bytes,
    // and 2 is less than an ACE header. Offset 0 is the ACL revision and offset 16 the SID
    // revision.
    size_t at;
    BYTE value;
  } corruptions[] = {{10, 28}, {0, 7}, {16, 9}, {10, 2}};
  for (auto c : corruptions) {
    BYTE saved = buffer[c.at];
    buffer[c.at] = c.value;
    EXPECT_FALSE(IsValidAcl(acl)) << c.at;
    // Put back so that each corruption is tested alone.
    buffer[c.at] = saved;
  }
  // Four bytes cannot hold even the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(acl, 4, ACL_REVISION));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_FALSE(InitializeAcl(acl, 64, 1));
  FreeSid(admins);
}

TEST(SecurityDescriptor, AbsoluteFormAndNullDacl) {
  SECURITY_DESCRIPTOR sd;
  // Fields that read as zero below must have been cleared by the initialisation.
  memset(&sd, 0xCC, sizeof sd);
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_EQ(sd.Revision, 1);
  EXPECT_EQ(sd.Control, 0);
  EXPECT_EQ(sd.Dacl, nullptr);
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));

  // Both flags start as TRUE, so a FALSE read later was written by the call.
  BOOL present = TRUE, defaulted = TRUE;
  PACL dacl = reinterpret_cast<PACL>(1);
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &dacl, &defaulted));
  EXPECT_FALSE(present);

  // Present with no ACL: the NULL DACL.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  ASSERT_TRUE(GetSecurityDescriptorDacl(&sd, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_EQ(dacl, nullptr);
  EXPECT_FALSE(defaulted);
  EXPECT_EQ(sd.Control, SE_DACL_PRESENT);

  PSID admins = Admins();
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, admins, TRUE));
  // The absolute form keeps the caller's pointer, so the SID must live as long as the descriptor
  // uses it.
  EXPECT_EQ(sd.Owner, admins);
  EXPECT_EQ(sd.Control, SE_DACL_PRESENT | SE_OWNER_DEFAULTED);
  EXPECT_TRUE(IsValidSecurityDescriptor(&sd));

  // An invalid part makes the descriptor invalid; so does a wrong revision.
  alignas(4) BYTE badAcl[8] = {9, 0, 8, 0, 0, 0, 0, 0};
  SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(badAcl), FALSE);
  EXPECT_FALSE(IsValidSecurityDescriptor(&sd));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_SECURITY_DESCR);
  // The setter checks the descriptor's revision before it stores anything, so this gives a
  // different error from an invalid part.
  sd.Revision = 2;
  EXPECT_FALSE(SetSecurityDescriptorGroup(&sd, admins, FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_UNKNOWN_REVISION);
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  // Freed last, because the descriptor's owner still points to it.
  FreeSid(admins);
}

// The SIDs a token answers, as bytes.
std::vector<std::vector<BYTE>> TokenSids(HANDLE token, TOKEN_INFORMATION_CLASS cls, std::vector<DWORD>* attrs = nullptr) {
  DWORD needed = 0;
  // A first call with no buffer must fail and report the size, which the second call has to match
  // exactly.
  EXPECT_FALSE(GetTokenInformation(token, cls, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // Eight-byte words give the alignment that the pointers in the answer need. The size is rounded
  // up: 44 bytes take 6 words.
  std::vector<uint64_t> storage((needed + 7) / 8);
  DWORD got = 0;
  EXPECT_TRUE(GetTokenInformation(token, cls, storage.data(), needed, &got));
  EXPECT_EQ(got, needed);
  std::vector<std::vector<BYTE>> out;
  auto add = [&](const SID_AND_ATTRIBUTES& e) {
    BYTE* s = static_cast<BYTE*>(e.Sid);
    // Every SID lies inside the caller's buffer.
    EXPECT_GE(s, reinterpret_cast<BYTE*>(storage.data()));
    EXPECT_LE(s + GetLengthSid(e.Sid), reinterpret_cast<BYTE*>(storage.data()) + needed);
    // Copied because the storage ends with this function.
    out.emplace_back(s, s + GetLengthSid(e.Sid));
    // Attributes are pushed in step with the SIDs, so the same index refers to the same group.
    if (attrs) attrs->push_back(e.Attributes);
  };
  if (cls == TokenUser) {
    add(reinterpret_cast<TOKEN_USER*>(storage.data())->User);
  } else {
    // Anything but TokenUser is read as TOKEN_GROUPS, so only classes with that layout may be
    // passed.
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(storage.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) add(groups->Groups[i]);
  }
  return out;
}

// Leaves the process-level user set to the given name; the fixture's TearDown clears it.
std::vector<BYTE> UserSidOf(const char* user) {
  HlcsSetProcessUser(user, 0);
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  auto sids = TokenSids(token, TokenUser);
  CloseHandle(token);
  return sids.at(0);
}

TEST_F(Tokens, UserSidIsStablePerUserName) {
  std::vector<BYTE> alice = UserSidOf("alice");
  EXPECT_EQ(UserSidOf("ALICE"), alice);  // account names ignore case
  EXPECT_NE(UserSidOf("bob"), alice);
  // S-1-5-21-...: a local account.
  ASSERT_EQ(alice.size(), 28u);
  EXPECT_EQ(alice[1], 5);
  EXPECT_EQ(alice[7], 5);
  EXPECT_EQ(alice[8], 21);
}

TEST_F(Tokens, GroupsFollowTheAdministratorFact) {
  PSID admins = Admins();
  for (int admin : {0, 1}) {
    SCOPED_TRACE(admin);
    HlcsSetMachineValue("admin", admin ? "1" : "0");
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<DWORD> attrs;
    auto groups = TokenSids(token, TokenGroups, &attrs);
    EXPECT_EQ(groups.size(), admin ? 3u : 2u);  // Everyone, Users[, Administrators]
    bool hasAdmins = false;
    // The length is compared first, so memcmp does not read past a shorter SID.
    for (auto& g : groups) hasAdmins |= g.size() == 16 && memcmp(g.data(), admins, 16) == 0;
    EXPECT_EQ(hasAdmins, admin == 1);
    for (DWORD a : attrs) EXPECT_TRUE(a & SE_GROUP_ENABLED);

    // Neither TRUE nor FALSE, so the comparison below fails if the call leaves it unwritten.
    BOOL member = -1;
    // With no token given, the call answers for the caller's own identity, so no impersonation is
    // needed here.
    ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
    EXPECT_EQ(member, admin);
    // A given token must be an impersonation token.
    EXPECT_FALSE(CheckTokenMembership(token, admins, &member));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
    CloseHandle(token);
  }
  FreeSid(admins);
}

TEST_F(Tokens, ThreadTokenOnlyWhileImpersonating) {
  // Starts non-null to show that a failed open clears the handle.
  HANDLE token = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);
  EXPECT_EQ(token, nullptr);

  ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
  // Impersonation belongs to the thread that asked for it.
  DWORD otherError = 0;
  // The new thread starts without a token although this one is impersonating. Joining it before
  // the comparison makes its result safe to read.
  std::thread([&] {
    HANDLE t = nullptr;
    OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t);
    otherError = GetLastError();
  }).join();
  EXPECT_EQ(otherError, (DWORD)ERROR_NO_TOKEN);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  ASSERT_TRUE(RevertToSelf());
  // The token stays usable after the thread reverts.
  PSID admins = Admins();
  BOOL member = FALSE;
  EXPECT_TRUE(CheckTokenMembership(token, admins, &member));
  EXPECT_TRUE(CloseHandle(token));
  // A second close must fail, since the first one ended the handle.
  EXPECT_FALSE(CloseHandle(token));
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);

  // Only the current process and thread have tokens here.
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // A query needs TOKEN_QUERY.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(token);
  FreeSid(admins);
}

}  // namespace
