// The resource-text formatter: only %d, %s and %% are read, and no text can make it read a missing argument.
#include "engine/format_text.h"

#include <gtest/gtest.h>

namespace hlcs::ui {
namespace {

using A = FormatArg;

TEST(FormatText, FillsNumbersAndTextsAndKeepsEverythingElseReadable) {
  const A one[] = {A::Num(-7)};
  const A two[] = {A::Num(-7), A::Num(-7)};
  const A text[] = {A::Str(u"Office")};
  const A both[] = {A::Str(u"A4"), A::Num(3)};
  struct Case {
    const char16_t* format;
    std::span<const A> args;
    const char16_t* expect;
  } cases[] = {
      {u"%d copies", one, u"-7 copies"},
      {u"[%4d] [%-4d] [%04d]", {}, u"[] [] []"},  // no arguments: every placeholder empty
      {u"%d%%", one, u"-7%"},
      {u"100% sure", {}, u"100% sure"},            // a stray percent stays
      {u"50%", one, u"50%"},                       // a percent at the end
      {u"%x %p %n %f", one, u"%x %p %n %f"},       // conversions we do not read are written as they are
      {u"%s", one, u""},                           // a number where a text is asked: empty
      {u"%d", text, u""},                          // a text where a number is asked: empty
      {u"Printer %s ready", text, u"Printer Office ready"},
      {u"%s: %d sheets, %s", both, u"A4: 3 sheets, "},  // a missing third argument is empty
      {u"[%-9s]", text, u"[Office   ]"},
      {u"%+d|%u", two, u"-7|4294967289"},
      {u"%ld %hd", both, u" 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.expect) << std::u16string(c.format).size();
  // A width is capped, so a text cannot ask for a huge field.
  EXPECT_EQ(FormatText(u"%999999999999d", one), std::u16string(62, u' ') + u"-7");
}

TEST(FormatText, IntoABufferIsCutAndTerminated) {
  const A text[] = {A::Str(u"abcdefgh")};
  char16_t out[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(FormatTextInto(out, 5, u"%s", text), 4);
  EXPECT_EQ(std::u16string(out), u"abcd");
  EXPECT_EQ(FormatTextInto(out, 0, u"%s", text), 0);
  EXPECT_EQ(FormatTextInto(nullptr, 5, u"%s", text), 0);
}

}  // namespace
}  // namespace hlcs::ui
