// Jobs printed through the graphics engine and hlcsgr: the job stream at the port, the output channel's calls,
// the faults of the output library and the filter plug-ins, and texts that try to leave their PJL line.
#include <cstring>

#include "escape_texts.h"
#include "gr64_fixture.h"
#include "hlcs/debug_output.h"
#include "record/access.h"
#include "record/record.h"
#include "session/session_open.h"

namespace hlcs::test {
namespace {

// The job header the sample model writes for its default settings.
const char kJobHeader[] =
    "record 0xf3 job-header offset=0 length=1327\n"
    "  text \"\\x1b%-12345X@PJL\\r\\n\"\n"
    "  text \"@PJL SET JOBTYPE = NORMAL\\r\\n\"\n"
    "  text \"@PJL SET QTY = 1\\r\\n\"\n"
    "  text \"@PJL SET COLLATE = ON\\r\\n\"\n"
    "  text \"@PJL SET COLLATEMODE = STANDARD\\r\\n\"\n"
    "  text \"@PJL SET PAPER = A4\\r\\n\"\n"
    "  text \"@PJL SET ORIENTATION = PORTRAIT\\r\\n\"\n"
    "  text \"@PJL SET SCALING = OFF\\r\\n\"\n"
    "  text \"@PJL SET MEDIASOURCE = AUTO\\r\\n\"\n"
    "  text \"@PJL SET MEDIATYPE = PLAIN\\r\\n\"\n"
    "  text \"@PJL SET OUTBIN = DEFAULT\\r\\n\"\n"
    "  text \"@PJL SET DUPLEX = OFF\\r\\n\"\n"
    "  text \"@PJL SET NUP = 1\\r\\n\"\n"
    "  text \"@PJL SET COVER = OFF\\r\\n\"\n"
    "  text \"@PJL SET SLIPSHEET = OFF\\r\\n\"\n"
    "  text \"@PJL SET BACKCOVER = OFF\\r\\n\"\n"
    "  text \"@PJL SET STAMP = OFF\\r\\n\"\n"
    "  text \"@PJL SET RESOLUTION = 600\\r\\n\"\n"
    "  text \"@PJL SET PRINTQUALITY = FAST\\r\\n\"\n"
    "  text \"@PJL SET PRINTMODE = STANDARD\\r\\n\"\n"
    "  text \"@PJL SET TRUETYPE = AUTO\\r\\n\"\n"
    "  text \"@PJL SET ECONOMODE = OFF\\r\\n\"\n"
    "  text \"@PJL SET RENDERMODE = COLOR\\r\\n\"\n"
    "  text \"@PJL SET STAPLE = OFF\\r\\n\"\n"
    "  text \"@PJL SET PUNCH = OFF\\r\\n\"\n"
    "  text \"@PJL SET PRINTAREA = STANDARD\\r\\n\"\n"
    "  text \"@PJL SET FACEDOWN = OFF\\r\\n\"\n"
    "  text \"@PJL SET PAGEORDER = OFF\\r\\n\"\n"
    "  text \"@PJL SET SKIPBLANKPAGES = OFF\\r\\n\"\n"
    "  text \"@PJL SET DATE = \\\"2026/03/07\\\" \\r\\n\"\n"
    "  text \"@PJL SET TIME = \\\"09:05:04\\\"\\r\\n\"\n"
    "  text \"@PJL SET HLCSDRIVERNAME = \\\"HLCS TV15C170\\\" \\r\\n\"\n"
    "  text \"@PJL SET HLCSPRINTERNAME = \\\"Office HLCS 1\\\"\\r\\n\"\n"
    "  text \"@PJL SET MARGINFRONT = 0\\r\\n\"\n"
    "  text \"@PJL SET MARGINBACK = 0\\r\\n\"\n"
    "  text \"@PJL SET SHIFTX = 0\\r\\n\"\n"
    "  text \"@PJL SET SHIFTY = 0\\r\\n\"\n"
    "  text \"@PJL SET HLCSINIFILE = \\\"C:\\\\_hlcs\\\\TV15D170.ini\\\"\\r\\n\"\n"
    "  text \"@PJL SET HLCSLOGFILE = \\\"hlcsgr.log\\\"\\r\\n\"\n"
    "  text \"@PJL SET HLCSLOGDLL = \\\"hlcsgr.DLL\\\"\\r\\n\"\n"
    "  text \"@PJL SET HLCSDRIVERDIR = \\\"C:\\\\Windows\\\\System32\\\\spool\\\\drivers\\\\x64\\\\3\\\\\\\"\\r\\n\"\n"
    "  text \"@PJL SET CHAPTER = OFF\\r\\n\"\n"
    "  text \"@PJL SET HFPAGEFORM = \\\"Page\\\"\\r\\n\"\n"
    "  text \"@PJL SET DEVFONTID = \\\"1+Roman10/2+Sans12/3+Mono10/4+Symbol/5+Dingbats\\\" \\r\\n\"\n"
    "  text \"@PJL ENTER LANGUAGE = HLCS\\r\\n\"\n";

using JobTest = GrTest;

// Page 2 repeats the whole pen, pattern, mix and colour state of page 1 though the drawing is the
// same, so state sent on one page must not count as known on the next. The job header and job name
// stand once, before page 1.
TEST_F(JobTest, AJobCarriesItsHeaderOnceAndEachPageFramedByItsRecords) {
  // A rectangle with the default pen and brush: one stroke-and-fill path a page, with full state.
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr) << GetLastError();
  // The rectangle is drawn to (500,400) but its path ends at (499,399), because GDI leaves out the
  // right and bottom edges. Those are the bounds and line ends expected below.
  ASSERT_GT(Print(dc, 2, u"Report", [](HDC d) { Rectangle(d, 100, 100, 500, 400); }), 0) << GetLastError();
  DeleteDC(dc);
  // Each record starts 8 bytes past the end of the one before: the header is 1327 bytes at 0, so
  // the job name is at 1335; its 29 bytes put the page header at 1335 + 29 + 8 = 1372. A header
  // text that grows by one byte moves every later offset by one. The summary's 10 records are the
  // header, the name and four for each of two pages.
  EXPECT_EQ(PortDump(), std::string(kJobHeader) +
                            "record 0xf3 job-name offset=1335 length=29\n"
                            "  text \"@PJL SET JOBNAME = \\\"Report\\\"\\r\\n\"\n"
                            "page 1\n"
                            "record 0xf4 page-header offset=1372 length=0\n"
                            "record 0xf0 empty-page offset=1380 length=0\n"
                            "record 0xf5 commands offset=1388 length=152\n"
                            "record 0xf1 page-trailer offset=1548 length=0\n"
                            "  commands of page 1 (152 bytes)\n"
                            "    0x60 page-start width=4724 height=6780 resolution=600x600\n"
                            "    0x33 pen unit=1 width=1 pattern=0xffffffff\n"
                            "    0x34 dash-phase 0\n"
                            "    0x35 cap 0\n"
                            "    0x36 join 0 miter=2560\n"
                            "    0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
                            "    0x32 background 2\n"
                            "    0x31 rop3 0xcc\n"
                            "    0x30 colour flags=0x19 fore=ffffff back=ffffff third=000000\n"
                            "    0x12 path mode=3 closed bounds=(100,100,499,399) estimate=12\n"
                            "      subpath start=(100,100) segments=3\n"
                            "        line (499,100)\n"
                            "        line (499,399)\n"
                            "        line (100,399)\n"
                            "    0x61 page-end\n"
                            "page 2\n"
                            "record 0xf4 page-header offset=1556 length=0\n"
                            "record 0xf0 empty-page offset=1564 length=0\n"
                            "record 0xf5 commands offset=1572 length=152\n"
                            "record 0xf1 page-trailer offset=1732 length=0\n"
                            "  commands of page 2 (152 bytes)\n"
                            "    0x60 page-start width=4724 height=6780 resolution=600x600\n"
                            "    0x33 pen unit=1 width=1 pattern=0xffffffff\n"
                            "    0x34 dash-phase 0\n"
                            "    0x35 cap 0\n"
                            "    0x36 join 0 miter=2560\n"
                            "    0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
                            "    0x32 background 2\n"
                            "    0x31 rop3 0xcc\n"
                            "    0x30 colour flags=0x19 fore=ffffff back=ffffff third=000000\n"
                            "    0x12 path mode=3 closed bounds=(100,100,499,399) estimate=12\n"
                            "      subpath start=(100,100) segments=3\n"
                            "        line (499,100)\n"
                            "        line (499,399)\n"
                            "        line (100,399)\n"
                            "    0x61 page-end\n"
                            "summary records=10 pages=2 commands=30 jobname=yes notification=no\n");
  // The channel: started for the job, told of each page before the page's last commands go out, then ended,
  // closed and its library freed.
  EXPECT_EQ(OutputCalls(), (std::vector<std::string>{"StartDocEx", "StartPage", "EndPage", "StartPage", "EndPage",
                                                     "EndDoc", "Close"}));
  // The raw log is read here because the list of calls compared above has no Write lines. The size
  // check comes first, as the index below counts back from an unsigned size and would wrap on a
  // shorter log.
  std::vector<std::string> log = LinesOf(OutputLog());
  ASSERT_GE(log.size(), 3u);
  // The last two lines are EndDoc and Close, so the third from the end must be a Write that
  // follows the second page's EndPage.
  EXPECT_EQ(log[log.size() - 3].compare(0, 6, "Write "), 0) << "the trailer goes out after the page's end";
  EXPECT_EQ(GetModuleHandleW(u"TV15C124.DLL"), output_) << "freed by the job, held by the test";
}

// The default for this text is Page, as the expected job header shows, so finding the sent text
// proves that the escape reached the header. It also shows that the header is not settled at the
// document's start: a text sent after StartJob still gets into it.
TEST_F(JobTest, ThePageNumberFormGoesOutInTheTextTheUserInterfaceSent) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr) << GetLastError();
  // The table is first initialised as a whole and then only row 0 is overwritten, so the other
  // rows keep what the initialisation gives them.
  core::EscapeTextTable table{};
  core::InitEscapeTextTable(table);
  const char16_t text[] = u"Seite \"1\"";  // a quote inside turns single, as in every PJL text
  // The size of the array counts the terminating null, so the copy ends the text in the row
  // whatever stood there before.
  std::memcpy(table.rows[0].text, text, sizeof text);
  // Sent after the document's start (where the user interface's own table arrives), before the first page.
  ASSERT_GT(StartJob(dc), 0) << GetLastError();
  // The escape takes the whole table as its input, with its full size, even though just one row
  // differs. It has to come before StartPage, since the header goes out with the first page.
  ASSERT_EQ(ExtEscape(dc, 122, sizeof table, reinterpret_cast<LPCSTR>(&table), 0, nullptr), 1);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The texts sent by escape are put back here, as other tests in this process expect the header's
  // default Page.
  gr::ResetEscapeTextTable();
  EXPECT_NE(PortDump().find("  text \"@PJL SET HFPAGEFORM = \\\"Seite '1'\\\"\\r\\n\"\n"), std::string::npos)
      << PortDump();
}

// The printable width is the physical width less the offset on both sides: 4960 - 2 * 118 = 4724.
// The same 4724 by 6780 is what the page-start command carries in the job stream, so a change in
// one has to show in the other.
TEST_F(JobTest, ThePagesDeviceSizeIsThePrintableArea) {
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4724);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 6780);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 118);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4960);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  DeleteDC(dc);
}

// Faults of the output library: the document does not start, or its pages fail; the job is dropped, the port
// keeps what it had and the cause is the last error.
TEST_F(JobTest, AnOutputLibraryThatCannotTakeTheJobFailsItWithItsCause) {
  // Each case uses either a scripted fault or a changed file, not both. A null replaceWith leaves
  // the library where it is, an empty one removes it, and a name puts that test module in its
  // place.
  struct Case {
    const char* what;
    const char* fault;  // the stand-in's scripted fault, or none
    const char* replaceWith;  // a file put in the library's place: "" removes it
    DWORD error;
  } cases[] = {
      {"missing", nullptr, "", ERROR_MOD_NOT_FOUND},
      {"refuses its load", "load", nullptr, ERROR_DLL_INIT_FAILED},
      {"gives no channel", "start", nullptr, ERROR_OPEN_FAILED},
      {"has no spool functions", nullptr, "RECGR.DLL", ERROR_PROC_NOT_FOUND},
  };
  // The test's own hold on the library has to go first. While a module of that name stays loaded,
  // loading it again gives the loaded module, and neither the load fault nor the changed file
  // would be met.
  FreeLibrary(output_);
  output_ = nullptr;
  // The copy is made before the loop changes anything, and every case is undone from it.
  std::string library = DriverDirHost() + "/TV15C124.DLL", saved = library + ".saved";
  std::filesystem::copy_file(library, saved);
  for (const auto& c : cases) {
    // The port gets known content before each job, so that finding it unchanged afterwards shows
    // that the failed job wrote nothing there.
    WriteHostFile(PortHost(), "earlier job\n");
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, c.fault);
    if (c.replaceWith) {
      // The old file is removed before the other one is copied, because copy_file without an
      // overwrite option fails on a target that exists.
      std::filesystem::remove(library);
      if (*c.replaceWith)
        std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/" + c.replaceWith, library);
    }
    // Creating the DC succeeds in all four cases, even with the library missing. The fault comes
    // to light only when the document starts.
    HDC dc = Dc();
    ASSERT_NE(dc, nullptr) << c.what;
    EXPECT_EQ(StartJob(dc), SP_ERROR) << c.what;
    // The error is read before DeleteDC, as later calls may change the thread's last error.
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    DeleteDC(dc);
    EXPECT_EQ(ReadHostFile(PortHost()), "earlier job\n") << c.what;
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, nullptr);
    // Overwriting is allowed here because the target differs by case: the scripted faults left the
    // library in place, one case removed it and one put another module there.
    std::filesystem::copy_file(saved, library, std::filesystem::copy_options::overwrite_existing);
  }
}

// After the write error the failure stays with the job: the page fails, another StartPage is
// refused, EndDoc reports SP_ERROR as well, and the port still holds the earlier job.
TEST_F(JobTest, AShortOrFailedWriteFailsThePageAndNoFurtherPageStarts) {
  for (const char* fault : {"short:100", "fail:300", "short:340"}) {
    WriteHostFile(PortHost(), "earlier job\n");
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, fault);
    HDC dc = Dc();
    ASSERT_GT(StartJob(dc), 0) << fault;
    int first = StartPage(dc);
    // The fault may strike while the page starts or while it ends. Both outcomes are folded into
    // one value: when StartPage already failed, EndPage is not called and the result counts as
    // SP_ERROR, so the last error still belongs to the call that failed.
    int ended = first > 0 ? EndPage(dc) : SP_ERROR;
    EXPECT_EQ(ended, SP_ERROR) << fault;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT)) << fault;
    if (first > 0) {
      // This is asked only if the first page did start. Otherwise the failed StartPage above has
      // already shown the refusal.
      EXPECT_EQ(StartPage(dc), SP_ERROR) << fault << ": the failed channel starts no page";
    }
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << fault;
    DeleteDC(dc);
    EXPECT_EQ(ReadHostFile(PortHost()), "earlier job\n") << fault;
  }
}

// Three outcomes are told apart: a filter that works passes the job through unchanged, a filter
// whose Open fails stops the document, and a filter that cannot be loaded is passed over.
TEST_F(JobTest, AFilterInFrontOfTheOutputLibraryCarriesTheJob) {
  std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/FAKEFLT.DLL",
                             DriverDirHost() + "/FAKEFLT.DLL");
  // The reference job is printed before any filter is registered. Its dump can be compared whole
  // with later ones, although the header carries a date and a time, only because all jobs here see
  // the same clock.
  HDC plain = Dc();
  ASSERT_GT(Print(plain, 1), 0);
  DeleteDC(plain);
  std::string direct = PortDump();
  RegisterFilter(u"FAKEFLT.DLL");
  // The test loads the filter itself and keeps it loaded, so that the module and its call log are
  // still there after the job has let go of it.
  HMODULE filter = LoadLibraryW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\FAKEFLT.DLL");
  ASSERT_NE(filter, nullptr);
  auto filterLog = reinterpret_cast<HLCS_OUTPUT_CALL_LOG>(GetProcAddress(filter, "FakeFilterLog"));
  ASSERT_NE(filterLog, nullptr);
  HDC dc = Dc();
  ASSERT_GT(Print(dc, 1), 0) << GetLastError();
  DeleteDC(dc);
  EXPECT_EQ(PortDump(), direct);
  char log[4096] = {};
  filterLog(log, sizeof log);
  // The Write lines are dropped, since how the stream is cut into writes is not what is checked;
  // the equal dumps already cover the bytes.
  std::vector<std::string> calls;
  for (auto& l : LinesOf(log))
    if (l.compare(0, 6, "Write ") != 0) calls.push_back(l);
  // The filter is told the name of the next library when it is opened, and Dispose comes after
  // Close, as the last call of the job.
  EXPECT_EQ(calls, (std::vector<std::string>{"Get 256", "Open chain=2 next=TV15C124.DLL", "StartDoc", "StartPage",
                                             "EndPage", "EndDoc", "Close", "Dispose"}));

  // A filter whose Open fails fails the document.
  HlcsSetMachineValue("test.fakefilter.fault", "open");
  // The filtered job has replaced the port's content, so it is set again before the failing one.
  WriteHostFile(PortHost(), "earlier job\n");
  dc = Dc();
  EXPECT_EQ(StartJob(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_OPEN_FAILED));
  DeleteDC(dc);
  EXPECT_EQ(ReadHostFile(PortHost()), "earlier job\n");
  HlcsSetMachineValue("test.fakefilter.fault", nullptr);
  FreeLibrary(filter);

  // A filter that cannot be loaded leaves the job to the output library.
  RegisterFilter(u"MISSING.DLL");
  // In contrast to the failed Open above, a failed load does not cost the job: its stream must
  // equal the one printed with no filter at all.
  dc = Dc();
  ASSERT_GT(Print(dc, 1), 0) << GetLastError();
  DeleteDC(dc);
  EXPECT_EQ(PortDump(), direct);
}

// A filter is loaded only from a full local path, as every registered library: a filter registered otherwise is
// refused, the job goes to the output library, and the host (the process's debugger) hears which filter it was.
// Where the filter itself fails, the document fails and the host hears the filter named.
TEST_F(JobTest, AFilterRegisteredByNoFullLocalPathIsRefusedAndTheJobGoesToTheOutputLibrary) {
  const std::u16string full = std::u16string(kDriverDirW) + u"\\FAKEFLT.DLL";
  std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/FAKEFLT.DLL",
                             DriverDirHost() + "/FAKEFLT.DLL");
  // This job runs with no filter registered and gives the stream that each refused registration
  // has to reproduce.
  HDC plain = Dc();
  ASSERT_GT(Print(plain, 1), 0);
  DeleteDC(plain);
  const std::string direct = PortDump();
  // Loading the filter here gives access to its call log even for the jobs that must never load or
  // call it.
  HMODULE filter = LoadLibraryW(full.c_str());
  ASSERT_NE(filter, nullptr);
  auto filterCalls = reinterpret_cast<HLCS_OUTPUT_CALL_LOG>(GetProcAddress(filter, "FakeFilterLog"));
  ASSERT_NE(filterCalls, nullptr);
  std::vector<std::u16string> told;
  // The hook is a plain function pointer, so the lambda captures nothing and gets the list through
  // the context pointer. The list must outlive the hook.
  HlcsSetDebugOutput([](void* to, LPCWSTR text) { static_cast<std::vector<std::u16string>*>(to)->push_back(text); },
                     &told);
  // Each call writes the same value under the same key, so a new path replaces the one before. A
  // failed ASSERT inside this lambda returns from the lambda only, and the test itself goes on.
  auto registerFilter = [](const std::u16string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\test.registry", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and counts the terminating null, as REG_SZ data requires: a path of 11
    // characters is stored as (11 + 1) * 2 = 24 bytes.
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
  };
  // The four paths are one relative to the root, a bare file name, one with a parent step and one
  // relative to the current folder of drive C. The third leads to the very folder of the accepted
  // path and is still refused, so the check goes by the path's form and not by where it ends up.
  for (const std::u16string path : {u"Windows\\System32\\spool\\drivers\\x64\\3\\FAKEFLT.DLL", u"FAKEFLT.DLL",
                                    u"C:\\Windows\\System32\\spool\\drivers\\x64\\..\\x64\\3\\FAKEFLT.DLL",
                                    u"C:Windows\\System32\\spool\\drivers\\x64\\3\\FAKEFLT.DLL"}) {
    registerFilter(path);
    told.clear();
    // Called without a buffer, the log function gives a number that grows as the filter is called.
    // An equal number before and after the job shows that the filter had no part in it.
    const int calls = filterCalls(nullptr, 0);
    HDC dc = Dc();
    ASSERT_GT(Print(dc, 1), 0) << GetLastError();
    DeleteDC(dc);
    EXPECT_EQ(PortDump(), direct) << U8(path);
    EXPECT_EQ(filterCalls(nullptr, 0), calls) << U8(path) << ": the filter was not called";
    // The whole list is compared, so the refusal has to be told exactly once for each job, with
    // the path as it was registered.
    EXPECT_EQ(told, std::vector<std::u16string>{u"output filter \"test.registry\" (" + path +
                                                u") is refused: its path is no full local path; the job goes to the "
                                                u"output library\n"});
  }
  // From its full path the same filter carries the job, and nothing is said.
  registerFilter(full);
  told.clear();
  const int calls = filterCalls(nullptr, 0);
  HDC dc = Dc();
  ASSERT_GT(Print(dc, 1), 0) << GetLastError();
  DeleteDC(dc);
  EXPECT_GT(filterCalls(nullptr, 0), calls);
  EXPECT_TRUE(told.empty());
  // A library without the filter interface fails the document, named.
  registerFilter(std::u16string(kDriverDirW) + u"\\TV15C124.DLL");
  // The output library stands in as the filter here. Its path is accepted and it loads, but it has
  // no filter interface, and this stops the document instead of passing the job on as a refused
  // path does.
  dc = Dc();
  EXPECT_EQ(StartJob(dc), SP_ERROR);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  DeleteDC(dc);
  // The list was empty after the accepted job, so this one message comes from the failed start
  // alone.
  EXPECT_EQ(told, std::vector<std::u16string>{u"output filter \"test.registry\" (" + std::u16string(kDriverDirW) +
                                              u"\\TV15C124.DLL) gives no filter interface; the job stops\n"});
  // The hook is removed before the list it writes to goes out of scope.
  HlcsSetDebugOutput(nullptr, nullptr);
  FreeLibrary(filter);
}

// A document name and a stored text cannot add lines to the PJL header.
TEST_F(JobTest, TextsOfTheJobStayInsideTheirPjlValue) {
  HDC dc = Dc();
  // Each quote becomes a single quote and the carriage return and line feed become one space each,
  // so the second line ends up as plain text inside the JOBNAME value, after two spaces.
  ASSERT_GT(Print(dc, 1, u"Q3 \"final\"\r\n@PJL SET COPIES = 99"), 0);
  DeleteDC(dc);
  std::string dump = PortDump();
  EXPECT_NE(dump.find("  text \"@PJL SET JOBNAME = \\\"Q3 'final'  @PJL SET COPIES = 99\\\"\\r\\n\"\n"),
            std::string::npos)
      << dump;

  // The user id of a secure job, set in the job's DEVMODE.
  core::CoreProcessAttach(nullptr, nullptr);
  // The name is copied into a string of its own because OpenPrinterW takes a pointer to writable
  // text.
  std::u16string name = kGrPrinterW;
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  core::SettingsSession* s = core::CreateSettingsSession(h, h, 0, 0, core::kKindApplication, 0, nullptr, nullptr);
  ASSERT_TRUE(s && s->record);
  // The buffer has the full 64 bytes, since a shorter array would be read past its end. The text
  // u"1, line break, 2 has to come out as u'1, two spaces, 2.
  char userId[64] = "u\"1\r\n2";  // the setting takes a whole field from it
  core::SetSetting(s, core::Setting::pdmUserID, reinterpret_cast<uintptr_t>(userId));
  // The DEVMODE bytes are copied out while the session still owns the record. The teardown then
  // goes in reverse: session, session cache, core, and last the printer handle the session was
  // made with.
  std::vector<BYTE> devmode(s->record->bytes, s->record->bytes + core::kDevmodeSize);
  core::DestroySettingsSession(s, core::CloseMode::Free);
  core::PurgeSessionCache(1);
  core::CoreProcessDetach();
  ClosePrinter(h);
  dc = Dc(reinterpret_cast<const DEVMODEW*>(devmode.data()));
  ASSERT_GT(Print(dc, 1), 0);
  DeleteDC(dc);
  dump = PortDump();
  EXPECT_NE(dump.find("  text \"@PJL SET USERID = \\\"u'1  2\\\"\\r\\n\"\n"), std::string::npos) << dump;
}

// DEVMODEs that do not say what a full one says: the job still prints, on what they do say.
TEST_F(JobTest, DevmodesOfOtherSizesOrForeignPrivatePartsPrint) {
  struct Case {
    const char* what;
    WORD size, extra;
    bool foreign;
  } cases[] = {
      {"public part only", sizeof(DEVMODEW), 0, false},
      {"an older public part", 156, 0, false},
      {"a foreign private part", sizeof(DEVMODEW), 1016, true},
      {"a short private part", sizeof(DEVMODEW), 40, false},
  };
  for (const auto& c : cases) {
    // Only the foreign case is filled with 0xA5. Its public part is overwritten below, so the
    // filler remains just in the 1016 private bytes.
    std::vector<BYTE> bytes(size_t(c.size) + c.extra, c.foreign ? 0xA5 : 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    // The fields are set in a buffer of full size, because in the 156-byte case the real one is
    // shorter than a DEVMODEW and must not be written through as a whole structure.
    std::vector<BYTE> head(sizeof(DEVMODEW), 0);
    auto* h = reinterpret_cast<DEVMODEW*>(head.data());
    h->dmSpecVersion = 0x401;
    h->dmSize = c.size;
    h->dmDriverExtra = c.extra;
    h->dmFields = DM_COPIES;
    h->dmCopies = 2;
    // No more than the case's own size is copied, so the older public part gets its first 156
    // bytes. The copy count lies well inside them.
    std::memcpy(bytes.data(), head.data(), std::min<size_t>(c.size, head.size()));
    HDC dc = Dc(dm);
    ASSERT_NE(dc, nullptr) << c.what;
    ASSERT_GT(Print(dc, 1), 0) << c.what;
    DeleteDC(dc);
    std::string dump = PortDump();
    // The default quantity is 1, so a 2 here can only come from the DEVMODE's public part.
    EXPECT_NE(dump.find("@PJL SET QTY = 2"), std::string::npos) << c.what << "\n" << dump;
  }
}

}  // namespace
}  // namespace hlcs::test
