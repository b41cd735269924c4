// Fuzz target: arbitrary bytes as a settings file restored into a session of the installed sample printer.
// The first byte picks the code page (bit 0: 932, else 1252) and the group the restore reads (the other bits).
#include <cstdint>

#include "fuzz_printer.h"
#include "record/access.h"
#include "record/session.h"
#include "session/session_open.h"
#include "storage/settings_files.h"

using namespace hlcs::core;

namespace {

// The groups a restore may be asked for, as its callers ask.
constexpr uint32_t kGroups[] = {
    0,
    FileFlag::Whole,
    FileFlag::Preset,
    FileFlag::Preset | FileFlag::RsdSection,
    FileFlag::Quality,
    FileFlag::Quality | FileFlag::LanguageSection,
    FileFlag::Stamp | FileFlag::LanguageSection,
    FileFlag::CustomSize | FileFlag::LanguageSection,
    FileFlag::SourceSize | FileFlag::LanguageSection,
    FileFlag::PrinterItems,
    FileFlag::WorkBlock,
    FileFlag::LanguageRead,
    FileFlag::DriverSection,
    FileFlag::Whole | FileFlag::Preset,
};

HANDLE g_printer = nullptr;
SettingsSession* g_session = nullptr;
SettingsRecord g_pristine;

void Setup() {
  g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindConstraint, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  g_pristine = *g_session->record;
}

}  // namespace

// The machine is installed before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!g_session) Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_session) Setup();
  if (size == 0) return 0;
  hlcs::fuzz::SetCodePage((data[0] & 1) ? 932 : 1252);
  *g_session->record = g_pristine;
  hlcs::fuzz::WriteMachineFile("c/f.rsd", data + 1, size - 1);
  const uint32_t flags = kGroups[(data[0] >> 1) % (sizeof kGroups / sizeof kGroups[0])];
  const int result = RestoreSettingsFile(g_session, g_printer, u"C:\\f.rsd", flags);
  if (result != 0 && result != 1) abort();
  if (GetLoadResult(g_session) > LoadResult::LockRefused) abort();
  if (!IsSettingsRecordOfModel(g_session->record)) abort();
  return 0;
}
