// Reading and writing settings by id: every type code, bits, texts, value codes, marks, dirty flag and change groups.
#include <gtest/gtest.h>
#include <cstring>

#include "record/access.h"
#include "record/user_units.h"
#include "record/value_codes.h"
#include "session_fixture.h"

using namespace hlcs::core;
using hlcs::test::RecordSession;

namespace {
class SettingAccess : public hlcs::test::SysRootTest {
 protected:
  RecordSession s;
  uint8_t* Rec() { return s->record->bytes; }
};
}  // namespace

// One row per type code: written value, value read back, the record byte and content it lands on.
TEST_F(SettingAccess, TypedReadAndWriteByIdForEveryNumericType) {
  struct Case {
    uint32_t id;
    uint64_t write;
    uint64_t read;
    uint32_t byte;
    uint8_t content;
  } cases[] = {
      {Setting::pdmPresetNo, 0xff, 0xffffffffu, 370, 0xff},     // type 1: signed 8-bit sign-extends to 32 bits
      {Setting::dmOrientation, 0xfffe, 0xfffffffeu, 77, 0xff},  // type 2: signed 16-bit
      {Setting::pdmTotalCounter, 0x1234567890ull, 0x34567890u, 1236 + 320, 0x90},  // type 3: 32 bits
      {Setting::pdmScaleType, 0x1ff, 0xff, 440, 0xff},        // type 4: unsigned 8-bit keeps the low byte
      {Setting::pdmScaleH, 0x12345, 0x2345, 442, 0x45},       // type 5: unsigned 16-bit
      {Setting::dmFields, 0xdeadbeef, 0xdeadbeef, 72, 0xef},  // type 6: unsigned 32-bit
      {Setting::pdmGatherDesk, 3, 3, 224, 3},                 // header field
      {Setting::pdmLockDstResolutionBoth, 600, 600, 1236 + 342, 600 & 0xff},  // block 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    SetSetting(s.get(), c.id, c.write);
    EXPECT_EQ(GetSetting(s.get(), c.id), c.read);
    EXPECT_EQ(Rec()[c.byte], c.content);
  }
}

TEST_F(SettingAccess, BitSettingsTouchOnlyTheirBit) {
  // Type 47: bit 7 of the fourth byte of the word at 436.
  SetSetting(s.get(), Setting::pdmFuncSelectReserve1, 5);
  EXPECT_EQ(Rec()[439], 0x80);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmFuncSelectReserve1), 1u);
  SetSetting(s.get(), Setting::pdmFuncSelectReserve1, 0);
  EXPECT_EQ(Rec()[439], 0);
  // One-byte bit rows: the last lock bit never reaches the byte after its field.
  Rec()[1236 + 342] = 0x5a;
  SetSetting(s.get(), Setting::pdmLock001InfoBit7, 1);
  EXPECT_EQ(Rec()[1236 + 341], 0x80);
  EXPECT_EQ(Rec()[1236 + 342], 0x5a);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmLock001InfoBit6), 0u);
}

TEST_F(SettingAccess, IdsWithoutARowReadZeroAndWriteNothing) {
  std::vector<uint8_t> before(Rec(), Rec() + kSettingsRecordSize);
  for (uint32_t id : {0u, 1556u, 1989u, 10000u, 10435u, 0xffffu, 0x10001u}) {
    EXPECT_EQ(FindSettingById(s.get(), id), nullptr) << id;
    EXPECT_EQ(SetSetting(s.get(), id, 7), 0u);
    EXPECT_EQ(GetSetting(s.get(), id), 0u);
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), Rec()));
  EXPECT_EQ(s->work->dirty, 0u);
  EXPECT_EQ(FindSettingById(s.get(), Setting::pdmServerLogCode), &s->rows[1555]);
}

TEST_F(SettingAccess, FixedBasesAreUsedWhateverTheRecordCarries) {
  // A record from outside with forged block bases: fields are still addressed at 0, 1236 and 6500.
  StoreU16(s->record, kOffBase2, 0xfff0);
  StoreU16(s->record, kOffBase3, 0xfff0);
  SetSetting(s.get(), Setting::pdmLockDstResolutionBoth, 0x0102);
  EXPECT_EQ(GetSecondBlock(s.get()), Rec() + 1236);
  EXPECT_EQ(Rec()[1236 + 342], 0x02);
  RestampBlockBases(s->record);
  EXPECT_EQ(LoadU16(s->record, kOffBase1), 0);
  EXPECT_EQ(LoadU16(s->record, kOffBase2), 1236);
  EXPECT_EQ(LoadU16(s->record, kOffBase3), 6500);
}

TEST_F(SettingAccess, TextSettingsInBothEncodings) {
  char16_t buf[1025];
  SettingRow* ansi = FindSettingById(s.get(), Setting::pdmHFFontName);  // 32-byte ANSI
  std::u16string forty(40, u'x');
  WriteSettingString(s.get(), ansi, forty.c_str());
  EXPECT_EQ(Rec()[502 + 31], 'x');  // every byte used, no terminator
  ReadSettingString(s.get(), ansi, buf);
  EXPECT_EQ(std::u16string(buf), std::u16string(31, u'x'));
  // Code-page conversion of a Latin letter.
  WriteSettingString(s.get(), ansi, u"caf\u00e9");
  EXPECT_EQ(Rec()[502 + 3], 0xe9);
  ReadSettingString(s.get(), ansi, buf);
  EXPECT_EQ(std::u16string(buf), u"caf\u00e9");

  SettingRow* wide = FindSettingById(s.get(), Setting::dmDeviceName);  // 64 bytes of UTF-16
  WriteSettingString(s.get(), wide, forty.c_str());
  ReadSettingString(s.get(), wide, buf);
  EXPECT_EQ(std::u16string(buf), std::u16string(31, u'x'));
  // A raw write of a text field copies exactly its size; 0 clears it.
  SetSetting(s.get(), Setting::dmDeviceName, 0);
  EXPECT_EQ(Rec()[0], 0);
  // A model code given to a text field writes nothing (it is no address to copy from).
  WriteSettingString(s.get(), ansi, u"kept");
  EXPECT_EQ(SetSettingCode(s.get(), Setting::pdmHFFontName, 41), 0u);
  ReadSettingString(s.get(), ansi, buf);
  EXPECT_EQ(std::u16string(buf), u"kept");
  // A numeric row read as text gives "wrong".
  ReadSettingString(s.get(), FindSettingById(s.get(), Setting::dmCopies), buf);
  EXPECT_EQ(std::u16string(buf), u"wrong");
}

TEST_F(SettingAccess, ValueCodesWithFirstAndSecondLists) {
  SettingRow* orient = FindSettingById(s.get(), Setting::dmOrientation);
  EXPECT_EQ(MapValueToCode(s.get(), orient, 1), 2026u);
  EXPECT_EQ(MapValueToCode(s.get(), orient, 2), 2027u);
  EXPECT_EQ(MapValueToCode(s.get(), orient, 77), 77u);  // no entry: unchanged
  EXPECT_EQ(MapCodeToValue(s.get(), orient, 2027), 2u);
  EXPECT_EQ(MapCodeToValue(s.get(), orient, 5), 5u);
  SettingRow* paper = FindSettingById(s.get(), Setting::dmPaperSize);
  EXPECT_EQ(MapValueToCode(s.get(), paper, 2), 2u);  // only entry not offered: unchanged
  EXPECT_EQ(IsValueSelectable(s.get(), paper, 2), 0);
  EXPECT_EQ(IsValueSelectable(s.get(), paper, 9), 1);
  EXPECT_EQ(IsValueSelectable(s.get(), FindSettingById(s.get(), Setting::dmCopies), 1), 0);  // no list
  SetSettingCode(s.get(), Setting::dmPaperSize, 41);
  EXPECT_EQ(GetSetting(s.get(), Setting::dmPaperSize), 9u);
  EXPECT_EQ(GetSettingCode(s.get(), Setting::dmPaperSize), 41u);

  // pdmNUPType and pdmDuplexType switch lists with the orientation.
  SettingRow* nup = FindSettingById(s.get(), Setting::pdmNUPType);
  const ValueCode* first = nup->desc->codes;
  const ValueCode* second = first;
  while (second->code) ++second;
  ++second;
  int i = 0;
  while (first[i].code && (first[i].code == second[i].code || first[i].code == kCodeNotOffered ||
                           second[i].code == kCodeNotOffered || first[i].value != second[i].value))
    ++i;
  ASSERT_NE(first[i].code, 0) << "the two lists differ somewhere";
  SetSetting(s.get(), Setting::dmOrientation, 1);
  EXPECT_EQ(MapValueToCode(s.get(), nup, first[i].value), first[i].code);
  SetSetting(s.get(), Setting::dmOrientation, 2);
  EXPECT_EQ(MapValueToCode(s.get(), nup, first[i].value), second[i].code);
  EXPECT_EQ(MapCodeToValue(s.get(), nup, second[i].code), second[i].value);
  // A code named for the other orientation still maps to its value, never to itself.
  EXPECT_EQ(MapCodeToValue(s.get(), nup, first[i].code), first[i].value);
  SetSetting(s.get(), Setting::dmOrientation, 1);
  EXPECT_EQ(MapCodeToValue(s.get(), nup, second[i].code), second[i].value);
  SettingRow* duplexType = FindSettingById(s.get(), Setting::pdmDuplexType);
  SetSetting(s.get(), Setting::dmOrientation, 2);
  EXPECT_EQ(MapCodeToValue(s.get(), duplexType, 6327), 3u);  // the portrait name of long-edge binding
  EXPECT_EQ(MapCodeToValue(s.get(), duplexType, 5), 5u);     // in neither list: the code itself
}

// pdmPunchType and pdmStapleType take their second list while the printed sheet lies landscape: a landscape page,
// or a portrait one printed two-up; a two-up landscape page comes out portrait.
TEST_F(SettingAccess, PunchAndStapleCodesFollowTheSheetNotThePage) {
  struct Case {
    int orientation, twoUp;
    uint32_t id, value, code;
  } cases[] = {
      {1, 0, Setting::pdmStapleType, 33, 6360}, {2, 0, Setting::pdmStapleType, 33, 6378},
      {1, 1, Setting::pdmStapleType, 33, 6378}, {2, 1, Setting::pdmStapleType, 33, 6360},
      {1, 0, Setting::pdmStapleType, 68, 6382}, {2, 0, Setting::pdmStapleType, 68, 6364},
      {1, 0, Setting::pdmPunchType, 1, 6396},   {2, 0, Setting::pdmPunchType, 1, 6403},
      {1, 1, Setting::pdmPunchType, 3, 6401},   {2, 1, Setting::pdmPunchType, 3, 6395},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value << " orientation " << c.orientation << " two-up "
                                    << c.twoUp);
    SetSetting(s.get(), Setting::dmOrientation, static_cast<uint64_t>(c.orientation));
    SetSetting(s.get(), Setting::pdmFuncSelectNup, static_cast<uint64_t>(c.twoUp));
    SetSetting(s.get(), Setting::pdmNUPType, 1);
    SettingRow* row = FindSettingById(s.get(), c.id);
    EXPECT_EQ(MapValueToCode(s.get(), row, c.value), c.code);
    EXPECT_EQ(MapCodeToValue(s.get(), row, c.code), c.value);
    SetSettingCode(s.get(), c.id, c.code);
    EXPECT_EQ(GetSetting(s.get(), c.id), c.value);
    EXPECT_EQ(GetSettingCode(s.get(), c.id), c.code);
  }
}

TEST_F(SettingAccess, WritesMarkTheRowSetDirtyAndRaiseChangeGroups) {
  SettingRow* row = FindSettingById(s.get(), Setting::dmCopies);
  row->changeGroups = 0x10000 | 0x2000000 | 0x4;  // only bits within 0x11f0000 are raised
  EXPECT_EQ(row->Mark(), 0u);
  EXPECT_EQ(WriteSetting(s.get(), row, 3), 0x10000u);
  EXPECT_EQ(row->Mark(), 1u);
  EXPECT_EQ(s->work->dirty, 1u);
  EXPECT_EQ(GetChangeFlags(s.get()), 0x10000u);

  // Saved-copy writes leave marks, the dirty flag and the change word alone.
  s->work->dirty = 0;
  SettingRow* other = FindSettingById(s.get(), Setting::dmPrintQuality);
  other->changeGroups = 0x20000;
  SetSavedSetting(s.get(), Setting::dmPrintQuality, 600);
  EXPECT_EQ(GetSavedSetting(s.get(), Setting::dmPrintQuality), 600u);
  EXPECT_EQ(GetSetting(s.get(), Setting::dmPrintQuality), 0u);
  EXPECT_EQ(other->Mark(), 0u);
  EXPECT_EQ(s->work->dirty, 0u);
  EXPECT_EQ(GetChangeFlags(s.get()), 0x10000u);

  // List-pointer ids: the pointer goes to its slot without mark or dirty flag.
  int marker = 0;
  SetSetting(s.get(), Setting::pdmFontTable, reinterpret_cast<uintptr_t>(&marker));
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmFontTable), reinterpret_cast<uintptr_t>(&marker));
  EXPECT_EQ(s->work->dirty, 0u);
  EXPECT_EQ(FindSettingById(s.get(), Setting::pdmFontTable)->Mark(), 0u);
  SetSetting(s.get(), Setting::pdmFontTable, 0);
}

TEST_F(SettingAccess, ScaleMirrorFollowsTheScaleType) {
  SetSetting(s.get(), Setting::pdmScaleType, 1);
  SetSetting(s.get(), Setting::pdmScaleH, 150);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmScaleV), 150u);
  SetSetting(s.get(), Setting::pdmScaleType, 0);
  SetSetting(s.get(), Setting::pdmScaleH, 80);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmScaleV), 150u);
}

TEST_F(SettingAccess, ChangeWordRules) {
  RaiseChangeFlags(s.get(), 0x20003);
  EXPECT_EQ(RaiseChangeFlags(s.get(), 0x10005), 0x30005u);
  EXPECT_EQ(RaiseChangeFlags(s.get(), 0), 0u);
  RaiseChangeFlags(s.get(), 0x10000000);
  s->work->historyChange[0] = 0x10000001;
  ClearChangeFlags(s.get(), 0x1);
  EXPECT_EQ(s->work->historyChange[0], 0x10000001u);
  ClearChangeFlags(s.get(), 0x10000001);  // a mask above 0x0fffffff reaches the history words
  EXPECT_EQ(s->work->historyChange[0], 0u);
  EXPECT_EQ(GetChangeFlags(s.get()), 0u);
  SetLoadResult(s.get(), 3);
  EXPECT_EQ(GetLoadResult(s.get()), 3u);
}

TEST_F(SettingAccess, LookupByKeyFallsBackToTheKeyTable) {
  EXPECT_EQ(FindSettingByKey(s.get(), 454)->Id(), 7u);  // a descriptor key
  // A key only the key table names (a control key bound to a setting).
  const KeyName* alias = nullptr;
  for (const auto& k : kKeyTable)
    if (k.settingId && FindStaticSetting(k.settingId)->key != static_cast<uint16_t>(k.key)) {
      bool carried = false;
      for (const auto& d : kSettingTable) carried |= d.key == static_cast<uint16_t>(k.key);
      if (!carried) {
        alias = &k;
        break;
      }
    }
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(FindSettingByKey(s.get(), alias->key)->Id(), alias->settingId);
  EXPECT_EQ(FindSettingByKey(s.get(), 0), nullptr);
  EXPECT_EQ(GetSettingName(s.get(), Setting::dmCopies), std::u16string_view(u"dmCopies"));
}

TEST_F(SettingAccess, UserUnitsAndCustomSizeLimits) {
  uint32_t lo = 0, hi = 0;
  ASSERT_EQ(GetCustomSizeLimits(s.get(), Setting::wdmFreeSizeWidth, &lo, &hi), 1);  // millimetres (pdmDspUnit 0)
  EXPECT_EQ(lo, 1000u);
  EXPECT_EQ(hi, 3050u);
  EXPECT_EQ(GetCustomSizeLimits(s.get(), Setting::dmCopies, &lo, &hi), 0);
  EXPECT_EQ(GetSettingInUserUnits(s.get(), 0, -1), 0u);
  EXPECT_EQ(GetSettingInUserUnits(s.get(), 0, 9920), 2100u);
  SetSetting(s.get(), Setting::pdmDspUnit, 1);  // hundredths of an inch
  EXPECT_EQ(SetSettingFromUserUnits(s.get(), 0, 850), 10200u);
  EXPECT_EQ(SetSettingFromUserUnits(s.get(), 0, -5), 0u);
}
