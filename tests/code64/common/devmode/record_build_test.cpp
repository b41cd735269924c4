// Record creation and merge: default records from the model, the printer's stored DEVMODE, the validity
// tests, and merging DEVMODEs from outside as an entry point receives them.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "devmode/record_build.h"
#include "devmode/record_merge.h"
#include "hlcs/platform_test.h"
#include "library_variants.h"
#include "printer_fixture.h"
#include "record/access.h"
#include "record/fixed_fields.h"
#include "record/setting_ids.h"
#include "record/value_codes.h"
#include "rules/model_lookup.h"
#include "session/process.h"
#include "session/session_open.h"

using namespace hlcs::core;
using hlcs::test::FormOf;
using hlcs::test::Library;

namespace {

// Opens sessions on an installed test printer and checks the records they build, take from the
// spooler or merge. Most tests plant a value at kMarker, hand the DEVMODE in through SetPrinterW
// or MergeSettings, and read the byte back from the session's record: 0x5a shows that the private
// part came through, 0 that the defaults stayed. The library variant is attached with SetVariant
// before the session under test is opened, because it decides how that session fills and merges
// its record. The variant's hooks report through g_ui, and simulated allocation failures are armed
// per test and disarmed in TearDown.
constexpr uint32_t kMarker = Setting::wdmSpecial1Func5;  // an unused byte of the private part

// Test forms of the library variants; the hooks of the user-interface form count their calls.
struct UiCalls {
  int applicationBlocks = 0;
  uint8_t blockSecondByte = 0;
  uint32_t jobCodeMask = 0;
  int jobCodeReads = 0;
} g_ui;
// Stands in for the application-settings step of a merge. It copies byte 286 of the record it is
// given, so a test can tell that the incoming record was passed and not the session's own.
int TestApplicationBlock(SettingsSession*, SettingsRecord* incoming) {
  ++g_ui.applicationBlocks;
  g_ui.blockSecondByte = incoming->bytes[286];
  return 1;
}
// Notes the requested mask and returns 0, so a test can check both whether job codes were read and
// which items were asked for.
uint32_t TestJobCodeRead(SettingsSession*, uint32_t mask) {
  ++g_ui.jobCodeReads;
  g_ui.jobCodeMask = mask;
  return 0;
}
// Starts from the real user-interface form and replaces two hooks, so the rest of the variant's
// behaviour stays as that library has it.
CoreVariant UiVariant() {
  CoreVariant v = FormOf(Library::UserInterface);
  v.applyApplicationSettingsBlock = TestApplicationBlock;
  v.jobCodeReadItems = TestJobCodeRead;
  return v;
}
CoreVariant GraphicsVariant() { return FormOf(Library::Graphics); }

// Reads a string setting as narrow text for comparison with literals. The buffer starts zeroed, so
// a setting that yields nothing gives an empty string. Each UTF-16 unit is cut to one char, which
// suits the ASCII values compared here.
std::string Text(SettingsSession* s, uint32_t id) {
  char16_t buf[1025] = {};
  ReadSettingString(s, FindSettingById(s, id), buf);
  std::string out;
  for (const char16_t* p = buf; *p; ++p) out += static_cast<char>(*p);
  return out;
}

class RecordBuildTest : public hlcs::test::PrinterTest {
 protected:
  void TearDown() override {
    // Disarms the allocation failure before the base class cleans up. Tests may end with it still
    // armed, either by design or because a fatal assertion left them early.
    HlcsFailAllocations(0, 0);
    hlcs::test::PrinterTest::TearDown();
  }
  // A session of the installed printer in the given open mode.
  SettingsSession* Open(uint32_t mode) {
    SettingsSession* s = CreateSettingsSession(printer_, printer_, 0, mode, kKindConstraint, 0, nullptr, nullptr);
    // Sessions opened here are recorded in the fixture's list; a failed open returns null and is
    // not recorded, so callers assert on the result.
    if (s) sessions_.push_back(s);
    return s;
  }
  // A real 1,236-byte record of this printer, with a marker in its private part.
  std::vector<uint8_t> RealDevmode() {
    // The session opens under whichever variant is attached at the time, and mode 2 takes a stored
    // DEVMODE if there is one.
    SettingsSession* s = Open(2);
    EXPECT_TRUE(s && s->record);
    // Copies the DEVMODE part alone; the second block that follows it in a SettingsRecord never
    // travels in a DEVMODE.
    std::vector<uint8_t> dm(s->record->bytes, s->record->bytes + kDevmodeSize);
    dm[kMarker] = 0x5a;
    return dm;
  }
  // Level 8 sets the printer's global default DEVMODE, the one shared by all users. The function
  // returns void because ASSERT_TRUE needs that.
  void StoreDevmode(std::vector<uint8_t>& dm) {
    PRINTER_INFO_8W level8{reinterpret_cast<DEVMODEW*>(dm.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0)) << GetLastError();
  }
  // Keeps the variant in the fixture before passing its address on, so callers may hand in a
  // temporary such as UiVariant().
  void SetVariant(const CoreVariant& v) {
    variant_ = v;
    CoreProcessAttach(nullptr, &variant_);
  }
  CoreVariant variant_{};
};

// Writes through memcpy, so the offset need not be aligned. The caller must keep off + 4 within
// the vector, as nothing here checks it.
void Patch32(std::vector<uint8_t>& dm, uint32_t off, uint32_t v) { std::memcpy(dm.data() + off, &v, 4); }
void Patch16(std::vector<uint8_t>& dm, uint32_t off, uint16_t v) { std::memcpy(dm.data() + off, &v, 2); }

TEST_F(RecordBuildTest, ValidityTestsReadTheHeaderAndTheModelFacts) {
  const std::vector<uint8_t> good = RealDevmode();
  struct Case {
    // Each case overwrites one header field of a good record. A width of 1 copies the low byte of
    // value, which comes first on little-endian Windows: 137 becomes the single byte 0x89.
    const char* what;
    uint32_t offset, value, width;
    // The three tests differ in strictness. Valid needs the exact version and private size,
    // compatible accepts another version but not another private size, and of-model accepts both
    // yet still needs the machine, driver type and mark.
    int valid, ofModel, compatible;
  } cases[] = {
      {"as built", kOffRecordVersion, 322, 4, 1, 1, 1},
      {"private size 1024", kOffPrivateSize, 1024, 4, 0, 1, 0},
      {"older minor version", kOffRecordVersion, 321, 4, 0, 1, 1},
      {"newer major version", kOffRecordVersion, 401, 4, 0, 1, 1},
      {"other machine", kOffMachineId, 137, 1, 0, 0, 0},
      {"driver type 1", kOffDriverType, 1, 1, 0, 0, 0},
      {"other mark", kOffModelMark, 0x78787878, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    SettingsRecord r{};
    std::memcpy(r.bytes, good.data(), kDevmodeSize);
    std::memcpy(r.bytes + c.offset, &c.value, c.width);
    EXPECT_EQ(IsSettingsRecordValid(&r), c.valid) << c.what;
    EXPECT_EQ(IsSettingsRecordOfModel(&r), c.ofModel) << c.what;
    EXPECT_EQ(IsSettingsRecordCompatible(&r), c.compatible) << c.what;
  }
  EXPECT_EQ(IsSettingsRecordValid(nullptr), 0);
  EXPECT_EQ(IsSettingsRecordOfModel(nullptr), 0);
  EXPECT_EQ(IsSettingsRecordCompatible(nullptr), 0);
}

TEST_F(RecordBuildTest, DefaultRecordComesFromTheModelInEveryOpenMode) {
  for (uint32_t mode : {0u, 1u, 2u, 3u}) {
    SettingsSession* s = Open(mode);
    ASSERT_TRUE(s && s->record) << mode;
    const SettingsRecord* r = s->record;
    // Compares four bytes, since the signature is stored without a terminator.
    EXPECT_EQ(0, std::memcmp(r->bytes + kOffSignature, "HLCS", 4)) << mode;
    EXPECT_EQ(1, IsSettingsRecordValid(r)) << mode;
    EXPECT_EQ(kBlockBase[2], LoadU16(r, kOffBase2));
    EXPECT_EQ(kBlockBase[3], LoadU16(r, kOffBase3));
    // Settings the sample model describes hold its defaults.
    for (uint32_t id : {Setting::dmOrientation, Setting::dmPaperSize, Setting::dmDefaultSource, Setting::pdmMediaType})
      EXPECT_EQ(GetSettingCode(s, id), static_cast<uint32_t>(GetItemDefault(s, id))) << mode << " id " << id;
    EXPECT_EQ(Text(s, Setting::wdmDriverVersion), "9.00");
    EXPECT_EQ(GetSetting(s, Setting::pdmPresetNo), 0u);  // the sample has no preset item: preset 0
    EXPECT_EQ(Text(s, Setting::pdmHFFontName), "Arial");
    EXPECT_EQ(Text(s, Setting::pdmCopyProtectFontName), "Arial");
    EXPECT_EQ(GetSetting(s, Setting::pdmLanguageID), 1u);  // no help file: "us"
    EXPECT_EQ(GetPdmCallSrc(s), 1);
    EXPECT_EQ(GetPdmBatchInst(s), 1);
    EXPECT_EQ(GetPdmOSKind(s), 2);
    EXPECT_EQ(GetPdmServerClientMode(s), 0);
  }
}

TEST_F(RecordBuildTest, CreateLeavesTheCurrentRecordAndFailsWithoutMemory) {
  SettingsSession* s = Open(0);
  ASSERT_TRUE(s && s->record);
  SettingsRecord* current = s->record;
  SettingsRecord* fresh = CreateSettingsRecord(s, 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(s->record, current);
  // Builds the same defaults a second time, so the DEVMODE parts must match byte for byte although
  // the new record is not attached to the session.
  EXPECT_EQ(0, std::memcmp(fresh->bytes, current->bytes, kDevmodeSize));
  // The created record belongs to the caller and has to be freed here.
  FreeMem(fresh);
  // Makes the next allocation fail. Creation must then return null and leave the session pointing
  // at its old record.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(CreateSettingsRecord(s, 0), nullptr);
  EXPECT_EQ(s->record, current);
}

TEST_F(RecordBuildTest, StoredDevmodeIsTakenOrLaidOverTheDefaultsByOpenMode) {
  std::vector<uint8_t> dm = RealDevmode();
  Patch16(dm, kOffBase3, 60000);  // stored bases are never followed
  struct Case {
    const char* what;
    uint32_t version;
    uint32_t mode;
    // Whether the stored marker should show up in the session's record; when the DEVMODE is
    // refused, the default there is 0.
    bool marker;
  } cases[] = {
      {"mode 0 takes it", 322, 0, true},
      {"mode 1 takes it", 322, 1, true},
      {"mode 2 takes it", 322, 2, true},
      {"mode 3 lays it over the defaults", 322, 3, true},
      {"mode 0 takes an older compatible one", 321, 0, true},
      {"mode 3 refuses an older one", 321, 3, false},
  };
  for (const Case& c : cases) {
    // The same buffer is stored again for each case, replacing the previous DEVMODE. Version 321
    // separates the modes: mode 0 accepts it as compatible, mode 3 does not.
    Patch32(dm, kOffRecordVersion, c.version);
    StoreDevmode(dm);
    SettingsSession* s = Open(c.mode);
    ASSERT_TRUE(s && s->record) << c.what;
    EXPECT_EQ(s->record->bytes[kMarker], c.marker ? 0x5a : 0) << c.what;
    // The stored base of 60000 must have been replaced by the real one, since later reads through
    // it would land outside the record.
    EXPECT_EQ(kBlockBase[3], LoadU16(s->record, kOffBase3)) << c.what;
    EXPECT_EQ(Text(s, Setting::wdmDriverVersion), "9.00") << c.what;  // the work block has its defaults
  }
}

// An open takes the stored DEVMODE from the printer's facts as they are at that open: one stored by another
// process since the last open is taken, and the facts a caller brings are not taken for the stored record.
TEST_F(RecordBuildTest, EachOpenTakesTheStoredDevmodeAsItIsThen) {
  std::vector<uint8_t> dm = RealDevmode();
  StoreDevmode(dm);
  SettingsSession* first = Open(0);
  ASSERT_TRUE(first && first->record);
  EXPECT_EQ(first->record->bytes[kMarker], 0x5a);
  dm[kMarker] = 0x33;
  // Stores from a child process, so nothing this process may remember about the printer is updated
  // by the call. The lambda's 0 or 1 becomes the result that is checked.
  ASSERT_EQ(0, hlcs::test::RunInChild([&] {
    PRINTER_INFO_8W level8{reinterpret_cast<DEVMODEW*>(dm.data())};
    return SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&level8), 0) ? 0 : 1;
  }));
  // The first session is still open here, so the new marker must come from a fresh read and not
  // from state held for the earlier one.
  SettingsSession* second = Open(0);
  ASSERT_TRUE(second && second->record);
  EXPECT_EQ(second->record->bytes[kMarker], 0x33);
  // A caller's facts with another DEVMODE: the record still comes from the printer's.
  std::vector<uint8_t> callers = dm;
  callers[kMarker] = 0x44;
  PRINTER_INFO_2W info{};
  info.pDevMode = reinterpret_cast<DEVMODEW*>(callers.data());
  // Calls the creation function directly because Open cannot pass printer facts. The session is
  // therefore not in the fixture's list and is destroyed at the end of the test.
  SettingsSession* third = CreateSettingsSession(printer_, printer_, 0, 0, kKindConstraint, 0, &info, nullptr);
  ASSERT_TRUE(third && third->record);
  EXPECT_EQ(third->record->bytes[kMarker], 0x33);
  DestroySettingsSession(third, CloseMode::Free);
}

TEST_F(RecordBuildTest, GraphicsLibraryLeavesTheWorkBlockOfAStoredDevmodeZero) {
  std::vector<uint8_t> dm = RealDevmode();
  StoreDevmode(dm);
  SetVariant(GraphicsVariant());
  SettingsSession* s = Open(0);
  ASSERT_TRUE(s && s->record);
  EXPECT_EQ(s->record->bytes[kMarker], 0x5a);
  // The work block lies outside the stored DEVMODE, and this variant does not fill it when it
  // takes one, so the driver version reads as empty.
  EXPECT_EQ(Text(s, Setting::wdmDriverVersion), "");
  SettingsSession* d = Open(3);  // the defaults road fills it
  ASSERT_TRUE(d && d->record);
  EXPECT_EQ(Text(d, Setting::wdmDriverVersion), "9.00");
}

TEST_F(RecordBuildTest, AdministratorLockedSettingsKeepTheirValueInTheCoreOnly) {
  struct Case {
    const char* what;
    CoreVariant variant;
    bool kept;
  } cases[] = {{"core", CoreVariant{}, true}, {"user interface", UiVariant(), false},
               {"graphics", GraphicsVariant(), false}};
  for (const Case& c : cases) {
    SetVariant(c.variant);
    SettingsSession* s = Open(2);
    ASSERT_TRUE(s && s->record) << c.what;
    const uint32_t modelDefault = GetSettingCode(s, Setting::dmDefaultSource);
    // The lock is set before the value; SetSetting still accepts the change, so the lock matters
    // when defaults are filled in, not on a plain write.
    SetSetting(s, Setting::pdmLock000InfoBitTray, 1);  // tray lock
    SetSetting(s, Setting::dmDefaultSource, 4);        // bypass
    // Without this check, a model whose default tray is already 4 would make every variant look as
    // if it kept the value.
    ASSERT_NE(GetSettingCode(s, Setting::dmDefaultSource), modelDefault);
    FillModelDefaults(s);
    EXPECT_EQ(GetSetting(s, Setting::dmDefaultSource) == 4, c.kept) << c.what;
  }
}

// ---- merge ----

TEST_F(RecordBuildTest, MergeWithoutItsEnableBitsChangesNothing) {
  SettingsSession* s = Open(0);
  ASSERT_TRUE(s && s->record);
  std::vector<uint8_t> dm = RealDevmode();
  dm[kMarker] = 0x77;
  // A recognisable value that a merge without enable bits must not overwrite.
  s->work->mergeFlags = 0x1234;
  // The last value has every bit set except 0x8 and 0x2000000, which shows that those two are the
  // enable bits and that no other bit starts a merge.
  for (uint32_t flags : {0u, 4u, 0x10000u, 0x40000004u, 0xfdfffff7u}) {
    SettingsRecord before = *s->record;
    EXPECT_EQ(MergeSettings(s, dm.data(), 0, flags), 1) << std::hex << flags;
    EXPECT_EQ(0, std::memcmp(&before, s->record, sizeof before)) << std::hex << flags;
    EXPECT_EQ(s->work->mergeFlags, 0x1234u);
  }
}

TEST_F(RecordBuildTest, MergeKeepsItsFlagsAndSetsTheWorkPrompt) {
  SettingsSession* s = Open(0);
  ASSERT_TRUE(s && s->record);
  struct Case {
    uint32_t flags;
    // Bit 4 decides the prompt: flags 8 turn 1 into 0, and 0xc turns 0 into 1. Adding 0x10000000
    // leaves the prompt as it was, so 0x1000000c keeps 0 despite bit 4.
    uint32_t before, after;
  } cases[] = {{8, 1, 0}, {0xc, 0, 1}, {0x2000000, 1, 0}, {0x10000008, 1, 1}, {0x1000000c, 0, 0}};
  for (const Case& c : cases) {
    SetSetting(s, Setting::wdmCtrlWorkPrompt, c.before);
    // A null DEVMODE is accepted: the merge still runs its flag-driven steps on the session's own
    // record.
    EXPECT_EQ(MergeSettings(s, nullptr, 0, c.flags), 1);
    EXPECT_EQ(GetSetting(s, Setting::wdmCtrlWorkPrompt), c.after) << std::hex << c.flags;
    EXPECT_EQ(s->work->mergeFlags, c.flags);
  }
}

TEST_F(RecordBuildTest, IncomingPrivatePartIsJudgedByMarkMachineAndVersion) {
  struct Case {
    const char* what;
    uint32_t offset, value, width;
    bool taken;
    // The major version is the hundreds digit. 321 shares major 3 with 322 and is raised to it,
    // 222 is refused so the session's 322 stays, and 401 is taken and keeps its own number.
    uint32_t version;  // of the merged record
  } cases[] = {
      {"valid", kOffRecordVersion, 322, 4, true, 322},
      {"older minor: upgraded", kOffRecordVersion, 321, 4, true, 322},
      {"older major: foreign", kOffRecordVersion, 222, 4, false, 322},
      {"newer major: as it is", kOffRecordVersion, 401, 4, true, 401},
      {"other machine", kOffMachineId, 137, 1, false, 322},
      {"other mark", kOffModelMark, 0x78787878, 4, false, 322},
      {"private size that lies", kOffPrivateSize, 1024, 4, true, 322},
  };
  for (const Case& c : cases) {
    SettingsSession* s = Open(0);
    ASSERT_TRUE(s && s->record);
    std::vector<uint8_t> dm = RealDevmode();
    std::memcpy(dm.data() + c.offset, &c.value, c.width);
    EXPECT_EQ(MergeSettings(s, dm.data(), static_cast<uint32_t>(dm.size()), 8), 1) << c.what;
    EXPECT_EQ(s->record->bytes[kMarker], c.taken ? 0x5a : 0) << c.what;
    EXPECT_EQ(LoadU32(s->record, kOffRecordVersion), c.version) << c.what;
    // Whatever came in, the record's header states the sizes and bases it really has.
    EXPECT_EQ(LoadU32(s->record, kOffPrivateSize), kPrivateDevmodeSize) << c.what;
    // Tests of-model instead of validity because the record that took version 401 is not valid in
    // the strict sense.
    EXPECT_EQ(1, IsSettingsRecordOfModel(s->record)) << c.what;
  }
}

TEST_F(RecordBuildTest, SessionFieldsOutliveTheMerge) {
  struct Case {
    const char* what;
    CoreVariant variant;
    bool incomingCompanions;
  } cases[] = {{"core", CoreVariant{}, false}, {"graphics", GraphicsVariant(), true}};
  for (const Case& c : cases) {
    SetVariant(c.variant);
    SettingsSession* s = Open(0);
    ASSERT_TRUE(s && s->record);
    SetPdmTse(s, 1);
    SetPdmBidiFunc(s, 3);
    // Differs from the value patched into the incoming DEVMODE below, so a copied field would be
    // noticed.
    SetRecordFrontFunc(s->record, 0x1234);
    SettingsRecord before = *s->record;
    std::vector<uint8_t> dm = RealDevmode();
    // Fills everything from the state bytes to the end with 0x77, so any byte the merge fails to
    // restore stands out.
    for (uint32_t off = kOffStateBytes; off < kDevmodeSize; ++off) dm[off] = 0x77;
    Patch32(dm, kOffFrontFunc, 0xabcdef);
    EXPECT_EQ(MergeSettings(s, dm.data(), 0, 8), 1);
    EXPECT_EQ(s->record->bytes[kMarker], 0x5a) << c.what;
    // State bytes lie in id order starting at 705, so id 714 is at kOffStateBytes + 9. The ids
    // left out of this list are not claimed to survive.
    for (uint32_t id : {706u, 707u, 708u, 709u, 710u, 711u, 714u, 718u, 720u, 721u, 722u})
      EXPECT_EQ(s->record->bytes[kOffStateBytes + id - 705], before.bytes[kOffStateBytes + id - 705])
          << c.what << " id " << id;
    EXPECT_EQ(GetRecordFrontFunc(s->record), 0x1234u) << c.what;
    // These two bytes depend on the variant: the core sets them itself, here to 0, while the
    // graphics form lets the incoming 0x77 through.
    EXPECT_EQ(GetPdmGDInstalled(s), c.incomingCompanions ? 0x77 : 0) << c.what;
    EXPECT_EQ(GetPdmZEInstalled(s), c.incomingCompanions ? 0x77 : 0) << c.what;
    EXPECT_EQ(GetPdmUserCodeFIX(s), 0x77) << c.what;  // not one of the session's own
  }
}

TEST_F(RecordBuildTest, CompanionToolBytesFollowTheLibrary) {
  static constexpr struct { const char16_t* key; const char16_t* value; } kCompanions[] = {
      {u"Software\\TALVO\\WorkMosaic\\GatherDesk", u"INSTALL_COUNT"},
      {u"Software\\TALVO\\WorkMosaic\\Preview", u"VERSION"}};
  // Registers both companion tools as installed, so a variant that looks them up gets 1 instead of
  // 0.
  for (const auto& c : kCompanions) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(h, c.value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(h);
  }
  struct Case {
    const char* what;
    CoreVariant variant;
    // Expected bytes after opening and after merging. The core looks the tools up at the merge,
    // the user interface already at the build, and the graphics form at neither, so it ends with
    // the incoming 0x77.
    uint8_t built, merged;
  } cases[] = {{"core", CoreVariant{}, 0, 1}, {"user interface", UiVariant(), 1, 1},
               {"graphics", GraphicsVariant(), 0, 0x77}};
  for (const Case& c : cases) {
    SetVariant(c.variant);
    SettingsSession* s = Open(2);
    ASSERT_TRUE(s && s->record) << c.what;
    EXPECT_EQ(GetPdmGDInstalled(s), c.built) << c.what;
    EXPECT_EQ(GetPdmZEInstalled(s), c.built) << c.what;
    std::vector<uint8_t> dm = RealDevmode();
    // Id 717 is 12 bytes past the first state byte. The value 0x77 differs from both 0 and 1, so
    // its source is clear.
    dm[kOffStateBytes + 717 - 705] = 0x77;
    dm[kOffStateBytes] = 0x77;  // pdmZEInstalled
    EXPECT_EQ(MergeSettings(s, dm.data(), 0, 8), 1);
    EXPECT_EQ(GetPdmGDInstalled(s), c.merged) << c.what;
    EXPECT_EQ(GetPdmZEInstalled(s), c.merged) << c.what;
  }
}

TEST_F(RecordBuildTest, ImageFormJobsPrintAtTheSameSizeWithFlag0x20000) {
  for (uint32_t flags : {8u, 0x20008u}) {
    SettingsSession* s = Open(0);
    ASSERT_TRUE(s && s->record);
    SetSetting(s, Setting::wdmImageFormJob, 1);
    // Both scaling settings start at 1, so the reset caused by 0x20000 can be seen and the run
    // with plain 8 shows them untouched.
    SetSetting(s, Setting::pdmFuncSelectScale, 1);
    SetSetting(s, Setting::pdmExtOutput2A4Fit, 1);
    EXPECT_EQ(MergeSettings(s, nullptr, 0, flags), 1);
    const bool same = flags & 0x20000;
    EXPECT_EQ(GetSetting(s, Setting::pdmFuncSelectScale), same ? 0u : 1u);
    EXPECT_EQ(GetSetting(s, Setting::pdmExtOutput2A4Fit), same ? 0u : 1u);
    if (same) { EXPECT_EQ(GetSetting(s, Setting::pdmOutPaperSize), 1024u); }
    // These two values are expected with or without 0x20000; they follow from the image form job
    // itself.
    EXPECT_EQ(GetSetting(s, Setting::pdmExtOutputEMFSpool), 1u);
    EXPECT_EQ(GetSetting(s, Setting::wdmUIStart), 0u);
  }
}

TEST_F(RecordBuildTest, MergeWithoutMemoryLeavesTheRecord) {
  SettingsSession* s = Open(0);
  ASSERT_TRUE(s && s->record);
  std::vector<uint8_t> dm = RealDevmode();
  Patch32(dm, kOffRecordVersion, 321);  // the upgrade needs a buffer of its own
  // Lets 0 and then 1 allocations succeed before the failure, so the merge is stopped at two
  // different points.
  for (unsigned after : {0u, 1u}) {
    SettingsRecord before = *s->record;
    HlcsFailAllocations(after, 1);
    EXPECT_EQ(MergeSettings(s, dm.data(), 0, 0x10000008), 0) << after;
    // Disarmed at once, so the next round's merge starts from the count it sets itself.
    HlcsFailAllocations(0, 0);
    // A merge that returns 0 must not have touched the record, which means its buffers have to be
    // obtained before the first write to it.
    EXPECT_EQ(0, std::memcmp(&before, s->record, sizeof before)) << after;
  }
}

TEST_F(RecordBuildTest, UserInterfaceMergeAppliesTheApplicationBlockAndReadsJobCodes) {
  SetVariant(UiVariant());
  for (uint32_t flags : {8u, 0xcu}) {
    // Clears the counters for each flag value, since g_ui outlives the sessions.
    g_ui = UiCalls{};
    SettingsSession* s = Open(0);
    ASSERT_TRUE(s && s->record);
    std::vector<uint8_t> dm = RealDevmode();
    dm[286] = 1;
    EXPECT_EQ(MergeSettings(s, dm.data(), 0, flags), 1);
    EXPECT_EQ(g_ui.applicationBlocks, 1);
    EXPECT_EQ(g_ui.blockSecondByte, 1);  // the incoming record's block
    EXPECT_EQ(g_ui.jobCodeReads, flags & 4 ? 1 : 0);
    if (flags & 4) { EXPECT_EQ(g_ui.jobCodeMask, 0x389fu); }
    // The counters are not cleared before this second merge, so a count that stays at 1 proves the
    // hook was not called again.
    EXPECT_EQ(MergeSettings(s, nullptr, 0, flags), 1);
    EXPECT_EQ(g_ui.applicationBlocks, 1);  // no incoming record, no block
  }
}

// DEVMODEs from outside, each in a buffer of exactly its own length: whatever their sizes, versions and
// stamps say, the merge reads inside that buffer, writes inside the session's record, and the record
// comes out with this model's header and the session's own fields.
TEST_F(RecordBuildTest, OutsideDevmodesStayInsideTheirExtent) {
  const std::vector<uint8_t> real = RealDevmode();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // When 0, the merge relies on dmSize plus dmDriverExtra, so the vector must be at least that
    // long.
    uint32_t bufferBytes;  // 0: the declared extent alone
    bool taken;            // the private part is taken
    uint32_t orientation = 1;  // dmOrientation after the merge
  };
  // Landscape - the public part asks for landscape orientation.
  auto landscape = [](std::vector<uint8_t> dm) {
    // Offset 76 is dmOrientation and 2 means landscape. The default is portrait, 1, so a 2 after
    // the merge proves that the public part was taken even where the private part was refused.
    Patch16(dm, 76, 2);
    dm[72] |= 1;  // DM_ORIENTATION
    return dm;
  };
  std::vector<Case> cases;
  {  // another driver: its own private part of its own size and driver version
    std::vector<uint8_t> dm(real.begin(), real.begin() + kPublicDevmodeSize);
    // Offsets 66, 68 and 70 of a DEVMODEW are dmDriverVersion, dmSize and dmDriverExtra; the cases
    // below patch them by number.
    Patch16(dm, 66, 0x0123);
    Patch16(dm, 70, 300);
    dm.resize(kPublicDevmodeSize + 300, 0xee);
    cases.push_back({"another driver", landscape(dm), 0, false, 2});
  }
  {  // a valid record cut short by its buffer
    // The header still declares the full record while 600 bytes exist. The private part is dropped
    // as incomplete, but the public part is whole and its orientation counts.
    std::vector<uint8_t> dm(real.begin(), real.begin() + 600);
    cases.push_back({"cut short", landscape(dm), 600, false, 2});
  }
  {  // the public part alone
    std::vector<uint8_t> dm(real.begin(), real.begin() + kPublicDevmodeSize);
    Patch16(dm, 70, 0);
    cases.push_back({"public part only", dm, 0, false});
  }
  {  // this driver's sizes around a private part of another model
    std::vector<uint8_t> dm = real;
    // The sizes match this driver exactly, so the mark and machine number have to give the foreign
    // part away.
    std::memcpy(dm.data() + kOffModelMark, "PRIV", 4);
    dm[kOffMachineId] = 200;
    cases.push_back({"foreign private part", dm, 0, false});
  }
  {  // sizes larger than the buffer
    std::vector<uint8_t> dm = real;
    Patch16(dm, 70, 60000);
    // All bytes of the private part are present here, yet a declared extent longer than the buffer
    // is enough to refuse it.
    cases.push_back({"dmDriverExtra beyond the buffer", dm, kDevmodeSize, false});
    dm = std::vector<uint8_t>(real.begin(), real.begin() + 700);
    Patch16(dm, 68, 60000);
    cases.push_back({"dmSize beyond the buffer", dm, 700, false});
  }
  {  // a right stamp with wrong block bases and private size
    std::vector<uint8_t> dm = real;
    Patch16(dm, kOffBase1, 50000);
    Patch16(dm, kOffBase2, 60000);
    Patch16(dm, kOffBase3, 65535);
    Patch32(dm, kOffPrivateSize, 0x7fffffff);
    // Taken because the mark, machine and version are right; the false bases and size are replaced
    // by the record's own, as the checks after the merge confirm.
    cases.push_back({"bases and private size that lie", dm, 0, true});
  }
  {  // too short to hold its own size fields, by buffer or by declaration
    // Forty bytes end before dmSize at offset 68, so not even the declared sizes can be read.
    std::vector<uint8_t> dm(real.begin(), real.begin() + 40);
    cases.push_back({"buffer shorter than the header", dm, 40, false});
    dm = std::vector<uint8_t>(real.begin(), real.begin() + 72);
    // Here the size fields can be read, but a declared extent of 10 bytes does not reach them.
    Patch16(dm, 68, 10);
    Patch16(dm, 70, 0);
    cases.push_back({"declared shorter than the header", dm, 0, false});
  }
  {  // older public sizes with this driver's private part behind them
    for (uint16_t size : {188, 212}) {
      std::vector<uint8_t> dm(real.begin(), real.begin() + size);
      Patch16(dm, 68, size);
      // The private part begins where dmSize says, at 188 or 212 and not at kPublicDevmodeSize.
      // The merge must move it to its normal offset, or the marker would be read from the wrong
      // place.
      dm.insert(dm.end(), real.begin() + kPublicDevmodeSize, real.end());
      cases.push_back({size == 188 ? "older version, 188 bytes" : "older version, 212 bytes", landscape(dm), 0, true, 2});
    }
  }
  for (Case& c : cases) {
    SettingsSession* s = Open(0);
    ASSERT_TRUE(s && s->record);
    SetPdmTse(s, 1);
    SetPdmAdmin(s, 1);
    const SettingsRecord before = *s->record;
    // The buffer is exactly as long as the case says, so a read past it is caught.
    std::vector<uint8_t> exact(c.bytes);
    exact.shrink_to_fit();
    // 8 enables the merge and 0x10000000 keeps the work prompt unchanged.
    EXPECT_EQ(MergeSettings(s, exact.data(), c.bufferBytes, 0x10000008), 1) << c.what;
    const SettingsRecord* r = s->record;
    EXPECT_EQ(r->bytes[kMarker], c.taken ? 0x5a : 0) << c.what;
    EXPECT_EQ(GetSetting(s, Setting::dmOrientation), c.orientation) << c.what;
    EXPECT_EQ(1, IsSettingsRecordValid(r)) << c.what;
    EXPECT_EQ(kBlockBase[1], LoadU16(r, kOffBase1)) << c.what;
    EXPECT_EQ(kBlockBase[2], LoadU16(r, kOffBase2)) << c.what;
    EXPECT_EQ(kBlockBase[3], LoadU16(r, kOffBase3)) << c.what;
    EXPECT_EQ(GetPdmTse(s), 1) << c.what;
    EXPECT_EQ(GetPdmAdmin(s), 1) << c.what;
    // The block after the DEVMODE part must stay identical, which also shows that an overlong
    // input did not spill into it.
    EXPECT_EQ(0, std::memcmp(r->bytes + kDevmodeSize, before.bytes + kDevmodeSize, kSecondBlockSize)) << c.what;
    // Settings at the far ends of the record read and write as they should.
    SetSetting(s, Setting::pdmLockDstResolutionBoth, 1);
    // Writing and reading back after the merge proves that settings are located through the
    // corrected bases.
    EXPECT_EQ(GetSetting(s, Setting::pdmLockDstResolutionBoth), 1u) << c.what;
    EXPECT_EQ(Text(s, Setting::wdmDriverVersion), "9.00") << c.what;
  }
}

}  // namespace
