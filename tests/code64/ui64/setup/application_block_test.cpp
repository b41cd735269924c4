// The application's request block applied to a DEVMODE being merged, and the choices block handed back.
#include <cstring>
#include <vector>

#include "../ui_printer_fixture.h"
#include "base/memory.h"
#include "devmode/record_build.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/merge_flags.h"
#include "record/record.h"
#include "setup/application_block.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;
using namespace hlcs::ui;

// devmode_ starts as a copy of the default settings and plays the DEVMODE being merged, while
// s_->record remains the session's own. The request tests write a block at kOffApplicationBlock,
// call ApplyRequestBlock and look for the outcome in devmode_ and in s_->work->mergeFlags.
class ApplicationBlock : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    BuildDefaultSettings(s_);
    devmode_ = AllocRecord();
    std::memcpy(devmode_->bytes, s_->record->bytes, kDevmodeSize);
    // Cleared so that a kMergeApplication bit seen later comes from the request and not from the
    // set-up.
    s_->work->mergeFlags = 0;
  }
  void TearDown() override {
    FreeMem(devmode_);
    SetupTest::TearDown();
  }
  // A request of the given bytes (2 to 13) applied; the settings the DEVMODE then holds, read through a copy.
  uint64_t After(std::initializer_list<std::pair<int, uint8_t>> bytes, uint32_t id) {
    uint8_t* r = devmode_->bytes + kOffApplicationBlock;
    // Wipes the request of an earlier call, but the settings that call changed in devmode_ stay,
    // so several calls in one test build on each other.
    std::memset(r, 0, kApplicationBlockBytes);
    r[kRequestValid] = 1;
    for (auto [at, v] : bytes) r[at] = v;
    EXPECT_EQ(ApplyRequestBlock(s_, devmode_), 1);
    // GetSetting reads through s_, so the DEVMODE's bytes stand in for the session's during one
    // read and are then swapped out again. Without the restore, the next request would run against
    // altered session settings.
    SettingsRecord* kept = AllocRecord();
    std::memcpy(kept->bytes, s_->record->bytes, kDevmodeSize);
    std::memcpy(s_->record->bytes, devmode_->bytes, kDevmodeSize);
    const uint64_t value = GetSetting(s_, id);
    std::memcpy(s_->record->bytes, kept->bytes, kDevmodeSize);
    FreeMem(kept);
    return value;
  }
  SettingsRecord* devmode_ = nullptr;
};

TEST_F(ApplicationBlock, WithoutTheValidMarkNothingChanges) {
  uint8_t* r = devmode_->bytes + kOffApplicationBlock;
  r[kRequestDuplex] = 3;
  r[kRequestValid] = 0;
  // Taken after the request bytes are set, so the comparison also shows that the ignored request
  // itself is left in place.
  std::vector<uint8_t> before(devmode_->bytes, devmode_->bytes + kDevmodeSize);
  EXPECT_EQ(ApplyRequestBlock(s_, devmode_), 1);
  EXPECT_EQ(std::memcmp(before.data(), devmode_->bytes, kDevmodeSize), 0);
  EXPECT_EQ(s_->work->mergeFlags & kMergeApplication, 0u);
}

TEST_F(ApplicationBlock, ChoicesMapToTheirSettings) {
  std::vector<uint8_t> session(s_->record->bytes, s_->record->bytes + kDevmodeSize);
  EXPECT_EQ(After({{kRequestDuplex, 3}}, Setting::pdmFuncSelectDuplex), 1u);
  EXPECT_NE(s_->work->mergeFlags & kMergeApplication, 0u);
  EXPECT_EQ(After({{kRequestDuplex, 3}}, Setting::pdmDuplexType), 2u);
  EXPECT_EQ(After({{kRequestSort, 1}}, Setting::pdmFuncSelectSort), 0u);
  EXPECT_EQ(After({{kRequestSort, 1}}, Setting::dmCollate), 0u);
  // The scale takes two bytes, and the second changes how the first is read: 0x32 alone is the
  // plain number 50, while 0x02 with 0x40 in the second byte gives 70.
  EXPECT_EQ(After({{kRequestScale, 0x02}, {kRequestScale + 1, 0x40}}, Setting::pdmScaleH), 70u);
  EXPECT_EQ(After({{kRequestScale, 0x32}}, Setting::pdmScaleH), 50u);
  // Paper and tray choices are translated rather than copied: paper 2 becomes 9 and tray 7 becomes
  // 17.
  EXPECT_EQ(After({{kRequestPaper, 2}}, Setting::pdmOutPaperSize), 9u);
  EXPECT_EQ(After({{kRequestTray, 7}}, Setting::pdmOutputTrayID), 17u);
  SettingRow* row = nullptr;
  GetSetting(s_, Setting::pdmStapleType, &row);
  ASSERT_NE(row, nullptr);
  // All ones in the width of the setting, so one byte gives 255 and two give 65535. Eight bytes
  // need their own branch because shifting a 64-bit value by 64 is undefined.
  const uint64_t allBits = row->Size() >= 8 ? ~0ull : (1ull << (8 * row->Size())) - 1;
  EXPECT_EQ(After({{kRequestStaple, 13}}, Setting::pdmStapleType), allBits);  // not in the table
  EXPECT_EQ(After({{kRequestStaple, 13}}, Setting::pdmFuncSelectStaple), 1u);
  // The session's own settings are as they were: the request changes the DEVMODE only.
  EXPECT_EQ(std::memcmp(session.data(), s_->record->bytes, kDevmodeSize), 0);
}

TEST_F(ApplicationBlock, NupFollowsTheOrientation) {
  SetSetting(s_, Setting::dmOrientation, DMORIENT_LANDSCAPE);
  // SetUp copied the record before the orientation changed, so it is copied again to give the
  // DEVMODE the landscape setting too.
  std::memcpy(devmode_->bytes, s_->record->bytes, kDevmodeSize);
  EXPECT_EQ(After({{kRequestNup, 2}}, Setting::pdmNUPType), 3u);
  EXPECT_EQ(After({{kRequestNup, 4}}, Setting::pdmNUPType), 33u);
  EXPECT_EQ(After({{kRequestNup, 4}}, Setting::pdmNUPPOSTKind), 2u);
}

TEST_F(ApplicationBlock, TheChoicesBlockIsPublishedAndTheRequestConsumed) {
  // The mark is set in the session's record so that the zero check below proves publishing cleared
  // it.
  s_->record->bytes[kOffApplicationBlock + kRequestValid] = 1;
  ASSERT_EQ(PublishApplicationCapabilities(s_), 1);
  const uint8_t* member = s_->record->bytes + kOffApplicationBlock;
  const uint8_t* caps = s_->record->bytes + kOffChoicesBlock;
  for (uint32_t i = 0; i < kApplicationBlockBytes; ++i) EXPECT_EQ(member[i], 0) << i;
  EXPECT_EQ(caps[0], 0);
  EXPECT_EQ(caps[3], 3);
  EXPECT_EQ(caps[11], 1);
  EXPECT_EQ(caps[12], 63);
  EXPECT_EQ(caps[17], 1);
  EXPECT_TRUE(caps[7] & 2);
  EXPECT_TRUE(caps[1] == 0 || caps[1] == 7);
  EXPECT_NE(caps[13] | caps[14], 0);  // some paper size is offered
}

// An application's DEVMODE carrying a request, merged through the spooler as the application hands it in.
class ApplicationRequest : public UiPrinterTest {
 protected:
  // The bit of a switch setting in a DEVMODE, read or written by its descriptor.
  static uint8_t* BitByte(std::vector<uint8_t>& dm, uint32_t id, unsigned* bit) {
    const SettingDescriptor* d = FindStaticSetting(id);
    EXPECT_TRUE(d && IsBitType(d->type)) << id;
    // EXPECT_TRUE records a failure but carries on, and ASSERT_TRUE cannot be used in a function
    // that returns a value, so the condition is tested again before d is used.
    if (!d || !IsBitType(d->type)) return nullptr;
    *bit = (d->type - SettingType::Bit0) % 8;
    // Switch types are numbered on from Bit0 across bytes: a distance of 10 means the byte after
    // d->offset, bit 2.
    return &dm[d->offset + (d->type - SettingType::Bit0) / 8];
  }
  // Returns -1 when the setting is no switch, which matches neither expected value.
  static int Bit(std::vector<uint8_t>& dm, uint32_t id) {
    unsigned bit = 0;
    const uint8_t* at = BitByte(dm, id, &bit);
    return at ? (*at >> bit) & 1 : -1;
  }
  static void SetBit(std::vector<uint8_t>& dm, uint32_t id, bool on) {
    unsigned bit = 0;
    if (uint8_t* at = BitByte(dm, id, &bit)) *at = static_cast<uint8_t>(on ? *at | (1u << bit) : *at & ~(1u << bit));
  }
};

// The job's collation follows the sort the request leaves, whatever the application's DEVMODE said before.
TEST_F(ApplicationRequest, CollationFollowsTheSortARequestLeaves) {
  // The first two cases request the opposite of what the DEVMODE held, so merely passing the old
  // values through would fail. The last two make no choice and must keep them.
  const struct {
    bool sorted;      // the application's sort and collation before the request
    uint8_t request;  // its sort choice: 0 none, 1 off, 2 on
    int sort, collate;
  } cases[] = {
      {true, 1, 0, DMCOLLATE_FALSE},
      {false, 2, 1, DMCOLLATE_TRUE},
      {true, 0, 1, DMCOLLATE_TRUE},
      {false, 0, 0, DMCOLLATE_FALSE},
  };
  std::vector<uint8_t> defaults(kUiFullSize, 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(defaults), nullptr, DM_OUT_BUFFER), IDOK);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sorted " << c.sorted << ", request " << int(c.request));
    std::vector<uint8_t> app = defaults, out(kUiFullSize, 0);
    // dmFields tells the driver which public members are filled in, so dmCollate needs its flag to
    // count.
    Dm(app)->dmFields |= DM_COLLATE;
    Dm(app)->dmCollate = c.sorted ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    SetBit(app, Setting::pdmFuncSelectSort, c.sorted);
    uint8_t* request = app.data() + kOffApplicationBlock;
    request[kRequestValid] = 1;
    request[kRequestSort] = c.request;
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, name_.data(), Dm(out), Dm(app), DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(Bit(out, Setting::pdmFuncSelectSort), c.sort);
    EXPECT_EQ(Dm(out)->dmCollate, c.collate);
  }
}

}  // namespace
}  // namespace hlcs::test
