// The spooler's calls into a printer's configuration library, driven with a test driver's library.
#include <filesystem>

#include "hlcs/module_test.h"
#include "hlcs/user_test.h"
#include "internal/sysroot.h"
#include "spooler_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

// Drives the print API's printer UI, capability, job and event calls and checks what reached the
// driver library and what came back. Before each test the fixture installs two drivers and a
// printer on each: one library exports the full set of driver entry points, the other only its own
// properties dialog, so both the driver path and the fallback are exercised. Dialogs are answered
// by a script that must be set before the call that shows them. Results are read from returned
// DEVMODEs, counters the loaded library exports, and files under the temporary root.
constexpr char16_t kPrinter[] = u"Test Printer";
constexpr char16_t kPlain[] = u"Plain Printer";
// The size the test driver reports for its DEVMODE: the public structure, then two DWORDs, its
// magic and its copies. It must stay equal to the driver's own constant of this name.
constexpr LONG kFullSize = sizeof(DEVMODEW) + 8;
// The copies for which the test driver's job check fails for lack of memory.
constexpr short kNoMemoryCopies = 999;

// The printers are added anew for each test, so a test may delete a queue or change its settings
// without putting them back for the next one.
class SpoolerUi : public SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HlcsInitSysRoot());
    HlcsSetUserAgent(nullptr, nullptr);
    AddTestPrinter("testcfg.dll", u"Test Driver", kPrinter);
    AddTestPrinter("plaincfg.dll", u"Plain Driver", kPlain);
  }
  void TearDown() override { HlcsSetUserAgent(nullptr, nullptr); }

  // Puts the library and a data file into the version 3 driver folder, registers the driver, then
  // adds a printer that uses it. The order matters: the driver is registered by bare file names,
  // and the printer refers to the driver by name.
  void AddTestPrinter(const std::string& config, const std::u16string& driver, const std::u16string& printer) {
    std::string dir;
    ASSERT_TRUE(MapPath(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3", dir));
    MakeHostDirs(dir);
    std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/" + config, dir + "/" + config,
                               std::filesystem::copy_options::overwrite_existing);
    WriteHostFile(dir + "/test.dat", "data");
    std::u16string name = driver, env = u"Windows x64", cfg = W(config), data = u"test.dat";
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    // The one library serves as driver and as configuration file; no separate rendering module is
    // needed, as these tests call only configuration entry points.
    di.pDriverPath = cfg.data();
    di.pDataFile = data.data();
    di.pConfigFile = cfg.data();
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0)) << GetLastError();
    std::u16string pname = printer, port = u"FILE:";
    // pDevMode stays null, which is what makes the printer's default settings depend on the
    // driver's DrvConvertDevMode.
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = pname.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr) << GetLastError();
    // The handle from the add is not kept: each test opens the printer itself with the access it
    // wants to try.
    ClosePrinter(h);
  }
  // Returns null when the open fails, so a test can check for a missing printer and still read the
  // cause from GetLastError.
  static HANDLE Open(const char16_t* name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    std::u16string n = name;
    return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
  }
  static void Script(const char* text) {
    char error[128];
    ASSERT_TRUE(HlcsSetUserScript(text, error, sizeof error)) << error;
  }
  // A DEVMODE of the test driver in 8-byte aligned storage.
  struct Buffer {
    // 64 words are 512 bytes, more than the 228 of the test driver's full DEVMODE. They start as
    // zero, so a dmSize of 0 afterwards shows that nothing was written.
    std::vector<uint64_t> store = std::vector<uint64_t>(64, 0);
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(store.data()); }
  };
};

TEST_F(SpoolerUi, APrinterAddedWithoutADevmodeTakesTheDriverDefault) {
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  std::vector<uint64_t> buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD needed) { return GetPrinterW(h, 2, b, n, needed); });
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  ASSERT_NE(pi->pDevMode, nullptr);
  // Horizontal duplex and 8 extra bytes are what the driver's Defaults sets; the add gave neither,
  // so they can only have come from the library.
  EXPECT_EQ(pi->pDevMode->dmDuplex, DMDUP_HORIZONTAL);
  EXPECT_EQ(pi->pDevMode->dmDriverExtra, 8);
  ClosePrinter(h);
  // A library without DrvConvertDevMode leaves the printer without one.
  h = Open(kPlain, PRINTER_ACCESS_USE);
  buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD needed) { return GetPrinterW(h, 2, b, n, needed); });
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode, nullptr);
  ClosePrinter(h);
}

TEST_F(SpoolerUi, DocumentPropertiesWithoutAPromptMergesThroughTheDriver) {
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  std::u16string name = kPrinter;
  // Mode 0 asks only for the size a caller must allocate, private bytes included.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0), kFullSize);
  EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr), kFullSize);
  // The input is allocated to exactly its declared size: nothing beyond it is read.
  std::vector<uint8_t> in(offsetof(DEVMODEW, dmDuplex) + sizeof(short));
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  dmIn->dmSize = WORD(in.size());
  dmIn->dmFields = DM_ORIENTATION;
  dmIn->dmOrientation = DMORIENT_LANDSCAPE;
  Buffer out;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), out.dm(), dmIn, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_LANDSCAPE);
  // The input's dmDuplex is 0, but its dmFields names only the orientation, so the driver's
  // default must survive the merge.
  EXPECT_EQ(out.dm()->dmDuplex, DMDUP_HORIZONTAL);
  // Without a handle the printer is opened by name.
  Buffer again;
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), again.dm(), nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(again.dm()->dmSize, sizeof(DEVMODEW));
  std::u16string nobody = u"Nobody";
  EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, nobody.data(), again.dm(), nullptr, DM_OUT_BUFFER), 0);
  ClosePrinter(h);
}

// Without an input DEVMODE the driver starts from the user's default settings where the user has set them, as an
// application's default DEVMODE does; an input DEVMODE still wins, and without a user default the driver's own holds.
TEST_F(SpoolerUi, DocumentPropertiesWithoutAnInputStartFromTheUsersDefaultSettings) {
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  std::u16string name = kPrinter;
  Buffer user;
  // The user's settings start as a complete DEVMODE from the driver, so dmFields already has
  // DM_ORIENTATION and the landscape value set next is not ignored by Merge.
  ASSERT_EQ(DocumentPropertiesW(nullptr, h, name.data(), user.dm(), nullptr, DM_OUT_BUFFER), IDOK);
  user.dm()->dmOrientation = DMORIENT_LANDSCAPE;
  PRINTER_INFO_9W pi9{user.dm()};
  // Level 9 holds the settings of the current user, apart from the printer's own defaults at level
  // 2.
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&pi9), 0)) << GetLastError();
  Buffer out, prompted, given;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), out.dm(), nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_LANDSCAPE);
  Script("ok\n");
  // DM_IN_BUFFER is not passed, yet the sheet must open on the user's settings; "ok" applies them
  // unchanged, so landscape comes back.
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), prompted.dm(), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(prompted.dm()->dmOrientation, DMORIENT_LANDSCAPE);
  DEVMODEW portrait{};
  portrait.dmSize = sizeof portrait;
  portrait.dmFields = DM_ORIENTATION;
  portrait.dmOrientation = DMORIENT_PORTRAIT;
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), given.dm(), &portrait, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(given.dm()->dmOrientation, DMORIENT_PORTRAIT);
  // A null DEVMODE at level 9 removes the user's settings. The same out buffer held landscape
  // before, so portrait in it shows that the driver's default was written again.
  pi9.pDevMode = nullptr;
  ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&pi9), 0));
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), out.dm(), nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dm()->dmOrientation, DMORIENT_PORTRAIT);
  ClosePrinter(h);
}

TEST_F(SpoolerUi, DocumentPropertiesWithAPromptRunsTheDriversSheet) {
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  std::u16string name = kPrinter;
  Buffer out;
  // Control 10 is the page's duplex box, ticked at the start because the default is horizontal
  // duplex, and 11 is its copies field. Applying the page with the box off gives simplex, and the
  // typed 3 goes into the private part.
  Script("check 10 off\ntype 11 \"3\"\nok\n");
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), out.dm(), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(out.dm()->dmDuplex, DMDUP_SIMPLEX);
  // One DEVMODEW past the start lies the private part: DWORD 0 is the magic, DWORD 1 the copies.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(out.dm() + 1)[1], 3u);  // the copies of the private part
  Buffer untouched;
  Script("check 10 off\ncancel\n");
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, name.data(), untouched.dm(), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
  // The sheet copies its DEVMODE out only once it was applied, so after a cancel the zeroed buffer
  // keeps dmSize 0, although the box had been changed.
  EXPECT_EQ(untouched.dm()->dmSize, 0);
  // Without the host library no sheet can be shown.
  HlcsSetSystemModuleAbsent("compstui.dll", TRUE);
  EXPECT_LT(DocumentPropertiesW(nullptr, h, name.data(), untouched.dm(), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), 0);
  HlcsSetSystemModuleAbsent("compstui.dll", FALSE);
  EXPECT_EQ(untouched.dm()->dmSize, 0);
  ClosePrinter(h);
}

TEST_F(SpoolerUi, PrinterPropertiesTellsTheDriverWhatTheHandleMayDo) {
  // The test holds the library loaded itself, so that the flags the driver recorded in its global
  // can still be read after PrinterProperties returns.
  HMODULE cfg = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\testcfg.dll");
  ASSERT_NE(cfg, nullptr);
  auto flags = reinterpret_cast<WORD (*)()>(GetProcAddress(cfg, "TestcfgLastDeviceFlags"));
  ASSERT_NE(flags, nullptr);
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS), user = Open(kPrinter, PRINTER_ACCESS_USE);
  Script("ok\n");
  EXPECT_TRUE(PrinterProperties(nullptr, admin));
  // The global starts as 0xFFFF, so a 0 proves that the sheet was started and got no restriction.
  EXPECT_EQ(flags(), 0);
  Script("cancel\n");
  // Cancelling still counts as success: the result says that the sheet was shown, not that
  // something was changed.
  EXPECT_TRUE(PrinterProperties(nullptr, user));
  EXPECT_EQ(flags(), DPS_NOPERMISSION);
  ClosePrinter(admin);
  ClosePrinter(user);
  FreeLibrary(cfg);
  // A library without a sheet function shows its own properties, found by name.
  HANDLE plain = Open(kPlain, PRINTER_ACCESS_USE);
  HMODULE pcfg = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\plaincfg.dll");
  auto shown = reinterpret_cast<int (*)()>(GetProcAddress(pcfg, "TestcfgOwnPropertiesShown"));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(PrinterProperties(nullptr, plain));
  // The library's counter goes from 0 to 1, so the call reached its own PrinterProperties exactly
  // once.
  EXPECT_EQ(shown(), 1);
  FreeLibrary(pcfg);
  ClosePrinter(plain);
  EXPECT_FALSE(PrinterProperties(nullptr, nullptr));
}

TEST_F(SpoolerUi, DeviceCapabilitiesAsksTheDriver) {
  WORD papers[4] = {};
  // Without an output buffer the driver only returns the number of papers; the next call returns
  // the same 2 and fills the first two of the four entries.
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, u"FILE:", DC_PAPERS, nullptr, nullptr), 2);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, u"FILE:", DC_PAPERS, reinterpret_cast<LPWSTR>(papers), nullptr), 2);
  EXPECT_EQ(papers[0], DMPAPER_A4);
  EXPECT_EQ(papers[1], DMPAPER_LETTER);
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_EXTRA, nullptr, nullptr), 8);
  // The driver does not know this capability and answers GDI_ERROR, 0xFFFFFFFF, which read as a
  // signed result is -1.
  EXPECT_EQ(DeviceCapabilitiesW(kPrinter, nullptr, DC_NUP, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", nullptr, DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(kPlain, nullptr, DC_PAPERS, nullptr, nullptr), -1);  // no entry point
}

// Before a finished job goes to the port the driver checks its DEVMODE (the handle's): a job it refuses stays in
// the queue, held, with what the driver wrote into its DEVMODE; the port is untouched. A check that memory failed in
// refuses nothing: the job fails with that cause and leaves the queue, the port untouched.
TEST_F(SpoolerUi, TheDriverChecksAFinishedJobBeforeItReachesThePort) {
  // Prints five bytes to the output file with a handle whose default DEVMODE carries the
  // orientation and copies, and returns the job's id. The driver's check runs within
  // EndDocPrinter, so opening and writing succeed in all cases.
  auto print = [&](short orientation, const char16_t* output, short copies = 1) -> DWORD {
    Buffer dm;
    dm.dm()->dmSize = sizeof(DEVMODEW);
    dm.dm()->dmFields = DM_ORIENTATION | DM_COPIES;
    dm.dm()->dmOrientation = orientation;
    dm.dm()->dmCopies = copies;
    PRINTER_DEFAULTSW d{nullptr, dm.dm(), PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    std::u16string n = kPrinter, doc = u"Checked job", out = output;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, &d));
    DOC_INFO_1W di{doc.data(), out.data(), nullptr};
    DWORD job = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(h, const_cast<char*>("bytes"), 5, &written));
    const bool ended = EndDocPrinter(h);
    // Only the memory case fails here; a held job still ends with success. The driver clears the
    // last error before it refuses, so ERROR_NOT_ENOUGH_MEMORY cannot be an error it left behind.
    EXPECT_EQ(ended ? ERROR_SUCCESS : GetLastError(), copies == kNoMemoryCopies ? ERROR_NOT_ENOUGH_MEMORY : 0u);
    ClosePrinter(h);
    return job;
  };
  std::string failed;
  ASSERT_TRUE(MapPath(u"C:\\Out\\failed.prn", failed));
  const DWORD noMemory = print(DMORIENT_PORTRAIT, u"C:\\Out\\failed.prn", kNoMemoryCopies);
  EXPECT_FALSE(std::filesystem::exists(failed));
  HANDLE queue = Open(kPrinter, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  // With no buffer this call fails for an existing job too, but then with
  // ERROR_INSUFFICIENT_BUFFER; the error code is what tells that the job is gone.
  EXPECT_FALSE(GetJobW(queue, noMemory, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));  // no such job
  ClosePrinter(queue);
  std::string held, printed;
  ASSERT_TRUE(MapPath(u"C:\\Out\\held.prn", held));
  ASSERT_TRUE(MapPath(u"C:\\Out\\printed.prn", printed));
  std::filesystem::create_directories(held.substr(0, held.rfind('/')));
  DWORD job = print(DMORIENT_PORTRAIT, u"C:\\Out\\printed.prn");
  EXPECT_EQ(ReadHostFile(printed), "bytes");
  // Same document, other orientation: the driver returns FALSE for landscape, so this job is held
  // where the portrait one was printed.
  job = print(DMORIENT_LANDSCAPE, u"C:\\Out\\held.prn");
  EXPECT_FALSE(std::filesystem::exists(held));
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  std::vector<uint64_t> buf =
      TwoCall([&](LPBYTE b, DWORD n, LPDWORD needed) { return GetJobW(h, job, 2, b, n, needed); });
  ASSERT_FALSE(buf.empty());
  const auto* info = reinterpret_cast<const JOB_INFO_2W*>(buf.data());
  EXPECT_EQ(info->Status, DWORD(JOB_STATUS_BLOCKED_DEVQ));
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  // The driver writes the form name before it decides, so finding it in the queued job shows that
  // the changed DEVMODE was kept, not the one the handle was opened with.
  EXPECT_EQ(std::u16string(info->pDevMode->dmFormName), u"Checked");
  ClosePrinter(h);
}

// The spooler's work on a printer of an emulated server runs in that server's own tree, with the driver installed
// there; a connection's work stays in this machine's tree. Whatever the driver answers, the thread maps back. A printer
// whose set-up the driver failed is none: the add fails with the driver's error.
TEST_F(SpoolerUi, AServerPrintersEventsRunInTheServersTreeAndTheMappingComesBack) {
  // Reads the mark a driver event left in the given tree. The file is plain UTF-16 without a byte
  // order mark, hence half as many characters as bytes; PRINTER_EVENT_INITIALIZE, 3, is read from
  // event-3.txt. An empty result stands for no mark.
  const auto mark = [&](const std::string& tree, int event) {
    std::string bytes = ReadHostFile(root_.Host(tree + "event-" + std::to_string(event) + ".txt"));
    return U8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
  };
  std::u16string server = u"\\\\TS", port = u"FILE:", driver = u"Test Driver";
  // The driver fails the event for names that end in "Fail", but only after writing its mark, so
  // the check of the mark below holds for both queues.
  for (std::u16string queue : {u"Queue", u"QueueFail"}) {
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = queue.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    HANDLE h = AddPrinterW(server.data(), 2, reinterpret_cast<LPBYTE>(&pi));
    if (queue == u"QueueFail") {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
      EXPECT_EQ(Open((u"\\\\TS\\" + queue).c_str(), PRINTER_ACCESS_USE), nullptr);
    } else {
      ASSERT_NE(h, nullptr) << GetLastError();
      ClosePrinter(h);
    }
    EXPECT_EQ(mark("servers/ts/c/", PRINTER_EVENT_INITIALIZE), "\\\\TS\\" + U8(queue));
    std::string host;
    ASSERT_TRUE(MapPath(u"C:\\x", host));
    EXPECT_EQ(host, root_.Host("c/x")) << U8(queue);
  }
  // The fixture wrote this file only to this machine's tree, so its presence here shows that
  // adding the server's printer installed the driver there.
  EXPECT_EQ(ReadHostFile(root_.Host("servers/ts/c/Windows/System32/spool/drivers/x64/3/test.dat")), "data");
  // The plain printer was added later but did not overwrite this mark, as its library has no event
  // entry point.
  EXPECT_EQ(mark("c/", PRINTER_EVENT_INITIALIZE), "Test Printer");  // this machine's own printer
  // The server printer's default DEVMODE came from its driver as well.
  HANDLE h = Open(u"\\\\TS\\Queue", PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  std::vector<uint64_t> buf = TwoCall([&](LPBYTE b, DWORD n, LPDWORD needed) { return GetPrinterW(h, 2, b, n, needed); });
  EXPECT_NE(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode, nullptr);
  ClosePrinter(h);

  std::u16string unc = u"\\\\TS\\Queue";
  ASSERT_TRUE(AddPrinterConnectionW(unc.data())) << GetLastError();
  EXPECT_EQ(mark("c/", PRINTER_EVENT_ADD_CONNECTION), "\\\\TS\\Queue");
  // The driver is told of the connection in this machine's tree only, even though the queue itself
  // belongs to the server.
  EXPECT_EQ(mark("servers/ts/c/", PRINTER_EVENT_ADD_CONNECTION), "");
  ASSERT_TRUE(DeletePrinterConnectionW(unc.data()));
  EXPECT_EQ(mark("c/", PRINTER_EVENT_DELETE_CONNECTION), "\\\\TS\\Queue");

  h = Open(u"\\\\TS\\Queue", PRINTER_ALL_ACCESS);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(DeletePrinter(h));
  ClosePrinter(h);
  // Deleting the queue itself is the server's work again, so the mark is in its tree and, as
  // checked next, not in this machine's.
  EXPECT_EQ(mark("servers/ts/c/", PRINTER_EVENT_DELETE), "\\\\TS\\Queue");
  EXPECT_EQ(mark("c/", PRINTER_EVENT_DELETE), "");
  std::string host;
  ASSERT_TRUE(MapPath(u"C:\\x", host));
  EXPECT_EQ(host, root_.Host("c/x"));
}

TEST_F(SpoolerUi, AServerThatCannotTakeTheDriverGetsNoPrinter) {
  std::filesystem::create_directories(root_.Host("servers/ts/c/Windows/System32/spool/drivers/x64"));
  // A plain file takes the place of the version 3 folder, so the driver's files cannot be copied
  // into the server's tree and the add has to fail before any printer exists.
  WriteHostFile(root_.Host("servers/ts/c/Windows/System32/spool/drivers/x64/3"), "a file, not the driver folder");
  std::u16string server = u"\\\\TS", queue = u"Queue", port = u"FILE:", driver = u"Test Driver";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = queue.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  EXPECT_EQ(AddPrinterW(server.data(), 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(Open(u"\\\\TS\\Queue", PRINTER_ACCESS_USE), nullptr);
  std::string host;
  // The failure comes while work for the server is under way, so the return to this machine's tree
  // is checked on this path too.
  ASSERT_TRUE(MapPath(u"C:\\x", host));
  EXPECT_EQ(host, root_.Host("c/x"));
}

}  // namespace
}  // namespace hlcs::test
