// DrvConvertDevMode as the spooler calls it: the driver's default and the install stamp of the first one, the
// conversion to the old layout, the conversion of a DEVMODE of an incompatible version, and the answers to sizes
// that do not fit.
#include <gtest/gtest.h>

#include <cstring>

#include "../ui_printer_fixture.h"
#include "hlcs/platform_test.h"
#include "notification_abi.h"
#include "standin_test/call_log.h"
#include "standin_test/notification.h"
#include "standin_test/serversettings.h"
#include "storage/paths.h"

namespace hlcs::test {
namespace {

using ConvertFn = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

class Convert : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    convert_ = Export<ConvertFn>("DrvConvertDevMode");
    ASSERT_NE(convert_, nullptr);
  }
  ConvertFn convert_ = nullptr;
};

TEST_F(Convert, TooSmallABufferAsksForTheNeededSize) {
  std::vector<uint8_t> out(kUiFullSize, 0);
  struct Case {
    DWORD mode;
    LONG size, needed;
  } cases[] = {{CDM_DRIVER_DEFAULT, 0, kUiFullSize}, {CDM_DRIVER_DEFAULT, kUiFullSize - 1, kUiFullSize},
               {CDM_CONVERT351, 0, 1204}};
  for (const Case& c : cases) {
    LONG size = c.size;
    SetLastError(0);
    EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), &size, c.mode)) << c.mode;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << c.mode;
    EXPECT_EQ(size, c.needed) << c.mode;
  }
  SetLastError(0);
  EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), nullptr, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  LONG size = kUiFullSize;
  SetLastError(0);
  EXPECT_FALSE(convert_(name_.data(), nullptr, Dm(out), &size, 77));  // an unknown mode sets no error
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(Convert, TheDefaultAndTheOldLayout) {
  std::vector<uint8_t> def(kUiFullSize, 0);
  LONG size = kUiFullSize;
  ASSERT_TRUE(convert_(name_.data(), nullptr, Dm(def), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, kUiFullSize);
  EXPECT_EQ(Dm(def)->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(Dm(def)->dmDriverExtra, kUiFullSize - sizeof(DEVMODEW));

  std::vector<uint8_t> old(1204 + 16, 0xCD);
  size = 1204;
  ASSERT_TRUE(convert_(name_.data(), Dm(def), Dm(old), &size, CDM_CONVERT351));
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(Dm(old)->dmSize, 188);
  EXPECT_EQ(Dm(old)->dmDriverExtra, 1016);
  EXPECT_EQ(Dm(old)->dmSpecVersion, 0x320);
  for (size_t i = 1204; i < old.size(); ++i) ASSERT_EQ(old[i], 0xCD) << i;
}

// A DEVMODE of an incompatible version is replaced by the model's defaults, which carry the print-notification
// library's support and current choices for the printer.
TEST_F(Convert, AnIncompatibleInputTakesTheDefaultsWithTheNotificationState) {
  using namespace hlcs::standin::test;
  std::vector<uint8_t> def(kUiFullSize, 0);
  LONG size = kUiFullSize;
  ASSERT_TRUE(convert_(name_.data(), nullptr, Dm(def), &size, CDM_DRIVER_DEFAULT));
  constexpr size_t kRecordVersion = 357, kNotificationBits = 1016, kSupportBits = 1020;
  EXPECT_EQ(def[kNotificationBits] & 3, 0);
  EXPECT_EQ(def[kSupportBits] & 3, 0);

  ASSERT_TRUE(ScriptNotificationPrinter(name_, {.capability = kPrintNotificationJobComplete |
                                                              kPrintNotificationJobError,
                                                .value = kPrintNotificationJobError}));
  ASSERT_TRUE(StartCallLog(kNotificationLibrary));
  std::vector<uint8_t> in = def, out = def;  // the output names the driver's sizes
  const uint32_t older = 222;  // an older major version
  std::memcpy(in.data() + kRecordVersion, &older, sizeof older);
  size = kUiFullSize;
  ASSERT_TRUE(convert_(name_.data(), Dm(in), Dm(out), &size, CDM_CONVERT));
  uint32_t version = 0;
  std::memcpy(&version, out.data() + kRecordVersion, sizeof version);
  EXPECT_EQ(version, 322u);
  EXPECT_EQ(out[kSupportBits] & 3, 3);       // both notifications supported
  EXPECT_EQ(out[kNotificationBits] & 3, 2);  // the job-error notification chosen
  EXPECT_FALSE(CallLogLines(kNotificationLibrary, "TMGetPrintNotificationValue Office -> 0").empty());
}

// The printer in per-user mode (from before it is installed), where an installation stamps the printer's section of
// the shared settings INI; the server-settings library is switched on.
class ConvertPerUser : public Convert {
 protected:
  void SetUp() override {
    HlcsSetMachineValue("terminal_server", "1");
    Convert::SetUp();
    ASSERT_TRUE(hlcs::standin::test::SetServerSettingsSwitch(1));
    char16_t folder[260] = {};
    ASSERT_GT(core::GetDataFolderOrSystemDirOfPrinter(folder, 260, printer_), 0u);
    ini_ = std::u16string(folder) + u"\\TV15D170.ini";  // the model's settings INI
  }
  void TearDown() override {
    Convert::TearDown();
    HlcsSetMachineValue("terminal_server", nullptr);
  }
  std::u16string Stamp(const char16_t* key) {
    char16_t text[64] = {};
    GetPrivateProfileStringW(name_.c_str(), key, u"<none>", text, 64, ini_.c_str());
    return text;
  }
  std::u16string ini_;
};

// The first default request of a printer that takes no settings from a server stamps its first installation; one
// whose server is of type 17 stamps only the installation.
TEST_F(ConvertPerUser, TheFirstDefaultRequestStampsTheFirstInstallationUnlessAServerOfType17FeedsThePrinter) {
  using namespace hlcs::standin::test;
  const struct {
    DWORD serverType;  // 0: no server feeds the printer
    bool first;
  } cases[] = {{0, true}, {17, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serverType);
    if (c.serverType) {
      ASSERT_TRUE(ScriptServerOfPrinter(name_, {.type = c.serverType, .server = u"SRV"}));
    }
    // Not installed yet: no stored DEVMODE, and no stamp from the printer's set-up.
    ASSERT_TRUE(StoreDevmode({}));
    for (const char16_t* key : {u"DrvInstTime", u"DrvFirstInstTime"}) {
      ASSERT_TRUE(WritePrivateProfileStringW(name_.c_str(), key, nullptr, ini_.c_str()));
    }
    std::vector<uint8_t> def(kUiFullSize, 0);
    LONG size = kUiFullSize;
    ASSERT_TRUE(convert_(name_.data(), nullptr, Dm(def), &size, CDM_DRIVER_DEFAULT));
    const std::u16string installed = Stamp(u"DrvInstTime");
    EXPECT_EQ(installed.size(), 14u);
    EXPECT_EQ(Stamp(u"DrvFirstInstTime"), c.first ? installed : u"<none>");
  }
}

// The printer in per-user mode with the server-settings library switched on, fed by the emulated server "SRV" whose
// printer "Queue" has the DEVMODE a test gives it.
class ServerDefault : public Convert {
 protected:
  void SetUp() override {
    using namespace hlcs::standin::test;
    HlcsSetMachineValue("terminal_server", "1");
    ASSERT_NO_FATAL_FAILURE(Convert::SetUp());
    ASSERT_TRUE(SetServerSettingsSwitch(1));
    ASSERT_TRUE(ScriptServerOfPrinter(name_, {.type = kServerTypeSettingsDevmode, .server = u"SRV", .printer = u"Queue"}));
  }
  void TearDown() override {
    Convert::TearDown();
    HlcsSetMachineValue("terminal_server", nullptr);
  }
  // The default DEVMODE of a first installation (the printer's set-up marks taken away) while the server's printer
  // has that DEVMODE (none when empty).
  std::vector<uint8_t> FirstDefault(const std::vector<uint8_t>& server) {
    EXPECT_TRUE(hlcs::standin::test::ScriptServerPrinter(u"SRV", u"Queue", {.devmode = {server.begin(), server.end()}}));
    ClearPrinterDriverData(printer_);
    std::vector<uint8_t> out(kUiFullSize, 0);
    LONG size = kUiFullSize;
    EXPECT_TRUE(convert_(name_.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
    return out;
  }
  static constexpr size_t kRecordVersion = 357;
  static uint32_t Version(const std::vector<uint8_t>& dm) {
    uint32_t v = 0;
    std::memcpy(&v, dm.data() + kRecordVersion, sizeof v);
    return v;
  }
  static short Copies(const std::vector<uint8_t>& dm) { return reinterpret_cast<const DEVMODEW*>(dm.data())->dmCopies; }
};

// A new printer starts from its print server's settings block by the block's version: the current version as it
// is, an older minor version converted and brought up to date, an incompatible one not at all.
TEST_F(ServerDefault, ANewPrinterStartsFromTheServersBlockByItsVersion) {
  const std::vector<uint8_t> own = FirstDefault({});
  ASSERT_EQ(Version(own), 322u);
  ASSERT_NE(Copies(own), 3);
  struct Case {
    uint32_t version;
    bool taken;
  } cases[] = {{322, true}, {321, true}, {222, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> server = own;
    Dm(server)->dmCopies = 3;
    std::memcpy(server.data() + kRecordVersion, &c.version, sizeof c.version);
    const std::vector<uint8_t> out = FirstDefault(server);
    if (c.version == 322) {
      EXPECT_TRUE(out == server) << "the block itself";
    }
    EXPECT_EQ(Version(out), 322u);
    EXPECT_EQ(Copies(out), c.taken ? 3 : Copies(own));
  }
}

}  // namespace
}  // namespace hlcs::test
