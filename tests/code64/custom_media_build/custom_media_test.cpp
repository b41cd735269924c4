// Custom media in a test build of the core with build features 11 and 12 on: the slots load, save and reset
// through the stored settings, and settings files carry them and never name a printer's custom medium.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devmode/stored_settings.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/features.h"
#include "record/value_codes.h"
#include "record/value_tables.h"
#include "storage/custom_media.h"
#include "storage/identity.h"
#include "storage/setting_fields.h"
#include "storage/settings_files.h"

namespace hlcs::test {
namespace {

using namespace core;

constexpr char16_t kFile[] = u"C:\\s.rst";

class CustomMediaBuild : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the data folder, as the first set-up of the printer makes it
    std::u16string ini = GetUserIniPath(Session(printer_));
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  }
  // A mode-0 session whose model has the custom-media feature (modelFeature) or not.
  SettingsSession* Open(bool modelFeature = true) {
    auto* s = FullSession(printer_);
    if (!s) return nullptr;
    if (modelFeature) s->work->modelFeatureMask |= kModelFeatureCustomMedia;
    SetSetting(s, Setting::wdmCustomMediaMaxNum, kCustomMediaSlots);
    return s;
  }
  static const CustomMediaRow& Slot(int i) { return GetCustomMediaTable()[i]; }
  static std::u16string Name(SettingsSession* s, int i) {
    char16_t text[300] = {};
    ReadSettingString(s, FindSettingById(s, Slot(i).nameId), text);
    return text;
  }
  static void SetName(SettingsSession* s, int i, const char16_t* name) {
    WriteSettingString(s, FindSettingById(s, Slot(i).nameId), name);
  }
  std::string FileText() { return ReadHostFile(root_.Host("c/s.rst")); }
  // The value of a key of the file, "<none>" when the file lacks it.
  std::string FileValue(SettingsSession* s, uint32_t id) {
    const std::string text = FileText(), key = "\n" + U8(GetSettingName(s, id)) + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "<none>";
    const size_t from = at + key.size();
    return text.substr(from, text.find('\r', from) - from);
  }
  DWORD StoredBytes(const char16_t* name) {
    uint8_t bytes[16] = {};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, bytes, sizeof bytes, &needed);
    return needed;
  }
};

TEST(CustomMediaFeatures, ThisTestBuildHasTheCustomMediaFeaturesBesideTheDeliveredOnes) {
  struct Case { int feature, on; } cases[] = {{11, 1}, {12, 1}, {7, 1}, {23, 1}, {37, 1}, {1, 0}, {8, 0}, {10, 0}};
  for (const auto& c : cases) EXPECT_EQ(IsBuildFeature(c.feature), c.on) << c.feature;
}

TEST_F(CustomMediaBuild, TheStoredSettingsResetSaveAndLoadTheSlots) {
  SettingsSession* a = Open();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(IsCustomMediaEnabled(a), 1);
  const int block = static_cast<int>(FindSettingById(a, Setting::wdmCustomMediaDataNum)->Block());

  // Nothing stored yet: a load resets every slot.
  SetName(a, 0, u"Stale");
  SetSetting(a, Slot(0).quotaId, 9);
  SetSetting(a, Setting::wdmCustomMediaDataNum, 0);
  LoadStoredSettingsOfKind(a, printer_, kStoredAllBlocks, 0);
  EXPECT_EQ(Name(a, 0), u"");
  EXPECT_EQ(GetSetting(a, Slot(0).quotaId), 1u);
  EXPECT_EQ(GetSetting(a, Setting::wdmCustomMediaDataNum), static_cast<uint64_t>(kCustomMediaSlots));

  // Saved as one block of records under the printer-level save, and loaded by another session.
  SetName(a, 0, u"Karton");
  SetSetting(a, Slot(0).quotaId, 7);
  SetSetting(a, Slot(0).charsetId, 128);
  SetName(a, 15, u"Folie");
  ASSERT_EQ(SaveStoredSettings(a, printer_, block, kSavePrinterLevel), 1);
  EXPECT_EQ(StoredBytes(u"CustomMediaData"), kCustomMediaSlots * kCustomMediaRecordBytes);
  EXPECT_EQ(StoredBytes(u"CustomMediaDataNum"), 2u);
  SettingsSession* b = Open();
  ASSERT_NE(b, nullptr);
  LoadStoredSettingsOfKind(b, printer_, kStoredAllBlocks, 0);
  EXPECT_EQ(Name(b, 0), u"Karton");
  EXPECT_EQ(GetSetting(b, Slot(0).quotaId), 7u);
  EXPECT_EQ(GetSetting(b, Slot(0).charsetId), 128u);
  EXPECT_EQ(Name(b, 15), u"Folie");
  EXPECT_EQ(Name(b, 1), u"");

  // A model without the custom-media feature neither loads them as one block nor saves them.
  SettingsSession* c = Open(false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(IsCustomMediaEnabled(c), 0);
  LoadStoredSettingsOfKind(c, printer_, kStoredAllBlocks, 0);
  EXPECT_EQ(Name(c, 0), u"");
  SetName(c, 0, u"Other");
  SaveStoredSettings(c, printer_, block, kSavePrinterLevel);
  LoadStoredSettingsOfKind(b, printer_, kStoredAllBlocks, 0);
  EXPECT_EQ(Name(b, 0), u"Karton");
}

TEST_F(CustomMediaBuild, APrinterItemsFileCarriesTheSlotsOnlyWhileCustomMediaAreOn) {
  SettingsSession* a = Open();
  ASSERT_NE(a, nullptr);
  SetName(a, 2, u"Etiketten");
  SetSetting(a, Slot(2).quotaId, 3);
  ASSERT_EQ(SaveSettingsFile(a, printer_, kFile, FileFlag::PrinterItems), 1);
  EXPECT_EQ(FileValue(a, Slot(2).nameId), "Etiketten");
  SettingsSession* b = Open();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(RestoreSettingsFile(b, printer_, kFile, FileFlag::PrinterItems), 1);
  EXPECT_EQ(Name(b, 2), u"Etiketten");
  EXPECT_EQ(GetSetting(b, Slot(2).quotaId), 3u);

  SettingsSession* c = Open(false);
  ASSERT_NE(c, nullptr);
  SetName(c, 2, u"Etiketten");
  ASSERT_EQ(SaveSettingsFile(c, printer_, kFile, FileFlag::PrinterItems), 1);
  EXPECT_EQ(FileValue(c, Slot(2).nameId), "<none>");
}

TEST_F(CustomMediaBuild, AWholeSettingsFileNeverNamesACustomMedium) {
  SettingsSession* a = Open();
  ASSERT_NE(a, nullptr);
  SetSettingCode(a, Setting::pdmMediaType, 1);
  ASSERT_EQ(SaveSettingsFile(a, printer_, kFile, 0), 1);
  const std::string plain = FileValue(a, Setting::pdmMediaType);
  ASSERT_NE(plain, "<none>");

  // Every media-type setting holding a custom medium is written as plain paper and kept by the session.
  const uint32_t ids[] = {Setting::dmMediaType, Setting::pdmMediaType, Setting::pdmCoverMediaType,
                          Setting::pdmBackCoverMediaType, Setting::pdmMPInputMediaType,
                          Setting::pdmChapterMediaType, Setting::pdmReverseCoverMediaType};
  for (uint32_t id : ids) SetSetting(a, id, 1025);
  SetSetting(a, Setting::pdmMediaType, 1040);
  ASSERT_EQ(SaveSettingsFile(a, printer_, kFile, 0), 1);
  EXPECT_EQ(FileValue(a, Setting::pdmMediaType), plain);
  for (uint32_t id : ids) {
    EXPECT_NE(FileValue(a, id), "1025") << id;
    EXPECT_EQ(GetSetting(a, id), id == Setting::pdmMediaType ? 1040u : 1025u) << id;
  }
  // A restore of that file into a session with custom media gives no custom medium.
  SettingsSession* b = Open();
  ASSERT_NE(b, nullptr);
  SetSetting(b, Setting::pdmMediaType, 1030);
  ASSERT_EQ(RestoreSettingsFile(b, printer_, kFile, 0), 1);
  const uint64_t restored = GetSetting(b, Setting::pdmMediaType);
  EXPECT_TRUE(restored < 1025 || restored > 1040) << restored;

  // The guard is off while pdmHidden2Func21 is set, and for a model without custom media.
  SetSetting(a, Setting::pdmHidden2Func21, 1);
  ASSERT_EQ(SaveSettingsFile(a, printer_, kFile, 0), 1);
  EXPECT_NE(FileValue(a, Setting::pdmMediaType), plain);
  SettingsSession* c = Open(false);
  ASSERT_NE(c, nullptr);
  SetSetting(c, Setting::pdmMediaType, 1040);
  ASSERT_EQ(SaveSettingsFile(c, printer_, kFile, 0), 1);
  EXPECT_NE(FileValue(c, Setting::pdmMediaType), plain);
}

}  // namespace
}  // namespace hlcs::test
