// The boxes of the job and authentication secrets and of their confirmations show '*' for what is typed, also under
// a model whose items do not ask for it.
#include "engine/edit_kinds.h"

#include "page_fixture.h"

namespace hlcs::test {
namespace {

class SecretBoxesWithoutItems : public PageTest {};

TEST_F(SecretBoxesWithoutItems, AreMaskedWhateverTheModelSays) {
  // A model without items for these boxes (its dialogs from the sample's resource library): only their settings
  // bind them, and the secret-box table names the one its feature frees from its setting.
  const std::string model = ReadHostFile(SourceDir() + "/tests/fixtures/models/sheet_bindings.dat") +
                            "*UIResDLLName: \"HLCSRSXX.DLL\"\n";
  ASSERT_NO_FATAL_FAILURE(UseModelFile("bindings.dat", model));
  ui::BindPageTables(s_, nullptr);
  struct Case {
    int page, control;
    bool bound;  // the box stays bound to its setting (the job password's confirmation is freed from its own)
  } const cases[] = {
      {4005, 2527, false},  // the job password typed again
      {4019, 2988, true},   // the network key
      {4020, 2996, true},   // the authentication password typed again
      {4021, 2999, true},   // the network key typed again
      {4022, 3006, true},   // the authentication password
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.control);
    ASSERT_NO_FATAL_FAILURE(Open(c.page));
    ASSERT_EQ(Control(c.control)->setting != nullptr, c.bound);
    EXPECT_EQ(Control(c.control)->optionNode, nullptr);
    EXPECT_EQ(SendMessageW(Window(c.control), EM_GETPASSWORDCHAR, 0, 0), u'*');
    Page()->window = nullptr;
    DestroyWindow(sheet_);
    sheet_ = page_ = nullptr;
  }
}

}  // namespace
}  // namespace hlcs::test
