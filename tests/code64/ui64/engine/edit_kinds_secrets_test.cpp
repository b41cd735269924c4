// The boxes of the job and authentication secrets and of their confirmations show '*' for what is typed, also under
// a model whose items do not ask for it.
#include "engine/edit_kinds.h"

#include "page_fixture.h"

namespace hlcs::test {
namespace {

class SecretBoxesWithoutItems : public PageTest {};

TEST_F(SecretBoxesWithoutItems, AreMaskedWhateverTheModelSays) {
  // A model without items for these boxes (its dialogs from the sample's resource library): only their settings
  // bind them.
  const std::string model = ReadHostFile(SourceDir() + "/tests/fixtures/models/sheet_bindings.dat") +
                            "*UIResDLLName: \"HLCSRSXX.DLL\"\n";
  ASSERT_NO_FATAL_FAILURE(UseModelFile("bindings.dat", model));
  ui::BindPageTables(s_, nullptr);
  struct Case {
    int page, control;
  } const cases[] = {
      {4005, 2527},  // the job password typed again
      {4019, 2988},  // the network key
      {4020, 2996},  // the authentication password typed again
      {4021, 2999},  // the network key typed again
      {4022, 3006},  // the authentication password
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.control);
    ASSERT_NO_FATAL_FAILURE(Open(c.page));
    ASSERT_NE(Control(c.control)->setting, nullptr);
    EXPECT_EQ(Control(c.control)->optionNode, nullptr);
    EXPECT_EQ(SendMessageW(Window(c.control), EM_GETPASSWORDCHAR, 0, 0), u'*');
    Page()->window = nullptr;
    DestroyWindow(sheet_);
    sheet_ = page_ = nullptr;
  }
}

}  // namespace
}  // namespace hlcs::test
