// A DEVMODE change between pages: the running job carried from the old device to the new one, and the DEVMODE
// merge that keeps the old settings with the new page-level fields, never reaching past either DEVMODE.
#include <algorithm>
#include <cstring>
#include <functional>

#include "gr64_fixture.h"
#include "job_settings.h"
#include "record/access.h"
#include "record/descriptor.h"
#include "record/setting_ids.h"
#include "win/reset_dc.h"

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
  // The value of a setting of the DEVMODE part within each settings record of the port's job, in order (a
  // record's payload follows its 8-byte head).
  std::vector<uint32_t> RecordValues(uint32_t id) {
    std::string port = ReadHostFile(PortHost());
    const core::SettingRow* row = core::FindSettingById(dev_->session, id);
    std::vector<uint32_t> out;
    if (!row) return out;
    for (auto& line : LinesOf(PortDump(), "record 0xf7")) {
      size_t at = std::stoul(line.substr(line.find("offset=") + 7)) + 8;
      if (at + row->desc->offset + 4 > port.size()) return {};
      const auto* p = reinterpret_cast<const uint8_t*>(port.data() + at + row->desc->offset);
      uint32_t v = 0;
      std::memcpy(&v, p, std::min<uint32_t>(row->Size(), 4));
      unsigned type = row->Type();
      const unsigned bit = type - core::SettingType::Bit0;
      out.push_back(core::IsBitType(type) ? (p[bit / 8] >> (bit % 8)) & 1 : v);
    }
    return out;
  }
  // Carried - a job started on a device of `from` (`before` run on it first) with one page printed, then reset onto
  // a new device of `to`, which dev_ and so_ then are; the old device disabled. None when a step fails.
  GraphicsPdev* Carried(const std::vector<BYTE>& from, const std::vector<BYTE>& to,
                        const std::function<void()>& before) {
    if (!Enable(reinterpret_cast<const DEVMODEW*>(from.data()))) return nullptr;
    GraphicsPdev* old = dev_;
    before();
    bool started = StartDocument() && DrvStartPage(&so_) && DrvSendPage(&so_);
    GraphicsPdev* fresh = started ? Enable(reinterpret_cast<const DEVMODEW*>(to.data())) : nullptr;
    bool reset = fresh && DrvResetPDEV(reinterpret_cast<DHPDEV>(old), reinterpret_cast<DHPDEV>(fresh));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(old));
    if (!fresh) dev_ = nullptr;
    return reset ? fresh : nullptr;
  }
  // The text of a setting of the device's session.
  std::string Text(uint32_t id) {
    core::SettingRow* row = nullptr;
    auto* p = reinterpret_cast<const char*>(uintptr_t(core::GetSetting(dev_->session, id, &row)));
    return p && row ? std::string(p, strnlen(p, row->Size())) : "(none)";
  }
  std::vector<uint64_t> SizeValues() {
    return {core::GetSetting(dev_->session, S::pdmOutPaperSize), core::GetSetting(dev_->session, S::pdmFuncSelectScale),
            core::GetSetting(dev_->session, S::pdmScaleType)};
  }
};

// A custom output size without fit-to-standard-paper (switch 0x20 of the front functions) prints zoomed; the
// settings record sent to the device still carries the user's values, and the job goes on substituted.
TEST_F(Reset, ACustomOutputSizeIsZoomedWhileTheSettingsRecordKeepsTheUsersValues) {
  ASSERT_NE(Enable(), nullptr);
  core::SettingsSession* s = dev_->session;
  auto custom = [&] {
    core::SetSetting(s, S::pdmOutPaperSize, 1025);
    core::SetSetting(s, S::pdmFrontFunc, core::GetSetting(s, S::pdmFrontFunc) | 0x20);
    core::SetSetting(s, S::pdmFuncSelectScale, 0);
    core::SetSetting(s, S::pdmScaleType, 2);
  };
  custom();
  ApplyJobStartFixups(s);
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 1, 1}));
  UndoSizeFixupsForRecord(s);
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 0, 2}));
  RedoSizeFixupsAfterRecord(s);
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 1, 1}));
  UndoSizeFixupsForRecord(s);  // the slot was used up: nothing to put back
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 1, 1}));
  // A user who scaled by zoom keeps that; another output paper is left alone.
  custom();
  core::SetSetting(s, S::pdmFuncSelectScale, 1);
  core::SetSetting(s, S::pdmScaleType, 3);
  ApplyJobStartFixups(s);
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 1, 3}));
  core::SetSetting(s, S::pdmOutPaperSize, 9);
  core::SetSetting(s, S::pdmFuncSelectScale, 0);
  ApplyJobStartFixups(s);
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{9, 0, 3}));

  // Within a job: the settings record of the page start holds what the user chose.
  ASSERT_TRUE(StartDocument());
  custom();
  ApplyJobStartFixups(s);
  dev_->settingsRecord = 1;
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_TRUE(DrvSendPage(&so_));
  EXPECT_EQ(SizeValues(), (std::vector<uint64_t>{1025, 1, 1}));
  ASSERT_TRUE(EndDocument());
  EXPECT_EQ(RecordValues(S::pdmOutPaperSize), std::vector<uint32_t>{1025});
  EXPECT_EQ(RecordValues(S::pdmFuncSelectScale), std::vector<uint32_t>{0});
  EXPECT_EQ(RecordValues(S::pdmScaleType), std::vector<uint32_t>{2});
}

// Collation follows the DEVMODE: none without DM_COLLATE, sorted when it asks for it.
TEST_F(Reset, CollationFollowsTheDevmodesFields) {
  ASSERT_NE(Enable(), nullptr);
  core::SettingsSession* s = dev_->session;
  struct Case {
    uint32_t fields;
    uint32_t collate, before, after;
  } cases[] = {{0, 1, 1, 0}, {DM_COLLATE, 1, 0, 1}, {DM_COLLATE, 0, 1, 1}, {DM_COLLATE, 0, 0, 0}};
  for (const auto& c : cases) {
    const uint64_t fields = core::GetSetting(s, S::dmFields);
    core::SetSetting(s, S::dmFields, c.fields ? fields | c.fields : fields & ~uint64_t(DM_COLLATE));
    core::SetSetting(s, S::dmCollate, c.collate);
    core::SetSetting(s, S::pdmFuncSelectSort, c.before);
    ApplyJobStartFixups(s);
    EXPECT_EQ(core::GetSetting(s, S::pdmFuncSelectSort), c.after) << c.fields << " " << c.collate << " " << c.before;
  }
}

TEST_F(Reset, TheMergeKeepsTheOldSettingsWithTheNewPageFieldsWithinBothDevmodes) {
  ASSERT_NE(Enable(), nullptr);
  core::SettingsSession* s = dev_->session;
  auto old = Full(DMCOLOR_COLOR, DMORIENT_PORTRAIT, DMCOLLATE_TRUE);
  auto dm = Full(DMCOLOR_COLOR, DMORIENT_LANDSCAPE, DMCOLLATE_FALSE);
  ASSERT_EQ(old.size(), dm.size());
  EXPECT_TRUE(MergeResetDevmode(s, Bytes(old), Bytes(dm)));
  EXPECT_EQ(Field(dm, offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE) << "a page-level field: the new one's";
  EXPECT_EQ(Field(dm, offsetof(DEVMODEW, dmCollate)), DMCOLLATE_TRUE) << "any other field: the old one's";
  // The output paper and the tray of the new DEVMODE only while the old one's output paper is 1024.
  auto sized = [&](uint16_t output, short source) {
    return PrinterDevmode([&](core::SettingsSession* p) {
      core::SetSetting(p, S::pdmOutPaperSize, output);
      core::SetSetting(p, S::dmDefaultSource, uint64_t(source));
    });
  };
  const uint16_t kOutput1024 = 1024, kOutputA4 = DMPAPER_A4;
  struct {
    uint16_t oldOutput, newOutput, output;
    short source;
  } sizes[] = {{kOutputA4, kOutput1024, kOutputA4, DMBIN_UPPER}, {kOutput1024, kOutputA4, kOutputA4, DMBIN_MANUAL}};
  for (const auto& c : sizes) {
    auto from = sized(c.oldOutput, DMBIN_UPPER), to = sized(c.newOutput, DMBIN_MANUAL);
    EXPECT_TRUE(MergeResetDevmode(s, Bytes(from), Bytes(to))) << c.oldOutput;
    const core::SettingRow* output = core::FindSettingById(s, S::pdmOutPaperSize);
    ASSERT_NE(output, nullptr);
    uint16_t kept;
    std::memcpy(&kept, to.data() + output->offset, sizeof kept);
    EXPECT_EQ(kept, c.output) << c.oldOutput;
    EXPECT_EQ(Field(to, offsetof(DEVMODEW, dmDefaultSource)), c.source) << c.oldOutput;
  }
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

// A new device in image-print mode takes the job's credentials from the old one; its job header carries them. They
// end with the job's devices: the next device on the printer handle has none of them.
TEST_F(Reset, ANewDeviceInImagePrintTakesTheJobsCredentials) {
  for (bool imagePrint : {true, false}) {
    std::vector<BYTE> from = Full(DMCOLOR_COLOR, DMORIENT_PORTRAIT, DMCOLLATE_TRUE);
    std::vector<BYTE> to = PrinterDevmode([&](core::SettingsSession* p) {
      core::SetSetting(p, S::pdmImagePrint, imagePrint ? 1 : 0);
    });
    char user[] = "CARRIED";
    char16_t authUser[] = u"alice";
    GraphicsPdev* dev = Carried(from, to, [&] {
      EXPECT_EQ(DrvEscape(&so_, 114, sizeof user, user, 0, nullptr), 1u);
      EXPECT_EQ(DrvEscape(&so_, 123, sizeof authUser, authUser, 0, nullptr), 1u);
    });
    ASSERT_NE(dev, nullptr);
    ASSERT_EQ(dev->imagePrint != 0, imagePrint);
    EXPECT_EQ(Text(S::pdmUserID) == "CARRIED", imagePrint) << Text(S::pdmUserID);
    EXPECT_EQ(Text(S::wdmAuthenticationUserName) == "alice", imagePrint) << Text(S::wdmAuthenticationUserName);
    ASSERT_TRUE(DrvStartPage(&so_));
    ASSERT_TRUE(DrvSendPage(&so_));
    ASSERT_TRUE(EndDocument());
    std::vector<std::string> users = LinesOf(PortDump(), "  text \"@PJL SET USERID");
    EXPECT_EQ(users, (std::vector<std::string>(imagePrint ? 2 : 1, "  text \"@PJL SET USERID = \\\"CARRIED\\\"\\r\\n\"")))
        << imagePrint;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    ASSERT_NE(Enable(), nullptr);
    EXPECT_EQ(Text(S::pdmUserID), "") << imagePrint;
    EXPECT_EQ(Text(S::wdmAuthenticationUserName), "") << imagePrint;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
  }
}

// With the take-over switch of the old device, a new device of the same colour and resolution goes on in the old
// one's pass-through mode and print method; another colour, or no take-over, keeps the new device's own.
TEST_F(Reset, ATakeOverKeepsTheJobsPassThroughAndPrintMethod) {
  constexpr uint32_t kOldMethod = 5;
  struct {
    short color;
    uint32_t takeOver;
    bool taken;
  } cases[] = {{DMCOLOR_COLOR, 1, true}, {DMCOLOR_MONOCHROME, 1, false}, {DMCOLOR_COLOR, 0, false}};
  for (const auto& c : cases) {
    std::vector<BYTE> from = Full(DMCOLOR_COLOR, DMORIENT_PORTRAIT, DMCOLLATE_TRUE);
    std::vector<BYTE> to = Full(c.color, DMORIENT_LANDSCAPE, DMCOLLATE_TRUE);
    GraphicsPdev* dev = Carried(from, to, [&] {
      dev_->takeOver = c.takeOver;
      dev_->passThrough = 1;
      dev_->printMethod = kOldMethod;
    });
    ASSERT_NE(dev, nullptr);
    const uint32_t ownMethod = uint32_t(core::GetSetting(dev->session, S::pdmPrnMethod));
    ASSERT_NE(ownMethod, kOldMethod);
    EXPECT_EQ(dev->takeOver, c.takeOver);
    uint16_t passThrough = PASSTHROUGH;
    EXPECT_EQ(DrvEscape(&so_, QUERYESCSUPPORT, sizeof passThrough, &passThrough, 0, nullptr), c.taken ? 1u : 0u)
        << c.color << " " << c.takeOver;
    EXPECT_EQ(dev->printMethod, c.taken ? kOldMethod : ownMethod) << c.color << " " << c.takeOver;
    EXPECT_TRUE(EndDocument());
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    dev_ = nullptr;
  }
}

// Through the engine: ResetDCW within a document starts it again on the new device, which writes the job header
// again on its next page over the same channel, with the same job name and page count.
TEST_F(Reset, ResetDcWithinADocumentGoesOnWithTheSameJob) {
  std::vector<BYTE> dm = Full(DMCOLOR_COLOR, DMORIENT_LANDSCAPE, DMCOLLATE_FALSE);
  ASSERT_FALSE(dm.empty());
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartJob(dc, u"Carried"), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_EQ(ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(dm.data())), dc) << GetLastError();
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::vector<std::string> records = PortRecords();
  EXPECT_EQ(std::count(records.begin(), records.end(), "record 0xf3 job-header"), 2) << PortDump();
  EXPECT_EQ(std::count(records.begin(), records.end(), "record 0xf3 job-name"), 1) << PortDump();
  EXPECT_NE(PortDump().find("page 2"), std::string::npos) << PortDump();
  EXPECT_NE(PortDump().find("JOBNAME = \\\"Carried\\\""), std::string::npos) << PortDump();
  EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx", "StartPage", "EndPage", "StartPage", "EndPage",
                                                     "EndDoc", "Close"}));
}

}  // namespace
}  // namespace hlcs::test
