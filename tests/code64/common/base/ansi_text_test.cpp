// Text conversions between the system code page and UTF-16: seven-bit text copied, other text converted, both
// cut alike to the destination.
#include <gtest/gtest.h>

#include <string>

#include "base/ansi_text.h"
#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

using namespace core;

class AnsiText : public SysRootTest {};

TEST_F(AnsiText, SevenBitTextIsTheSameInEverySystemCodePage) {
  std::string ascii;
  std::u16string wide;
  for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c), wide += static_cast<char16_t>(c);
  const int n = static_cast<int>(ascii.size());
  for (const char* acp : {"1252", "1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258", "874", "932",
                          "936", "949", "950"}) {
    ASSERT_TRUE(HlcsSetMachineValue("acp", acp));
    std::u16string platformWide(ascii.size(), u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, ascii.data(), n, reinterpret_cast<LPWSTR>(platformWide.data()), n), n);
    EXPECT_EQ(platformWide, wide) << acp;
    char16_t toWide[0x80] = {};
    EXPECT_EQ(AnsiToWide(ascii.data(), n, toWide, 0x80), n) << acp;
    EXPECT_EQ(std::u16string(toWide), wide) << acp;
    char toAnsi[0x80] = {};
    EXPECT_EQ(WideToAnsi(wide.c_str(), toAnsi, 0x80), n) << acp;
    EXPECT_EQ(std::string(toAnsi), ascii) << acp;
  }
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

TEST_F(AnsiText, TextIsCutToTheDestinationWhateverItsCharacters) {
  ASSERT_TRUE(HlcsSetMachineValue("acp", "1252"));
  struct Case { const char* ansi; const char16_t* wide; } cases[] = {{"Tray 1", u"Tray 1"}, {"Gr\xfc\xdf" "e!", u"Grüße!"}};
  for (const auto& c : cases) {
    char16_t w[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(AnsiToWide(c.ansi, 6, w, 5), 4) << c.ansi;  // four characters and the terminator
    EXPECT_EQ(std::u16string(w), std::u16string(c.wide, 4)) << c.ansi;
    EXPECT_EQ(AnsiToWide(c.ansi, 6, w, 7), 6) << c.ansi;
    EXPECT_EQ(std::u16string(w, 6), c.wide) << c.ansi;
    char a[7] = "xxxxxx";
    EXPECT_EQ(WideToAnsi(c.wide, a, 4), 4) << c.ansi;  // no room for a terminator: none written
    EXPECT_EQ(std::string(a, 6), std::string(c.ansi, 4) + "xx") << c.ansi;
    EXPECT_EQ(WideToAnsi(c.wide, a, 7), 6) << c.ansi;
    EXPECT_EQ(std::string(a), c.ansi) << c.ansi;
  }
  ASSERT_TRUE(HlcsSetMachineValue("acp", nullptr));
}

}  // namespace
}  // namespace hlcs::test
