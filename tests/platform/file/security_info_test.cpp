// File security descriptors kept per file, and the by-handle information with its link count.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;
using hlcs::test::WriteHostFile;

class FileSecurityTest : public SysRootTest {
 protected:
  // A descriptor with an owner SID of one sub-authority and a DACL of one allowed ACE of that SID.
  struct Sd {
    // Holds pointers into sid and acl below, so a copied Sd would still point at the buffers of
    // its source.
    SECURITY_DESCRIPTOR sd{};
    std::vector<BYTE> sid = std::vector<BYTE>(GetSidLengthRequired(1));
    // Room to spare: an 8-byte ACL header plus one ACE of 8 bytes and a 12-byte SID takes 28.
    std::vector<BYTE> acl = std::vector<BYTE>(64);
    explicit Sd(DWORD rid, DWORD mask) {
      SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
      InitializeSid(sid.data(), &world, 1);
      *GetSidSubAuthority(sid.data(), 0) = rid;
      InitializeAcl(reinterpret_cast<ACL*>(acl.data()), 64, ACL_REVISION);
      // The ACE gets its own copy of the SID, so the sub-authority has to be written before this
      // call.
      AddAccessAllowedAce(reinterpret_cast<ACL*>(acl.data()), ACL_REVISION, mask, sid.data());
      InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
      SetSecurityDescriptorOwner(&sd, sid.data(), FALSE);
      SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<ACL*>(acl.data()), FALSE);
    }
  };
  // The owner's sub-authority and the first ACE's mask read back (-1 for a part that is not there).
  static void ReadBack(const char16_t* path, long& ownerRid, long& mask) {
    DWORD needed = 0;
    // Set before any ASSERT, which leaves only this function: a caller that carries on then sees
    // -1, not stale values.
    ownerRid = mask = -1;
    // The sizing call: with no buffer it fails and reports the bytes needed.
    EXPECT_FALSE(GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buf.data(), needed,
                                 &needed));
    // In the self-relative form Owner and Dacl are byte offsets from the start of buf, and 0 means
    // the part is absent.
    auto* rel = reinterpret_cast<SECURITY_DESCRIPTOR_RELATIVE*>(buf.data());
    ASSERT_TRUE(rel->Control & SE_SELF_RELATIVE);
    if (rel->Owner) {
      const BYTE* owner = buf.data() + rel->Owner;
      DWORD last = 0;  // the last sub-authority
      // Byte 1 of a SID counts its sub-authorities, which start at byte 8 with 4 bytes each. One
      // puts the last at 8; the administrators' two (32, 544) put it at 12, giving 544.
      std::memcpy(&last, owner + 8 + 4 * (owner[1] - 1), sizeof last);
      ownerRid = long(last);
    }
    if ((rel->Control & SE_DACL_PRESENT) && rel->Dacl) {
      void* ace = nullptr;
      ASSERT_TRUE(GetAce(reinterpret_cast<ACL*>(buf.data() + rel->Dacl), 0, &ace));
      mask = long(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask);
    }
  }
};

TEST_F(FileSecurityTest, PartsAreKeptPerFileAndReadBack) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  WriteHostFile(root_.Host("c/Data/a.ini"), "x");
  long owner = 0, mask = 0;
  ReadBack(u"C:\\Data\\a.ini", owner, mask);
  EXPECT_EQ(owner, DOMAIN_ALIAS_RID_ADMINS);  // nothing set: the administrators own it, no DACL
  EXPECT_EQ(mask, -1);
  Sd first(7, 0x1301BF), second(9, 0x120089);
  // first also carries owner 7, but only the part named by the flag is stored.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Data\\a.ini", DACL_SECURITY_INFORMATION, &first.sd));
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Data\\a.ini", OWNER_SECURITY_INFORMATION, &second.sd));
  ReadBack(u"C:\\Data\\a.ini", owner, mask);
  EXPECT_EQ(owner, 9);         // the owner of the second call
  EXPECT_EQ(mask, 0x1301BF);  // the DACL of the first, which the second did not name
  ReadBack(u"C:\\Data", owner, mask);  // the folder keeps its own
  EXPECT_EQ(mask, -1);
  DWORD needed = 0;
  EXPECT_FALSE(SetFileSecurityW(u"C:\\Data\\missing.ini", DACL_SECURITY_INFORMATION, &first.sd));
  EXPECT_FALSE(GetFileSecurityW(u"C:\\Data\\missing.ini", DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileSecurityTest, ALinkCarriesTheDescriptorToItsTarget) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
  WriteHostFile(root_.Host("c/target.txt"), "t");
  ASSERT_EQ(symlink(root_.Host("c/target.txt").c_str(), root_.Host("c/Data/link.txt").c_str()), 0);
  Sd sd(5, 0x1F01FF);
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Data\\link.txt", DACL_SECURITY_INFORMATION, &sd.sd));
  long owner = 0, mask = 0;
  // Read by the target's own path, so the mask shows up only if the write went through the link.
  ReadBack(u"C:\\target.txt", owner, mask);
  EXPECT_EQ(mask, 0x1F01FF);
}

TEST_F(FileSecurityTest, InformationByHandleCountsTheNamesOfAFile) {
  WriteHostFile(root_.Host("c/one.txt"), "12345");
  HANDLE h = CreateFileW(u"C:\\one.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.nFileSizeLow, 5u);
  // A second hard link made while h is open: the count must be current, not the one from opening.
  ASSERT_EQ(link(root_.Host("c/one.txt").c_str(), root_.Host("c/two.txt").c_str()), 0);
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.nNumberOfLinks, 2u);
  EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
  CloseHandle(h);
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
