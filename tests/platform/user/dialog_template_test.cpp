// The template reader: both template forms, and templates cut short or lying about their items.
#include "user/dialog_template.h"
#include "user_fixture.h"

namespace hlcs::test {
namespace {

using hlcs::user::DialogTemplate;
using hlcs::user::ParseDialogTemplate;

TEST(DialogTemplateReader, ReadsTheExtendedFormAndFailsOnEveryCut) {
  TemplateBuilder t(WS_POPUP | WS_CAPTION, 120, 80, u"Sheet page");
  t.Control(kComboBox, 2007, CBS_DROPDOWNLIST | WS_TABSTOP, 4, 5, 100, 60).Control(u"SysTreeView32", 2166, 0, 4, 20, 50, 50, u"x");
  std::vector<uint8_t> bytes = t.Bytes();
  DialogTemplate d;
  std::string why;
  ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), d, &why)) << why;
  EXPECT_TRUE(d.extended);
  EXPECT_EQ(d.title, u"Sheet page");
  EXPECT_TRUE(d.hasFont);
  EXPECT_EQ(d.face, u"MS Shell Dlg");
  EXPECT_EQ(d.pointSize, 8);
  ASSERT_EQ(d.items.size(), 2u);
  EXPECT_TRUE(d.items[0].cls.isOrdinal);
  EXPECT_EQ(d.items[0].cls.ordinal, kComboBox);
  EXPECT_EQ(d.items[0].id, 2007u);
  EXPECT_EQ(d.items[1].cls.text, u"SysTreeView32");
  EXPECT_EQ(d.items[1].title.text, u"x");
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), cut, d)) << "cut at " << cut;
}

TEST(DialogTemplateReader, ReadsTheClassicFormWithCreationData) {
  // DLGTEMPLATE: no font, one item with an ordinal title and 4 bytes of creation data.
  std::vector<uint8_t> b = {
      0x00, 0x00, 0x00, 0x80,  // WS_POPUP
      0, 0, 0, 0, 1, 0,        // no ex style, one item
      0, 0, 0, 0, 50, 0, 20, 0,
      0, 0, 0, 0, 0x41, 0,     // no menu, no class, title "A"
      0, 0, 0, 0,              // the title's end, padding to the item
      0x00, 0x00, 0x00, 0x50,  // WS_CHILD | WS_VISIBLE
      0, 0, 0, 0, 1, 0, 2, 0, 10, 0, 10, 0, 9, 0,
      0xFF, 0xFF, 0x82, 0x00,  // Static
      0xFF, 0xFF, 0x20, 0x03,  // title: resource 800
      6, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  DialogTemplate d;
  std::string why;
  ASSERT_TRUE(ParseDialogTemplate(b.data(), b.size(), d, &why)) << why;
  EXPECT_FALSE(d.extended);
  EXPECT_EQ(d.title, u"A");
  ASSERT_EQ(d.items.size(), 1u);
  EXPECT_EQ(d.items[0].id, 9u);
  EXPECT_TRUE(d.items[0].title.isOrdinal);
  EXPECT_EQ(d.items[0].title.ordinal, 800);
  EXPECT_EQ(d.items[0].creationData, (std::vector<uint8_t>{6, 0, 0xAA, 0xBB, 0xCC, 0xDD}));
  // An item count the bytes cannot hold is refused before anything is read.
  b[8] = 0xFF;
  b[9] = 0xFF;
  EXPECT_FALSE(ParseDialogTemplate(b.data(), b.size(), d, &why));
  EXPECT_FALSE(ParseDialogTemplate(nullptr, 10, d));
}

}  // namespace
}  // namespace hlcs::test
