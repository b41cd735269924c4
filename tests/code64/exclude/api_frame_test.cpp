// hlcsexc's frame through its exports: interface versions, sessions, last errors and the supported-item bitmaps.
#include <cstring>
#include <string>

#include "exc_fixture.h"

namespace hlcs::test {
namespace {

class ApiFrameTest : public ExcTest {};

TEST_F(ApiFrameTest, VersionCheckReadsTheModelIniAndClampsIt) {
  // No key: the oldest interface, which also becomes the current version.
  EXPECT_EQ(api_.CheckAPIVer("Office"), 3);
  SetApiVersionKey(25);
  EXPECT_EQ(api_.CheckAPIVer("Office"), 16);
  // A negative value reads as 0, as the profile functions read negative integers: no item exists.
  SetApiVersionKey(-5);
  EXPECT_EQ(api_.CheckAPIVer("Office"), 0);
  SetApiVersionKey(12);
  EXPECT_EQ(api_.CheckAPIVer("Office"), 12);
}

// Version 0 in the model INI is a printer whose interface supports nothing: the session opens, and no capability
// or status item exists in it (the caller's record cannot raise the printer's 0).
TEST_F(ApiFrameTest, VersionZeroOpensASessionThatSupportsNothing) {
  SetApiVersionKey(0);
  EXPECT_EQ(api_.CheckAPIVer("Office"), 0);
  const uint32_t id = Open(0);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Init(16), 1);
  uint8_t bits[64];
  std::memset(bits, 0xee, sizeof bits);
  ASSERT_EQ(api_.GetCaps(id, 0, bits), 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(bits[i], 0) << "byte " << i;
  EXPECT_EQ(api_.GetCaps(id, 1, nullptr), 0);
  EXPECT_EQ(api_.GetCaps(id, 17, nullptr), 0);
  ValueRecord copies{1, 2, {}};
  EXPECT_EQ(api_.GetStatus(id, 9, &copies, 1), -1);
  EXPECT_EQ(api_.SetStatus(id, 9, &copies, nullptr, 0), -1);
  EXPECT_EQ(Devmode(id).size(), 1236u);
}

TEST_F(ApiFrameTest, NamesThatAreMissingEmptyOrTooLongAreRefused) {
  SetApiVersionKey(16);
  const std::string tooLong(300, 'O');
  for (const char* name : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
    EXPECT_EQ(api_.CheckAPIVer(name), 0);
    EXPECT_EQ(api_.Enable(name), 0u);
  }
  EXPECT_EQ(api_.Enable("No such printer"), 0u);
}

TEST_F(ApiFrameTest, InitTakesTheLowerOfTheRecordAndThePrinter) {
  uint32_t id = Open(12);
  EXPECT_EQ(Init(20), 1);
  // Capability 74 exists from version 10 and answers whether the version is 10 or more.
  EXPECT_EQ(api_.GetCaps(id, 74, nullptr), 1);
  EXPECT_EQ(Init(7), 1);
  EXPECT_EQ(api_.GetCaps(id, 74, nullptr), 0);
  // A negative record version reads as 0: no item exists.
  EXPECT_EQ(Init(-3), 1);
  EXPECT_EQ(api_.GetCaps(id, 1, nullptr), 0);
  const int32_t record[2] = {0, 16};
  EXPECT_EQ(api_.Init(0, record), 0);
  EXPECT_EQ(api_.Init(1, nullptr), 0);
}

TEST_F(ApiFrameTest, SessionsLiveFromEnableToDisable) {
  uint32_t id = Open(16);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(api_.GetLastError(id), 0);
  EXPECT_EQ(api_.Disable(id), 1);
  sessions_.clear();
  EXPECT_EQ(api_.GetCaps(id, 1, nullptr), -1);
  EXPECT_EQ(api_.GetLastError(id), -1);
  EXPECT_EQ(api_.GetStatus(id, 9, nullptr, 1), -1);
  EXPECT_EQ(api_.Disable(0), 1);
  EXPECT_EQ(api_.GetLastError(0), -1);
  // Ids are not handed out twice while live.
  uint32_t a = Open(16), b = Open(16);
  EXPECT_NE(a, b);
}

// Enable makes the interface's own entries in the per-user settings INI: quality entry 128, named after entry 0
// with the character before the extension's dot made 'y', and watermark entry 256.
TEST_F(ApiFrameTest, EnableMakesTheOwnQualityAndWatermarkEntries) {
  MakeDataFolder();
  struct Case {
    const char16_t* entry0;
    const char16_t* entry128;  // null: no entry 128 is written
  } cases[] = {
      {u"C:\\q\\user1.rsq", u"C:\\q\\usery.rsq"},
      {u"x.rsq", u"y.rsq"},
      {u".rsq", nullptr},  // nothing before the dot to mark
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    WritePrivateProfileStringW(u"Office", u"QualityList128", nullptr, kUserIni);
    WritePrivateProfileStringW(u"Office", u"QualityList0", c.entry0, kUserIni);
    uint32_t id = Open(16);
    char16_t value[261];
    GetPrivateProfileStringW(u"Office", u"QualityList128", u"<none>", value, 261, kUserIni);
    EXPECT_EQ(std::u16string(value), c.entry128 ? c.entry128 : u"<none>");
    GetPrivateProfileStringW(u"Office", u"QualityList128Name", u"<none>", value, 261, kUserIni);
    EXPECT_NE(std::u16string(value), u"<none>") << "the entry's title is written";
    api_.Disable(id);
  }
  // Watermark entry 256: a section of its own, kept once made.
  char16_t names[4096];
  const DWORD n = GetPrivateProfileSectionNamesW(names, 4096, kUserIni);
  bool found = false;
  for (const char16_t* p = names; p < names + n && *p; p += std::char_traits<char16_t>::length(p) + 1)
    found |= std::u16string(p).rfind(u"Stamp256", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(ApiFrameTest, LastErrorsAreKeptFromVersionNine) {
  uint32_t id = Open(16);
  Init(8);
  EXPECT_EQ(api_.GetStatus(id, 36, nullptr, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), -1);
  Init(9);
  // Status id 80 has no row at any version: not supported.
  EXPECT_EQ(api_.GetStatus(id, 80, nullptr, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
  EXPECT_EQ(api_.SetStatus(id, 0x10000001, nullptr, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 2);
}

TEST_F(ApiFrameTest, SupportedStatusBitmapFollowsTheVersion) {
  uint32_t id = Open(16);
  Init(5);
  EXPECT_EQ(api_.GetCaps(id, 0, nullptr), 32);
  uint8_t bits[64];
  std::memset(bits, 0xee, sizeof bits);
  EXPECT_EQ(api_.GetCaps(id, 0, bits), 32);
  EXPECT_EQ(bits[0], 0xff);       // items 1-8
  EXPECT_EQ(bits[4] & 0x0f, 0x0); // items 37-40 do not exist below version 6
  EXPECT_EQ(bits[32], 0xee);      // nothing written past 32 bytes
  Init(6);
  EXPECT_EQ(api_.GetCaps(id, 0, bits), 64);
  // Items 257-262 and 264 exist from version 6 (263 is not in the build).
  EXPECT_EQ(bits[32], 0xfd);
  EXPECT_EQ(bits[33], 0x00);
  Init(16);
  EXPECT_EQ(api_.GetCaps(id, 0, bits), 64);
  EXPECT_EQ(bits[4] & 0x08, 0);  // item 37 has a row that is not supported
  EXPECT_EQ(bits[33], 0xf8);     // 265-269
}

TEST_F(ApiFrameTest, ItemStateCoversEveryIdWhateverTheVersionAtEnable) {
  // A session enabled while the highest version is 5 is later used at version 16 (another printer checked):
  // the lock map of a set covers the ids of version 16.
  uint32_t id = Open(5);
  SetApiVersionKey(16);
  EXPECT_EQ(api_.CheckAPIVer("Office"), 16);
  Init(16);
  ValueRecord copies{1, 2, {}};
  uint8_t changed[64] = {};
  EXPECT_EQ(api_.SetStatus(id, 9, &copies, changed, 0), 0);
}

}  // namespace
}  // namespace hlcs::test
