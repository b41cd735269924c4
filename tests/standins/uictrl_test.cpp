// The control plug-in stand-in: each copy answers its own script, through the table of version 256.
#include <string>

#include "standin_fixture.h"
#include "standin_test/call_log.h"
#include "standin_test/uictrl.h"
#include "uictrl_abi.h"

namespace hlcs::test {
namespace {

using namespace hlcs::standin::test;

// Drives the control plug-in through its exported calls and the table they hand out. Ask makes one
// whole round on a plug-in file and folds the outcome into a short text, so a test sets a script
// and compares one string. Scripts are set by file name, which lets two copies of the module
// answer differently. The last test also calls the table directly, with arguments Ask does not
// pass.
class UiControlPluginTest : public StandinTest {
 protected:
  // Asks a plug-in for both items as the driver does; "" when a step fails, else "copy,watermark".
  static std::string Ask(const std::u16string& path) {
    Module lib(path);
    if (!lib) return "no module";
    auto get = lib.Entry<PFN_UICTRLGetInterface>(kUiCtrlGetInterfaceExport);
    auto dispose = lib.Entry<PFN_UICTRLDisposeInterface>(kUiCtrlDisposeInterfaceExport);
    const UiCtrlTable* table = nullptr;
    if (!get || !dispose || !get(kUiCtrlInterfaceVersion, &table) || !table) return "no table";
    // Each step that fails has its own text, so a failed comparison shows how far the round came;
    // this one stays when the open is refused.
    std::string answer = "no session";
    HANDLE printer = nullptr;
    std::u16string name = u"Office";
    OpenPrinterW(name.data(), &printer, nullptr);
    UICTRL_HANDLE h = nullptr;
    if (table->UiCtrlOpen(printer, &h) && h) {
      // Both start at 7, a value no test expects, so a query that succeeds without writing its
      // answer shows up as 7 and not as a plausible 0.
      DWORD copy = 7, mark = 7;
      answer = table->UiCtrlQuery(h, kUiCtrlItemCopyGuard, &copy) ? std::to_string(copy) : "-";
      answer += table->UiCtrlQuery(h, kUiCtrlItemWaterMark, &mark) ? "," + std::to_string(mark) : ",-";
      table->UiCtrlClose(h);
    }
    ClosePrinter(printer);
    // The table goes back while the module is still loaded; lib frees it only when the function
    // returns.
    dispose(table);
    return answer;
  }
  static std::u16string Installed() { return std::u16string(kDriverDir) + kUiControlPluginFile; }
};

TEST_F(UiControlPluginTest, EachCopyAnswersItsOwnScript) {
  const std::u16string second = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\plug\\mark.dll";
  ASSERT_TRUE(CopyUiControlPlugin(second));
  ASSERT_TRUE(ScriptUiControlPlugin(kUiControlPluginFile, {.copyGuard = true}));
  ASSERT_TRUE(ScriptUiControlPlugin(u"mark.dll", {.waterMark = true}));
  ASSERT_TRUE(StartCallLog(kUiControlLibrary));
  EXPECT_EQ("1,0", Ask(Installed()));
  EXPECT_EQ("0,1", Ask(second));
  EXPECT_EQ((std::vector<std::string>{"mark.dll UiCtrlQuery 1 value=0 -> ok", "mark.dll UiCtrlQuery 2 value=1 -> ok"}),
            CallLogLines(kUiControlLibrary, "mark.dll UiCtrlQuery"));
  // One round of Ask makes six calls into a plug-in: get the interface, open, two queries, close
  // and dispose.
  EXPECT_EQ(6u, CallLogLines(kUiControlLibrary, "UICtrlPlugin.dll").size());
}

TEST_F(UiControlPluginTest, WithoutAScriptItTakesOverNothing) { EXPECT_EQ("0,0", Ask(Installed())); }

TEST_F(UiControlPluginTest, ScriptedFailuresAndBadCalls) {
  ASSERT_TRUE(ScriptUiControlPlugin(kUiControlPluginFile, {.copyGuard = true, .errors = {{"Query:1", 5}}}));
  EXPECT_EQ("-,0", Ask(Installed()));
  ASSERT_TRUE(ScriptUiControlPlugin(kUiControlPluginFile, {.copyGuard = true, .errors = {{"Open", 5}}}));
  EXPECT_EQ("no session", Ask(Installed()));
  ASSERT_TRUE(ScriptUiControlPlugin(kUiControlPluginFile, {.errors = {{"GetInterface", 5}}}));
  EXPECT_EQ("no table", Ask(Installed()));

  Module lib(Installed());
  auto get = lib.Entry<PFN_UICTRLGetInterface>(kUiCtrlGetInterfaceExport);
  const UiCtrlTable* table = nullptr;
  // The script that fails GetInterface is still set here, yet the error expected is the one for an
  // unknown version, so the version is judged before the script.
  EXPECT_FALSE(get(255, &table));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  ASSERT_TRUE(ScriptUiControlPlugin(kUiControlPluginFile, {}));
  ASSERT_TRUE(get(kUiCtrlInterfaceVersion, &table));
  EXPECT_EQ(nullptr, table->reserved0);
  UICTRL_HANDLE h = nullptr;
  DWORD value = 0;
  EXPECT_FALSE(table->UiCtrlOpen(nullptr, &h));
  EXPECT_FALSE(table->UiCtrlQuery(reinterpret_cast<UICTRL_HANDLE>(8), kUiCtrlItemCopyGuard, &value));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  ASSERT_TRUE(table->UiCtrlOpen(reinterpret_cast<HANDLE>(1), &h));
  EXPECT_FALSE(table->UiCtrlQuery(h, 3, &value));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_TRUE(table->UiCtrlClose(h));
  // The first close ended the session, so the same handle is refused the second time.
  EXPECT_FALSE(table->UiCtrlClose(h));
  EXPECT_TRUE(lib.Entry<PFN_UICTRLDisposeInterface>(kUiCtrlDisposeInterfaceExport)(table));
}

}  // namespace
}  // namespace hlcs::test
