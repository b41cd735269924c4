// Access checks: the driver's administrator test, the DACL evaluation table and argument errors.
#include <cstring>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "sysroot_fixture.h"

namespace {

// These tests set who the user is, build security descriptors through the Win32 calls, and compare
// what AccessCheck answers with expected verdicts, granted masks and error codes. Identity comes
// from a machine value, the environment or a process-level user, and reaches the check as a token
// opened while the thread impersonates itself. SidOf and Descriptor turn table rows into real SIDs
// and ACLs, and Check runs one access check on the result. The user must be set before a
// descriptor naming that user is built. The thread's token and the process-level user outlive a
// test body, so TearDown resets both.
class Security : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override {
    // An ASSERT that fails between ImpersonateSelf and RevertToSelf leaves the test body early,
    // with the thread still impersonating.
    RevertToSelf();
    // The process-level user outranks the machine value, so one left set would decide later tests
    // in the same process.
    HlcsSetProcessUser(nullptr, 0);
  }
};

// The driver's administrator test, step by step through the Win32 calls it makes.
BOOL DriverIsUserAdmin() {
  // Starts as FALSE so that a failure in any setup step reads as "not an administrator".
  BOOL status = FALSE;
  // AccessCheck takes only an impersonation token, so the thread first gets one made from the
  // process's own identity.
  ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    // Only ERROR_NO_TOKEN leads on to the process token; any other failure gives up, undoing the
    // impersonation first.
    if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      RevertToSelf();
      return FALSE;
    }
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                               0, &admins)) {
    // ACCESS_ALLOWED_ACE already counts the first DWORD of the SID, hence the subtraction: 8 + 12
    // + 16 - 4 = 32 bytes for the 16-byte administrators SID.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(admins) - sizeof(DWORD);
    acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
    sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    // Read maps to 1, write to 2, execute to nothing and all to 3. The ACE mask 3 and the
    // requested right 1 are specific rights already, so the mapping changes neither.
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    PRIVILEGE_SET privileges;
    DWORD privilegesLength = sizeof privileges;
    DWORD granted = 0;
    // The chain stops at the first call that fails and skips the check. Owner and group are set
    // because AccessCheck rejects a descriptor without them, even though the DACL alone decides
    // here.
    if (acl && sd && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
        InitializeAcl(acl, aclSize, ACL_REVISION2) && AddAccessAllowedAce(acl, ACL_REVISION2, 3, admins) &&
        SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) && SetSecurityDescriptorOwner(sd, admins, FALSE) &&
        SetSecurityDescriptorGroup(sd, admins, FALSE) && IsValidSecurityDescriptor(sd)) {
      // The return value says whether the check could be made, while status carries the verdict.
      // Both must be TRUE for an administrator.
      if (!AccessCheck(sd, token, 1, &mapping, &privileges, &privilegesLength, &granted, &status)) status = FALSE;
    }
  }
  RevertToSelf();
  // The descriptor is in absolute form and holds only pointers to the ACL and the SID, so each of
  // the three is released separately, and only after the check has used them.
  if (acl) LocalFree(acl);
  if (sd) LocalFree(sd);
  if (admins) FreeSid(admins);
  CloseHandle(token);
  return status;
}

// The machine value and the process-level user are set to disagree, so each answer shows which one
// was used.
TEST_F(Security, DriverAdministratorTestFollowsTheMachineUser) {
  ASSERT_TRUE(HlcsSetMachineValue("admin", "1"));
  EXPECT_TRUE(DriverIsUserAdmin());
  ASSERT_TRUE(HlcsSetMachineValue("admin", "0"));
  EXPECT_FALSE(DriverIsUserAdmin());
  // A process-level identity overrides the machine fact, both ways.
  HlcsSetProcessUser("Admin", 1);
  EXPECT_TRUE(DriverIsUserAdmin());
  // The machine now says administrator, so the FALSE expected below can only come from the Guest
  // identity.
  ASSERT_TRUE(HlcsSetMachineValue("admin", "1"));
  HlcsSetProcessUser("Guest", 0);
  EXPECT_FALSE(DriverIsUserAdmin());
  // The sequence leaves the thread without an impersonation token.
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_TOKEN);
}

// HLCS_ADMIN overrides the machine's administrator: "1" makes one, any other value it is set to does not.
TEST_F(Security, EnvironmentUserTakesPrecedenceInAChild) {
  // Near misses such as " 1" and "01" show that the value is compared as a whole string and not
  // parsed as a number.
  const struct {
    const char* admin;
    bool administrator;
  } cases[] = {{"0", false}, {"1", true}, {"", false}, {" 1", false}, {"01", false}, {"2", false}, {"yes", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.admin + "'");
    // The variables are set in a child so that they cannot leak into the parent or the next case.
    // The verdict comes back as the child's return code.
    int rc = hlcs::test::RunInChild([&] {
      setenv("HLCS_USER", "bob", 1);
      setenv("HLCS_ADMIN", c.admin, 1);
      return DriverIsUserAdmin() ? 1 : 0;
    });
    EXPECT_EQ(rc, c.administrator ? 1 : 0);
  }
  EXPECT_TRUE(DriverIsUserAdmin());  // the parent's machine is unchanged
}

// ---- The DACL evaluation table ------------------------------------------------------

enum Who { kUser, kEveryone, kUsers, kAdmins, kSystem };
// One ACE to be added. Rows are appended in the order listed, which matters because evaluation
// goes from first to last.
struct AceRow {
  bool allow;
  DWORD mask;
  Who who;
  // The AddAccess calls used here take no flags, so Descriptor writes a nonzero value into the ACE
  // header afterwards.
  BYTE flags = 0;
};

// Returns the SID as a copy of its bytes, so the result does not depend on the token buffer or the
// allocation it came from.
std::vector<BYTE> SidOf(Who who) {
  PSID sid = nullptr;
  // The user's SID is read from the process token at the time of the call, so a later
  // HlcsSetProcessUser does not change a SID already taken.
  if (who == kUser) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    // TOKEN_USER begins with a pointer, which needs the alignment. The SID it points to lies in
    // this same buffer and must be copied before the block ends.
    alignas(8) BYTE buffer[256];
    DWORD length = 0;
    GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length);
    CloseHandle(token);
    sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    return std::vector<BYTE>(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
  }
  // Everyone is S-1-1-0 under the world authority. The rest are under the NT authority: Users
  // S-1-5-32-545, Administrators S-1-5-32-544 and the system account S-1-5-18.
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
  if (who == kEveryone) AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
  if (who == kUsers)
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0, &sid);
  if (who == kAdmins)
    AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid);
  if (who == kSystem) AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
  std::vector<BYTE> out(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
  FreeSid(sid);
  return out;
}

// A descriptor built through the Win32 calls; dacl "none" leaves the DACL out, "null" is the NULL DACL.
struct Descriptor {
  SECURITY_DESCRIPTOR sd{};
  // Large enough for the longest row: three ACEs, two with a 28-byte user SID and one with a
  // 16-byte group SID, take 8 + 36 + 24 + 36 = 104 bytes.
  alignas(8) BYTE acl[512]{};
  // Keeps the owner's SID alive, because the descriptor stores only a pointer to its bytes.
  // Growing the outer vector moves the inner ones without moving their bytes, but a copied
  // Descriptor would still point into the original.
  std::vector<std::vector<BYTE>> sids;

  // The ACE rows count only when dacl is "acl". The owner defaults to Administrators so that an
  // ordinary user gains no owner's rights by accident.
  Descriptor(const char* dacl, std::vector<AceRow> aces, Who owner = kAdmins) {
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    sids.push_back(SidOf(owner));
    SetSecurityDescriptorOwner(&sd, sids.back().data(), FALSE);
    SetSecurityDescriptorGroup(&sd, sids.back().data(), FALSE);
    if (strcmp(dacl, "null") == 0) SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    // Both forms without an ACL end here. "acl" with no rows goes on to attach an empty list,
    // which grants nothing, whereas a NULL DACL grants everything.
    if (strcmp(dacl, "acl") != 0) return;
    auto* list = reinterpret_cast<PACL>(acl);
    InitializeAcl(list, sizeof acl, ACL_REVISION);
    for (const AceRow& a : aces) {
      sids.push_back(SidOf(a.who));
      if (a.allow)
        AddAccessAllowedAce(list, ACL_REVISION, a.mask, sids.back().data());
      else
        AddAccessDeniedAce(list, ACL_REVISION, a.mask, sids.back().data());
      if (a.flags) {
        LPVOID ace = nullptr;
        // ACEs are appended, so the last index is the one just added.
        GetAce(list, list->AceCount - 1, &ace);
        static_cast<ACE_HEADER*>(ace)->AceFlags = a.flags;
      }
    }
    SetSecurityDescriptorDacl(&sd, TRUE, list, FALSE);
  }
};

// ok tells whether the check ran at all; status and granted are its verdict and mean something
// only when ok is TRUE.
struct CheckResult {
  BOOL ok;
  BOOL status;
  DWORD granted;
  DWORD error;
};

// Runs one check with the token given, or with a fresh impersonation token of the current user
// when there is none.
CheckResult Check(PSECURITY_DESCRIPTOR sd, DWORD desired, HANDLE token = nullptr) {
  // Remembers who opened the token, so that a caller's handle is left open for reuse.
  bool own = token == nullptr;
  if (own) {
    ImpersonateSelf(SecurityImpersonation);
    OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    // The open handle stays usable after the revert, so the thread need not impersonate during the
    // check.
    RevertToSelf();
  }
  GENERIC_MAPPING mapping = {0x1, 0x2, 0x4, 0x7};
  PRIVILEGE_SET privileges;
  DWORD length = sizeof privileges;
  CheckResult r{};
  // A marker no check here would grant, so a test can tell whether AccessCheck wrote the mask.
  r.granted = 0xDEAD;
  SetLastError(0);
  r.ok = AccessCheck(sd, token, desired, &mapping, &privileges, &length, &r.granted, &r.status);
  // Read before CloseHandle, which could replace the last error.
  r.error = GetLastError();
  if (own) CloseHandle(token);
  return r;
}

// Each row is one rule. In "deny after partial allow" 0x3 is asked: the first ACE grants 0x1, the
// second denies the missing 0x2, and the check ends refused with nothing granted, so the third ACE
// comes too late.
TEST_F(Security, DaclEvaluationTable) {
  struct Case {
    const char* name;
    bool admin;
    const char* dacl;
    std::vector<AceRow> aces;
    DWORD desired;
    BOOL status;
    DWORD granted;
  };
  // MAXIMUM_ALLOWED collects whatever the list gives: 0x2 is denied first, then 0x7 is allowed,
  // which leaves 0x5. Asking for no rights at all is refused, even where an ACE would allow
  // everything.
  const Case cases[] = {
      {"null DACL grants all", false, "null", {}, 0x7, TRUE, 0x7},
      {"absent DACL grants all", false, "none", {}, 0x3, TRUE, 0x3},
      {"empty DACL grants nothing", true, "acl", {}, 0x1, FALSE, 0},
      {"allow for the user", false, "acl", {{true, 0x1, kUser}}, 0x1, TRUE, 0x1},
      {"rights gathered over ACEs", false, "acl", {{true, 0x1, kEveryone}, {true, 0x2, kUsers}}, 0x3, TRUE, 0x3},
      {"part granted is refused", false, "acl", {{true, 0x1, kEveryone}}, 0x3, FALSE, 0},
      {"deny first wins", true, "acl", {{false, 0x1, kEveryone}, {true, 0x7, kAdmins}}, 0x1, FALSE, 0},
      {"allow first wins", true, "acl", {{true, 0x1, kAdmins}, {false, 0x1, kEveryone}}, 0x1, TRUE, 0x1},
      {"deny of another right", true, "acl", {{false, 0x2, kEveryone}, {true, 0x3, kAdmins}}, 0x1, TRUE, 0x1},
      {"deny after partial allow", false, "acl", {{true, 0x1, kUser}, {false, 0x2, kUsers}, {true, 0x2, kUser}},
       0x3, FALSE, 0},
      {"group not held", false, "acl", {{true, 0x1, kAdmins}}, 0x1, FALSE, 0},
      {"deny for a group not held", false, "acl", {{false, 0x1, kAdmins}, {true, 0x1, kUsers}}, 0x1, TRUE, 0x1},
      {"system only", true, "acl", {{true, 0x7, kSystem}}, 0x1, FALSE, 0},
      {"generic ACE mapped", false, "acl", {{true, GENERIC_READ, kEveryone}}, 0x1, TRUE, 0x1},
      {"generic all mapped", false, "acl", {{true, GENERIC_ALL, kUsers}}, 0x7, TRUE, 0x7},
      {"inherit-only ignored", false, "acl", {{true, 0x1, kEveryone, INHERIT_ONLY_ACE}}, 0x1, FALSE, 0},
      {"maximum allowed", false, "acl", {{false, 0x2, kUser}, {true, 0x7, kEveryone}}, MAXIMUM_ALLOWED, TRUE, 0x5},
      {"maximum allowed, none", false, "acl", {{true, 0x7, kAdmins}}, MAXIMUM_ALLOWED, FALSE, 0},
      {"nothing asked", false, "acl", {{true, 0x7, kEveryone}}, 0, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the descriptor is built, because both SidOf(kUser) and the token that Check
    // opens take the identity in force at that moment.
    HlcsSetProcessUser("alice", c.admin ? 1 : 0);
    Descriptor d(c.dacl, c.aces);
    CheckResult r = Check(&d.sd, c.desired);
    // A refusal is still a check that succeeded; only status turns FALSE.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.granted, c.granted);
    if (!c.status) {
      EXPECT_EQ(r.error, (DWORD)ERROR_ACCESS_DENIED);
    }
  }
}

// The empty ACL grants nothing, so READ_CONTROL and WRITE_DAC can come only from owning the
// object. A specific right such as 0x1 is still refused.
TEST_F(Security, OwnerMayReadAndChangeTheDacl) {
  HlcsSetProcessUser("alice", 0);
  Descriptor d("acl", {}, kUser);
  CheckResult r = Check(&d.sd, READ_CONTROL | WRITE_DAC);
  EXPECT_TRUE(r.status);
  EXPECT_FALSE(Check(&d.sd, 0x1).status);
}

TEST_F(Security, AccessCheckRefusesUnusableArguments) {
  Descriptor d("acl", {{true, 0x1, kEveryone}});

  // A primary token: the check needs an impersonation token.
  HANDLE primary = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &primary));
  CheckResult r = Check(&d.sd, 0x1, primary);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, (DWORD)ERROR_NO_IMPERSONATION_TOKEN);
  EXPECT_EQ(r.granted, 0xDEADu);  // untouched on failure
  CloseHandle(primary);

  // An impersonation token opened without TOKEN_QUERY.
  HANDLE noQuery = nullptr;
  ImpersonateSelf(SecurityImpersonation);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, &noQuery));
  RevertToSelf();
  EXPECT_EQ(Check(&d.sd, 0x1, noQuery).error, (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Check(&d.sd, 0x1, noQuery).ok);
  CloseHandle(noQuery);

  // An identification-level token is enough to check; a closed handle is not a token.
  HANDLE ident = nullptr;
  ImpersonateSelf(SecurityIdentification);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &ident));
  RevertToSelf();
  EXPECT_TRUE(Check(&d.sd, 0x1, ident).status);
  CloseHandle(ident);
  EXPECT_EQ(Check(&d.sd, 0x1, ident).error, (DWORD)ERROR_INVALID_HANDLE);

  // Generic rights must be mapped by the caller.
  r = Check(&d.sd, GENERIC_READ);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, (DWORD)ERROR_GENERIC_NOT_MAPPED);

  // The descriptor needs an owner and a group.
  SetSecurityDescriptorOwner(&d.sd, nullptr, FALSE);
  r = Check(&d.sd, 0x1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, (DWORD)ERROR_INVALID_SECURITY_DESCR);

  // Too small a privilege set: the size needed comes back.
  Descriptor good("null", {});
  ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  RevertToSelf();
  GENERIC_MAPPING mapping = {1, 2, 4, 7};
  // Check passes the full size, so the call is made directly here. The failed call writes the
  // needed size into length, and the second call succeeds with that value.
  DWORD length = 4, granted = 0;
  BOOL status = FALSE;
  PRIVILEGE_SET privileges;
  EXPECT_FALSE(AccessCheck(&good.sd, token, 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, sizeof(PRIVILEGE_SET));
  EXPECT_TRUE(AccessCheck(&good.sd, token, 1, &mapping, &privileges, &length, &granted, &status));
  EXPECT_EQ(privileges.PrivilegeCount, 0u);
  CloseHandle(token);
}

// Each generic bit is replaced and other bits are kept: GENERIC_WRITE | 0x1 becomes 0x20 | 0x1 =
// 0x21, and a mask without generic bits comes back unchanged.
TEST(MapGenericMask, ReplacesGenericRightsByTheMapping) {
  GENERIC_MAPPING mapping = {0x10, 0x20, 0x40, 0xF0};
  struct {
    DWORD in, out;
  } cases[] = {{GENERIC_READ, 0x10}, {GENERIC_WRITE | 0x1, 0x21}, {GENERIC_EXECUTE, 0x40},
               {GENERIC_ALL | SYNCHRONIZE, 0xF0 | SYNCHRONIZE}, {0x3, 0x3}};
  for (auto c : cases) {
    DWORD mask = c.in;
    MapGenericMask(&mask, &mapping);
    EXPECT_EQ(mask, c.out) << std::hex << c.in;
  }
}

}  // namespace
