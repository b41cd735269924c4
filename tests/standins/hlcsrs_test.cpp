// The resource library stand-in: every language module installs with the driver and serves every display string.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

using hlcs::test::U8;
using hlcs::test::W;

const char* const kCodes[] = {"us", "jp", "cz", "dn", "gm", "sp", "fr", "it", "hn", "dt",
                              "nw", "pl", "pr", "fn", "sw", "cs", "ct", "kr", "ru"};

// The string ids of a language's source file.
std::vector<UINT> SourceIds(const std::string& code) {
  std::ifstream in(hlcs::test::SourceDir() + "/src/standins/hlcsrs/strings/" + code + ".txt");
  std::vector<UINT> ids;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') ids.push_back(static_cast<UINT>(std::stoul(line)));
  return ids;
}

std::u16string Text(HMODULE m, UINT id) {
  char16_t buffer[512];
  int n = LoadStringW(m, id, buffer, 512);
  return n > 0 ? std::u16string(buffer, static_cast<size_t>(n)) : std::u16string();
}

int CountOf(const std::u16string& text, const std::u16string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::u16string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class ResourceLibrary : public hlcs::test::SysRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hlcs::test::InstallPrinter("Office", (hlcs::test::SourceDir() + "/samples/models/TV15C170.dat").c_str(),
                                   nullptr, hlcs::test::ModuleDir().c_str()));
  }
  static HMODULE Load(const std::string& code) {
    return LoadLibraryW(W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSRS" + code + ".DLL").c_str());
  }
};

}  // namespace

TEST_F(ResourceLibrary, EveryLanguageServesEveryStringOfTheEnglishLibrary) {
  const std::vector<UINT> ids = SourceIds("us");
  ASSERT_EQ(ids.size(), 82u);
  HMODULE english = Load("us");
  ASSERT_NE(english, nullptr);
  for (const char* code : kCodes) {
    HMODULE m = Load(code);
    ASSERT_NE(m, nullptr) << code;
    EXPECT_EQ(SourceIds(code), ids) << code;
    for (UINT id : ids) {
      std::u16string text = Text(m, id);
      EXPECT_FALSE(text.empty()) << code << " " << id;
      if (id >= 10023 && id <= 13276 && id != 10017) {
        EXPECT_EQ(CountOf(text, u"%s"), id == 10023 || id == 12041 ? 1 : 2) << code << " " << id;
      }
    }
    if (std::string(code) != "us") { EXPECT_NE(Text(m, 29), Text(english, 29)) << code; }
    EXPECT_TRUE(FreeLibrary(m));
  }
  FreeLibrary(english);
}

TEST_F(ResourceLibrary, ANameWithoutALanguageModuleDoesNotLoad) {
  EXPECT_EQ(Load("xx"), nullptr);
  EXPECT_EQ(Load("XX"), nullptr);
}

// The summaries' texts: every row label of the settings list and the maintenance summary, each value string of a
// list value the summaries name, and the on and off texts; a label carries its own separator. 0xFFFF is no string:
// it is the caption id of a button without a caption.
TEST_F(ResourceLibrary, TheSummariesFindEveryLabelAndValueText) {
  const std::string source = hlcs::test::SourceDir() + "/src/code64/";
  // The value codes a model can name (those of the value symbols): a value string of another code is never shown.
  std::set<UINT> codes;
  std::regex value(R"re(^VALUE\(\d+, \d+, (\d+),)re");
  for (const char* file : {"common/record/tables/value_names.def", "common/record/tables/value_texts.def"}) {
    std::ifstream in(source + file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, value)) codes.insert(UINT(std::stoul(m[1])));
  }
  std::vector<UINT> ids = {370, 371};
  std::regex row(R"re(^(SUMMARY_ROW|VALUE_STRING)\((\d+), (\d+))re");
  for (const char* file : {"ui64/engine/tables/summary_status.def", "ui64/engine/tables/summary_maintenance.def",
                           "ui64/setup/tables/value_strings.def"}) {
    std::ifstream in(source + file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, row)) continue;
      if (m[1] == "SUMMARY_ROW") ids.push_back(UINT(std::stoul(m[2])));
      else if (codes.count(UINT(std::stoul(m[2])))) ids.push_back(UINT(std::stoul(m[3])));
    }
  }
  ASSERT_EQ(ids.size(), 2u + 27 + 81 + 56);
  HMODULE m = Load("us");
  ASSERT_NE(m, nullptr);
  for (UINT id : ids) EXPECT_FALSE(Text(m, id).empty()) << id;
  EXPECT_EQ(Text(m, 388), u"Smoothing: ");
  EXPECT_EQ(Text(m, 242), u"TrueType: ");
  EXPECT_EQ(Text(m, 0xFFFF), u"");
  FreeLibrary(m);
}
