// Fuzz target: installed-option discovery of the sample printer against a device whose every answer, count, text
// and last error the input decides; the device-configuration block must end either filled or as it was.
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "fuzz_printer.h"
#include "record/access.h"
#include "record/features.h"
#include "record/record.h"
#include "session/session_open.h"
#include "standin_test/script_bytes.h"
#include "storage/identity.h"
#include "storage/ini.h"
#include "storage/option_discovery.h"

using namespace hlcs::core;

namespace {

constexpr char16_t kModel[] = u"Quorin 4500";
SettingsSession* g_session = nullptr;

void Setup() {
  if (g_session) return;
  HANDLE printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) abort();
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
  if (!SetPrinterW(printer, 2, info.data(), 0)) abort();
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  g_session->work->modelFeatureMask |= kModelFeatureCustomMedia;
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
  IniWriteString(u"Models", GetDriverName(g_session), kModel, GetModelIniPath(g_session));
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  hlcs::standin::test::ScriptBytes in(data, size);
  const uint32_t flags = in.Below(2) ? kDiscoveryVersionsOnly : 0;
  if (!hlcs::standin::test::ScriptBidiDevice(GetPrinterName(g_session),
                                             hlcs::standin::test::BidiDeviceFromBytes(in, kModel)))
    return 0;
  std::vector<uint8_t> before(GetSecondBlock(g_session), GetSecondBlock(g_session) + kSecondBlockSize);
  const int result = RunBidiAutoConfiguration(g_session, nullptr, flags);
  if (result == 0 && !flags) {
    // A failed discovery restores the block; only the two version texts are cleared.
    for (uint32_t id : {Setting::pdmSystemVersion, Setting::pdmEmulationVersion}) {
      SettingRow* row = FindSettingById(g_session, id);
      std::memcpy(GetSettingAddress(g_session, row), before.data() + (GetSettingAddress(g_session, row) -
                                                                       GetSecondBlock(g_session)),
                  row->Size());
    }
    if (std::memcmp(before.data(), GetSecondBlock(g_session), kSecondBlockSize) != 0) abort();
  }
  return 0;
}
