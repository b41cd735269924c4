// Locale ids of the user and the system, and locale facts for the known locales.
#include <string>

#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"

namespace {

using hlcs::test::SysRootTest;
using hlcs::test::U8;

// Checks the default locale ids and the facts GetLocaleInfoW and GetLocaleInfoA give about a
// locale. Fact makes the wide call and returns its text, or "<fail N>" with the last error, so a
// failed lookup shows its cause in the comparison. The tests steer the defaults through the
// machine values lcid, system_lcid and country, which later calls must pick up at once. The user's
// country replaces the table's own only for the user's locale.
std::string Fact(LCID lcid, LCTYPE type) {
  WCHAR buf[80];
  int n = GetLocaleInfoW(lcid, type, buf, 80);
  return n > 0 ? U8(buf) : std::string("<fail ") + std::to_string(GetLastError()) + ">";
}

TEST_F(SysRootTest, LocaleFactsOfTheDriverLanguages) {
  struct Row {
    LCID lcid;
    const char* language;  // LOCALE_ILANGUAGE
    const char* iso639;
    const char* iso3166;
    const char* acp;
    const char* oemcp;
    const char* country;
    const char* english;
  } rows[] = {
      {0x0411, "0411", "ja", "JP", "932", "932", "81", "Japanese"},
      {0x0409, "0409", "en", "US", "1252", "437", "1", "English"},
      {0x0407, "0407", "de", "DE", "1252", "850", "49", "German"},
      {0x040C, "040c", "fr", "FR", "1252", "850", "33", "French"},
      {0x0410, "0410", "it", "IT", "1252", "850", "39", "Italian"},
      {0x040A, "040a", "es", "ES", "1252", "850", "34", "Spanish"},
      {0x0413, "0413", "nl", "NL", "1252", "850", "31", "Dutch"},
      {0x041D, "041d", "sv", "SE", "1252", "850", "46", "Swedish"},
      {0x0406, "0406", "da", "DK", "1252", "850", "45", "Danish"},
      {0x0414, "0414", "nb", "NO", "1252", "850", "47", "Norwegian (Bokmal)"},
      {0x0405, "0405", "cs", "CZ", "1250", "852", "420", "Czech"},
      {0x040E, "040e", "hu", "HU", "1250", "852", "36", "Hungarian"},
      {0x0416, "0416", "pt", "BR", "1252", "850", "55", "Portuguese"},
      {0x0415, "0415", "pl", "PL", "1250", "852", "48", "Polish"},
      {0x040B, "040b", "fi", "FI", "1252", "850", "358", "Finnish"},
      {0x0804, "0804", "zh", "CN", "936", "936", "86", "Chinese (Simplified)"},
      {0x0404, "0404", "zh", "TW", "950", "950", "886", "Chinese (Traditional)"},
      {0x0412, "0412", "ko", "KR", "949", "949", "82", "Korean"},
      {0x0809, "0809", "en", "GB", "1252", "850", "44", "English"},
      {0x080A, "080a", "es", "MX", "1252", "850", "52", "Spanish"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.language);
    // SORT_DEFAULT is zero, so 0x0411 stays 0x0411; the call only builds the id the way callers
    // do.
    LCID lcid = MAKELCID(r.lcid, SORT_DEFAULT);
    // The language id comes back as four lower-case hex digits with a leading zero, such as 040c
    // for 0x040C.
    EXPECT_EQ(Fact(lcid, LOCALE_ILANGUAGE), r.language);
    EXPECT_EQ(Fact(lcid, LOCALE_SISO639LANGNAME), r.iso639);
    EXPECT_EQ(Fact(lcid, LOCALE_SISO3166CTRYNAME), r.iso3166);
    EXPECT_EQ(Fact(lcid, LOCALE_IDEFAULTANSICODEPAGE), r.acp);
    EXPECT_EQ(Fact(lcid, LOCALE_IDEFAULTCODEPAGE), r.oemcp);
    EXPECT_EQ(Fact(lcid, LOCALE_SENGLANGUAGE), r.english);
    EXPECT_EQ(Fact(lcid, LOCALE_ICOUNTRY), r.country);  // the machine's country is 1, as 0x0409's
    char a[16];
    // The result counts the terminator, and zero means failure. ASSERT stops the test here, so the
    // comparison below never reads an unfilled buffer.
    ASSERT_GT(GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, a, sizeof a), 0);
    EXPECT_STREQ(a, r.acp);
  }
}

TEST_F(SysRootTest, DefaultLocalesFollowTheMachine) {
  // Nothing has been set yet, so this pins the defaults: user locale 0x0409 and country 1.
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(Fact(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), "1");

  // User and system get different locales, so a function that reads the wrong one is caught.
  HlcsSetMachineValue("lcid", "0x0411");
  HlcsSetMachineValue("system_lcid", "0x0407");
  HlcsSetMachineValue("country", "81");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  // A language id is the low word of the locale id, so 0x0411 appears here without its sort bits.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0407u);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);

  // LOCALE_USER_DEFAULT, the neutral language 0x0400 as LCID, and LOCALE_NEUTRAL all mean the user's locale.
  for (LCID lcid : {LCID(LOCALE_USER_DEFAULT), LCID(MAKELCID(0x0400, SORT_DEFAULT)), LCID(LOCALE_NEUTRAL)}) {
    // Code page 932 and "ja" belong to the user's 0x0411; the system's 0x0407 would give 1252 and
    // "de".
    EXPECT_EQ(Fact(lcid, LOCALE_IDEFAULTANSICODEPAGE), "932");
    EXPECT_EQ(Fact(lcid, LOCALE_SISO639LANGNAME), "ja");
  }
  EXPECT_EQ(Fact(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME), "DE");
}

TEST_F(SysRootTest, UserCountryOverridesOnlyTheUserLocale) {
  struct Case {
    const char* country;
    LCID lcid;
    LCTYPE type;
    const char* expect;
  } cases[] = {
      {"49", LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, "49"},
      {"55", 0x0409, LOCALE_ICOUNTRY, "55"},  // the user's locale named explicitly
      {"55", 0x0409, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE, "1"},
      {"55", 0x0407, LOCALE_ICOUNTRY, "49"},  // not the user's locale
      {"52", LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, "52"},  // system locale equals the user's here
  };
  for (const auto& c : cases) {
    // The user's locale stays 0x0409 throughout. With country 55, that locale answers 55, the same
    // locale with LOCALE_NOUSEROVERRIDE falls back to the table's 1, and 0x0407 keeps its own 49.
    HlcsSetMachineValue("country", c.country);
    EXPECT_EQ(Fact(c.lcid, c.type), c.expect) << c.country << " " << std::hex << c.lcid;
  }
}

TEST_F(SysRootTest, LocaleInfoSizesAndErrors) {
  HlcsSetMachineValue("country", "358");
  // The two-call pattern: size first (with the terminator), then the text.
  int need = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0);
  EXPECT_EQ(need, 4);
  WCHAR buf[7];
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 7), 4);
  EXPECT_EQ(std::u16string(buf), u"358");
  SetLastError(0);
  // Three slots fit the digits of 358 but not the terminator, so the call fails instead of cutting
  // the text short.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 3), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  char a[4];
  // Japanese has 8 letters, and the size query adds one for the terminator.
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SENGLANGUAGE, nullptr, 0), 9);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SENGLANGUAGE, a, sizeof a), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  // The error tells which argument was wrong: a bad locale gives ERROR_INVALID_PARAMETER, a bad
  // fact or flag gives ERROR_INVALID_FLAGS. In 0x00010409 the language is known and only the sort
  // bits above it are not.
  struct Bad {
    LCID lcid;
    LCTYPE type;
    DWORD error;
  } bad[] = {
      {0x0999, LOCALE_ICOUNTRY, ERROR_INVALID_PARAMETER},                 // unknown locale
      {0x00010409, LOCALE_ICOUNTRY, ERROR_INVALID_PARAMETER},             // unknown sort order
      {0x0409, 0x7777, ERROR_INVALID_FLAGS},                              // unknown fact
      {0x0409, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, ERROR_INVALID_FLAGS},
  };
  for (const auto& b : bad) {
    SetLastError(0);
    // Seven slots are enough for a country code, so size can't be the cause of these failures.
    EXPECT_EQ(GetLocaleInfoW(b.lcid, b.type, buf, 7), 0);
    EXPECT_EQ(GetLastError(), b.error) << std::hex << b.lcid << " " << b.type;
  }
  // LOCALE_USER_DEFAULT resolves to this id first and then fails as if the id had been named
  // directly; there is no fallback to another locale.
  HlcsSetMachineValue("lcid", "0x0999");  // a user locale the table lacks
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 7), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // A null buffer is a size query only together with size 0. With a size of 7 it is a bad
  // argument, even though the locale and the fact are known.
  EXPECT_EQ(GetLocaleInfoW(0x0409, LOCALE_ICOUNTRY, nullptr, 7), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
