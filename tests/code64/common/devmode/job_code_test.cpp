// The job-code bridge against the job-code stand-in: the modes, item selection by mask, cutting, the
// language id, failures of the library at each step, and the session-less read of one item.
#include <gtest/gtest.h>

#include <string>

#include "devmode/job_code.h"
#include "jobcode_abi.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "standin_test/jobcode.h"

namespace hlcs::test {
namespace {

using namespace core;
using standin::test::JobCodeItemAnswer;
using standin::test::JobCodeScript;
using standin::test::ScriptJobCode;
using standin::test::Utf16Bytes;

class JobCode : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // The base SetUp has to run first, because the session is built on its printer handle.
    s_ = FullSession(printer_);
    ASSERT_NE(s_, nullptr);
  }
  std::u16string Text(uint32_t id) {
    char16_t buffer[300] = {};
    ReadSettingString(s_, FindSettingById(s_, id), buffer);
    return buffer;
  }
  void SetText(uint32_t id, const char16_t* text) { WriteSettingString(s_, FindSettingById(s_, id), text); }
  // Fills every credential setting and stores them all in the library.
  void StoreAll() {
    SetText(Setting::pdmUserCode, u"1234");
    SetText(Setting::pdmOwnerName, u"Owner");
    SetText(Setting::pdmDocumentName, u"Doc");
    SetText(Setting::wdmAuthenticationUserName, u"alice");
    SetSetting(s_, Setting::pdmTelLine, 12);
    // The settings above change only the session; this request carries them into the library. Zero
    // means success.
    ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::WriteOnce, kJobCodeAllItems), 0u);
  }
  // One item as the library holds it, read without a session.
  std::u16string Stored(uint32_t item) {
    char16_t buffer[200] = {};
    // A failed read becomes "(none)", which keeps it distinct from an item stored as empty text.
    // The size passed is in bytes, not characters.
    return QueryJobCodeItemForPrinter(printer_, item, kJobCodeKindText, buffer, sizeof buffer) ? buffer : u"(none)";
  }

  SettingsSession* s_ = nullptr;
};

TEST_F(JobCode, TheMaskSelectsTheItemsReadAndTheFaxLineIsANumber) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  EXPECT_EQ(Stored(kJobCodeItemFaxLine), u"12");
  // StoreAll sets no driver name, so the write supplies this item by itself.
  EXPECT_EQ(Stored(kJobCodeItemDriverName), u"HLCS");
  // The session's values are emptied, so whatever appears after the read must have come from the
  // library.
  SetText(Setting::pdmUserCode, u"");
  SetText(Setting::pdmOwnerName, u"");
  SetSetting(s_, Setting::pdmTelLine, 0);
  // Both are raised beforehand to make it visible that a read puts them back to 0.
  SetSetting(s_, Setting::pdmUserCodeGet, 1);
  SetSetting(s_, Setting::pdmUserCodeDLL, 1);
  // 0x0041 is 0x0001 for the user code plus 0x0040 for the fax line. The owner name has bit
  // 0x0002, which is not set.
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::ReadOnce, 0x0041), 0u);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"1234");
  EXPECT_EQ(GetSetting(s_, Setting::pdmTelLine), 12u);
  EXPECT_EQ(Text(Setting::pdmOwnerName), u"");  // not in the mask
  EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeGet), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmUserCodeDLL), 0u);
}

TEST_F(JobCode, ReadsAndWritesNeedAnOpenHandleAndTheCloseModesRelease) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  SetText(Setting::pdmUserCode, u"9");
  // The request returns 0 although nothing was read, so the return value alone does not tell
  // whether a setting was refreshed.
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Read, kJobCodeAllItems), 0u);  // nothing open
  EXPECT_EQ(Text(Setting::pdmUserCode), u"9");
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::Open, 0), 0u);
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Read, 0x0001), 0u);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"1234");
  SetText(Setting::pdmUserCode, u"5678");
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Write, 0x0001), 0u);
  // Clearing empties the settings and the library's items; the fax line takes its model default.
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Clear, 0x0042), 0u);
  EXPECT_EQ(Text(Setting::pdmOwnerName), u"");
  EXPECT_EQ(GetSetting(s_, Setting::pdmTelLine), 0u);
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Close, 0), 0u);
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"5678");
  EXPECT_EQ(Stored(kJobCodeItemOwnerName), u"(none)");
  // A cleared text item is gone, but the cleared fax line is stored as the text "0".
  EXPECT_EQ(Stored(kJobCodeItemFaxLine), u"0");
  // Every open mode leaves the session able to open again; the reading mode reads every item.
  SetText(Setting::wdmAuthenticationUserName, u"");
  // The mask is 0 and the user name still comes back, so this mode does not use the mask to choose
  // what it reads.
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::OpenRead, 0), 0u);
  EXPECT_EQ(Text(Setting::wdmAuthenticationUserName), u"alice");
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::CloseAlt, 0), 0u);
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Nothing, 0), 0u);
  // A known item without a handle gives 0, the same as success. The unknown-item code is checked
  // below with a handle open.
  EXPECT_EQ(ReadJobCodeItem(s_, kJobCodeItemUserCode), 0u);  // no handle
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::Open, 0), 0u);
  EXPECT_EQ(ReadJobCodeItem(s_, 12), kJobCodeUnknownItem);
  EXPECT_EQ(ReadJobCodeItem(s_, kJobCodeItemDriverName), kJobCodeUnknownItem);  // written only
  EXPECT_EQ(WriteJobCodeItem(s_, 259, JobCodeMode::Write), kJobCodeUnknownItem);
  // The session's end closes what it holds open.
}

TEST_F(JobCode, TheLanguageIdIsAFourByteValue) {
  SetSetting(s_, Setting::pdmLanguageID, 16);  // "cs": primary 0x04, sub-language 2
  // Bit 0x0400 selects the language id alone.
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::WriteOnce, 0x0400), 0u);
  DWORD id = 0;
  ASSERT_EQ(QueryJobCodeItemForPrinter(printer_, kJobCodeItemLanguageId, kJobCodeKindDword, &id, sizeof id), 1);
  // The setting's own number 16 is stored as a Windows language id, with the sub-language above
  // the ten primary bits: 2 << 10 is 2048, plus 4 gives 2052 (0x0804).
  EXPECT_EQ(id, (2u << 10) | 0x04u);
}

TEST_F(JobCode, LongAndBrokenValuesAreCutAndTerminated) {
  // Each row is one library answer for the user code, which holds 8 characters. Longer text is cut
  // to "12345678", even when the reported size is the odd 23. An absurd size, an empty value or
  // cleared flags leave the setting at "keep".
  struct Case {
    const char* name;
    JobCodeItemAnswer answer;
    std::u16string expect;
  } cases[] = {
      {"longer than the buffer", {.bytes = Utf16Bytes(u"12345678901234567890")}, u"12345678"},
      {"without a terminator", {.bytes = Utf16Bytes(u"4321", false)}, u"4321"},
      {"needed far beyond", {.bytes = Utf16Bytes(u"77"), .needed = 0x7fffffffu}, u"keep"},
      {"odd needed size", {.bytes = Utf16Bytes(u"123456789abc"), .needed = 23}, u"12345678"},
      {"an empty value", {.bytes = Utf16Bytes(u"")}, u"keep"},
      {"no value", {.flags = 0, .bytes = Utf16Bytes(u"55")}, u"keep"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ScriptJobCode({.items = {{kJobCodeItemUserCode, c.answer}}}));
    // The marker is set again for each row, so an untouched setting can be told from one filled by
    // an earlier row.
    SetText(Setting::pdmUserCode, u"keep");
    EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::ReadOnce, 0x0001), 0u) << c.name;
    EXPECT_EQ(Text(Setting::pdmUserCode), c.expect) << c.name;
    // Four characters are fewer than the longer answers need. Filling them with x means that a
    // zero in the last place must have been written by the call, for example "123" and a
    // terminator from "12345678901234567890".
    char16_t small[4];
    std::fill(std::begin(small), std::end(small), u'x');
    if (QueryJobCodeItemForPrinter(printer_, kJobCodeItemUserCode, kJobCodeKindText, small, sizeof small)) {
      EXPECT_EQ(small[3], 0) << c.name;  // never past the caller's buffer, always terminated
    }
  }
}

TEST_F(JobCode, FailuresOfTheLibraryAreAnsweredAndReleaseWhatWasOpened) {
  // The library holds "1234" beforehand, so a setting that still says "keep" shows that the failed
  // request delivered nothing.
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  // An expect of 0 does not mean success here: it stands for a failure whose exact code is left
  // open.
  struct Case {
    const char* name;
    JobCodeScript script;
    uint32_t expect;
  } cases[] = {
      {"load refused", {.refuseLoad = true}, ERROR_DLL_INIT_FAILED},
      {"version refused", {.versions = std::vector<WORD>{}}, 0},
      {"interface error", {.errors = {{"JCGetInterface", 1234}}}, 1234},
      {"open fails", {.errors = {{"JobCodeOpen", 5}}}, 5},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ScriptJobCode(c.script));
    SetText(Setting::pdmUserCode, u"keep");
    uint32_t rc = DoJobCodeRequest(s_, JobCodeMode::ReadOnce, kJobCodeAllItems);
    if (c.expect) EXPECT_EQ(rc, c.expect) << c.name;
    else EXPECT_NE(rc, 0u) << c.name;
    EXPECT_EQ(Text(Setting::pdmUserCode), u"keep") << c.name;
    EXPECT_NE(DoJobCodeRequest(s_, JobCodeMode::Open, 0), 0u) << c.name;
    // Close returns 0 even though the Open before it failed, so callers may close without tracking
    // whether the open worked.
    EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::Close, 0), 0u) << c.name;
    char16_t buffer[9] = {};
    EXPECT_EQ(QueryJobCodeItemForPrinter(printer_, kJobCodeItemUserCode, kJobCodeKindText, buffer, sizeof buffer), 0)
        << c.name;
  }
  // A read or write that fails leaves the setting and the other items alone.
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeGetItem:1", 31}, {"JobCodeSetItem:2", 31}}}));
  SetText(Setting::pdmUserCode, u"keep");
  SetText(Setting::pdmOwnerName, u"New");
  // The request reports 0 although the user code could not be read, so a failure of a single item
  // does not show in the result.
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::ReadOnce, 0x0021), 0u);
  EXPECT_EQ(Text(Setting::pdmUserCode), u"keep");
  EXPECT_EQ(DoJobCodeRequest(s_, JobCodeMode::WriteOnce, 0x0003), 0u);
  // The script must go first, or its error on reading item 1 would turn the stored user code into
  // "(none)" below.
  ASSERT_TRUE(standin::test::ClearJobCodeScript());
  EXPECT_EQ(Stored(kJobCodeItemOwnerName), u"Owner");
  EXPECT_EQ(Stored(kJobCodeItemUserCode), u"keep");
}

TEST_F(JobCode, AttributeNineTellsWhetherTheAuthenticationItemsMayBeWritten) {
  ASSERT_TRUE(ScriptJobCode({.attribute9 = kJobCodeLockAuthUserName}));
  EXPECT_EQ(GetJobCodeItemAttributes(s_), 0u);  // nothing open
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::Open, 0), 0u);
  EXPECT_EQ(GetJobCodeItemAttributes(s_), kJobCodeLockAuthUserName);
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::Close, 0), 0u);
  ASSERT_TRUE(ScriptJobCode({.errors = {{"JobCodeGetAttribute", 5}}}));
  ASSERT_EQ(DoJobCodeRequest(s_, JobCodeMode::Open, 0), 0u);
  // A failed attribute query also answers 0, so callers can't tell it from an item that carries no
  // lock.
  EXPECT_EQ(GetJobCodeItemAttributes(s_), 0u);
}

TEST_F(JobCode, TheSessionlessReadTakesTheCallersBufferSize) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  // Sizes are in bytes and include the terminator: (8 + 1) * 2 = 18 for the user code, (16 + 1) *
  // 2 = 34 for the owner name and (64 + 1) * 2 = 130 for the fax number.
  EXPECT_EQ(QueryJobCodeItemBytes(kJobCodeItemUserCode), 18u);
  EXPECT_EQ(QueryJobCodeItemBytes(kJobCodeItemOwnerName), 34u);
  EXPECT_EQ(QueryJobCodeItemBytes(kJobCodeItemFaxNumber), 130u);
  EXPECT_EQ(QueryJobCodeItemBytes(kJobCodeItemAuthUserName), 2u);
  char16_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'x');
  // 6 bytes are three characters, so "Owner" is cut to "Ow" and a terminator. The x at index 3
  // shows that nothing was written beyond the size given.
  ASSERT_EQ(QueryJobCodeItemForPrinter(printer_, kJobCodeItemOwnerName, kJobCodeKindText, buffer, 6), 1);
  EXPECT_EQ(std::u16string(buffer), u"Ow");
  EXPECT_EQ(buffer[3], u'x');
  EXPECT_EQ(QueryJobCodeItemForPrinter(printer_, kJobCodeItemStoredPassword, kJobCodeKindText, buffer, 16), 0);
  // One byte can't hold even a terminator, so the read is refused.
  EXPECT_EQ(QueryJobCodeItemForPrinter(printer_, kJobCodeItemUserCode, kJobCodeKindText, buffer, 1), 0);
}

}  // namespace
}  // namespace hlcs::test
