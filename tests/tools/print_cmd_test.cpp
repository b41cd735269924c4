// hlcs print run as a process: the jobs it writes read back through the decoder, damaged metafiles and
// DEVMODE files refused before any job, and faults of the output library named and leaving the port alone.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "jobstream.h"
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
  EXPECT_EQ(test.out, "job 1: 1 page, " + std::to_string(std::filesystem::file_size(Port())) + " bytes to C:\\out.prn\n");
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
  ToolRun mixed = RunTool({"print", "P", dir + "two-pages.spl", Fixture()});
  EXPECT_EQ(1, mixed.code);
  EXPECT_NE(mixed.err.find("is a spool file, which is printed alone"), std::string::npos) << mixed.err;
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

// Damaged metafiles are refused before any job starts: one line, exit 1, the port as it was, and the next
// job the machine's first.
TEST_F(PrintCommandTest, ADamagedMetafileStartsNoJob) {
  const std::string good = ReadHostFile(Fixture());
  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    Put32(b, at, v);
    return b;
  };
  const size_t select = FindRecord(good, 37), image = FindRecord(good, 81);  // EMR_SELECTOBJECT, EMR_STRETCHDIBITS
  std::string noEof = good.substr(0, good.size() - 20);
  Put32(noEof, 48, uint32_t(noEof.size()));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"size in its header past the end", with(48, uint32_t(good.size() * 2))},
      {"no end record", noEof},
      {"a record's size past the end", with(Get32(good, 4) + 4, 0x7ffffff0)},
      {"an object index past the handle table", with(select + 8, 60000)},
      {"a bitmap header outside its record", with(image + 48, 0xfffffff0)},
      {"an absurd bitmap width", with(image + Get32(good, image + 48) + 4, 0x7fffffff)},
      {"not a metafile", "plain text\n"},
  };
  WriteHostFile(Port(), "earlier job\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = File("bad.emf", c.bytes);
    ToolRun r = RunTool({"print", "P", Fixture(), path});
    EXPECT_EQ(1, r.code);
    EXPECT_EQ(r.err, "hlcs print: " + path + " is not an enhanced metafile, or a damaged one\n");
    EXPECT_EQ(ReadHostFile(Port()), "earlier job\n");
  }
  ToolRun next = RunTool({"print", "P", Fixture()});
  EXPECT_EQ(next.out.substr(0, 7), "job 1: ") << next.err;
}

// Faults of the output library: the job is aborted with its cause named and the port keeps the earlier job.
TEST_F(PrintCommandTest, AnOutputLibraryThatFailsAbortsTheJobAndNamesTheCause) {
  struct Case {
    const char* fault;
    const char* error;
  } cases[] = {
      {"load", "cannot start the job: a library of the printer's driver refused to load\n"},
      {"start", "cannot start the job: the printer's output library opened no channel for the job\n"},
      {"short:100", "aborted: page 1: cannot start it: the printer's output library did not take the whole job\n"},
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
  EXPECT_EQ(missing.err, "hlcs print: cannot start the job: a library of the printer's driver (its output library?) "
                         "cannot be found\n");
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

TEST_F(PrintCommandTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* text;
  } cases[] = {
      {{"print"}, 2, "print needs a printer name"},
      {{"print", "P"}, 2, "needs metafiles or --test-page"},
      {{"print", "P", "--test-page", Fixture()}, 2, "needs metafiles or --test-page"},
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
