// Print jobs: StartDocPrinterW ... EndDocPrinter, AbortPrinter, GetJobW and EnumJobsW.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "pipe_reader.h"
#include "spooler_fixture.h"

namespace hlcs::test {
namespace {

class JobsTest : public SpoolerTest {
 protected:
  std::string Port() { return root_.Host("c/ProgramData/HLCS/Ports/Office HLCS 1.prn"); }
  // Start - a job of the document on the handle, to the output file when one is given (else to the port).
  DWORD Start(HANDLE h, const char16_t* name = u"Letter", const std::string& output = "") {
    std::u16string doc = name, file = W(output);
    DOC_INFO_1W di{doc.data(), output.empty() ? nullptr : file.data(), nullptr};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&di));
  }
  bool Write(HANDLE h, const std::string& s) {
    DWORD n = 0;
    return WritePrinter(h, const_cast<char*>(s.data()), DWORD(s.size()), &n) && n == s.size();
  }
};

TEST_F(JobsTest, AJobReachesThePortWhenItEndsAndLeavesTheQueue) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(h, nullptr);
  DWORD job = Start(h);
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  ASSERT_TRUE(Write(h, "hello "));
  ASSERT_TRUE(EndPagePrinter(h));
  ASSERT_TRUE(Write(h, "world"));
  EXPECT_FALSE(std::filesystem::exists(Port()));
  // Level 1 and 2 while it spools.
  auto one = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, job, 1, b, cb, need); });
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1->JobId, job);
  EXPECT_EQ(U8(j1->pDocument), "Letter");
  EXPECT_EQ(U8(j1->pPrinterName), kSamplePrinter);
  EXPECT_EQ(j1->TotalPages, 1u);
  EXPECT_EQ(j1->Status & JOB_STATUS_SPOOLING, DWORD(JOB_STATUS_SPOOLING));
  auto two = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, job, 2, b, cb, need); });
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  EXPECT_EQ(U8(j2->pDocument), "Letter");
  EXPECT_EQ(U8(j2->pDriverName), "HLCS TV15C170");
  EXPECT_EQ(j2->Size, 11u);
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadHostFile(Port()), "hello world");
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The next job replaces the port file whole.
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, "second"));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadHostFile(Port()), "second");
  ClosePrinter(h);
}

// A port that is a pipe or a device is written in order, and stays what it is; one that cannot take the job (a pipe
// that nothing reads, or whose reader goes) or whose folder is not there fails the job, and nothing is made in its
// place.
TEST_F(JobsTest, APortThatIsAPipeOrADeviceIsWrittenInOrderAndOneThatCannotTakeTheJobFailsIt) {
  const std::string fifo = root_.Host("port.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A job larger than a pipe holds, in the pieces the output library writes, each piece different.
  std::string job;
  for (int i = 0; job.size() < (4u << 20); ++i) job += std::string(4096, char('a' + i % 26));
  enum class Reader { kNone, kWhole, kLeaves };
  struct Case {
    const char* what;
    std::string port;
    Reader reader;
    DWORD error;  // ERROR_SUCCESS: the job is taken
  } cases[] = {
      {"a pipe read to its end", fifo, Reader::kWhole, ERROR_SUCCESS},
      {"a pipe that nothing reads", fifo, Reader::kNone, ERROR_NOT_READY},
      {"a pipe whose reader goes", fifo, Reader::kLeaves, ERROR_BROKEN_PIPE},
      {"the null device", "/dev/null", Reader::kNone, ERROR_SUCCESS},
      {"a folder that is not there", root_.Host("gone/job.prn"), Reader::kNone, ERROR_PATH_NOT_FOUND},
  };
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat before {};
    const bool there = stat(c.port.c_str(), &before) == 0;
    ASSERT_NE(Start(h, u"Letter", c.port), 0u);
    for (size_t at = 0; at < job.size(); at += 4096) ASSERT_TRUE(Write(h, job.substr(at, 4096)));
    std::optional<PipeReader> reader;
    if (c.reader != Reader::kNone) reader.emplace(fifo, c.reader == Reader::kLeaves);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(EndDocPrinter(h), c.error == ERROR_SUCCESS);
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (c.reader == Reader::kWhole) {
      EXPECT_TRUE(reader->Bytes() == job) << "the pipe got other bytes";
    }
    struct stat after {};
    EXPECT_EQ(stat(c.port.c_str(), &after) == 0, there);
    if (there) {
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the port is no longer what it was";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root_.Host("gone")));
  ClosePrinter(h);
}

// A port is checked as each job reaches it, with its folders and links followed (HlcsPortFault): a device or a pipe
// is taken wherever it is; a folder, a file among the machine's own or in the host's system folders, and one whose
// folder's path goes round a loop of links take no job, and a job sent there fails with nothing written. A link at a file port's place is replaced by the job, not followed.
TEST_F(JobsTest, APortIsCheckedWhereItResolvesAtEveryJob) {
  const std::string driverFile = root_.Host("c/Windows/System32/spool/drivers/x64/3/hlcsui.dll");
  const std::string settingsIni = root_.Host("c/_hlcs/TV15D170.ini");
  const std::string driverBytes = ReadHostFile(driverFile), settingsBytes = ReadHostFile(settingsIni);
  ASSERT_FALSE(settingsBytes.empty());
  std::filesystem::create_directories(root_.Host("c/Jobs"));
  std::filesystem::create_directories(root_.Host("c/Data/_hlcs"));
  std::filesystem::create_directory_symlink(root_.Host("c/Windows/System32"), root_.Host("c/Link"));
  std::filesystem::create_symlink(driverFile, root_.Host("c/Jobs/driver.prn"));
  std::filesystem::create_symlink(root_.Host("c/nowhere.prn"), root_.Host("c/Jobs/dangling.prn"));
  std::filesystem::create_directory_symlink(root_.Host("c/Loop2"), root_.Host("c/Loop"));
  std::filesystem::create_directory_symlink(root_.Host("c/Loop"), root_.Host("c/Loop2"));
  ASSERT_EQ(mkfifo(root_.Host("c/Windows/port.fifo").c_str(), 0600), 0);
  // What the file system and the driver keep for the machine's folders and its users.
  const std::string attributes = root_.Host("c/.hlcs-attrs"), userIni = root_.Host("c/Users/bob/_hlcs/TV15D170.ini");
  const std::string jobCodeKey = root_.Host("c/Users/bob/AppData/Roaming/TALVO/JobCode/store.key");
  for (const std::string& kept : {attributes, userIni, jobCodeKey}) {
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    if (!std::filesystem::exists(kept)) WriteHostFile(kept, "kept");
  }
  const std::string attributesBytes = ReadHostFile(attributes);
  std::filesystem::create_symlink(attributes, root_.Host("c/Jobs/attributes.prn"));
  // The driver's settings folder where the installer moved it.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TALVO\\HlcsDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string moved = u"C:\\Data\\_hlcs";
  ASSERT_EQ(RegSetValueExW(key, u"_HLCSDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(moved.c_str()),
                           DWORD((moved.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string root = std::filesystem::canonical(root_.path()).string();
  constexpr DWORD kNoJob = ~DWORD{0};  // a host file no test job may reach
  struct Case {
    std::u16string port;
    HLCS_PORT_FAULT fault;
    std::string place;
    DWORD job;  // the error of a job sent there (ERROR_SUCCESS: it is taken)
  } cases[] = {
      {u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\hlcsui.dll", HLCS_PORT_SYSTEM_FOLDER, "C:\\Windows",
       ERROR_BAD_PATHNAME},
      {u"C:\\Link\\spool\\drivers\\x64\\3\\hlcsui.dll", HLCS_PORT_SYSTEM_FOLDER, "C:\\Windows", ERROR_BAD_PATHNAME},
      {u"C:\\Jobs\\driver.prn", HLCS_PORT_SYSTEM_FOLDER, "C:\\Windows", ERROR_BAD_PATHNAME},
      {u"C:\\_hlcs\\TV15D170.ini", HLCS_PORT_SETTINGS_FOLDER, "C:\\_hlcs", ERROR_BAD_PATHNAME},
      {u"C:\\Data\\_hlcs\\TV15D170.ini", HLCS_PORT_SETTINGS_FOLDER, "C:\\Data\\_hlcs", ERROR_BAD_PATHNAME},
      {u"C:\\.hlcs-attrs", HLCS_PORT_FILE_STORE, "C:\\.hlcs-attrs", ERROR_BAD_PATHNAME},
      {u"C:\\Jobs\\attributes.prn", HLCS_PORT_FILE_STORE, "C:\\.hlcs-attrs", ERROR_BAD_PATHNAME},
      {u"C:\\Users\\bob\\_hlcs\\TV15D170.ini", HLCS_PORT_USER_FOLDER, "C:\\Users\\bob\\_hlcs", ERROR_BAD_PATHNAME},
      {u"C:\\Users\\bob\\AppData\\Roaming\\TALVO\\JobCode\\store.key", HLCS_PORT_USER_FOLDER,
       "C:\\Users\\bob\\AppData\\Roaming\\TALVO", ERROR_BAD_PATHNAME},
      {u"C:\\Users\\bob\\job.prn", HLCS_PORT_OK, "", ERROR_SUCCESS},
      {W(root_.Host("spooler/printers/job.prn")), HLCS_PORT_MACHINE_STORE, root, ERROR_BAD_PATHNAME},
      {W(root_.Host("job.prn")), HLCS_PORT_MACHINE_STORE, root, ERROR_BAD_PATHNAME},
      {u"/etc/hlcs-job.prn", HLCS_PORT_HOST_SYSTEM, "/etc", kNoJob},
      {u"/usr/lib/hlcs-job.prn", HLCS_PORT_HOST_SYSTEM, "/usr", kNoJob},
      {u"/proc/self/hlcs-job.prn", HLCS_PORT_HOST_SYSTEM, "/proc", kNoJob},
      {u"/sys/hlcs-job.prn", HLCS_PORT_HOST_SYSTEM, "/sys", kNoJob},
      {u"C:\\Jobs", HLCS_PORT_FOLDER, "", ERROR_DIRECTORY},
      {u"C:\\Missing\\job.prn", HLCS_PORT_NO_FOLDER, "", ERROR_PATH_NOT_FOUND},
      {u"C:\\Loop\\job.prn", HLCS_PORT_LINK_LOOP, "", ERROR_INVALID_NAME},
      {u"LPT1:", HLCS_PORT_NO_FILE, "", kNoJob},
      {u"C:\\Jobs\\job.prn", HLCS_PORT_OK, "", ERROR_SUCCESS},
      {u"C:\\Jobs\\dangling.prn", HLCS_PORT_OK, "", ERROR_SUCCESS},
      {u"C:\\Windows\\port.fifo", HLCS_PORT_OK, "", ERROR_NOT_READY},
      {u"/dev/null", HLCS_PORT_OK, "", ERROR_SUCCESS},
  };
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.port));
    char place[4096] = "unset";
    EXPECT_EQ(HlcsPortFault(c.port.c_str(), place, sizeof place), c.fault);
    EXPECT_EQ(std::string(place), c.place);
    if (c.job == kNoJob) continue;
    ASSERT_NE(Start(h, u"Letter", U8(c.port)), 0u);
    ASSERT_TRUE(Write(h, "job bytes"));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(EndDocPrinter(h), c.job == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), c.job);
    // The delivery's own finding, as the spooler made it.
    HLCS_PORT_FAULT delivered = HLCS_PORT_UNCHECKED;
    char deliveredPlace[4096] = "unset";
    EXPECT_EQ(HlcsLastDeliveryError(&delivered, deliveredPlace, sizeof deliveredPlace), c.job);
    EXPECT_EQ(delivered, c.job == ERROR_NOT_READY ? HLCS_PORT_OK : c.fault);
    EXPECT_EQ(std::string(deliveredPlace), c.place);
  }
  // A port that resolved among the machine's files as its job ended, and no longer does: the refusal stays the
  // spooler's finding for the job, which a later check no longer makes.
  std::filesystem::create_symlink(driverFile, root_.Host("c/Jobs/race.prn"));
  ASSERT_NE(Start(h, u"Letter", "C:\\Jobs\\race.prn"), 0u);
  ASSERT_TRUE(Write(h, "job bytes"));
  EXPECT_FALSE(EndDocPrinter(h));
  std::filesystem::remove(root_.Host("c/Jobs/race.prn"));
  EXPECT_EQ(HlcsPortFault(u"C:\\Jobs\\race.prn", nullptr, 0), HLCS_PORT_OK);
  HLCS_PORT_FAULT delivered = HLCS_PORT_OK;
  char deliveredPlace[4096] = "";
  EXPECT_EQ(HlcsLastDeliveryError(&delivered, deliveredPlace, sizeof deliveredPlace), DWORD{ERROR_BAD_PATHNAME});
  EXPECT_EQ(delivered, HLCS_PORT_SYSTEM_FOLDER);
  EXPECT_EQ(std::string(deliveredPlace), "C:\\Windows");
  ClosePrinter(h);
  EXPECT_TRUE(ReadHostFile(driverFile) == driverBytes) << "the driver's library was replaced";
  EXPECT_EQ(ReadHostFile(settingsIni), settingsBytes);
  EXPECT_EQ(ReadHostFile(attributes), attributesBytes);
  EXPECT_EQ(ReadHostFile(userIni), "kept");
  EXPECT_EQ(ReadHostFile(jobCodeKey), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Host("c/Jobs/driver.prn")));
  EXPECT_TRUE(std::filesystem::is_empty(root_.Host("c/Data/_hlcs")));
  EXPECT_FALSE(std::filesystem::exists(root_.Host("spooler/printers/job.prn")));
  EXPECT_FALSE(std::filesystem::exists(root_.Host("job.prn")));
  // The dangling link was replaced by the job's file; nothing was made where it pointed.
  EXPECT_FALSE(std::filesystem::is_symlink(root_.Host("c/Jobs/dangling.prn")));
  EXPECT_EQ(ReadHostFile(root_.Host("c/Jobs/dangling.prn")), "job bytes");
  EXPECT_FALSE(std::filesystem::exists(root_.Host("c/nowhere.prn")));
  EXPECT_EQ(ReadHostFile(root_.Host("c/Jobs/job.prn")), "job bytes");
}

// Two jobs that end at once on a pipe take turns: the reader gets one whole job, then the other.
TEST_F(JobsTest, JobsThatEndAtOnceOnAPipeTakeTurns) {
  const std::string fifo = root_.Host("port.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string a(2u << 20, 'a'), b(2u << 20, 'b');
  HANDLE first = OpenSample(PRINTER_ACCESS_USE), second = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(Start(first, u"A", fifo), 0u);
  ASSERT_NE(Start(second, u"B", fifo), 0u);
  ASSERT_TRUE(Write(first, a));
  ASSERT_TRUE(Write(second, b));
  PipeReader reader(fifo, false, a.size() + b.size());
  bool ended = false;
  std::thread other([&] { ended = EndDocPrinter(second); });
  EXPECT_TRUE(EndDocPrinter(first));
  other.join();
  EXPECT_TRUE(ended);
  const std::string got = reader.Bytes();
  EXPECT_TRUE(got == a + b || got == b + a) << "the jobs' bytes mixed";
  ClosePrinter(first);
  ClosePrinter(second);
}

TEST_F(JobsTest, AnAbortedOrAbandonedJobLeavesThePortAsItWas) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  WriteHostFile(Port(), "kept");
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, "lost"));
  ASSERT_TRUE(AbortPrinter(h));
  EXPECT_FALSE(Write(h, "x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, "lost too"));
  ClosePrinter(h);  // the handle goes with its job open
  EXPECT_EQ(ReadHostFile(Port()), "kept");
  HANDLE again = OpenSample(PRINTER_ACCESS_USE);
  DWORD needed = 0, count = 9;
  EXPECT_TRUE(EnumJobsW(again, 0, 10, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(count, 0u);
  ClosePrinter(again);
}

TEST_F(JobsTest, TheQueueListsJobsOfEveryHandleInOrder) {
  HANDLE a = OpenSample(PRINTER_ACCESS_USE), b = OpenSample(PRINTER_ACCESS_USE);
  DWORD first = Start(a, u"A"), second = Start(b, u"B");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Start(a, u"again"), 0u);  // one job per handle
  auto all = TwoCall([&](LPBYTE buf, DWORD cb, LPDWORD need) {
    DWORD count = 0;
    return EnumJobsW(a, 0, 10, 1, buf, cb, need, &count);
  });
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(all.data());
  EXPECT_EQ(jobs[0].JobId, first);
  EXPECT_EQ(jobs[1].JobId, second);
  DWORD needed = 0, count = 0;
  std::vector<uint64_t> buf(256);
  ASSERT_TRUE(EnumJobsW(a, 1, 5, 1, reinterpret_cast<LPBYTE>(buf.data()), 2048, &needed, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(U8(reinterpret_cast<JOB_INFO_1W*>(buf.data())->pDocument), "B");
  AbortPrinter(a);
  AbortPrinter(b);
  ClosePrinter(a);
  ClosePrinter(b);
}

TEST_F(JobsTest, TheStoredRecordOfAQuickJobCatchesUpWithItsPages) {
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  DWORD job = Start(h);
  ASSERT_NE(job, 0u);
  const std::string record = root_.Host("spooler/jobs/" + std::to_string(job) + ".job");
  auto page = [&] { return StartPagePrinter(h) && Write(h, "page") && EndPagePrinter(h); };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(page());
  // This process sees every page at once.
  auto one = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(h, job, 1, b, cb, need); });
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(one.data())->TotalPages, 3u);
  // The record other processes read has them all once a page ends well after the last write.
  Sleep(300);
  ASSERT_TRUE(page());
  EXPECT_NE(ReadHostFile(record).find("\npages 4\nsize 16\n"), std::string::npos) << ReadHostFile(record);
  AbortPrinter(h);
  ClosePrinter(h);
}

// A job whose process ended while it spooled is dropped the next time its queue is read, bytes and all; a job
// that a live process spools stays. The printer's information counts the queue.
TEST_F(JobsTest, JobsLeftByAnEndedProcessAreDroppedAndTheQueueIsCounted) {
  HANDLE own = OpenSample(PRINTER_ACCESS_USE);
  const DWORD first = Start(own, u"own");
  ASSERT_NE(first, 0u);
  // A process killed halfway through its job.
  EXPECT_EQ(RunInChild([&] {
              HANDLE h = OpenSample(PRINTER_ACCESS_USE);
              if (!Start(h, u"killed") || !Write(h, "half")) return 1;
              raise(SIGKILL);
              return 2;
            }),
            -1);
  const std::string left = root_.Host("c/Windows/System32/spool/PRINTERS/00002.SPL");
  EXPECT_TRUE(std::filesystem::exists(left));
  // A process that keeps spooling until it is told to end its job.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t live = fork();
  ASSERT_GE(live, 0);
  if (live == 0) {
    HANDLE h = OpenSample(PRINTER_ACCESS_USE);
    char c = Start(h, u"live") && Write(h, "live") ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(1);
    _exit(EndDocPrinter(h) ? 0 : 1);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  auto count = [&] {
    auto info = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(own, 2, b, cb, need); });
    return reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->cJobs;
  };
  EXPECT_EQ(count(), 2u);
  EXPECT_FALSE(std::filesystem::exists(left));
  auto queue = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) {
    DWORD n = 0;
    return EnumJobsW(own, 0, 10, 1, b, cb, need, &n);
  });
  const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(queue.data());
  EXPECT_EQ(U8(jobs[0].pDocument), "own");
  EXPECT_EQ(U8(jobs[1].pDocument), "live");
  EXPECT_EQ(jobs[1].JobId, 3u);
  // The live job ends and reaches the port; then the own one is aborted.
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = -1;
  ASSERT_EQ(waitpid(live, &status, 0), live);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadHostFile(Port()), "live");
  EXPECT_EQ(count(), 1u);
  ASSERT_TRUE(AbortPrinter(own));
  EXPECT_EQ(count(), 0u);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
  ClosePrinter(own);
}

// What a process that ended left of jobs that never got their record (a free lock, its spool file, a record it was
// writing aside) and a port file it was putting in place is cleared by the next job; what a live process holds stays.
TEST_F(JobsTest, WhatAnEndedProcessLeftOfItsJobIsClearedByTheNextJob) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), live = std::to_string(getppid());
  const std::string jobs = root_.Host("spooler/jobs/"), spool = root_.Host("c/Windows/System32/spool/PRINTERS/");
  const std::string ports = root_.Host("c/ProgramData/HLCS/Ports/");
  std::filesystem::create_directories(jobs);
  std::filesystem::create_directories(spool);
  const std::vector<std::string> left = {
      jobs + "70.lock", spool + "00070.SPL", jobs + "71.job.tmp." + dead, ports + ".Office HLCS 1.prn." + dead + ".72.tmp"};
  const std::vector<std::string> kept = {jobs + "80.lock", spool + "00080.SPL", jobs + "81.job.tmp." + live,
                                         ports + ".Office HLCS 1.prn." + live + ".82.tmp", ports + ".other.prn." + dead + ".83.tmp"};
  for (const std::string& f : left) WriteHostFile(f, "");
  for (const std::string& f : kept) WriteHostFile(f, "");
  // Job 80 spools in a live process: its lock is held.
  const int held = open((jobs + "80.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(Start(h), 0u);
  ASSERT_TRUE(Write(h, "next"));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(ReadHostFile(Port()), "next");
  for (const std::string& f : left) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  for (const std::string& f : kept) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  close(held);
  ClosePrinter(h);
}

TEST_F(JobsTest, AQueueReadFromAFolderUnchangedForLongFollowsEveryRecordMadeOrRemoved) {
  HANDLE own = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(own, nullptr);
  const std::string jobs = root_.Host("spooler/jobs");
  std::filesystem::create_directories(jobs);
  // A folder last changed long ago, whose change time has settled: its listing is kept while it stays so.
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, jobs.c_str(), old, 0), 0);
  usleep(50'000);
  auto count = [&] {
    auto info = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(own, 2, b, cb, need); });
    return reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->cJobs;
  };
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(count(), 0u);
  // Another program puts a held job's record there and sets the folder's time back: the change time still moves.
  WriteHostFile(jobs + "/41.job", "hlcs-job 1\nid 41\nprinter Office%20HLCS%201\ndocument held\nstatus " +
                                      std::to_string(JOB_STATUS_BLOCKED_DEVQ) + "\n");
  ASSERT_EQ(utimensat(AT_FDCWD, jobs.c_str(), old, 0), 0);
  EXPECT_EQ(count(), 1u);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(own, 41, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  usleep(50'000);
  EXPECT_EQ(count(), 1u);
  // A job of this process comes and goes; then the record is removed.
  const DWORD job = Start(own, u"own");
  ASSERT_NE(job, 0u);
  EXPECT_EQ(count(), 2u);
  ASSERT_TRUE(AbortPrinter(own));
  EXPECT_EQ(count(), 1u);
  ASSERT_EQ(unlink((jobs + "/41.job").c_str()), 0);
  EXPECT_EQ(count(), 0u);
  ClosePrinter(own);
}

// A record unchanged for long is taken as read before; one another program rewrites in place, to the same size and
// with its times set back, is read again: its change time still moves.
TEST_F(JobsTest, ARecordRewrittenInPlaceWithItsTimesSetBackIsReadAgain) {
  HANDLE own = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(own, nullptr);
  const std::string record = root_.Host("spooler/jobs/41.job");
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  auto put = [&](const std::string& document) {
    WriteHostFile(record, "hlcs-job 1\nid 41\nprinter Office%20HLCS%201\ndocument " + document + "\nstatus " +
                              std::to_string(JOB_STATUS_BLOCKED_DEVQ) + "\n");
    ASSERT_EQ(utimensat(AT_FDCWD, record.c_str(), old, 0), 0);
    usleep(50'000);
  };
  auto document = [&] {
    auto info = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetJobW(own, 41, 1, b, cb, need); });
    return U8(reinterpret_cast<const JOB_INFO_1W*>(info.data())->pDocument);
  };
  put("aaaa");
  EXPECT_EQ(document(), "aaaa");
  EXPECT_EQ(document(), "aaaa");
  put("bbbb");
  EXPECT_EQ(document(), "bbbb");
  ClosePrinter(own);
}

// A record another program left damaged or cut short: a record without its magic line or id is no job; a line cut
// short counts for what it holds, and lines that name nothing are passed over.
TEST_F(JobsTest, DamagedOrCutShortRecordsAreReadForWhatTheyHold) {
  HANDLE own = OpenSample(PRINTER_ACCESS_USE);
  ASSERT_NE(own, nullptr);
  const std::string jobs = root_.Host("spooler/jobs");
  const std::string held = "\nstatus " + std::to_string(JOB_STATUS_BLOCKED_DEVQ) + "\n";
  const std::string head = "hlcs-job 1\nid 41\nprinter Office%20HLCS%201" + held;
  const std::string longName(100'000, 'n');
  struct Case {
    const char* what;
    std::string text;
    bool listed;
    std::string document;
    DWORD pages;
  };
  const Case cases[] = {
      {"whole", head + "document held\npages 2\n", true, "held", 2},
      {"last line without its end", head + "document held\npages 2", true, "held", 2},
      {"cut inside a token", head + "document he", true, "he", 0},
      {"cut inside a field name", head + "document held\npag", true, "held", 0},
      {"lines ending in CR LF",
       "hlcs-job 1\r\nid 41\r\nprinter Office%20HLCS%201\r\nstatus " + std::to_string(JOB_STATUS_BLOCKED_DEVQ) +
           "\r\ndocument held\r\n",
       true, "held", 0},
      {"blank, bare and unknown lines", head + "\n\nbare\ncolour red\ndocument held\n", true, "held", 0},
      {"a line longer than any buffer", head + "document " + longName + "\npages 3\n", true, longName, 3},
      {"empty", "", false, "", 0},
      {"cut inside the magic line", "hlcs-jo", false, "", 0},
      {"a line before the magic line", "\n" + head, false, "", 0},
      {"no id", "hlcs-job 1\nprinter Office%20HLCS%201" + held, false, "", 0},
      {"an id that is no number", "hlcs-job 1\nid x\nprinter Office%20HLCS%201" + held, false, "", 0},
      {"a DEVMODE of an odd digit count", head + "devmode abc\n", false, "", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string record = jobs + "/" + std::to_string(100 + n++) + ".job";
    WriteHostFile(record, c.text);
    DWORD needed = 0, count = 0;
    EnumJobsW(own, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<uint64_t> buf(needed / 8 + 1);
    ASSERT_TRUE(EnumJobsW(own, 0, 10, 1, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
    ASSERT_EQ(count, c.listed ? 1u : 0u);
    if (c.listed) {
      const auto* j = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
      EXPECT_EQ(j->JobId, 41u);
      EXPECT_EQ(U8(j->pDocument), c.document);
      EXPECT_EQ(j->TotalPages, c.pages);
      EXPECT_EQ(j->Status, DWORD(JOB_STATUS_BLOCKED_DEVQ));
    }
    ASSERT_EQ(unlink(record.c_str()), 0);
  }
  ClosePrinter(own);
}

TEST_F(JobsTest, BadCallsAreRefused) {
  HANDLE server = Open(u"", SERVER_ACCESS_ENUMERATE);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(Start(server), 0u);
  ClosePrinter(server);
  HANDLE h = OpenSample(PRINTER_ACCESS_USE);
  DOC_INFO_1W di{};
  EXPECT_EQ(StartDocPrinterW(h, 2, reinterpret_cast<LPBYTE>(&di)), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  EXPECT_FALSE(EndDocPrinter(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  DWORD n = 0;
  EXPECT_FALSE(WritePrinter(nullptr, nullptr, 0, &n));
  ClosePrinter(h);
}

}  // namespace
}  // namespace hlcs::test
