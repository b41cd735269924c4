// The merge's plug-in steps in a test build of the core with both built in (features 8 and 10): the
// authentication plug-in's tint block and the control plug-ins that take over copy guard.
#include <gtest/gtest.h>

#include <string>

#include "devmode/record_merge.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/features.h"
#include "standin_test/uictrl.h"
#include "storage/plugins.h"

namespace hlcs::test {
namespace {

using namespace core;

class MergePlugins : public PrinterTest {
 protected:
  static constexpr uint32_t kFlags = 0xc;  // a merge with both plug-in steps
  static void AddPlugin(const char16_t* category, const std::u16string& id, const std::u16string& path) {
    HKEY key = nullptr;
    const std::u16string sub = u"Software\\TALVO\\HlcsPlugins\\" + std::u16string(category) + u"\\" + id;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   DWORD((path.size() + 1) * 2));
    RegCloseKey(key);
  }
  void EnableAuthentication() {
    const uint32_t one = 1;
    const std::u16string id = u"com.talvo.hlcs.ombexui";
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginIDCount"), REG_BINARY,
                    reinterpret_cast<LPBYTE>(const_cast<uint32_t*>(&one)), 4);
    SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PluginID0"), REG_BINARY,
                    reinterpret_cast<LPBYTE>(const_cast<char16_t*>(id.c_str())), DWORD((id.size() + 1) * 2));
  }
};

TEST_F(MergePlugins, TheAuthenticationPluginAndControlPluginsShapeTheMergedSettings) {
  ASSERT_EQ(IsBuildFeature(BuildFeature::AuthenticationPlugins), 1);
  ASSERT_EQ(IsBuildFeature(BuildFeature::UiControlPlugins), 1);
  SettingsSession* s = FullSession(printer_);
  ASSERT_TRUE(s && s->record);
  // Enabled but not installed: no tint block.
  EnableAuthentication();
  ASSERT_EQ(MergeSettings(s, nullptr, 0, kFlags), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmFunc2SelectTintBlockUI), 0u);
  AddPlugin(u"OmbexUI", u"com.talvo.hlcs.ombexui", u"C:\\Auth\\auth.dll");
  SetSetting(s, Setting::pdmFuncSelectWaterMark, 1);
  ASSERT_EQ(MergeSettings(s, nullptr, 0, kFlags), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmFunc2SelectTintBlockUI), 1u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectCopyProtect), 1u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectWaterMark), 0u);
  // A control plug-in that provides copy guard takes it over after the authentication step.
  ASSERT_TRUE(standin::test::ScriptUiControlPlugin(standin::test::kUiControlPluginFile,
                                                   standin::test::UiControlPlugin{true, false}));
  AddPlugin(u"UIControl", u"guard", std::u16string(kDriverDir) + standin::test::kUiControlPluginFile);
  ASSERT_EQ(MergeSettings(s, nullptr, 0, kFlags), 1);
  EXPECT_EQ(GetSetting(s, Setting::pdmFunc2SelectUICtrlCopyGuard), 1u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectCopyProtect), 0u);
}

}  // namespace
}  // namespace hlcs::test
