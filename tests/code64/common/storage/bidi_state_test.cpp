// The bidirectional state between sessions: its INI section and printer-data values, the state a print server
// hands over, the communication-service tests and the copy of a server printer's values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "printer_fixture.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "storage/bidi_flag.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/paths.h"
#include "storage/server_settings.h"

namespace hlcs::test {
namespace {

using namespace core;

class BidiState : public StorageSessionTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StorageSessionTest::SetUp());
    DataFolderFile(s_, ini_, kPathChars, u"TV00C171.ini");
    ASSERT_TRUE(ini_[0]);
  }
  int IniInt(const char16_t* key, int def, const char16_t* section = nullptr) {
    return IniGetInt(section ? section : GetPrinterName(s_), key, def, ini_);
  }
  char16_t ini_[kPathChars] = {};
};

TEST_F(BidiState, TheIniFlagCountsAsPresentUnlessMissingOrSeven) {
  EXPECT_EQ(HasIniBidiFlag(s_), 0);
  WriteIniBidiFlag(s_, 0);
  EXPECT_EQ(HasIniBidiFlag(s_), 1);
  EXPECT_EQ(IsIniBidiFlagSet(s_), 0);
  IniWriteString(GetPrinterName(s_), u"BidiFlag", u"7", ini_);
  EXPECT_EQ(HasIniBidiFlag(s_), 0);
  EXPECT_EQ(IsIniBidiFlagSet(s_), 1);
}

TEST_F(BidiState, SavedStateRestoresWithTheLowByteOfTheFunction) {
  SetPdmBidiFunc(s_, 0x43);
  SaveBidiStateToIni(s_);
  EXPECT_EQ(IniInt(u"BidiFlag", 7), 1);
  EXPECT_EQ(IniInt(u"BidiFunc", 0), 0x43);
  EXPECT_EQ(IniInt(u"BidiExFlag", 0), 1);
  WriteIniBidiFunc(s_, 300);
  EXPECT_EQ(IniInt(u"BidiFunc", 0), 44);
  IniWriteString(GetPrinterName(s_), u"BidiFunc", u"300", ini_);
  RestoreBidiStateFromIni(s_);
  EXPECT_EQ(GetPdmBidiFunc(s_), 44);
  DeleteIniBidiSection(s_);
  EXPECT_EQ(HasIniBidiFlag(s_), 0);
}

TEST_F(BidiState, PrinterDataFlagAndFunction) {
  EXPECT_EQ(IsPrinterBidiFlagBit0(printer_, s_), 0);
  EXPECT_EQ(RewriteBidiFlag(s_), 0);
  ASSERT_EQ(WritePrinterBidiFlag(printer_, 3, s_), 1);
  EXPECT_EQ(IsPrinterBidiFlagBit0(printer_, s_), 1);
  EXPECT_EQ(RewriteBidiFlag(s_), 1);
  WritePrinterBidiFlag(printer_, 2, s_);
  EXPECT_EQ(IsPrinterBidiFlagBit0(printer_, s_), 0);
  ASSERT_EQ(WritePrinterBidiFunc(printer_, 0x141, s_), 1);
  uint8_t func[4] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFunc"), &type, func, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(needed, 1u);
  EXPECT_EQ(func[0], 0x41);
}

// A server printer record as the settings download passes it: the name from its 66th character.
std::vector<char16_t> ServerRecord(const std::u16string& name, bool terminated = true) {
  std::vector<char16_t> record(kServerBidiNameChar + name.size() + 1, u'#');
  std::memcpy(record.data() + kServerBidiNameChar, name.data(), name.size() * 2);
  record.back() = terminated ? u'\0' : u'x';
  if (!terminated) record.push_back(u'\0');
  return record;
}

TEST_F(BidiState, AServerStateIsTakenOverFromTheDownloadedIni) {
  const char16_t downloaded[] = u"C:\\_hlcs\\download.ini";
  IniWriteString(u"Server Queue", u"BidiFlag", u"1", downloaded);
  IniWriteString(u"Server Queue", u"BidiFunc", u"2", downloaded);
  auto record = ServerRecord(u"Server Queue");
  ASSERT_EQ(ApplyServerBidiIni(downloaded, record.data(), s_), 1);
  EXPECT_EQ(GetPdmBidiFunc(s_), 2);
  EXPECT_EQ(std::u16string(GetPrinterName(s_)), kLocalPrinter) << "the session's own name comes back";
  EXPECT_EQ(IniInt(u"BidiFlag", 7), 1);
  EXPECT_EQ(IniInt(u"BidiFunc", 0), 2);
  uint32_t refresh = 0;
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), &type, reinterpret_cast<LPBYTE>(&refresh), 4,
                  &needed);
  EXPECT_EQ(refresh, 1u);
  EXPECT_EQ(IniGetInt(GetPrinterName(s_), u"PresetRefresh", 0, GetUserIniPath(s_)), 1);
}

TEST_F(BidiState, ADownloadWithoutTheServersSectionDeletesTheLocalOne) {
  WriteIniBidiFlag(s_, 1);
  const char16_t downloaded[] = u"C:\\_hlcs\\download.ini";
  IniWriteString(u"Other", u"BidiFlag", u"1", downloaded);
  SetPdmBidiFunc(s_, 9);
  auto record = ServerRecord(std::u16string(400, u'q'), false);  // longer than a name, and never ended
  ASSERT_EQ(ApplyServerBidiIni(downloaded, record.data(), s_), 1);
  EXPECT_EQ(HasIniBidiFlag(s_), 0);
  EXPECT_EQ(GetPdmBidiFunc(s_), 9);
}

TEST_F(BidiState, TheCommunicationServiceNeedsItsSwitchAndItsLibrary) {
  char16_t path[kPathChars] = {};
  ASSERT_NE(GetCommServiceLibraryPath(path, kPathChars, s_), nullptr);
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\System32\\TMBIDISS.dll");
  EXPECT_EQ(IsCommServiceLibraryInstalled(s_), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\Quorin Printer Driver", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const uint32_t one = 1;
  RegSetValueExW(key, u"TMBIDI_FLG", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(key);
  const bool present = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
  EXPECT_EQ(IsCommServiceLibraryInstalled(s_), present ? 1 : 0);
  // A printer without a terminal-server driver is never served by it.
  EXPECT_EQ(GetCommServiceConnection(s_), 0);
}

// The server side of a copy: one value of the expected or another size.
struct FakeServer {
  static inline DWORD size = 4;
  static inline std::string asked;
  static DWORD WINAPI Size(TM_CONNECTION, BYTE, LPCSTR printer, LPCSTR key, LPCSTR value, LPDWORD out) {
    asked = std::string(printer) + "|" + key + "|" + value;
    *out = size;
    return 0;
  }
  static DWORD WINAPI Data(TM_CONNECTION, BYTE, LPCSTR, LPCSTR, LPCSTR, DWORD n, LPVOID buffer) {
    std::memset(buffer, 0x5a, n);
    return 0;
  }
};

TEST_F(BidiState, AServerValueIsCopiedOnlyWithTheExpectedSize) {
  ServerSettingsRecord record{&FakeServer::Size, &FakeServer::Data, nullptr, 17, "Server Queue", {}, {}};
  uint8_t data[8] = {};
  DWORD type = 0, size = 0;
  ASSERT_EQ(CopyServerPrinterData(printer_, u"RAM", &type, data, 4, &size, REG_BINARY, &record), 1);
  EXPECT_EQ(FakeServer::asked, "Server Queue|PrinterDriverData|RAM");
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(data[3], 0x5a);
  uint32_t local = 0;
  DWORD needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"RAM"), &type, reinterpret_cast<LPBYTE>(&local), 4, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(local, 0x5a5a5a5au);
  FakeServer::size = 2;
  EXPECT_EQ(CopyServerPrinterData(printer_, u"Other", &type, data, 4, &size, REG_BINARY, &record), 0);
  EXPECT_NE(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"Other"), &type, data, 4, &needed), DWORD(ERROR_SUCCESS));
  FakeServer::size = 4;
}

}  // namespace
}  // namespace hlcs::test
