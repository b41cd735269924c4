// hlcsexc's shared helpers linked into the test: text checks, the colour variants, quality fields, the output
// path probe and the row tables.
#include <cstring>
#include <string>

#include "caps_items.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "shared_services.h"
#include "status_items.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::exc {
namespace {

using namespace core;

TEST(ExcTextChecks, NamesPathsAndPresetFiles) {
  EXPECT_TRUE(IsAlphanumericText(""));
  EXPECT_TRUE(IsAlphanumericText("Abc123"));
  EXPECT_FALSE(IsAlphanumericText("a b"));
  EXPECT_FALSE(IsAlphanumericText(nullptr));
  // Refused although the extension is right, because the text has no folder part; ExtensionPart
  // below likewise gives such a name an extension length of 0. The next check passes in capitals,
  // so letter case does not matter.
  EXPECT_FALSE(IsPresetFileName("x.rpo"));
  EXPECT_TRUE(IsPresetFileName("C:\\d\\X.RPO"));
  EXPECT_FALSE(IsPresetFileName("C:\\d\\x.rpx"));
  EXPECT_FALSE(IsPresetFileName("C:\\d\\x?.rpo"));
  EXPECT_TRUE(IsValidPathText("C:\\a\\b.txt"));
  EXPECT_FALSE(IsValidFileNameText("a\\b"));
  // Each text puts one forbidden character between two plain letters, so a failing case points at
  // that character alone.
  for (const char* bad : {"a/b", "a:b", "a;b", "a,b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
    EXPECT_FALSE(IsValidNameChars(bad, true)) << bad;
  // Starts at -1 so that the 0 expected next proves the call wrote it.
  int length = -1;
  // Without a backslash the whole text comes back with length 0, so a caller must test the length
  // and not the pointer.
  EXPECT_STREQ(ExtensionPart("noslash.rpo", &length), "noslash.rpo");
  EXPECT_EQ(length, 0);
  // The dot in the folder name "a.b" must not be taken for the start of the extension.
  EXPECT_STREQ(ExtensionPart("C:\\a.b\\name.ext", &length), "ext");
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(FileNamePart("C:\\a\\n"), "n");
  EXPECT_EQ(HasSingleByteChar("a\\b", '\\'), 1);
  EXPECT_EQ(HasSingleByteChar("ab", '\\'), 0);
}

TEST(ExcTables, FixedTablesAndVariants) {
  // An item without a feature setting answers 0, which callers must keep apart from a real setting
  // id.
  EXPECT_EQ(FindItemFeatureSetting(16), 0u);
  EXPECT_EQ(FindItemFeatureSetting(15), Setting::pdmFuncSelectDuplex);
  const ItemFunctionRow* row = nullptr;
  EXPECT_EQ(FindItemFeatureSetting(12, &row), Setting::pdmFuncSelectCover);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->flags, 3);
  ASSERT_NE(FindStatusColor(0x105), nullptr);
  EXPECT_EQ(FindStatusColor(0x105)->red, 255);
  EXPECT_EQ(FindStatusColor(7), nullptr);
  int count = 0;
  // This call also fills count, so it has to run before the count is compared.
  EXPECT_EQ(GetTrayCodeTable(&count)[29], 286);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(GetObjectVariantSetting(nullptr, Setting::pdmContrast, 2), Setting::wdmContrastImage);
  // Kind 3 has no variant and falls back on the setting passed in, as dmCopies does for kind 0.
  EXPECT_EQ(GetObjectVariantSetting(nullptr, Setting::pdmContrast, 3), Setting::pdmContrast);
  EXPECT_EQ(GetObjectVariantSetting(nullptr, Setting::dmCopies, 0), Setting::dmCopies);
}

TEST(ExcTables, RowsByVersion) {
  // The second argument is the interface version and limits which ids are found: version 5 has 57
  // but not 60, version 6 has 275 but not 276.
  EXPECT_EQ(GetCapsItemRow(57, 5)->id, 57u);
  EXPECT_EQ(GetCapsItemRow(60, 5), nullptr);
  EXPECT_EQ(GetCapsItemRow(275, 6)->id, 275u);
  EXPECT_EQ(GetCapsItemRow(276, 6), nullptr);
  EXPECT_EQ(GetCapsItemRow(0x30000, 0)->id, 0x30000u);
  EXPECT_EQ(GetCapsItemRow(0, 16), nullptr);
  // These rows exist but are marked unsupported, so a non-null row alone does not mean that the
  // item can be used.
  for (uint32_t id : {58u, 59u, 68u}) EXPECT_EQ(GetCapsItemRow(id, 16)->supported, 0u);
  EXPECT_EQ(GetStatusItemRow(80, 16), nullptr);
  EXPECT_EQ(GetStatusItemRow(79, 16)->id, 79u);
  EXPECT_EQ(GetStatusItemRow(269, 16)->id, 269u);
  EXPECT_EQ(GetStatusItemRow(265, 9), nullptr);
  EXPECT_EQ(GetStatusItemRow(37, 16)->supported, 0u);
  // Every low and high row sits at its own id.
  for (uint32_t id = 1; id <= 127; ++id) EXPECT_EQ(GetCapsItemRow(id, 16)->id, id);
  // The high rows begin again at 257, apart from the low ones that end at 127.
  for (uint32_t id = 257; id <= 282; ++id) EXPECT_EQ(GetCapsItemRow(id, 16)->id, id);
  // Items 10, 47 and 67 may name eight related settings with no terminating 0.
  const StatusItemRow* ten = GetStatusItemRow(10, 16);
  EXPECT_NE(ten->related[7], 0);
}

TEST(ExcRecordVersions, CompareAndCheck) {
  // Against 3, a version of 2 gives 1, while 4 (too high) and -1 (negative) both give 2. Version 0
  // is accepted.
  EXPECT_EQ(CompareRecordVersion(9, 1, 0), 0);
  EXPECT_EQ(CompareRecordVersion(9, 3, 2), 1);
  EXPECT_EQ(CompareRecordVersion(9, 3, 4), 2);
  EXPECT_EQ(CompareRecordVersion(9, 3, -1), 2);
  uint8_t record[32] = {9};
  // The version at the start of the record counts too: with 2 and 2 as arguments, a record saying
  // 9 gives 2, and the same record saying 2 gives 0 at the end.
  EXPECT_EQ(CheckItemRecordVersion(7, record, 2, 2), 2);
  EXPECT_EQ(CheckItemRecordVersion(7, record, 2, 1), 1);
  EXPECT_EQ(CheckItemRecordVersion(7, nullptr, 2, 1), 2);
  record[0] = 2;
  EXPECT_EQ(CheckItemRecordVersion(7, record, 2, 2), 0);
}

// The helpers are linked in, so the bare system root is enough and no printer or module is set up
// as ExcTest does.
class ExcOutputPath : public test::SysRootTest {};

TEST_F(ExcOutputPath, ProbesWithoutLeavingFiles) {
  // A file in an existing folder: probed and removed.
  EXPECT_EQ(ValidateOutputPath("C:\\probe.prn", nullptr), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\probe.prn"), INVALID_FILE_ATTRIBUTES);
  // One missing folder level is made and removed again; two levels are refused.
  char full[260] = {};
  EXPECT_EQ(ValidateOutputPath("C:\\newdir\\probe.prn", full), 1);
  EXPECT_EQ(GetFileAttributesW(u"C:\\newdir"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(std::strstr(full, "probe.prn"), nullptr);
  EXPECT_EQ(ValidateOutputPath("C:\\a1\\a2\\probe.prn", nullptr), 0);
  // The refusal must not leave the first of the two missing levels behind.
  EXPECT_EQ(GetFileAttributesW(u"C:\\a1"), INVALID_FILE_ATTRIBUTES);
  // An existing file is left as it is.
  HANDLE h = CreateFileW(u"C:\\kept.prn", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "data", 4, &written, nullptr);
  // The handle was opened with share mode 0, which shuts out other opens, so it must be closed
  // before the probe.
  CloseHandle(h);
  EXPECT_EQ(ValidateOutputPath("C:\\kept.prn", nullptr), 1);
  // OPEN_EXISTING never creates the file, so opening it proves the probe did not delete it, and
  // the size of 4 that it was not truncated.
  h = CreateFileW(u"C:\\kept.prn", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  CloseHandle(h);
}

}  // namespace
}  // namespace hlcs::exc
