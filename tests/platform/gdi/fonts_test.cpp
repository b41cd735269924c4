// The machine's fonts: the files a new root gets, Windows face names mapped onto them, and enumeration.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "gdi/fonts/font_list.h"
#include "hlcs/host.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

class FontsTest : public SysRootTest {};

TEST_F(FontsTest, ANewRootHasTheDebianFontsInItsFontsFolder) {
  EXPECT_TRUE(std::filesystem::exists(root_.Host("c/Windows/Fonts/LiberationSans-Regular.ttf")));
  EXPECT_TRUE(std::filesystem::exists(root_.Host("c/Windows/Fonts/DejaVuSans.ttf")));
  auto fonts = font::Fonts();
  EXPECT_EQ(fonts->size(), 18u);
}

// The files are links to the Debian fonts, and a root made again keeps the files its fonts folder has.
TEST_F(FontsTest, ANewRootLinksTheDebianFontsAndKeepsFilesAlreadyThere) {
  const struct {
    const char* debian;
    const char* file;
  } linked[] = {
      {"/usr/share/fonts/truetype/liberation2/", "LiberationSerif-Bold.ttf"},
      {"/usr/share/fonts/truetype/dejavu/", "DejaVuSansMono.ttf"},
  };
  for (const auto& f : linked) {
    const std::string from = std::string(f.debian) + f.file, to = root_.Host("c/Windows/Fonts/") + f.file;
    struct stat debian, inRoot;
    ASSERT_EQ(stat(from.c_str(), &debian), 0) << from;
    ASSERT_EQ(lstat(to.c_str(), &inRoot), 0) << to;
    const bool hardLink = inRoot.st_dev == debian.st_dev && inRoot.st_ino == debian.st_ino;
    const bool symLink = S_ISLNK(inRoot.st_mode) && std::filesystem::read_symlink(to) == from;
    EXPECT_TRUE(hardLink || symLink) << f.file;
  }
  // Unlinked first: writing through the link would write the Debian file.
  const std::string mine = root_.Host("c/Windows/Fonts/LiberationMono-Bold.ttf");
  std::filesystem::remove(mine);
  WriteHostFile(mine, "not a font");
  ASSERT_TRUE(HlcsInitSysRoot());
  EXPECT_EQ(ReadHostFile(mine), "not a font");
}

// Processes that make one new root at the same moment each take the font files another placed first: every one of
// them makes the root, and its files are the Debian fonts.
TEST_F(FontsTest, ProcessesMakingOneNewRootAtOnceTakeTheFontsAnotherPlaced) {
  constexpr int kRounds = 12, kProcesses = 8;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string fresh = root_.Host("fresh" + std::to_string(round));
    // The processes wait at a gate that opens for all of them at once: its pipe's writing end closes.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(gate[1]);
        char c;
        if (read(gate[0], &c, 1) != 0) _exit(3);
        HlcsSetSysRoot(fresh.c_str());
        _exit(HlcsInitSysRoot() ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    EXPECT_EQ(ReadHostFile(fresh + "/c/Windows/Fonts/DejaVuSerif-Bold.ttf"),
              ReadHostFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"));
  }
  EXPECT_EQ(failed, 0);
}

// A file in the way of a font file, which is not that font (a link to nothing), fails the new root with one line that
// names it.
TEST_F(FontsTest, AFileInTheWayOfAFontFailsTheRootNamingIt) {
  const std::string fresh = root_.Host("fresh"), fonts = fresh + "/c/Windows/Fonts";
  std::filesystem::create_directories(fonts);
  std::filesystem::create_symlink(fresh + "/nothing", fonts + "/LiberationSans-Bold.ttf");
  EXPECT_EQ(RunInChild([&] {
              HlcsSetSysRoot(fresh.c_str());
              if (HlcsInitSysRoot()) return 1;
              char text[512] = {};
              HlcsGetSysRootFailure(text, sizeof text);
              WriteHostFile(fresh + "/why", text);
              return 0;
            }),
            0);
  EXPECT_EQ(ReadHostFile(fresh + "/why"),
            fonts + "/LiberationSans-Bold.ttf is in the way: it does not hold the bytes of "
                    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf");
}

TEST_F(FontsTest, WindowsFaceNamesMapOntoTheMachinesFamilies) {
  struct Case {
    const char16_t* face;
    LONG weight;
    bool italic;
    BYTE pitch;
    const char* family;
    const char* style;
    bool simBold;
  };
  const Case cases[] = {
      {u"Arial", FW_NORMAL, false, 0, "Liberation Sans", "Regular", false},
      {u"arial", FW_BOLD, true, 0, "Liberation Sans", "Bold Italic", false},
      {u"Times New Roman", FW_NORMAL, false, 0, "Liberation Serif", "Regular", false},
      {u"Courier New", FW_NORMAL, false, 0, "Liberation Mono", "Regular", false},
      {u"Tahoma", FW_NORMAL, true, 0, "DejaVu Sans", "Book", false},
      {u"\u660E\u671D", FW_BOLD, false, 0, "DejaVu Serif", "Bold", false},
      {u"No Such Face", FW_NORMAL, false, FF_ROMAN, "Liberation Serif", "Regular", false},
      {u"", FW_NORMAL, false, FIXED_PITCH, "Liberation Mono", "Regular", false},
      {u"DejaVu Sans Mono", FW_HEAVY, false, 0, "DejaVu Sans Mono", "Bold", false},
  };
  for (const auto& c : cases) {
    auto m = font::FindFont(c.face, c.weight, c.italic, c.pitch);
    ASSERT_TRUE(m.face) << U8(c.face);
    EXPECT_EQ(U8(m.face->info.family), c.family) << U8(c.face);
    EXPECT_EQ(U8(m.face->info.style), c.style) << U8(c.face);
  }
  // Italic that a family lacks is simulated.
  EXPECT_TRUE(font::FindFont(u"Tahoma", FW_NORMAL, true, 0).simItalic);
}

TEST_F(FontsTest, EnumerationListsEachFamilyOnce) {
  std::vector<std::string> families;
  auto proc = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM data) -> int {
    EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(U8(lf->lfFaceName));
    return 1;
  };
  EnumFontFamiliesExW(nullptr, nullptr, proc, reinterpret_cast<LPARAM>(&families), 0);
  std::sort(families.begin(), families.end());
  EXPECT_EQ(families, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Mono",
                                                "Liberation Sans", "Liberation Serif"}));
  // A named family lists its styles.
  LOGFONTW lf{};
  memcpy(lf.lfFaceName, u"Arial", 12);
  families.clear();
  EnumFontFamiliesExW(nullptr, &lf, proc, reinterpret_cast<LPARAM>(&families), 0);
  EXPECT_EQ(families.size(), 4u);
}

// The older enumeration lists the same families and gives each style its name and flags.
TEST_F(FontsTest, EnumFontFamiliesMatchesTheExtendedEnumeration) {
  std::vector<std::string> ex, plain;
  auto proc = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(U8(lf->lfFaceName));
    return 1;
  };
  EnumFontFamiliesExW(nullptr, nullptr, proc, reinterpret_cast<LPARAM>(&ex), 0);
  EnumFontFamiliesW(nullptr, nullptr, proc, reinterpret_cast<LPARAM>(&plain));
  EXPECT_EQ(plain, ex);

  struct Style {
    std::string name;
    DWORD flags;
  };
  std::vector<Style> styles;
  auto styleProc = [](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM data) -> int {
    auto* elf = reinterpret_cast<const ENUMLOGFONTW*>(lf);
    auto* ntm = reinterpret_cast<const NEWTEXTMETRICW*>(tm);
    EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
    reinterpret_cast<std::vector<Style>*>(data)->push_back({U8(elf->elfStyle), ntm->ntmFlags});
    return 1;
  };
  EXPECT_EQ(EnumFontFamiliesW(nullptr, u"Liberation Serif", styleProc, reinterpret_cast<LPARAM>(&styles)), 1);
  ASSERT_EQ(styles.size(), 4u);
  for (const Style& s : styles) {
    DWORD want = s.name == "Bold" ? NTM_BOLD : s.name == "Italic" ? NTM_ITALIC
               : s.name == "Bold Italic" ? DWORD(NTM_BOLD | NTM_ITALIC) : DWORD(NTM_REGULAR);
    EXPECT_EQ(s.flags, want) << s.name;
  }
  // The procedure's zero stops the enumeration and is the answer.
  int calls = 0;
  auto stop = [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
    ++*reinterpret_cast<int*>(data);
    return 0;
  };
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, stop, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 1);
  // An unknown family calls nothing.
  EXPECT_EQ(EnumFontFamiliesW(nullptr, u"No Such Family", stop, reinterpret_cast<LPARAM>(&calls)), 1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace hlcs::test
