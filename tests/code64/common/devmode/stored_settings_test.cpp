// Stored settings: a mode-0 session starts from what the printer keeps and saves it back; font lists; field names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmode/font_lists.h"
#include "devmode/stored_settings.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/history.h"
#include "rules/model_queries.h"
#include "storage/ini.h"
#include "storage/identity.h"
#include "storage/paths.h"
#include "storage/setting_fields.h"
#include "storage/settings_files.h"
#include "library_variants.h"

namespace hlcs::test {
namespace {

using namespace core;

class StoredSettings : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    // The folder of the settings INI, as the first set-up of the printer makes it.
    std::u16string ini = GetUserIniPath(Session(printer_));
    CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  }
  // A session of open mode 0 on the installed printer: it loads the stored settings.
  SettingsSession* OpenSession(uint32_t kind = kKindApplication, uint32_t flags = 0) {
    auto* s = CreateSettingsSession(printer_, printer_, 0, flags, kind, 0, nullptr, nullptr);
    if (s) sessions_.push_back(s);
    return s;
  }
  std::string Value(const char16_t* name) {
    uint8_t bytes[2048] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS)
      return "<none>";
    return std::string(reinterpret_cast<char*>(bytes), needed);
  }
  void SetValue(const char16_t* name, const void* bytes, DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                                             static_cast<LPBYTE>(const_cast<void*>(bytes)), size));
  }
  static uint16_t U16(const std::string& bytes) {
    uint16_t v = 0;
    std::memcpy(&v, bytes.data(), bytes.size() < 2 ? bytes.size() : 2);
    return v;
  }
  static const DeviceFontRecord* DeviceFonts(SettingsSession* s) {
    return reinterpret_cast<const DeviceFontRecord*>(GetSetting(s, Setting::pdmDeviceFont));
  }
};

TEST_F(StoredSettings, AFirstOpenKeepsTheDefaultsAndMakesTheFontListsAndLockGroups) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetSetting(s, Setting::pdmTray1Paper), GetDefaultSetting(s, Setting::pdmTray1Paper));
  // The lists of the model, now kept by the printer and held by the session.
  EXPECT_EQ(U16(Value(u"DeviceFontNum")), 5);
  EXPECT_EQ(Value(u"DeviceFont").size(), 5u * 68);
  EXPECT_EQ(U16(Value(u"OptionFontNum")), 3);
  EXPECT_EQ(U16(Value(u"FontTableNum")), 3);
  EXPECT_EQ(U16(Value(u"LastFontTableNum")), 3);
  EXPECT_EQ(GetSetting(s, Setting::pdmDeviceFontNum), 5u);
  ASSERT_NE(DeviceFonts(s), nullptr);
  EXPECT_EQ(std::u16string(DeviceFonts(s)[1].name), u"Sans12");
  ASSERT_EQ(GetSetting(s, Setting::pdmFontTableNum), 3u);
  auto* table = reinterpret_cast<const FontSubstitutionRecord*>(GetSetting(s, Setting::pdmFontTable));
  EXPECT_EQ(std::u16string(table[0].from), u"Arial");
  EXPECT_EQ(std::u16string(table[0].to), u"Sans12");
  EXPECT_EQ(Value(u"pdmLockInfo").size(), 4u);
  EXPECT_EQ(Value(u"pdmLock000InfoBit").size(), 1u);
}

TEST_F(StoredSettings, StoredFontListsAreTakenOnlyAsFarAsTheyHold) {
  // A count beyond the records stored: the whole records are kept; a name without its end stops at 32.
  const uint16_t count = 9;
  SetValue(u"DeviceFontNum", &count, 2);
  std::vector<uint8_t> records(2 * sizeof(DeviceFontRecord) + 30, 'A');  // two whole records and a part
  const int32_t id = 7;
  std::memcpy(records.data(), &id, sizeof id);
  SetValue(u"DeviceFont", records.data(), static_cast<DWORD>(records.size()));
  // A substitution table with a missing pair is dropped whole.
  const uint16_t pairs = 2;
  SetValue(u"FontTableNum", &pairs, 2);
  SetValue(u"TTFontTable1", u"Arial", 12);
  SetValue(u"DevFontTable1", u"Sans12", 14);
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetSetting(s, Setting::pdmDeviceFontNum), 2u);
  EXPECT_EQ(DeviceFonts(s)[0].id, 7);
  EXPECT_EQ(std::u16string(DeviceFonts(s)[1].name).size(), 31u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFontTableNum), 0u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFontTable), 0u);
  EXPECT_EQ(ReadFontSubstitutionTables(printer_, nullptr, 1, 0), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

// The font lists are read with the walk's printer data: lists another process removed or changed since the last
// load are seen by the next, and lists made again from the model during the walk are read back as written.
TEST_F(StoredSettings, TheFontListsAreReadAsTheyStandAtEachLoad) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(0, RunInChild([&] {
    const uint16_t two = 2;
    return DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DeviceFontNum")) == ERROR_SUCCESS &&
                   DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"FontTableNum")) == ERROR_SUCCESS &&
                   SetPrinterDataW(printer_, const_cast<LPWSTR>(u"OptionFontNum"), REG_BINARY,
                                   reinterpret_cast<LPBYTE>(const_cast<uint16_t*>(&two)), 2) == ERROR_SUCCESS
               ? 0
               : 1;
  }));
  for (int which : {kStoredAllBlocks, 2}) {
    LoadStoredSettings(s, printer_, which);
    EXPECT_EQ(GetSetting(s, Setting::pdmDeviceFontNum), 5u) << which;
    EXPECT_EQ(GetSetting(s, Setting::pdmOptionFontNum), 0u) << which;  // three records, now over their count
    EXPECT_EQ(GetSetting(s, Setting::pdmFontTableNum), 3u) << which;
    EXPECT_EQ(U16(Value(u"DeviceFontNum")), 5) << which;
    EXPECT_EQ(U16(Value(u"FontTableNum")), 3) << which;
    ASSERT_EQ(ERROR_SUCCESS, DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DeviceFontNum")));
    ASSERT_EQ(ERROR_SUCCESS, DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"FontTableNum")));
  }
}

// A reload replaces the session's lists: the old ones are freed (the leak check of the sanitizer build sees any
// left over), but never one that a history copy still points at.
TEST_F(StoredSettings, AReloadFreesTheListsItReplacesButNotTheHistorys) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(DeviceFonts(s), nullptr);
  LoadStoredSettings(s, printer_, kStoredAllBlocks);
  LoadStoredSettings(s, printer_, 2);
  EXPECT_EQ(GetSetting(s, Setting::pdmDeviceFontNum), 5u);
  EXPECT_EQ(GetSetting(s, Setting::pdmOptionFontNum), 3u);
  EXPECT_EQ(GetSetting(s, Setting::pdmFontTableNum), 3u);
  PushSettingsHistory(s);
  const DeviceFontRecord* held = DeviceFonts(s);
  LoadStoredSettings(s, printer_, kStoredAllBlocks);
  EXPECT_NE(DeviceFonts(s), held);
  EXPECT_EQ(std::u16string(held[1].name), u"Sans12");  // still the history's
  // The history's list back in the record is freed with the session.
  FreeFontLists(s);
  PopSettingsHistory(s, 1);
  EXPECT_EQ(DeviceFonts(s), held);
}

TEST_F(StoredSettings, ABlockTwoSaveWritesOnlyWhatChangedAndTwoProcessesKeepBoth) {
  SettingsSession* a = OpenSession();
  ASSERT_NE(a, nullptr);
  // Another process opens the printer, changes tray 2's paper and saves.
  EXPECT_EQ(0, RunInChild([] {
              core::CoreProcessAttach(nullptr, nullptr);
              HANDLE p = Open(kLocalPrinter);
              SettingsSession* b = CreateSettingsSession(p, p, 0, 0, kKindApplication, 0, nullptr, nullptr);
              if (!b) return 1;
              SetSetting(b, Setting::pdmTray2Paper, 5);
              SaveStoredSettings(b, p, 2, 0);
              DestroySettingsSession(b, CloseMode::Free);
              return 0;
            }));
  EXPECT_EQ(U16(Value(u"Tray2Paper")), 5);
  EXPECT_EQ(Value(u"Tray3Paper"), "<none>");  // unchanged values are not written
  SetSetting(a, Setting::pdmTray1Paper, 4);
  SaveStoredSettings(a, printer_, 2, 0);
  SettingsSession* c = OpenSession();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetSetting(c, Setting::pdmTray1Paper), 4u);
  EXPECT_EQ(GetSetting(c, Setting::pdmTray2Paper), 5u);  // the other process's change is not lost
  // Forced, every value is written.
  SaveStoredSettings(c, printer_, 2, kSaveForce);
  EXPECT_NE(Value(u"Tray3Paper"), "<none>");
}

// A lock group is one printer-data value: a change of any of its bits writes the whole group, and a group none of
// whose bits changed is left as another process stored it.
TEST_F(StoredSettings, ABlockTwoSaveWritesALockGroupWhenAnyOfItsBitsChanged) {
  struct Case {
    uint32_t id;
    const char16_t* group;
  } cases[] = {{Setting::pdmLock000InfoBitTray, u"pdmLock000InfoBit"},
               {Setting::pdmLock000InfoBitNupKind, u"pdmLock000InfoBit"},
               {Setting::pdmLock000InfoBitResolution, u"pdmLock000InfoBit"},
               {Setting::pdmLock001InfoBitColor + 7, u"pdmLock001InfoBit"},
               {Setting::pdmLockInfoLockSmallPaperTray, u"pdmLockInfo"},
               {Setting::pdmLockInfoLockInfo, u"pdmLockInfo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (uint64_t value : {1u, 0u}) {
      SettingsSession* s = OpenSession();
      ASSERT_NE(s, nullptr);
      SetSetting(s, c.id, value);
      SaveStoredSettings(s, printer_, 2, 0);
      SettingsSession* again = OpenSession();
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(GetSetting(again, c.id), value);
    }
  }
  // Unchanged, a group another process stored since the session opened is kept.
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  const uint8_t locked = 0x80;
  SetValue(u"pdmLock000InfoBit", &locked, 1);
  SetSetting(s, Setting::pdmTray2Paper, 5);
  SaveStoredSettings(s, printer_, 2, 0);
  EXPECT_EQ(Value(u"pdmLock000InfoBit"), std::string(1, '\x80'));
}

// Also a sheet's save of only what changed writes the key when any of the bits changed, the first one or not.
TEST_F(StoredSettings, TheActionBitsAreOneIniKey) {
  for (uint32_t flags : {0u, kSaveChanged}) {
    SCOPED_TRACE(flags);
    SettingsSession* s = OpenSession();
    ASSERT_NE(s, nullptr);
    const char16_t* ini = GetUserIniPath(s);
    const char16_t* section = GetPrinterSectionOfInfo(s);
    SetSetting(s, Setting::pdmActionSecurity + 1, 1);
    SetSetting(s, Setting::pdmActionSecurity + 3, 1);
    SavePrinterDataSettings(s, printer_, flags);
    char16_t text[32] = {};
    IniGetString(section, u"pdmAction", u"", text, 32, ini);
    EXPECT_EQ(std::u16string(text), u"10");
    IniGetString(section, u"ACT_SECUREPRINT", u"none", text, 32, ini);
    EXPECT_EQ(std::u16string(text), u"none");
    SettingsSession* again = OpenSession();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetSetting(again, Setting::pdmActionSecurity + 3), 1u);
    EXPECT_EQ(GetSetting(again, Setting::pdmActionSecurity), 0u);
    // Cleared again for the next round.
    SetSetting(again, Setting::pdmActionSecurity + 1, 0);
    SetSetting(again, Setting::pdmActionSecurity + 3, 0);
    SavePrinterDataSettings(again, printer_, flags);
  }
}

TEST_F(StoredSettings, EachWalkReadsTheSettingsIniAsItStandsThen) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  const char16_t* ini = GetUserIniPath(s);
  const char16_t* section = GetPrinterSectionOfInfo(s);
  struct Case {
    const char16_t* text;
    uint64_t bit1, bit3;
  } cases[] = {{u"8", 0, 1}, {u"2", 1, 0}, {u"10", 1, 1}, {u"0", 0, 0}};
  for (const Case& c : cases) {
    // Written past the core, as another process writes it.
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"pdmAction", c.text, ini));
    ASSERT_EQ(LoadStoredSettingsCore(s, printer_, kStoredAllBlocks, 0, nullptr), 1);
    EXPECT_EQ(GetSetting(s, Setting::pdmActionSecurity + 1), c.bit1) << std::string(c.text, c.text + 1);
    EXPECT_EQ(GetSetting(s, Setting::pdmActionSecurity + 3), c.bit3) << std::string(c.text, c.text + 1);
  }
}

TEST_F(StoredSettings, FieldNameModeKeepsUnclaimedRowsUnderTheirFieldNames) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  SetSetting(s, Setting::wdmChapterUseTray8, 3);
  // A block-3 save is followed by the field-name save; the chapter module claims all but its own rows.
  SaveStoredSettings(s, printer_, 3, 0);
  SettingRow* chapter = FindSettingById(s, Setting::wdmChapterUseTray8);
  EXPECT_EQ(chapter->storeKind, 2);
  EXPECT_EQ(std::u16string(chapter->valueName), u"wdmChapterUseTray8");
  SettingRow* claimed = FindSettingById(s, Setting::wdmOvlPath);
  EXPECT_EQ(std::u16string(claimed->valueName), u"OverlayDataPath");
  SettingRow* other = FindSettingById(s, Setting::wdmConvertVersion);
  EXPECT_EQ(other->storeKind, 1);
  char16_t text[32] = {};
  IniGetString(GetPrinterSectionOfInfo(s), u"wdmChapterUseTray8", u"", text, 32, GetUserIniPath(s));
  EXPECT_EQ(std::u16string(text), u"3");
  SetSetting(s, Setting::wdmChapterUseTray8, 0);
  LoadStoredSettingsOfKind(s, printer_, 3, 2);
  EXPECT_EQ(GetSetting(s, Setting::wdmChapterUseTray8), 3u);
}

TEST_F(StoredSettings, TheFieldNameWalkReadsTheSettingsIniAsItStandsWithoutAProfileReadPerKey) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  SaveStoredSettings(s, printer_, 3, 0);
  for (const char16_t* text : {u"4", u"6"}) {
    // Written past the core, as another process writes it.
    ASSERT_TRUE(WritePrivateProfileStringW(GetPrinterSectionOfInfo(s), u"wdmChapterUseTray8", text, GetUserIniPath(s)));
    SetSetting(s, Setting::wdmChapterUseTray8, 0);
    HLCS_STORE_CALLS calls{};
    HlcsGetStoreCalls(&calls, TRUE);
    LoadStoredSettingsOfKind(s, printer_, 3, kFieldModeNames);
    HlcsGetStoreCalls(&calls, FALSE);
    EXPECT_EQ(GetSetting(s, Setting::wdmChapterUseTray8), static_cast<uint64_t>(text[0] - u'0'));
    EXPECT_EQ(calls.profileReads, 0u);  // the walk's sections are listed whole, once
  }
}

TEST_F(StoredSettings, AWalkReadsTheRowsThatAreInItsBlockNow) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  SettingRow* row = FindSettingById(s, Setting::wdmChapterUseTray8);
  ASSERT_EQ(row->Block(), 3u);
  // A field that lies within block 2 as well, so that it may move there.
  ASSERT_LE(row->offset + row->Size(), kBlockSize[2]);
  ASSERT_NE(row->storeKind, StoreKind::Ini);
  LoadStoredSettingsOfKind(s, printer_, 3, 0);
  // The block-3 rows keep their values in the settings INI under their field names from now on.
  SaveStoredSettings(s, printer_, 3, 0);
  ASSERT_EQ(row->storeKind, StoreKind::Ini);
  const auto index = row - s->rows;
  ASSERT_TRUE(IniWriteString(GetPrinterSectionOfInfo(s), u"wdmChapterUseTray8", u"5", GetUserIniPath(s)));
  LoadStoredSettingsOfKind(s, printer_, 3, 0);
  ASSERT_EQ(GetSetting(s, Setting::wdmChapterUseTray8), 5u);
  // The row moved to block 2 and back, as a restore of the session's descriptor rows moves it.
  for (unsigned to : {2u, 3u}) {
    DescriptorSnapshot* snap = SnapshotDescriptors(s);
    ASSERT_NE(snap, nullptr);
    snap->rows[index].typeWord = (snap->rows[index].typeWord & 0x3fffffffu) | (to << 30);
    RestoreDescriptors(s, snap);
    for (int block : {2, 3, kStoredAllBlocks}) {
      SetSetting(s, Setting::wdmChapterUseTray8, 0);
      LoadStoredSettingsOfKind(s, printer_, block, 0);
      const bool reads = block == static_cast<int>(to) || block == kStoredAllBlocks;
      EXPECT_EQ(GetSetting(s, Setting::wdmChapterUseTray8), reads ? 5u : 0u)
          << "row in block " << to << ", walk of block " << block;
    }
  }
}

TEST_F(StoredSettings, RefreshOpensAndCapabilityQueriesReadNoSettingsIni) {
  SettingsSession* s = OpenSession();
  ASSERT_NE(s, nullptr);
  IniWriteString(GetPrinterSectionOfInfo(s), u"APIUseFlag", u"7", GetUserIniPath(s));
  SettingsSession* full = OpenSession();
  EXPECT_EQ(GetSetting(full, Setting::pdmAPIUseFlag), 7u);
  SettingsSession* query = OpenSession(kKindCapabilities);
  EXPECT_NE(GetSetting(query, Setting::pdmAPIUseFlag), 7u);
  SettingsSession* refresh = OpenSession(kKindApplication, OpenMode::Refresh | kFlagLoadDeviceSettings);
  EXPECT_NE(GetSetting(refresh, Setting::pdmAPIUseFlag), 7u);
}

// The bidirectional state a status monitor left in its INI moves into printer data at a mode-0 open; the
// graphics library takes it into the session only.
TEST_F(StoredSettings, TheBidirectionalStateOfItsIniMovesIntoPrinterDataAtOpen) {
  SettingsSession* first = OpenSession();
  ASSERT_NE(first, nullptr);
  char16_t ini[MAX_PATH] = {};
  ASSERT_NE(DataFolderFile(first, ini, MAX_PATH, u"TV00C171.ini"), nullptr);
  const std::u16string section = GetPrinterName(first);
  auto writeState = [&] {
    SetSetting(first, Setting::pdmTray2Paper, 6);
    ASSERT_EQ(SaveSettingsFile(first, printer_, ini, 0x100), 1);
    IniWriteString(section.c_str(), u"BidiFlag", u"1", ini);
    IniWriteString(section.c_str(), u"BidiFunc", u"3", ini);
    SetSetting(first, Setting::pdmTray2Paper, GetDefaultSetting(first, Setting::pdmTray2Paper));
  };
  writeState();
  {
    LibraryScope gr(Library::Graphics);
    SettingsSession* s = OpenSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(GetSetting(s, Setting::pdmTray2Paper), 6u);
    EXPECT_EQ(Value(u"Tray2Paper"), "<none>");
    EXPECT_EQ(IniGetInt(section.c_str(), u"BidiFlag", 7, ini), 1);  // the INI keeps it
  }
  // Without the printer-data flag, the state is taken but stays in the INI.
  SettingsSession* kept = OpenSession();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(GetSetting(kept, Setting::pdmTray2Paper), 6u);
  EXPECT_EQ(IniGetInt(section.c_str(), u"BidiFlag", 7, ini), 1);
  // With it, the state is written into printer data and the INI's section goes.
  const uint32_t flag = 1;
  SetValue(u"BidiFlag", &flag, 4);
  SettingsSession* moved = OpenSession();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GetSetting(moved, Setting::pdmTray2Paper), 6u);
  EXPECT_EQ(U16(Value(u"Tray2Paper")), 6);
  EXPECT_EQ(IniGetInt(section.c_str(), u"BidiFlag", 7, ini), 7);
  EXPECT_EQ(GetSetting(OpenSession(), Setting::pdmTray2Paper), 6u);  // now from printer data
}

}  // namespace
}  // namespace hlcs::test
