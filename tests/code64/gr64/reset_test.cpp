// A DEVMODE change between pages: the running job carried from the old device to the new one, and the DEVMODE
// merge that keeps the old settings with the new page-level fields, never reaching past either DEVMODE.
#include <cstring>

#include "gr64_fixture.h"
#include "job_settings.h"
#include "record/access.h"
#include "record/setting_ids.h"

namespace hlcs::test {
namespace {

using namespace gr;
namespace S = core::Setting;

class Reset : public GrDeviceTest {
 protected:
  std::vector<std::string> PortRecords() {
    std::vector<std::string> out;
    for (auto& l : LinesOf(PortDump(), "record")) out.push_back(l.substr(0, l.find(" offset=")));
    return out;
  }
  // A full DEVMODE of the printer with its colour, orientation and collation.
  std::vector<BYTE> Full(short color, short orientation, short collate) {
    return PrinterDevmode([&](core::SettingsSession* s) {
      core::SetSetting(s, S::dmColor, uint64_t(color));
      core::SetSetting(s, S::dmOrientation, uint64_t(orientation));
      core::SetSetting(s, S::dmCollate, uint64_t(collate));
    });
  }
  static short Field(const std::vector<BYTE>& dm, size_t offset) {
    short v;
    std::memcpy(&v, dm.data() + offset, sizeof v);
    return v;
  }
  static DevmodeBytes Bytes(std::vector<BYTE>& dm) { return DevmodeBytes{dm.data(), uint32_t(dm.size())}; }
};

TEST_F(Reset, TheMergeKeepsTheOldSettingsWithTheNewPageFieldsWithinBothDevmodes) {
  ASSERT_NE(Enable(), nullptr);
  core::SettingsSession* s = dev_->session;
  auto old = Full(DMCOLOR_COLOR, DMORIENT_PORTRAIT, DMCOLLATE_TRUE);
  auto dm = Full(DMCOLOR_COLOR, DMORIENT_LANDSCAPE, DMCOLLATE_FALSE);
  ASSERT_EQ(old.size(), dm.size());
  EXPECT_TRUE(MergeResetDevmode(s, Bytes(old), Bytes(dm)));
  EXPECT_EQ(Field(dm, offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE) << "a page-level field: the new one's";
  EXPECT_EQ(Field(dm, offsetof(DEVMODEW, dmCollate)), DMCOLLATE_TRUE) << "any other field: the old one's";
  // Another colour: the new DEVMODE stays whole.
  auto mono = Full(DMCOLOR_MONOCHROME, DMORIENT_LANDSCAPE, DMCOLLATE_FALSE);
  auto before = mono;
  EXPECT_FALSE(MergeResetDevmode(s, Bytes(old), Bytes(mono)));
  EXPECT_EQ(mono, before);
  // A public-only new DEVMODE (as ResetDC gives one) lacks the duplex bit: taken whole, nothing written past it.
  std::vector<BYTE> small(old.begin(), old.begin() + sizeof(DEVMODEW));
  reinterpret_cast<DEVMODEW*>(small.data())->dmDriverExtra = 0;
  before = small;
  EXPECT_FALSE(MergeResetDevmode(s, Bytes(old), Bytes(small)));
  EXPECT_EQ(small, before);
  // A foreign, shorter old DEVMODE: the same answer, the new one untouched.
  std::vector<BYTE> shortOld(old.begin(), old.begin() + 100);
  before = dm;
  EXPECT_FALSE(MergeResetDevmode(s, Bytes(shortOld), Bytes(dm)));
  EXPECT_EQ(dm, before);
  EXPECT_FALSE(MergeResetDevmode(s, DevmodeBytes{nullptr, 0}, Bytes(dm)));
  EXPECT_FALSE(IsSameColorAndResolution(s, Bytes(small), Bytes(small)));
}

TEST_F(Reset, ADevmodeChangeBetweenPagesCarriesTheJobToTheNewDevice) {
  ASSERT_NE(Enable(), nullptr);
  GraphicsPdev* old = dev_;
  SURFOBJ oldSurface = so_;
  // A reset before any document carries nothing.
  ASSERT_NE(Enable(), nullptr);
  GraphicsPdev* fresh = dev_;
  EXPECT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->flags & kStateCarriedOver, 0u);
  so_ = oldSurface;
  dev_ = old;
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(fresh));
  ASSERT_TRUE(StartDocument(u"Carried"));
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_TRUE(DrvSendPage(&so_));
  // The new device takes the job; the old one is disabled and closes nothing of it.
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(dev_)));
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
  EXPECT_EQ(dev_->pageNumber, 1);
  EXPECT_EQ(dev_->jobId, job_);
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_TRUE(DrvSendPage(&so_));
  EXPECT_EQ(dev_->pageNumber, 2);
  ASSERT_TRUE(EndDocument());
  EXPECT_EQ(PortRecords(),
            (std::vector<std::string>{"record 0xf3 job-header", "record 0xf3 job-name", "record 0xf4 page-header",
                                      "record 0xf0 empty-page", "record 0xf5 commands", "record 0xf1 page-trailer",
                                      "record 0xf3 job-header", "record 0xf4 page-header", "record 0xf0 empty-page",
                                      "record 0xf5 commands", "record 0xf1 page-trailer"}));
  EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx", "StartPage", "EndPage", "StartPage", "EndPage",
                                                     "EndDoc", "Close"}));
}

}  // namespace
}  // namespace hlcs::test
