// Resource language: the table's order and lookups, and the language of the printer's help file.
#include <gtest/gtest.h>
#include <string>

#include "printer_fixture.h"
#include "record/access.h"
#include "storage/language.h"

using namespace hlcs::core;

namespace {

std::u16string Str(const char16_t* s) { return s ? s : u"(null)"; }

TEST(LanguageTable, NineteenRowsInTableOrderWithIndex15Last) {
  const LanguageEntry* t = GetResourceLanguageTable();
  int rows = 0;
  while (t[rows].index != kLanguageEndIndex) ++rows;
  EXPECT_EQ(19, rows);
  EXPECT_EQ(15, t[18].index);
  EXPECT_EQ(u"ru", Str(t[18].code));
  for (int i = 0; i < rows; ++i) EXPECT_EQ(1, IsKnownLanguageIndex(t[i].index)) << i;
  EXPECT_EQ(0, IsKnownLanguageIndex(19));
  EXPECT_EQ(0, IsKnownLanguageIndex(0xFFFF));
}

TEST(LanguageTable, CodeAndIndexLookups) {
  struct Case {
    const char16_t* code;
    int index;
    const char16_t* normalized;
  } cases[] = {
      {u"GM", 4, u"gm"}, {u"us", 1, u"us"}, {u"Jp", 0, u"jp"}, {u"ru", 15, u"ru"},
      {u"xx", 1, u"us"}, {u"", 1, u"us"},   {nullptr, 1, u"us"}, {u"gmx", 1, u"us"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Str(c.code).size());
    EXPECT_EQ(c.index, LanguageIndexOfCode(c.code));
    EXPECT_EQ(Str(c.normalized), Str(NormalizeLanguageCode(c.code)));
  }
  EXPECT_EQ(u"ru", Str(LanguageCodeOfIndex(15)));
  EXPECT_EQ(u"cs", Str(LanguageCodeOfIndex(16)));
  EXPECT_EQ(u"us", Str(LanguageCodeOfIndex(19)));
  EXPECT_EQ(u"gm", Str(LanguageCodeOfIndex(0x10004)));  // compared as 16 bits
}

TEST(LanguageTable, WindowsLanguageIds) {
  uint16_t sub = 77;
  EXPECT_EQ(0x04, GetLangIdOfLanguage(16, &sub));
  EXPECT_EQ(2, sub);
  sub = 77;
  EXPECT_EQ(0x09, GetLangIdOfLanguage(1, &sub));
  EXPECT_EQ(0, sub);
  sub = 77;
  EXPECT_EQ(0, GetLangIdOfLanguage(19, &sub));
  EXPECT_EQ(0, sub);
  EXPECT_EQ(0x04, GetLangIdOfLanguage(0x111, nullptr));  // only the low byte counts: 0x11 = 17
  EXPECT_EQ(0x11, GetLangIdOfLanguage(0x100, nullptr));  // low byte 0: "jp"
}

TEST(LanguageTable, FileNameLetters) {
  struct Case {
    const char16_t* name;
    int index;
    const char16_t* code;
  } cases[] = {
      {u"C:\\drv\\HLCSGM.HLP", 4, u"gm"},  {u"HLCSus.chm", 1, u"us"},     {u"HLCSqq.chm", 1, u"us"},
      {u"HLCSjp", 1, u"us"},               {u"j.chm", 1, u"us"},          {u"C:\\dir.jp\\name", 1, u"us"},
      {u"x.ru.chm", 15, u"ru"},            {u"hlpru.x.chm", 1, u"us"},    {u"hlpRU.chm", 15, u"ru"},
      {nullptr, 1, u"us"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hlcs::test::U8(Str(c.name)));
    EXPECT_EQ(c.index, GetLanguageIdOfFileName(nullptr, c.name));
    EXPECT_EQ(Str(c.code), Str(GetLanguageCodeOfFileName(nullptr, c.name)));
  }
}

using HelpLanguageTest = hlcs::test::PrinterTest;

TEST_F(HelpLanguageTest, TheHelpFileNameOfThePrinterGivesTheSessionLanguage) {
  ASSERT_TRUE(SetString(printer_, u"HelpFileName", u"C:\\drv\\HLCSHLPGM.CHM"));
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(4, GetHelpLanguageId(s));
  EXPECT_EQ(u"gm", Str(GetHelpLanguageCode(s)));
  EXPECT_EQ(u"gm", Str(s->work->languageCode));  // copied once when the session was created
}

TEST_F(HelpLanguageTest, WithoutHelpFileNameTheLanguageIsUs) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(1, GetHelpLanguageId(s));
  EXPECT_EQ(u"us", Str(GetHelpLanguageCode(s)));
  EXPECT_EQ(u"us", Str(s->work->languageCode));
}

TEST_F(HelpLanguageTest, LanguageCodeFollowsPdmLanguageId) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(nullptr, s);
  s->record = AllocRecord();
  SetSetting(s, Setting::pdmLanguageID, 15);
  EXPECT_EQ(u"ru", Str(GetLanguageCode(s)));
  SetSetting(s, Setting::pdmLanguageID, 200);
  EXPECT_EQ(u"us", Str(GetLanguageCode(s)));
}

}  // namespace
