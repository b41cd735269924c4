// The plug-in registry: plug-ins of a category from the registry and the plug-in INI, in one list.
#include <gtest/gtest.h>

#include <string>

#include "hlcs/platform_test.h"
#include "storage/plugins.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

using core::EnumPlugins;
using core::PluginList;

// EnumPlugins gets this directory as narrow text and finds HLCSPLUG.ini inside it, while the tests
// write that file through the wide path in kIni. Both constants must name the same directory.
constexpr char kDriverDir[] = "C:\\drv";
constexpr char16_t kIni[] = u"C:\\drv\\HLCSPLUG.ini";

// Fixture for listing the plug-ins of one category. Tests register them as registry keys, as
// sections of the INI, or both, then check the merged list that EnumPlugins returns and that the
// caller must free.
class PluginRegistry : public SysRootTest {
 protected:
  // The directory has to exist before the INI can be written into it.
  void SetUp() override { CreateDirectoryW(u"C:\\drv", nullptr); }
  // A registry plug-in of the filter category with the given values (an empty text leaves the value out).
  static void AddRegistryPlugin(const std::u16string& id, const std::u16string& name, const std::u16string& path,
                                DWORD forceRaw) {
    HKEY key = nullptr;
    std::u16string sub = u"Software\\TALVO\\HlcsPlugins\\iHLCSFilter\\" + id;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto text = [&](const char16_t* value, const std::u16string& t) {
      if (!t.empty())
        RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()), DWORD((t.size() + 1) * 2));
    };
    text(u"Name", name);
    text(u"InstallPath", path);
    // Written even when it is 0, unlike the texts, which are left out when empty.
    RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), sizeof forceRaw);
    RegCloseKey(key);
  }
  static void Ini(const char16_t* section, const char16_t* key, const std::u16string& value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value.c_str(), kIni));
  }
  // Frees the list at the end of the scope, also when an ASSERT leaves the test early. A null list
  // is fine, as FreePluginList accepts it.
  struct Freed {
    PluginList* list;
    ~Freed() { core::FreePluginList(list); }
  };
};

TEST_F(PluginRegistry, NothingRegisteredGivesNoList) {
  EXPECT_EQ(EnumPlugins(core::kFilterPluginCategory, kDriverDir), nullptr);
  EXPECT_EQ(EnumPlugins(nullptr, kDriverDir), nullptr);
  EXPECT_EQ(core::FreePluginList(nullptr), 1);
  EXPECT_EQ(core::FreeNameList(nullptr), 1);
}

TEST_F(PluginRegistry, RegistryPluginsComeFirstAndTheIniAddsThoseItDoesNotList) {
  AddRegistryPlugin(u"Alpha", u"First filter", u"C:\\Program Files\\alpha.dll", 1);
  // Count 4 covers PluginID0 to PluginID3, of which only index 2 adds an entry. A missing key is
  // skipped here and does not end the walk, so the list holds Alpha and beta.
  Ini(u"iHLCSFilter", u"Count", u"4");
  Ini(u"iHLCSFilter", u"PluginID0", u"ALPHA");  // the registry's, in other case: listed once
  Ini(u"iHLCSFilter", u"PluginID2", u"beta");   // the key for 1 is missing
  Ini(u"iHLCSFilter", u"PluginID3", std::u16string(251, u'x'));  // too long: passed over
  Ini(u"beta", u"Name", u"Second");
  Ini(u"beta", u"InstallPath", u"plug\\ui.dll");
  Ini(u"beta", u"PerPrinter", u"1");
  Freed f{EnumPlugins(core::kFilterPluginCategory, kDriverDir)};
  ASSERT_NE(f.list, nullptr);
  ASSERT_EQ(f.list->count, 2u);
  const core::PluginRecord& a = *f.list->records[0];
  EXPECT_STREQ(a.id, "Alpha");
  EXPECT_STREQ(a.name, "First filter");
  EXPECT_STREQ(a.installPath, "C:\\Program Files\\alpha.dll");
  EXPECT_EQ(a.forceRaw, 1);
  // No PerPrinter value was written for Alpha, and a missing one reads as 0.
  EXPECT_EQ(a.perPrinter, 0);
  const core::PluginRecord& b = *f.list->records[1];
  EXPECT_STREQ(b.id, "beta");
  EXPECT_STREQ(b.name, "Second");
  EXPECT_STREQ(b.installPath, "C:\\drv\\plug\\ui.dll");
  EXPECT_EQ(b.forceRaw, 0);
  EXPECT_EQ(b.perPrinter, 1);
  // Another category sees none of them.
  EXPECT_EQ(EnumPlugins("UIControl", kDriverDir), nullptr);
}

TEST_F(PluginRegistry, AnIniInstallPathOutsideTheDriverDirectoryIsNone) {
  Ini(u"iHLCSFilter", u"Count", u"4");
  // The third path starts below the driver directory but climbs out again: sub, back to C:\drv,
  // then up to C:\.
  const char16_t* paths[] = {u"..\\evil.dll", u"C:\\evil.dll", u"sub\\..\\..\\evil.dll", u"\\\\host\\x.dll"};
  for (int i = 0; i < 4; ++i) {
    const std::u16string id = u"p" + std::u16string(1, char16_t(u'0' + i));
    Ini(u"iHLCSFilter", (u"PluginID" + std::u16string(1, char16_t(u'0' + i))).c_str(), id);
    Ini(id.c_str(), u"InstallPath", paths[i]);
  }
  Freed f{EnumPlugins(core::kFilterPluginCategory, kDriverDir)};
  ASSERT_NE(f.list, nullptr);
  ASSERT_EQ(f.list->count, 4u);
  // The plug-ins stay listed, all four of them; only their path is dropped to null.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f.list->records[i]->installPath, nullptr) << i;
}

TEST_F(PluginRegistry, OverlongTextsAreLeftOutAndMissingValuesAreNone) {
  // The 300-character name must come back as null, not cut short. The empty path is never written,
  // so it tests the missing value.
  AddRegistryPlugin(u"Gamma", std::u16string(300, u'n'), u"", 0);
  Freed f{EnumPlugins(core::kFilterPluginCategory, kDriverDir)};
  ASSERT_NE(f.list, nullptr);
  ASSERT_EQ(f.list->count, 1u);
  EXPECT_EQ(f.list->records[0]->name, nullptr);
  EXPECT_EQ(f.list->records[0]->installPath, nullptr);
}

TEST_F(PluginRegistry, MemoryRunningOutGivesNoListAndLeaksNothing) {
  AddRegistryPlugin(u"Alpha", u"A", u"C:\\a.dll", 0);
  Ini(u"iHLCSFilter", u"Count", u"1");
  Ini(u"iHLCSFilter", u"PluginID0", u"beta");
  Ini(u"beta", u"InstallPath", u"b.dll");
  bool sawFailure = false;
  // Each round lets that many allocations succeed and then refuses one, which moves the failure
  // step by step through the enumeration. Registration is done before the loop, so it is not
  // affected.
  for (unsigned after = 0; after < 16; ++after) {
    HlcsFailAllocations(after, 1);
    Freed f{EnumPlugins(core::kFilterPluginCategory, kDriverDir)};
    // The count is taken before the failure setting is switched off for the checks that follow.
    unsigned refused = HlcsRefusedAllocations();
    HlcsFailAllocations(0, 0);
    if (refused) {
      // A refused block of the list gives none; a read refused on the way leaves its plug-in out.
      sawFailure = true;
      EXPECT_TRUE(f.list == nullptr || f.list->count < 2) << after;
    } else {
      // Rounds whose failure point lies beyond the last allocation must give the full list of
      // Alpha and beta.
      ASSERT_NE(f.list, nullptr);
      EXPECT_EQ(f.list->count, 2u);
    }
  }
  // Without this the test could pass with no allocation ever refused.
  EXPECT_TRUE(sawFailure);
}

}  // namespace
}  // namespace hlcs::test
