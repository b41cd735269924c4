// The server-settings stand-in: fifteen exports bound by name, answering for a printer from the
// emulated print server's scripted printer data, DEVMODE and files.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hlcs/server_tree.h"
#include "serversettings_abi.h"
#include "standin_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/serversettings.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

constexpr char kKey[] = "PrinterDriverData";

// Scripts one printer known by two names: Office on the client, Queue on server SRV1. Tests call
// Bind first, then Connect, and pass the connection to the exports held in x_. Scripts may be
// changed in between.
class ServerSettingsLibrary : public StandinTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StandinTest::SetUp());
    // The server's printer: a DEVMODE and two printer-data values.
    std::string dm(sizeof(DEVMODEW) + 16, '\0');
    // The string serves as a raw byte buffer: the public struct, then 16 private driver bytes.
    // dmSize plus dmDriverExtra must equal its length, the size the tests expect back.
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    devmode->dmSize = sizeof(DEVMODEW);
    devmode->dmDriverExtra = 16;
    devmode->dmFields = DM_ORIENTATION;
    // 2 is landscape, a value a zero-filled buffer could not show, so a test can tell that the
    // bytes were really copied.
    devmode->dmOrientation = 2;
    // The length 4 is needed because a string built from the literal alone would end at the first
    // zero byte. The four bytes read as the little-endian DWORD 1; the ten-byte value serves the
    // case of a buffer that is too small.
    ASSERT_TRUE(ScriptServerPrinter(u"SRV1", u"Queue",
                                    {.printerData = {{{kKey, "BidiFlag"}, std::string("\1\0\0\0", 4)},
                                                     {{kKey, "Other"}, std::string(10, 'o')}},
                                     .devmode = dm}));
    ASSERT_TRUE(ScriptServerOfPrinter(u"Office", {.type = kServerTypeSettingsDevmode, .server = u"SRV1", .printer = u"Queue"}));
  }

  // Binds the fifteen exports by name in table order, as the driver binds them.
  void Bind(const char16_t* file = kServerSettingsLibraryFile) {
    lib_ = std::make_unique<Module>(std::u16string(kSystemDir) + file);
    ASSERT_TRUE(*lib_) << GetLastError();
    // The struct is filled as if it were an array of function pointers, so its members must stand
    // in the order of kServerSettingsExportNames and be as many as the count. Swapping two in just
    // one of the places would bind calls to the wrong export without an error here.
    auto* slots = reinterpret_cast<FARPROC*>(&x_);
    for (size_t i = 0; i < kServerSettingsExportCount; ++i) {
      slots[i] = GetProcAddress(lib_->get(), kServerSettingsExportNames[i]);
      ASSERT_NE(nullptr, slots[i]) << kServerSettingsExportNames[i];
    }
  }
  // Asks the server type and connects as the settings download does.
  TM_CONNECTION Connect(DWORD expectType = kServerTypeSettingsDevmode) {
    WCHAR name[kServerPrinterNameBytes / 2];
    BYTE data[kServerDataBytes], connectionData[kServerConnectionDataBytes];
    // Must come before the connect call, which takes the data block this one fills. EXPECT rather
    // than ASSERT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(expectType, x_.TMGetServerType(u"Office", sizeof name, sizeof data, name, data));
    EXPECT_EQ(u"Queue", std::u16string(name));
    TM_CONNECTION c = nullptr;
    DWORD scratch = 9;
    EXPECT_EQ(0u, x_.TMPrintConfigConnectEx(static_cast<BYTE>(expectType), &c, connectionData, data, &scratch));
    EXPECT_EQ(0u, scratch);
    return c;
  }
  void TearDown() override { lib_.reset(); }

  std::unique_ptr<Module> lib_;
  // Empty until Bind runs; afterwards its pointers are valid as long as lib_ holds the library.
  ServerSettingsExports x_{};
};

TEST_F(ServerSettingsLibrary, AnswersFromTheServerPrintersDataAndDevmode) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  TM_CONNECTION c = Connect();
  ASSERT_NE(nullptr, c);
  OSVERSIONINFOW os{};
  EXPECT_EQ(0u, x_.TMClientOSType(c, 18, &os));
  EXPECT_EQ(10u, os.dwMajorVersion);
  EXPECT_EQ(2u, os.dwPlatformId);

  DWORD size = 0, flag = 0;
  EXPECT_EQ(0u, x_.TMGetPrinterDataSize(c, 18, "Queue", kKey, "BidiFlag", &size));
  EXPECT_EQ(4u, size);
  EXPECT_EQ(0u, x_.TMGetPrinterData(c, 18, "Queue", kKey, "BidiFlag", size, &flag));
  EXPECT_EQ(1u, flag);
  BYTE small[4];
  EXPECT_EQ(0u, x_.TMGetPrinterDataSize(c, 18, "Queue", kKey, "Other", &size));
  EXPECT_EQ(10u, size);
  // Ten bytes do not fit in four. Printer data reports this as ERROR_MORE_DATA, while a DEVMODE
  // buffer one byte short gets ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), x_.TMGetPrinterData(c, 18, "Queue", kKey, "Other", 4, small));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), x_.TMGetPrinterDataSize(c, 18, "Queue", kKey, "Missing", &size));
  EXPECT_EQ(0u, size);
  EXPECT_NE(0u, x_.TMGetPrinterDataSize(c, 18, "Elsewhere", kKey, "BidiFlag", &size));

  EXPECT_EQ(0u, x_.TMDevmodeSize(c, 18, "Queue", &size));
  ASSERT_EQ(sizeof(DEVMODEW) + 16, size);
  std::vector<BYTE> dm(size);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), x_.TMDevmode(c, 18, "Queue", size - 1, dm.data()));
  EXPECT_EQ(0u, x_.TMDevmode(c, 18, "Queue", size, dm.data()));
  EXPECT_EQ(2, reinterpret_cast<DEVMODEW*>(dm.data())->dmOrientation);

  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
  // c still holds the old value, but a closed connection is refused by later calls, a second
  // disconnect included.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), x_.TMGetPrinterDataSize(c, 18, "Queue", kKey, "BidiFlag", &size));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), x_.TMPrintConfigDisConnect(c, nullptr, 18));
}

TEST_F(ServerSettingsLibrary, ServerTypesOfPrintersWithAndWithoutAServer) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  // Filled beforehand so that the empty name below must come from the call; c starts at 1 for the
  // same reason.
  WCHAR name[kServerPrinterNameBytes / 2] = {u'x'};
  BYTE data[kServerDataBytes] = {1};
  EXPECT_EQ(kServerTypeNone, x_.TMGetServerType(u"Elsewhere", sizeof name, sizeof data, name, data));
  EXPECT_EQ(u"", std::u16string(name));
  TM_CONNECTION c = reinterpret_cast<TM_CONNECTION>(1);
  // The data block comes from a lookup that found no server, so connecting with it fails and c is
  // set to null.
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), x_.TMPrintConfigConnectEx(18, &c, nullptr, data, nullptr));
  EXPECT_EQ(nullptr, c);

  // The scripted type comes back unchanged, also for a bare 5. The last round leaves 5 in force
  // for the calls after the loop.
  for (DWORD type : {kServerTypeSettings, kServerTypeSuppressed, 5u}) {
    ASSERT_TRUE(ScriptServerOfPrinter(u"Office", {.type = type, .server = u"SRV1"}));
    EXPECT_EQ(type, x_.TMGetServerType(u"Office", sizeof name, sizeof data, name, data));
    EXPECT_EQ(u"Office", std::u16string(name));  // the local name when the script names none
  }
  // A short name buffer gets the name cut with its zero.
  EXPECT_EQ(5u, x_.TMGetServerType(u"Office", 6, sizeof data, name, data));
  // Six bytes are three WCHARs: O, f and the zero.
  EXPECT_EQ(u"Of", std::u16string(name));
  // The plain connect call reaches the printer TMGetServerType named last.
  EXPECT_EQ(0u, x_.TMPrintConfigConnect(17, &c, nullptr));
  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 17));
}

TEST_F(ServerSettingsLibrary, TheOtherExportsGiveTheirLeastAnswersAndFailOnRequest) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
  TM_CONNECTION c = Connect();
  DWORD size = 7;
  // A missing file is no error for the size query, which answers 0, but fetching a missing one
  // fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", 1, nullptr, &size));
  EXPECT_EQ(0u, size);  // the server has no such file
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), x_.TMGetDataFile(c, 18, "a", "b", nullptr, nullptr, 10));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), x_.TMRegFileGetData(c, 18, "a", 1, nullptr, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), x_.TMSaveDevmodeClear(u"Office", 18));
  EXPECT_EQ(0u, x_.TMSaveInformationClear(u"Office", 18));
  EXPECT_EQ(0u, x_.TMSetDevmode(18, u"Office", u"C:\\drv\\hlcsui.dll", "DrvConvertDevMode", 0, 0));
  EXPECT_EQ(std::vector<std::string>{"TMSetDevmode 18 Office C:\\drv\\hlcsui.dll DrvConvertDevMode -> 0"},
            CallLogLines(kServerSettingsLibrary, "TMSetDevmode"));

  // Errors are set by export name and reach a connection that is already open;
  // TMGetPrinterDataSize, not named, goes on working.
  ASSERT_TRUE(ScriptServerSettingsErrors({{"TMGetPrinterData", 5}, {"TMPrintConfigDisConnect", 1}}));
  DWORD flag = 0;
  EXPECT_EQ(5u, x_.TMGetPrinterData(c, 18, "Queue", kKey, "BidiFlag", 4, &flag));
  EXPECT_EQ(0u, x_.TMGetPrinterDataSize(c, 18, "Queue", kKey, "BidiFlag", &size));
  EXPECT_EQ(1u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
  // The scripted failure did not close the connection: once the errors are cleared, the same c can
  // be disconnected.
  ASSERT_TRUE(ScriptServerSettingsErrors({}));
  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
}

TEST_F(ServerSettingsLibrary, ServesTheServersFilesToLocalPaths) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  ASSERT_TRUE(ScriptServerFile(u"SRV1", u"%SystemDrive%\\_hlcs\\TV00C171.ini", "[Queue]\r\nBidiFlag=1\r\n"));
  TM_CONNECTION c = Connect();
  DWORD size = 0;
  // Source paths compare without regard to case.
  EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, "%SYSTEMDRIVE%\\_HLCS\\tv00c171.ini", 1, nullptr, &size));
  // 9 bytes for the section line and 12 for the value line, each with its CR and LF.
  EXPECT_EQ(21u, size);
  // The copy below does not make its target folder, so it has to exist first; one already there is
  // fine.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\_hlcs", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  // The same %SystemDrive% means the server's drive in the source and the client's in the target.
  EXPECT_EQ(0u, x_.TMGetDataFile(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", "%SystemDrive%\\_hlcs\\got.ini",
                                 nullptr, nullptr, size));
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/got.ini")), "[Queue]\r\nBidiFlag=1\r\n");
  // A target folder that does not exist is not made.
  EXPECT_NE(0u, x_.TMGetDataFile(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", "C:\\nowhere\\got.ini", nullptr,
                                 nullptr, size));
  // A broken server's sizes.
  ASSERT_TRUE(ScriptServerOfPrinter(u"Office", {.server = u"SRV1", .printer = u"Queue", .nameBytes = "Qu",
                                                .devmodeSize = 9, .fileSize = 3}));
  WCHAR name[kServerPrinterNameBytes / 2];
  // Fills each WCHAR with 0x7a7a, so that characters the call leaves alone can be seen.
  std::memset(name, 'z', sizeof name);
  BYTE data[kServerDataBytes];
  EXPECT_EQ(kServerTypeSettingsDevmode, x_.TMGetServerType(u"Office", sizeof name, sizeof data, name, data));
  // Q is 0x51 and u is 0x75; read as one little-endian WCHAR they give 0x7551.
  EXPECT_EQ(0x7551u, name[0]);  // the raw bytes, no zero added
  EXPECT_EQ(0x7a7au, name[1]);
  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
  TM_CONNECTION again = nullptr;
  ASSERT_EQ(0u, x_.TMPrintConfigConnectEx(18, &again, nullptr, data, nullptr));  // a connection takes the script
  c = again;
  EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", 1, nullptr, &size));
  EXPECT_EQ(3u, size);
  EXPECT_EQ(0u, x_.TMDevmodeSize(c, 18, "Queue", &size));
  EXPECT_EQ(9u, size);
  BYTE small[9];
  EXPECT_EQ(0u, x_.TMDevmode(c, 18, "Queue", sizeof small, small));  // filled to the size asked, never more
  // Scripting no content removes the file, and the open connection sees that at once. The stated
  // size 3 no longer applies: a missing file gives 0.
  ASSERT_TRUE(ScriptServerFile(u"SRV1", u"%SystemDrive%\\_hlcs\\TV00C171.ini", std::nullopt));
  EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", 1, nullptr, &size));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
}

TEST_F(ServerSettingsLibrary, ServesUnscriptedFilesFromTheServersOwnTree) {
  ASSERT_NO_FATAL_FAILURE(Bind());
  // The server's files lie under servers, in a folder with its name in lower case; the top-level c
  // is the client's drive.
  std::filesystem::create_directories(root_.Host("servers/srv1/c/_hlcs"));
  std::filesystem::create_directories(root_.Host("servers/srv1/c/Windows"));
  std::filesystem::create_directories(root_.Host("c/_hlcs"));
  // The contents differ in length, so a size tells which file was found: 12 and 14 for the
  // server's, 6 and 11 for the client's.
  WriteHostFile(root_.Host("servers/srv1/c/_hlcs/TV00C171.ini"), "server drive");
  WriteHostFile(root_.Host("servers/srv1/c/Windows/list.rst"), "server windows");
  WriteHostFile(root_.Host("c/_hlcs/TV00C171.ini"), "client");
  WriteHostFile(root_.Host("c/_hlcs/other.ini"), "client only");
  TM_CONNECTION c = Connect();
  struct Case {
    const char* source;
    DWORD size;
  } cases[] = {
      {"%SystemDrive%\\_hlcs\\TV00C171.ini", 12},
      {"%SYSTEMROOT%\\LIST.RST", 14},
      {"%SystemDrive%\\_hlcs\\other.ini", 0},       // the client's own file is not the server's
      {"C:\\_hlcs\\TV00C171.ini", 0},                // only the server's names for its folders
      {"%SystemDrive%x\\_hlcs\\TV00C171.ini", 0},
  };
  for (const Case& k : cases) {
    DWORD size = 99;
    EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, k.source, 1, nullptr, &size)) << k.source;
    EXPECT_EQ(k.size, size) << k.source;
  }
  EXPECT_EQ(0u, x_.TMGetDataFile(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", "%SystemDrive%\\_hlcs\\got.ini",
                                 nullptr, nullptr, 12));
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/got.ini")), "server drive");  // into the client's tree
  // A scripted file wins over the tree's.
  ASSERT_TRUE(ScriptServerFile(u"SRV1", u"%SystemDrive%\\_hlcs\\TV00C171.ini", "scripted"));
  DWORD size = 0;
  EXPECT_EQ(0u, x_.TMRegFileGetSize(c, 18, "%SystemDrive%\\_hlcs\\TV00C171.ini", 1, nullptr, &size));
  EXPECT_EQ(8u, size);
  EXPECT_EQ(0u, x_.TMPrintConfigDisConnect(c, nullptr, 18));
  EXPECT_STREQ(HlcsCurrentServerTree(), "");
}

TEST_F(ServerSettingsLibrary, TheOlderBuildsFileNameAndTheSwitch) {
  ASSERT_NO_FATAL_FAILURE(Bind(kServerSettingsLibraryFileOld));
  EXPECT_NE(nullptr, Connect());

  ASSERT_TRUE(SetServerSettingsSwitch(1));
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServerSettingsSwitchKey, 0, KEY_READ, &key));
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, kServerSettingsSwitchValue, nullptr, &type,
                                            reinterpret_cast<LPBYTE>(&value), &size));
  EXPECT_EQ(1u, value);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  // Passing no value deletes it. The key stays open, so the second query asks for the same value
  // and must now fail.
  ASSERT_TRUE(SetServerSettingsSwitch(std::nullopt));
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExW(key, kServerSettingsSwitchValue, nullptr, &type,
                                            reinterpret_cast<LPBYTE>(&value), &size));
  RegCloseKey(key);
}

}  // namespace
}  // namespace hlcs::test
