// hlcsexc's colour, output, finishing, layout, preset, driver-information, authentication, tray and chapter
// status items through HLCSDrvGetStatus and HLCSDrvSetStatus.
#include <sys/mman.h>

#include <cstring>
#include <string>

#include "exc_fixture.h"
#include "hlcs/platform_test.h"
#include "hlcs/security_test.h"
#include "item_api.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "sample_model_fixtures.h"
#include "status_items.h"
#include "status_records_b.h"

namespace hlcs::test {
namespace {

using namespace exc::records;

class ExtendedStatusItemsTest : public ExcTest {
 protected:
  ChapterRecord Chapters(uint32_t id, uint32_t entry = 0) {
    ChapterRecord r{};
    r.version = 2, r.entry = entry;
    EXPECT_EQ(api_.GetStatus(id, 67, &r, 2), 40);
    return r;
  }
  // SetChapter - a version-2 chapter record with the fields an application fills, set without a bitmap.
  int32_t SetChapter(uint32_t id, uint32_t on, uint32_t operation, uint32_t entry = 0, uint32_t page = 0,
                     uint32_t kind = 0) {
    ChapterRecord r{};
    r.version = 2, r.on = on, r.operation = operation, r.entry = entry, r.firstPage = page, r.kind = kind;
    return api_.SetStatus(id, 67, &r, nullptr, 0);
  }
  uint32_t Value(uint32_t id, uint32_t item) {
    ValueRecord r{1, 0xdeadbeef, {}};
    EXPECT_EQ(api_.GetStatus(id, item, &r, 1), 32) << item;
    return r.value;
  }
  DriverInfoRecord Info(uint32_t id, uint32_t sub, uint32_t value = 0, uint32_t value2 = 0) {
    DriverInfoRecord r{};
    r.version = 1;
    r.subItem = sub;
    r.v.value = value;
    r.v.value2 = value2;
    std::memset(r.text, 'x', sizeof r.text);
    EXPECT_EQ(api_.GetStatus(id, 50, &r, 1), 300);
    return r;
  }
};

TEST_F(ExtendedStatusItemsTest, ChapterEntriesAreAddedReadAndDeleted) {
  MakeDataFolder();
  // The sample printer's settings INI without room for entries (its model's limit is kept there otherwise).
  WritePrivateProfileStringW(u"Office", u"ChapterMax", u"0", kUserIni);
  uint32_t id = Open(16);
  EXPECT_EQ(Chapters(id).count, 0u);
  // Switching chapters on without entries leaves them off.
  EXPECT_EQ(SetChapter(id, 1, 0), 0);
  EXPECT_EQ(Chapters(id).on, 0u);
  // First pages outside 1 to 30000 are refused.
  for (uint32_t page : {0u, 30001u}) {
    EXPECT_EQ(SetChapter(id, 1, 1, 0, page, 1), -1) << page;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  // A printer that keeps no entries: the add is refused and rolled back.
  ASSERT_EQ(api_.GetCaps(id, 100, nullptr), 0);
  EXPECT_EQ(SetChapter(id, 1, 1, 0, 30000, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 15);
  EXPECT_EQ(Chapters(id).on, 0u);
  // A printer with a chapter item, and room for entries in its settings INI.
  InstallWithItem("Chapters", kChapterItemModel);
  WritePrivateProfileStringW(u"Chapters", u"ChapterMax", u"10", kUserIni);
  id = Open(16, "Chapters");
  ASSERT_EQ(api_.GetCaps(id, 100, nullptr), 10);
  EXPECT_EQ(SetChapter(id, 1, 1, 0, 30000, 1), 0) << api_.GetLastError(id);
  ChapterRecord read = Chapters(id, 1);
  EXPECT_EQ(read.on, 1u);
  EXPECT_EQ(read.count, 1u);
  EXPECT_EQ(read.firstPage, 30000u);
  EXPECT_EQ(read.kind, 1u);
  // An entry number above the count is refused by a get.
  ChapterRecord beyond{};
  beyond.version = 2, beyond.entry = 2;
  EXPECT_EQ(api_.GetStatus(id, 67, &beyond, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  // Deleting the only entry switches chapters off.
  EXPECT_EQ(SetChapter(id, 1, 2, 1), 0);
  read = Chapters(id);
  EXPECT_EQ(read.count, 0u);
  EXPECT_EQ(read.on, 0u);
}

TEST_F(ExtendedStatusItemsTest, VersionZeroGetsFillVersionOneAndStampTheLatest) {
  uint32_t id = Open(16);
  ChapterRecord chapters{};
  chapters.lastPage = 0x5a5a5a5a;
  EXPECT_EQ(api_.GetStatus(id, 67, &chapters, 0), 36);
  EXPECT_EQ(chapters.version, 2u);
  EXPECT_EQ(chapters.lastPage, 0x5a5a5a5au);
  HeaderFooterRecord hf{};
  EXPECT_EQ(api_.GetStatus(id, 47, &hf, 0), 104);
  EXPECT_EQ(hf.version, 2u);
  // Version 2 of the chapter record needs interface version 15.
  uint32_t old = Open(14);
  EXPECT_EQ(api_.GetStatus(old, 67, &chapters, 2), -1);
  EXPECT_EQ(api_.GetLastError(old), 6);
}

TEST_F(ExtendedStatusItemsTest, DriverInformation) {
  uint32_t id = Open(16);
  DriverInfoRecord versions = Info(id, 0);
  EXPECT_STREQ(versions.versionText, "9.00");
  EXPECT_STREQ(versions.text, "6.654");
  // The tracking id keeps its first 20 characters and always comes back terminated.
  DriverInfoRecord track{};
  track.version = 1;
  track.subItem = 256;
  std::memset(track.text, 'T', sizeof track.text);  // no NUL in the whole field
  EXPECT_EQ(api_.SetStatus(id, 50, &track, nullptr, 0), 0);
  DriverInfoRecord read = Info(id, 256);
  EXPECT_EQ(std::string(read.text), std::string(20, 'T'));
  // Read-only and write-only sub-items.
  DriverInfoRecord centering{};
  centering.version = 1;
  centering.subItem = 251;
  EXPECT_EQ(api_.SetStatus(id, 50, &centering, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 12);
  DriverInfoRecord copy{};
  copy.version = 1;
  copy.subItem = 247;
  EXPECT_EQ(api_.GetStatus(id, 50, &copy, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 13);
}

// The punch-hole names are the hole kinds of the installed finisher: the sample has none, so neither mode writes
// anything and the get answers 300; with a finisher that punches, "JP2". Mode 1 writes them only to writable memory
// that the 32-bit address field can name.
TEST_F(ExtendedStatusItemsTest, PunchHoleNamesAreTheFinishersAndAreWrittenOnlyToWritableMemory) {
  uint32_t id = Open(16);
  // Bad modes, and a fill without an address.
  for (uint32_t mode : {2u, 1u}) {
    DriverInfoRecord r{};
    r.version = 1;
    r.subItem = 248;
    r.v.value = mode;
    EXPECT_EQ(api_.GetStatus(id, 50, &r, 1), -1);
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(page));
  std::memset(page, 0x5a, 4096);
  const auto* bytes = static_cast<const uint8_t*>(page);
  // No finisher: no size, no names, the record as the caller put it.
  DriverInfoRecord size = Info(id, 248, 0, 0xffffffff);
  EXPECT_EQ(size.v.value2, 0xffffffffu);
  EXPECT_EQ(size.text[0], 'x');
  Info(id, 248, 1, address);
  EXPECT_EQ(bytes[0], 0x5a);
  // A finisher that punches offers its hole kind: the size of the names, then the names into a buffer of that size.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
  ASSERT_TRUE(InstallFinisher(printer));
  ClosePrinter(printer);
  id = Open(16);
  EXPECT_EQ(Info(id, 248, 0, 0xffffffff).v.value2, 5u);
  Info(id, 248, 1, address);
  EXPECT_EQ(std::string(static_cast<const char*>(page), 6), std::string("JP2\0\0\x5a", 6));
  // Addresses that are no writable memory of the process: nothing is written.
  std::memset(page, 0x5a, 4096);
  ASSERT_EQ(mprotect(page, 4096, PROT_READ), 0);
  for (uint32_t bad : {0x10u, address}) {
    DriverInfoRecord r{};
    r.version = 1;
    r.subItem = 248;
    r.v.value = 1;
    r.v.value2 = bad;
    EXPECT_EQ(api_.GetStatus(id, 50, &r, 1), -1) << bad;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  EXPECT_EQ(bytes[0], 0x5a);
  munmap(page, 4096);
}

// Two offered load-share types answer interface value 0: a set of 0 holds whichever of them the set stored.
TEST_F(ExtendedStatusItemsTest, LoadShareGroupWithTwoOfferedTypes) {
  InstallWithItem("Shared", kLoadShareItemModel, kLoadShareRow);
  uint32_t id = Open(16, "Shared");
  for (uint32_t value : {1u, 0u, 0u, 1u}) {
    ValueRecord r{1, value, {}};
    EXPECT_EQ(api_.SetStatus(id, 61, &r, nullptr, 0), 0) << value << ": " << api_.GetLastError(id);
    ValueRecord read{1, 0xffffffff, {}};
    EXPECT_EQ(api_.GetStatus(id, 61, &read, 1), 32);
    EXPECT_EQ(read.value, value);
  }
  // A group the model does not offer is refused.
  ValueRecord none{1, 2, {}};
  EXPECT_EQ(api_.SetStatus(id, 61, &none, nullptr, 0), -1);
}

// A paper source's tray and its size limits: the fields of the record past the source are cleared, the tray's paper,
// orientation, media and lock come from its slot, the limits in the user's unit. The manual source has two slots, the
// manual tray and the multi-purpose tray after it; the paper-source item has no multi-purpose option (no value name
// gives one), which counts as hidden, so the manual tray's slot answers.
TEST_F(ExtendedStatusItemsTest, TrayInformation) {
  constexpr uint32_t kTray2 = 3, kTray5 = 11, kManual = 4;
  struct Case {
    uint32_t source;
    const char16_t *paperName, *orientName, *mediaName, *lockName;
    uint32_t paper, orientation, media, lock;
  } const cases[] = {
      {kManual, u"ManualTrayPaper", u"ManualTrayOrient", u"ManualTrayMedia", u"ManualTrayLock", 8, 1, 5, 1},
      {kTray2, u"Tray2Paper", u"Tray2Orient", u"Tray2Media", u"Tray2Lock", 9, 1, 3, 1},
  };
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
  for (const Case& c : cases) {
    // The paper and media are 16-bit fields; the orientation and lock are bits, kept as 32-bit values.
    const struct { const char16_t* name; uint32_t value; DWORD size; } values[] = {
        {c.paperName, c.paper, 2}, {c.orientName, c.orientation, 4},
        {c.mediaName, c.media, 2}, {c.lockName, c.lock, 4}};
    for (auto v : values)
      ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(v.name), REG_BINARY, reinterpret_cast<BYTE*>(&v.value),
                                v.size),
                DWORD(ERROR_SUCCESS));
  }
  ClosePrinter(printer);
  uint32_t id = Open(16);
  TrayInfoRecord r;
  for (const Case& c : cases) {
    std::memset(&r, 0x5a, sizeof r);
    r.version = 1;
    r.source = c.source;
    ASSERT_EQ(api_.GetStatus(id, 63, &r, 1), 56) << api_.GetLastError(id);
    EXPECT_EQ(r.paper, c.paper) << c.source;
    EXPECT_EQ(r.orientation, c.orientation) << c.source;
    EXPECT_EQ(r.media, c.media) << c.source;
    EXPECT_EQ(r.lock, c.lock) << c.source;
  }
  // Tray 2's limits: 20408, 6600 and 14030 in 1/1200 inch, in 0.1 mm.
  EXPECT_EQ(r.portrait[0], 4320);
  EXPECT_EQ(r.portrait[1], 1397);
  EXPECT_EQ(r.portrait[2], 2970);
  EXPECT_EQ(r.landscape[0], 2970);
  // A source the printer does not offer.
  r.source = kTray5;
  EXPECT_EQ(api_.GetStatus(id, 63, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
}

// No descriptor's model key names the authentication settings, so the interface offers them for no model
// (capabilities 82 and 89 answer 0); the length limits of the name and password are those of the model's items (the
// sample's 32, none in the monochrome model): a set of the user name and password is refused at its capabilities
// (error 7) before the record is looked at, a good one (which would be taken) or one with a byte no password may hold
// (which would answer 11).
TEST_F(ExtendedStatusItemsTest, AuthenticationNamesAreRefusedAtTheirCapabilities) {
  for (const char* model : {"Office", "Mono"}) {
    const bool mono = std::strcmp(model, "Mono") == 0;
    if (mono) {
      ASSERT_TRUE(InstallPrinter("Mono", (SourceDir() + "/tests/fixtures/models/monochrome.dat").c_str(), nullptr,
                                 ModuleDir().c_str()));
    }
    uint32_t id = Open(16, model);
    for (uint32_t caps : {82u, 89u}) EXPECT_EQ(api_.GetCaps(id, caps, nullptr), 0) << model << " " << caps;
    for (uint32_t caps : {90u, 91u}) EXPECT_EQ(api_.GetCaps(id, caps, nullptr), mono ? 0 : 32) << model << " " << caps;
    struct Case {
      const char* name;
      const char* user;
      const char* password;
    } const cases[] = {
        {"good", "user1", "1234"},
        {"password byte 0xE9", "user1", "12\xe9" "4"},
    };
    for (const Case& c : cases) {
      AuthenticationRecord r{};
      r.version = 1;
      std::strcpy(r.name, c.user);
      std::strcpy(r.password, c.password);
      EXPECT_EQ(api_.SetStatus(id, 59, &r, nullptr, 0), -1) << model << ": " << c.name;
      EXPECT_EQ(api_.GetLastError(id), 7) << model << ": " << c.name;
    }
  }
}

// The authentication items read the mode from the two settings, which only their own set could change (and no model
// offers it): each pair of settings is written in the library linked into the test.
TEST_F(ExtendedStatusItemsTest, AuthenticationModeIsReadFromBothSettings) {
  exc::SetApiVersion(16);
  const uint32_t session = exc::OpenApiSession("Office");
  ASSERT_NE(session, 0u);
  core::SettingsSession* s = exc::FindApiSession(session);
  struct Case {
    uint32_t on, secure, mode;
  } const cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 0}};
  for (const Case& c : cases) {
    core::SetSetting(s, core::Setting::pdmPrnFuncAuthenticationMode, c.on);
    core::SetSetting(s, core::Setting::pdmPrnFuncAuthenticationSecureMode, c.secure);
    NetworkKeyRecord key{};
    std::strcpy(key.key, "kept");
    EXPECT_EQ(exc::GetStatusItem(s, 60, reinterpret_cast<uint8_t*>(&key), 1), 44);
    EXPECT_EQ(key.mode, c.mode) << c.on << " " << c.secure;
    EXPECT_STREQ(key.key, "kept") << "the network key is not handed back";
    AuthenticationRecord auth{};
    EXPECT_EQ(exc::GetStatusItem(s, 59, reinterpret_cast<uint8_t*>(&auth), 1), 524);
    EXPECT_EQ(auth.mode, c.mode) << c.on << " " << c.secure;
  }
  // Item 54 answers only where capability 82 offers authentication.
  ValueRecord mode{1, 0, {}};
  EXPECT_EQ(exc::GetStatusItem(s, 54, reinterpret_cast<uint8_t*>(&mode), 1), -1);
  exc::CloseApiSession(session);
}

TEST_F(ExtendedStatusItemsTest, AuthenticationPasswordIsNotHandedBack) {
  uint32_t id = Open(16);
  AuthenticationRecord r{};
  std::strcpy(r.name, "kept");
  std::strcpy(r.password, "kept too");
  r.mode = 77;
  EXPECT_EQ(api_.GetStatus(id, 59, &r, 1), 524);
  EXPECT_EQ(r.mode, 0u);
  EXPECT_STREQ(r.name, "kept");
  EXPECT_STREQ(r.password, "kept too");
}

// Of the settings no model key names, the preview switch is offered by the interface all the same (capability 87):
// it takes any value its field holds, a value past the field is refused and the setting keeps its value. The three
// job actions are not offered (capabilities 121-123): they take no value at all.
TEST_F(ExtendedStatusItemsTest, SettingsWithoutModelItemsTakeValuesOnlyWhereTheInterfaceOffersThem) {
  MakeDataFolder();
  uint32_t id = Open(16);
  EXPECT_EQ(api_.GetCaps(id, 87, nullptr), 1) << "the preview switch is offered";
  ValueRecord set{1, 1, {}};
  ASSERT_EQ(api_.SetStatus(id, 57, &set, nullptr, 0), 0) << api_.GetLastError(id);
  ValueRecord pastField{1, 256, {}};
  EXPECT_EQ(api_.SetStatus(id, 57, &pastField, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  EXPECT_EQ(Value(id, 57), 1u);
  for (uint32_t item : {76u, 77u, 78u}) {
    EXPECT_EQ(api_.GetCaps(id, item + 45, nullptr), 0) << item;
    const uint32_t before = Value(id, item);
    ValueRecord action{1, before ^ 1, {}};
    EXPECT_EQ(api_.SetStatus(id, item, &action, nullptr, 0), -1) << item;
    EXPECT_EQ(api_.GetLastError(id), 7) << item;
    EXPECT_EQ(Value(id, item), before) << item;
  }
}

// A set that fails after it began changing things puts back what it stored outside the session. Each allocation of
// the set is refused in turn, the value set back after each set that did without it; every set that failed after
// its snapshots (it saved the restored settings) must leave the value as it was, for the session and a new one.
// The preview switch is stored in the settings INI, the stored-job and overlay actions (items the sample gains here)
// as one word of the job actions.
TEST_F(ExtendedStatusItemsTest, SetsFailingAfterTheyBeganPutEverythingBack) {
  InstallWithItem("Actions",
                  "*OpenUI *KPD_IDC_ACTION_CHOICE_STORED: Boolean\n*CloseUI: *KPD_IDC_ACTION_CHOICE_STORED\n"
                  "*OpenUI *KPD_IDC_ACTION_CHOICE_OVERLAY: Boolean\n*CloseUI: *KPD_IDC_ACTION_CHOICE_OVERLAY\n");
  uint32_t id = Open(16, "Actions");
  struct {
    uint32_t item, readItem;
  } cases[] = {{57, 57}, {32, 32}, {33, 33}};
  for (const auto& row : cases) {
    const uint32_t item = row.item, readItem = row.readItem;  // named copies: the lambda below captures them
    const uint32_t before = Value(id, readItem);
    auto set = [&](uint32_t value) {
      ValueRecord r{1, value, {}};
      return api_.SetStatus(id, item, &r, nullptr, 0);
    };
    int rolledBack = 0;
    for (unsigned after = 0; after < 4000; ++after) {
      HLCS_STORE_CALLS calls{};
      HlcsGetStoreCalls(&calls, TRUE);
      HlcsFailAllocations(after, 1);
      const int32_t result = set(before ^ 1);
      const unsigned refused = HlcsRefusedAllocations();
      HlcsFailAllocations(0, 0);
      HlcsGetStoreCalls(&calls, FALSE);
      if (result == 0) {
        EXPECT_EQ(Value(id, readItem), before ^ 1) << item;
        ASSERT_EQ(set(before), 0) << item;
        if (!refused) break;  // every allocation of the set was had
        continue;             // a refusal the set does without
      }
      if (calls.profileWrites + calls.printerDataWrites == 0) continue;  // ended before it changed anything
      ++rolledBack;
      ASSERT_EQ(Value(id, readItem), before) << item << " with allocation " << after << " refused";
      uint32_t fresh = Open(16, "Actions");
      ASSERT_EQ(Value(fresh, readItem), before) << item << " with allocation " << after << " refused";
      api_.Disable(fresh);
      sessions_.pop_back();
    }
    EXPECT_GT(rolledBack, 0) << item;
  }
}

// A user code set that fails after it began storing leaves the code the printer had. The first code goes to the
// job-code library; once the library holds one, a set writes the printer-data value. Each allocation of a set is
// refused in turn.
TEST_F(ExtendedStatusItemsTest, FailedUserCodeSetsLeaveTheStoredCode) {
  InstallWithItem("UserCode", "");  // the sample has the set-up page's user-code button
  HlcsSetProcessUser("admin", 1);
  uint32_t id = Open(16, "UserCode");
  auto set = [&](const char* code) {
    DriverInfoRecord r{};
    r.version = 1;
    r.subItem = 246;
    std::strncpy(r.text, code, sizeof r.text);
    return api_.SetStatus(id, 50, &r, nullptr, 0);
  };
  auto stored = [&] {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"UserCode"), &printer, nullptr));
    char16_t text[16] = {};
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(u"JCUserCode"), &type,
                                     reinterpret_cast<LPBYTE>(text), sizeof text - sizeof(char16_t), &needed);
    ClosePrinter(printer);
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    return std::u16string(text);
  };
  DriverInfoRecord read{};
  read.version = 1;
  read.subItem = 246;
  ASSERT_EQ(set("1234"), 0) << api_.GetLastError(id);
  ASSERT_EQ(api_.GetStatus(id, 50, &read, 1), 300);
  EXPECT_STREQ(read.text, "1234");
  ASSERT_EQ(set("5678"), 0) << api_.GetLastError(id);
  ASSERT_EQ(stored(), u"5678");
  int rolledBack = 0;
  for (unsigned after = 0; after < 4000; ++after) {
    HLCS_STORE_CALLS calls{};
    HlcsGetStoreCalls(&calls, TRUE);
    HlcsFailAllocations(after, 1);
    const int32_t result = set("9999");
    const unsigned refused = HlcsRefusedAllocations();
    HlcsFailAllocations(0, 0);
    HlcsGetStoreCalls(&calls, FALSE);
    if (result == 0) {
      ASSERT_EQ(set("5678"), 0);
      if (!refused) break;  // every allocation of the set was had
      continue;             // a refusal the set does without
    }
    if (calls.printerDataWrites == 0) continue;  // ended before it changed anything
    ++rolledBack;
    ASSERT_EQ(stored(), u"5678") << "with allocation " << after << " refused";
  }
  EXPECT_GT(rolledBack, 0);
  HlcsSetProcessUser(nullptr, 0);
}

// Presets stored in the settings INI: Count and the name and comment keys of each.
class PresetItemTest : public ExtendedStatusItemsTest {
 protected:
  void StorePresets(const char16_t* name0) {
    InstallWithItem("Presets", "");  // the sample has the preset choice
    WritePrivateProfileStringW(u"Presets", u"Count", u"2", kUserIni);
    WritePrivateProfileStringW(u"Presets", u"PresetList0Name", name0, kUserIni);
    WritePrivateProfileStringW(u"Presets", u"PresetList0Comment", u"a\\nb", kUserIni);
    WritePrivateProfileStringW(u"Presets", u"PresetList1Name", u"second", kUserIni);
  }
  int32_t Get(uint32_t id, int32_t number, PresetRecord* r) {
    std::memset(r, 0x5a, sizeof *r);
    r->version = 2;
    r->number = number;
    return api_.GetStatus(id, 56, r, 2);
  }
};

TEST_F(PresetItemTest, NumbersOutsideTheStoredPresetsAreRefused) {
  StorePresets(u"first");
  uint32_t id = Open(16, "Presets");
  PresetRecord r;
  ASSERT_EQ(api_.GetCaps(id, 85, nullptr), 2);
  ASSERT_EQ(Get(id, 1, &r), 824);
  EXPECT_STREQ(r.name, "first");
  EXPECT_STREQ(r.comment, "a\r\nb");
  EXPECT_EQ(Get(id, 3, &r), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  PresetRecord set{};
  set.version = 2;
  for (int32_t number : {0, 3}) {
    set.number = number;
    EXPECT_EQ(api_.SetStatus(id, 56, &set, nullptr, 0), -1) << number;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  // Below interface version 14 a get must name a preset.
  uint32_t older = Open(13, "Presets");
  EXPECT_EQ(Get(older, 0, &r), -1);
  EXPECT_EQ(api_.GetLastError(older), 7);
}

// A rule that puts the first preset back whenever the second is chosen: the set of preset 2 loads it and saves the
// settings to printer data, then fails its check; the rollback saves the restored settings, so a new session still
// has preset 1.
TEST_F(PresetItemTest, RolledBackPresetSetLeavesTheStoredPreset) {
  const char items[] =
      "*Judge 60=SecondPreset: KPD_IDC_PRESET_ICONLIST == IDS_PRESET_KEY2\n"
      "*Action 60=FirstPreset: { KPD_IDC_PRESET_ICONLIST IDS_PRESET_KEY1 }\n"
      "*Transact 60=BackToFirst: { SecondPreset FirstPreset }\n";
  InstallWithItem("Presets", items, "  KPD_IDC_PRESET_ICONLIST NULL NULL NULL NULL BackToFirst NULL NULL\n");
  WritePrivateProfileStringW(u"Presets", u"Count", u"2", kUserIni);
  WritePrivateProfileStringW(u"Presets", u"PresetList0Name", u"first", kUserIni);
  WritePrivateProfileStringW(u"Presets", u"PresetList1Name", u"second", kUserIni);
  uint32_t id = Open(16, "Presets");
  PresetRecord set{};
  set.version = 2;
  set.number = 1;
  ASSERT_EQ(api_.SetStatus(id, 56, &set, nullptr, 0), 0) << api_.GetLastError(id);
  set.number = 2;
  EXPECT_EQ(api_.SetStatus(id, 56, &set, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  PresetRecord r;
  for (uint32_t session : {id, Open(16, "Presets")}) {
    ASSERT_EQ(Get(session, 0, &r), 824);
    EXPECT_STREQ(r.name, "first") << session;
  }
}

// A double-byte name longer than the field is cut between characters, never inside one, and terminated.
TEST_F(PresetItemTest, DoubleByteNamesAreCutBetweenCharacters) {
  ASSERT_TRUE(HlcsSetMachineValue("acp", "932"));
  // One single-byte character, then double-byte ones: the 36 bytes of room end inside a character.
  std::u16string name = u"a";
  for (int i = 0; i < 30; ++i) name += u'\u3042';
  StorePresets(name.c_str());
  uint32_t id = Open(16, "Presets");
  PresetRecord r;
  const int32_t size = Get(id, 1, &r);
  HlcsSetMachineValue("acp", nullptr);
  ASSERT_EQ(size, 824);
  EXPECT_EQ(std::strlen(r.name), 35u);  // "a" and 17 characters of two bytes
  EXPECT_EQ(static_cast<uint8_t>(r.name[34]), 0xa0);
}

}  // namespace
}  // namespace hlcs::test
