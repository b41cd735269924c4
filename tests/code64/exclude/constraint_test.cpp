// The constraint interface driven through hlcsexc's exports as an application calls them: sessions, the command
// base and updates, the change list, value lists, printer options and values, watermark lines, the settings
// INI and the ANSI default record.
#include <cstring>
#include <string>
#include <vector>

#include "exc_fixture.h"

namespace hlcs::test {
namespace {

struct ConstraintApi {
  void*(WINAPI* GetExclusive)(const char*);
  void(WINAPI* FreeExclusive)(void*);
  int32_t(WINAPI* SetCommandBase)(void*, const char*, int32_t*);
  int32_t(WINAPI* GetCommandBase)(void*, int32_t, char*, int32_t*);
  int32_t(WINAPI* UpdateCommand)(void*, const char*, int32_t*);
  int32_t(WINAPI* GetCommandChange)(void*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetCommandValue)(void*, const char*, int32_t, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterOption)(void*, const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetPrinterValue)(void*, const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetWaterMarkList)(void*, int32_t, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetIniFileName)(const char*, int32_t, char*, int32_t*);
  int32_t(WINAPI* GetDriverDevmode)(const char*, uint32_t, int32_t, void*, int32_t*);
};

constexpr char kBase[] =
    "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n"
    "@PJL SET TRAY = ALL \r\n";

class ConstraintTest : public ExcTest {
 protected:
  void SetUp() override {
    ExcTest::SetUp();
    if (HasFatalFailure()) return;
#define BIND(field, name)                                                           \
  c_.field = reinterpret_cast<decltype(c_.field)>(GetProcAddress(module_, name)); \
  ASSERT_NE(c_.field, nullptr) << name;
    BIND(GetExclusive, "ExcGetExclusive");
    BIND(FreeExclusive, "ExcFreeExclusive");
    BIND(SetCommandBase, "ExcSetCommandBase");
    BIND(GetCommandBase, "ExcGetCommandBase");
    BIND(UpdateCommand, "ExcUpdateCommand");
    BIND(GetCommandChange, "ExcGetCommandChange");
    BIND(GetCommandValue, "ExcGetCommandValue");
    BIND(GetPrinterOption, "ExcGetPrinterOption");
    BIND(GetPrinterValue, "ExcGetPrinterValue");
    BIND(GetWaterMarkList, "ExcGetWaterMarkList");
    BIND(GetIniFileName, "ExcGetIniFileName");
    BIND(GetDriverDevmode, "ExcGetDriverDevmode");
#undef BIND
    x_ = c_.GetExclusive("Office");
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    if (x_) c_.FreeExclusive(x_);
    ExcTest::TearDown();
  }

  // Text - a text answer read by the buffer protocol: the size asked first, then the bytes.
  template <typename F>
  static std::string Text(F call) {
    int32_t needed = -1;
    int32_t rc = call(0, nullptr, &needed);
    if (needed <= 0) {
      EXPECT_EQ(rc, 0);
      return {};
    }
    EXPECT_EQ(rc, 1);
    std::string out(static_cast<size_t>(needed), '\xee');
    int32_t again = -1;
    EXPECT_EQ(call(needed, out.data(), &again), 0);
    EXPECT_EQ(again, needed);
    return out;
  }
  std::string Base() {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetCommandBase(x_, r, d, n); });
  }
  std::string Change() {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetCommandChange(x_, r, d, n); });
  }
  std::string Values(const char* name, int check) {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetCommandValue(x_, name, check, r, d, n); });
  }
  std::string Options(const char* name) {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetPrinterOption(x_, name, r, d, n); });
  }
  std::string Value(const char* name) {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetPrinterValue(x_, name, r, d, n); });
  }
  int32_t SetBase(const std::string& text) {
    int32_t needed = -1;
    return c_.SetCommandBase(x_, text.c_str(), &needed);
  }
  int32_t Update(const std::string& line) {
    int32_t needed = -1;
    return c_.UpdateCommand(x_, line.c_str(), &needed);
  }
  // List - a zero-separated list as "A,B,C" (the closing zero byte checked).
  static std::string List(const std::string& raw) {
    if (raw.empty()) return "";
    EXPECT_GE(raw.size(), 2u);
    EXPECT_EQ(raw.substr(raw.size() - 2), std::string("\0\0", 2));
    std::string out;
    for (char ch : raw.substr(0, raw.size() - 2)) out += ch ? ch : ',';
    return out;
  }

  ConstraintApi c_{};
  void* x_ = nullptr;
};

TEST_F(ConstraintTest, BaseNeedsTheFourRequiredCommandsAndKeepsKnownLines) {
  EXPECT_EQ(SetBase(kBase), 0);
  std::string base = Base();
  EXPECT_EQ(base, std::string(kBase) + '\0');
  EXPECT_EQ(Change(), "");

  // An unknown command is accepted and left out of the stored base.
  EXPECT_EQ(SetBase(std::string(kBase) + "@PJL SET NOSUCH = 1 \r\n"), 0);
  EXPECT_EQ(Base(), std::string(kBase) + '\0');

  // Missing TRAY, an empty text, no text: -2 and no base.
  const std::string noTray = "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n";
  EXPECT_EQ(SetBase(noTray), -2);
  EXPECT_EQ(Base(), "");
  EXPECT_EQ(SetBase(""), -2);
  int32_t needed = -1;
  EXPECT_EQ(c_.SetCommandBase(x_, nullptr, &needed), -2);
  EXPECT_EQ(needed, 0);
}

TEST_F(ConstraintTest, BadLineInABaseResetsTheSession) {
  ASSERT_EQ(SetBase(std::string(kBase) + "@PJL SET NUP = 2IN1P1 \r\n"), 0);
  // The lines before the bad one are not left applied: the session starts again with no base.
  EXPECT_EQ(SetBase("@PJL SET NUP = 4IN1P1 \r\n@PJL SET TRAY=ALL\r\n" + std::string(kBase)), -1);
  EXPECT_EQ(Base(), "");
  EXPECT_EQ(Update("@PJL SET NUP = 4IN1P1 \r\n"), 0);
  EXPECT_EQ(Change(), "");
  ASSERT_EQ(SetBase(std::string(kBase) + "@PJL SET NUP = OFF \r\n"), 0);
  EXPECT_NE(Base().find("@PJL SET NUP = OFF \r\n"), std::string::npos);
}

TEST_F(ConstraintTest, UpdatesAndTheChangeListProtocol) {
  ASSERT_EQ(SetBase(kBase), 0);
  // COPIES is not part of the base: the update is ignored.
  EXPECT_EQ(Update("@PJL SET COPIES = 5 \r\n"), 0);
  EXPECT_EQ(Change(), "");
  EXPECT_EQ(Update("@PJL SET COPIES=5\r\n"), -1);
  int32_t needed = -1;
  EXPECT_EQ(c_.UpdateCommand(x_, nullptr, &needed), 0);

  // An update that gets what it asks for without side effects: 0 and no change list.
  EXPECT_EQ(Update("@PJL SET TRAY = TRAY1 \r\n"), 0);
  EXPECT_EQ(Change(), "");
  EXPECT_NE(Base().find("@PJL SET TRAY = TRAY1 \r\n"), std::string::npos);
}

// Thick paper turns duplex off in the sample model's rules.
TEST_F(ConstraintTest, ConstraintsAnswerWithAChangeList) {
  const std::string base = std::string(kBase) + "@PJL SET DUPLEX = ON \r\n@PJL SET MEDIATYPE = PLAIN \r\n";
  ASSERT_EQ(SetBase(base), 0);
  EXPECT_EQ(List(Values("DUPLEX", 1)), "ON,OFF");
  EXPECT_EQ(List(Values("MEDIATYPE", 0)),
            "PLAIN,RECYCLED,USERCOLOR1,USERCOLOR2,SPECIAL,TRANSPARENCY,THICK,LETTERHEAD,LABELS,TABSTOCK,TRANSLUCENT");

  int32_t needed = -1;
  ASSERT_EQ(c_.UpdateCommand(x_, "@PJL SET MEDIATYPE = THICK \r\n", &needed), 1);
  const std::string change = "@PJL SET DUPLEX = OFF \r\n";
  EXPECT_EQ(needed, static_cast<int32_t>(change.size() + 1));
  // Room 0 keeps the list; the next call copies it; the list is then gone.
  char small[4];
  EXPECT_EQ(c_.GetCommandChange(x_, 0, small, &needed), 1);
  EXPECT_EQ(needed, static_cast<int32_t>(change.size() + 1));
  EXPECT_EQ(Change(), change + '\0');
  EXPECT_EQ(c_.GetCommandChange(x_, sizeof small, small, &needed), 0);
  EXPECT_EQ(needed, 0);
  EXPECT_NE(Base().find("@PJL SET DUPLEX = OFF \r\n@PJL SET MEDIATYPE = THICK \r\n"), std::string::npos);

  // With check, duplex on is no longer offered: it would move the media type back.
  EXPECT_EQ(List(Values("DUPLEX", 1)), "OFF");
  EXPECT_EQ(List(Values("DUPLEX", 0)), "ON,OFF");
  // Asking for it anyway is refused, and the change list says what was kept.
  EXPECT_EQ(Update("@PJL SET DUPLEX = ON \r\n"), 1);
  EXPECT_EQ(Change(), change + '\0');
}

// A copy count the model's range (1 to 999) refuses, or one wider than the 16-bit field, is still accepted, and the
// base keeps what a settings merge keeps of it, the model's default, never a count cut to 16 bits.
TEST_F(ConstraintTest, CopyCountsOutsideTheModelsRangeKeepWhatAMergeKeeps) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const size_t at = model.find("@PJL SET QTY = ");
  ASSERT_NE(at, std::string::npos);
  model.replace(at, 15, "@PJL SET COPIES = ");  // the count named as the interface names it
  const std::string file = root_.Host("counted.dat");
  WriteHostFile(file, model);
  ASSERT_TRUE(InstallPrinter("Counted", file.c_str(), nullptr, ModuleDir().c_str()));
  c_.FreeExclusive(x_);
  x_ = c_.GetExclusive("Counted");
  ASSERT_NE(x_, nullptr);
  const struct {
    const char* asked;
    const char* kept;
    int32_t answer;  // of the update: 0 taken as asked, 1 with a change list
  } cases[] = {{"7", "7", 0},           {"999", "999", 0}, {"1000", "1", 1},         {"0", "1", 1},
               {"-3", "1", 1},          {"65535", "1", 1}, {"65537", "1", 1},        {"2147483648", "1", 1},
               {"99999999999", "1", 1}, {"-99999999999", "1", 1}};
  for (const auto& c : cases) {
    const std::string line = std::string("@PJL SET COPIES = ") + c.asked + " \r\n";
    const std::string kept = std::string("@PJL SET COPIES = ") + c.kept + " \r\n";
    EXPECT_EQ(SetBase(std::string(kBase) + line), c.answer) << c.asked;
    EXPECT_NE(Base().find(kept), std::string::npos) << c.asked << ": " << Base();
    ASSERT_EQ(SetBase(std::string(kBase) + "@PJL SET COPIES = 2 \r\n"), 0);
    EXPECT_EQ(Update(line), c.answer) << c.asked;
    if (c.answer == 1) {
      EXPECT_EQ(Change(), kept + '\0') << c.asked;
    }
    EXPECT_NE(Base().find(kept), std::string::npos) << c.asked << ": " << Base();
  }
}

TEST_F(ConstraintTest, NullAndStaleSessionsAnswerMinusOne) {
  int32_t needed = 7;
  char buffer[16];
  void* stale = c_.GetExclusive("Office");
  ASSERT_NE(stale, nullptr);
  c_.FreeExclusive(stale);
  int local = 0;
  for (void* bad : {static_cast<void*>(nullptr), stale, static_cast<void*>(&local)}) {
    EXPECT_EQ(c_.SetCommandBase(bad, kBase, &needed), -1);
    EXPECT_EQ(c_.GetCommandBase(bad, 16, buffer, &needed), -1);
    EXPECT_EQ(c_.UpdateCommand(bad, kBase, &needed), -1);
    EXPECT_EQ(c_.GetCommandChange(bad, 16, buffer, &needed), -1);
    EXPECT_EQ(c_.GetCommandValue(bad, "NUP", 0, 16, buffer, &needed), -1);
    EXPECT_EQ(c_.GetPrinterOption(bad, "TRAY", 16, buffer, &needed), -1);
    EXPECT_EQ(c_.GetPrinterValue(bad, "TRAYPAPER1", 16, buffer, &needed), -1);
    EXPECT_EQ(c_.GetWaterMarkList(bad, 0, 16, buffer, &needed), -1);
    c_.FreeExclusive(bad);  // nothing happens
  }
  EXPECT_EQ(needed, 7);
  EXPECT_EQ(c_.GetExclusive(nullptr), nullptr);
  EXPECT_EQ(c_.GetExclusive("NoSuchPrinter"), nullptr);
}

TEST_F(ConstraintTest, ValueListsAndPrinterOptions) {
  EXPECT_EQ(List(Values("APLPAGELAYOUT", 0)), "PORTRAIT,LANDSCAPE");
  EXPECT_EQ(List(Values("DUPLEX", 0)), "ON,OFF");
  EXPECT_EQ(List(Values("FORCEFEED", 0)), "SEF,LEF,ALL");
  EXPECT_EQ(Values("NOSUCH", 0), "");
  EXPECT_EQ(Values(nullptr, 0), "");
  // With check an option outside the base answers nothing.
  EXPECT_EQ(Values("DUPLEX", 1), "");
  // A printer option is not a command.
  EXPECT_EQ(Values("TRAYPAPER1", 0), "");

  // The PAPER printer options never offer the alternative CUSTOM codes.
  EXPECT_EQ(List(Options("PAPER")), "SAME,A3,A4,A5,A6,JPOST,JISB4,JISB5,JISB6,LETTER,LEGAL,HALFLETTER,LEDGER,CUSTOM");
  EXPECT_EQ(Options("APLPAGESIZE"), "");
  // No finisher installed: no punch hole, no LCT.
  EXPECT_EQ(Options("PUNCHHOLE"), "");
  EXPECT_EQ(List(Options("TRAY")), "ALL,TRAY1,TRAY2,TRAY3,TRAY4,MANUAL");
}

// A printer option's value is the text of its device setting as the printer data holds it; a name that is no printer
// option (a command, or no option at all) answers nothing.
TEST_F(ConstraintTest, PrinterValuesAreTheTextsOfTheStoredDeviceSettings) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
  // As the driver stores them: little-endian binary values of the field's width (a bit in four bytes).
  const struct {
    const char16_t* name;
    DWORD value, bytes;
  } stored[] = {{u"Tray1Paper", 9, 2}, {u"Tray1Orient", 1, 4}, {u"Tray1Media", 257, 2}, {u"ManualTrayPaper", 11, 2}};
  for (const auto& v : stored) {
    DWORD value = v.value;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(v.name), REG_BINARY, reinterpret_cast<LPBYTE>(&value), v.bytes),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  ClosePrinter(printer);
  c_.FreeExclusive(x_);
  x_ = c_.GetExclusive("Office");
  ASSERT_NE(x_, nullptr);
  const struct {
    const char* option;
    std::string text;
  } cases[] = {
      {"TRAYPAPER1", std::string("A4", 3)},           {"TRAYPAPERORIENT1", std::string("LANDSCAPE", 10)},
      {"TRAYPAPERMEDIA1", std::string("THICK", 6)},   {"MANUALPAPER", std::string("A5", 3)},
      {"TRAYPAPER2", std::string("NONE", 5)},         {"PAPER", ""},
      {"NOSUCH", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Value(c.option), c.text) << c.option;
}

// The lines of each stored watermark of a kind, from the model items of its settings: a text stamp with its pages, a
// text stamp printed on every page (no page range lines) and one without a text (no text line, not the text of the
// entry before it), an image stamp; the fixed order line comes with each.
TEST_F(ConstraintTest, WatermarkLinesFollowTheModelsItems) {
  InstallWithItem(
      "Stamps",
      "*OpenUI *KPD_IDC_STAMP_CHAR_EDIT_CHAR: String\n*StringValue: 32 MultiByte\n"
      "*OptionCommand: {\"@PJL SET WMKTEXT = \" \"<0D0A>\"}\n*CloseUI: *KPD_IDC_STAMP_CHAR_EDIT_CHAR\n"
      "*OpenUI *KPD_IDC_STAMP_IMAGE_EDIT_FILE: String\n*StringValue: 260 MultiByte\n"
      "*OptionCommand: {\"@PJL SET WMKIMAGE = \" \"<0D0A>\"}\n*CloseUI: *KPD_IDC_STAMP_IMAGE_EDIT_FILE\n"
      "*OpenUI *KPD_IDC_STAMP_CHAR_CHOICE_PAGE: Boolean\n"
      "*OptionCommand: {\"@PJL SET WMKPAGES = \" \"<0D0A>\"}\n"
      "*KPD_IDC_STAMP_CHAR_CHOICE_PAGE True: \"RANGE\"\n*KPD_IDC_STAMP_CHAR_CHOICE_PAGE False: \"ALL\"\n"
      "*DefaultKPD_IDC_STAMP_CHAR_CHOICE_PAGE: False\n*CloseUI: *KPD_IDC_STAMP_CHAR_CHOICE_PAGE\n"
      "*OpenUI *KPD_WmStartPage: Numeric\n*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
      "*OptionCommand: {\"@PJL SET WMKSTART = \" \"<0D0A>\"}\n*CloseUI: *KPD_WmStartPage\n"
      "*OpenUI *KPD_WmEndPage: Numeric\n*NumericValue: 0 \"1 1 1 999 1 1 1 1\"\n"
      "*OptionCommand: {\"@PJL SET WMKEND = \" \"<0D0A>\"}\n*CloseUI: *KPD_WmEndPage\n"
      "*OpenUI *KPD_IDC_STAMP_CHAR_EDIT_SIZE: Numeric\n*NumericValue: 0 \"72 72 6 999 1 1 1 1\"\n"
      "*OptionCommand: {\"@PJL SET WMKSIZE = \" \"<0D0A>\"}\n*CloseUI: *KPD_IDC_STAMP_CHAR_EDIT_SIZE\n"
      "*OpenUI *KPD_IDC_STAMP_IMAGE_EDIT_SIZE: Numeric\n*NumericValue: 0 \"100 100 30 999 1 1 1 1\"\n"
      "*OptionCommand: {\"@PJL SET WMKSCALE = \" \"<0D0A>\"}\n*CloseUI: *KPD_IDC_STAMP_IMAGE_EDIT_SIZE\n");
  void* stamps = c_.GetExclusive("Stamps");
  ASSERT_NE(stamps, nullptr);
  c_.FreeExclusive(stamps);
  const struct {
    const char16_t* kind;
    const char16_t* text;
    const char16_t* image;
    const char16_t* page;
  } entries[] = {{u"1", u"DRAFT", u"", u"1"}, {u"1", u"COPY", u"", u"0"}, {u"1", u"", u"", u"0"},
                 {u"2", u"", u"C:\\logo.bmp", u"0"}};
  WritePrivateProfileStringW(u"us", u"StampCount", u"4", kUserIni);
  for (int n = 0; n < 4; ++n) {
    const std::u16string section = u"Stamp" + Utf16(std::to_string(n)) + u"us";
    auto put = [&](const char16_t* key, const char16_t* value) {
      WritePrivateProfileStringW(section.c_str(), key, value, kUserIni);
    };
    put(u"RstVersion", u"322");
    put(u"pdmWmKind", entries[n].kind);
    put(u"wdmWmChar", entries[n].text);
    put(u"wdmWmImage", entries[n].image);
    put(u"wdmWmPage", entries[n].page);
    put(u"wdmWmStartPage", u"2");
    put(u"wdmWmEndPage", u"5");
    put(u"wdmWmFontPoint", u"48");
    put(u"wdmWmFontScale", u"150");
  }
  stamps = c_.GetExclusive("Stamps");
  ASSERT_NE(stamps, nullptr);
  auto lines = [&](int32_t kind) {
    return Text([&](int32_t r, char* d, int32_t* n) { return c_.GetWaterMarkList(stamps, kind, r, d, n); });
  };
  const std::string order = "@PJL SET WMKORDER = PAPER \r\n";
  const std::string allPages = "@PJL SET WMKPAGES = ALL\r\n";
  // The sample's density and angle items, at their defaults as the entries store neither.
  const std::string look = "@PJL SET WMKDENSITY = 50\r\n@PJL SET WMKANGLE = 45\r\n@PJL SET WMKSIZE = 48\r\n";
  const std::string text = std::string("@PJL SET WMKTEXT = \"DRAFT\"\r\n@PJL SET WMKPAGES = RANGE\r\n") +
                           "@PJL SET WMKSTART = 2\r\n@PJL SET WMKEND = 5\r\n" + order + look + '\0' +
                           "@PJL SET WMKTEXT = \"COPY\"\r\n" + allPages + order + look + '\0' +  //
                           allPages + order + look + '\0' + '\0';
  EXPECT_EQ(lines(0), text);
  EXPECT_EQ(lines(1), "@PJL SET WMKIMAGE = \"C:\\logo.bmp\"\r\n" + allPages + order + "@PJL SET WMKSCALE = 150\r\n" +
                          '\0' + '\0');
  c_.FreeExclusive(stamps);
}

// Numeric options answer their model item's lower and upper limit and its third range value, as texts of the
// option: margins (stored in 1/1200 inch) in dots of the job's 600 dpi. With check, only an option of the base
// answers.
TEST_F(ConstraintTest, NumericRanges) {
  EXPECT_EQ(List(Values("COPIES", 0)), "1,999,1");
  EXPECT_EQ(List(Values("MARGINODD", 0)), "0,300,1");
  EXPECT_EQ(Values("COPIES", 1), "");
  ASSERT_EQ(SetBase(std::string(kBase) + "@PJL SET COPIES = 3 \r\n"), 0);
  EXPECT_EQ(List(Values("COPIES", 1)), "1,999,1");
  // A margin item whose range has no scaling factors answers 0 for each value.
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const std::string back = "*OpenUI *KPD_IDC_MARGIN_EDIT_BACK_MM: Numeric\n*NumericValue: 0 \"0 0 0 600 1 1 1 1\"\n";
  const size_t at = model.find(back);
  ASSERT_NE(at, std::string::npos);
  model.replace(at, back.size(), "*OpenUI *KPD_IDC_MARGIN_EDIT_BACK_MM: Numeric\n*NumericValue: 0 \"0 0 0 600 1 1 0 0\"\n");
  WriteHostFile(root_.Host("unscaled.dat"), model);
  ASSERT_TRUE(InstallPrinter("Unscaled", root_.Host("unscaled.dat").c_str(), nullptr, ModuleDir().c_str()));
  void* unscaled = c_.GetExclusive("Unscaled");
  ASSERT_NE(unscaled, nullptr);
  const std::string even =
      Text([&](int32_t r, char* d, int32_t* n) { return c_.GetCommandValue(unscaled, "MARGINEVEN", 0, r, d, n); });
  c_.FreeExclusive(unscaled);
  EXPECT_EQ(List(even), "0,0,0");
}

TEST_F(ConstraintTest, BufferProtocolEdges) {
  ASSERT_EQ(SetBase(kBase), 0);
  int32_t needed = -1;
  // A null destination or a negative room is room 0.
  EXPECT_EQ(c_.GetCommandBase(x_, 100, nullptr, &needed), 1);
  EXPECT_EQ(needed, static_cast<int32_t>(sizeof kBase));
  EXPECT_EQ(c_.GetCommandBase(x_, -5, nullptr, &needed), 1);
  char buffer[256];
  EXPECT_EQ(c_.GetCommandBase(x_, sizeof buffer, buffer, nullptr), 0);
  EXPECT_STREQ(buffer, kBase);
  EXPECT_EQ(c_.GetCommandValue(x_, "DUPLEX", 0, sizeof buffer, buffer, nullptr), 0);
}

TEST_F(ConstraintTest, DriverDevmodeInTheAnsiLayout) {
  std::vector<uint8_t> record(1172, 0xcc);
  int32_t needed = 0;
  EXPECT_EQ(c_.GetDriverDevmode("Office", 1, 1171, record.data(), &needed), 1);
  EXPECT_EQ(needed, 1172);
  EXPECT_EQ(c_.GetDriverDevmode("Office", 1, 1172, nullptr, &needed), 1);
  EXPECT_EQ(c_.GetDriverDevmode("Office", 2, 1172, record.data(), &needed), -1);
  ASSERT_EQ(c_.GetDriverDevmode("Office", 1, 1172, record.data(), &needed), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "Office");
  uint16_t size, extra;
  std::memcpy(&size, record.data() + 36, 2);
  std::memcpy(&extra, record.data() + 38, 2);
  EXPECT_EQ(size, 220);  // the public part as the wide record counts it
  EXPECT_EQ(extra, 952);
  // The rest is the default record an application gets through the other interface: the form name in ANSI, and
  // everything after it (the public part's tail and the whole private part) as it stands.
  std::vector<uint8_t> wide(1236);
  ASSERT_EQ(api_.GetDevmode(Open(16), 1, wide.data()), 1236);
  const DEVMODEW* dm = Public(wide);
  std::string form;
  for (size_t i = 0; i < 32 && dm->dmFormName[i]; ++i) form += static_cast<char>(dm->dmFormName[i]);
  ASSERT_FALSE(form.empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 70)), form);
  EXPECT_EQ(std::memcmp(record.data() + 32, wide.data() + 64, 6), 0);   // dmSpecVersion, dmDriverVersion, dmSize
  EXPECT_EQ(std::memcmp(record.data() + 40, wide.data() + 72, 30), 0);  // dmFields to dmCollate
  for (size_t i = 102; i < 1172; ++i) ASSERT_EQ(record[i], wide[i + 64]) << "byte " << i << " of the ANSI record";
  EXPECT_EQ(c_.GetDriverDevmode("NoSuchPrinter", 1, 1172, record.data(), &needed), -1);
}

TEST_F(ConstraintTest, SettingsIniName) {
  MakeDataFolder();
  const std::string name = Text([&](int32_t r, char* d, int32_t* n) { return c_.GetIniFileName("Office", r, d, n); });
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.back(), '\0');
  EXPECT_NE(name.find("\\TV15D170.ini"), std::string::npos) << name;
  int32_t needed = 0;
  char buffer[8];
  EXPECT_EQ(c_.GetIniFileName("NoSuchPrinter", sizeof buffer, buffer, &needed), -1);
}

}  // namespace
}  // namespace hlcs::test
