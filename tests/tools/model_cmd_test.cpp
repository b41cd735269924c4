// hlcs model check run as a process: what it reports for the sample and for faulty model files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

struct CheckRun {
  int code = -1;
  std::string out;
};

// Check - runs "hlcs model check FILE" and captures its output (both streams).
CheckRun Check(const std::string& file) {
  std::string command = std::string(HLCS_TOOL_PATH) + " model check '" + file + "' 2>&1";
  CheckRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Fixture(const std::string& name) { return SourceDir() + "/tests/fixtures/models/" + name; }

TEST(ModelCheckCommand, SampleCompilesWithoutWritingACacheFile) {
  CheckRun r = Check(SourceDir() + "/samples/models/TV15C170.dat");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("items: 99\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage, setting 8, 6 options, default IDS_PAPERSIZE_A4"),
            std::string::npos);
  EXPECT_NE(r.out.find("0 not accepted, 0 dropped for syntax"), std::string::npos);
  struct stat st;
  EXPECT_NE(stat((SourceDir() + "/samples/models/TV15C170.BCS").c_str(), &st), 0);
}

TEST(ModelCheckCommand, FaultyFilesSayWhatWasPassedOverOrWhereReadingStopped) {
  struct Case {
    const char* file;
    int code;
    std::vector<std::string> texts;
  } cases[] = {
      {"second_exclusive.dat", 0, {"line 9: *Exclusive: 1 rows after the first Exclusive statement not linked"}},
      {"dropped_statements.dat", 0,
       {"file version \"\"9.00\"\" (not 9.00", "line 5: syntax error in *KPD_IDC_PRESET_CHOICE_COLOR",
        "line 8: syntax error in *CommandString", "line 9: *Judge 1: not accepted (refused by its statement)",
        "line 11: *Unknown: not accepted (unknown keyword)",
        "line 12: *OpenUI *KPD_NO_SUCH_ITEM: not accepted (its item is no known key symbol)"}},
      {"unterminated_block.dat", 1, {"stopped: the statement of line 6 is not finished"}},
      {"no_final_line_end.dat", 1, {"stopped: the statement of line 4"}},
      {"binary.dat", 1, {"no items"}},
      {"empty.dat", 1, {"is empty"}},
      {"missing.dat", 1, {"cannot read"}},
  };
  for (const auto& c : cases) {
    CheckRun r = Check(Fixture(c.file));
    EXPECT_EQ(r.code, c.code) << c.file << "\n" << r.out;
    for (const auto& t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << c.file << ": " << t << "\n" << r.out;
  }
}

TEST(ModelCheckCommand, Usage) {
  std::string command = std::string(HLCS_TOOL_PATH) + " model 2>/dev/null";
  int status = system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace hlcs::test
