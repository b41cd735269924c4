// The job-stream decoder: records, PJL text, commands and the stream's rules, and `hlcs job decode`.
#include <pty.h>

#include "jobstream.h"
#include "jobstream_builder.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

// Runs the decoder over a whole stream and folds both outcomes into one string: the dump on
// success, or "ERROR offset: message" on failure. A test that compares the result with an expected
// dump therefore shows the fault itself when decoding fails.
std::string Decoded(const std::vector<uint8_t>& b, jobstream::Error* err = nullptr) {
  std::string dump;
  jobstream::Error e;
  bool ok = jobstream::Decode(b.data(), b.size(), dump, e);
  // Written whatever the outcome, so after a success the caller gets the Error as the decoder left
  // it.
  if (err) *err = e;
  return ok ? dump : "ERROR " + std::to_string(e.offset) + ": " + e.message;
}

std::string Notification() {
  std::string s = "@PJL COMMENT NOTIFICATION = \"0x03\" \r\n";
  return s;
}

// Pins the whole dump of a one-page job. Each record takes 8 header bytes plus its payload, which
// gives the offsets: 0, then 8 + 37 = 45, then 45 + 8 + 29 = 82, then 82 + 8 + 37 = 127, then 127
// + 8 + 1236 = 1371. A change to any payload moves every later offset.
TEST(JobStream, AJobDecodesIntoRecordsTextAndCommands) {
  // 1236 bytes are a 220-byte public DEVMODEW and 1016 private bytes. Bytes 68 and 70 hold those
  // two sizes as little-endian 16-bit values: 1016 is 0x03F8, so F8 then 03. The high byte of 220
  // stays zero.
  std::string settings(1236, '\0');
  settings[68] = char(220);
  settings[70] = char(1016 & 0xFF);
  settings[71] = char(1016 >> 8);
  settings[86] = 2;  // copies
  JobBuilder j;
  // The page's commands are split over two records, 28 and 48 bytes, and must decode as one run of
  // 76. The last 0x31 sets the ROP already in force; it starts at 16 + 4 + 8 + 40 = 68, the place
  // the note names. The colour word 0x00102030 is stored low byte first, so it shows as 302010.
  j.Record(0xF3, "\x1b%-12345X@PJL SET RESOLUTION = 600 \r\n")
      .Record(0xF3, "@PJL SET JOBNAME = \"Report\"\r\n")
      .Record(0xF3, Notification())
      .Record(0xF7, settings)
      .Page({JobBuilder::PageStart() + JobBuilder::Words({0x00CC31, 0x00010830, 0x00102030}),
             JobBuilder::Words({0x00010010, 40, 10, 20, 30, 40, 10, 20, 30, 40, 0x00CC31}) + JobBuilder::PageEnd()});
  std::string dump = Decoded(j.bytes);
  EXPECT_EQ(dump,
            "record 0xf3 job-header offset=0 length=37\n"
            "  text \"\\x1b%-12345X@PJL SET RESOLUTION = 600 \\r\\n\"\n"
            "record 0xf3 job-name offset=45 length=29\n"
            "  text \"@PJL SET JOBNAME = \\\"Report\\\"\\r\\n\"\n"
            "record 0xf3 notification offset=82 length=37\n"
            "  text \"@PJL COMMENT NOTIFICATION = \\\"0x03\\\" \\r\\n\"\n"
            "record 0xf7 settings offset=127 length=1236\n"
            "  devmode name=\"\" specversion=0x0000 driverversion=0x0000 size=220 extra=1016 fields=0x00000000\n"
            "  devmode orientation=0 paper=0 length=0 width=0 scale=0 copies=2 source=0 quality=0\n"
            "  devmode color=0 duplex=0 yresolution=0 ttoption=0 collate=0 form=\"\" mediatype=0\n" +
                [] {
                  // The private bytes are dumped 32 to a line. 1016 is no multiple of 32, so the
                  // 32nd and last line starts at 03e0 and holds only 24 bytes, hence the second
                  // bound in the inner loop.
                  std::string s;
                  for (int at = 0; at < 1016; at += 32) {
                    char b[32];
                    snprintf(b, sizeof b, "  private %04x", at);
                    s += b;
                    for (int i = at; i < 1016 && i < at + 32; ++i) s += " 00";
                    s += "\n";
                  }
                  return s;
                }() +
                "page 1\n"
                "record 0xf4 page-header offset=1371 length=12\n"
                "  text \"@PJL PAGE \\r\\n\"\n"
                "record 0xf0 empty-page offset=1391 length=0\n"
                "record 0xf5 commands offset=1399 length=28\n"
                "record 0xf5 commands offset=1435 length=48\n"
                "record 0xf1 page-trailer offset=1491 length=16\n"
                "  text \"@PJL END PAGE \\r\\n\"\n"
                "  commands of page 1 (76 bytes)\n"
                "    0x60 page-start width=4960 height=7016 resolution=600x600\n"
                "    0x31 rop3 0xcc\n"
                "    0x30 colour flags=0x01 fore=302010\n"
                "    0x10 rectangle mode=1 (10,20,30,40) (10,20,30,40)\n"
                "    0x31 rop3 0xcc\n"
                "    0x61 page-end\n"
                "summary records=9 pages=1 commands=6 jobname=yes notification=yes\n"
                "note page 1: redundant 0x31 at 68\n");
}

TEST(JobStream, MalformedStreamsAreReportedWithTheirByteOffset) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t offset;
    const char* message;
  };
  // A page's commands start at byte 51: 8 + 7 for the first record, 8 + 12 for the page header, 8
  // for the empty record and 8 for the command record's own header. A fault at command byte 16,
  // just after the page start, is thus reported at 67.
  auto page = [](std::string commands) { return JobBuilder().Record(0xF3, "@PJL \r\n").Page({commands}).bytes; };
  std::vector<uint8_t> cut = JobBuilder().Record(0xF3, "@PJL \r\n").bytes;
  // Keeps the 8-byte header and 2 of the 7 payload bytes, so the header reads whole but its length
  // runs past the end.
  cut.resize(10);
  // A fault in a record is expected at the start of that record, one in a command at the command
  // itself, and a missing trailer at the end of the stream: two empty records of 8 bytes give 16.
  std::vector<Case> cases = {
      {"header cut short", std::vector<uint8_t>{0xF3, 0, 0}, 0, "record header cut short"},
      {"payload past the end", cut, 0, "record 0xf3 runs past the end (7 bytes)"},
      {"unknown record", JobBuilder().Record(0xF2, "").bytes, 0, "unknown record type 0xf2"},
      {"empty page without header", JobBuilder().Record(0xF0, "").bytes, 0, "empty-page record not after a page header"},
      {"commands outside a page", JobBuilder().Record(0xF5, JobBuilder::PageEnd()).bytes, 0,
       "command record outside a page"},
      {"long job name", JobBuilder().Record(0xF3, "@PJL SET JOBNAME = \"" + std::string(240, 'x') + "\"\r\n").bytes, 0,
       "JOBNAME record of 263 bytes"},
      {"short settings", JobBuilder().Record(0xF7, std::string(300, '\0')).bytes, 0, "settings record of 300 bytes"},
      {"unknown opcode", page(JobBuilder::PageStart() + JobBuilder::Words({0x99}) + JobBuilder::PageEnd()), 67,
       "page 1, command at 16: unknown opcode 0x99"},
      {"no page start", page(JobBuilder::PageEnd()), 51, "page 1, command at 0: the first command is not a page start"},
      {"no page end", page(JobBuilder::PageStart()), 67, "page 1, command at 16: the page has no page end"},
      {"command past the page", page(JobBuilder::PageStart() + JobBuilder::Words({0x10, 400})), 67,
       "page 1, command at 16: opcode 0x10 of 400 bytes runs past the page end"},
      {"text count", page(JobBuilder::PageStart() + JobBuilder::Words({0x52, 40, 0, 0, 0, 0, 0, 0, 5, 0}) +
                          JobBuilder::PageEnd()),
       67, "page 1, command at 16: text length disagrees with its count"},
      {"trailer missing", JobBuilder().Record(0xF4, "").Record(0xF0, "").bytes, 16, "the last page has no trailer"},
  };
  for (const auto& c : cases) {
    jobstream::Error e;
    std::string dump;
    EXPECT_FALSE(jobstream::Decode(c.bytes.data(), c.bytes.size(), dump, e)) << c.what;
    EXPECT_EQ(e.offset, c.offset) << c.what;
    EXPECT_EQ(e.message, c.message) << c.what;
  }
}

// Mode word 9 is mode 1 with the closed bit 8. The length is 28 bytes of head, 12 for the
// subpath's count and start, 12 for the line and 28 for the Bézier. Coordinates are sixteenths of
// a pixel: 8 is 0.5, -24 is -1.5 and 1 is 0.0625. The bounds are shown as sent, though the line
// ends outside them.
TEST(JobStream, PathPointsAreShownInExactPixels) {
  // A fill of one closed subpath: a line and a Bézier, points in 28.4 fixed point.
  std::string cmds = JobBuilder::PageStart() +
                     JobBuilder::Words({0x00090011, 28 + 12 + 12 + 28, 0, 0, 2, 2, 11, 2, 8, uint32_t(-24), 0, 160,
                                        16, 1, 1, 2, 3, 4, 5, 6}) +
                     JobBuilder::PageEnd();
  std::string out;
  std::vector<std::string> notes;
  jobstream::Error e;
  ASSERT_TRUE(jobstream::DecodeCommands(reinterpret_cast<const uint8_t*>(cmds.data()), cmds.size(), out, notes, e))
      << e.message;
  EXPECT_EQ(out,
            "    0x60 page-start width=4960 height=7016 resolution=600x600\n"
            "    0x11 path mode=1 closed bounds=(0,0,2,2) estimate=11\n"
            "      subpath start=(0.5,-1.5) segments=2\n"
            "        line (10,1)\n"
            "        bezier (0.0625,0.125) (0.1875,0.25) (0.3125,0.375)\n"
            "    0x61 page-end\n");
  // A subpath whose segments run past the command.
  std::string bad = JobBuilder::PageStart() + JobBuilder::Words({0x00000012, 40, 0, 0, 1, 1, 0, 5, 0, 0}) +
                    JobBuilder::PageEnd();
  EXPECT_FALSE(jobstream::DecodeCommands(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), out, notes, e));
  EXPECT_EQ(e.message, "path: segment cut short");
}

// In these cases the top bit of a code byte means repeat, the next four bits count zero bytes put
// first, and the low three bits count the data: plus 2 for a repeat, plus 1 for literals. So 0x91
// FF gives two zeros and three FF. A full field goes on in the next byte: 0x87 01 05 is 7 + 1 + 2
// = 10 fives, and 0x78 FF 1E is 15 + 255 + 30 = 300 zeros before one literal.
TEST(JobStream, GlyphRunLengthCodeDecodes) {
  struct Case {
    std::vector<uint8_t> code;
    size_t raw;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> zeros300(300, 0);
  zeros300.push_back(7);
  std::vector<uint8_t> twentyZeros(20, 0);
  twentyZeros.push_back(1);
  const Case cases[] = {
      {{0x91, 0xFF, 0x00, 0x81}, 6, {0, 0, 0xFF, 0xFF, 0xFF, 0x81}},
      {{0x01, 0x41, 0x42, 0x82, 0x43, 0x00, 0x44}, 7, {0x41, 0x42, 0x43, 0x43, 0x43, 0x43, 0x44}},
      {{0x87, 0x01, 0x05}, 10, std::vector<uint8_t>(10, 5)},
      {{0x78, 0x05, 0x01}, 21, twentyZeros},
      {{0x05, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03}, 6, {1, 1, 2, 2, 3, 3}},
      {{0x78, 0xFF, 0x1E, 0x07}, 301, zeros300},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(jobstream::DecodeGlyphRle(c.code.data(), c.code.size(), c.raw, out));
    EXPECT_EQ(out, c.bytes);
  }
  std::vector<uint8_t> out;
  const uint8_t past[] = {0x87, 0x01};  // a repeat without its byte
  EXPECT_FALSE(jobstream::DecodeGlyphRle(past, sizeof past, 10, out));
  // A well-formed repeat of ten bytes where the glyph has room for four: the output size is a
  // limit, not a hint.
  const uint8_t tooLong[] = {0x87, 0x01, 0x05};
  EXPECT_FALSE(jobstream::DecodeGlyphRle(tooLong, sizeof tooLong, 4, out));
}

class JobCommandTest : public SysRootTest {
 protected:
  // A job of `pages` small pages, written to a host file.
  std::string Job(int pages) {
    JobBuilder j;
    j.Record(0xF3, "@PJL \r\n");
    // Pages of 8 x 8 pixels keep the --png runs cheap, as each page is really drawn.
    for (int i = 0; i < pages; ++i) j.Page({JobBuilder::Words({0x60, 8, 8, 600u | (600u << 16)}) + JobBuilder::PageEnd()});
    // The page count is in the name, so jobs of different lengths can stand in one root together.
    std::string path = root_.Host("job" + std::to_string(pages) + ".prn");
    WriteHostFile(path, std::string(j.bytes.begin(), j.bytes.end()));
    return path;
  }
};

// The host command run with its standard error on a terminal: what it wrote there (line ends as the terminal
// gives them, CR LF, made LF), its standard output thrown away.
std::string StandardErrorOnATerminal(const std::vector<std::string>& args) {
  int master = -1, terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return "no terminal";
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    // Only standard error goes to the terminal, so the command's dump cannot mix with the lines
    // under test.
    dup2(terminal, 2);
    int none = open("/dev/null", O_WRONLY);
    dup2(none, 1);
    std::vector<std::string> copy = args;
    std::string tool = HLCS_TOOL_PATH;
    std::vector<char*> argv{tool.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The alarm outlives execv: a command that hangs is killed after 60 seconds, which closes its
    // end of the terminal and lets the parent's read loop finish.
    alarm(60);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its own copy of the terminal end. While it held one, the master would see
  // no hang-up after the child's exit and the loop below would wait for ever.
  close(terminal);
  std::string err;
  char buf[4096];
  // Read before waitpid, or a child that fills the terminal's buffer would block while the parent
  // waits for it. On Linux the read fails once the last terminal end is closed, so an error ends
  // the loop as an end of file does.
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
  close(master);
  waitpid(pid, nullptr, 0);
  std::string lines;
  for (char c : err)
    if (c != '\r') lines += c;
  return lines;
}

TEST_F(JobCommandTest, DecodeShowsTheDumpOrTheOffsetOfTheFault) {
  std::string good = root_.Host("good.prn"), bad = root_.Host("bad.prn");
  auto job = JobBuilder().Record(0xF3, "@PJL \r\n").Page({JobBuilder::PageStart() + JobBuilder::PageEnd()}).bytes;
  WriteHostFile(good, std::string(job.begin(), job.end()));
  // Cuts 3 bytes off the 16-byte trailer text. Its record starts at 15 + 20 + 8 + 8 + 20 = 71, the
  // offset the message must give.
  job.resize(job.size() - 3);
  WriteHostFile(bad, std::string(job.begin(), job.end()));
  ToolRun r = RunTool({"job", "decode", good});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("    0x60 page-start width=4960 height=7016 resolution=600x600\n    0x61 page-end\n"),
            std::string::npos)
      << r.out;
  r = RunTool({"job", "decode", bad});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "hlcs job decode: " + bad + ": malformed at byte 71: record 0xf1 runs past the end (16 bytes)\n");
  EXPECT_EQ(RunTool({"job", "decode"}).code, 2);
  EXPECT_EQ(RunTool({"job", "decode", root_.Host("missing")}).code, 1);
  // --png draws each page into PREFIX-N.png: a PNG of the page's size.
  std::string prefix = root_.Host("out");
  r = RunTool({"job", "decode", good, "--png", prefix});
  EXPECT_EQ(r.code, 0) << r.err;
  std::string png = ReadHostFile(prefix + "-1.png");
  // Guards the reads below: a PNG has an 8-byte signature, then a chunk length and type of 4 bytes
  // each, so the big-endian width is at 16 and the height at 20, ending at byte 24.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or more would
  // otherwise spread its sign over the higher bits.
  auto be32 = [&](size_t at) { return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                                      uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]); };
  EXPECT_EQ(be32(16), 4960u);
  EXPECT_EQ(be32(20), 7016u);
  EXPECT_EQ(RunTool({"job", "decode", good, "--png"}).code, 2);
}

TEST_F(JobCommandTest, PicturesForAFolderThatTakesNoFilesFailBeforeAnythingIsDrawn) {
  std::string job = Job(1), file = root_.Host("file");
  WriteHostFile(file, "x");
  const std::pair<std::string, std::string> cases[] = {
      {root_.Host("missing"), "No such file or directory"},
      {file, "Not a directory"},
  };
  for (const auto& [folder, reason] : cases) {
    ToolRun r = RunTool({"job", "decode", job, "--png", folder + "/page"});
    EXPECT_EQ(r.code, 1) << folder;
    // The job itself is good, so empty output shows that the folder was checked before the dump
    // was written.
    EXPECT_EQ(r.out, "") << folder;
    EXPECT_EQ(r.err, "hlcs job decode: cannot write into " + folder + ": " + reason + "\n");
  }
}

TEST_F(JobCommandTest, JobsOfMoreThanThreePagesShowEachPageOnATerminal) {
  std::string prefix = root_.Host("p");
  EXPECT_EQ(StandardErrorOnATerminal({"job", "decode", Job(4), "--png", prefix}),
            "page 1 of 4: " + prefix + "-1.png\npage 2 of 4: " + prefix + "-2.png\npage 3 of 4: " + prefix +
                "-3.png\npage 4 of 4: " + prefix + "-4.png\n");
  // Three pages is the largest job that stays silent, four the smallest that reports, so the two
  // calls fix the limit from both sides.
  EXPECT_EQ(StandardErrorOnATerminal({"job", "decode", Job(3), "--png", prefix}), "");
  // Not on a terminal: nothing.
  ToolRun r = RunTool({"job", "decode", Job(4), "--png", prefix});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace hlcs::test
