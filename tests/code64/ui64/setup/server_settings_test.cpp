// The print server's settings library: names and paths, server types, the server's DEVMODE and file transfers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

// RemoveInvalidNameChars drops the characters it rejects and closes the gaps, so a:b|<c>*"/ ends
// as a:bc. A name of 16 characters fills the capacity of 16 passed here: the answer is 0 and the
// name stays as it was, although each of its characters is invalid.
TEST(ServerNames, InvalidCharactersAndPlainFileNames) {
  struct Case {
    std::u16string name;
    int cleaned;
    std::u16string after;
  };
  for (const Case& c : std::vector<Case>{{u"Office", 1, u"Office"},
                                         {u"\\\\SRV\\Queue?", 1, u"SRVQueue"},
                                         {u"a:b|<c>*\"/", 1, u"a:bc"},  // ':' is no invalid character
                                         {std::u16string(16, u'?'), 0, std::u16string(16, u'?')}}) {
    // One unit more than the capacity passed below, so the 16-character name still ends in a zero
    // when the buffer is read back as a string.
    char16_t buffer[17] = {};
    std::memcpy(buffer, c.name.data(), c.name.size() * 2);
    EXPECT_EQ(RemoveInvalidNameChars(buffer, 16), c.cleaned) << U8(c.name);
    EXPECT_EQ(std::u16string(buffer), c.after);
  }
  // Stricter than the cleaning above: the colon that may stay in a printer name is refused in a
  // file name, and so is a control character. Leading dots alone do no harm, so ..rsd passes while
  // .. does not.
  for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"C:x", u"a\\b", u"x\x01", u"a?"})
    EXPECT_EQ(IsPlainFileName(bad), 0) << U8(bad);
  for (const char16_t* good : {u"draft.rsd", u"..rsd", u"a b.ini"}) EXPECT_EQ(IsPlainFileName(good), 1);

  char16_t out[260] = {};
  // The variable's name matches whatever its case. A path without the variable gives 0, so that
  // answer does not mean the path is malformed.
  ASSERT_EQ(ResolveSystemDrivePath(u"%systemDRIVE%\\_hlcs\\a.ini", out, 260), 1);
  EXPECT_EQ(std::u16string(out), u"C:\\_hlcs\\a.ini");
  EXPECT_EQ(ResolveSystemDrivePath(u"C:\\_hlcs\\a.ini", out, 260), 0);
}

TEST_F(ServerPrinterTest, TheLibraryIsUsedOnlyInPerUserModeWithItsSwitch) {
  EXPECT_EQ(IsServerDownloadEnabled(s_), 1);
  EXPECT_EQ(IsServerDownloadEnabledDirect(printer_), 1);
  ASSERT_TRUE(SetServerSettingsSwitch(2));
  EXPECT_EQ(IsServerDownloadEnabled(s_), 0);
  ASSERT_TRUE(SetServerSettingsSwitch(1));
  HlcsSetMachineValue("terminal_server", "0");
  EXPECT_EQ(IsServerDownloadEnabledDirect(printer_), 0);
  core::ForgetPlatformAnswers();  // the session form keeps the process's first answer
  EXPECT_EQ(IsServerDownloadEnabled(s_), 0);
  // Per-user mode and the switch are both on again, so the refusals below come from the library
  // file being gone.
  HlcsSetMachineValue("terminal_server", "1");
  core::ForgetPlatformAnswers();
  ASSERT_TRUE(RemoveSystemLibrary(kServerSettingsLibraryFile));
  EXPECT_EQ(IsServerLibraryEnabledDirect(), 0);
  // A starting value other than 0, so the 0 expected at the end shows that the type is cleared on
  // failure and not left stale.
  uint8_t type = 9;
  EXPECT_EQ(GetServerTypeOfPrinter(printer_, kPrinter, &type), 0);
  std::vector<uint8_t> block(1236);
  EXPECT_EQ(DownloadServerDevmodeBlock(s_, block.data(), &type), 0);
  EXPECT_EQ(type, 0);
}

// Per server type: the saved-information request, the raw type and the server's DEVMODE (type 18 only).
TEST_F(ServerPrinterTest, ServerTypes) {
  struct Case {
    DWORD type;
    int cleared;
    bool clearCalled;
    int devmode;
  };
  // Type 19 shows that the result does not tell whether the library was called: its clear function
  // runs, yet the answer is 0. Type 5 gives 0 without that call.
  for (const Case& c : {Case{17, 1, true, 0}, Case{18, 1, true, 1}, Case{19, 0, true, 0}, Case{5, 0, false, 0}}) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(Serve(c.type));
    // Starts the log afresh for each type; otherwise the clear call of type 17 would be counted
    // again for type 18.
    ASSERT_TRUE(StartCallLog(kServerSettingsLibrary));
    EXPECT_EQ(ClearServerSavedInformation(s_), c.cleared);
    EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMSaveInformationClear").size(), c.clearCalled ? 1u : 0u);
    uint8_t type = 0;
    EXPECT_EQ(GetServerTypeOfPrinter(printer_, kPrinter, &type), 1);
    EXPECT_EQ(type, c.type);  // 19 is not mapped here
    std::vector<uint8_t> block(1236);
    // Reset so that the type checked below comes from the download and not from the request before
    // it.
    type = 0;
    EXPECT_EQ(DownloadServerDevmodeBlock(s_, block.data(), &type), c.devmode);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(block[0], c.devmode ? 'Q' : 0);
  }
}

TEST_F(ServerPrinterTest, AServerDevmodeOfAnotherSizeIsNotTakenAndTheConnectionIsClosed) {
  // One byte short of the 1236 that the block holds. The size is compared before the transfer, so
  // the block keeps its zeros.
  ASSERT_TRUE(ScriptServerOfPrinter(kPrinter, {.server = kServer, .printer = kQueue, .devmodeSize = 1235}));
  std::vector<uint8_t> block(1236);
  uint8_t type = 0;
  EXPECT_EQ(DownloadServerDevmodeBlock(s_, block.data(), &type), 0);
  EXPECT_EQ(block[0], 0);
  // The space after the name keeps the TMDevmodeSize lines, which are expected in the log, from
  // matching.
  EXPECT_TRUE(CallLogLines(kServerSettingsLibrary, "TMDevmode ").empty());
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), 1u);
  // A failing size request: still disconnected.
  ASSERT_TRUE(Serve(18));
  ASSERT_TRUE(ScriptServerSettingsErrors({{"TMDevmodeSize", 5}}));
  EXPECT_EQ(DownloadServerDevmodeBlock(s_, block.data(), &type), 0);
  // The log runs on from the first download, so 2 means one disconnect for each attempt.
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), 2u);
}

TEST_F(ServerPrinterTest, FileTransfers) {
  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  // An ASSERT inside the helper leaves only the helper; the wrapper ends the test too, before an
  // unconnected library is used.
  ASSERT_NO_FATAL_FAILURE(ConnectToServer(lib));
  ASSERT_EQ(lib->x.TMClientOSType(lib->connection, 18, &lib->serverOs), 0u);
  // The file table's row lands in the server download folder; a server without it gives an empty file.
  ASSERT_EQ(DownloadServerFileTable(lib, s_), 1);
  char16_t folder[260] = {};
  ASSERT_EQ(GetServerDownloadFolder(s_, folder, 260), 1);
  const std::u16string bidi = std::u16string(folder) + u"\\TV00C171.ini";
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/hlcs/TV00C171.ini")), "[Queue]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  // Without a script the file would come from the server's own tree, and no queue was set up
  // there, so the server has no such file.
  ASSERT_TRUE(ScriptServerFile(kServer, kBidiSource, std::nullopt));
  ASSERT_EQ(DownloadServerFileTable(lib, s_), 1);
  EXPECT_TRUE(Exists(bidi));
  // The row fetched earlier is replaced by an empty file, so settings the server no longer has do
  // not linger.
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/hlcs/TV00C171.ini")), "");
  // Another file the server does not have: no transfer, no file, and no failure.
  EXPECT_EQ(DownloadServerFile(lib, u"%SystemDrive%\\_hlcs\\x.ini", u"%SystemDrive%\\_hlcs\\hlcs\\x.ini", u"x.ini"), 1);
  EXPECT_FALSE(Exists(std::u16string(folder) + u"\\x.ini"));
  // A name that is no plain file name is never transferred.
  for (const char16_t* name : {u"..", u"a/b.rsd", u"C:b.rsd", u""})
    EXPECT_EQ(DownloadServerFile(lib, kPresetSource, u"%SystemDrive%\\_hlcs\\hlcs\\y", name), 0) << U8(name);
  // The preset source on D: does exist on the server, so an empty list shows the names were
  // refused before a transfer was asked for.
  EXPECT_TRUE(CallLogLines(kServerSettingsLibrary, "TMGetDataFile D:").empty());
  ASSERT_EQ(lib->x.TMPrintConfigDisConnect(lib->connection, lib->connectionData, 18), 0u);
}

TEST_F(ServerPrinterTest, AnUnscriptedFileIsWhatTheServersOwnSetUpWroteInItsTree) {
  // The server's printer, set up by the server's spooler in the server's tree.
  ASSERT_TRUE(hlcs::test::AddServerQueue(u"\\\\SRV", kQueue)) << GetLastError();
  const std::string onServer = ReadHostFile(root_.Host("servers/srv/c/_hlcs/TV15D170.ini"));
  // Guards the comparison at the end: if the set-up had written nothing, two empty strings would
  // match.
  ASSERT_NE(onServer.find("[PrinterInformation]"), std::string::npos);
  // Takes away the INI scripted by the fixture, which would otherwise be served in place of the
  // one in the tree.
  ASSERT_TRUE(ScriptServerFile(kServer, kIniSource, std::nullopt));

  ServerSession session;
  ServerSettingsLibrary* lib = session.get();
  ASSERT_NO_FATAL_FAILURE(ConnectToServer(lib));
  ASSERT_EQ(DownloadServerFileTable(lib, s_), 1);  // makes the download folder
  ASSERT_EQ(DownloadServerFile(lib, kIniSource, u"%SystemDrive%\\_hlcs\\hlcs\\srv.ini", u"srv.ini"), 1);
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/hlcs/srv.ini")), onServer);
  ASSERT_EQ(lib->x.TMPrintConfigDisConnect(lib->connection, lib->connectionData, 18), 0u);
}

TEST_F(ServerPrinterTest, TheOlderBuildsDownloadTakesTheFileTableAndTheDeviceSettings) {
  ASSERT_TRUE(Serve(kServerTypeSettings));
  EXPECT_EQ(DownloadServerSettings(s_), 1);
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigConnect 17").size(), 1u);
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigDisConnect").size(), 1u);
  EXPECT_EQ(ReadHostFile(root_.Host("c/_hlcs/hlcs/TV00C171.ini")), "[Queue]\r\nBidiFlag=1\r\nBidiFunc=3\r\n");
  // The log is not restarted, so the connect count of 1 below is still the one from the first
  // download.
  ASSERT_TRUE(Serve(kServerTypeSuppressed));
  EXPECT_EQ(DownloadServerSettings(s_), 0);
  EXPECT_EQ(CallLogLines(kServerSettingsLibrary, "TMPrintConfigConnect 17").size(), 1u);  // stopped before it
}

TEST_F(ServerPrinterTest, APrinterNameThatFillsTheCapacityNamesNoDownloadFolder) {
  char16_t name[260];
  for (char16_t& c : name) c = u'?';
  EXPECT_EQ(RemoveInvalidNameChars(name, 260), 0);
  // Only the first character is checked because the full array has no terminator to read it as a
  // string.
  EXPECT_EQ(name[0], u'?');
  // The ordinary printer name does give a folder, so the refusals below are due to the long name.
  EXPECT_NE(DownloadFolder(), u"");
  // The session's name as long as a name can be: cleaning it is refused, so no folder is formed or made.
  std::u16string longName(260, u'a');
  // A backslash is a character the cleaning removes, so this name really needs it and could not
  // pass unchanged.
  longName[3] = u'\\';
  core::PrinterNameLoan loan(s_, longName.c_str());
  // The loan must keep all 260 characters; a name cut shorter would fit the capacity and the
  // refusal would not be reached.
  ASSERT_EQ(std::u16string(core::GetPrinterName(s_)).size(), 260u);
  char16_t folder[260] = {};
  EXPECT_EQ(GetPrinterDownloadFolder(s_, folder, 260), 0);
  EXPECT_EQ(CreatePrinterDownloadFolder(s_), 0);
}

}  // namespace
}  // namespace hlcs::test
