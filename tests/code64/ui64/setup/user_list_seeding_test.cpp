// The lists of a printer's settings INI seeded from the installed model INI, and repaired: complete entries are
// kept, broken ones come from the model, a bad count is bounded.
#include "setup/bundles.h"
#include "setup/driver_paths.h"
#include "setup/user_list_seeding.h"
#include "setup_fixture.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

class UserListSeeding : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    model_ = GetModelIniPathEx(s_, nullptr);
    target_ = GetUserIniPath(s_);
    const size_t cut = target_.rfind(u'\\');
    CreateDirectoryW(target_.substr(0, cut).c_str(), nullptr);
  }
  std::u16string Get(const std::u16string& ini, const char16_t* section, const char16_t* key) {
    char16_t text[260] = {};
    IniGetString(section, key, u"<none>", text, 260, ini.c_str());
    return text;
  }
  void Put(const std::u16string& ini, const char16_t* section, const char16_t* key, const char16_t* value) {
    IniWriteString(section, key, value, ini.c_str());
  }
  std::u16string model_, target_;
};

TEST_F(UserListSeeding, AMissingTargetIsSeededAndACurrentOneKept) {
  ASSERT_EQ(Get(model_, u"us", u"FreeSizeCount"), u"10");  // the installed model INI
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  EXPECT_EQ(Get(target_, u"us", u"FreeSizeCount"), u"10");
  EXPECT_EQ(Get(target_, u"us", u"StampCount"), u"3");
  EXPECT_EQ(Get(target_, u"us", u"RstVersion"), u"322");
  EXPECT_EQ(Get(target_, u"FreeSize9us", u"wdmFreeSizeName"), u"Legal half");
  EXPECT_EQ(Get(target_, u"Stamp1us", u"wdmWmChar"), u"DRAFT");
  EXPECT_EQ(Get(target_, u"Stamp1us", u"wdmWmImage"), u"");  // written even when empty
  // A current target is left alone.
  Put(target_, u"FreeSize0us", u"wdmFreeSizeName", u"Mine");
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeName"), u"Mine");
  int missing = 0;
  EXPECT_EQ(IsRstVersionOutdated(target_.c_str(), &missing, s_), 0);
  Put(target_, u"us", u"RstVersion", u"221");  // another major version: seeded again
  EXPECT_EQ(IsRstVersionOutdated(target_.c_str(), &missing, s_), 1);
  EXPECT_EQ(missing, 0);
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeName"), u"Postcard");
}

TEST_F(UserListSeeding, AFreshPrinterTakesTheDriversDefaultBundle) {
  // The bundle that came with the driver, named by the installed model INI and installed beside it.
  char16_t bundle[260] = {};
  ASSERT_EQ(GetModelDefaultRst(bundle, s_), 1);
  EXPECT_EQ(std::u16string(bundle), u"HLCSDEF.rsb");
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  ASSERT_EQ(CopyPrinterInformationEntry(0, target_.c_str(), model_.c_str()), 1);
  EXPECT_EQ(Get(target_, u"PrinterInformation", u"TALVOINFO"), u"HLCS office printer family");
  ASSERT_EQ(CopyDefaultRstFreeSizes(target_.c_str(), 0, s_, nullptr, 1), 1);
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeName"), u"Office card");  // the bundle's own size
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeLength"), u"7000");
  EXPECT_EQ(Get(target_, u"FreeSize9us", u"wdmFreeSizeName"), u"Legal half");
  EXPECT_EQ(Get(target_, u"BatchInstallDone", u"BatchInstallDone"), u"1");
  // The shipped bundle lists no preset or quality files: its distribution changes nothing and succeeds.
  EXPECT_EQ(DistributeBundleSections(s_), 1);
}

TEST_F(UserListSeeding, HugeOrNegativeModelCountsAreBounded) {
  struct Case {
    const char16_t* count;
    const char16_t* seeded;
  } cases[] = {{u"-5", u"0"}, {u"99999999", u"255"}, {u"x", u"0"}};
  for (const auto& c : cases) {
    Put(model_, u"us", u"StampCount", c.count);
    DeleteFileW(target_.c_str());
    ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
    EXPECT_EQ(Get(target_, u"us", u"StampCount"), c.seeded) << U8(c.count);
  }
  Put(model_, u"us", u"FreeSizeCount", u"1000");
  EXPECT_EQ(GetModelFreeSizeCount(s_), 0);  // only the model's ten count
}

TEST_F(UserListSeeding, RepairKeepsCompleteCustomSizesAndItsCount) {
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  Put(target_, u"FreeSize0us", u"wdmFreeSizeWidth", u"5000");  // a user's own complete size
  Put(target_, u"FreeSize1us", u"wdmFreeSizeName", nullptr);    // no name: still complete
  Put(target_, u"FreeSize2us", u"wdmFreeSizeTray", nullptr);    // broken
  ASSERT_EQ(RepairUserListsFromModel(s_), 1);
  EXPECT_EQ(Get(target_, u"FreeSize0us", u"wdmFreeSizeWidth"), u"5000");
  EXPECT_EQ(Get(target_, u"FreeSize1us", u"wdmFreeSizeName"), u"<none>");
  EXPECT_NE(Get(target_, u"FreeSize2us", u"wdmFreeSizeTray"), u"<none>");
  EXPECT_EQ(Get(target_, u"FreeSize2us", u"wdmFreeSizeWidth"), u"7654");
  // A model without its ten sizes leaves the count as it is.
  Put(model_, u"us", u"FreeSizeCount", u"9");
  Put(target_, u"FreeSize3us", u"wdmFreeSizeLength", nullptr);
  ASSERT_EQ(RepairUserListsFromModel(s_), 1);
  EXPECT_EQ(Get(target_, u"us", u"FreeSizeCount"), u"10");
}

TEST_F(UserListSeeding, StampRepairFollowsTheStampKind) {
  ASSERT_EQ(SeedUserLists(target_.c_str(), model_.c_str(), s_, nullptr), 1);
  Put(target_, u"us", u"StampCount", u"2");
  Put(target_, u"Stamp1us", u"wdmWmChar", u"MINE");  // a text stamp without an image name is complete
  ASSERT_EQ(RepairUserListsFromModel(s_), 1);
  EXPECT_EQ(Get(target_, u"us", u"StampCount"), u"2");  // nothing rebuilt
  EXPECT_EQ(Get(target_, u"Stamp1us", u"wdmWmChar"), u"MINE");
  Put(target_, u"Stamp1us", u"pdmWmKind", u"2");  // an image stamp without an image name is not
  ASSERT_EQ(RepairUserListsFromModel(s_), 1);
  EXPECT_EQ(Get(target_, u"us", u"StampCount"), u"3");  // raised to the model's
  EXPECT_EQ(Get(target_, u"Stamp2us", u"wdmWmChar"), u"COPY");
}

}  // namespace
}  // namespace hlcs::test
