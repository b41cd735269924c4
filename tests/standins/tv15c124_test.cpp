// The output-library stand-in: a channel per job writing through the spooler, and its scripted faults.
#include <filesystem>

#include "../platform/spooler/spooler_fixture.h"
#include "tv15c124_test.h"

namespace hlcs::test {
namespace {

// Loads the output-library module from the driver directory, binds its exports by name and drives
// them as a print job would. The spooler job is started and ended on the test's own printer
// handle; a channel made from that handle and the job number carries the bytes in between. One
// test follows a good job to the port file and the call log, the other sets a machine value that
// makes the load, the start or a write fail.
typedef HANDLE (*START)(HANDLE, DWORD);
typedef BOOL (*WRITE)(HANDLE, LPVOID, DWORD, LPDWORD);
typedef BOOL (*CHANNEL)(HANDLE);

class OutputStandinTest : public SpoolerTest {
 protected:
  std::u16string Path() { return u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C124.DLL"; }
  std::string Port() { return root_.Host("c/ProgramData/HLCS/Ports/Office HLCS 1.prn"); }
  HMODULE Load() { return LoadLibraryW(Path().c_str()); }
  template <class F>
  F Proc(HMODULE m, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(m, name));
  }
  DWORD StartJob(HANDLE h) {
    std::u16string doc = u"Job";
    DOC_INFO_1W di{doc.data(), nullptr, nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  }
};

TEST_F(OutputStandinTest, AChannelWritesTheJobThroughTheSpooler) {
  HMODULE m = Load();
  ASSERT_NE(m, nullptr) << GetLastError();
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  DWORD job = StartJob(h);
  HANDLE ch = Proc<START>(m, "DrvSplStartDocEx")(h, job);
  ASSERT_NE(ch, nullptr);
  EXPECT_TRUE(Proc<CHANNEL>(m, "DrvSplStartPage")(ch));
  DWORD written = 0;
  char bytes[] = "stream";
  EXPECT_TRUE(Proc<WRITE>(m, "DrvSplWritePrinter")(ch, bytes, 6, &written));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(Proc<CHANNEL>(m, "DrvSplEndPage")(ch));
  EXPECT_TRUE(Proc<CHANNEL>(m, "DrvSplEndDoc")(ch));
  EXPECT_TRUE(Proc<CHANNEL>(m, "DrvSplClose")(ch));
  // The spooler job is still open after the channel's EndDoc and Close, so it is ended on the
  // test's handle before the port file is read.
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadHostFile(Port()), "stream");
  char log[256];
  Proc<HLCS_OUTPUT_CALL_LOG>(m, "HlcsOutputCallLog")(log, sizeof log);
  EXPECT_EQ(std::string(log), "StartDocEx " + std::to_string(job) + "\nStartPage\nWrite 6\nEndPage\nEndDoc\nClose\n");
  ClosePrinter(h);
  FreeLibrary(m);
}

TEST_F(OutputStandinTest, ScriptedFaultsRefuseTheLoadTheStartOrTheWrites) {
  HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, "load");
  EXPECT_EQ(Load(), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DLL_INIT_FAILED));
  HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, "start");
  HMODULE m = Load();
  ASSERT_NE(m, nullptr);
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  DWORD job = StartJob(h);
  EXPECT_EQ(Proc<START>(m, "DrvSplStartDoc")(h, job), nullptr);
  char bytes[8] = "1234567";
  DWORD written = 0;
  for (const char* fault : {"short:10", "fail:10"}) {
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, fault);
    // The module stays loaded while the fault changes, and each fault gets a new channel whose
    // count starts again: the first 7 bytes stay below 10 both times.
    HANDLE ch = Proc<START>(m, "DrvSplStartDocEx")(h, job);
    ASSERT_NE(ch, nullptr);
    EXPECT_TRUE(Proc<WRITE>(m, "DrvSplWritePrinter")(ch, bytes, 7, &written)) << fault;
    EXPECT_FALSE(Proc<WRITE>(m, "DrvSplWritePrinter")(ch, bytes, 7, &written)) << fault;
    // The second write would make 14 bytes, past the limit of 10: short:10 still takes 10 - 7 = 3
    // of them, fail:10 takes none.
    EXPECT_EQ(written, std::string(fault) == "short:10" ? 3u : 0u) << fault;
    Proc<CHANNEL>(m, "DrvSplClose")(ch);
  }
  HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, nullptr);
  AbortPrinter(h);
  ClosePrinter(h);
  FreeLibrary(m);
}

}  // namespace
}  // namespace hlcs::test
