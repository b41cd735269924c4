// hlcs print run as a process: the jobs it writes read back through the decoder, damaged metafiles and
// DEVMODE files refused before any job, and faults of the output library named and leaving the port alone.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "emf_builder.h"
#include "hlcs/platform_test.h"
#include "jobstream.h"
#include "pipe_reader.h"
#include "sysroot_fixture.h"
#include "tool_runner.h"
#include "tv15c124_test.h"

namespace hlcs::test {
namespace {

std::string Fixture() { return SourceDir() + "/tests/fixtures/emf/sample-page.emf"; }

uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The offset of the first record of a type in a metafile.
size_t FindRecord(const std::string& emf, uint32_t type) {
  for (size_t at = 0; at + 8 <= emf.size() && Get32(emf, at + 4) >= 8; at += Get32(emf, at + 4))
    if (Get32(emf, at) == type) return at;
  ADD_FAILURE() << "no record of type " << type;
  return 0;
}

// The line of a page whose drawing reaches into the margins the device cannot print.
const std::regex& MarginWarning() {
  static const std::regex said(
      R"(hlcs print: page 1: its drawing \([0-9.]+ to [0-9.]+ mm across, [0-9.]+ to [0-9.]+ mm down the paper\) )"
      R"(reaches outside the printable area \(5\.0 to [0-9.]+ mm across, 5\.0 to [0-9.]+ mm down\); what lies )"
      R"(outside it is cut off \(--fit scales the page into it\)\n)");
  return said;
}

// A DEVMODE without a private part that asks for some copies, followed by `tail`.
std::string Devmode(uint16_t size, uint16_t extra, const std::string& tail = "") {
  DEVMODEW dm{};
  dm.dmDeviceName[0] = u'P';
  dm.dmSpecVersion = 0x401;
  dm.dmSize = size;
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 2;
  return std::string(reinterpret_cast<const char*>(&dm), sizeof dm) + tail;
}

// InheritedPipe - a pipe whose read end the host command inherits, named /dev/fd/N as a shell names one it hands on,
// and whose writer the test is.
class InheritedPipe {
 public:
  InheritedPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    read_ = fds[0];
    write_ = fds[1];
    fcntl(read_, F_SETFD, 0);
  }
  ~InheritedPipe() {
    CloseWriter();
    if (read_ >= 0) close(read_);
  }
  InheritedPipe(const InheritedPipe&) = delete;
  InheritedPipe& operator=(const InheritedPipe&) = delete;
  std::string Path() const { return "/dev/fd/" + std::to_string(read_); }
  // Writes the bytes whole (the test's own read end stays open, so a command that stopped reading leaves them in
  // the pipe as long as they fit).
  bool Write(const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(write_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  // Waits, for at most a minute, until the reader has taken every byte written.
  void WaitTaken() {
    int left = 1;
    for (int tries = 0; tries < 60000 && ioctl(write_, FIONREAD, &left) == 0 && left > 0; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void CloseWriter() {
    if (write_ >= 0) close(write_);
    write_ = -1;
  }

 private:
  int read_ = -1, write_ = -1;
};

class PrintCommandTest : public SysRootTest {
 protected:
  void SetUp() override {
    ToolRun add = RunTool({"printer", "add", "P", "--port", Port()});
    ASSERT_EQ(0, add.code) << add.err;
  }
  std::string Port() { return root_.Host("c/out.prn"); }
  std::string Decoded() {
    std::string bytes = ReadHostFile(Port()), dump;
    jobstream::Error e;
    if (!jobstream::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, e))
      return "ERROR " + std::to_string(e.offset) + ": " + e.message;
    return dump;
  }
  // The decoder's lines that begin with one of the prefixes, stripped of their offsets.
  std::vector<std::string> Lines(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : LinesOf(Decoded()))
      for (const auto& p : prefixes)
        if (line.compare(0, p.size(), p) == 0) out.push_back(line.substr(0, line.find(" offset=")));
    return out;
  }
  // Writes a file below the root and gives its host path.
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = root_.Host("c/" + name);
    WriteHostFile(path, bytes);
    return path;
  }
  // A metafile of a frame (in 0.01 mm) with a rectangle (at 600 dpi from the frame's corner, its bounds those of the
  // rectangle) and, as a photo's bytes would, a comment of `extra` bytes.
  std::string Metafile(const std::string& name, LONG width, LONG height, size_t extra = 0,
                       RECTL drawn = {200, 200, 500, 400}) {
    EmfBuilder b(width, height);
    b.Rec(EMR_RECTANGLE, {uint32_t(drawn.left), uint32_t(drawn.top), uint32_t(drawn.right), uint32_t(drawn.bottom)});
    if (extra) {
      std::vector<BYTE> comment(12 + extra, 0x5a);
      const uint32_t head[3] = {EMR_GDICOMMENT, 0, uint32_t(extra)};
      std::memcpy(comment.data(), head, sizeof head);
      b.Raw(comment);
    }
    std::vector<BYTE> bytes = b.Bytes();
    const RECTL bounds = {drawn.left, drawn.top, drawn.right - 1, drawn.bottom - 1};  // inclusive
    std::memcpy(bytes.data() + offsetof(ENHMETAHEADER, rclBounds), &bounds, sizeof bounds);
    return File(name, std::string(bytes.begin(), bytes.end()));
  }
  // Prints on P with these arguments.
  ToolRun Print(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"print", "P"};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }
  // Prints on P over an earlier job in the port: the job fails on page 1 for the memory its drawing needs, names
  // that cause, and leaves the port as it was.
  void ExpectPageTooLarge(const std::vector<std::string>& args) {
    WriteHostFile(Port(), "earlier job\n");
    ToolRun r = Print(args);
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(hlcs print: job \d+ aborted: page 1: cannot draw it: )"
                                                   R"(PlayEnhMetaFile: it needs more memory than one page may take )"
                                                   R"(\(error 1816\)\n)")))
        << r.err;
    EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  }
  // Runs a script on a sheet of the printer.
  ToolRun Sheet(const std::string& script, const std::vector<std::string>& more) {
    const std::string file = root_.Host("script.txt");
    WriteHostFile(file, script);
    std::vector<std::string> args = {"sheet", "P", "--script", file};
    args.insert(args.end(), more.begin(), more.end());
    return RunTool(args);
  }
};

const std::vector<std::string> kRecordsOfOnePage = {
    "record 0xf3 job-header", "record 0xf3 job-name", "page 1",
    "record 0xf4 page-header", "record 0xf0 empty-page", "record 0xf5 commands", "record 0xf1 page-trailer",
};

// The decoded job header shows the values the driver works out at job start (the date and time from the clock).
TEST_F(PrintCommandTest, TheJobHeaderCarriesTheValuesTheDriverWorksOut) {
  ToolRun test = RunTool({"print", "P", "--test-page"});
  ASSERT_EQ(0, test.code) << test.err;
  std::vector<std::string> lines = Lines({"  text \"@PJL SET DATE", "  text \"@PJL SET TIME", "  text \"@PJL SET HLCS",
                                          "  text \"@PJL SET MARGIN", "  text \"@PJL SET SHIFT",
                                          "  text \"@PJL SET CHAPTER", "  text \"@PJL SET HFPAGEFORM"});
  ASSERT_EQ(lines.size(), 14u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(  text "@PJL SET DATE = \\"\d{4}/\d\d/\d\d\\" \\r\\n")"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(  text "@PJL SET TIME = \\"\d\d:\d\d:\d\d\\"\\r\\n")"))) << lines[1];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
            (std::vector<std::string>{
                R"(  text "@PJL SET HLCSDRIVERNAME = \"HLCS TV15C170\" \r\n")",
                R"(  text "@PJL SET HLCSPRINTERNAME = \"P\"\r\n")",
                R"(  text "@PJL SET MARGINFRONT = 0\r\n")",
                R"(  text "@PJL SET MARGINBACK = 0\r\n")",
                R"(  text "@PJL SET SHIFTX = 0\r\n")",
                R"(  text "@PJL SET SHIFTY = 0\r\n")",
                R"(  text "@PJL SET HLCSINIFILE = \"C:\\_hlcs\\TV15D170.ini\"\r\n")",
                // The log file the printer's set-up named, and the same with "DLL" for its last three characters.
                R"(  text "@PJL SET HLCSLOGFILE = \"hlcsgr.log\"\r\n")",
                R"(  text "@PJL SET HLCSLOGDLL = \"hlcsgr.DLL\"\r\n")",
                R"(  text "@PJL SET HLCSDRIVERDIR = \"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\\"\r\n")",
                R"(  text "@PJL SET CHAPTER = OFF\r\n")",
                // The printer's set-up names its help file: the user interface sends that language's text.
                R"(  text "@PJL SET HFPAGEFORM = \"Page\"\r\n")",
            }));
}

TEST_F(PrintCommandTest, TheTestPageAndAMetafileBecomeJobsAtThePort) {
  ToolRun test = RunTool({"print", "P", "--test-page"});
  ASSERT_EQ(0, test.code) << test.err;
  EXPECT_EQ(test.out, "job 1: 1 page, " + std::to_string(std::filesystem::file_size(Port())) +
                          " bytes to C:\\out.prn (host file " + Port() + ")\n");
  // The page's commands may fill more than one record.
  std::vector<std::string> records = Lines({"record", "page"});
  records.erase(std::unique(records.begin(), records.end()), records.end());
  EXPECT_EQ(records, kRecordsOfOnePage);
  EXPECT_EQ(Lines({"  text \"@PJL SET JOBNAME", "  text \"@PJL SET QTY", "  text \"@PJL ENTER", "    0x6"}),
            (std::vector<std::string>{"  text \"@PJL SET QTY = 1\\r\\n\"", "  text \"@PJL ENTER LANGUAGE = HLCS\\r\\n\"",
                                      "  text \"@PJL SET JOBNAME = \\\"Test page\\\"\\r\\n\"",
                                      "    0x60 page-start width=4724 height=6780 resolution=600x600",
                                      "    0x61 page-end"}));

  // Two metafiles make two pages, named by the first; a field change reaches the job's settings.
  ToolRun emf = RunTool({"print", "P", Fixture(), Fixture(), "--fit", "dmCopies=3"});
  ASSERT_EQ(0, emf.code) << emf.err;
  EXPECT_EQ(emf.out.substr(0, 16), "job 2: 2 pages, ");
  EXPECT_EQ(Lines({"page "}), (std::vector<std::string>{"page 1", "page 2"}));
  EXPECT_EQ(Lines({"  text \"@PJL SET JOBNAME", "  text \"@PJL SET QTY"}),
            (std::vector<std::string>{"  text \"@PJL SET QTY = 3\\r\\n\"",
                                      "  text \"@PJL SET JOBNAME = \\\"sample-page.emf\\\"\\r\\n\""}));
}

// The job line names the port as the printer keeps it and, for a Windows path, the host file the machine maps it
// to: the file that holds the job, spelt as it is stored.
TEST_F(PrintCommandTest, TheJobLineNamesTheHostFileThatHoldsTheJob) {
  std::filesystem::create_directories(root_.Host("c/Jobs"));
  const std::string outside = std::filesystem::temp_directory_path() / ("hlcs-port-" + std::to_string(getpid()));
  std::filesystem::create_directories(outside);
  struct RemoveAfter {
    std::string dir;
    ~RemoveAfter() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } removeAfter{outside};
  struct Case {
    std::string port;   // as printer add is given it
    std::string shown;  // as the job line shows it
    std::string host;   // the file that holds the job
  } cases[] = {
      // A folder spelt otherwise than it is stored is found as the machine finds it.
      {"C:\\JOBS\\a.prn", "C:\\JOBS\\a.prn (host file " + root_.Host("c/Jobs/a.prn") + ")",
       root_.Host("c/Jobs/a.prn")},
      // A host path inside the root is kept as its Windows path.
      {root_.Host("c/Jobs/b.prn"), "C:\\Jobs\\b.prn (host file " + root_.Host("c/Jobs/b.prn") + ")",
       root_.Host("c/Jobs/b.prn")},
      // One outside the root is kept as it is, and shown once.
      {outside + "/c.prn", outside + "/c.prn", outside + "/c.prn"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const std::string printer = "Q" + std::to_string(++n);
    ToolRun add = RunTool({"printer", "add", printer, "--port", c.port});
    ASSERT_EQ(0, add.code) << add.err;
    ToolRun r = RunTool({"print", printer, "--test-page"});
    ASSERT_EQ(0, r.code) << r.err;
    ASSERT_TRUE(std::filesystem::is_regular_file(c.host));
    const std::string tail =
        ": 1 page, " + std::to_string(std::filesystem::file_size(c.host)) + " bytes to " + c.shown + "\n";
    EXPECT_TRUE(r.out.size() > tail.size() && r.out.compare(r.out.size() - tail.size(), tail.size(), tail) == 0)
        << r.out;
  }
}

// A printer whose port is a pipe writes each job into it for the reader there; with nothing reading it, with its
// port's folder gone or made a loop of links, or with a folder for its port, the job fails with a line naming the
// port and the cause, and nothing is made in the port's place.
TEST_F(PrintCommandTest, AJobIsWrittenIntoAPipePortAndAPortThatCannotTakeItFailsTheJob) {
  const std::string fifo = root_.Host("c/port.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(0, RunTool({"printer", "add", "F", "--port", fifo}).code);
  ToolRun alone = RunTool({"print", "F", "--test-page"});
  EXPECT_EQ(alone.code, 1);
  EXPECT_EQ(alone.err, "hlcs print: job 1 failed at its end: cannot write its port C:\\port.fifo: nothing reads it\n");
  std::string read;
  {
    PipeReader reader(fifo, false);
    ToolRun printed = FinishTool(StartTool({"print", "F", "--test-page"}));
    ASSERT_EQ(printed.code, 0) << printed.err;
    read = reader.Bytes();
    EXPECT_NE(printed.out.find(": 1 page, " + std::to_string(read.size()) + " bytes to C:\\port.fifo"), std::string::npos)
        << printed.out;
  }
  std::string dump;
  jobstream::Error e;
  EXPECT_TRUE(jobstream::Decode(reinterpret_cast<const uint8_t*>(read.data()), read.size(), dump, e)) << e.message;
  struct stat st {};
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The folder of a port removed after the printer was added.
  std::filesystem::create_directories(root_.Host("c/Jobs"));
  ASSERT_EQ(0, RunTool({"printer", "add", "G", "--port", "C:\\Jobs\\g.prn"}).code);
  std::filesystem::remove(root_.Host("c/Jobs"));
  ToolRun gone = RunTool({"print", "G", "--test-page"});
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.err, "hlcs print: job 3 failed at its end: the folder C:\\Jobs of its port C:\\Jobs\\g.prn (host file " +
                          root_.Host("c/Jobs/g.prn") + ") does not exist\n");
  EXPECT_FALSE(std::filesystem::exists(root_.Host("c/Jobs")));
  // The folder made a loop of links.
  std::filesystem::create_symlink(root_.Host("c/Jobs2"), root_.Host("c/Jobs"));
  std::filesystem::create_symlink(root_.Host("c/Jobs"), root_.Host("c/Jobs2"));
  ToolRun loop = RunTool({"print", "G", "--test-page"});
  EXPECT_EQ(loop.code, 1);
  EXPECT_EQ(loop.err, "hlcs print: job 4 failed at its end: cannot write its port C:\\Jobs\\g.prn: it is in a folder whose "
                      "path goes round a loop of symbolic links: C:\\Jobs\n");
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Host("c/Jobs")));
  EXPECT_TRUE(std::filesystem::is_symlink(root_.Host("c/Jobs2")));
  // A port that became a folder after the printer was added.
  ASSERT_EQ(0, RunTool({"printer", "add", "D", "--port", "C:\\Folder"}).code);
  std::filesystem::create_directories(root_.Host("c/Folder"));
  ToolRun folder = RunTool({"print", "D", "--test-page"});
  EXPECT_EQ(folder.code, 1);
  EXPECT_EQ(folder.err, "hlcs print: job 5 failed at its end: cannot write its port C:\\Folder: it is a folder\n");
  EXPECT_TRUE(std::filesystem::is_empty(root_.Host("c/Folder")));
}

// Each job checks its port where it resolves then: a folder of the port swapped for a link into the driver's or the
// settings folder, or a link put at the port's place that points at a file of the machine, fails the job with one line
// naming the place, and the file there stays whole. A link at the port's place that points elsewhere is replaced by
// the job's file, not followed.
TEST_F(PrintCommandTest, APortThatNowResolvesAmongTheMachinesFilesFailsTheJob) {
  const std::string driverFolder = root_.Host("c/Windows/System32/spool/drivers/x64/3");
  const std::string library = driverFolder + "/hlcsui.dll", ini = root_.Host("c/_hlcs/TV15D170.ini");
  const std::string libraryBytes = ReadHostFile(library);
  const std::string windows = "it is in the machine's system folder C:\\Windows, whose files it would replace\n";
  const struct {
    std::string port;    // as printer add is given it, in a folder of its own
    std::string link;    // what is a link when the job prints
    std::string target;  // where the link points
    std::string err;     // the end of the job's one line
  } cases[] = {
      {root_.Host("c/pp/hlcsui.dll"), root_.Host("c/pp"), driverFolder, "its port C:\\pp\\hlcsui.dll: " + windows},
      {root_.Host("c/qq/TV15D170.ini"), root_.Host("c/qq"), root_.Host("c/_hlcs"),
       "its port C:\\qq\\TV15D170.ini: it is in the driver's settings folder C:\\_hlcs, whose files it would "
       "replace\n"},
      {root_.Host("c/rr/out.prn"), root_.Host("c/rr/out.prn"), library, "its port C:\\rr\\out.prn: " + windows},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    const std::string printer = "T" + std::to_string(++n);
    std::filesystem::create_directories(std::filesystem::path(c.port).parent_path());
    ToolRun add = RunTool({"printer", "add", printer, "--port", c.port});
    ASSERT_EQ(0, add.code) << add.err;
    std::filesystem::remove(c.link);
    std::filesystem::create_symlink(c.target, c.link);
    const std::string iniBytes = ReadHostFile(ini);
    ToolRun r = RunTool({"print", printer, "--test-page"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(" failed at its end: cannot write " + c.err), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(c.link));
    EXPECT_EQ(ReadHostFile(ini), iniBytes);
  }
  EXPECT_TRUE(ReadHostFile(library) == libraryBytes) << "the driver's library was replaced";
  // A link to a file elsewhere is replaced, and the file it pointed to stays.
  const std::string elsewhere = root_.Host("c/elsewhere.txt"), port = root_.Host("c/ss/out.prn");
  WriteHostFile(elsewhere, "kept");
  std::filesystem::create_directories(root_.Host("c/ss"));
  ASSERT_EQ(0, RunTool({"printer", "add", "S", "--port", port}).code);
  std::filesystem::create_symlink(elsewhere, port);
  ToolRun printed = RunTool({"print", "S", "--test-page"});
  ASSERT_EQ(printed.code, 0) << printed.err;
  EXPECT_EQ(ReadHostFile(elsewhere), "kept");
  EXPECT_FALSE(std::filesystem::is_symlink(port));
  EXPECT_GT(std::filesystem::file_size(port), 0u);
}

// The user's Printing Preferences are where settings, jobs and an application's document sheet start: the test
// page, FIELD=VALUE changes and the DEVMODE a document sheet gives back take the paper chosen there.
TEST_F(PrintCommandTest, PrintingPreferencesAreWhereSettingsAndJobsStart) {
  ToolRun sheet = Sheet("answer ok\nok\nselect 2017 \"A3\"\nok\n", {"--preferences"});  // after the first-use windows
  ASSERT_EQ(0, sheet.code) << sheet.err;
  ToolRun settings = RunTool({"settings", "P", "dmPaperSize", "dmCopies=2"});
  ASSERT_EQ(0, settings.code) << settings.err;
  EXPECT_EQ(settings.out, "dmPaperSize=8 (A3)\n");
  const std::string devmode = root_.Host("c/application.dm");
  ASSERT_EQ(0, Sheet("cancel\n", {"--document", "--devmode-out", devmode}).code);
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, {"dmCopies=2"}, {"--devmode", devmode}}) {
    std::vector<std::string> args = {"print", "P", "--test-page"};
    args.insert(args.end(), more.begin(), more.end());
    ToolRun r = RunTool(args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(Lines({"  text \"@PJL SET PAPER"}), std::vector<std::string>{"  text \"@PJL SET PAPER = A3\\r\\n\""})
        << more.size();
  }
}

// The DEVMODE a document sheet gives back, kept in a file as an application keeps it, prints with the choices made
// in the sheet.
TEST_F(PrintCommandTest, TheDevmodeADocumentSheetGivesBackPrintsItsChoices) {
  const std::string devmode = root_.Host("c/chosen.dm");
  ToolRun sheet = Sheet("select 2017 \"A3\"\npage #2\ncheck 2086 on\nok\n", {"--document", "--devmode-out", devmode});
  ASSERT_EQ(0, sheet.code) << sheet.err;
  ToolRun r = RunTool({"print", "P", "--test-page", "--devmode", devmode});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(Lines({"  text \"@PJL SET PAPER", "  text \"@PJL SET DUPLEX"}),
            (std::vector<std::string>{"  text \"@PJL SET PAPER = A3\\r\\n\"",
                                      "  text \"@PJL SET DUPLEX = ON\\r\\n\""}));
  // A cancelled sheet gives back the DEVMODE it was given.
  ToolRun cancelled = Sheet("select 2017 \"A5\"\ncancel\n", {"--document", "--devmode-out", devmode});
  ASSERT_EQ(0, cancelled.code) << cancelled.err;
  ASSERT_EQ(0, RunTool({"print", "P", "--test-page", "--devmode", devmode}).code);
  EXPECT_EQ(Lines({"  text \"@PJL SET PAPER"}), std::vector<std::string>{"  text \"@PJL SET PAPER = A4\\r\\n\""});
}

// No job goes to the printer as a secure one without the password that releases it. The administrator's secure print
// with its password is the printer's print type (and the DEVMODE his sheet gives back asks for it): his jobs carry
// the password the job-code library remembers for him; another user's, without one, print as normal jobs, said where
// he asks for secure print, and with his own password given his job is secure.
TEST_F(PrintCommandTest, ASecureJobWithoutItsPasswordPrintsAsANormalOne) {
  const std::string devmode = root_.Host("c/secure.dm");
  ToolRun sheet = Sheet("select 2032 #2\nclick 2033\ntype 2245 \"1234\"\nok\ntype 2527 \"1234\"\nok\nok\n",
                        {"--devmode-out", devmode});
  ASSERT_EQ(0, sheet.code) << sheet.err;
  const std::vector<std::pair<std::string, const char*>> admin = {}, bob = {{"HLCS_USER", "bob"}, {"HLCS_ADMIN", "0"}};
  const std::vector<std::string> secure = {"  text \"@PJL SET JOBTYPE = SECURE\\r\\n\"",
                                           "  text \"@PJL SET HOLDKEY = \\\"1234\\\"\\r\\n\""},
                                 normal = {"  text \"@PJL SET JOBTYPE = NORMAL\\r\\n\""};
  const std::string dropped = "pdmPrnMethod: 1 -> 0 (Normal), as the job has no password for it\n",
                    notDigits = "pdmPrnMethod: 1 -> 0 (Normal), as the job's password is not 4 to 8 digits\n";
  const struct {
    const std::vector<std::pair<std::string, const char*>>& user;
    std::vector<std::string> more;
    std::vector<std::string> lines;
    std::string err;
  } cases[] = {
      {admin, {}, secure, ""},
      {admin, {"pdmPrnMethod=1"}, secure, ""},
      {admin, {"--devmode", devmode}, secure, ""},
      {bob, {}, normal, dropped},
      {bob, {"--devmode", devmode}, normal, dropped},
      {bob, {"pdmPrnMethod=1"}, normal, dropped},
      {bob, {"pdmPrnMethod=1", "pdmJOBPassword=12"}, normal, notDigits},
      {bob, {"pdmPrnMethod=1", "pdmJOBPassword=12ab"}, normal, notDigits},
      {bob, {"pdmJOBPassword=1234a"}, normal, notDigits},
      {bob,
       {"pdmPrnMethod=1", "pdmJOBPassword=5555"},
       {"  text \"@PJL SET JOBTYPE = SECURE\\r\\n\"", "  text \"@PJL SET HOLDKEY = \\\"5555\\\"\\r\\n\""},
       ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"print", "P", "--test-page"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    SCOPED_TRACE((c.user.empty() ? "admin " : "bob ") + ::testing::PrintToString(c.more));
    ToolRun r = RunTool(args, c.user);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Lines({"  text \"@PJL SET JOBTYPE", "  text \"@PJL SET HOLDKEY"}), c.lines);
  }
}

// The print type is the printer's, chosen in its sheet: a job given another takes the printer's, and says why; one
// the model does not offer says that.
TEST_F(PrintCommandTest, APrintTypeOtherThanThePrintersIsTakenAsThePrintersWithItsCause) {
  const std::string printers = ", as the print type is the printer's, chosen in its sheet\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"print", "P", "--test-page", "pdmPrnMethod=1"}, "pdmPrnMethod: 1 -> 0 (Normal)" + printers},
      {{"print", "P", "--test-page", "pdmPrnMethod=1", "pdmJOBPassword=1234"},
       "pdmPrnMethod: 1 -> 0 (Normal)" + printers},
      {{"settings", "P", "pdmPrnMethod=2"}, "pdmPrnMethod: 2 -> 0 (Normal)" + printers},
      {{"settings", "P", "pdmPrnMethod=5"}, "pdmPrnMethod: 5 -> 0 (Normal), as the model offers no 5 (Marge)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ToolRun r = RunTool(c.args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(Lines({"  text \"@PJL SET JOBTYPE", "  text \"@PJL SET HOLDKEY"}),
            std::vector<std::string>{"  text \"@PJL SET JOBTYPE = NORMAL\\r\\n\""});
}

// A metafile's frame sets up its page as an application does: one wider than tall prints landscape, one of a paper's
// size takes that paper, and pages set up differently set the device up again between them; FIELD=VALUE and a
// DEVMODE file say otherwise.
TEST_F(PrintCommandTest, AMetafilesFrameChoosesItsOrientationAndPaper) {
  const std::string a4Wide = Metafile("a4wide.emf", 29700, 21000), a3 = Metafile("a3.emf", 29700, 42000);
  const std::string letterWide = Metafile("letter.emf", 27940, 21590), small = Metafile("small.emf", 10000, 5000);
  const std::string tall = Metafile("tall.emf", 5000, 10000);
  const std::string copies = File("copies.dm", Devmode(sizeof(DEVMODEW), 0));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> papers, pages;  // the PAPER values and page-start sizes of the job
  } cases[] = {
      {{a4Wide}, {"A4"}, {"6780x4724"}},
      {{a4Wide, "--fit"}, {"A4"}, {"6780x4724"}},
      {{a3}, {"A3"}, {"6780x9684"}},
      {{letterWide}, {"LETTER"}, {"6364x4864"}},
      {{small}, {"A4"}, {"6780x4724"}},
      {{small, tall}, {"A4", "A4"}, {"6780x4724", "4724x6780"}},
      {{a4Wide, "dmOrientation=1"}, {"A4"}, {"4724x6780"}},
      {{a3, "dmPaperSize=9"}, {"A4"}, {"4724x6780"}},
      {{a4Wide, "--devmode", copies}, {"A4"}, {"4724x6780"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front().substr(c.args.front().rfind('/') + 1) + " " + c.args.back());
    ToolRun r = Print(c.args);
    ASSERT_EQ(0, r.code) << r.err;
    std::vector<std::string> papers, pages;
    for (const std::string& line : Lines({"  text \"@PJL SET PAPER = ", "    0x60 page-start "})) {
      std::smatch m;
      if (std::regex_search(line, m, std::regex(R"(PAPER = (\w+))"))) papers.push_back(m[1]);
      else if (std::regex_search(line, m, std::regex(R"(width=(\d+) height=(\d+))")))
        pages.push_back(m.str(1) + "x" + m.str(2));
    }
    EXPECT_EQ(papers, c.papers);
    EXPECT_EQ(pages, c.pages);
    // A frame larger than the printable area is no fault while its drawing stays inside the area.
    EXPECT_EQ(r.err, "");
  }
}

// A metafile is played at its frame on the paper, so a frame that fits the printable area can still draw into the
// margins the device cannot print (the sample page's fixture draws from its frame's corner): that is said on standard
// error, and the job prints. What is drawn inside the area, or scaled into it with --fit, is not said.
TEST_F(PrintCommandTest, ADrawingThatReachesIntoTheMarginsIsSaid) {
  const std::string corner = Metafile("corner.emf", 10000, 5000, 0, {0, 0, 300, 200});
  const std::string inside = Metafile("inside.emf", 10000, 5000);
  // An office document's frame is its whole paper; what it draws decides.
  const std::string page = Metafile("page.emf", 21000, 29700, 0, {200, 200, 4700, 6800});
  const std::string toTheEdge = Metafile("edge.emf", 21000, 29700, 0, {0, 0, 4961, 7016});
  struct Case {
    std::vector<std::string> args;
    bool warned;
  } cases[] = {
      {{Fixture()}, true}, {{Fixture(), "--fit"}, false}, {{corner}, true}, {{inside}, false},
      {{page}, false},     {{toTheEdge}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front().substr(c.args.front().rfind('/') + 1) + " " + c.args.back());
    ToolRun r = Print(c.args);
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_NE(r.out.find(": 1 page, "), std::string::npos) << r.out;
    if (c.warned) EXPECT_TRUE(std::regex_match(r.err, MarginWarning())) << r.err;
    else EXPECT_EQ(r.err, "");
  }
}

// Whether a page reaches into the margins is decided by what its playback draws, not by the bounds its header claims
// (an office document's producer writes its whole paper there, or less than it draws): white paint, the paper's
// colour, leaves no mark, and a clip keeps what it cuts away from the margins.
TEST_F(PrintCommandTest, WhatAPageDrawsDecidesWhetherItReachesIntoTheMargins) {
  // A paper-sized frame on a 600-dpi reference device; the printable area starts 118 pixels in.
  using Records = std::vector<std::pair<DWORD, std::vector<uint32_t>>>;
  auto page = [&](const std::string& name, const RECTL& claimed, const Records& records) {
    EmfBuilder b;
    for (const auto& [type, words] : records) b.Rec(type, words);
    std::vector<BYTE> bytes = b.Bytes();
    std::memcpy(bytes.data() + offsetof(ENHMETAHEADER, rclBounds), &claimed, sizeof claimed);
    return File(name, std::string(bytes.begin(), bytes.end()));
  };
  const RECTL wholePaper{0, 0, 4960, 7015}, little{200, 200, 499, 399};
  const std::vector<uint32_t> allOfIt{0, 0, 4961, 7016}, inside{200, 200, 4700, 6800};
  auto stock = [](int object) { return std::vector<uint32_t>{ENHMETA_STOCK_OBJECT | uint32_t(object)}; };
  struct Case {
    std::string page;
    bool warned;
  } cases[] = {
      {page("claims-the-paper.emf", wholePaper, {{EMR_RECTANGLE, inside}}), false},
      {page("white-paper-behind.emf", wholePaper,
            {{EMR_SELECTOBJECT, stock(WHITE_BRUSH)},
             {EMR_SELECTOBJECT, stock(NULL_PEN)},
             {EMR_RECTANGLE, allOfIt},
             {EMR_SELECTOBJECT, stock(BLACK_BRUSH)},
             {EMR_RECTANGLE, inside}}),
       false},
      {page("clipped-inside.emf", wholePaper, {{EMR_INTERSECTCLIPRECT, inside}, {EMR_RECTANGLE, allOfIt}}), false},
      // The paper's white outlined in black, and a shape across the margin its header does not tell of.
      {page("outlined-paper.emf", wholePaper, {{EMR_SELECTOBJECT, stock(WHITE_BRUSH)}, {EMR_RECTANGLE, allOfIt}}),
       true},
      {page("across-the-margin.emf", little, {{EMR_RECTANGLE, {50, 2000, 700, 2600}}}), true},
      // Real pages of a drawing program: a white page with the drawing inside its margins.
      {SourceDir() + "/bench/pages/drawing.emf", false},
      {SourceDir() + "/bench/pages/photo.emf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.substr(c.page.rfind('/') + 1));
    ToolRun r = Print({c.page});
    ASSERT_EQ(0, r.code) << r.err;
    if (c.warned) EXPECT_TRUE(std::regex_match(r.err, MarginWarning())) << r.err;
    else EXPECT_EQ(r.err, "");
  }
  // Where the shape lies: from 2.1 mm across the paper, in the margin.
  EXPECT_NE(Print({cases[4].page}).err.find("its drawing (2.1 to 29.6 mm across, 84.7 to 110.1 mm down the paper)"),
            std::string::npos);
}

// A page laid out with the geometry of another paper or resolution (its model gives no printable area for them) is
// said on standard error; a page with its own geometry is not.
TEST_F(PrintCommandTest, APageWithoutItsPapersGeometryIsSaid) {
  std::string model;
  for (const std::string& line : LinesOf(ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat")))
    if (line.rfind("*PageValue", 0) != 0 || line.find("IDS_RESOLUTION_1200") == std::string::npos) model += line + "\n";
  ToolRun add =
      RunTool({"printer", "add", "Q", "--model", File("TV15R170.dat", model), "--port", root_.Host("c/q.prn")});
  ASSERT_EQ(0, add.code) << add.err;
  ToolRun fine = RunTool({"print", "P", "--test-page", "dmPrintQuality=1200", "dmYResolution=1200"});
  ASSERT_EQ(0, fine.code) << fine.err;
  EXPECT_EQ(fine.err, "");
  ToolRun rowless = RunTool({"print", "Q", "--test-page", "dmPrintQuality=1200", "dmYResolution=1200"});
  ASSERT_EQ(0, rowless.code) << rowless.err;
  const std::regex said(R"(hlcs print: page 1: the device's page is [0-9.]+ x [0-9.]+ mm at 1200x1200 dpi, )"
                        R"(not its paper A4 \(210\.0 x 297\.0 mm\) at 1200x1200 dpi\n)");
  EXPECT_TRUE(std::regex_match(rowless.err, said)) << rowless.err;
  ToolRun plain = RunTool({"print", "Q", "--test-page"});
  EXPECT_EQ(plain.err, "");
}

// Pages are read as they print and freed after them: a long job's peak memory stays near a one-page job's.
TEST_F(PrintCommandTest, MemoryStaysFlatWithThePages) {
  const std::string page = Metafile("heavy.emf", 20000, 28000, size_t(8) << 20);
  // Memory freed is given back at once, as an uninstrumented run gives it.
  const std::vector<std::pair<std::string, const char*>> env = {
      {"ASAN_OPTIONS", "quarantine_size_mb=0:detect_leaks=0"}};
  ToolRun one = RunTool({"print", "P", page, "--fit"}, env);
  ASSERT_EQ(0, one.code) << one.err;
  std::vector<std::string> twelve = {"print", "P", "--fit"};
  twelve.insert(twelve.end(), 12, page);
  ToolRun many = RunTool(twelve, env);
  ASSERT_EQ(0, many.code) << many.err;
  EXPECT_EQ(many.out.substr(0, 17), "job 2: 12 pages, ");
  EXPECT_LT(double(many.maxRssKb), 1.5 * double(one.maxRssKb)) << one.maxRssKb << " KiB for one page";
}

// A spool file plays its pages with its DEVMODEs: the one before the first page makes the DC, the one between the
// pages resets it, and the job goes on over the new device (its header again, the same job and name). A DEVMODE
// larger than its record is refused with one line before any job.
TEST_F(PrintCommandTest, ASpoolFilePlaysItsPagesAndResetsTheDeviceBetweenThem) {
  std::string dir = SourceDir() + "/tests/fixtures/spool/";
  ToolRun r = RunTool({"print", "P", dir + "two-pages.spl"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.out.substr(0, 16), "job 1: 2 pages, ");
  EXPECT_EQ(Lines({"record 0xf3", "page "}),
            (std::vector<std::string>{"record 0xf3 job-header", "record 0xf3 job-name", "page 1",
                                      "record 0xf3 job-header", "page 2"}));
  EXPECT_EQ(Lines({"  text \"@PJL SET JOBNAME"}),
            std::vector<std::string>{"  text \"@PJL SET JOBNAME = \\\"Two pages\\\"\\r\\n\""});

  WriteHostFile(Port(), "earlier job\n");
  ToolRun bad = RunTool({"print", "P", dir + "bad-devmode.spl"});
  EXPECT_EQ(1, bad.code);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
  EXPECT_NE(bad.err.find("its DEVMODE (dmSize 220 + dmDriverExtra 100) exceeds the record (220 bytes)"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  // A damaged page names its record by its byte in the spool file: the second page's first record after its header.
  std::string pages = ReadHostFile(dir + "two-pages.spl");
  size_t second = 0;  // where the second page's metafile begins
  for (size_t at = Get32(pages, 4); at + 8 <= pages.size(); at += 8 + Get32(pages, at + 4))
    if (Get32(pages, at) == 1) second = at + 8;  // EMRI_METAFILE
  const size_t record = second + Get32(pages, second + 4);
  Put32(pages, record + 4, 13);
  const std::string damaged = File("damaged.spl", pages);
  ToolRun page = RunTool({"print", "P", damaged});
  EXPECT_EQ(1, page.code);
  EXPECT_EQ(page.err, "hlcs print: " + damaged + ": page 2 is a damaged enhanced metafile: record at byte " +
                          std::to_string(record) + ": its size (13) is not a multiple of 4\n");
  EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  ToolRun mixed = RunTool({"print", "P", dir + "two-pages.spl", Fixture()});
  EXPECT_EQ(1, mixed.code);
  EXPECT_NE(mixed.err.find("is a spool file, which is printed alone"), std::string::npos) << mixed.err;
}

// A value a spool file's or a DEVMODE file's DEVMODE asks for (a field its dmFields names) that the job does not keep
// is said as one the command line gives, a spool file's naming the page its DEVMODE sets up; a field the command line
// gives in its place is no longer asked for, and values kept say nothing.
TEST_F(PrintCommandTest, ValuesOfADevmodeThatTheJobDoesNotKeepAreSaid) {
  const std::string two = ReadHostFile(SourceDir() + "/tests/fixtures/spool/two-pages.spl");
  std::vector<size_t> devmodes;  // where each DEVMODE record's DEVMODE begins
  for (size_t at = Get32(two, 4); at + 8 <= two.size(); at += 8 + Get32(two, at + 4))
    if (Get32(two, at) == 3) devmodes.push_back(at + 8);  // EMRI_DEVMODE
  ASSERT_EQ(devmodes.size(), 2u);
  auto put16 = [](std::string& b, size_t at, int16_t v) { std::memcpy(b.data() + at, &v, 2); };
  std::string odd = two;
  put16(odd, devmodes[0] + offsetof(DEVMODEW, dmPaperSize), 32767);
  Put32(odd, devmodes[1] + offsetof(DEVMODEW, dmFields), Get32(two, devmodes[1] + offsetof(DEVMODEW, dmFields)) | DM_COPIES);
  put16(odd, devmodes[1] + offsetof(DEVMODEW, dmCopies), 5000);
  const std::string devmode = File("paper.dm", odd.substr(devmodes[0], sizeof(DEVMODEW)));
  const std::string pens = SourceDir() + "/tests/fixtures/emf/pens.emf";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {"on the command line", {pens, "dmPaperSize=32767"},
       "dmPaperSize: 32767 -> 9 (A4), as the model offers no 32767\n"},
      {"in a spool file", {File("odd.spl", odd)},
       "page 1: dmPaperSize: 32767 -> 9 (A4), as the model offers no 32767\n"
       "page 2: dmCopies: 5000 -> 1, as it takes 1 to 999\n"},
      {"in a DEVMODE file", {"--test-page", "--devmode", devmode},
       "dmPaperSize: 32767 -> 9 (A4), as the model offers no 32767\n"},
      {"in a DEVMODE file, the command line's in its place", {"--test-page", "--devmode", devmode, "dmPaperSize=11"}, ""},
      {"kept", {File("two.spl", two)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = Print(c.args);
    ASSERT_EQ(0, r.code) << r.err;
    std::string said;  // without the lines of drawings that reach into the margins
    for (const std::string& line : LinesOf(r.err))
      if (line.rfind("hlcs print: ", 0) != 0) said += line + "\n";
    EXPECT_EQ(said, c.said) << r.err;
  }
}

// A DEVMODE file is taken within its extent: one too short for its size or of a size no DEVMODE has is refused;
// one whose private part runs past the file is cut to the file; a private part of another driver is ignored.
TEST_F(PrintCommandTest, DevmodeFilesAreTakenWithinTheirExtent) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;  // or accepted with two copies
  } cases[] = {
      {"plain", Devmode(sizeof(DEVMODEW), 0), nullptr},
      {"foreign private part", Devmode(sizeof(DEVMODEW), 64, std::string(64, '\xab')), nullptr},
      {"private part past the end", Devmode(sizeof(DEVMODEW), 5000, std::string(16, '\xab')), nullptr},
      {"shorter than its size", Devmode(sizeof(DEVMODEW), 0).substr(0, 100), "shorter than its dmSize"},
      {"shorter than a DEVMODE", Devmode(sizeof(DEVMODEW), 0).substr(0, 40), "shorter than a DEVMODE"},
      {"size below the least", Devmode(40, 0), "dmSize (40) is not that of a DEVMODE"},
      {"size above the largest", Devmode(5000, 0), "dmSize (5000) is not that of a DEVMODE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(Port(), "earlier job\n");
    ToolRun r = RunTool({"print", "P", "--test-page", "--devmode", File("dm.bin", c.bytes)});
    if (c.error) {
      EXPECT_EQ(1, r.code);
      EXPECT_EQ(r.err, std::string("hlcs print: the DEVMODE file") + (c.error[0] == 'd' ? "'s " : " is ") + c.error + "\n");
      EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
    } else {
      EXPECT_EQ(0, r.code) << r.err;
      EXPECT_EQ(Lines({"  text \"@PJL SET QTY"}), std::vector<std::string>{"  text \"@PJL SET QTY = 2\\r\\n\""});
    }
  }
}

// Damaged metafiles are refused before any job starts: one line that names the record the check stopped at by its
// byte and what is wrong there (or what bytes that are no metafile lack), exit 1, the port as it was, and the next job
// the machine's first.
TEST_F(PrintCommandTest, ADamagedMetafileStartsNoJob) {
  const std::string good = ReadHostFile(Fixture());
  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    Put32(b, at, v);
    return b;
  };
  const size_t select = FindRecord(good, 37), image = FindRecord(good, 81);  // EMR_SELECTOBJECT, EMR_STRETCHDIBITS
  const size_t first = Get32(good, 4), last = good.size() - 20;              // after the header; the EMR_EOF
  std::string noEof = good.substr(0, last);
  Put32(noEof, 48, uint32_t(noEof.size()));
  size_t beforeEof = 0;  // the record before the EMR_EOF
  for (size_t at = 0; at < last; at += Get32(good, at + 4)) beforeEof = at;
  const std::string size = std::to_string(good.size()), half = std::to_string(good.size() / 2);
  const std::string damaged = " is a damaged enhanced metafile: record at byte ";
  const std::string stretch = " (EMR_STRETCHDIBITS): ";
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;  // after the file's name
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2),
       damaged + "0: it gives the metafile " + size + " bytes, of which only " + half + " are there"},
      {"size in its header past the end", with(48, uint32_t(good.size() * 2)),
       damaged + "0: it gives the metafile " + std::to_string(good.size() * 2) + " bytes, of which only " + size +
           " are there"},
      {"no end record", noEof,
       damaged + std::to_string(beforeEof) + ": the metafile ends after it without an EMR_EOF record"},
      {"a record's size past the end", with(first + 4, 0x7ffffff0),
       damaged + std::to_string(first) + ": its size (2147483632) reaches past the metafile's end"},
      {"an object index past the handle table", with(select + 8, 60000),
       damaged + std::to_string(select) + " (EMR_SELECTOBJECT): object index outside the handle table"},
      {"a bitmap header outside its record", with(image + 48, 0xfffffff0),
       damaged + std::to_string(image) + stretch + "bitmap outside its record"},
      {"an absurd bitmap width", with(image + Get32(good, image + 48) + 4, 0x7fffffff),
       damaged + std::to_string(image) + stretch + "bitmap of more than 2^28 pixels"},
      {"not a metafile", "plain text\n", " is not an enhanced metafile: it is shorter than a metafile header (88 bytes)"},
      {"no metafile header", std::string(200, 'A'), " is not an enhanced metafile: it does not begin with a metafile header"},
      {"empty", "", " is not an enhanced metafile: it is empty"},
  };
  WriteHostFile(Port(), "earlier job\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = File("bad.emf", c.bytes);
    ToolRun r = RunTool({"print", "P", Fixture(), path});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(r.err, "hlcs print: " + path + c.says + "\n");
    EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  }
  ToolRun next = RunTool({"print", "P", Fixture()});
  EXPECT_EQ(next.out.substr(0, 7), "job 1: ") << next.err;
}

// Memory that runs out while a page is checked is named, not taken for a damaged page: a metafile of 96 MiB (one
// comment of zeros fills it), alone and as a spool file's page, is read whole within a limit that leaves no room for
// the copy its check makes. One line, exit 1, the port as it was.
TEST_F(PrintCommandTest, MemoryThatRunsOutWhileAPageIsCheckedIsNamed) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  constexpr uint32_t kCommentBytes = uint32_t(96) << 20;
  constexpr size_t kAddressSpace = size_t(160) << 20;
  auto words = [](std::vector<uint32_t> w) { return std::string(reinterpret_cast<const char*>(w.data()), 4 * w.size()); };
  // The metafile's header and its comment's head, the comment's zeros as a hole in the file, then its end record.
  auto bigPage = [&](const std::string& name, bool spool) {
    const std::vector<BYTE> header = EmfBuilder().Bytes(false);
    const uint32_t emfBytes = uint32_t(header.size()) + kCommentBytes + 20;
    std::string head(header.begin(), header.end());
    Put32(head, 48, emfBytes);
    Put32(head, 52, 3);
    head += words({EMR_GDICOMMENT, kCommentBytes, kCommentBytes - 12});
    if (spool) head = words({0x00010000, 16, 0, 0, 1, emfBytes}) + head;  // spool header, page record
    const std::string path = File(name, head);
    std::filesystem::resize_file(path, head.size() - 12 + kCommentBytes);
    std::ofstream(path, std::ios::binary | std::ios::app) << words({EMR_EOF, 20, 0, 16, 20});
    return path;
  };
  const std::string page = bigPage("big.emf", false), spool = bigPage("big.spl", true);
  struct Case {
    std::string file, err;
  } cases[] = {
      {page, "hlcs print: not enough memory to check " + page + "\n"},
      {spool, "hlcs print: " + spool + ": not enough memory to check page 1\n"},
  };
  WriteHostFile(Port(), "earlier job\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolRun r = FinishTool(StartTool({"print", "P", c.file}, {}, kAddressSpace));
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  }
}

// A metafile that cannot be read twice (a pipe, here one its writer filled and left) is kept from its check and
// prints as a file does.
TEST_F(PrintCommandTest, AMetafileFromAPipePrints) {
  InheritedPipe pipe;
  ASSERT_TRUE(pipe.Write(ReadHostFile(Fixture())));
  pipe.CloseWriter();
  ToolRun r = RunTool({"print", "P", pipe.Path()});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(Lines({"page "}), std::vector<std::string>{"page 1"});
  EXPECT_FALSE(Lines({"    0x12 path"}).empty());
}

// Faults of the output library: the job is aborted with its cause named and the port keeps the earlier job.
TEST_F(PrintCommandTest, AnOutputLibraryThatFailsAbortsTheJobAndNamesTheCause) {
  struct Case {
    const char* fault;
    const char* error;
  } cases[] = {
      {"load", "cannot start the job: StartDocW: cannot load C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C124.DLL: "
               "the library refused to start (error 1114)\n"},
      {"start", "cannot start the job: StartDocW: the printer's output library opened no channel for the job (error 110)\n"},
      {"short:100", "aborted: page 1: cannot start it: StartPage: the printer's output library did not take the whole job "
                    "(error 29)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    WriteHostFile(Port(), "earlier job\n");
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, c.fault);
    ToolRun r = RunTool({"print", "P", "--test-page"});
    HlcsSetMachineValue(HLCS_OUTPUT_FAULT_KEY, nullptr);
    EXPECT_EQ(1, r.code);
    EXPECT_TRUE(r.err.size() >= strlen(c.error) && r.err.compare(r.err.size() - strlen(c.error), std::string::npos, c.error) == 0)
        << r.err;
    EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  }
  std::filesystem::remove(root_.Host("c/Windows/System32/spool/drivers/x64/3/TV15C124.DLL"));
  ToolRun missing = RunTool({"print", "P", "--test-page"});
  EXPECT_EQ(1, missing.code);
  EXPECT_EQ(missing.err, "hlcs print: cannot start the job: StartDocW: cannot load "
                         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C124.DLL: the library file, or one it "
                         "needs, is missing (error 126)\n");
  EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
}

// A filter registered by a relative path is not loaded: the job reaches the port through the output library as
// without filters, and standard error names the refused filter in one line.
TEST_F(PrintCommandTest, AFilterRegisteredByARelativePathIsRefusedAndNamed) {
  ToolRun plain = RunTool({"print", "P", "--test-page"});
  ASSERT_EQ(0, plain.code) << plain.err;
  const std::vector<std::string> direct = Lines({"record", "page"});
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\test.relative", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string path = u"Users\\Public\\FILTER.DLL";
  RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  std::filesystem::remove(Port());
  ToolRun r = RunTool({"print", "P", "--test-page"});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.err, "hlcs print: output filter \"test.relative\" (Users\\Public\\FILTER.DLL) is refused: its path is "
                   "no full local path; the job goes to the output library\n");
  EXPECT_EQ(Lines({"record", "page"}), direct);
}

// Metafiles whose headers name their writer (and an OpenGL pixel format) print; a description added to the office
// letter changes nothing of its job.
TEST_F(PrintCommandTest, MetafilesWithADescriptionPrint) {
  const std::string dir = SourceDir() + "/tests/fixtures/emf/";
  for (const char* name : {"described.emf", "pixel-format.emf"}) {
    ToolRun r = Print({dir + name});
    EXPECT_EQ(0, r.code) << name << ": " << r.err;
    EXPECT_EQ(Lines({"page "}), std::vector<std::string>{"page 1"}) << name;
  }
  const std::string letter = ReadHostFile(SourceDir() + "/bench/pages/letter.emf");
  ASSERT_EQ(Get32(letter, 4), sizeof(ENHMETAHEADER));
  const std::u16string text = u"Writer\0letter\0\0";
  std::string described = letter.substr(0, sizeof(ENHMETAHEADER)) +
                          std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2) +
                          letter.substr(sizeof(ENHMETAHEADER));
  Put32(described, offsetof(ENHMETAHEADER, nSize), uint32_t(sizeof(ENHMETAHEADER) + text.size() * 2));
  Put32(described, offsetof(ENHMETAHEADER, nBytes), uint32_t(described.size()));
  Put32(described, offsetof(ENHMETAHEADER, nDescription), uint32_t(text.size()));
  Put32(described, offsetof(ENHMETAHEADER, offDescription), uint32_t(sizeof(ENHMETAHEADER)));
  ASSERT_EQ(0, Print({SourceDir() + "/bench/pages/letter.emf"}).code);
  const std::vector<std::string> plain = Lines({"    0x"});
  ToolRun r = Print({File("described-letter.emf", described)});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(Lines({"    0x"}), plain);
  EXPECT_FALSE(plain.empty());
}

// A page that cannot be drawn whole fails its job: a stroke that would send more than a stroke may, saved states
// past what a DC keeps. Exit 1 with the cause, and the port keeps the earlier job.
TEST_F(PrintCommandTest, APageBeyondItsMemoryFailsTheJob) {
  // A dotted line of a pen 600 pixels wide with round caps, zigzagging across the page: millions of points.
  EmfBuilder b(21000, 29700, 2);
  std::vector<uint32_t> pen = {1, 0, 0, 0, 0, PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_ROUND, 600, BS_SOLID, 0, 0, 2,
                               2, 2};
  b.Rec(EMR_EXTCREATEPEN, pen).Rec(EMR_SELECTOBJECT, {1});
  std::vector<uint32_t> zigzag = {0, 0, 4960, 7015, 40};
  for (uint32_t i = 0; i < 40; ++i) zigzag.insert(zigzag.end(), {i % 2 ? 4900u : 60u, 100 + i * 170});
  b.Rec(EMR_POLYLINE, zigzag);
  const std::vector<BYTE> dotted = b.Bytes();
  const std::string fileOfDots = File("dots.emf", std::string(dotted.begin(), dotted.end()));
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"a stroke of too many points", fileOfDots},
      {"saved states past the limit", SourceDir() + "/tests/fixtures/emf/deep-saves.emf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectPageTooLarge({c.file, "--fit"});
  }
}

// Metafiles whose one page makes a store of the drawing grow with its records (many rectangles, a long path, a clip
// of many rectangles from two records, letters of a font 2,000 pixels tall whose glyphs are made for the bands): each
// prints, and with the page's memory lowered to 256 KiB (the machine fact of the limits) its job fails with the cause
// and the port keeps the earlier job. The banding device's journal is crossed only when the page prints as an image.
TEST_F(PrintCommandTest, APageThatKeepsTooMuchFailsTheJob) {
  const std::string dir = SourceDir() + "/tests/fixtures/emf/";
  auto save = [&](const char* name, const EmfBuilder& b) {
    const std::vector<BYTE> bytes = b.Bytes();
    return File(name, std::string(bytes.begin(), bytes.end()));
  };
  // 4,000 small rectangles: cheap records, each a call the journal keeps.
  EmfBuilder rects;
  for (uint32_t i = 0; i < 4000; ++i) {
    const uint32_t x = 100 + i % 80 * 50, y = 100 + i / 80 * 50;
    rects.Rec(EMR_RECTANGLE, {x, y, x + 30, y + 30});
  }
  // One path of 48,000 points (384 KiB of them) from six records, then stroked.
  EmfBuilder path;
  path.Rec(EMR_BEGINPATH, {});
  for (int r = 0; r < 6; ++r) {
    std::vector<uint32_t> to = {0, 0, 4000, 4000, 8000};
    for (uint32_t i = 0; i < 8000; ++i) to.push_back((100 + i % 3000) | (100u + i % 7 * 10) << 16);
    path.Rec(EMR_POLYLINETO16, to);
  }
  path.Rec(EMR_ENDPATH, {}).Rec(EMR_STROKEPATH, {0, 0, 4000, 4000});
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> fields;
  } cases[] = {
      {"the banding journal", save("rects.emf", rects), {"pdmImagePrint=1"}},
      {"a path", save("path.emf", path), {}},
      {"a clip", dir + "xor-clip.emf", {}},
      {"a font's glyphs, made for the bands", dir + "tall-letters.emf", {"pdmImagePrint=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {c.file, "--fit"};
    args.insert(args.end(), c.fields.begin(), c.fields.end());
    ToolRun whole = Print(args);
    EXPECT_EQ(0, whole.code) << whole.err;
    ASSERT_TRUE(HlcsSetMachineValue("gdi.page_memory", "262144"));
    ExpectPageTooLarge(args);
    HlcsSetMachineValue("gdi.page_memory", nullptr);
  }
  // The rectangles printed as vectors keep no journal: the page prints under the same limit.
  ASSERT_TRUE(HlcsSetMachineValue("gdi.page_memory", "262144"));
  ToolRun vectors = Print({cases[0].file, "--fit"});
  HlcsSetMachineValue("gdi.page_memory", nullptr);
  EXPECT_EQ(0, vectors.code) << vectors.err;
}

// A clip region of 100 columns exclusive-or 100 rows on a reference device whose millimetres (the header's) make each
// stripe wider than the page, and the far ones lie past any integer of device pixels: the first column and the first
// row each cover the page, so that nothing of the rectangle drawn through the clip prints.
TEST_F(PrintCommandTest, AClipFarPastThePageClipsAtItsEdges) {
  ToolRun r = Print({SourceDir() + "/tests/fixtures/emf/far-clip.emf"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(Lines({"record 0xf0", "    0x"}),
            (std::vector<std::string>{"record 0xf0 empty-page",
                                      "    0x60 page-start width=4724 height=6780 resolution=600x600",
                                      "    0x61 page-end"}));
}

// A font whose file cannot be opened while a page draws: for lack of memory the job fails with the cause and the
// port keeps the earlier job; a file that is no font, found so when it opens or already when the fonts folder is
// read, is said once and the next matching font draws the text.
TEST_F(PrintCommandTest, AFontThatCannotBeOpenedFailsThePageOrGivesWayToTheNextMatch) {
  const std::string letter = SourceDir() + "/bench/pages/letter.emf";
  ASSERT_EQ(0, Print({letter}).code);
  const std::vector<std::string> texts = Lines({"    0x52 text"}), fonts = Lines({"    0x50 font"});
  ASSERT_FALSE(texts.empty());
  const std::string italic = "face=\"Liberation Serif Italic\"";
  ASSERT_NE(std::count_if(fonts.begin(), fonts.end(), [&](const std::string& f) { return f.find(italic) != f.npos; }),
            0);
  // Out of memory as the italic face opens.
  WriteHostFile(Port(), "earlier job\n");
  ASSERT_TRUE(HlcsSetMachineValue("gdi.font_fault", "memory LiberationSerif-Italic.ttf"));
  ToolRun noMemory = Print({letter});
  EXPECT_EQ(1, noMemory.code);
  EXPECT_TRUE(std::regex_search(noMemory.err, std::regex(R"(hlcs print: job \d+ aborted: page 1: cannot draw it: )"
                                                         R"(PlayEnhMetaFile: out of memory \(error 8\)\n$)")))
      << noMemory.err;
  EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  // The italic face's file damaged: one line, and every text drawn, in the face matched next.
  const std::string said = "hlcs print: the font file C:\\Windows\\Fonts\\LiberationSerif-Italic.ttf cannot be read as "
                           "a font: the next matching font is used\n";
  auto expectSaidOnceAndDrawnInTheNextMatch = [&](const ToolRun& damaged) {
    EXPECT_EQ(0, damaged.code) << damaged.err;
    const size_t at = damaged.err.find(said);
    EXPECT_NE(at, std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.err.find(said, at + 1), std::string::npos) << damaged.err;
    EXPECT_EQ(Lines({"    0x52 text"}).size(), texts.size());
    const std::vector<std::string> after = Lines({"    0x50 font"});
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](const std::string& f) { return f.find(italic) != f.npos; }),
              0);
  };
  ASSERT_TRUE(HlcsSetMachineValue("gdi.font_fault", "damaged LiberationSerif-Italic.ttf"));
  ToolRun damagedWhenOpened = Print({letter});
  HlcsSetMachineValue("gdi.font_fault", nullptr);
  expectSaidOnceAndDrawnInTheNextMatch(damagedWhenOpened);
  // The file itself no font (put in place of the root's link to the machine's font file).
  const std::string file = root_.Host("c/Windows/Fonts/LiberationSerif-Italic.ttf");
  ASSERT_TRUE(std::filesystem::remove(file));
  WriteHostFile(file, std::string(4096, 'x'));
  expectSaidOnceAndDrawnInTheNextMatch(Print({letter}));
}

// Dashes far finer than a device pixel along a page-long line (the pen fixture's dashed pen made a dash-dot-dot one
// with invalid cap and join bits, on a reference device millions of pixels wide) send the line they cover: the job
// is the one of the same line drawn with a solid pen.
TEST_F(PrintCommandTest, DashesFinerThanAPixelSendTheLineTheyCover) {
  const std::string fine = ReadHostFile(SourceDir() + "/tests/fixtures/emf/fine-dashes.emf");
  std::string solid = fine;
  bool changed = false;
  for (size_t at = 0; at + 8 <= solid.size(); at += Get32(solid, at + 4))
    if (Get32(solid, at) == EMR_EXTCREATEPEN && (Get32(solid, at + 28) & PS_STYLE_MASK) == PS_DASHDOTDOT) {
      Put32(solid, at + 28, (Get32(solid, at + 28) & ~PS_STYLE_MASK) | PS_SOLID);
      changed = true;
    }
  ASSERT_TRUE(changed);
  ToolRun r = Print({File("fine.emf", fine)});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_LT(std::filesystem::file_size(Port()), 16u << 10);
  const std::vector<std::string> dashed = Lines({"    0x"});
  ASSERT_EQ(0, Print({File("solid.emf", solid)}).code);
  EXPECT_EQ(dashed, Lines({"    0x"}));
}

// Each file is opened once: a page prints from the very file that was checked, whatever its name names by the time
// the page prints, and a file changed in place since its check is refused. The second file is a pipe, so that the
// first can be changed after its check and before any page prints.
TEST_F(PrintCommandTest, APagePrintsFromTheFileThatWasChecked) {
  const std::string page = File("page.emf", ReadHostFile(Fixture()));
  ASSERT_EQ(0, Print({Fixture(), Fixture()}).code);
  const std::vector<std::string> expected = Lines({"    0x", "page "});
  const std::string other = ReadHostFile(SourceDir() + "/tests/fixtures/emf/pens.emf");
  // What happens to the first file once it was checked.
  const std::function<void()> changes[] = {
      [&] {
        WriteHostFile(root_.Host("c/other.emf"), other);
        rename(root_.Host("c/other.emf").c_str(), page.c_str());
      },
      [&] {
        unlink(page.c_str());
        mkfifo(page.c_str(), 0600);
      },
      [&] {
        // The same size, other bytes, and the modification time put back.
        struct stat st;
        stat(page.c_str(), &st);
        std::string bytes = ReadHostFile(page);
        bytes[bytes.size() / 2] ^= 0x01;
        WriteHostFile(page, bytes);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        utimensat(AT_FDCWD, page.c_str(), times, 0);
      },
  };
  const char* names[] = {"replaced by another file", "replaced by a pipe", "rewritten with its time put back"};
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(names[i]);
    unlink(page.c_str());
    File("page.emf", ReadHostFile(Fixture()));
    WriteHostFile(Port(), "earlier job\n");
    // The command takes the pipe's first byte once it has checked the first file.
    InheritedPipe pipe;
    const std::string bytes = ReadHostFile(Fixture());
    std::thread writer([&] {
      if (pipe.Write(bytes.substr(0, 1))) pipe.WaitTaken();
      changes[i]();
      pipe.Write(bytes.substr(1));
      pipe.CloseWriter();
    });
    ToolRun r = Print({page, pipe.Path()});
    writer.join();
    if (i < 2) {
      ASSERT_EQ(0, r.code) << r.err;
      EXPECT_EQ(Lines({"    0x", "page "}), expected);
    } else {
      EXPECT_EQ(1, r.code);
      EXPECT_NE(r.err.find("page 1: " + page + " changed after it was checked"), std::string::npos) << r.err;
      EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
    }
  }
}

#if defined(__x86_64__)
// RunToolStoppedAtRead - runs the host command traced, stopped as it enters its first pread of `file` while `atRead`
// runs (RunToolStoppedAtCall).
ToolRun RunToolStoppedAtRead(const std::vector<std::string>& args, const std::string& file,
                             const std::function<void()>& atRead) {
  return RunToolStoppedAtCall(
      args, {},
      [&](pid_t thread, const user_regs_struct& regs) {
        char target[4096] = {};
        const std::string fd = "/proc/" + std::to_string(thread) + "/fd/" + std::to_string(regs.rdi);
        return regs.orig_rax == SYS_pread64 && readlink(fd.c_str(), target, sizeof target - 1) > 0 && file == target;
      },
      atRead);
}

// A page's bytes rewritten in place, with the file's time put back, while the page is read again to print: what
// was read is not what was checked, and the job is refused.
TEST_F(PrintCommandTest, APageRewrittenWhileItIsReadAgainIsRefused) {
  const std::string page = Metafile("page.emf", 21000, 29700);
  const std::string checked = ReadHostFile(page);
  WriteHostFile(Port(), "earlier job\n");
  ToolRun r = RunToolStoppedAtRead({"print", "P", page}, page, [&] {
    // The rectangle grows: a metafile as whole as before, of other bytes.
    std::string bytes = checked;
    Put32(bytes, FindRecord(bytes, EMR_RECTANGLE) + 16, 600);
    struct stat st;
    stat(page.c_str(), &st);
    const int fd = open(page.c_str(), O_WRONLY);
    ASSERT_EQ(ssize_t(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), 0));
    close(fd);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, page.c_str(), times, 0);
  });
  EXPECT_EQ(1, r.code) << r.err;
  EXPECT_NE(r.err.find("page 1: " + page + " changed after it was checked"), std::string::npos) << r.err;
  EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
}

// A port whose folder resolved among the machine's files as the job ended, and no longer does by the time the
// command says why the job failed: the command names the place the spooler refused, not what a look now finds.
TEST_F(PrintCommandTest, APortRefusedInARaceIsNamedAsTheSpoolerFoundIt) {
  const std::string folder = root_.Host("c/tt"), driverFolder = root_.Host("c/Windows/System32/spool/drivers/x64/3");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(0, RunTool({"printer", "add", "T", "--port", folder + "/hlcsui.dll"}).code);
  std::filesystem::remove(folder);
  std::filesystem::create_directory_symlink(driverFolder, folder);
  const std::string library = ReadHostFile(driverFolder + "/hlcsui.dll");
  // The spooler removes the job's spool file after its delivery: the folder is put back then.
  ToolRun r = RunToolStoppedAtCall(
      {"print", "T", "--test-page"}, {},
      [&](pid_t thread, const user_regs_struct& regs) {
        if (regs.orig_rax != SYS_unlink && regs.orig_rax != SYS_unlinkat) return false;
        const std::string path = TraceeText(thread, regs.orig_rax == SYS_unlink ? regs.rdi : regs.rsi);
        return path.size() > 4 && path.compare(path.size() - 4, 4, ".SPL") == 0;
      },
      [&] {
        std::filesystem::remove(folder);
        std::filesystem::create_directories(folder);
      });
  EXPECT_EQ(1, r.code) << r.err;
  EXPECT_NE(r.err.find(" failed at its end: cannot write its port C:\\tt\\hlcsui.dll: it is in the machine's system "
                       "folder C:\\Windows, whose files it would replace\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(ReadHostFile(driverFolder + "/hlcsui.dll") == library);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}
#endif

// A file system at the port's folder without room for the job: the command names the port's folder, not the system
// root's disk. The folder is a small file system of its own, mounted in a namespace of the run's (where the kernel
// gives none, the test cannot be made).
TEST_F(PrintCommandTest, APortOnAFullDiskNamesItsFolder) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no user and mount namespaces here";
  const std::string folder = root_.Host("c/small");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(0, RunTool({"printer", "add", "F", "--port", "C:\\small\\out.prn"}).code);
  const std::string err = root_.Host("full.err");
  const std::string command = "unshare -rm sh -c 'mount -t tmpfs -o size=8k tmpfs \"" + folder +
                              "\" && head -c 8192 /dev/zero >\"" + folder + "/fill\" 2>/dev/null; exec \"" + HLCS_TOOL_PATH +
                              "\" print F --test-page' 2>\"" + err + "\"";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(ReadHostFile(err), "hlcs print: job 1 failed at its end: cannot write its port C:\\small\\out.prn (host file " +
                                   folder + "/out.prn): no room is left on the disk of its folder C:\\small\n");
}

// A DEVMODE whose dmFields names no field (its private part asks for A3) gives one paper to the job's settings and
// to its pages: the job and the device start from the same merged DEVMODE.
TEST_F(PrintCommandTest, ADevmodeWithoutFieldsGivesTheJobAndItsPagesOnePaper) {
  const std::string devmode = root_.Host("c/a3.dm");
  ToolRun sheet = Sheet("select 2017 \"A3\"\nok\n", {"--document", "--devmode-out", devmode});
  ASSERT_EQ(0, sheet.code) << sheet.err;
  std::string bytes = ReadHostFile(devmode);
  ASSERT_GT(bytes.size(), sizeof(DEVMODEW));
  Put32(bytes, offsetof(DEVMODEW, dmFields), 0);
  ToolRun r = Print({"--test-page", "--devmode", File("no-fields.dm", bytes)});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines({"  text \"@PJL SET PAPER", "    0x60 page-start"}),
            (std::vector<std::string>{"  text \"@PJL SET PAPER = A4\\r\\n\"",
                                      "    0x60 page-start width=4724 height=6780 resolution=600x600"}));
}

TEST_F(PrintCommandTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"print"}, 2, "print needs a printer name"},
      {{"print", "P"}, 2, "print needs metafiles, a spool file or --test-page"},
      {{"print", "P", "--test-page", Fixture()}, 2, "--test-page prints the test page alone"},
      {{"print", "P", "--test-page", "--devmode"}, 2, "--devmode needs a file"},
      {{"print", "P", "--test-page", "--colour"}, 2, "unknown option '--colour'"},
      {{"print", "P", "--test-page", "=3"}, 2, "names no setting"},
      {{"print", "P", "--test-page", "dmNoSuchField=3"}, 2, "dmNoSuchField"},
      {{"print", "Q", "--test-page"}, 1, "no printer named 'Q'"},
      {{"print", "P", "/no/such.emf"}, 1, "/no/such.emf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(c.code, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
  }
}

}  // namespace
}  // namespace hlcs::test
