// The data folder and its security, the folder walks and the file helpers; links planted in the data folder never
// carry a delete or the folder's rights outside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "setup/data_folder.h"
#include "setup_fixture.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

// Runs the data folder helpers against a scratch C: drive and checks both return codes and the
// state left on disk. Folders are made through the Windows-style calls, while links are planted
// through the host's file system under root_, so one entry is reached by two names: C:\_hlcs and
// c/_hlcs. Security is checked by reading the descriptor back with Read, which turns it into a few
// comparable numbers. Each link test prepares a target outside the folder first, runs the helper,
// then checks that the target kept its contents or gained no access entry.
class DataFolder : public SetupTest {
 protected:
  // The owner's last sub-authority (0 for none) and the mask and flags of the DACL's one ACE (0 for none).
  struct Security {
    DWORD ownerRid = 0, mask = 0, aceFlags = 0, aceCount = 0;
  };
  // Gives all zeros when the descriptor cannot be read. An aceCount of 0 therefore stands for a
  // failed read as well as for a missing or empty DACL.
  static Security Read(const char16_t* path) {
    Security out;
    DWORD needed = 0;
    // The call with no buffer only asks for the size; the second call fills a buffer of that size.
    GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    if (!GetFileSecurityW(path, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, buf.data(), needed, &needed))
      return out;
    // In a self-relative descriptor Owner and Dacl are byte offsets from its start, and 0 means
    // the part is absent.
    const auto* rel = reinterpret_cast<const SECURITY_DESCRIPTOR_RELATIVE*>(buf.data());
    // A SID has 8 bytes before its sub-authorities, with their count in byte 1. For
    // Administrators, S-1-5-32-544, the count is 2, so the last one is read at 8 + 4 * 1 = 12 and
    // gives 544.
    if (rel->Owner) std::memcpy(&out.ownerRid, buf.data() + rel->Owner + 8 + 4 * (buf[rel->Owner + 1] - 1), 4);
    if (rel->Dacl) {
      auto* acl = reinterpret_cast<ACL*>(buf.data() + rel->Dacl);
      out.aceCount = acl->AceCount;
      void* ace = nullptr;
      if (GetAce(acl, 0, &ace)) {
        out.mask = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask;
        out.aceFlags = static_cast<ACCESS_ALLOWED_ACE*>(ace)->Header.AceFlags;
      }
    }
    return out;
  }
  static constexpr DWORD kAdminsRid = DOMAIN_ALIAS_RID_ADMINS;
};

TEST_F(DataFolder, CreatedHiddenWithTheAdministratorsAndEveryonesModifyRights) {
  ASSERT_EQ(CreateDataFolder(printer_), 1);
  const DWORD attributes = GetFileAttributesW(u"C:\\_hlcs");
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  const Security sec = Read(u"C:\\_hlcs");
  EXPECT_EQ(sec.ownerRid, kAdminsRid);
  EXPECT_EQ(sec.aceCount, 1u);
  // Full control is 0x1F01FF; without WRITE_DAC (0x40000), WRITE_OWNER (0x80000) and
  // FILE_DELETE_CHILD (0x40) it is 0x1301BF.
  EXPECT_EQ(sec.mask, 0x1301BFu);  // Modify: users write and delete files, the rights stay the administrators'
  // The equality also rules out further flags, such as INHERIT_ONLY_ACE, which would keep the
  // entry from applying to the folder itself.
  EXPECT_EQ(sec.aceFlags, static_cast<DWORD>(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
  EXPECT_EQ(CreateDataFolder(printer_), 1);  // already there
  EXPECT_EQ(CreateDataFolderForSession(s_), 1);
}

TEST_F(DataFolder, ADataFolderThatIsALinkIsRefused) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Elsewhere", nullptr));
  // The link must exist before the first call, so that creation meets a name already taken by a
  // link.
  ASSERT_EQ(symlink(root_.Host("c/Elsewhere").c_str(), root_.Host("c/_hlcs").c_str()), 0);
  EXPECT_EQ(CreateDataFolder(printer_), 0);
  EXPECT_EQ(FixDataFolderSecurity(s_), 0);
  EXPECT_EQ(Read(u"C:\\Elsewhere").aceCount, 0u);
}

TEST_F(DataFolder, FixingTheSecurityTouchesOnlyFilesDirectlyInTheFolderAndNoLinks) {
  ASSERT_EQ(CreateDataFolder(printer_), 1);
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_hlcs\\sub", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Outside", nullptr));
  for (const char* f : {"c/_hlcs/a.ini", "c/_hlcs/sub/b.ini", "c/Outside/secret.txt", "c/Outside/hard.txt"})
    WriteHostFile(root_.Host(f), "x");
  ASSERT_EQ(symlink(root_.Host("c/Outside/secret.txt").c_str(), root_.Host("c/_hlcs/planted.ini").c_str()), 0);
  ASSERT_EQ(symlink(root_.Host("c/Outside").c_str(), root_.Host("c/_hlcs/dirlink").c_str()), 0);
  // A hard link is an ordinary file to a link-type test, and security belongs to the file rather
  // than to its name. Applying rights to hard.ini would therefore change hard.txt too.
  ASSERT_EQ(link(root_.Host("c/Outside/hard.txt").c_str(), root_.Host("c/_hlcs/hard.ini").c_str()), 0);
  EXPECT_EQ(FixDataFolderSecurity(s_), 1);
  EXPECT_EQ(Read(u"C:\\_hlcs\\a.ini").mask, 0x1301BFu);
  EXPECT_EQ(Read(u"C:\\_hlcs\\a.ini").ownerRid, kAdminsRid);
  EXPECT_EQ(Read(u"C:\\_hlcs\\sub").aceCount, 0u);        // sub-folders are left alone
  EXPECT_EQ(Read(u"C:\\_hlcs\\sub\\b.ini").aceCount, 0u);
  EXPECT_EQ(Read(u"C:\\Outside\\secret.txt").aceCount, 0u);  // nothing through the link
  EXPECT_EQ(Read(u"C:\\Outside\\hard.txt").aceCount, 0u);    // nor through a second name
  EXPECT_EQ(Read(u"C:\\Outside").aceCount, 0u);
  // With the walk into sub-folders the links are still skipped.
  EXPECT_EQ(ApplyEveryoneDacl(u"C:\\_hlcs", kWalkApplyToFolders | kWalkDescend), 1);
  // This file had no entry after the first pass, so the mask shows that the descending walk
  // reached it.
  EXPECT_EQ(Read(u"C:\\_hlcs\\sub\\b.ini").mask, 0x1301BFu);
  EXPECT_EQ(Read(u"C:\\Outside\\secret.txt").aceCount, 0u);
}

TEST_F(DataFolder, DeletingAFolderRemovesLinksAndNotWhatTheyPointAt) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Box", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Box\\sub", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Keep", nullptr));
  for (const char* f : {"c/Box/a.ini", "c/Box/sub/b.ini", "c/Keep/k.txt"}) WriteHostFile(root_.Host(f), "x");
  // One link lies a level down and points at a folder, the other lies at the top and points at a
  // file, so both the recursion and the plain file delete meet one.
  ASSERT_EQ(symlink(root_.Host("c/Keep").c_str(), root_.Host("c/Box/sub/link").c_str()), 0);
  ASSERT_EQ(symlink(root_.Host("c/Keep/k.txt").c_str(), root_.Host("c/Box/file.lnk").c_str()), 0);
  EXPECT_EQ(DeleteFolderContents(u"C:\\Box"), 1);
  struct stat st;
  // lstat looks at the entry itself, so its failure proves that the name is gone; for file.lnk,
  // stat would follow a remaining link to k.txt.
  EXPECT_NE(lstat(root_.Host("c/Box/sub").c_str(), &st), 0);
  EXPECT_NE(lstat(root_.Host("c/Box/a.ini").c_str(), &st), 0);
  EXPECT_NE(lstat(root_.Host("c/Box/file.lnk").c_str(), &st), 0);
  EXPECT_EQ(ReadHostFile(root_.Host("c/Keep/k.txt")), "x");
  EXPECT_EQ(DeleteFolderContents(u"C:\\Missing"), 0);
  // The default data folder goes with its contents.
  char16_t folder[260];
  // The result is the length without the terminator: "C:\_hlcs" has 8 characters.
  ASSERT_EQ(GetSystemDriveHlcsFolder(folder, 260), 8u);
  EXPECT_EQ(std::u16string(folder), u"C:\\_hlcs");
  ASSERT_EQ(CreateDataFolder(printer_), 1);
  // A folder that still holds a file cannot be removed, so the call has to empty it first.
  WriteHostFile(root_.Host("c/_hlcs/x.ini"), "x");
  EXPECT_EQ(RemoveDefaultDataFolder(), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\_hlcs"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DataFolder, FileHelpers) {
  EXPECT_EQ(DeleteFilesByPattern(u"C:\\*.none"), 0);
  WriteHostFile(root_.Host("c/a.rsd"), "1");
  WriteHostFile(root_.Host("c/b.rsd"), "2");
  // Windows refuses to delete a read-only file, so the helper must clear the attribute for b.rsd
  // to go.
  SetFileAttributesW(u"C:\\b.rsd", FILE_ATTRIBUTE_READONLY);
  // The result is a success flag and not a count: two files match and it is still 1.
  EXPECT_EQ(DeleteFilesByPattern(u"C:\\*.rsd"), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\a.rsd"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"C:\\b.rsd"), INVALID_FILE_ATTRIBUTES);

  WriteHostFile(root_.Host("c/src.ini"), "new");
  WriteHostFile(root_.Host("c/dst.ini"), "old");
  // Two files written in one tick of the file system's clock have the same time: the destination is made older.
  const FILETIME old{0x12345600u, 0x01d00000u};
  HANDLE h = CreateFileW(u"C:\\dst.ini", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  EXPECT_EQ(CopyFileIfChanged(u"C:\\dst.ini", u"C:\\src.ini", 1), 1);  // mode 1 with a destination: no copy
  EXPECT_EQ(ReadHostFile(root_.Host("c/dst.ini")), "old");
  EXPECT_EQ(CopyFileIfChanged(u"dst.ini", u"C:\\src.ini", 2), 0);     // not absolute
  EXPECT_EQ(CopyFileIfChanged(u"C:\\SRC.INI", u"C:\\src.ini", 2), 1);  // the same file
  EXPECT_EQ(CopyFileIfChanged(u"C:\\dst.ini", u"C:\\src.ini", 2), 1);  // times differ: copied
  EXPECT_EQ(ReadHostFile(root_.Host("c/dst.ini")), "new");
  // The copy has to carry the source's write time over, or this second call would copy again. The
  // 0 means nothing was done here, while above it meant a refused path.
  EXPECT_EQ(CopyFileIfChanged(u"C:\\dst.ini", u"C:\\src.ini", 2), 0);  // equal times now

  WriteHostFile(root_.Host("c/keep.ini"), "[S]\r\nk=1\r\n");
  h = CreateFileW(u"C:\\keep.ini", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
  CloseHandle(h);
  EXPECT_EQ(WriteIniKeepingFileTime(u"S", u"k", u"2", u"C:\\keep.ini", 1), 1);
  // Proves that the value really was written; the unchanged time below would also hold if nothing
  // had been.
  EXPECT_EQ(core::IniGetInt(u"S", u"k", 0, u"C:\\keep.ini"), 2);
  h = CreateFileW(u"C:\\keep.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME now{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &now));
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&now, &old), 0);
}

}  // namespace
}  // namespace hlcs::test
