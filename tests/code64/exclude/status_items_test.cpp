// hlcsexc's function, job type, user id, paper, resolution, settings-file and watermark-definition status items
// through HLCSDrvGetStatus and HLCSDrvSetStatus, with their refusals, rollbacks and bounded texts; what no export
// shows is read in the library linked into the test.
#include <cstring>

#include "exc_fixture.h"
#include "hlcs/platform_test.h"
#include "item_api.h"
#include "record/access.h"
#include "record/setting_ids.h"
#include "status_items.h"
#include "storage/user_lists.h"

namespace hlcs::test {
namespace {

struct FunctionRecord {
  uint32_t version, type, second, third, fourth;
  uint8_t unused[8];
  uint32_t switchValue;
};
static_assert(sizeof(FunctionRecord) == 32);

#pragma pack(push, 1)
struct JobRecord {
  uint32_t version, type, flags;
  char userId[9], jobPassword[5], storedPassword[5], ownerName[17], documentName[17], mergeFile[65];
  char overlayPath[260], jobPassword8[9], storedPassword8[9], documentName8[17], documentName9[17], password9[9];
  char documentName10[17], password10[9];
  uint8_t pad[3];
  uint32_t sharedData;
};
struct UserIdRecord {
  uint32_t version, unused, flags;
  char userId[9];
  uint8_t rest[392 - 21];
};
struct WatermarkRecord {
  uint32_t version, kind, position, opaque, page, fontStyle, effect, color, density, size, angle;
  char text[33], fontName[32], image[263];
  uint32_t linePitch, textPattern, tilePattern, tileColor, tileDensity, tileMask, tileRotate, secretPattern;
  uint8_t zero[8];
  uint32_t twoPlane, order;
};
struct SettingsFileRecord {
  uint32_t version;
  char path[260], presetName[37], presetComment[513];
  uint8_t pad[10];
};
#pragma pack(pop)
static_assert(sizeof(JobRecord) == 484 && sizeof(UserIdRecord) == 392 && sizeof(WatermarkRecord) == 420);
static_assert(sizeof(SettingsFileRecord) == 824);

class StatusItemsTest : public ExcTest {
 protected:
  FunctionRecord GetFunction(uint32_t id, uint32_t item, int32_t version = 1) {
    FunctionRecord r{};
    std::memset(&r, 0x5a, sizeof r);
    EXPECT_EQ(api_.GetStatus(id, item, &r, version), 32) << item;
    return r;
  }
  std::string UserId(uint32_t id) {
    UserIdRecord r{};
    EXPECT_EQ(api_.GetStatus(id, 26, &r, 1), 392);
    return r.userId;
  }
  uint32_t JobType(uint32_t id) {
    JobRecord r{};
    EXPECT_EQ(api_.GetStatus(id, 10, &r, 3), 484);
    return r.type;
  }
};

TEST_F(StatusItemsTest, FunctionSwitchesAndTypes) {
  uint32_t id = Open(16);
  // A record switch of 0 only switches the function off: the type is not looked at.
  FunctionRecord off{1, 0xdead, 0, 0, 0, {}, 0};
  EXPECT_EQ(api_.SetStatus(id, 20, &off, nullptr, 0), 0);
  EXPECT_EQ(GetFunction(id, 20).switchValue, 0u);
  // The current staple type with the switch on sets and reads back.
  const FunctionRecord staple = GetFunction(id, 20);
  FunctionRecord on{1, staple.type, 0, 0, 0, {}, 1};
  EXPECT_EQ(api_.SetStatus(id, 20, &on, nullptr, 0), 0);
  EXPECT_EQ(GetFunction(id, 20).switchValue, 1u);
  FunctionRecord bad{1, 0x7777, 0, 0, 0, {}, 1};
  EXPECT_EQ(api_.SetStatus(id, 20, &bad, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  // Shift leaves the switch word of a GET as the caller put it.
  FunctionRecord shift{};
  shift.switchValue = 0x12345678;
  EXPECT_EQ(api_.GetStatus(id, 18, &shift, 1), 32);
  EXPECT_EQ(shift.switchValue, 0x12345678u);
  // Sort at version 2 on a printer without separation sheets: zeros in bytes 8 and 12.
  const FunctionRecord sort = GetFunction(id, 19, 2);
  EXPECT_EQ(sort.second, 0u);
  EXPECT_EQ(sort.third, 0u);
  // N-up type 129 needs interface version 15.
  Init(14);
  FunctionRecord nup{1, 129, 0, 0, 0, {}, 1};
  EXPECT_EQ(api_.SetStatus(id, 14, &nup, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  // A version-2 scale record needs interface version 14; a GET of it below answers error 6.
  Init(13);
  FunctionRecord scale{};
  EXPECT_EQ(api_.GetStatus(id, 11, &scale, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
}

// Scale, cover, slip-sheet and shift items (with their switches, types, trays and ranges) added to the sample, which
// has the sort items and the shift margins of its own. A cover printed on both sides is printed on one side while
// duplex is off: the cover switch's rules turn it so.
constexpr char kFunctionItems[] =
    "*OpenUI *KPD_IDC_BASIC_CHOICE_SCALE: Boolean\n*CloseUI: *KPD_IDC_BASIC_CHOICE_SCALE\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_SCALE_TYPE: PickOne\n"
    "*KPD_IDC_BASIC_CHOICE_SCALE_TYPE IDS_SCALE_PAPER: \"\"\n"
    "*KPD_IDC_BASIC_CHOICE_SCALE_TYPE IDS_SCALE_ZOOM: \"\"\n"
    "*KPD_IDC_BASIC_CHOICE_SCALE_TYPE IDS_SCALE_INDEPENDENCE: \"\"\n"
    "*DefaultKPD_IDC_BASIC_CHOICE_SCALE_TYPE: IDS_SCALE_ZOOM\n*CloseUI: *KPD_IDC_BASIC_CHOICE_SCALE_TYPE\n"
    "*OpenUI *KPD_IDC_PRESET_EDIT_SCALE: Numeric\n*NumericValue: 0 \"100 100 25 400 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_PRESET_EDIT_SCALE\n"
    "*OpenUI *KPD_IDC_SCALE_EDIT_LENGTH: Numeric\n*NumericValue: 0 \"100 100 25 400 1 1 1 1\"\n"
    "*CloseUI: *KPD_IDC_SCALE_EDIT_LENGTH\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_CENTERING: Boolean\n*CloseUI: *KPD_IDC_BASIC_CHOICE_CENTERING\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_COVER: Boolean\n*CloseUI: *KPD_IDC_BASIC_CHOICE_COVER\n"
    "*OpenUI *KPD_RADIOLIST_9: PickOne\n"
    "*KPD_RADIOLIST_9: IDList { IDC_COVER_RADIO_NOPRINT IDC_COVER_RADIO_SPRINT IDC_COVER_RADIO_DPRINT }\n"
    "*DefaultKPD_RADIOLIST_9: IDC_COVER_RADIO_NOPRINT\n*CloseUI: *KPD_RADIOLIST_9\n"
    "*OpenUI *KPD_IDC_BASIC_CHOICE_MARKPAPER: Boolean\n*CloseUI: *KPD_IDC_BASIC_CHOICE_MARKPAPER\n"
    "*OpenUI *KPD_RADIOLIST_10: PickOne\n"
    "*KPD_RADIOLIST_10: IDList { IDC_MARK_RADIO_NOPRINT IDC_MARK_RADIO_SPRINT }\n"
    "*DefaultKPD_RADIOLIST_10: IDC_MARK_RADIO_NOPRINT\n*CloseUI: *KPD_RADIOLIST_10\n"
    "*OpenUI *KPD_IDC_FINISH_CHOICE_MARGIN: Boolean\n*CloseUI: *KPD_IDC_FINISH_CHOICE_MARGIN\n"
    "*OpenUI *KPD_IDC_MARGIN_CHOICE_POSITION: PickOne\n"
    "*KPD_IDC_MARGIN_CHOICE_POSITION IDS_MARGIN_SHIFT_RB: \"\"\n"
    "*KPD_IDC_MARGIN_CHOICE_POSITION IDS_MARGIN_SHIFT_LB: \"\"\n"
    "*KPD_IDC_MARGIN_CHOICE_POSITION IDS_MARGIN_SHIFT_RT: \"\"\n"
    "*DefaultKPD_IDC_MARGIN_CHOICE_POSITION: IDS_MARGIN_SHIFT_RB\n*CloseUI: *KPD_IDC_MARGIN_CHOICE_POSITION\n"
    "*Judge 190=BothSidedCoverSimplex: "
    "((KPD_RADIOLIST_9 == IDC_COVER_RADIO_DPRINT) && (KPD_IDC_EDIT_CHOICE_DUPLEX == 0))\n"
    "*Action 190=OneSidedCover: { KPD_RADIOLIST_9 IDC_COVER_RADIO_SPRINT }\n"
    "*Transact 190=CoverSidesFollowDuplex: { BothSidedCoverSimplex OneSidedCover }\n";
constexpr char kFunctionRows[] = "  KPD_IDC_BASIC_CHOICE_COVER NULL NULL NULL NULL CoverSidesFollowDuplex NULL NULL\n";

// Each case sets one record and, when it is taken, reads it back: every value given must come back (the switch
// word too, except for shift, whose get does not write it). A refused record must leave the get as it was; a record
// the set takes but the rules then change is refused by the verification.
TEST_F(StatusItemsTest, FunctionSetsTakeTheirTypesAndValues) {
  InstallWithItem("Functions", kFunctionItems, kFunctionRows);
  uint32_t id = Open(16, "Functions");
  enum : uint32_t { kZoom = 1, kPaperScale = 2, kIndependent = 3, kSingleSided = 2, kBothSides = 3, kTray2 = 3 };
  enum : uint32_t { kManual = 4 };
  enum : uint32_t { kShiftRightTop = 3, kSortShift = 4 };
  struct Case {
    const char* name;
    uint32_t item;
    FunctionRecord record;
    int32_t result;
  } const cases[] = {
      {"scale zoom", 11, {1, kZoom, 150, 0, 0, {}, 1}, 0},
      {"scale each way", 11, {1, kIndependent, 120, 80, 0, {}, 1}, 0},
      {"scale centred", 11, {2, kIndependent, 130, 90, 1, {}, 1}, 0},
      {"scale past its range", 11, {1, kZoom, 500, 0, 0, {}, 1}, -1},
      {"scale type not offered", 11, {1, 5, 100, 0, 0, {}, 1}, -1},
      {"scale off", 11, {1, kZoom, 0, 0, 0, {}, 0}, 0},
      {"cover", 12, {1, kSingleSided, kTray2, 0, 0, {}, 1}, 0},
      {"cover type not offered", 12, {1, 7, kTray2, 0, 0, {}, 1}, -1},
      {"cover from a tray it cannot use", 12, {1, kSingleSided, kManual, 0, 0, {}, 1}, -1},
      {"cover on both sides, one-sided by the rules", 12, {1, kBothSides, kTray2, 0, 0, {}, 1}, -1},
      {"slip sheet", 13, {1, kSingleSided, kTray2, 0, 0, {}, 1}, 0},
      {"slip sheet type not offered", 13, {1, 3, kTray2, 0, 0, {}, 1}, -1},
      {"slip sheet off", 13, {1, 9, 99, 0, 0, {}, 0}, 0},
      {"shift", 18, {1, kShiftRightTop, 50, 20, 0, {}, 0}, 0},
      {"shift past the margin's range", 18, {1, kShiftRightTop, 200, 20, 0, {}, 0}, -1},
      {"shift direction not offered", 18, {1, 4, 50, 20, 0, {}, 0}, -1},
      {"sort", 19, {1, kSortShift, 0, 0, 0, {}, 1}, 0},
      {"sort type not offered", 19, {1, 9, 0, 0, 0, {}, 1}, -1},
  };
  for (const Case& c : cases) {
    const FunctionRecord before = GetFunction(id, c.item, static_cast<int32_t>(c.record.version));
    FunctionRecord r = c.record;
    EXPECT_EQ(api_.SetStatus(id, c.item, &r, nullptr, 0), c.result) << c.name << ": " << api_.GetLastError(id);
    const FunctionRecord got = GetFunction(id, c.item, static_cast<int32_t>(c.record.version));
    if (c.result == -1) {
      EXPECT_EQ(api_.GetLastError(id), 7) << c.name;
      EXPECT_EQ(std::memcmp(&got, &before, sizeof got), 0) << c.name;
      continue;
    }
    if (c.item != 18) { EXPECT_EQ(got.switchValue, c.record.switchValue) << c.name; }
    if (c.record.switchValue == 0 && c.item != 18) {
      EXPECT_EQ(got.type, before.type) << c.name << ": switched off, the type is kept";
      continue;
    }
    EXPECT_EQ(got.type, c.record.type) << c.name;
    if (c.item == 19) continue;  // sort's other values belong to separation sheets the sample does not have
    EXPECT_EQ(got.second, c.record.second) << c.name;
    if (c.item == 18 || c.record.type == kIndependent) { EXPECT_EQ(got.third, c.record.third) << c.name; }
    if (c.record.version == 2) { EXPECT_EQ(got.fourth, c.record.fourth) << c.name; }
  }
}

TEST_F(StatusItemsTest, JobTypeChecksItsFields) {
  MakeDataFolder();
  uint32_t id = Open(16);
  // The sample's job passwords take up to 8 digits: version-1 records (4-digit fields) are refused outright.
  ASSERT_EQ(api_.GetCaps(id, 83, nullptr), 8);
  JobRecord r{};
  r.version = 1;
  r.type = 1;
  r.flags = 0x3;
  std::strcpy(r.userId, "ab12");
  std::strcpy(r.jobPassword, "1234");
  EXPECT_EQ(api_.SetStatus(id, 10, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetStatus(id, 10, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  r.version = 2;
  r.flags = 0x81;
  std::strcpy(r.jobPassword8, "12345678");
  EXPECT_EQ(api_.SetStatus(id, 10, &r, nullptr, 0), 0);
  EXPECT_EQ(JobType(id), 1u);
  EXPECT_EQ(UserId(id), "ab12");
  struct Case {
    uint32_t type, flags;
    const char* userId;
    const char* password;
    int error;
  } cases[] = {
      {1, 0x81, "ab12", "123", 7},        // fewer than four digits
      {1, 0x81, "ab12", "123456789", 7},  // nine digits do not fit the field: unterminated
      {1, 0x81, "ab12", "12a4", 7},
      {1, 0x81, "", "1234", 7},
      {3, 0x101, "ab12", "12x45", 7},
      {4, 0x0, "", "", 7},
      {6, 0x0, "", "", 7},
  };
  for (const Case& c : cases) {
    JobRecord bad{};
    bad.version = 2;
    bad.type = c.type;
    bad.flags = c.flags;
    std::strncpy(bad.userId, c.userId, sizeof bad.userId);
    std::memcpy(c.type == 3 ? bad.storedPassword8 : bad.jobPassword8, c.password, std::strlen(c.password));
    EXPECT_EQ(api_.SetStatus(id, 10, &bad, nullptr, 0), -1) << c.type << " " << c.password;
    EXPECT_EQ(api_.GetLastError(id), c.error);
    EXPECT_EQ(JobType(id), 1u);
  }
  // An unterminated user id is refused, not read on into the passwords.
  JobRecord unterminated{};
  unterminated.version = 2;
  unterminated.flags = 0x1;
  std::memset(unterminated.userId, 'a', sizeof unterminated.userId);
  EXPECT_EQ(api_.SetStatus(id, 10, &unterminated, nullptr, 0), -1);
  // GET at version 3 names the fields it fills (the remembered password included).
  JobRecord got{};
  EXPECT_EQ(api_.GetStatus(id, 10, &got, 3), 484);
  EXPECT_EQ(got.flags, 0x1f9u | 0x7e00u);
  EXPECT_STREQ(got.userId, "ab12");
  EXPECT_STREQ(got.jobPassword8, "12345678");
}

// A printer whose job type is a number up to 10: its document-server types 8, 9 and 10 are offered (a job type
// list never offers them). The document name and the password of types 9 and 10 come from the fields at 48 and 399;
// bad characters answer error 11. The shared-data setting has no model key, so no printer offers it: the value at 480
// is neither checked nor written.
TEST_F(StatusItemsTest, DocumentServerJobTypesCheckTheirFields) {
  InstallWithItem("Server", "*OpenUI *KPD_IDC_PRESET_CHOICE_PRINTTYPE: Numeric\n*NumericValue: 0 \"3 0 0 10 1 1 1 1\"\n"
                            "*CloseUI: *KPD_IDC_PRESET_CHOICE_PRINTTYPE\n");
  constexpr uint32_t kUserId = 0x1, kDocument8 = 0x200, kDocument9 = 0x400, kPassword9 = 0x800,
                     kDocument10 = 0x1000, kPassword10 = 0x2000, kShared = 0x4000;
  struct Case {
    const char* name;
    uint32_t type, flags;
    const char *userId, *document, *password;
    uint32_t shared;
    int error;  // 0: accepted
  } const cases[] = {
      {"8, user id with a hyphen", 8, kUserId, "ab-1", "", "", 0, 11},
      {"8, empty user id", 8, kUserId, "", "", "", 0, 7},
      {"8, document name with a quote", 8, kUserId | kDocument8, "ab12", "a\"b", "", 0, 11},
      {"8, document name", 8, kUserId | kDocument8, "ab12", "Doc8", "", 0, 0},
      {"9, six-digit password", 9, kUserId | kDocument9 | kPassword9, "ab12", "Doc9", "123456", 0, 0},
      {"9, three-digit password", 9, kUserId | kPassword9, "ab12", "", "123", 0, 7},
      {"10, password with a letter", 10, kUserId | kPassword10, "ab12", "", "12a456", 0, 11},
      {"10, eight-digit password", 10, kUserId | kDocument10 | kPassword10, "ab12", "Doc10", "12345678", 0, 0},
      {"9, shared data", 9, kUserId | kShared, "ab12", "", "", 0x77, 0},
  };
  uint32_t id = Open(16, "Server");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> before = Devmode(id);
    JobRecord r{};
    r.version = 3;
    r.type = c.type;
    r.flags = c.flags;
    std::strncpy(r.userId, c.userId, sizeof r.userId);
    std::strncpy(r.documentName, c.document, sizeof r.documentName);
    std::strncpy(r.storedPassword8, c.password, sizeof r.storedPassword8);
    r.sharedData = c.shared;
    if (c.error) {
      EXPECT_EQ(api_.SetStatus(id, 10, &r, nullptr, 0), -1);
      EXPECT_EQ(api_.GetLastError(id), c.error);
      EXPECT_EQ(Devmode(id), before);
      continue;
    }
    ASSERT_EQ(api_.SetStatus(id, 10, &r, nullptr, 0), 0) << api_.GetLastError(id);
    const std::vector<uint8_t> after = Devmode(id);
    EXPECT_EQ(JobType(id), c.type);
    EXPECT_EQ(FieldText(after, core::Setting::pdmUserID), c.userId);
    const bool withDocument = (c.flags & (kDocument8 | kDocument9 | kDocument10)) != 0;
    EXPECT_EQ(FieldText(after, core::Setting::pdmDocumentName),
              withDocument ? c.document : FieldText(before, core::Setting::pdmDocumentName));
    const bool withPassword = (c.flags & (kPassword9 | kPassword10)) != 0;
    EXPECT_EQ(FieldText(after, core::Setting::pdmStoredPassword),
              withPassword ? c.password : FieldText(before, core::Setting::pdmStoredPassword));
    EXPECT_EQ(Field(after, core::Setting::pdmSharedPrnData), 0);
  }
}

TEST_F(StatusItemsTest, UserIdItem) {
  MakeDataFolder();
  uint32_t id = Open(16);
  UserIdRecord r{};
  r.version = 1;
  std::strcpy(r.userId, "User7");
  EXPECT_EQ(api_.SetStatus(id, 26, &r, nullptr, 0), 0);
  EXPECT_EQ(UserId(id), "User7");
  UserIdRecord got{};
  EXPECT_EQ(api_.GetStatus(id, 26, &got, 1), 392);
  EXPECT_EQ(got.flags, 1u);
  std::strcpy(r.userId, "a-b");
  EXPECT_EQ(api_.SetStatus(id, 26, &r, nullptr, 0), -1);
  // Empty while the job type is proof.
  JobRecord proof{};
  proof.version = 2;
  proof.type = 2;
  EXPECT_EQ(api_.SetStatus(id, 10, &proof, nullptr, 0), 0);
  std::memset(r.userId, 0, sizeof r.userId);
  EXPECT_EQ(api_.SetStatus(id, 26, &r, nullptr, 0), -1);
  EXPECT_EQ(UserId(id), "User7");
}

// A rule that turns a proof job into a secure one: the set of a proof job stores the job type and the user id
// outside the session, then fails its check; the rollback puts both back, and a GET (which reads the stored
// job type) answers the old type.
TEST_F(StatusItemsTest, RolledBackJobTypePutsBackTheStoredTypeAndUserId) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const char kRow[] = "KPD_IDC_PRESET_CHOICE_PRINTTYPE NULL PrintTypeLocked NULL NULL HeldJobSettings";
  const size_t row = model.find(kRow), rules = model.find("*Exclusive:");
  ASSERT_TRUE(row != std::string::npos && rules != std::string::npos && rules < row);
  model.replace(row, sizeof kRow - 1, "KPD_IDC_PRESET_CHOICE_PRINTTYPE NULL PrintTypeLocked NULL NULL ProofToSecure");
  model.insert(rules,
               "*Judge 51=IsProof: KPD_IDC_PRESET_CHOICE_PRINTTYPE == IDS_PRINTTYPE_PROOF\n"
               "*Action 51=MakeSecure: { KPD_IDC_PRESET_CHOICE_PRINTTYPE IDS_PRINTTYPE_SECURITY }\n"
               "*Transact 51=ProofToSecure: { IsProof MakeSecure }\n");
  WriteHostFile(root_.Host("ruled.dat"), model);
  ASSERT_TRUE(InstallPrinter("Ruled", root_.Host("ruled.dat").c_str(), nullptr, ModuleDir().c_str()));
  MakeDataFolder();
  uint32_t id = Open(16, "Ruled");
  JobRecord stored{};
  stored.version = 2;
  stored.type = 3;
  stored.flags = 0x1;
  std::strcpy(stored.userId, "Old1");
  ASSERT_EQ(api_.SetStatus(id, 10, &stored, nullptr, 0), 0);
  ASSERT_EQ(JobType(id), 3u);
  JobRecord proof{};
  proof.version = 2;
  proof.type = 2;
  proof.flags = 0x1;
  std::strcpy(proof.userId, "New2");
  EXPECT_EQ(api_.SetStatus(id, 10, &proof, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  EXPECT_EQ(JobType(id), 3u);
  EXPECT_EQ(UserId(id), "Old1");
  uint32_t fresh = Open(16, "Ruled");
  EXPECT_EQ(JobType(fresh), 3u);
  EXPECT_EQ(UserId(fresh), "Old1");
}

// The job fields' items, each with a rule that switches one function on: the switches that come on name the fields
// whose rules a set of the job type item applies again. Every set ends with a merge that applies all the model's
// rules once more, so no export tells that step apart: it runs in the library linked into the test. The shared-data
// setting has no model item in any model of this build, so no rule can show it.
constexpr char kJobFieldItems[] =
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_USERID: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_USERID\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_PASSWORD: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_PASSWORD\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_PASSWORD_STORED: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_PASSWORD_STORED\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_OWNER: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_OWNER\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_DOCUMENT: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_DOCUMENT\n"
    "*OpenUI *KPD_IDC_PRINTTYPE_EDIT_NAME: String\n*CloseUI: *KPD_IDC_PRINTTYPE_EDIT_NAME\n"
    "*OpenUI *KPD_OverlayDataPath: String\n*CloseUI: *KPD_OverlayDataPath\n"
    "*Action 401=ScaleOn: { KPD_IDC_BASIC_CHOICE_SCALE 1 }\n*Transact 401=MarkUserId: { NULL ScaleOn }\n"
    "*Action 402=NupOn: { KPD_IDC_EDIT_CHOICE_NUP 1 }\n*Transact 402=MarkJobPassword: { NULL NupOn }\n"
    "*Action 403=DuplexOn: { KPD_IDC_EDIT_CHOICE_DUPLEX 1 }\n*Transact 403=MarkStoredPassword: { NULL DuplexOn }\n"
    "*Action 404=SortOn: { KPD_IDC_FINISH_CHOICE_SORT 1 }\n*Transact 404=MarkOwner: { NULL SortOn }\n"
    "*Action 405=StapleOn: { KPD_IDC_FINISH_CHOICE_STAPLE 1 }\n*Transact 405=MarkDocument: { NULL StapleOn }\n"
    "*Action 406=PunchOn: { KPD_IDC_FINISH_CHOICE_PUNCH 1 }\n*Transact 406=MarkMergeFile: { NULL PunchOn }\n"
    "*Action 407=CenteringOn: { KPD_IDC_BASIC_CHOICE_CENTERING 1 }\n*Transact 407=MarkOverlay: { NULL CenteringOn }\n";
constexpr char kJobFieldRows[] =
    "  KPD_IDC_PRINTTYPE_EDIT_USERID NULL NULL NULL NULL MarkUserId NULL NULL\n"
    "  KPD_IDC_PRINTTYPE_EDIT_PASSWORD NULL NULL NULL NULL MarkJobPassword NULL NULL\n"
    "  KPD_IDC_PRINTTYPE_EDIT_PASSWORD_STORED NULL NULL NULL NULL MarkStoredPassword NULL NULL\n"
    "  KPD_IDC_PRINTTYPE_EDIT_OWNER NULL NULL NULL NULL MarkOwner NULL NULL\n"
    "  KPD_IDC_PRINTTYPE_EDIT_DOCUMENT NULL NULL NULL NULL MarkDocument NULL NULL\n"
    "  KPD_IDC_PRINTTYPE_EDIT_NAME NULL NULL NULL NULL MarkMergeFile NULL NULL\n"
    "  KPD_OverlayDataPath NULL NULL NULL NULL MarkOverlay NULL NULL\n";

TEST_F(StatusItemsTest, AJobTypeSetAppliesTheRulesOfTheFieldsItsTypeAndVersionGive) {
  InstallWithItem("JobFields", kJobFieldItems, kJobFieldRows);
  exc::SetApiVersion(16);
  const uint32_t session = exc::OpenApiSession("JobFields");
  ASSERT_NE(session, 0u);
  core::SettingsSession* s = exc::FindApiSession(session);
  namespace id = core::Setting;
  const std::pair<const char*, uint32_t> kMarkers[] = {
      {"user id", id::pdmFuncSelectScale}, {"job password", id::pdmFuncSelectNup},
      {"stored password", id::pdmFuncSelectDuplex}, {"owner", id::pdmFuncSelectSort},
      {"document", id::pdmFuncSelectStaple}, {"merge file", id::pdmFuncSelectPunch},
      {"overlay", id::pdmScaleCentering}};
  // Version 1 keeps flags 0x1-0x40, version 2 0x1-0x100; 0 reads as 1 and a version above 3 as 3.
  struct Case {
    uint32_t type, version, flags;
    const char* reapplied;
  } const cases[] = {
      {0, 1, 0x7f, "user id"},
      {0, 3, 0x0, ""},
      {1, 1, 0x3, "user id, job password"},
      {1, 2, 0x80, "job password"},
      {1, 1, 0x80, ""},
      {2, 2, 0x1ff, "user id"},
      {3, 1, 0x7f, "user id, stored password, owner, document"},
      {3, 2, 0x100, "stored password"},
      {3, 1, 0x100, ""},
      {4, 3, 0x7fff, ""},
      {5, 1, 0x7f, "merge file"},
      {7, 1, 0x7f, "overlay"},
      {8, 3, 0x7fff, "user id, document"},
      {8, 2, 0x200, ""},
      {9, 3, 0x7fff, "user id, stored password, document"},
      {9, 3, 0x1014, ""},
      {10, 3, 0x3000, "stored password, document"},
      {10, 9, 0x1000, "document"},
      {10, 0, 0x1001, "user id"},
      // One flag at a time: each gives its own field, for its own job type.
      {1, 1, 0x2, "job password"},
      {3, 1, 0x4, "stored password"},
      {3, 1, 0x8, "owner"},
      {3, 1, 0x10, "document"},
      {8, 3, 0x200, "document"},
      {8, 3, 0x400, ""},
      {9, 3, 0x400, "document"},
      {9, 3, 0x200, ""},
      {9, 3, 0x800, "stored password"},
      {10, 3, 0x1000, "document"},
      {10, 3, 0x2000, "stored password"},
      {10, 3, 0x400, ""},
  };
  for (const Case& c : cases) {
    for (const auto& marker : kMarkers) core::SetSetting(s, marker.second, 0);
    JobRecord r{};
    r.version = c.version;
    r.type = c.type;
    r.flags = c.flags;
    exc::ReapplyForItem(s, 10, reinterpret_cast<const uint8_t*>(&r));
    std::string reapplied;
    for (const auto& [field, marker] : kMarkers)
      if (core::GetSetting(s, marker)) reapplied += (reapplied.empty() ? "" : ", ") + std::string(field);
    EXPECT_EQ(reapplied, c.reapplied) << "type " << c.type << " version " << c.version << " flags " << std::hex
                                      << c.flags;
  }
  exc::CloseApiSession(session);
}

TEST_F(StatusItemsTest, UserPaperSizeIsSwappedAndRanged) {
  // The sample has the user-defined paper size among its papers.
  const std::string model = SourceDir() + "/samples/models/TV15C170.dat";
  ASSERT_NE(ReadHostFile(model).find("*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_FREESIZE_INPUT: \"CUSTOM\"\n"), std::string::npos);
  ASSERT_TRUE(InstallPrinter("User", model.c_str(), nullptr, ModuleDir().c_str()));
  uint32_t id = Open(16, "User");
  // The record's sizes are in the display unit, which the printer's set-up takes from the locale or the driver's
  // default settings file; the first part works in millimetres, the second in inches.
  constexpr size_t kDspUnit = 580;
  auto setUnit = [&](uint8_t unit) {
    std::vector<uint8_t> in = Devmode(id), out(1236);
    in[kDspUnit] = unit;
    ASSERT_EQ(api_.GetDevmodeEx(id, 8, out.data(), in.data()), 1236);
    ASSERT_EQ(Devmode(id)[kDspUnit], unit);
  };
  setUnit(0);
  FunctionRecord paper{1, 256, 2970, 2100, 0, {}, 0};
  ASSERT_EQ(api_.SetStatus(id, 7, &paper, nullptr, 0), 0) << api_.GetLastError(id);
  EXPECT_EQ(paper.second, 2100u);
  EXPECT_EQ(paper.third, 2970u);
  std::vector<uint8_t> dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmPaperSize, 256);
  EXPECT_EQ(Public(dm)->dmPaperWidth, 2100);
  EXPECT_EQ(Public(dm)->dmPaperLength, 2970);
  FunctionRecord got{};
  EXPECT_EQ(api_.GetStatus(id, 7, &got, 1), 32);
  EXPECT_EQ(got.type, 256u);
  EXPECT_EQ(got.second, 2100u);
  EXPECT_EQ(got.third, 2970u);
  FunctionRecord huge{1, 256, 2100, 90000, 0, {}, 0};
  EXPECT_EQ(api_.SetStatus(id, 7, &huge, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  FunctionRecord zero{1, 256, 0, 2970, 0, {}, 0};
  EXPECT_EQ(api_.SetStatus(id, 7, &zero, nullptr, 0), -1);
  // With the display unit in inches the record holds hundredths of an inch, both ways; the public fields stay
  // in tenths of a millimetre.
  setUnit(1);
  FunctionRecord letter{1, 256, 850, 1100, 0, {}, 0};
  ASSERT_EQ(api_.SetStatus(id, 7, &letter, nullptr, 0), 0) << api_.GetLastError(id);
  dm = Devmode(id);
  EXPECT_EQ(Public(dm)->dmPaperWidth, 2159);
  EXPECT_EQ(Public(dm)->dmPaperLength, 2794);
  EXPECT_EQ(api_.GetStatus(id, 7, &got, 1), 32);
  EXPECT_EQ(got.second, 850u);
  EXPECT_EQ(got.third, 1100u);
}

// Resolution and planes on a printer without the user quality switch, whose colour items wait for no quality set.
TEST_F(StatusItemsTest, ResolutionAndPlanes) {
  InstallWithItem("NoUserQuality", "", "", {"KPD_IDC_PRINTQUALITY_CHOICE_USER"});
  uint32_t id = Open(16, "NoUserQuality");
  FunctionRecord resolution{};
  ASSERT_EQ(api_.GetStatus(id, 34, &resolution, 1), 32);
  EXPECT_EQ(api_.SetStatus(id, 34, &resolution, nullptr, 0), 0);
  FunctionRecord unknown{1, 0x7fff, 0, 0, 0, {}, 0};
  EXPECT_EQ(api_.SetStatus(id, 34, &unknown, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 100);
  // No model item can carry the plane switches: a set is refused before its handler, all planes off or not; a get
  // answers the four planes.
  for (uint32_t cyan : {0u, 1u}) {
    FunctionRecord planes{1, cyan, 0, 0, 0, {}, 0};
    EXPECT_EQ(api_.SetStatus(id, 35, &planes, nullptr, 0), -1) << cyan;
    EXPECT_EQ(api_.GetLastError(id), 2) << cyan;
  }
  FunctionRecord planes{};
  ASSERT_EQ(api_.GetStatus(id, 35, &planes, 1), 32);
  for (uint32_t plane : {planes.type, planes.second, planes.third, planes.fourth}) EXPECT_EQ(plane, 1u);
}

// A resolution item that is a number: item 34 stands for the resolution code of pdmDstResolutionBoth. No model key
// names that setting, so no model item allows a code for it: a set is refused before it writes anything.
TEST_F(StatusItemsTest, ANumericResolutionItemReadsTheCodeAndTakesNone) {
  InstallWithItem("NumericResolution",
                  "*OpenUI *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION: Numeric\n"
                  "*NumericValue: 0 \"600 600 300 1200 1 1 1 1\"\n*CloseUI: *KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION\n",
                  "", {"KPD_IDC_PRINTQUALITY_CHOICE_USER"});
  uint32_t id = Open(16, "NumericResolution");
  const std::vector<uint8_t> before = Devmode(id);
  ASSERT_EQ(Field(before, core::Setting::pdmDstResolutionW), 600);
  FunctionRecord resolution;
  std::memset(&resolution, 0x5a, sizeof resolution);
  ASSERT_EQ(api_.GetStatus(id, 34, &resolution, 1), 32) << api_.GetLastError(id);
  EXPECT_EQ(resolution.type, static_cast<uint32_t>(Field(before, core::Setting::pdmDstResolutionBoth)));
  for (uint32_t code : {resolution.type, 4u}) {
    FunctionRecord r{1, code, 0, 0, 0, {}, 0};
    EXPECT_EQ(api_.SetStatus(id, 34, &r, nullptr, 0), -1) << code;
    EXPECT_EQ(api_.GetLastError(id), 7) << code;
  }
  EXPECT_EQ(Devmode(id), before);
}

// Paper rotation by record version: the rotation alone, and the rotation mode with the N-up and booklet layouts. No
// model key names the mode and the layouts, so no model offers them: a record that sets the mode is refused, and a
// version-3 get leaves the layout fields as the caller put them. The rotation's item is denied while duplex is on,
// which this item does not wait for.
TEST_F(StatusItemsTest, RotationByRecordVersion) {
  InstallWithItem("Rotation",
                  "*OpenUI *KPD_IDC_ROTATION_CHOICE_DIRECTION: Boolean\n"
                  "*CloseUI: *KPD_IDC_ROTATION_CHOICE_DIRECTION\n",
                  "  KPD_IDC_ROTATION_CHOICE_DIRECTION NULL DuplexOn NULL NULL NULL NULL NULL\n");
  uint32_t id = Open(16, "Rotation");
  auto set = [&](uint32_t version, uint32_t rotation, uint32_t mode, uint32_t nup = 0, uint32_t book = 0) {
    FunctionRecord r{version, rotation, mode, nup, book, {}, 0};
    return api_.SetStatus(id, 28, &r, nullptr, 0);
  };
  auto get = [&] {
    FunctionRecord r;
    std::memset(&r, 0x5a, sizeof r);
    EXPECT_EQ(api_.GetStatus(id, 28, &r, 3), 32);
    return r;
  };
  ASSERT_EQ(set(1, 1, 0), 0) << api_.GetLastError(id);
  FunctionRecord got = get();
  EXPECT_EQ(got.type, 1u);
  EXPECT_EQ(got.third, 0x5a5a5a5au);
  EXPECT_EQ(got.fourth, 0x5a5a5a5au);
  EXPECT_EQ(set(1, 2, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  for (uint32_t mode : {1u, 2u}) {
    EXPECT_EQ(set(2, 0, mode), -1) << mode;
    EXPECT_EQ(api_.GetLastError(id), 7);
    EXPECT_EQ(set(3, 0, mode, 3, 2), -1) << mode;
    EXPECT_EQ(api_.GetLastError(id), 7);
  }
  EXPECT_EQ(get().type, 1u);
  // A denied rotation item still takes the rotation.
  FunctionRecord duplex = GetFunction(id, 15);
  duplex.switchValue = 1;
  ASSERT_EQ(api_.SetStatus(id, 15, &duplex, nullptr, 0), 0) << api_.GetLastError(id);
  ASSERT_EQ(set(1, 0, 0), 0) << api_.GetLastError(id);
  EXPECT_EQ(get().type, 0u);
  // Version 3 needs interface version 14, version 2 interface version 12.
  Init(13);
  FunctionRecord r{};
  EXPECT_EQ(api_.GetStatus(id, 28, &r, 3), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
  EXPECT_EQ(api_.GetStatus(id, 28, &r, 2), 32);
  Init(11);
  EXPECT_EQ(api_.GetStatus(id, 28, &r, 2), -1);
  EXPECT_EQ(api_.GetLastError(id), 6);
}

TEST_F(StatusItemsTest, WatermarkDefinitionRefusals) {
  MakeDataFolder();
  uint32_t id = Open(16);
  auto text = [] {
    WatermarkRecord w{};
    w.version = 3;
    w.kind = 1;
    w.size = 48;
    w.density = 50;
    std::strcpy(w.text, "DRAFT");
    std::strcpy(w.fontName, "No Such Family");
    return w;
  };
  WatermarkRecord missingFont = text();
  EXPECT_EQ(api_.SetStatus(id, 16, &missingFont, nullptr, 0), -1);
  const int32_t error = api_.GetLastError(id);
  EXPECT_TRUE(error == 8 || error == 7) << error;
  WatermarkRecord angled = text();
  angled.angle = 360;
  EXPECT_EQ(api_.SetStatus(id, 16, &angled, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
  WatermarkRecord overlay{};
  overlay.version = 3;
  overlay.kind = 3;
  std::strcpy(overlay.image, "C:\\forms\\page.bmp");
  EXPECT_EQ(api_.SetStatus(id, 16, &overlay, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 10);
  // An image path that fills its field without a terminator is refused, never read past the field.
  WatermarkRecord unterminated{};
  unterminated.version = 3;
  unterminated.kind = 2;
  unterminated.size = 100;
  std::memset(unterminated.image, 'a', sizeof unterminated.image);
  EXPECT_EQ(api_.SetStatus(id, 16, &unterminated, nullptr, 0), -1);
  WatermarkRecord pattern{};
  pattern.version = 2;
  pattern.kind = 128;
  Init(2);
  EXPECT_EQ(api_.SetStatus(id, 16, &pattern, nullptr, 0), -1);
}

TEST_F(StatusItemsTest, WatermarkDefinitionIsStoredAndSelected) {
  MakeDataFolder();
  uint32_t id = Open(16);
  WatermarkRecord w{};
  ASSERT_EQ(api_.GetStatus(id, 16, &w, 3), 420) << api_.GetLastError(id);
  w.kind = 1;
  w.angle = 0;
  w.size = 72;
  w.density = 40;
  std::memset(w.text, 0, sizeof w.text);
  std::strcpy(w.text, "CONFIDENTIAL");
  std::memset(w.fontName, 0, sizeof w.fontName);
  std::strcpy(w.fontName, "DejaVu Sans");
  ASSERT_EQ(api_.SetStatus(id, 16, &w, nullptr, 0), 0) << api_.GetLastError(id);
  WatermarkRecord got{};
  ASSERT_EQ(api_.GetStatus(id, 16, &got, 3), 420);
  EXPECT_EQ(got.kind, 1u);
  EXPECT_EQ(got.size, 72u);
  EXPECT_STREQ(got.text, "CONFIDENTIAL");
  EXPECT_STREQ(got.fontName, "DejaVu Sans");
  // Item 17 selects the definition by the number 256 and reads it back as 256.
  FunctionRecord select{1, 256, 0, 0, 0, {}, 1};
  ASSERT_EQ(api_.SetStatus(id, 17, &select, nullptr, 0), 0) << api_.GetLastError(id);
  EXPECT_EQ(GetFunction(id, 17).type, 256u);
}

// The text colour of a definition is stored with its red, green and blue, which no export shows: the stored entry
// is read in the library linked into the test.
TEST_F(StatusItemsTest, AWatermarkDefinitionsTextColourIsStoredWithItsRedGreenAndBlue) {
  MakeDataFolder();
  uint32_t id = Open(16);
  WatermarkRecord w{};
  w.version = 2;
  w.kind = 1;
  w.color = 1;  // red
  w.size = 72;
  w.density = 40;
  std::strcpy(w.text, "CONFIDENTIAL");
  std::strcpy(w.fontName, "DejaVu Sans");
  ASSERT_EQ(api_.SetStatus(id, 16, &w, nullptr, 0), 0) << api_.GetLastError(id);
  exc::SetApiVersion(16);
  const uint32_t session = exc::OpenApiSession("Office");
  ASSERT_NE(session, 0u);
  core::SettingsSession* s = exc::FindApiSession(session);
  core::SelectStamp(s, 256);
  EXPECT_EQ(core::GetSetting(s, core::Setting::wdmWmColor), 1u);
  EXPECT_EQ(core::GetSetting(s, core::Setting::wdmWmColorR), 255u);
  EXPECT_EQ(core::GetSetting(s, core::Setting::wdmWmColorG), 0u);
  EXPECT_EQ(core::GetSetting(s, core::Setting::wdmWmColorB), 0u);
  exc::CloseApiSession(session);
}

// A stored definition leaves the session without watermark texts: those it held before and the definition's are
// cleared alike, and the definition is read back from the store. No export shows the session's texts: the session
// is opened in the library linked into the test.
TEST_F(StatusItemsTest, AWatermarkDefinitionLeavesTheSessionWithoutWatermarkTexts) {
  MakeDataFolder();
  exc::SetApiVersion(16);
  const uint32_t session = exc::OpenApiSession("Office");
  ASSERT_NE(session, 0u);
  core::SettingsSession* s = exc::FindApiSession(session);
  core::SettingRow* text = core::FindSettingById(s, core::Setting::wdmWmChar);
  core::SettingRow* image = core::FindSettingById(s, core::Setting::wdmWmImage);
  ASSERT_TRUE(text && image);
  auto read = [&](core::SettingRow* row) {
    char16_t value[600] = {};
    core::ReadSettingString(s, row, value);
    return std::u16string(value);
  };
  for (uint32_t kind : {1u, 2u}) {
    core::WriteSettingString(s, text, u"BEFORE");
    core::WriteSettingString(s, image, u"C:\\before.bmp");
    WatermarkRecord w{};
    w.version = 3;
    w.kind = kind;
    w.size = kind == 1 ? 72 : 100;
    std::strcpy(w.text, "CONFIDENTIAL");
    std::strcpy(w.fontName, "DejaVu Sans");
    if (kind == 2) {
      WriteHostFile(root_.Host("c/logo.bmp"), std::string(14, 'B') + std::string("\x28\0\0\0", 4) + std::string(40, '\0'));
      std::strcpy(w.image, "C:\\logo.bmp");
    }
    ASSERT_EQ(exc::SetStatusItem(s, 16, reinterpret_cast<uint8_t*>(&w), nullptr, 0), 0) << kind;
    EXPECT_EQ(read(text), u"") << kind;
    EXPECT_EQ(read(image), u"") << kind;
    WatermarkRecord got{};
    ASSERT_EQ(exc::GetStatusItem(s, 16, reinterpret_cast<uint8_t*>(&got), 3), 420);
    EXPECT_EQ(got.kind, kind);
    EXPECT_STREQ(kind == 1 ? got.text : got.image, kind == 1 ? "CONFIDENTIAL" : "C:\\logo.bmp");
  }
  exc::CloseApiSession(session);
}

TEST_F(StatusItemsTest, SettingsFileLoadsAndReadsItsPreset) {
  MakeDataFolder();
  uint32_t id = Open(16);
  SettingsFileRecord r{};
  r.version = 1;
  std::strcpy(r.path, "relative\\settings.ini");
  EXPECT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 10);
  EXPECT_EQ(api_.GetStatus(id, 1, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 10);
  std::strcpy(r.path, "C:\\missing.ini");
  EXPECT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 10);
  // A file whose header this model refuses loads nothing: 1001 on both calls.
  WriteHostFile(root_.Host("c/other.ini"), "[Office]\nwdmPresetName=Other\n");
  std::strcpy(r.path, "C:\\other.ini");
  EXPECT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 1001);
  EXPECT_EQ(api_.GetStatus(id, 1, &r, 1), -1);
  EXPECT_EQ(api_.GetLastError(id), 1001);
  // A file this model accepts: its preset name is cut to its field, its comment's \n become CR LF.
  WriteHostFile(root_.Host("c/preset.rsd"),
                "[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n"
                "dmCopies=4\r\n[Office]\r\nwdmPresetName=" + std::string(50, 'N') +
                    "\r\nwdmPresetComment=first\\nsecond\r\n");
  SettingsFileRecord preset{};
  preset.version = 1;
  std::strcpy(preset.path, "C:\\preset.rsd");
  std::memset(preset.presetName, 0x5a, sizeof preset.presetName);
  EXPECT_EQ(api_.GetStatus(id, 1, &preset, 1), 824) << api_.GetLastError(id);
  EXPECT_EQ(std::string(preset.presetName), std::string(36, 'N'));
  EXPECT_STREQ(preset.presetComment, "first\r\nsecond");
  EXPECT_EQ(api_.SetStatus(id, 1, &preset, nullptr, 0), 0) << api_.GetLastError(id);
  EXPECT_EQ(Public(Devmode(id))->dmCopies, 4);
  // A stored job refuses any file.
  JobRecord stored{};
  stored.version = 2;
  stored.type = 3;
  ASSERT_EQ(api_.SetStatus(id, 10, &stored, nullptr, 0), 0);
  EXPECT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), -1);
  EXPECT_EQ(api_.GetLastError(id), 7);
}

// A file loaded with the margin function off leaves no shift: the session's shift is reset, whatever the file held.
TEST_F(StatusItemsTest, AFileWithTheMarginOffLeavesNoShift) {
  MakeDataFolder();
  uint32_t id = Open(16);
  struct Case {
    int margin, x, y;
  } const cases[] = {{1, 50, 20}, {0, 0, 0}};
  for (const Case& c : cases) {
    WriteHostFile(root_.Host("c/shift.rsd"),
                  "[HLCS TV15C170]\r\nRstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n"
                  "pdmFuncSelectMargin=" + std::to_string(c.margin) +
                      "\r\npdmShiftMarginX=50\r\npdmShiftMarginY=20\r\n");
    SettingsFileRecord r{};
    r.version = 1;
    std::strcpy(r.path, "C:\\shift.rsd");
    ASSERT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), 0) << api_.GetLastError(id);
    const std::vector<uint8_t> dm = Devmode(id);
    EXPECT_EQ(Field(dm, core::Setting::pdmFuncSelectMargin), c.margin);
    EXPECT_EQ(Field(dm, core::Setting::pdmShiftMarginX), c.x) << c.margin;
    EXPECT_EQ(Field(dm, core::Setting::pdmShiftMarginY), c.y) << c.margin;
  }
}

TEST_F(StatusItemsTest, ALockedTrayRefusesAFileWithAnotherTrayBeforeLoadingIt) {
  MakeDataFolder();
  // The administrator locks the tray: bit 1 of the first lock byte in the printer's data.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office"), &printer, &all));
  BYTE trayLocked = 0x2;
  ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"pdmLock000InfoBit"), REG_BINARY, &trayLocked, 1),
            DWORD(ERROR_SUCCESS));
  ClosePrinter(printer);
  uint32_t id = Open(16);
  const int tray = Public(Devmode(id))->dmDefaultSource;
  const int otherTray = tray == 1 ? 4 : 1;
  const std::string header = "RstVersion=322\r\nRstMachine=138\r\nRstLanguage=1\r\nRstOSKind=2\r\n";
  // The key settings are compared in the section the load reads: the driver's when the file has one, else the
  // printer's.
  struct Case {
    const char* section;
    int tray, copies;
    bool loaded;
  } cases[] = {{"HLCS TV15C170", tray, 4, true}, {"HLCS TV15C170", otherTray, 5, false},
               {"Office", tray, 6, true},        {"Office", otherTray, 7, false}};
  int copies = Public(Devmode(id))->dmCopies;
  for (const Case& c : cases) {
    WriteHostFile(root_.Host("c/locked.rsd"), std::string("[") + c.section + "]\r\n" + header +
                                                  "dmDefaultSource=" + std::to_string(c.tray) +
                                                  "\r\ndmCopies=" + std::to_string(c.copies) + "\r\n");
    SettingsFileRecord r{};
    r.version = 1;
    std::strcpy(r.path, "C:\\locked.rsd");
    EXPECT_EQ(api_.SetStatus(id, 1, &r, nullptr, 0), c.loaded ? 0 : -1) << c.section << " " << c.tray;
    if (c.loaded) copies = c.copies;
    else EXPECT_EQ(api_.GetLastError(id), 7);
    EXPECT_EQ(Public(Devmode(id))->dmCopies, copies) << c.section << " " << c.tray;
    EXPECT_EQ(Public(Devmode(id))->dmDefaultSource, tray);
  }
}

}  // namespace
}  // namespace hlcs::test
