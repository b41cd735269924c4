// Record versions, the rule-module walks, build features, the settings history and the system-path variables.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "condition_fixture.h"
#include "devmode/record_version.h"
#include "modules/rule_modules.h"
#include "record/access.h"
#include "record/features.h"
#include "record/history.h"
#include "rules/predicates.h"
#include "session/session_cache.h"
#include "session_fixture.h"
#include "storage/expand.h"

using namespace hlcs::core;

namespace {

// Calls seen by the test handlers: {row, event or command}.
std::vector<std::pair<int, int>> g_calls;
// Row whose handlers answer 1 and so end a walk; -1 matches no row, and the walk then visits them
// all.
int g_answerRow = -1;

// The row is a template argument because a module row holds plain function pointers, which cannot
// carry data; each instantiation is its own function. The call is logged before the answer is
// given, so the row that ends a walk is in the log too.
template <int Row>
int RecordingEvent(SettingsSession*, int event, void*, void*) {
  g_calls.emplace_back(Row, event);
  return Row == g_answerRow ? 1 : 0;
}
// Commands go into the same log as events, so a test must clear it between the two to tell them
// apart.
template <int Row>
int RecordingCommand(SettingsSession*, uint16_t command, void*) {
  g_calls.emplace_back(Row, command);
  return Row == g_answerRow ? 1 : 0;
}

// The work area holds the list as an untyped pointer, which is null once FreeRuleModules has run.
RuleModuleList* ModulesOf(SettingsSession* s) { return static_cast<RuleModuleList*>(s->work->ruleModules); }

// Puts recording handlers into every row of the session's own module list.
void InstallRecorders(SettingsSession* s) {
  // Each session has its own copy of the rows, so replacing the handlers here does not touch the
  // static table or other sessions.
  RuleModuleList* list = ModulesOf(s);
  using Ev = int (*)(SettingsSession*, int, void*, void*);
  using Cmd = int (*)(SettingsSession*, uint16_t, void*);
  static const Ev events[10] = {RecordingEvent<0>, RecordingEvent<1>, RecordingEvent<2>, RecordingEvent<3>,
                                RecordingEvent<4>, RecordingEvent<5>, RecordingEvent<6>, RecordingEvent<7>,
                                RecordingEvent<8>, RecordingEvent<9>};
  static const Cmd commands[10] = {RecordingCommand<0>, RecordingCommand<1>, RecordingCommand<2>,
                                   RecordingCommand<3>, RecordingCommand<4>, RecordingCommand<5>,
                                   RecordingCommand<6>, RecordingCommand<7>, RecordingCommand<8>,
                                   RecordingCommand<9>};
  // The handler arrays have ten entries, so the list must not hold more than ten rows.
  for (int i = 0; i < list->count; ++i) {
    list->rows[i].event = events[i];
    list->rows[i].command = commands[i];
  }
  // Both are globals that outlive a test, so calls and the answering row left by an earlier one
  // are cleared here.
  g_calls.clear();
  g_answerRow = -1;
}

class RuleModules : public hlcs::test::SysRootTest {
 protected:
  void TearDown() override { PurgeSessionCache(1); }
};

}  // namespace

TEST(RecordVersion, ComparesMajorAndMinor) {
  // 0 means usable, which includes a newer version such as 323 or 422. The difference between 1
  // and 2 is not just a changed leading digit: 300 against 322 gives 1, but 250 against 260 gives
  // 2.
  struct Case { uint32_t a, b; int expect; } cases[] = {
      {322, 322, 0}, {321, 322, 1}, {323, 322, 0}, {222, 322, 2}, {422, 322, 0}, {250, 260, 2}, {300, 322, 1}};
  for (const auto& c : cases) EXPECT_EQ(CompareVersionNumbers(c.a, c.b), c.expect) << c.a << " vs " << c.b;
  EXPECT_EQ(CheckRecordVersion(nullptr), -1);
}

TEST_F(RuleModules, AnOlderRecordIsConvertedAndStampedAUsableOneIsLeft) {
  hlcs::test::RecordSession s;
  StoreU32(s->record, kOffRecordVersion, 319);
  EXPECT_EQ(UpgradeRecordIfOld(s.get(), s->record), 1);
  EXPECT_EQ(LoadU32(s->record, kOffRecordVersion), 322u);
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmConvertVersion), 322u);  // the last step the rule saw

  // 7 is a marker: every conversion step would overwrite it with its version, so finding it
  // unchanged shows that no step ran.
  SetSetting(s.get(), Setting::wdmConvertVersion, 7);
  EXPECT_EQ(UpgradeRecordIfOld(s.get(), s->record), 0);  // now current: nothing runs
  EXPECT_EQ(GetSetting(s.get(), Setting::wdmConvertVersion), 7u);
  StoreU32(s->record, kOffRecordVersion, 222);  // incompatible: not upgraded, not stamped
  // The return value is 0 here as it is for a current record, so a caller has to read the version
  // to tell the two apart.
  EXPECT_EQ(UpgradeRecordIfOld(s.get(), s->record), 0);
  EXPECT_EQ(LoadU32(s->record, kOffRecordVersion), 222u);
}

// A conversion rule that counts its runs in the copy count: each run moves it on by one (the entries stand in
// reverse so that one run takes one step).
const char kCountingConversionModel[] =
    "*FileVersion: 9.00\n"
    "*Judge 1=One: KPD_IDC_PRESET_EDIT_COPIES == 1\n"
    "*Judge 2=Two: KPD_IDC_PRESET_EDIT_COPIES == 2\n"
    "*Judge 3=Three: KPD_IDC_PRESET_EDIT_COPIES == 3\n"
    "*Action 1=ToTwo: { KPD_IDC_PRESET_EDIT_COPIES 2 }\n"
    "*Action 2=ToThree: { KPD_IDC_PRESET_EDIT_COPIES 3 }\n"
    "*Action 3=ToFour: { KPD_IDC_PRESET_EDIT_COPIES 4 }\n"
    "*Transact 1=Count: { Three ToFour Two ToThree One ToTwo }\n"
    "*Exclusive: {\n"
    "  KPD_ConvertDevmode NULL NULL NULL NULL Count NULL NULL\n"
    "}\n";

TEST_F(RuleModules, TheConversionRuleRunsOnceForEveryVersionStep) {
  hlcs::test::ModelSession m(kCountingConversionModel);
  ASSERT_TRUE(m.ok());
  // One run is made for each version after the first up to the last: 319 to 322 runs for 320, 321
  // and 322 and takes the copies from 1 to 4. The model's rule ends at 4, so three runs are the
  // most it can count.
  struct Case { uint32_t from, to; uint64_t runs; } cases[] = {{319, 322, 3}, {321, 322, 1}, {322, 322, 0}};
  for (const auto& c : cases) {
    SetSetting(m.get(), Setting::dmCopies, 1);
    // The answer is 1 even when the versions are equal and no step runs.
    EXPECT_EQ(RunConvertDevmodeRule(m.get(), c.from, c.to), 1) << c.from;
    EXPECT_EQ(GetSetting(m.get(), Setting::dmCopies), 1 + c.runs) << c.from;
  }
  StoreU32(m->record, kOffRecordVersion, 320);
  SetSetting(m.get(), Setting::dmCopies, 1);
  EXPECT_EQ(UpgradeRecordIfOld(m.get(), m->record), 1);
  EXPECT_EQ(GetSetting(m.get(), Setting::dmCopies), 3u);  // 321 and 322
  EXPECT_EQ(GetSetting(m.get(), Setting::wdmConvertVersion), 322u);
}

TEST_F(RuleModules, TheListCopiesTheTenRowsWithTheirDataBlocks) {
  hlcs::test::RecordSession s;
  RuleModuleList* list = ModulesOf(s.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 10);
  int count = 0;
  const RuleModule* table = GetRuleModuleTable(&count);
  EXPECT_EQ(count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(list->rows[i].dataSize, table[i].dataSize);
    // A row without data gets a null block rather than an empty allocation.
    EXPECT_EQ(list->rows[i].data != nullptr, table[i].dataSize > 0) << i;
  }
  EXPECT_NE(list->rows, table);
  uint64_t zero = 0;
  // Reads eight bytes, so the block of row 4 must be at least that long; it starts out as zeros.
  EXPECT_EQ(std::memcmp(list->rows[4].data, &zero, 8), 0);
}

TEST_F(RuleModules, WalksStopAtTheFirstAnswerAndAnswerTheModuleCount) {
  hlcs::test::RecordSession s;
  InstallRecorders(s.get());
  g_answerRow = 3;
  // The answer is the length of the list even though the walk ended at row 3. It does not tell
  // whether a row answered, which is why the log is checked.
  EXPECT_EQ(NotifyModules(s.get(), 54, nullptr), 10);
  ASSERT_EQ(g_calls.size(), 4u);  // rows 0-3; rows 4-9 never see the event
  EXPECT_EQ(g_calls.back(), std::make_pair(3, 54));

  g_calls.clear();
  g_answerRow = -1;
  EXPECT_EQ(SendModuleCommand(s.get(), 901), 10);
  EXPECT_EQ(g_calls.size(), 10u);

  g_calls.clear();
  EXPECT_EQ(NotifyModules(nullptr, 1, nullptr), 0);
  EXPECT_EQ(SendModuleCommand(nullptr, 1), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RuleModules, ReleaseRaisesEventTwoThenWalksDoNothing) {
  hlcs::test::RecordSession s;
  InstallRecorders(s.get());
  FreeRuleModules(s.get());
  // Event 2 reaches all ten rows because no recorder answers it; a row that answered would keep it
  // from the rows after it.
  ASSERT_EQ(g_calls.size(), 10u);
  EXPECT_EQ(g_calls.front().second, 2);
  EXPECT_EQ(s->work->ruleModules, nullptr);
  g_calls.clear();
  EXPECT_EQ(NotifyModules(s.get(), 11, nullptr), 0);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RuleModules, AnEventAnswerWordReachesTheDerivedPredicates) {
  hlcs::test::RecordSession s;
  EXPECT_EQ(GetStandardPaperSize(s.get()), 9);  // the separation-sheet row answers event 54 with yes
  RuleModuleList* list = ModulesOf(s.get());
  // Overriding the last row works only because no earlier row answers event 54; otherwise the walk
  // would stop before reaching it. The lambda captures nothing, so it converts to the plain
  // function pointer the row holds.
  list->rows[9].event = [](SettingsSession*, int event, void* parameter, void*) {
    if (event != 54) return 0;
    *static_cast<intptr_t*>(parameter) = 0;
    return 1;
  };
  EXPECT_EQ(GetStandardPaperSize(s.get()), 8);
}

TEST(BuildFeatures, OnlySevenTwentyThreeAndThirtySevenAreOn) {
  for (int n = -1; n <= 128; ++n) EXPECT_EQ(IsBuildFeature(n), n == 7 || n == 23 || n == 37 ? 1 : 0) << n;
}

TEST_F(RuleModules, ModelFeaturesTestAnyBitOfTheMask) {
  hlcs::test::RecordSession s;
  // One shared bit is enough: 0x5 and 0x4 share bit 2, while 0xa has only bits 1 and 3 and shares
  // none.
  s->work->modelFeatureMask = 0x5;
  EXPECT_EQ(IsModelFeature(s.get(), 0x4), 1);
  EXPECT_EQ(IsModelFeature(s.get(), 0xa), 0);
  EXPECT_EQ(IsModelFeature(nullptr, 0x4), 0);
}

TEST_F(RuleModules, HistoryPushesThreeDeepAndPopsBack) {
  hlcs::test::RecordSession s;
  InstallRecorders(s.get());
  SessionWorkArea* w = s->work;
  SetSetting(s.get(), Setting::pdmMachineID, 1);
  // The change word is saved next to the record at each push, so each push gets its own value to
  // be recognised by later.
  w->changeWord = 0x10;
  PushSettingsHistory(s.get());  // slot 0: value 1
  SetSetting(s.get(), Setting::pdmMachineID, 2);
  w->changeWord = 0x20;
  PushSettingsHistory(s.get());  // slot 0: value 2, slot 1: value 1
  EXPECT_EQ(g_calls.back().second, 26);
  SetSetting(s.get(), Setting::pdmMachineID, 3);
  // Checks the starting point: without a mark set here, finding it cleared after the pop would
  // prove nothing.
  ASSERT_NE(FindSettingById(s.get(), Setting::pdmMachineID)->Mark(), 0u);

  // With 1 the pop copies slot 0 back, so value 2 and change word 0x20 return and the dirty flag
  // and row marks are cleared. The remaining slots then move down by one.
  PopSettingsHistory(s.get(), 1);
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmMachineID), 2u);
  EXPECT_EQ(w->changeWord, 0x20u);
  EXPECT_EQ(w->dirty, 0u);
  EXPECT_EQ(FindSettingById(s.get(), Setting::pdmMachineID)->Mark(), 0u);
  EXPECT_EQ(g_calls.back().second, 27);
  // The record of the first push is now in slot 0; slot 2 keeps its old contents.
  EXPECT_EQ(LoadU32(w->history[0], kOffMachineId) & 0xff, 1u);
  EXPECT_EQ(w->historyChange[0], 0x10u);
  EXPECT_EQ(LoadU32(w->history[2], kOffMachineId) & 0xff, 0u);

  // With 0 the newest entry is dropped unused: slot 0 held value 1, yet the current value stays 2.
  PopSettingsHistory(s.get(), 0);  // no restore: the current record stays
  EXPECT_EQ(GetSetting(s.get(), Setting::pdmMachineID), 2u);
}

TEST_F(RuleModules, PopFreesTheFontTableThatTheKeptOneReplaces) {
  hlcs::test::RecordSession s;
  SessionWorkArea* w = s->work;
  const int slot = ListSlotIndex(Setting::pdmFontTable);
  // Both the record and, after the push, history slot 0 hold this same pointer, so the table must
  // be freed exactly once.
  void* kept = AllocZero(64);
  StoreListSlot(s->record, slot, kept);
  PushSettingsHistory(s.get());  // slot 0 holds the original table
  // The font editor moves the table aside and puts a new one in the record.
  w->fontSubstList = static_cast<FontSubstitutionRecord*>(kept);
  w->fontSubstTaken = 1;
  StoreListSlot(s->record, slot, AllocZero(64));
  PopSettingsHistory(s.get(), 1);  // the new table is freed; the record owns the original again
  EXPECT_EQ(LoadListSlot(s->record, slot), kept);
  EXPECT_EQ(w->fontSubstList, nullptr);
  // Takes the pointer out of the record before the table is freed, so that releasing the session
  // cannot reach freed memory.
  StoreListSlot(s->record, slot, nullptr);
  FreeMem(kept);

  w->fontSubstList = static_cast<FontSubstitutionRecord*>(AllocZero(32));
  PopSettingsHistory(s.get(), 0);  // without restore a kept table is freed
  EXPECT_EQ(w->fontSubstList, nullptr);
}

TEST_F(RuleModules, DescriptorSnapshotRestoresTheRows) {
  hlcs::test::RecordSession s;
  DescriptorSnapshot* snap = SnapshotDescriptors(s.get());
  ASSERT_NE(snap, nullptr);
  ASSERT_NE(snap->rows, nullptr);
  SettingRow* row = FindSettingById(s.get(), Setting::pdmMachineID);
  uint8_t kind = row->storeKind;
  // Adding one always gives a different value, even when the byte wraps from 255 to 0.
  row->storeKind = static_cast<uint8_t>(kind + 1);
  RestoreDescriptors(s.get(), snap);
  // Read through the pointer taken before the restore, so the saved rows have to be written back
  // in place and not put into a new array.
  EXPECT_EQ(row->storeKind, kind);
  // A null snapshot is accepted and does nothing.
  RestoreDescriptors(s.get(), nullptr);
}

TEST_F(RuleModules, SystemPathVariablesExpand) {
  char16_t system[MAX_PATH], windows[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 3u);
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  // The first three characters are the drive root with its backslash, such as C:\; the length
  // check above ensures that they exist.
  std::u16string root(system, 3);
  // A root of 3 characters, the 5 of \Data and the terminator need 9, so a capacity of 8 fails and
  // the path is emptied instead of cut short. A path with a drive is accepted unchanged, while a
  // relative one is refused but left as it was.
  struct Case { const char16_t* in; int capacity; int answer; std::u16string out; } cases[] = {
      {u"%SYSTEMDRIVE%\\Data", 260, 1, root + u"\\Data"},  // the root keeps its own backslash
      {u"%systemroot%\\Fonts", 260, 1, std::u16string(windows) + u"\\\\Fonts"},
      {u"C:\\Data", 260, 1, u"C:\\Data"},
      {u"Data\\x", 260, 0, u"Data\\x"},
      {u"%SYSTEMDRIVE%\\Data", 8, 0, u""},  // the rest and the root do not fit
      {u"%SYSTEMROOT%Fonts", 5, 0, u""},
  };
  for (const auto& c : cases) {
    // The expansion works in place, so each literal is copied into a writable buffer larger than
    // the largest capacity passed.
    char16_t path[300];
    lstrcpyW(path, c.in);
    EXPECT_EQ(ExpandSystemPathVars(nullptr, path, c.capacity) != 0, c.answer != 0) << hlcs::test::U8(c.in);
    EXPECT_EQ(std::u16string(path), c.out) << hlcs::test::U8(c.in);
  }
}
