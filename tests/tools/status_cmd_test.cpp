// hlcs status run as a process: texts by language, a device ID, a PJL reply and the picture file.
#include <sys/stat.h>

#include <algorithm>

#include "tool_runner.h"

namespace hlcs::test {
namespace {

using StatusCommandTest = SysRootTest;

TEST_F(StatusCommandTest, TextsFollowTheLanguage) {
  ToolRun en = RunTool({"status", "--lang", "EN", "--codes", "10003"});
  ASSERT_EQ(en.code, 0) << en.err;
  EXPECT_NE(en.out.find("Warming Up/Adjusting"), std::string::npos) << en.out;
  ToolRun de = RunTool({"status", "--lang", "DE", "--codes", "10003"});
  ASSERT_EQ(de.code, 0) << de.err;
  EXPECT_EQ(de.out.find("Warming Up/Adjusting"), std::string::npos) << de.out;
  EXPECT_NE(de.out.find("status "), std::string::npos) << de.out;
}

TEST_F(StatusCommandTest, TextsOfEveryCodePageComeOutAsUtf8) {
  struct Case {
    const char* lang;
    const char* text;
  } cases[] = {
      {"JP", "\u30a6\u30a9\u30fc\u30e0\u30a2\u30c3\u30d7/\u8abf\u6574\u4e2d..."},  // code page 932
      {"CS", "Zah\u0159\u00edv\u00e1n\u00ed/Nastavov\u00e1n\u00ed..."},                 // code page 1250
      {"DE", "Aufw\u00e4rmen/Justieren..."},                                              // code page 1252
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool({"status", "--lang", c.lang, "--codes", "10003"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("status               ") + c.text), std::string::npos) << c.lang << "\n" << r.out;
  }
}

TEST_F(StatusCommandTest, DeviceIdAndPictureFile) {
  std::string picture = root_.Host("picture.bmp");
  ToolRun r = RunTool({"status", "--device-id", "MFG:Maker;CMD:PJL,HLCS;MDL:Model 1;", "--picture", picture});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string bytes = ReadHostFile(picture);
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
}

// The interposer moves the finisher left, and the marker at the finisher's tray moves with it.
TEST_F(StatusCommandTest, TheFinishersTrayMarkerMovesWithTheFinisher) {
  struct Case {
    const char* options;
    const char* layers;
  } cases[] = {
      {"38", "BM_BASE_1@0,0 BM_FIN2_A_B@0,0 BM_FIN2_A@0,0 BM_POINT_25_B@16,57 BM_POINT_25@16,57"},
      {"41,38", "BM_BASE_1@0,0 BM_INSER_B@0,0 BM_INSER@0,0 BM_FIN2_A_B@-13,0 BM_FIN2_A@-13,0 BM_POINT_25_B@3,57 "
                "BM_POINT_25@3,57"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool({"status", "--codes", "40380", "--options", c.options, "--trays", "6"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("picture layers       ") + c.layers + "\n"), std::string::npos) << r.out;
  }
}

TEST_F(StatusCommandTest, BadArgumentsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--lang", "XX"}, "unknown language 'XX' (EN, JP, "},
      {{"--bogus"}, "unknown or incomplete option '--bogus'"},
      {{"--kind", "3"}, "--kind needs 1, 2, 4, 8 or 0x8000, not '3'"},
      {{"--kind", "1x"}, "--kind needs"},
      {{"--codes", "abc"}, "--codes needs numbers from 0 to 4294967295"},
      {{"--codes", "a,b"}, "--codes needs numbers"},
      {{"--codes", "10003,"}, "--codes needs numbers"},
      {{"--codes", "4294967296"}, "--codes needs numbers"},
      {{"--codes", "99999999999"}, "--codes needs numbers"},
      {{"--trays", ",,-5"}, "--trays needs numbers from 0 to 65535"},
      {{"--trays", "65536"}, "--trays needs numbers"},
      {{"--options", "x,-1,99999999999"}, "--options needs numbers from 0 to 65535"},
  };
  // A machine that has been used: a refused argument must leave it exactly as it was.
  ASSERT_EQ(RunTool({"status", "--codes", "10003"}).code, 0);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"status"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string before = RootListing(root_.path());
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.code, 2) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << c.text;
    EXPECT_EQ(RootListing(root_.path()), before) << c.text;
  }
  ToolRun lists = RunTool({"status", "--codes", "10003,0x10,4294967295", "--trays", "0x4,65535", "--options", "7"});
  EXPECT_EQ(lists.code, 0) << lists.err;
  EXPECT_NE(lists.out.find("status codes         10003 16 4294967295\n"), std::string::npos) << lists.out;
  EXPECT_NE(lists.out.find("[tray 65535: "), std::string::npos) << lists.out;
  EXPECT_NE(RunTool({"status", "--reply", root_.Host("missing.txt")}).code, 0);
}

TEST_F(StatusCommandTest, AReplyCutShortIsIncompleteAndShownAsFarAsRead) {
  const std::string full = ReadHostFile(SourceDir() + "/tests/fixtures/pjl/full_reply.pjl");
  ASSERT_FALSE(full.empty());
  std::string path = root_.Host("reply.pjl");
  WriteHostFile(path, full);
  ToolRun whole = RunTool({"status", "--reply", path});
  EXPECT_EQ(0, whole.code) << whole.err;
  EXPECT_NE(std::string::npos, whole.out.find("memory               256 KB")) << whole.out;
  // Trays, papers, media and device options by their codes and the reply's names for them.
  EXPECT_NE(std::string::npos, whole.out.find("[tray 6 (TRAY4): size 8 (A4LONG), 60%, media 2 (RECYCLED)")) << whole.out;
  EXPECT_NE(std::string::npos, whole.out.find("[tray 1 (BYPASS): size 9 (A4SRT), 0%, media 1 (PLAIN)")) << whole.out;
  EXPECT_NE(std::string::npos, whole.out.find(" 39 (OUTTRAYFINISH3000)")) << whole.out;
  // Cut in the middle of the tray inquiries: what was read is shown, and the command says what failed.
  WriteHostFile(path, full.substr(0, full.find("@PJL INQUIRE INTRAY3SIZE") + 20));
  ToolRun cut = RunTool({"status", "--reply", path});
  EXPECT_EQ(1, cut.code);
  EXPECT_NE(std::string::npos, cut.err.find("the reply is incomplete")) << cut.err;
  EXPECT_EQ(1, std::count(cut.err.begin(), cut.err.end(), '\n')) << cut.err;
  EXPECT_NE(std::string::npos, cut.out.find("memory               256 KB")) << cut.out;
  EXPECT_NE(std::string::npos, cut.out.find("[tray 4 (TRAY2): size 8 (A4LONG), 60%, media 2 (RECYCLED)")) << cut.out;
}

TEST_F(StatusCommandTest, InputsAreBoundedAndOutputFailuresSaid) {
  std::string big = root_.Host("big-reply.txt");
  WriteHostFile(big, std::string((1u << 20) + 1, 'x'));
  const std::string before = RootListing(root_.path());
  for (const std::string& reply : {big, std::string("/dev/zero")}) {
    ToolRun r = RunTool({"status", "--reply", reply});
    EXPECT_EQ(1, r.code) << reply;
    EXPECT_EQ("hlcs status: " + reply + " is larger than 1 MiB\n", r.err);
    EXPECT_EQ(RootListing(root_.path()), before) << reply;
  }
  // A picture goes only into a regular file: a pipe that nothing reads is refused, not waited on.
  const std::string fifo = root_.Host("p.fifo");
  for (const std::string& picture : {root_.Host("no/such/folder/p.bmp"), fifo}) {
    if (picture == fifo) {
      ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    }
    ToolRun r = RunTool({"status", "--codes", "10003", "--picture", picture});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find("cannot write the picture to " + picture)) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    // The pipe stays one; the listing reads every file, so it is taken before.
    struct stat st {};
    if (picture == fifo) {
      EXPECT_TRUE(stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
      unlink(fifo.c_str());
    }
    EXPECT_EQ(RootListing(root_.path()), before);
  }
}

}  // namespace
}  // namespace hlcs::test
