// The document and page hooks driven one by one: pages started twice or sent unstarted, pass-through jobs, the
// settings record, a failed channel, a device disabled with its document open, the job's own texts at its start
// and the spooler's document name.
#include <cstring>

#include "gr64_fixture.h"
#include "job_settings.h"
#include "record/access.h"
#include "record/record.h"
#include "session/session_open.h"
#include "storage/identity.h"

namespace hlcs::test {
namespace {

using namespace gr;

class JobHooks : public GrDeviceTest {
 protected:
  // The records of the port's job, one line each.
  std::vector<std::string> PortRecords() {
    std::vector<std::string> out;
    for (auto& l : LinesOf(PortDump(), "record")) out.push_back(l.substr(0, l.find(" offset=")));
    return out;
  }
};

TEST_F(JobHooks, APageStartedTwiceIsStartedOnceAndAPageSentUnstartedIsCounted) {
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(StartDocument());
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_TRUE(DrvStartPage(&so_)) << "already started: nothing written";
  ASSERT_TRUE(DrvSendPage(&so_));
  EXPECT_EQ(dev_->pageNumber, 1);
  ASSERT_TRUE(EndDocument());
  EXPECT_EQ(PortRecords(), (std::vector<std::string>{"record 0xf3 job-header", "record 0xf3 job-name",
                                                     "record 0xf4 page-header", "record 0xf0 empty-page",
                                                     "record 0xf5 commands", "record 0xf1 page-trailer"}));
  EXPECT_EQ(OutputCalls(),
            (std::vector<std::string>{"StartDocEx", "StartPage", "StartPage", "EndPage", "EndDoc", "Close"}));
  // A page end without its start still counts a page.
  ASSERT_TRUE(StartDocument());
  ASSERT_TRUE(DrvSendPage(&so_));
  EXPECT_EQ(dev_->pageNumber, 1);
  EXPECT_TRUE(EndDocument());
}

TEST_F(JobHooks, APassThroughJobsFirstPageCarriesOnlyTheJobHeader) {
  ASSERT_NE(Enable(), nullptr);
  dev_->passThrough = 1;
  ASSERT_TRUE(StartDocument());
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(DrvStartPage(&so_));
    ASSERT_NE(CmdRop3(&dev_->stream, 0xCC), nullptr);
    ASSERT_TRUE(DrvSendPage(&so_));
  }
  ASSERT_TRUE(EndDocument());
  EXPECT_EQ(PortRecords(), (std::vector<std::string>{"record 0xf3 job-header", "record 0xf3 job-name",
                                                     "record 0xf4 page-header", "record 0xf0 empty-page",
                                                     "record 0xf5 commands", "record 0xf1 page-trailer"}));
}

TEST_F(JobHooks, TheSettingsRecordFollowsTheJobHeaderWhenTheJobAsksForIt) {
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(StartDocument());
  dev_->settingsRecord = 1;
  ASSERT_TRUE(DrvStartPage(&so_));
  ASSERT_TRUE(DrvSendPage(&so_));
  ASSERT_TRUE(EndDocument());
  std::vector<std::string> records = PortRecords();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[2], "record 0xf7 settings");
  EXPECT_NE(PortDump().find("record 0xf7 settings offset=1368 length=1236"), std::string::npos) << PortDump();
}

TEST_F(JobHooks, AFailedChannelStartsNoPageAfterTellingTheChannel) {
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(StartDocument());
  dev_->flags |= kStateChannelFailed;
  EXPECT_FALSE(DrvStartPage(&so_));
  EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx", "StartPage"}));
  EXPECT_TRUE(DrvEndDoc(&so_, 1));
  AbortPrinter(printer_);
  EXPECT_FALSE(PortExists());
}

TEST_F(JobHooks, ADeviceDisabledWithItsDocumentOpenEndsAndClosesItsChannel) {
  ASSERT_NE(Enable(), nullptr);
  ASSERT_TRUE(StartDocument());
  ASSERT_TRUE(DrvStartPage(&so_));
  // The engine gave the document up: no DrvEndDoc comes before the device goes.
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
  dev_ = nullptr;
  EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx", "StartPage", "EndDoc", "Close"}));
  AbortPrinter(printer_);
}

TEST_F(JobHooks, TheJobsOwnTextsOutliveTheJobStart) {
  // The job's DEVMODE names one user; the job itself (as by escape) another, which the job start keeps.
  // The setting takes a whole field from the texts given.
  static char fromDevmode[64] = "DEVMODE", fromJob[64] = "ESCAPE";
  std::vector<BYTE> dm = PrinterDevmode([](core::SettingsSession* s) {
    core::SetSetting(s, core::Setting::pdmUserID, reinterpret_cast<uintptr_t>(fromDevmode));
  });
  ASSERT_FALSE(dm.empty());
  DWORD bidi = 1;
  std::u16string name = kGrPrinterW;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  ASSERT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"BidiFlag"), REG_DWORD, reinterpret_cast<LPBYTE>(&bidi),
                            sizeof bidi),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(admin);
  ASSERT_NE(Enable(reinterpret_cast<const DEVMODEW*>(dm.data())), nullptr);
  core::SetSetting(dev_->session, core::Setting::pdmUserID, reinterpret_cast<uintptr_t>(fromJob));
  ASSERT_TRUE(StartDocument());
  auto* id = reinterpret_cast<const char*>(uintptr_t(core::GetSetting(dev_->session, core::Setting::pdmUserID)));
  EXPECT_STREQ(id, "ESCAPE");
  EXPECT_EQ(core::GetSetting(dev_->session, core::Setting::pdmFunc2SelectPreviewFlag), 1u);
  EXPECT_EQ(core::GetSetting(dev_->session, core::Setting::pdmBiDirect), 1u);
  EXPECT_TRUE(EndDocument());
}

// The document start's print-method check: a session whose print method is not the one the settings INI holds for
// the printer (a missing value counting as 0) is merged again, which loads the INI's method and settles text as
// bitmaps as the model has it (off).
TEST_F(JobHooks, APrintMethodOtherThanTheSettingsInisMergesTheSettingsAgain) {
  ASSERT_NE(Enable(), nullptr);
  core::SettingsSession* s = dev_->session;
  namespace S = core::Setting;
  constexpr uint64_t kMethod = 3;
  struct {
    const char* what;
    const char16_t* stored;
    bool merged;
    uint64_t method;
  } cases[] = {{"the same", u"3", false, kMethod}, {"another", u"2", true, 2}, {"none", nullptr, true, kMethod}};
  for (const auto& c : cases) {
    const char* stored = c.what;
    ASSERT_TRUE(WritePrivateProfileStringW(core::GetPrinterName(s), u"PrnMethod", c.stored, core::GetUserIniPath(s)));
    core::SetSetting(s, S::pdmPrnMethod, kMethod);
    core::SetSetting(s, S::pdmQualityFuncTextBitmapSupport, 1);
    EXPECT_TRUE(CheckPrintMethod(s)) << stored;
    EXPECT_EQ(core::GetSetting(s, S::pdmPrnMethod), c.method) << stored;
    EXPECT_EQ(core::GetSetting(s, S::pdmQualityFuncTextBitmapSupport), c.merged ? 0u : 1u) << stored;
  }
}

TEST_F(JobHooks, AnEmfSpooledJobTakesTheSpoolersDocumentName) {
  ASSERT_NE(Enable(), nullptr);
  dev_->emfSpool = 1;
  job_ = SpoolJob(u"Quarterly report");
  std::u16string given = u"Application's own";
  ASSERT_TRUE(DrvStartDoc(&so_, given.data(), job_));
  EXPECT_EQ(std::string(dev_->jobName, size_t(dev_->jobNameLength)), "Quarterly report");
  EXPECT_TRUE(EndDocument());
}

}  // namespace
}  // namespace hlcs::test
