// The print-notification stand-in: per-printer answers from its script, failures and a removed library.
#include <string>

#include "notification_abi.h"
#include "standin_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/notification.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

class NotificationLibrary : public StandinTest {
 protected:
  static std::u16string Path() { return std::u16string(kSystemDir) + kPrintNotificationLibraryFile; }
};

// Looks both exports up by name. The pointers lead into the loaded library, so the Module passed
// in must outlive this object and is declared before it.
struct Calls {
  explicit Calls(const Module& m)
      : capability(m.Entry<PFN_TMGetPrintNotificationCapability>(kPrintNotificationCapabilityExport)),
        value(m.Entry<PFN_TMGetPrintNotificationValue>(kPrintNotificationValueExport)) {}
  PFN_TMGetPrintNotificationCapability capability;
  PFN_TMGetPrintNotificationValue value;
};

TEST_F(NotificationLibrary, AnswersEachScriptedPrinterAndRefusesOthers) {
  ASSERT_TRUE(ScriptNotificationPrinter(u"Office", {.capability = kPrintNotificationJobComplete |
                                                                   kPrintNotificationJobError,
                                                    .value = kPrintNotificationJobError}));
  ASSERT_TRUE(StartCallLog(kNotificationLibrary));
  Module lib(Path());
  ASSERT_TRUE(lib) << GetLastError();
  Calls call(lib);
  ASSERT_TRUE(call.capability && call.value);

  DWORD flags = 99;
  EXPECT_EQ(0u, call.capability("Office", &flags));
  // The two scripted bits together make 3, while the value call answers with the error bit alone,
  // so mixing up the two exports would show.
  EXPECT_EQ(3u, flags);
  EXPECT_EQ(0u, call.value("OFFICE", &flags));  // printer names ignore case
  EXPECT_EQ(kPrintNotificationJobError, flags);

  // Set back to 99, which no answer here uses, so the 0 below proves that a refused call clears
  // the flags.
  flags = 99;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), call.capability("Elsewhere", &flags));
  EXPECT_EQ(0u, flags);
  // The library stays loaded while its script changes: the next call already fails to find Office.
  ASSERT_TRUE(ForgetNotificationPrinter(u"Office"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), call.value("Office", &flags));

  // A log line holds the export, the printer name as the caller spelled it, and the result in
  // decimal; 1801 is ERROR_INVALID_PRINTER_NAME.
  EXPECT_EQ((std::vector<std::string>{"TMGetPrintNotificationCapability Office -> 0",
                                      "TMGetPrintNotificationValue OFFICE -> 0",
                                      "TMGetPrintNotificationCapability Elsewhere -> 1801",
                                      "TMGetPrintNotificationValue Office -> 1801"}),
            CallLog(kNotificationLibrary));
}

TEST_F(NotificationLibrary, ScriptedFailuresAnswerTheirCodeWithEmptyFlags) {
  // The two errors are independent: 5 replaces the capability 3 and empties the flags, while the
  // value call still answers 3.
  ASSERT_TRUE(ScriptNotificationPrinter(u"Office", {.capability = 3, .value = 3, .capabilityError = 5}));
  Module lib(Path());
  Calls call(lib);
  DWORD flags = 99;
  EXPECT_EQ(5u, call.capability("Office", &flags));
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(0u, call.value("Office", &flags));
  EXPECT_EQ(3u, flags);
  // Scripting Office again replaces its entry. The flags hold 3 from the call before, so the 0
  // below shows that the failure cleared them.
  ASSERT_TRUE(ScriptNotificationPrinter(u"Office", {.capability = 3, .valueError = 31}));
  EXPECT_EQ(31u, call.value("Office", &flags));
  EXPECT_EQ(0u, flags);
}

TEST_F(NotificationLibrary, NamesAreAnsiTextOfBoundedLength) {
  // The script takes UTF-16 and the export takes bytes: U+00FC must match the single byte 0xFC.
  ASSERT_TRUE(ScriptNotificationPrinter(u"B\u00fcro 2", {.capability = 1}));
  Module lib(Path());
  Calls call(lib);
  DWORD flags = 0;
  EXPECT_EQ(0u, call.capability("B\xfcro 2", &flags));  // code page 1252
  EXPECT_EQ(1u, flags);

  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), call.capability("Office", nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), call.capability(nullptr, &flags));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), call.value("", &flags));
  // The limit falls between these two: 259 characters still reach the printer lookup and fail
  // there as unknown, 260 are refused for their length.
  std::string longest(259, 'a'), tooLong(260, 'a');
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME), call.value(longest.c_str(), &flags));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), call.value(tooLong.c_str(), &flags));
}

TEST_F(NotificationLibrary, ARemovedLibraryDoesNotLoad) {
  ASSERT_TRUE(RemoveSystemLibrary(kPrintNotificationLibraryFile));
  Module lib(Path());
  EXPECT_FALSE(lib);
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

}  // namespace
}  // namespace hlcs::test
