// Installed-option discovery in a test build of the core with discovery built in (feature 37 off): the device's
// answers from the bidirectional stand-in reach the device-configuration settings, a failure leaves them as they
// were, and damaged answers are read only as far as they reach.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "standin_test/bidi.h"
#include "standin_test/call_log.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/features.h"
#include "record/fixed_fields.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "record/record.h"
#include "storage/bidi_state.h"
#include "storage/device_maps.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/option_discovery.h"
#include "storage/paths.h"
#include "storage/printer_info.h"
#include "record/value_tables.h"

namespace hlcs::test {
namespace {

using namespace core;
using standin::test::BidiDevice;

// Runs option discovery against a scripted device and checks what lands in the session's settings.
// The fixture prepares the printer's bidirectional attribute, the model entries and an empty call
// log; a test then adjusts the answers from Device(), hands them over with Script() and starts
// discovery, mostly through AutoConfigureDeviceNow. Results are read back through the setting ids
// that the tray maps give, through the function byte and the BidiFlag printer data. Script() has
// to come before the discovery call it is meant for, and after a change to the device it has to be
// called again. Failure tests compare a byte copy of the second block taken before the call with
// the block after it.
constexpr char16_t kModel[] = u"Quorin 4500";

class OptionDiscovery : public StorageSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StorageSessionTest::SetUp());
    s_->work->apiBlock = &api_;
    std::u16string ini = GetUserIniPath(s_);
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
    SetBidiAttribute(true);
    ModelIni(u"Models", GetDriverName(s_), kModel);
    ModelIni(GetDriverName(s_), u"Models1", nullptr);  // the sample driver's list does not name this device
    // Started last, so a test that expects an empty log is not disturbed by the preparation above.
    standin::test::StartCallLog(standin::test::kBidiLibrary);
  }
  void TearDown() override {
    // The session holds a pointer to a member of this fixture, so it is taken back before the base
    // class tears down.
    s_->work->apiBlock = nullptr;
    PrinterTest::TearDown();
  }
  // Reads the whole level 2 information, changes one attribute bit and writes it all back, so the
  // printer's other properties stay as they were. The first GetPrinterW call, with no buffer, only
  // supplies the size.
  void SetBidiAttribute(bool on) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed));
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    pi->Attributes = on ? pi->Attributes | PRINTER_ATTRIBUTE_ENABLE_BIDI : pi->Attributes & ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0)) << GetLastError();
    // Makes the session look the attributes up again instead of relying on what it knew before the
    // change.
    s_->work->attributesKnown = 0;
  }
  void ModelIni(const char16_t* section, const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(IniWriteString(section, key, value, GetModelIniPath(s_)));
  }
  void Switch(const char16_t* key, const char16_t* value) {
    ASSERT_TRUE(IniWriteString(GetLanguageSection(s_), key, value, GetUserIniPath(s_)));
  }
  // The tray vectors run in parallel: position 1 describes tray 4, with paper 8, media 0 and the
  // flags cover default and locked. A test that changes the trays has to keep the other three in
  // step, unless a short answer is its subject.
  static BidiDevice Device() {
    BidiDevice d;
    d.model = kModel;
    d.trays = {3, 4, 9, 1};
    d.trayPapers = {9, 8, 9, 0};  // A4, A4 turned, A4, none
    d.trayMedia = {1, 0, 6, 1};
    d.trayFlags = {0, kBidiTrayCoverDefault | kBidiTrayLocked, kBidiTrayCoverDefault | kBidiTrayBypassDefault, 0};
    d.options = {1, 3, 999};
    d.memory = 262144;
    d.systemVersion = "V1.20";
    d.emulationVersion = "E2.5";
    d.deviceInformation = "Finisher SR";
    d.memoryType = 2;
    return d;
  }
  void Script(const BidiDevice& d) { ASSERT_TRUE(standin::test::ScriptBidiDevice(GetPrinterName(s_), d)); }
  uint64_t Get(uint32_t id) { return GetSetting(s_, id); }
  // A text setting's value is the address of its characters, hence the cast; a setting without a
  // text must not be read this way.
  std::string Text(uint32_t id) { return reinterpret_cast<const char*>(GetSetting(s_, id)); }
  // Yields 0 both for a stored 0 and for a value that does not exist, since the variable starts at
  // 0.
  uint32_t PrinterDataFlag() {
    uint32_t flag = 0;
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), &type, reinterpret_cast<LPBYTE>(&flag), 4, &needed);
    return flag;
  }
  // A failed discovery empties both version texts, so they are emptied before Block() is copied;
  // otherwise the comparison would differ for that reason alone.
  void ClearVersions() {
    for (uint32_t id : {Setting::pdmSystemVersion, Setting::pdmEmulationVersion})
      WriteSetting(s_, FindSettingById(s_, id), 0);
  }
  std::vector<uint8_t> Block() {
    const uint8_t* b = GetSecondBlock(s_);
    return {b, b + kSecondBlockSize};
  }

  ApiSessionBlock api_{};
};

TEST_F(OptionDiscovery, TheDevicesAnswersBecomeTheDeviceConfiguration) {
  ASSERT_EQ(IsBuildFeature(BuildFeature::NoOptionDiscovery), 0);
  BidiDevice d = Device();
  d.deviceInformation = std::string(40, 'i');  // longer than its field: cut and ended
  Script(d);
  // Set beforehand so that the 0 expected below shows discovery clearing an option, not one that
  // was off from the start.
  SetSetting(s_, Setting::pdmOutputOptionTypeOutside, 1);  // not reported: cleared
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  EXPECT_EQ(GetPdmBiDirect(s_), 1);
  for (uint32_t tray : {3u, 4u, 9u, 1u}) EXPECT_EQ(Get(MapTrayInstalledId(tray)), 1u) << tray;
  EXPECT_EQ(Get(MapTrayInstalledId(5)), 0u);
  EXPECT_EQ(Get(MapTrayPaperId(3)), 9u);
  EXPECT_EQ(Get(MapTrayOrientId(3)), 0u);
  // Paper 8 is stored as paper 9 with orientation 1: the turned sheet becomes size plus direction.
  EXPECT_EQ(Get(MapTrayPaperId(4)), 9u);
  EXPECT_EQ(Get(MapTrayOrientId(4)), 1u);
  EXPECT_EQ(Get(MapTrayMediaId(4)), 1u) << "media 0 is written as 1";
  EXPECT_EQ(Get(MapTrayLockId(4)), 1u);
  EXPECT_EQ(Get(MapTrayLockId(3)), 0u);
  // Cover candidates 4 and 9: 4 comes first in the preferred list; the bypass default is 9's; no reverse cover.
  EXPECT_EQ(Get(Setting::pdmCoverDefTray), MapDeviceTrayId(4));
  EXPECT_EQ(Get(Setting::pdmMPDefTray), MapDeviceTrayId(9));
  // No flag word names a reverse cover tray, yet the setting still gets a tray, here tray 3.
  EXPECT_EQ(Get(Setting::pdmReverseCoverDefTray), MapDeviceTrayId(3));
  // Cover and bypass defaults were reported; 0x04, the chapter divider bit, stays off because no
  // tray carries a divider flag.
  EXPECT_EQ(GetPdmBidiFunc(s_), 0x01 | 0x02);
  EXPECT_EQ(Get(Setting::pdmSourceOptionTypeDuplex), 1u);
  EXPECT_EQ(Get(Setting::pdmOutputOptionTypeHDD), 1u);
  EXPECT_EQ(Get(Setting::pdmOutputOptionTypeOutside), 0u);
  // The device states 262144 and the setting holds 1024 times less: 262144 / 1024 = 256.
  EXPECT_EQ(Get(Setting::pdmPrinterMemory), 256u);
  EXPECT_EQ(Get(Setting::pdmMemoryType), 0u);
  EXPECT_EQ(Text(Setting::pdmSystemVersion), "V1.20");
  EXPECT_EQ(Text(Setting::pdmEmulationVersion), "E2.5");
  EXPECT_EQ(Text(Setting::pdmOther), std::string(32, 'i'));
  // The outcome is kept in printer data; stored answers make the next open only set the flag.
  EXPECT_EQ(PrinterDataFlag(), 1u);
  // Lowered first, so the 1 read after the next call must come from that call.
  SetPdmBiDirect(s_, 0);
  EXPECT_EQ(AutoConfigureDevice(s_, 0), 1);
  EXPECT_EQ(GetPdmBiDirect(s_), 1);
  // The device's defaults go into the input trays.
  ApplyDefaultTrays(s_);
  EXPECT_EQ(Get(Setting::pdmCoverInputTray), MapDeviceTrayId(4));
  // The back cover follows the cover's default tray.
  EXPECT_EQ(Get(Setting::pdmBackCoverInputTray), MapDeviceTrayId(4));
  EXPECT_EQ(Get(Setting::pdmMPInputTray), MapDeviceTrayId(9));
}

TEST_F(OptionDiscovery, NothingStoredAndNotAskedClearsTheFlag) {
  // Raised first to make the clearing visible; the empty log then shows the decision was made
  // without calling the library.
  SetPdmBiDirect(s_, 1);
  EXPECT_EQ(AutoConfigureDevice(s_, 0), 0);
  EXPECT_EQ(GetPdmBiDirect(s_), 0);
  EXPECT_TRUE(standin::test::CallLog(standin::test::kBidiLibrary).empty());
}

TEST_F(OptionDiscovery, AFailureLeavesTheBlockAsItWasAndClearsTheVersionTexts) {
  // The tray step writes, then the option answer is larger than an answer may be.
  BidiDevice d = Device();
  d.options.clear();
  // 1,048,580 bytes, 4 more than 1 MiB. The trays have been written by then, so this failure needs
  // a real rollback.
  d.exactAnswers[kBidiAnswerOptions] = std::vector<BYTE>((1u << 20) + 4, 0);
  Script(d);
  ClearVersions();
  const std::vector<uint8_t> before = Block();
  const char old[16] = "OLD";
  // Written after the copy was taken: the block can equal the copy again only if the failure
  // clears this text.
  WriteSetting(s_, FindSettingById(s_, Setting::pdmSystemVersion), reinterpret_cast<uintptr_t>(old));
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 0);
  EXPECT_EQ(GetPdmBiDirect(s_), 0);
  EXPECT_TRUE(Block() == before);
  EXPECT_EQ(PrinterDataFlag(), 0u);
}

// Errors 14 and 10 have codes of their own, 201 and 202; the other errors tried here all give 200,
// whichever call they come from.
TEST_F(OptionDiscovery, LibraryErrorsReachTheApplicationInterfaceAsMapped) {
  const struct {
    const char* call;
    DWORD error;
    uint32_t stored;
  } cases[] = {{"Request", 14, 201}, {"Request", 10, 202}, {"ModelName", 5, 200}, {"Request", 55, 200},
               {"ModelName", 31, 200}};
  for (const auto& c : cases) {
    BidiDevice d = Device();
    d.errors = {{c.call, c.error}};
    Script(d);
    // A value outside the mapped codes, so an error that was not passed on would show as 77.
    api_.lastError = 77;
    EXPECT_EQ(AutoConfigureDeviceNow(s_), 0) << c.call;
    EXPECT_EQ(api_.lastError, c.stored) << c.call << " " << c.error;
  }
  // Busy after the request counts as taken.
  BidiDevice d = Device();
  d.errors = {{"Request", 102}};
  Script(d);
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 1);
  EXPECT_EQ(MapBidiError(102), 0u);
}

TEST_F(OptionDiscovery, SwitchesAttributeAndModelDecideWhetherTheDeviceIsAsked) {
  Script(Device());
  Switch(u"bIsBIDISupportForHLCS", u"0");
  SetPdmBiDirect(s_, 1);
  // Switched off counts as success with the flag lowered, whereas a printer without the
  // bidirectional attribute, further down, gives 0.
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 1);  // not allowed: nothing to do
  EXPECT_EQ(GetPdmBiDirect(s_), 0);
  // Has to be checked before the later calls, which may reach the library and fill the log.
  EXPECT_TRUE(standin::test::CallLog(standin::test::kBidiLibrary).empty());
  Switch(u"bIsBIDISupportForHLCS", u"1");
  SetBidiAttribute(false);
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 0);
  SetBidiAttribute(true);
  // A model list that does not name the device fails only while the check is on.
  ModelIni(GetDriverName(s_), u"Models1", u"Quorin 3000");
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 0);
  Switch(u"bIsBIDISupportForHLCSModel", u"0");
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 1);
  Switch(u"bIsBIDISupportForHLCSModel", u"1");
  // Models1 still names another device; a match in a second entry is enough.
  ModelIni(GetDriverName(s_), u"Models2", kModel);
  EXPECT_EQ(AutoConfigureDeviceNow(s_), 1);
}

TEST_F(OptionDiscovery, ShortDetailAnswersAreReadOnlyAsFarAsTheyReach) {
  BidiDevice d = Device();
  d.trayPapers.clear();
  // Entries take four bytes, so tray 3 gets a whole one (9) and tray 4 only two bytes of its 8.
  // The size received decides, not the stated count of 4.
  d.exactAnswers[kBidiAnswerTrayPapers] = {9, 0, 0, 0, 8, 0};  // one entry and a half
  d.answerCounts[kBidiAnswerTrayPapers] = 4;                   // stated: four
  d.trayFlags = {0x20};                                        // tray 3 only: divider 1
  d.answerCounts[kBidiAnswerTrayFlags] = 1000;
  Script(d);
  // Both presets differ from what a full answer would leave, so they show that absent entries do
  // not overwrite a setting.
  SetSetting(s_, MapTrayPaperId(4), 77);
  SetSetting(s_, MapTrayLockId(9), 1);
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  EXPECT_EQ(Get(MapTrayPaperId(3)), 9u);
  EXPECT_EQ(Get(MapTrayPaperId(4)), 77u) << "past the answer's end: absent";
  EXPECT_EQ(Get(MapTrayLockId(9)), 1u) << "no flag word: the lock is left";
  EXPECT_EQ(Get(MapTrayInstalledId(9)), 1u);
}

TEST_F(OptionDiscovery, AnEmptyDetailAnswerStillMarksTheTraysInstalled) {
  BidiDevice d = Device();
  d.trayPapers.clear();
  Script(d);
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  for (uint32_t tray : {3u, 4u, 9u, 1u}) EXPECT_EQ(Get(MapTrayInstalledId(tray)), 1u) << tray;
  EXPECT_EQ(Get(MapTrayInstalledId(5)), 0u);
}

TEST_F(OptionDiscovery, ChapterDividerTraysSetTheirMasksAndAnUnknownTraySetsNone) {
  BidiDevice d = Device();
  d.trays = {3, 5, 10};
  d.trayPapers = {9, 9, 9};
  d.trayMedia = {1, 1, 1};
  d.trayFlags = {0, 0x20, 0x40};  // tray 5 divider 1; tray 10 (no tray index) divider 2: no mask bit
  Script(d);
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  // Tray 5 has tray index 2, so its mask bit is 1 << 2 = 4.
  EXPECT_EQ(Get(Setting::pdmTrayChapterSep1), 1u << 2);
  EXPECT_EQ(Get(Setting::pdmTrayChapterSep2), 0u);
  EXPECT_EQ(GetPdmBidiFunc(s_) & 0x04, 0x04);
  EXPECT_EQ(Get(Setting::pdmChapterDefTray1), MapDeviceTrayId(5));
}

TEST_F(OptionDiscovery, ABatchPresetKeepsTheDefaultsAndTheFunctionByte) {
  Script(Device());
  SetSetting(s_, Setting::pdmCoverDefTray, 42);
  std::u16string folder;
  {
    char16_t ini[kPathChars] = {};
    GetDataFolderOrSystemDir(s_, ini, kPathChars);
    folder = ini;
  }
  const std::u16string ini = folder + u"\\" + s_->modelInfo->Text(ModelSlot::SettingsIniName);
  // Only this key is written, the file it names is not created by the test. With it set, tray data
  // such as locks is still taken over, but the default trays and the function byte are left alone.
  ASSERT_TRUE(IniWriteString(GetPrinterSection(s_), u"BatchInstRst", u"C:\\batch.rst", ini.c_str()));
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  EXPECT_EQ(Get(MapTrayLockId(4)), 1u);
  EXPECT_EQ(Get(Setting::pdmCoverDefTray), 42u);
  EXPECT_EQ(GetPdmBidiFunc(s_), 0);
}

TEST_F(OptionDiscovery, TheRecordEventRunsTheDiscovery) {
  Script(Device());
  DeviceRecordParameter p{s_->record, 0};
  // The event takes the same path as opening a device record; the outcome comes back in the
  // parameter's result.
  NotifyModules(s_, ModuleEvent::DeviceRecordOpened, &p);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(Get(Setting::pdmPrinterMemory), 256u);
}

TEST_F(OptionDiscovery, CustomMediaAreReadIntoTheSlotsWithinTheirBounds) {
  // Set before discovery, since custom media depend on this model feature.
  s_->work->modelFeatureMask |= kModelFeatureCustomMedia;
  BidiDevice d = Device();
  for (int i = 0; i < 20; ++i) d.customMedia.push_back({1, 128, "Medium " + std::to_string(i)});
  d.customMedia[0].name = std::string(300, 'n');  // cut to 256
  Script(d);
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  const CustomMediaRow* table = GetCustomMediaTable();
  EXPECT_EQ(Text(table[0].nameId).size(), 256u);
  EXPECT_EQ(Text(table[15].nameId), "Medium 15");
  EXPECT_EQ(Get(table[1].charsetId), 128u);
  // A names answer without a final zero ends at its buffer.
  d.customMedia.resize(2);
  d.exactAnswers[kBidiAnswerCustomMediaNames] = {'a', 0, 'b', 'c'};
  // Two names are stated in four bytes: "a" ends at its zero, "bc" only at the end of the buffer.
  d.answerCounts[kBidiAnswerCustomMediaNames] = 2;
  Script(d);
  ASSERT_EQ(AutoConfigureDeviceNow(s_), 1);
  EXPECT_EQ(Text(table[0].nameId), "a");
  EXPECT_EQ(Text(table[1].nameId).substr(0, 2), "bc");
}

TEST_F(OptionDiscovery, EveryFailingCallEndsInSuccessOrTheBlockRestored) {
  const char* calls[] = {"Open", "ModelName", "Request", "RequestValues", "Answer:1", "Answer:20", "Answer:23",
                         "Answer:2", "Answer:11", "Answer:8", "Value:2", "Value:258", "Value:259", "Close"};
  for (const char* call : calls) {
    BidiDevice d = Device();
    d.errors = {{call, 31}};
    Script(d);
    // Repeated on each pass, because a pass that succeeds may leave version texts behind and the
    // next copy has to start without them.
    ClearVersions();
    const std::vector<uint8_t> before = Block();
    // Which calls may fail without harm is left open; required is that the result, the flag and
    // the block agree.
    if (AutoConfigureDeviceNow(s_) == 0) {
      EXPECT_TRUE(Block() == before) << call;
      EXPECT_EQ(GetPdmBiDirect(s_), 0) << call;
    } else {
      EXPECT_EQ(GetPdmBiDirect(s_), 1) << call;
    }
  }
}

}  // namespace
}  // namespace hlcs::test
