// The caller's DEVMODE written back when a document sheet closes: the collate fields by the model's sort setting.
#include <cstring>
#include <vector>

#include "record/setting_ids.h"
#include "session_state.h"
#include "setup/sheet_save.h"
#include "setup_fixture.h"

namespace hlcs::test {
namespace {

using namespace hlcs::core;

using SheetSave = ModelSessionTest;

// The record collates off while the sort setting is on. With DM_COPY the output follows the sort setting unless an
// application's DEVMODE chose its own collation; with DM_UPDATE alone the output is the record as it stands and the
// record then follows the sort setting.
TEST_F(SheetSave, TheCollateFieldsFollowTheSortSettingWhereTheCallersModeAsks) {
  constexpr uint64_t kApplication = 0, kProperties = 1;
  struct Case {
    const char* what;
    uint32_t mode;
    bool inputCollates;  // the caller's DEVMODE has DM_COLLATE
    uint64_t callSource;
    int16_t out, record;
  } cases[] = {
      {"update alone", DM_UPDATE, true, kApplication, 0, 1},
      {"copy, the caller chose no collation", DM_COPY, false, kApplication, 1, 0},
      {"copy, an application chose its collation", DM_COPY, true, kApplication, 0, 0},
      {"copy, opened as printer properties", DM_COPY, true, kProperties, 1, 0},
  };
  LibrarySessionState* state = ui::SessionState(s_);
  ASSERT_NE(state, nullptr);
  for (const Case& c : cases) {
    SetSetting(s_, Setting::dmFields, GetSetting(s_, Setting::dmFields) | DM_COLLATE);
    SetSetting(s_, Setting::dmCollate, 0);
    SetSetting(s_, Setting::pdmFuncSelectSort, 1);
    SetSetting(s_, Setting::pdmCallSrc, c.callSource);
    std::vector<uint8_t> in(s_->record->bytes, s_->record->bytes + kDevmodeSize), out(kDevmodeSize, 0xCD);
    auto* caller = reinterpret_cast<DEVMODEW*>(in.data());
    caller->dmFields = c.inputCollates ? (caller->dmFields | DM_COLLATE) : (caller->dmFields & ~DWORD(DM_COLLATE));
    state->callerMode = c.mode;
    state->inputDevmode = caller;
    state->outputDevmode = reinterpret_cast<DEVMODEW*>(out.data());
    state->callerOutBytes = kDevmodeSize;
    EXPECT_EQ(ui::WriteBackDevmodeOnClose(s_), 1) << c.what;
    const auto* written = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_TRUE(written->dmFields & DM_COLLATE) << c.what;
    EXPECT_EQ(written->dmCollate, c.out) << c.what;
    EXPECT_EQ(static_cast<int16_t>(GetSetting(s_, Setting::dmCollate)), c.record) << c.what;
  }
  state->inputDevmode = state->outputDevmode = nullptr;
}

// A caller's DEVMODE without a private part gets none back, unless the printer's hidden function 0 asks for the
// full private part; a caller's private part of another size is kept at its size.
TEST_F(SheetSave, TheCallersPrivatePartSizeIsKeptUnlessTheHiddenFunctionAsksForTheFullOne) {
  constexpr WORD kFull = kPrivateDevmodeSize;
  struct Case {
    WORD callerExtra;
    uint64_t hidden;
    WORD outExtra;
  } const cases[] = {{0, 0, 0}, {0, 1, kFull}, {16, 1, 16}, {kFull, 0, kFull}};
  LibrarySessionState* state = ui::SessionState(s_);
  ASSERT_NE(state, nullptr);
  for (const Case& c : cases) {
    SetSetting(s_, Setting::pdmHidden3Func0, c.hidden);
    std::vector<uint8_t> in(s_->record->bytes, s_->record->bytes + kDevmodeSize), out(kDevmodeSize, 0xCD);
    auto* caller = reinterpret_cast<DEVMODEW*>(in.data());
    caller->dmDriverExtra = c.callerExtra;
    state->callerMode = DM_COPY;
    state->inputDevmode = caller;
    state->outputDevmode = reinterpret_cast<DEVMODEW*>(out.data());
    state->callerOutBytes = kDevmodeSize;
    EXPECT_EQ(ui::WriteBackDevmodeOnClose(s_), 1);
    const auto* written = reinterpret_cast<const DEVMODEW*>(out.data());
    EXPECT_EQ(written->dmSize, sizeof(DEVMODEW)) << c.callerExtra << " hidden " << c.hidden;
    EXPECT_EQ(written->dmDriverExtra, c.outExtra) << c.callerExtra << " hidden " << c.hidden;
  }
  state->inputDevmode = state->outputDevmode = nullptr;
}

}  // namespace
}  // namespace hlcs::test
