// The older server build's entry-time synchronisation, in a build with that feature: through its own library, the
// first entry downloads the file table and the device settings and marks the printer connected; a connected
// printer is left alone; a download that does not happen marks nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/page_hooks.h"
#include "record/features.h"
#include "server_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;
namespace BuildFeature = core::BuildFeature;

class EntrySync : public ServerPrinterTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerPrinterTest::SetUp());
    ASSERT_EQ(core::IsBuildFeature(BuildFeature::CommunicationService), 1);
    ASSERT_EQ(core::IsBuildFeature(BuildFeature::BidiCommunicationService), 0);
    // Only the older build's library and switch: a download proves that the build takes them.
    ASSERT_TRUE(SetServerSettingsSwitch(1, true));
    ASSERT_TRUE(RemoveSystemLibrary(kServerSettingsLibraryFile));
  }
  int Sync() { return RefreshDeviceOptionsIfEnabled(BuildFeature::CommunicationService, 0, s_); }
  static constexpr uint32_t kNoValue = 0xffffffffu;
};

TEST_F(EntrySync, TheFirstEntryDownloadsAndMarksThePrinterConnected) {
  EXPECT_EQ(RefreshDeviceOptionsIfEnabled(BuildFeature::BidiCommunicationService, 0, s_), 0);  // not this build's
  EXPECT_EQ(PrinterValue(u"TascomConnection"), kNoValue);
  EXPECT_EQ(Sync(), 1);
  EXPECT_EQ(PrinterValue(u"TascomConnection"), 1u);
  EXPECT_EQ(PrinterValue(u"PresetRefresh"), 1u);  // the device settings came from the server
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigConnect 18").size(), 1u);
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), 1u);
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/hlcs/TV00C171.ini")), "[Queue]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  // Connected: later entries leave the library alone.
  ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
  EXPECT_EQ(Sync(), 1);
  EXPECT_TRUE(CallLog(kServerSettingsLibrary).empty());
}

TEST_F(EntrySync, ADownloadThatDoesNotHappenMarksNothing) {
  struct Case {
    const char* name;
    DWORD type;
    const char* failing;  // an export that answers an error
    bool connects;
  };
  for (const Case& c : {Case{"no server", 0, nullptr, false},
                        Case{"a server that gives nothing", kServerTypeSuppressed, nullptr, false},
                        Case{"saved information not cleared", kServerTypeSettings, "TMSaveInformationClear", false},
                        Case{"no system answer", kServerTypeSettings, "TMClientOSType", true},
                        Case{"a file not transferred", kServerTypeSettingsDevmode, "TMGetDataFile", true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Serve(c.type));
    ASSERT_TRUE(ScriptServerSettingsErrors(c.failing ? std::map<std::string, DWORD>{{c.failing, 5}}
                                                     : std::map<std::string, DWORD>{}));
    ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
    EXPECT_EQ(Sync(), 0);
    EXPECT_EQ(PrinterValue(u"TascomConnection"), kNoValue);
    EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), c.connects ? 1u : 0u);
  }
  // Without the server product's switch the printer takes nothing from a server, and the library is not asked.
  ASSERT_TRUE(ScriptServerSettingsErrors({}));
  ASSERT_TRUE(Serve(kServerTypeSettingsDevmode));
  ASSERT_TRUE(SetServerSettingsSwitch(std::nullopt, true));
  ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
  EXPECT_EQ(Sync(), 0);
  EXPECT_TRUE(CallLog(kServerSettingsLibrary).empty());
  EXPECT_EQ(PrinterValue(u"TascomConnection"), kNoValue);
}

}  // namespace
}  // namespace hlcs::test
