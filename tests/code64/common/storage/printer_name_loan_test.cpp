// The session's printer name lent to another name: what is lent, what is refused, and what comes back.
#include <gtest/gtest.h>

#include <string>

#include "printer_fixture.h"
#include "storage/identity.h"
#include "storage/printer_name_loan.h"

namespace hlcs::test {
namespace {

using namespace core;

class PrinterNameLoanTest : public PrinterTest {};

TEST_F(PrinterNameLoanTest, ANameIsLentAsItsSectionOrNotAtAllAndTheOwnNameComesBack) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(s, nullptr);
  const std::u16string longest(kPrinterNameChars - 1, u'x');
  const std::u16string tooLong(kPrinterNameChars, u'x');
  struct Case {
    const char* what;
    const char16_t* name;
    bool lent;
    std::u16string seen;  // the session's printer name during the loan
  } cases[] = {
      {"a plain name", u"Queue", true, u"Queue"},
      {"brackets, which would end an INI section's name", u"[A]B", true, u",A,B"},
      {"a name that fills the buffer", longest.c_str(), true, longest},
      // A cut name would name another printer's section.
      {"a name one character too long", tooLong.c_str(), false, kLocalPrinter},
      {"no name", nullptr, false, kLocalPrinter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      PrinterNameLoan loan(s, c.name);
      EXPECT_EQ(loan.lent(), c.lent);
      EXPECT_EQ(std::u16string(loan.own()), kLocalPrinter);
      EXPECT_EQ(std::u16string(GetPrinterName(s)), c.seen);
    }
    EXPECT_EQ(std::u16string(GetPrinterName(s)), kLocalPrinter);
  }
}

TEST_F(PrinterNameLoanTest, NestedLoansGiveBackInTurn) {
  SettingsSession* s = Session(printer_);
  ASSERT_NE(s, nullptr);
  {
    PrinterNameLoan outer(s, u"Outer");
    {
      // The inner loan's name is the session's own buffer, lent to itself.
      PrinterNameLoan inner(s, s->work->printerName);
      EXPECT_EQ(std::u16string(inner.own()), u"Outer");
      EXPECT_EQ(std::u16string(GetPrinterName(s)), u"Outer");
      PrinterNameLoan later(s, u"Later");
      EXPECT_EQ(std::u16string(later.own()), u"Outer");
      EXPECT_EQ(std::u16string(GetPrinterName(s)), u"Later");
      later.Restore();
      EXPECT_EQ(std::u16string(GetPrinterName(s)), u"Outer");
    }
    EXPECT_EQ(std::u16string(GetPrinterName(s)), u"Outer");
  }
  EXPECT_EQ(std::u16string(GetPrinterName(s)), kLocalPrinter);
}

}  // namespace
}  // namespace hlcs::test
