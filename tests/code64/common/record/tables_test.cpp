// Invariants of the transcribed tables: descriptors, value codes, keys, value names, messages, pages, allowed values.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "record/descriptor.h"
#include "record/exc_tables.h"
#include "record/record.h"
#include "record/symbols.h"
#include "record/value_tables.h"

using namespace hlcs::core;

TEST(SettingTable, RowsAreInIdOrderAndEveryFieldFitsItsBlock) {
  for (int p = 0; p < kSettingCount; ++p) {
    const SettingDescriptor& d = kSettingTable[p];
    uint32_t expect = p < kFirstRunLength ? p + 1 : p + 1 + 8445;
    ASSERT_EQ(d.id, expect) << "position " << p + 1;
    EXPECT_EQ(SettingIndex(d.id), p);
    ASSERT_GE(d.block, 1);
    ASSERT_LE(d.block, 3);
    EXPECT_LE(uint32_t(d.offset) + d.size, kBlockSize[d.block]) << d.id;
    if (IsBitType(d.type)) {
      EXPECT_LT((d.type - SettingType::Bit0) / 8u, d.size) << d.id;
    }
  }
  EXPECT_EQ(SettingIndex(0), -1);
  EXPECT_EQ(SettingIndex(1556), -1);
  EXPECT_EQ(SettingIndex(10000), -1);
  EXPECT_EQ(SettingIndex(10435), -1);
}

// The stores the walks rely on: INI rows lie in the DEVMODE and work blocks and go to the printer's own section,
// every device-block row is kept in printer data (67 of them under a value name), and only work fields are not kept.
TEST(SettingTable, StoreKindsKeepToTheirBlocks) {
  int deviceValues = 0;
  for (const SettingDescriptor& d : kSettingTable) {
    switch (d.store) {
      case StoreKind::Ini:
        EXPECT_TRUE(d.block == RecordBlock::Devmode || d.block == RecordBlock::Work) << d.id;
        EXPECT_EQ(d.section, nullptr) << d.id;
        break;
      case StoreKind::PrinterData:
        if (d.block == RecordBlock::Device && d.valueName) ++deviceValues;
        break;
      case StoreKind::NotKept: EXPECT_EQ(d.block, RecordBlock::Work) << d.id; break;
      default: ADD_FAILURE() << "store kind " << int(d.store) << " of " << d.id;
    }
    if (d.block == RecordBlock::Device) {
      EXPECT_EQ(d.store, StoreKind::PrinterData) << d.id;
    }
  }
  EXPECT_EQ(deviceValues, 72);
}

// The identifier column names every row: a field name is the identifier itself, and a setting without a
// field name that the key table names carries that symbol without its prefix.
TEST(SettingTable, IdentifiersNameTheirRows) {
  struct Row {
    uint32_t id;
    const char* ident;
    bool field;
  };
  static constexpr Row kRows[] = {
#define SETTING(id, ident, named, ...) {id, #ident, std::string_view(#named) == "FIELD"},
#include "record/tables/settings.def"
#undef SETTING
  };
  for (const Row& r : kRows) {
    const SettingDescriptor* d = FindStaticSetting(r.id);
    ASSERT_NE(d, nullptr) << r.ident;
    if (r.field) {
      ASSERT_NE(d->name, nullptr) << r.ident;
      EXPECT_EQ(std::u16string(d->name), std::u16string(r.ident, r.ident + std::strlen(r.ident)));
      continue;
    }
    EXPECT_EQ(d->name, nullptr) << r.ident;
    const KeyName* key = d->key ? FindKeyEntryByKey(d->key) : nullptr;
    if (key) {
      EXPECT_EQ(std::string(key->symbol), std::string("KPD_") + r.ident);
    }
  }
  static_assert(Setting::dmPaperSize == 8 && Setting::pdmLockDstResolutionBoth == 10434);
}

// Every byte (and, for bit rows, every bit) belongs to at most one setting, except the one deliberate
// alias: the tile bit of wdmWmPosi (940) inside the byte of wdmWmPosi (939).
TEST(SettingTable, FieldsDoNotOverlapExceptTheWatermarkPositionAlias) {
  std::map<uint32_t, uint32_t> byteOwner;         // record byte -> id of a non-bit row
  std::map<uint32_t, uint32_t> bitOwner;          // record bit -> id of a bit row
  std::vector<std::pair<uint32_t, uint32_t>> bitOnByte;
  for (const auto& d : kSettingTable) {
    if (ListSlotIndex(d.id) >= 0) continue;
    uint32_t base = kBlockBase[d.block] + d.offset;
    if (IsBitType(d.type)) {
      uint32_t n = d.type - SettingType::Bit0;
      uint32_t bit = (base + n / 8) * 8 + n % 8;
      EXPECT_TRUE(bitOwner.emplace(bit, d.id).second) << "bit shared by " << d.id << " and " << bitOwner[bit];
    } else {
      for (uint32_t b = base; b < base + d.size; ++b)
        EXPECT_TRUE(byteOwner.emplace(b, d.id).second) << "byte " << b << " of " << d.id << " and " << byteOwner[b];
    }
  }
  for (const auto& [bit, id] : bitOwner) {
    auto it = byteOwner.find(bit / 8);
    if (it != byteOwner.end()) bitOnByte.emplace_back(id, it->second);
  }
  ASSERT_EQ(bitOnByte.size(), 1u);
  EXPECT_EQ(bitOnByte[0], (std::pair<uint32_t, uint32_t>{Setting::wdmWmPosiTile, Setting::wdmWmPosi}));
  // Block 1 ends exactly at the last state byte.
  EXPECT_EQ(kBlockBase[1] + FindStaticSetting(Setting::pdmBidiFunc)->offset + 1, kDevmodeSize);
}

TEST(SettingTable, ValueCodeListsBelongToTheirRowsAndSecondListsToFourSettings) {
  const auto twoLists = [](uint32_t id) {
    return id == Setting::pdmNUPType || id == Setting::pdmDuplexType || id == Setting::pdmPunchType ||
           id == Setting::pdmStapleType;
  };
  int withCodes = 0;
  for (const auto& d : kSettingTable) {
    if (!d.codes) continue;
    ++withCodes;
    int lists = 0;
    const ValueCode* e = d.codes;
    for (;;) {
      while (e->code) ++e;
      ++lists;
      // A second list follows directly only for the N-up, duplex, punch and staple types.
      if (lists == 2 || !twoLists(d.id)) break;
      ++e;
    }
    EXPECT_EQ(lists, twoLists(d.id) ? 2 : 1) << d.id;
  }
  EXPECT_EQ(withCodes, 91);
}

TEST(SymbolTables, CountsAndKeysAreComplete) {
  std::set<int> keys;
  for (const auto& k : kKeyTable) keys.insert(k.key);
  EXPECT_EQ(keys.size(), size_t(kKeyCount));
  EXPECT_EQ(*keys.begin(), 1);
  EXPECT_EQ(*keys.rbegin(), 1771);
  // Every descriptor key is named by the key table with the same setting id.
  for (const auto& d : kSettingTable) {
    if (!d.key) continue;
    const KeyName* k = FindKeyEntryByKey(d.key);
    ASSERT_NE(k, nullptr) << d.id;
    EXPECT_EQ(k->settingId, d.id) << d.id;
  }
  int controls = 0;
  for (const auto& p : kPageTemplate) controls += p.controlCount;
  EXPECT_EQ(controls, kControlCount);
  EXPECT_EQ(kPageTemplate[kPageCount - 1].controls + kPageTemplate[kPageCount - 1].controlCount,
            kControlTable + kControlCount);
  EXPECT_EQ(kValueNameTable[kValueNameCount - 1].settingId, Setting::dmPaperSize);
  EXPECT_EQ(kValueTextTable[0].settingId, Setting::dmPaperSize);
}

// Lookups answer the first match in table order where (setting, code) pairs and symbols repeat.
TEST(SymbolTables, FirstMatchOrderIsKept) {
  std::map<std::pair<int, uint32_t>, const ValueName*> first;
  std::map<std::string, const ValueName*> firstSym;
  int repeats = 0;
  auto visit = [&](const ValueName& v) {
    if (!first.emplace(std::make_pair(int(v.settingId), v.code), &v).second) ++repeats;
    firstSym.emplace(v.symbol, &v);
  };
  for (const auto& v : kValueNameTable) visit(v);
  for (const auto& v : kValueTextTable) visit(v);
  EXPECT_GT(repeats, 0);
  for (const auto& [k, v] : first) ASSERT_EQ(FindValueNameByCode(k.first, k.second), v);
  for (const auto& [k, v] : firstSym) ASSERT_EQ(FindValueNameBySymbol(k.c_str()), v);
}

// Which allowed-value rows list their values exactly, and from where.
TEST(AllowedValueTable, RowsAndTheSourceOfTheirValues) {
  int rows = 0, fromCodes = 0, fromSymbols = 0, notExact = 0;
  uint64_t total = 0;
  for (const AllowedValueRow* r = GetAllowedValueTable(); r->settingId; ++r) {
    ++rows;
    total += r->count;
    if (r->source == kAllowedFromCodes) ++fromCodes;
    if (r->source == kAllowedFromSymbols) ++fromSymbols;
    if (r->source == kAllowedNotExact) ++notExact;
    if (r->source != kAllowedNotExact) {
      std::set<int32_t> distinct(r->values, r->values + r->count);
      EXPECT_EQ(distinct.size(), r->count) << r->settingId;
    }
  }
  EXPECT_EQ(rows, 259);
  EXPECT_EQ(total, 15068u);
  EXPECT_EQ(fromCodes, 83);
  EXPECT_EQ(fromSymbols, 8);
  EXPECT_EQ(notExact, 168);
  // Samples of each kind: pdmDuplexType from its codes, dmPaperSize not reproduced (56 of 186 values).
  EXPECT_EQ(IsAllowedValueExact(Setting::pdmDuplexType), 1);
  EXPECT_EQ(IsAllowedValueExact(Setting::dmPaperSize), 0);
  EXPECT_EQ(IsAllowedValueExact(Setting::pdmScaleH), 0);
}

TEST(ExcTables, OptionRowsAndTheirSharedValueLists) {
  const ExcOptionRow* rows = GetExcOptionTable();
  ASSERT_EQ(GetExcOptionCount(), 48);
  std::set<const ExcValueList*> distinct;
  int conditional = 0, linked = 0;
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(rows[i].conditions, nullptr) << i;  // no row carries a condition chain of its own
    EXPECT_EQ(rows[i].kindFlags & kExcOptionTrySetting, 0u) << i;
    if (!rows[i].values) continue;
    distinct.insert(rows[i].values);
    EXPECT_EQ(GetExcValueListLength(rows[i].values), rows[i].values->count);
    for (int e = 0; e < rows[i].values->count; ++e) {
      const ExcValueEntry& v = rows[i].values->entries[e];
      conditional += v.conditions != nullptr;
      linked += v.links != nullptr;
      for (const ExcCell* c = v.conditions; c; c = c->next) EXPECT_EQ(c->link, kExcLinkOr) << i << " " << e;
    }
  }
  EXPECT_EQ(distinct.size(), 23u);
  EXPECT_EQ(conditional, 47);
  EXPECT_EQ(linked, 44);  // the two resolution lists serve two rows each
  // A value's links and conditions, as the rows give them: COLLATE's shifted sort under either finisher.
  const ExcValueEntry& shift = rows[0].values->entries[3];
  ASSERT_NE(shift.conditions, nullptr);
  ASSERT_NE(shift.conditions->next, nullptr);
  EXPECT_EQ(shift.conditions->settingId, Setting::pdmOutputOption2TypeFin50);
  EXPECT_EQ(shift.conditions->next->settingId, Setting::pdmOutputOption2TypeFinMF);
  EXPECT_EQ(shift.conditions->next->next, nullptr);
  EXPECT_EQ(shift.links->settingId, Setting::pdmFuncSelectSort);
  // NUP's four-up values set the N-up kind first; USERCODE's option link turns the user code on.
  const ExcValueEntry& fourUp = rows[36].values->entries[3];
  EXPECT_EQ(fourUp.links->settingId, Setting::pdmNUPPOSTKind);
  EXPECT_EQ(fourUp.links->value, 2u);
  EXPECT_EQ(rows[7].links->settingId, Setting::pdmLogCodeUse);
  EXPECT_STREQ(rows[0].command, "COLLATE");
  EXPECT_EQ(rows[0].values->entries[3].flags, 0x110u);
  EXPECT_EQ(rows[8].values, rows[13].values);  // TRAYPAPER1 ... MANUALPAPER share
  EXPECT_NE(rows[38].values, rows[20].values);  // MEDIATYPE has its own list
  EXPECT_EQ(rows[45].kindFlags, 0x10100u);
  EXPECT_EQ(rows[47].settingId, Setting::FinishingCondition724);
  EXPECT_EQ(rows[29].valueForm, 8u);
  EXPECT_EQ(rows[7].valueForm, 16u);
  ExcValueList foreign{1, nullptr};
  EXPECT_EQ(GetExcValueListLength(&foreign), 0);
  EXPECT_EQ(GetExcKeyMapTable()[0].replacement, 119u);
  EXPECT_EQ(GetExcRequiredCommands()[2], 46);
  EXPECT_EQ(GetExcWatermarkTable()[5].type, 256u);
  EXPECT_STREQ(GetExcWatermarkString(GetExcWatermarkTable()[5].item + 1), "PAPER");
  EXPECT_EQ(GetExcWatermarkTable()[17].item, 950u);
}
