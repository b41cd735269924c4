// hlcsui's document events as the DC API sends them: the job texts go to the device with escape 122 once at
// each document start, every other event is declined or answered without work.
#include <cstring>

#include "base/escape_texts.h"
#include "gdi_fixture.h"
#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

class DocumentEvents : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    InstallRecPrinter();
    if (HasFatalFailure()) return;
    rec_ = LoadLibraryW(kRecDriverPath);
    ASSERT_NE(rec_, nullptr);
    dc_ = CreateDCW(nullptr, kRecPrinter, nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    event_ = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    ASSERT_NE(event_, nullptr);
    reinterpret_cast<REC_CLEAR>(GetProcAddress(rec_, "RecClear"))();
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    if (rec_) FreeLibrary(rec_);
    UiPrinterTest::TearDown();
  }
  // The escapes the device received since the last look.
  std::vector<std::string> Escapes() {
    auto log = reinterpret_cast<REC_LOG>(GetProcAddress(rec_, "RecLog"));
    std::string s(size_t(log(nullptr, 0)) + 1, '\0');
    log(s.data(), int(s.size()));
    s.resize(s.size() - 1);
    reinterpret_cast<REC_CLEAR>(GetProcAddress(rec_, "RecClear"))();
    return LinesOf(s, "Escape");
  }
  int Event(int code) { return event_(printer_, dc_, code, 0, nullptr, 0, nullptr); }

  HMODULE rec_ = nullptr;
  HDC dc_ = nullptr;
  PFN_DrvDocumentEvent event_ = nullptr;
};

TEST_F(DocumentEvents, EachDocumentStartSendsTheJobTextsOnce) {
  // Without a help file (the printer's set-up names one) there is no language library: the texts stay empty.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName")), DWORD(ERROR_SUCCESS));
  for (int code : {DOCUMENTEVENT_STARTDOC, 0x10005}) {  // judged by the low 16 bits
    EXPECT_EQ(Event(code), DOCUMENTEVENT_SUCCESS) << code;
    EXPECT_EQ(Escapes(), std::vector<std::string>{"Escape 122 in=2104 out=0"}) << code;
  }
  // The table: three rows with their keys and string ids, empty texts, the end row.
  core::EscapeTextTable sent{};
  auto input = reinterpret_cast<REC_ESCAPE_INPUT>(GetProcAddress(rec_, "RecEscapeInput"));
  ASSERT_EQ(input(reinterpret_cast<char*>(&sent), int(sizeof sent)), int(sizeof sent));
  core::EscapeTextTable expected;
  core::InitEscapeTextTable(expected);
  EXPECT_EQ(std::memcmp(&sent, &expected, sizeof sent), 0);
  EXPECT_EQ(sent.rows[0].key, 731);
  EXPECT_EQ(sent.rows[2].stringId, 15002);
  EXPECT_EQ(sent.rows[3].key, 0);
}

TEST_F(DocumentEvents, TheTextsComeFromTheHelpLanguageLibrary) {
  const char16_t help[] = u"HLCSus.chm";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(help)), DWORD(sizeof help)),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), DOCUMENTEVENT_SUCCESS);
  EXPECT_EQ(Escapes(), std::vector<std::string>{"Escape 122 in=2104 out=0"});
  core::EscapeTextTable sent{};
  auto input = reinterpret_cast<REC_ESCAPE_INPUT>(GetProcAddress(rec_, "RecEscapeInput"));
  ASSERT_EQ(input(reinterpret_cast<char*>(&sent), int(sizeof sent)), int(sizeof sent));
  EXPECT_EQ(std::u16string(sent.rows[0].text), u"Page");
  EXPECT_EQ(std::u16string(sent.rows[1].text), u"P.");
  EXPECT_EQ(std::u16string(sent.rows[2].text), u"Page No.");
  EXPECT_EQ(sent.rows[3].key, 0);
}

TEST_F(DocumentEvents, OtherEventsSendNothing) {
  struct {
    int code, answer;
  } cases[] = {{DOCUMENTEVENT_STARTPAGE, 1},  {DOCUMENTEVENT_CREATEDCPRE, 1}, {DOCUMENTEVENT_CREATEDCPOST, 1},
               {DOCUMENTEVENT_STARTDOCPOST, 1}, {0, 0},                        {DOCUMENTEVENT_RESETDCPRE, 0},
               {DOCUMENTEVENT_RESETDCPOST, 0}, {DOCUMENTEVENT_ENDPAGE, 0},     {DOCUMENTEVENT_ENDDOC, 0},
               {DOCUMENTEVENT_ABORTDOC, 0},    {DOCUMENTEVENT_DELETEDC, 0},    {DOCUMENTEVENT_ESCAPE, 0},
               {DOCUMENTEVENT_ENDDOCPOST, 0},  {DOCUMENTEVENT_QUERYFILTER, 0}, {99, 0},
               {0x20006, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Event(c.code), c.answer) << c.code;
    EXPECT_EQ(Escapes(), std::vector<std::string>{}) << c.code;
  }
  // A document start without a DC still answers success.
  EXPECT_EQ(event_(printer_, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), DOCUMENTEVENT_SUCCESS);
}

}  // namespace
}  // namespace hlcs::test
