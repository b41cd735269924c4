// Record conversions: monitor PMInfo records into the device record, and the flat 2,400-byte PrnInfo.
#include <deque>

#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

// Raw PMInfo building blocks, kept alive by the builder.
struct Pm {
  // Callers hold raw pointers into these blocks. Adding at the end of a deque leaves its earlier
  // elements in place, so the pointers stay good until the Pm goes away.
  std::deque<std::vector<BYTE>> blocks;
  // The pointer arrays that the group records refer to, kept separately because a group stores an
  // address and not the items.
  std::deque<std::vector<void*>> arrays;
  // The block is zeroed, so a field the test does not set reads as 0 or a null pointer.
  BYTE* Block(size_t n) {
    blocks.emplace_back(n, 0);
    return blocks.back().data();
  }
  // Copies the pointer's bytes to a plain byte offset. Pointers take eight bytes in these records,
  // which is why neighbouring pointer fields stand 8 apart.
  static void Ptr(void* base, size_t off, const void* p) { memcpy(static_cast<BYTE*>(base) + off, &p, sizeof(p)); }
  static void I32(void* base, size_t off, int32_t v) { memcpy(static_cast<BYTE*>(base) + off, &v, 4); }
  // A group record {count; reserved; items}.
  BYTE* Group(const std::vector<void*>& items, int32_t count = -2) {
    arrays.push_back(items);
    BYTE* g = Block(16);
    I32(g, 0, count == -2 ? int32_t(items.size()) : count);
    Ptr(g, 8, arrays.back().data());
    return g;
  }
  // Only the address of the text is stored, so it must outlive the conversion; the tests pass
  // string literals.
  BYTE* Status(uint32_t code, const char* text, int32_t severity) {
    BYTE* it = Block(24);
    I32(it, 4, int32_t(code));
    Ptr(it, 8, text);
    I32(it, 16, severity);
    return it;
  }
  BYTE* Tray(const char* name, int32_t level, int32_t w, int32_t h, int32_t media, int32_t flags) {
    BYTE* it = Block(72);
    Ptr(it, 0, name);
    I32(it, 8, level);
    I32(it, 32, w);
    I32(it, 36, h);
    I32(it, 60, media);
    I32(it, 68, flags);
    return it;
  }
};

// A pointer with all bits set marks a part as not reported. It is not null, so a null check alone
// would let it through to be read.
const void* kAllOnes = reinterpret_cast<const void*>(~uintptr_t(0));

// Kind and letter must fit together: kind 1 refuses 'e', kind 3 refuses even 'd', and kind 4 takes
// any of the letters tried. A refusal sets ERROR_INVALID_PARAMETER, and a success resets the last
// error to 0.
TEST(LumPmInfo, KindAndCheckLetter) {
  Record rec;
  Pm pm;
  BYTE* info = pm.Block(96);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(1, info, 'e', 0, rec.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(3, info, 'd', 0, rec.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (DWORD letter : {DWORD('d'), DWORD('x'), DWORD(0)}) {
    EXPECT_TRUE(Lum().PMInfoToPrnInfoEx(4, info, letter, 0xFFFF, rec.get()));
    EXPECT_EQ(GetLastError(), 0u);
  }
  EXPECT_EQ(rec->pEngineStatus, nullptr) << "kind 4 changes nothing";
  // Kind 1 with 'd' is a valid pair, so this refusal comes from the record that was made with 403.
  Record old(403);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(1, info, 'd', 0, old.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The status word adds codes to the list by kind. For kind 1, 0x00400080 adds 10003 and 10023
// behind the earlier 7; with the top bit set in the kind, the same word adds nothing and 7 stays
// alone.
TEST(LumPmInfo, StatusWordAddsCodesByKind) {
  struct Case {
    DWORD kind;
    DWORD letter;
    uint32_t word;
    std::vector<uint32_t> codes;
  } cases[] = {
      {1, 'd', 0x08000000, {7, uint32_t(-254)}},
      {1, 'd', 0x00400080, {7, 10003, 10023}},
      {0x80000001, 'd', 0x00400080, {7}},
      {8, 'f', 0x0000000C, {510023, 10003}},
      {8, 'f', 0x00200000, {510023}},
      {2, 'e', 0x00000100, {410023}},
      {0x80000002, 'e', 0x00000100, {}},
  };
  for (const Case& c : cases) {
    Record rec;
    rec.AddStatus(7);  // an earlier item stays for kind 1 without the engine group
    Pm pm;
    BYTE* info = pm.Block(96);
    uint32_t word = c.word;
    // The information block holds the address of the word, not its value, so the variable has to
    // live through the call.
    Pm::Ptr(info, 0, &word);
    std::vector<uint32_t> want = c.codes;
    // The low 16 bits carry the kind: 0x80000001 still counts as 1 and keeps its earlier item,
    // while 0x80000002 counts as 2 and gets the empty group.
    if ((c.kind & 0xFFFF) != 1) {
      Pm::Ptr(info, 8, pm.Group({}));  // an empty engine group clears the list
      if (!want.empty() && want[0] == 7) want.erase(want.begin());
    }
    ASSERT_TRUE(Lum().PMInfoToPrnInfoEx(c.kind, info, c.letter, 0, rec.get())) << c.kind;
    std::vector<uint32_t> got;
    for (auto* it : Items<EngineStatusItem>(rec->pEngineStatus)) got.push_back(it->statusCode);
    // A list that would end up empty receives 10001. In the last row the group clears 7 and the
    // word adds nothing, so 10001 is all that remains.
    if (want.empty()) want = {10001};
    EXPECT_EQ(got, want) << std::hex << c.kind << " " << c.word;
  }
}

// For kind 1 the group at offset 8 fills the loaded fonts and the one at 48 the status list,
// unlike kinds 2 and 8, whose status group is at 8.
TEST(LumPmInfo, KindOneGroups) {
  Record rec;
  Pm pm;
  BYTE* info = pm.Block(96);
  uint32_t word = 0x00400000;
  Pm::Ptr(info, 0, &word);
  BYTE* emul1 = pm.Block(24);
  Pm::Ptr(emul1, 8, "1.23456789abcdefghij");
  Pm::Ptr(emul1, 16, "TPDL");
  BYTE* emul2 = pm.Block(24);
  Pm::Ptr(emul2, 16, "Adobe PostScript 3");
  BYTE* emul3 = pm.Block(24);
  Pm::Ptr(emul3, 8, "9");
  Pm::Ptr(emul3, 16, "Unknown");
  // The null entry is passed over without ending the group: four pointers give three emulations,
  // and the one behind the gap is still read.
  Pm::Ptr(info, 16, pm.Group({emul1, emul2, nullptr, emul3}));
  Pm::Ptr(info, 8, pm.Group({pm.Block(8)}));
  Pm::Ptr(info, 48, pm.Group({pm.Status(40300, "Output full", 1), pm.Status(12001, "x", 3)}));
  // 0x164 is 'd' (0x64) with a further bit above the low byte, and it is accepted as 'd'.
  ASSERT_TRUE(Lum().PMInfoToPrnInfoEx(1, info, 0x164, 0xF, rec.get()));
  EXPECT_EQ(rec->stateValue, 0);
  EXPECT_EQ(rec->notReady, 1);
  EXPECT_EQ(rec->busy, 1);
  auto emuls = Items<EmulationItem>(rec->pLoadedEmul);
  ASSERT_EQ(emuls.size(), 3u);
  EXPECT_EQ(emuls[0]->code, 1);
  // The version is cut to 15 characters, so "fghij" is lost. The main program version below is the
  // same text, taken from the TPDL entry.
  EXPECT_STREQ(emuls[0]->version, "1.23456789abcde");
  EXPECT_STREQ(rec->pMainProgVersion, "1.23456789abcde");
  EXPECT_EQ(emuls[1]->code, 2);
  EXPECT_STREQ(emuls[1]->version, "");
  EXPECT_EQ(rec->pTPSVersion, nullptr) << "no version was reported";
  // An emulation with an unknown name is kept under code 0, not dropped.
  EXPECT_EQ(emuls[2]->code, 0);
  EXPECT_EQ(Codes(rec->pLoadedFont), (std::vector<uint32_t>{0}));
  auto status = Items<EngineStatusItem>(rec->pEngineStatus);
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0]->statusCode, 40300u);
  EXPECT_STREQ(status[0]->text, "Output full");
  EXPECT_EQ(status[1]->statusCode, 12001u);
  EXPECT_EQ(status[2]->statusCode, 10023u) << "busy bit without the alert bit";
  EXPECT_EQ(rec->hasError, 1);
}

// Covers the ways a part can be missing: an all-ones pointer for the status word and the
// emulations, and a count of -1 for the group at offset 8. The earlier status item must survive
// and no emulation list may appear.
TEST(LumPmInfo, UnreportedPartsAreSkipped) {
  Record rec;
  rec.AddStatus(50101);
  Pm pm;
  BYTE* info = pm.Block(96);
  Pm::Ptr(info, 0, kAllOnes);
  Pm::Ptr(info, 8, pm.Group({}, -1));
  Pm::Ptr(info, 16, kAllOnes);
  ASSERT_TRUE(Lum().PMInfoToPrnInfoEx(1, info, 'd', 0xF, rec.get()));
  EXPECT_EQ(Codes(rec->pEngineStatus), (std::vector<uint32_t>{50101 & 0xFFFF}));
  EXPECT_EQ(rec->pLoadedEmul, nullptr);
}

// Converts a whole device report, starting from a record that already has a tray and a
// description, so that replaced and cleared fields can be seen as well as new ones.
TEST(LumPmInfo, DeviceTraysBinsAndOptions) {
  Record rec;
  rec.AddTray(99);
  rec->pDescription = static_cast<char*>(GlobalAlloc(GPTR, 4));
  Pm pm;
  BYTE* info = pm.Block(96);
  BYTE* dev = pm.Block(32);
  Pm::Ptr(dev, 0, "Model X");
  Pm::Ptr(dev, 8, "SYS 2.0");
  // The reported figure is divided by 1024: 131072 becomes a memorySize of 128.
  Pm::I32(dev, 16, 131072);
  Pm::Ptr(dev, 24, "Maker");
  Pm::Ptr(info, 0, dev);
  Pm::Ptr(info, 8, pm.Group({pm.Tray("Tray 1", 0x300, 297, 210, 0x800, 0), pm.Tray("Tray 2", 0x10, 299, 212, -1, 5),
                             pm.Tray("LCT", -1, 300, 210, 0x3, -1), pm.Tray(nullptr, 0x800, -1, 210, 0x20000, 0x100),
                             pm.Tray("Bypass Tray", 0x400, 100, 100, 0x1000, 0x100)}));
  // The interposer comes from its own group at offset 80, and its tray is added behind the five
  // ordinary ones.
  Pm::Ptr(info, 80, pm.Group({pm.Tray("Interposer Tray", 0x200, 215, 279, 0x100000, 0)}));
  BYTE* bin1 = pm.Block(16);
  Pm::Ptr(bin1, 0, "Finisher Shift Tray 2");
  Pm::I32(bin1, 8, 1);
  BYTE* bin2 = pm.Block(16);
  Pm::I32(bin2, 8, -1);
  Pm::Ptr(info, 16, pm.Group({bin1, bin2}));
  std::vector<void*> options;
  // Options keep their places: 291, 298 and 449 become 4, 31 and 142, while 311, -1 and 1000 have
  // no code of their own and leave a 0 in the list.
  for (int32_t code : {291, 298, 311, 449, -1, 1000}) {
    BYTE* o = pm.Block(8);
    Pm::I32(o, 0, code);
    options.push_back(o);
  }
  Pm::Ptr(info, 48, pm.Group(options));
  ASSERT_TRUE(Lum().PMInfoToPrnInfoEx(0x8000, info, 'h', 0x1 | 0x2 | 0x400 | 0x4 | 0x40, rec.get()));
  EXPECT_STREQ(rec->pModelName, "Model X");
  EXPECT_STREQ(rec->pSYSVersion, "SYS 2.0");
  EXPECT_STREQ(rec->pMakerName, "Maker");
  EXPECT_EQ(rec->pDescription, nullptr);
  EXPECT_EQ(rec->memorySize, 128u);
  EXPECT_EQ(rec->modelCode, 255);
  // Sizes match with some tolerance: 299 x 212 still gives 9 like 297 x 210, but 300 x 210 falls
  // to 2, as does 100 x 100. An unreported width gives 41. Levels become percentages, with 0x800,
  // 0x400 and 0x200 giving 75, 50 and 25 and -1 giving 100. Media 0x3 has two bits set and gives
  // 0. Flags pass through unchanged.
  struct Want {
    uint16_t code, size, level, media;
    uint32_t flags;
  } want[] = {{3, 9, 10, 3, 0},       {4, 9, 0, 0, 5},        {11, 2, 100, 0, 0xFFFFFFFF},
              {0, 41, 75, 4, 0x100}, {1, 2, 50, 6, 0x100}, {101, 22, 25, 23, 0}};
  auto trays = Items<TrayItem>(rec->pTrayInfo);
  ASSERT_EQ(trays.size(), 6u) << "the earlier tray list is replaced";
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(trays[i]->code, want[i].code) << i;
    EXPECT_EQ(trays[i]->paperSize, want[i].size) << i;
    EXPECT_EQ(trays[i]->level, want[i].level) << i;
    EXPECT_EQ(trays[i]->media, want[i].media) << i;
    EXPECT_EQ(trays[i]->flags, want[i].flags) << i;
  }
  auto bins = Items<OutBinItem>(rec->pOutBinInfo);
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_EQ(bins[0]->code, 27);
  EXPECT_EQ(bins[0]->state, 2);
  // A bin without a name gets 255, and its state of -1 becomes 0, whereas the reported state 1 of
  // the first bin becomes 2.
  EXPECT_EQ(bins[1]->code, 255);
  EXPECT_EQ(bins[1]->state, 0);
  EXPECT_EQ(rec->outBinWord, 255u);
  EXPECT_EQ(Codes(rec->pDeviceInfo), (std::vector<uint32_t>{4, 31, 0, 142, 0, 0}));
}

// Makes an allocation fail while a tray item, and then a kind 1 status item, is being added. Both
// calls must answer false with ERROR_NOT_ENOUGH_MEMORY.
TEST(LumPmInfo, RefusedTrayItemReportsMemory) {
  Record rec;
  Pm pm;
  BYTE* info = pm.Block(96);
  Pm::Ptr(info, 8, pm.Group({pm.Tray("Tray 1", 0, 297, 210, 1, 0)}));
  hlcs::test::TempSysRoot root;
  HlcsFailAllocations(0, 1);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(0x8000, info, 'h', 0x2, rec.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // Failing is switched off again before the test goes on, as the setting would otherwise outlast
  // the call it was meant for.
  HlcsFailAllocations(0, 0);
  BYTE* kind1 = pm.Block(96);
  Pm::Ptr(kind1, 48, pm.Group({pm.Status(1, "", 0)}));
  HlcsFailAllocations(0, 1);
  EXPECT_FALSE(Lum().PMInfoToPrnInfoEx(1, kind1, 'd', 0x2, rec.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  HlcsFailAllocations(0, 0);
}

// The first word of the flat record has two forms: the code itself for a single status, or a
// combined value when there are several.
TEST(LumPrnInfo, EngineStatusForms) {
  BYTE out[2400];
  Record two;
  two.AddStatus(40300);
  two.AddStatus(10001);
  two->hasError = 1;
  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(two.get(), out, 0x80000));
  // The low half is 0x6B and the high half the sum of the codes: 40300 + 10001 = 50301, which is
  // 0xC47D.
  EXPECT_EQ(Get32(out, 0), 0xC47D006Bu);
  EXPECT_EQ(Get32(out, 1720), 40300u);
  EXPECT_EQ(Get32(out, 1724), 10001u);
  EXPECT_EQ(Get32(out, 1848), 2u);
  EXPECT_EQ(out[1382], 1);
  EXPECT_EQ(Get32(out, 1384), 2400u);

  Record one;
  one.AddStatus(41000);
  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(one.get(), out, 0x80000));
  EXPECT_EQ(Get32(out, 0), 41000u);
  // With a single status the code stands in the first word alone; the list at 1720 stays 0
  // although the count at 1848 is 1.
  EXPECT_EQ(Get32(out, 1720), 0u);
  EXPECT_EQ(Get32(out, 1848), 1u);

  Record many;
  for (int i = 0; i < 40; ++i) many.AddStatus(1);
  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(many.get(), out, 0x80000));
  // Of 40 items 32 are taken, and the high half covers just those: 32 times code 1 gives 32.
  EXPECT_EQ(Get32(out, 0), (32u << 16) | 0x6B);
  EXPECT_EQ(Get32(out, 1848), 32u);
}

// Overfills the lists and strings to show where the flat record cuts them, then converts again
// with other groups to show which fields depend on the group mask.
TEST(LumPrnInfo, TraysBinsStringsAndDeviceBits) {
  Record rec;
  for (int i = 0; i < 70; ++i) {
    TrayItem* t = rec.AddTray(uint32_t(i + 1));
    t->paperSize = uint16_t(100 + i);
    t->level = uint16_t(i);
    t->media = uint16_t(200 + i);
  }
  rec->trayWord = 0x77;
  rec->pModelName = static_cast<char*>(GlobalAlloc(GPTR, 400));
  memset(rec->pModelName, 'M', 399);
  rec->pMakerName = static_cast<char*>(GlobalAlloc(GPTR, 8));
  strcpy(rec->pMakerName, "Mk");
  for (uint32_t d : {1u, 3u, 38u, 6u, 31u, 134u}) rec.AddDevice(d);
  BYTE out[2400];
  // The buffer starts with a non-zero pattern, so the zeros expected further down prove that the
  // conversion clears what it does not fill.
  memset(out, 0xEE, sizeof(out));
  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(rec.get(), out, 0x8 | 0x400));
  EXPECT_EQ(Get32(out, 848), 64u);
  // This word follows directly on the sixteen-entry list at 1424 and still holds 64, so it does
  // not give the length of that list.
  EXPECT_EQ(Get32(out, 1552), 64u);
  EXPECT_EQ(Get32(out, 336 + 63 * 8), 64u);
  // The last tray kept has index 63, hence code 64, size 100 + 63 = 163 and, in the list at 1864,
  // media 200 + 63 = 263. The list at 1424 ends at index 15 with code 16 and level 15.
  EXPECT_EQ(Get32(out, 340 + 63 * 8), 163u);
  EXPECT_EQ(Get32(out, 1864 + 63 * 8), 64u);
  EXPECT_EQ(Get32(out, 1868 + 63 * 8), 263u);
  EXPECT_EQ(Get32(out, 1424 + 15 * 8), 16u);
  EXPECT_EQ(Get32(out, 1428 + 15 * 8), 15u);
  EXPECT_EQ(Get32(out, 8), 0x77u);
  // The 399 characters are cut to 255 and a null, which fills the 256 bytes up to the maker name
  // at 1108.
  EXPECT_EQ(strlen(reinterpret_cast<char*>(out + 852)), 255u);
  EXPECT_STREQ(reinterpret_cast<char*>(out + 1108), "Mk");
  EXPECT_EQ(Get32(out, 1688), 0u) << "duplex field only with its group";
  EXPECT_EQ(Get32(out, 1692), 0x00010003u);
  EXPECT_EQ(Get32(out, 1704), 0x42u);
  EXPECT_EQ(Get32(out, 1708), 0x80u);
  EXPECT_EQ(Get32(out, 1712), 0x2u);
  for (int off : {12, 1388, 1420, 1696, 1700, 1852, 1860, 2376, 2396}) EXPECT_EQ(Get32(out, off), 0u) << off;

  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(rec.get(), out, 0));
  // The same buffer is used again without a refill, so this 0 shows that the old tray count of 64
  // was cleared.
  EXPECT_EQ(Get32(out, 848), 0u);
  EXPECT_EQ(Get32(out, 1704), 0x42u) << "device bits whatever the groups";
  ASSERT_TRUE(Lum().PrnInfoExToPrnInfo(rec.get(), out, 0x20000));
  EXPECT_EQ(Get32(out, 1688), 1u);
}

}  // namespace
}  // namespace lumdat::test
