// The plug-ins of a session's printer: the authentication plug-in enabled in printer data and its install path,
// the control plug-ins that take over copy guard and the watermark, and registry plug-ins seen by standard users.
#include <gtest/gtest.h>

#include <string>

#include "hlcs/security_test.h"
#include "standin_test/call_log.h"
#include "standin_test/uictrl.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "storage/plugins.h"

namespace hlcs::test {
namespace {

using namespace core;

// Fixture for plug-ins as an open session sees them. They are stored in two places: printer data
// holds a count and numbered IDs, while the machine registry holds one key per plug-in below its
// category. The helpers fill these stores, and each test then calls the core functions on s_,
// which SetUp opens over the fixture's printer.
class SessionPlugins : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    s_ = FullSession(printer_);
    ASSERT_TRUE(s_ && s_->record);
  }
  // An empty path still creates the key but leaves InstallPath out. A failed ASSERT here returns
  // from this helper only; the calling test runs on.
  static void AddPlugin(const char16_t* category, const std::u16string& id, const std::u16string& path) {
    HKEY key = nullptr;
    const std::u16string sub = u"Software\\TALVO\\HlcsPlugins\\" + std::u16string(category) + u"\\" + id;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (!path.empty())
      RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     DWORD((path.size() + 1) * 2));
    RegCloseKey(key);
  }
  // The index becomes a single character, so i must stay within 0 to 9. Without the terminator
  // exactly two bytes per character are stored: 130 characters give 260 bytes, while 200 with a
  // terminator give 402.
  void PrinterId(int i, const std::u16string& id, bool terminated = true) {
    const std::u16string name = u"PluginID" + std::u16string(1, char16_t(u'0' + i));
    SetPrinterDataW(printer_, const_cast<LPWSTR>(name.c_str()), REG_BINARY,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(id.c_str())), DWORD((id.size() + terminated) * 2));
  }
  void PrinterIdCount(uint32_t n) {
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"), REG_BINARY, reinterpret_cast<LPBYTE>(&n), 4);
  }
  SettingsSession* s_ = nullptr;
};

TEST_F(SessionPlugins, TheAuthenticationPluginIsEnabledByItsExactIdInPrinterData) {
  // With neither a count nor an ID stored, the answer is 0.
  EXPECT_EQ(IsPluginEnabledForPrinter(s_), 0);
  PrinterIdCount(5000000);  // far more than are stored: the walk ends at the first missing value
  PrinterId(0, u"COM.TALVO.HLCS.OMBEXUI");
  EXPECT_EQ(IsPluginEnabledForPrinter(s_), 0);
  // The upper-case ID at index 0 was no match but did not end the walk, so index 1 is reached.
  PrinterId(1, u"com.talvo.hlcs.ombexui");
  EXPECT_EQ(IsPluginEnabledForPrinter(s_), 1);
  // A value filling its 260 bytes without a terminator is read as far as it goes; a longer one ends the walk.
  PrinterId(0, std::u16string(130, u'x'), false);
  EXPECT_EQ(IsPluginEnabledForPrinter(s_), 1);
  // 402 bytes exceed the 260 that are read, so the walk stops at index 0 and never reaches the
  // matching ID still stored at index 1.
  PrinterId(0, std::u16string(200, u'x'));
  EXPECT_EQ(IsPluginEnabledForPrinter(s_), 0);
}

TEST_F(SessionPlugins, TheInstallPathIsCopiedOnlyWhenItFits) {
  char path[300] = {};
  EXPECT_EQ(GetPluginInstallPath(s_, path, sizeof path), 0);
  // The path has 8 + 200 + 4 = 212 characters, so it needs 213 bytes with its terminator: too many
  // for 100, few enough for 300. The mixed-case key is still found, unlike an ID in printer data,
  // which must match exactly.
  AddPlugin(u"OmbexUI", u"Com.Talvo.Hlcs.OmbexUI", u"C:\\Auth\\" + std::u16string(200, u'a') + u".dll");
  // A null buffer of size 0 only asks whether a path is registered.
  EXPECT_EQ(GetPluginInstallPath(s_, nullptr, 0), 1);
  EXPECT_EQ(GetPluginInstallPath(s_, path, 100), 0);
  EXPECT_STREQ(path, "");
  EXPECT_EQ(GetPluginInstallPath(s_, path, sizeof path), 1);
  EXPECT_EQ(std::string(path).size(), 212u);
}

TEST_F(SessionPlugins, RegistryPluginsAreSeenByStandardUsers) {
  AddPlugin(u"OmbexUI", u"com.talvo.hlcs.ombexui", u"C:\\Auth\\auth.dll");
  // The key is written before the switch, so only the lookup runs as the standard user.
  HlcsSetProcessUser("clerk", 0);
  EXPECT_EQ(GetPluginInstallPath(s_, nullptr, 0), 1);
  // Reached even when the check above fails, because EXPECT does not leave the test.
  HlcsSetProcessUser(nullptr, 1);
}

TEST_F(SessionPlugins, ControlPluginsTakeOverCopyGuardAndWatermark) {
  using standin::test::UiControlPlugin;
  // The copy under a second name can be scripted separately, and its calls are logged under its
  // own name.
  ASSERT_TRUE(standin::test::CopyUiControlPlugin(u"C:\\Plugins\\second.dll"));
  ASSERT_TRUE(standin::test::ScriptUiControlPlugin(standin::test::kUiControlPluginFile, UiControlPlugin{true, false}));
  ASSERT_TRUE(standin::test::ScriptUiControlPlugin(u"second.dll", UiControlPlugin{false, true}));
  AddPlugin(u"UIControl", u"a.first", std::u16string(kDriverDir) + standin::test::kUiControlPluginFile);
  AddPlugin(u"UIControl", u"b.second", u"C:\\Plugins\\second.dll");
  AddPlugin(u"UIControl", u"c.relative", u"..\\second.dll");     // not a full path: never loaded
  AddPlugin(u"UIControl", u"d.network", u"\\\\host\\share\\x.dll");  // nor a network path
  // Both of the driver's own settings start at 1, so the zeros expected below show that the
  // takeover cleared them.
  SetSetting(s_, Setting::pdmFuncSelectCopyProtect, 1);
  SetSetting(s_, Setting::pdmFuncSelectWaterMark, 1);
  standin::test::StartCallLog(standin::test::kUiControlLibrary);
  ApplyUiControlPlugins(s_);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFunc2SelectUICtrlCopyGuard), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFunc2SelectUICtrlWaterMark), 1u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectCopyProtect), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectWaterMark), 0u);
  // The first plug-in already took function 1, so the second is asked only about function 2, and
  // it is closed once.
  EXPECT_TRUE(standin::test::CallLogLines(standin::test::kUiControlLibrary, "second.dll UiCtrlQuery 1").empty());
  EXPECT_EQ(standin::test::CallLogLines(standin::test::kUiControlLibrary, "second.dll UiCtrlQuery 2").size(), 1u);
  EXPECT_EQ(standin::test::CallLogLines(standin::test::kUiControlLibrary, "second.dll UiCtrlClose").size(), 1u);
}

// With no plug-in registered, the driver's own watermark setting must survive the call unchanged.
TEST_F(SessionPlugins, WithoutControlPluginsNothingIsTakenOver) {
  SetSetting(s_, Setting::pdmFuncSelectWaterMark, 1);
  ApplyUiControlPlugins(s_);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFunc2SelectUICtrlCopyGuard), 0u);
  EXPECT_EQ(GetSetting(s_, Setting::pdmFuncSelectWaterMark), 1u);
}

// Needs no fixture, since only the text of the path is judged. "C:ui.dll" is refused because
// without a backslash after the colon it depends on the drive's current directory.
TEST(PluginPaths, OnlyFullLocalPathsAreLoadable) {
  const struct {
    const char* path;
    int loadable;
  } cases[] = {{"C:\\drv\\ui.dll", 1}, {"c:\\a\\b\\c.dll", 1}, {"C:\\drv\\..\\ui.dll", 0}, {"C:\\drv\\.\\ui.dll", 0},
               {"\\\\host\\share\\ui.dll", 0}, {"ui.dll", 0}, {"C:ui.dll", 0}, {"C:\\drv\\\\ui.dll", 0},
               {"C:\\drv\\ui.dll:stream", 0}, {"C:\\drv/ui.dll", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) EXPECT_EQ(IsLoadablePluginPath(c.path), c.loadable) << (c.path ? c.path : "none");
}

}  // namespace
}  // namespace hlcs::test
