// Cached setting readers: the slot keeps the row after the first read, the value is always the record's.
#include <gtest/gtest.h>

#include "record/access.h"
#include "record/setting_readers.h"
#include "session_fixture.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

TEST_F(SysRootTest, AReaderKeepsTheRowAndReadsTheCurrentValue) {
  RecordSession s;
  ASSERT_TRUE(s.get() && s->record && s->work && s->modelInfo);
  const auto slot = [&](Reader::Id r) { return s->work->readerRows[static_cast<int>(r)]; };
  for (int r = 0; r < Reader::kCount; ++r) EXPECT_EQ(s->work->readerRows[r], nullptr) << r;  // empty at creation
  SetSetting(s.get(), Setting::pdmTray2Paper, 9);
  EXPECT_EQ(ReadCachedSetting(s.get(), Reader::pdmTray2Paper), 9u);
  EXPECT_EQ(slot(Reader::pdmTray2Paper), FindSettingById(s.get(), Setting::pdmTray2Paper));
  SetSetting(s.get(), Setting::pdmTray2Paper, 8);  // a changed setting is read at once
  EXPECT_EQ(ReadCachedSetting(s.get(), Reader::pdmTray2Paper), 8u);
  EXPECT_EQ(ReadCachedSetting(s.get(), Reader::None), 0u);
  EXPECT_EQ(ReadCachedSetting(nullptr, Reader::dmOrientation), 0u);
}

// The tray-5 readers read tray 5's own settings on the models that have them, the large-capacity tray's on the
// rest; the slot keeps the first read's row, as the machine does not change during a session.
TEST_F(SysRootTest, TheTrayFiveReadersChooseTheirSettingByTheMachine) {
  const struct {
    intptr_t machine;
    uint32_t paper, orient, lock;
  } kCases[] = {
      {144, Setting::pdmTray5Paper, Setting::pdmTrayOrient4, Setting::pdmTrayLock4},
      {150, Setting::pdmTray5Paper, Setting::pdmTrayOrient4, Setting::pdmTrayLock4},
      {140, Setting::pdmTray5Paper, Setting::pdmTrayOrient4, Setting::pdmTrayLock4},
      {138, Setting::pdmTray26PaperLCT1, Setting::pdmTrayOrient25, Setting::pdmTrayLock25},
      {0, Setting::pdmTray26PaperLCT1, Setting::pdmTrayOrient25, Setting::pdmTrayLock25},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.machine);
    RecordSession s;
    ASSERT_TRUE(s.get() && s->record && s->modelInfo);
    s->modelInfo->slot[ModelSlot::MachineId] = static_cast<uintptr_t>(c.machine);
    EXPECT_EQ(ReaderSettingId(s.get(), Reader::pdmTray5Paper), c.paper);
    EXPECT_EQ(ReaderSettingId(s.get(), Reader::pdmTrayOrient4), c.orient);
    EXPECT_EQ(ReaderSettingId(s.get(), Reader::pdmTrayLock4), c.lock);
    SetSetting(s.get(), c.paper, 11);
    EXPECT_EQ(ReadCachedSetting(s.get(), Reader::pdmTray5Paper), 11u);
    s->modelInfo->slot[ModelSlot::MachineId] = c.machine == 144 ? 138 : 144;
    EXPECT_EQ(ReadCachedSetting(s.get(), Reader::pdmTray5Paper), 11u);
  }
}

}  // namespace
}  // namespace hlcs::test
