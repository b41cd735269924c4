// Message boxes built from a description: the text with its number placeholders filled, the preamble and the
// postscript set apart from it by empty lines, the caption, and a description that shows nothing.
#include "engine/message_boxes.h"

#include <filesystem>
#include <string>

#include "../setup/setup_fixture.h"
#include "hlcs/user_test.h"
#include "rules/resource_library.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

constexpr uint16_t kPagesText = 1, kPagesCaption = 2;  // "%d of %d pages, %d copies" and "Pages"

class MessageBoxes : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The session's texts come from the test string library, whose texts take numbers.
    std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/msgtexts.dll",
                               root_.Host("c/msgtexts.dll"));
    core::FreeResourceDlls(s_);
    s_->resource[0] = LoadLibraryW(u"C:\\msgtexts.dll");
    ASSERT_NE(s_->resource[0], nullptr);
    HlcsClearMessageBoxCalls();
  }
  void TearDown() override {
    HlcsClearMessageBoxCalls();
    SetupTest::TearDown();
  }
  // The box the description shows, answered Cancel.
  HLCS_MESSAGEBOX_CALL Show(const MessageSpec& spec) {
    HlcsClearMessageBoxCalls();
    HlcsQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(ShowMessage(s_, &spec, nullptr), IDCANCEL);
    HLCS_MESSAGEBOX_CALL call{};
    EXPECT_EQ(HlcsGetMessageBoxCallCount(), 1u);
    HlcsGetMessageBoxCall(0, &call);
    return call;
  }
  static constexpr uint16_t kNumbers[] = {3, 12, 2, 7, 7, 7, 7, 7, 7};
};

TEST_F(MessageBoxes, NumbersFillTheTextBetweenThePreambleAndThePostscript) {
  struct Case {
    const char16_t* preamble;
    uint16_t count;
    const char16_t* postscript;
    const char16_t* text;
  };
  for (const Case& c : {
           Case{u"Printing:", 3, u"Check the tray.",
                u"Printing:\r\n\r\n3 of 12 pages, 2 copies\r\n\r\nCheck the tray.\r\n\r\n"},
           Case{nullptr, 3, nullptr, u"3 of 12 pages, 2 copies"},
           Case{u"Printing:", 2, nullptr, u"Printing:\r\n\r\n3 of 12 pages,  copies"},  // a number short
           Case{nullptr, 9, u"Check the tray.", u"3 of  pages,  copies\r\n\r\nCheck the tray.\r\n\r\n"},  // over 8: one
       }) {
    SCOPED_TRACE(c.count);
    const MessageSpec spec{kPagesText, 0, MB_ICONINFORMATION, MB_OKCANCEL, c.preamble, kMessageNumbers, c.count,
                           kNumbers, c.postscript};
    const HLCS_MESSAGEBOX_CALL call = Show(spec);
    EXPECT_EQ(std::u16string(call.text), c.text);
    EXPECT_EQ(std::u16string(call.caption), u"Office HLCS 1");  // no caption id: the printer's name
    EXPECT_EQ(call.style, UINT(MB_ICONINFORMATION | MB_OKCANCEL));
  }
}

TEST_F(MessageBoxes, ACaptionOfItsOwnAndDescriptionsThatShowNothing) {
  const MessageSpec captioned{kPagesText, kPagesCaption, MB_ICONWARNING, 0, nullptr, kMessageNumbers, 1, kNumbers,
                              nullptr};
  EXPECT_EQ(std::u16string(Show(captioned).caption), u"Pages");
  const MessageSpec noCount{kPagesText, 0, MB_ICONWARNING, 0, nullptr, kMessageNumbers, 0, kNumbers, nullptr};
  const MessageSpec noKind{kPagesText, 0, MB_ICONWARNING, 0, nullptr, kMessageNoArguments, 3, kNumbers, nullptr};
  HlcsClearMessageBoxCalls();
  EXPECT_EQ(ShowMessage(s_, &noCount, nullptr), 0);
  EXPECT_EQ(ShowMessage(s_, &noKind, nullptr), 0);
  EXPECT_EQ(ShowMessage(s_, nullptr, nullptr), 0);
  EXPECT_EQ(HlcsGetMessageBoxCallCount(), 0u);
}

}  // namespace
}  // namespace hlcs::test
