// Fuzz target: the job-code library scripted by the input, and every item read into a settings session of the
// installed sample printer (open, read, close), then one item read without a session into a small buffer.
#include <stdlib.h>

#include <cstring>
#include <string>

#include "devmode/job_code.h"
#include "fuzz_printer.h"
#include "jobcode_abi.h"
#include "record/access.h"
#include "session/session_open.h"
#include "standin_test/script_bytes.h"

using namespace hlcs::core;

namespace {

HANDLE g_printer = nullptr;
SettingsSession* g_session = nullptr;

void Setup() {
  if (g_session) return;
  g_printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(g_printer, g_printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
}

}  // namespace

// The machine is installed before the first input, so its set-up does not count against an input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  hlcs::standin::test::ScriptBytes in(data, size);
  hlcs::standin::test::ScriptJobCode(hlcs::standin::test::JobCodeScriptFromBytes(in));
  DoJobCodeRequest(g_session, JobCodeMode::ReadOnce, kJobCodeAllItems);
  // Every text setting the read may fill stays terminated within its field.
  char16_t text[300];
  for (uint32_t id : {Setting::pdmUserCode, Setting::pdmTelNo, Setting::wdmAuthenticationPassword}) {
    std::memset(text, 0, sizeof text);
    ReadSettingString(g_session, FindSettingById(g_session, id), text);
    if (std::char_traits<char16_t>::length(text) >= 200) abort();
  }
  // The session-less read into a buffer of the item's size, on the heap so that a write past it is caught.
  const uint32_t item = 1 + in.Below(8);
  const uint32_t bytes = QueryJobCodeItemBytes(item);
  auto* buffer = static_cast<uint8_t*>(malloc(bytes));
  if (QueryJobCodeItemForPrinter(g_printer, item, kJobCodeKindText, buffer, bytes) &&
      (buffer[bytes / 2 * 2 - 1] || buffer[bytes / 2 * 2 - 2]))
    abort();
  free(buffer);
  return 0;
}
