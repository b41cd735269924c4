// One setting in printer data and in the settings INI: encodings, number texts, the kept-empty texts, lock groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "printer_fixture.h"
#include "devmode/stored_settings.h"
#include "record/access.h"
#include "storage/ini.h"
#include "storage/printer_data_snapshot.h"
#include "storage/setting_fields.h"

namespace hlcs::test {
namespace {

using namespace core;

class SettingFields : public InstalledPrinterRecordTest {
 protected:
  SettingRow* Row(uint32_t id) { return FindSettingById(s(), id); }
  // A printer-data value's type and bytes; empty when missing.
  std::string Value(const char16_t* name, DWORD* type = nullptr) {
    uint8_t bytes[1100] = {};
    DWORD t = 0, needed = 0;
    if (GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &t, bytes, sizeof bytes, &needed) != ERROR_SUCCESS)
      return "";
    if (type) *type = t;
    return std::string(reinterpret_cast<char*>(bytes), needed);
  }
  void SetValue(const char16_t* name, const std::string& bytes) {
    ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                                             reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                                             static_cast<DWORD>(bytes.size())));
  }
};

TEST_F(SettingFields, PrinterDataValuesHaveTheFormOfTheirType) {
  struct Case {
    uint32_t id;
    uint64_t value;
    std::string bytes;
    DWORD type;
  } cases[] = {
      {Setting::pdmPrinterMemory, 0x01020304, std::string("\x04\x03\x02\x01", 4), REG_BINARY},  // "RAM", 32-bit
      {Setting::pdmLogCodeUse, 7, std::string("\x07", 1), REG_BINARY},                          // 8-bit
      {Setting::pdmLogging, 5, std::string("\x05\0\0\0", 4), REG_DWORD},                        // the only DWORD
      {Setting::pdmTrayField1, 1, std::string("\x01\0\0\0", 4),
       REG_BINARY},  // a bit setting ("Tray2Field"): 4 bytes 0 or 1
  };
  for (const Case& c : cases) {
    SetSetting(s(), c.id, c.value);
    ASSERT_EQ(WriteFieldToPrinterData(printer_, s(), Row(c.id)), 1) << c.id;
    DWORD type = 0;
    EXPECT_EQ(Value(Row(c.id)->valueName, &type), c.bytes) << c.id;
    EXPECT_EQ(type, c.type) << c.id;
    SetSetting(s(), c.id, 0);
    ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(c.id), 0, nullptr), 1);
    EXPECT_EQ(GetSetting(s(), c.id), c.value) << c.id;
  }
  // Texts are their field's bytes; a stored text shorter than the field leaves zeros, never an older value.
  WriteSettingString(s(), Row(Setting::pdmDllLogCode), u"12345678");
  ASSERT_EQ(WriteFieldToPrinterData(printer_, s(), Row(Setting::pdmDllLogCode)), 1);
  EXPECT_EQ(Value(u"DllUserCode"), std::string("12345678\0", 9));
  ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(Setting::pdmDllLogCode), 0, nullptr), 1);
  SetValue(u"DllUserCode", "ab");
  ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(Setting::pdmDllLogCode), 0, nullptr), 1);
  EXPECT_EQ(std::memcmp(GetSettingAddress(s(), Row(Setting::pdmDllLogCode)), "ab\0\0\0\0\0\0\0", 9), 0);
  // A value larger than its field, or none, leaves the setting as it was.
  SetValue(u"DllUserCode", std::string(20, 'z'));
  EXPECT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(Setting::pdmDllLogCode), 0, nullptr), 0);
  SetSetting(s(), Setting::pdmPrinterMemory, 9);
  EXPECT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(Setting::pdmSourceOptionType1), 0, nullptr), 1);  // no value name
  EXPECT_EQ(GetSetting(s(), Setting::pdmPrinterMemory), 9u);
}

TEST_F(SettingFields, AWalkReadsThePrinterDataOnceAsItStoodAndTheNextWalkSeesChanges) {
  SettingRow* code = Row(Setting::pdmDllLogCode);
  auto text = [&] { return std::string(reinterpret_cast<const char*>(GetSettingAddress(s(), code)), 9); };
  SetValue(u"DllUserCode", "ab");
  {
    PrinterDataSnapshot walk(printer_);
    SetValue(u"DllUserCode", "cd");  // written behind the walk, as another process would
    ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), code, 0, nullptr), 1);
    EXPECT_EQ(text(), std::string("ab\0\0\0\0\0\0\0", 9));
    // A value the walk writes itself is read back as written.
    SetSetting(s(), Setting::pdmPrinterMemory, 77);
    ASSERT_EQ(WriteFieldToPrinterData(printer_, s(), Row(Setting::pdmPrinterMemory)), 1);
    SetSetting(s(), Setting::pdmPrinterMemory, 0);
    ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), Row(Setting::pdmPrinterMemory), 0, nullptr), 1);
    EXPECT_EQ(GetSetting(s(), Setting::pdmPrinterMemory), 77u);
  }
  ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), code, 0, nullptr), 1);
  EXPECT_EQ(text(), std::string("cd\0\0\0\0\0\0\0", 9));
  // Under a snapshot as without one: a value larger than its field, or none, leaves the setting as it was.
  SetValue(u"DllUserCode", std::string(20, 'z'));
  {
    PrinterDataSnapshot walk(printer_);
    EXPECT_EQ(ReadFieldFromPrinterData(printer_, s(), code, 0, nullptr), 0);
    ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DllUserCode")), (DWORD)ERROR_SUCCESS);
  }
  {
    PrinterDataSnapshot walk(printer_);
    EXPECT_EQ(ReadFieldFromPrinterData(printer_, s(), code, 0, nullptr), 0);
  }
  EXPECT_EQ(text(), std::string("cd\0\0\0\0\0\0\0", 9));
  // A whole stored-settings walk sees a value changed since the last.
  SetValue(u"DllUserCode", "ef");
  ASSERT_EQ(LoadStoredSettingsCore(s(), printer_, kStoredAllBlocks, 0, nullptr), 1);
  EXPECT_EQ(text(), std::string("ef\0\0\0\0\0\0\0", 9));
  SetValue(u"DllUserCode", "gh");
  ASSERT_EQ(LoadStoredSettingsCore(s(), printer_, kStoredAllBlocks, 0, nullptr), 1);
  EXPECT_EQ(text(), std::string("gh\0\0\0\0\0\0\0", 9));
  // Printer data larger than a first listing is listed whole.
  SetValue(u"ZZLargeValue", std::string(100 * 1024, 'q'));
  SetValue(u"DllUserCode", "ij");
  {
    PrinterDataSnapshot walk(printer_);
    SetValue(u"DllUserCode", "kl");
    ASSERT_EQ(ReadFieldFromPrinterData(printer_, s(), code, 0, nullptr), 1);
    EXPECT_EQ(text(), std::string("ij\0\0\0\0\0\0\0", 9));
  }
}

TEST_F(SettingFields, IniNumbersAndTexts) {
  const char16_t* section = GetPrinterSectionOfInfo(s());
  struct Case {
    uint32_t id;
    const char16_t* text;
    uint64_t value;
  } cases[] = {
      {Setting::pdmPrnMethod, u"  +12xyz", 12},      // leading blanks, a sign, up to the first non-digit
      {Setting::pdmPrnMethod, u"300", 300 & 0xff},   // kept to the field's 8 bits
      {Setting::wdmChapterMax, u"-1", 0xffff},        // unsigned 16-bit
      {Setting::pdmFrontFunc, u"4294967295", 0xffffffffu},
      {Setting::pdmFrontFunc, u"99999999999999999999999", 999999999999999u & 0xffffffffu},  // read into 16 characters
  };
  for (const Case& c : cases) {
    IniWriteString(section, Row(c.id)->valueName, c.text, ini_.c_str());
    SetSetting(s(), c.id, 0);
    EXPECT_EQ(ReadFieldFromIni(s(), Row(c.id), ini_.c_str(), nullptr), 1) << c.id;
    EXPECT_EQ(GetSetting(s(), c.id), c.value) << c.id;
  }
  // Written as decimal text by type, read back the same.
  SetSetting(s(), Setting::wdmChapterMax, 65535);
  ASSERT_EQ(WriteFieldToIni(s(), Row(Setting::wdmChapterMax), ini_.c_str(), nullptr), 1);
  char16_t text[32] = {};
  IniGetString(section, u"ChapterMax", u"", text, 32, ini_.c_str());
  EXPECT_EQ(std::u16string(text), u"65535");
  // An INI path without a drive letter is not used at all.
  EXPECT_EQ(ReadFieldFromIni(s(), Row(Setting::pdmPrnMethod), u"\\\\server\\x.ini", nullptr), 1);
  EXPECT_EQ(WriteFieldToIni(s(), Row(Setting::pdmPrnMethod), u"x.ini", nullptr), 1);
}

TEST_F(SettingFields, OnlyTheKeptEmptyTextsAreClearedByAnEmptyValue) {
  const char16_t* section = GetPrinterSectionOfInfo(s());
  for (uint32_t id : {Setting::pdmCopyProtectChar, Setting::wdmOvlPath}) {
    SettingRow* row = Row(id);
    RowForm form(row, u"TextKey", row->Type());
    WriteSettingString(s(), row, u"kept");
    IniWriteString(section, u"TextKey", nullptr, ini_.c_str());
    EXPECT_EQ(ReadFieldFromIni(s(), row, ini_.c_str(), nullptr), 0);  // missing: kept
    IniWriteString(section, u"TextKey", u"", ini_.c_str());
    ReadFieldFromIni(s(), row, ini_.c_str(), nullptr);
    char16_t text[600] = {};
    ReadSettingString(s(), row, text);
    EXPECT_EQ(std::u16string(text), id == Setting::pdmCopyProtectChar ? u"" : u"kept") << id;
  }
}

TEST_F(SettingFields, AMissingLockGroupIsMadeFromItsMembers) {
  const LockGroup* group = FindLockGroup(Setting::pdmLock000InfoBitTray);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->first, Setting::pdmLock000InfoBitDefault);
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 1);
  EXPECT_EQ(Value(u"pdmLock000InfoBit"), "");
  EXPECT_EQ(TransferFieldGroup(printer_, s(), Row(group->first), 2, *group), 0);
  EXPECT_EQ(Value(u"pdmLock000InfoBit"), std::string("\x02", 1));  // the whole byte of the run
  SetSetting(s(), Setting::pdmLock000InfoBitTray, 0);
  EXPECT_EQ(TransferFieldGroup(printer_, s(), Row(group->first), 2, *group), 1);
  EXPECT_EQ(GetSetting(s(), Setting::pdmLock000InfoBitTray), 1u);
  EXPECT_EQ(Row(group->first)->valueName, nullptr);  // the row's own form is back
  EXPECT_EQ(FindLockGroup(Setting::pdmLockDstResolutionBoth), nullptr);
}

// A file's bytes written whole, as another process writes them.
void WriteBytes(const std::u16string& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  CloseHandle(f);
}

TEST_F(SettingFields, AnIniSnapshotAnswersEveryReadAsTheProfileCallDoes) {
  const std::string ansi =
      "[Sec]\r\nPlain=abc\r\n  Spaced  =  value with blanks  \r\nQuoted=\"q v\"\r\nSingle='x'\r\nHalf=\"open\r\n"
      "Dup=first\r\nDUP=second\r\nNoEquals\r\n=nokey\r\nEmpty=\r\n;Comment=1\r\nLatin\xE9=accent\r\n"
      "[sec]\r\nOther=second section\r\n[Br,ack]\r\nKey=sanitised\r\n";
  std::string utf16 = "\xFF\xFE";  // the same text with a byte-order mark
  for (char c : ansi) utf16 += std::string{c, '\0'};
  const std::u16string asterisks(40, u'*');
  const char16_t* sections[] = {u"Sec", u"sEC", u"Br[ack", u"None"};
  const char16_t* keys[] = {u"Plain",  u"pLAIN", u"Spaced",   u"Quoted", u"Single",  u"Half",        u"Dup",   u"dup",
                            u"NoEquals", u"",    u"Empty",    u";Comment", u"Missing", u"Latin\u00C9", u"Other", u"Key"};
  const char16_t* defaults[] = {u"def  ", u"", asterisks.c_str(), nullptr};
  const std::u16string missing = folder_ + u"\\none.ini";
  const std::string* files[] = {&ansi, &utf16, nullptr};
  for (const std::string* bytes : files) {
    if (bytes) WriteBytes(ini_, *bytes);
    const std::u16string& path = bytes ? ini_ : missing;
    IniSnapshot walk(path.c_str());
    for (const char16_t* section : sections)
      for (const char16_t* key : keys)
        for (const char16_t* def : defaults)
          for (uint32_t capacity : {64u, 4u}) {
            char16_t expected[64], got[64];
            std::fill(expected, expected + 64, u'#');
            std::fill(got, got + 64, u'#');
            IniGetString(section, key, def, expected, capacity, path.c_str());
            ASSERT_TRUE(walk.Get(path.c_str(), section, key, def, got, capacity));
            EXPECT_EQ(std::u16string(got, 64), std::u16string(expected, 64))
                << (bytes == &utf16) << " [" << std::string(section, section + 3) << "] key " << (key - keys[0])
                << " capacity " << capacity;
          }
  }
}

TEST_F(SettingFields, AnIniSnapshotKeepsTheFileAsItStoodUntilTheWalkWrites) {
  auto read = [&](const IniSnapshot& walk, const std::u16string& path) {
    char16_t text[16] = {};
    return walk.Get(path.c_str(), u"Sec", u"Key", u"", text, 16) ? std::u16string(text) : std::u16string(u"<file>");
  };
  WriteBytes(ini_, "[Sec]\r\nKey=old\r\n");
  {
    IniSnapshot walk(ini_.c_str());
    EXPECT_EQ(read(walk, ini_), u"old");
    WriteBytes(ini_, "[Sec]\r\nKey=new\r\n");  // behind the walk
    EXPECT_EQ(read(walk, ini_), u"old");
    EXPECT_EQ(read(walk, folder_ + u"\\other.ini"), u"<file>");  // another file is not its own
    IniWriteString(u"Sec", u"Other", u"1", ini_.c_str());  // the walk's own write
    EXPECT_EQ(read(walk, ini_), u"<file>");
  }
  IniSnapshot next(ini_.c_str());
  EXPECT_EQ(read(next, ini_), u"new");
}

// Walks share the parse of a section only while its listing is the same text: a later walk sees a value rewritten
// at the same length, and a walk keeps its own answers after a later walk of the changed file took its place.
TEST_F(SettingFields, WalksShareASectionParseOnlyWhileItsTextIsTheSame) {
  auto read = [&](const IniSnapshot& walk, const std::u16string& path) {
    char16_t text[16] = {};
    return walk.Get(path.c_str(), u"Sec", u"Key", u"", text, 16) ? std::u16string(text) : std::u16string(u"<file>");
  };
  const std::u16string other = folder_ + u"\\other.ini";
  WriteBytes(ini_, "[Sec]\r\nKey=aaa\r\n");
  WriteBytes(other, "[Sec]\r\nKey=aaa\r\n");
  IniSnapshot first(ini_.c_str());
  EXPECT_EQ(read(first, ini_), u"aaa");
  WriteBytes(ini_, "[Sec]\r\nKey=bbb\r\n");
  {
    IniSnapshot second(ini_.c_str());
    EXPECT_EQ(read(second, ini_), u"bbb");
    IniSnapshot third(other.c_str());
    EXPECT_EQ(read(third, other), u"aaa");
  }
  EXPECT_EQ(read(first, ini_), u"aaa");
  IniSnapshot fourth(ini_.c_str());
  EXPECT_EQ(read(fourth, ini_), u"bbb");
}

TEST(SettingItems, PrinterLevelItems) {
  for (uint32_t id : {10001u, 10011u, 10354u, 10355u, 10000u, 1500u, 10435u}) EXPECT_EQ(IsPrinterLevelItem(id), 0) << id;
  for (uint32_t id : {10012u, 10353u, 10356u, 10434u}) EXPECT_EQ(IsPrinterLevelItem(id), 1) << id;
}

}  // namespace
}  // namespace hlcs::test
