// Modal pages ending: OK of the stamp-picture and overlay dialogs checks the file named, and a file it cannot use
// keeps the dialog open behind a warning.
#include "engine/page_dialog.h"

#include <gtest/gtest.h>

#include "file_dialog_fixture.h"

namespace hlcs::test {
namespace {

constexpr uint16_t kStampImagePage = 1023, kOverlayPage = 1037, kStampFileEdit = 2341, kOverlayFileEdit = 2586;
constexpr uint32_t kMsgBadFile = 10043;

// A bitmap file header and the size of an info header after it: 40 for the header the stamps take.
std::string BitmapStart(uint32_t infoSize) {
  std::string bytes = "BM" + std::string(12, '\0');
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(infoSize >> (8 * i));
  return bytes + std::string(40, '\0');
}

class ModalPageEnd : public FileDialogTest {};

TEST_F(ModalPageEnd, OkTakesOnlyAFileTheDialogCanUse) {
  WriteWindowsFile(u"C:\\Settings\\logo.bmp", BitmapStart(40));
  WriteWindowsFile(u"C:\\Settings\\core.bmp", BitmapStart(12));
  WriteWindowsFile(u"C:\\Settings\\form.rpo", "form");
  WriteWindowsFile(u"C:\\Settings\\form.txt", "form");
  WriteWindowsFile(u"C:\\Settings\\upper.RPO", "form");
  struct {
    uint16_t page, edit;
    const char* file;
    bool usable;
  } const cases[] = {
      {kStampImagePage, kStampFileEdit, "C:\\\\Settings\\\\logo.bmp", true},
      {kStampImagePage, kStampFileEdit, "C:\\\\Settings\\\\core.bmp", false},  // not the header the stamps read
      {kStampImagePage, kStampFileEdit, "C:\\\\Settings\\\\none.bmp", false},
      {kOverlayPage, kOverlayFileEdit, "C:\\\\Settings\\\\form.rpo", true},
      {kOverlayPage, kOverlayFileEdit, "C:\\\\Settings\\\\upper.RPO", true},  // the extension in any case
      {kOverlayPage, kOverlayFileEdit, "C:\\\\Settings\\\\form.txt", false},  // not the overlay's extension
      {kOverlayPage, kOverlayFileEdit, "C:\\\\Settings\\\\none.rpo", false},
      {kOverlayPage, kOverlayFileEdit, "rpo", false},  // shorter than an extension
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string type = "type " + std::to_string(c.edit) + " \"" + c.file + "\"\nok\n";
    // A file it cannot use keeps the dialog open for the cancel that follows.
    const int result = Open(c.page, c.usable ? type : type + "cancel\n", {IDOK});
    EXPECT_EQ(result, c.usable ? IDOK : IDCANCEL);
    const std::vector<std::u16string> messages = Messages();
    ASSERT_EQ(messages.size(), c.usable ? 0u : 1u);
    if (!c.usable) {
      EXPECT_TRUE(IsMessage(messages[0], kMsgBadFile));
    }
  }
}

}  // namespace
}  // namespace hlcs::test
