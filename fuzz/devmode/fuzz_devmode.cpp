// Fuzz target: arbitrary bytes as a DEVMODE from an application, merged into a user-interface settings session of
// the installed sample printer. The bytes sit in a heap buffer of exactly the extent the merge may read; in inputs
// of odd length the application request block is marked valid, so its choices are applied.
#include <stdlib.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "core_variant.h"
#include "devmode/record_merge.h"
#include "record/access.h"
#include "record/record.h"
#include "sample_printer.h"
#include "fuzz_root.h"
#include "hlcs/platform_test.h"
#include "session/process.h"
#include "session/session_open.h"
#include "win/windows.h"

using namespace hlcs::core;

namespace {

SettingsSession* g_session = nullptr;
SettingsRecord g_pristine;

void Setup() {
  if (g_session) return;
  hlcs::fuzz::MakeRoot("devmode");
  CoreProcessAttach(nullptr, &hlcs::ui::kCoreVariant);
  hlcs::fuzz::InstallSamplePrinter();
  std::u16string name = u"Fuzz";
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) abort();
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindUserInterface, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  g_pristine = *g_session->record;
}

uint32_t DeclaredExtent(const uint8_t* data) {
  uint16_t size, extra;
  std::memcpy(&size, data + 68, 2);
  std::memcpy(&extra, data + 70, 2);
  return uint32_t(size) + extra;
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  // The record starts pristine each time, but keeps the font lists the session owns now: a reload in an earlier
  // input may have freed the lists the pristine copy points at.
  constexpr uint32_t kOwnedLists[] = {Setting::pdmDeviceFontNum, Setting::pdmDeviceFont, Setting::pdmOptionFontNum,
                                      Setting::pdmOptionFont,    Setting::pdmFontTableNum, Setting::pdmFontTable};
  uint64_t owned[std::size(kOwnedLists)];
  for (size_t i = 0; i < std::size(kOwnedLists); ++i) owned[i] = GetSetting(g_session, kOwnedLists[i]);
  *g_session->record = g_pristine;
  for (size_t i = 0; i < std::size(kOwnedLists); ++i) SetSetting(g_session, kOwnedLists[i], owned[i]);

  // Bytes that cover the declared extent are handed over without a length, in a buffer of exactly
  // that extent (a DEVMODE always holds its 72-byte head, whatever it declares); fewer bytes go in a
  // buffer of their own length, which bounds the merge's reads.
  uint32_t bytes = static_cast<uint32_t>(size < 0x20000 ? size : 0x20000);
  uint32_t bound = bytes;
  if (bytes >= 72) {
    uint32_t extent = DeclaredExtent(data);
    if (extent <= bytes) {
      bytes = extent < 72 ? 72 : extent;
      bound = 0;
    }
  }
  auto* dm = static_cast<uint8_t*>(malloc(bytes));
  if (!dm) abort();
  std::memcpy(dm, data, bytes);
  constexpr uint32_t kRequestValidAt = kOffApplicationBlock + 1, kRequestKindAt = kOffApplicationBlock;
  const bool request = (size & 1) && bytes > kRequestValidAt;
  if (request) dm[kRequestValidAt] = 1;
  // A request to read the device may fail, which fails the merge; the record stays whole either way.
  const bool deviceQuery = request && (dm[kRequestKindAt] == 3 || dm[kRequestKindAt] == 4);
  int result = MergeSettings(g_session, dm, bound, 0x4000008);
  free(dm);

  const SettingsRecord* r = g_session->record;
  if (result != 1 && !(deviceQuery && result == 0)) abort();
  if (!IsSettingsRecordOfModel(r) || LoadU32(r, kOffPrivateSize) != kPrivateDevmodeSize) abort();
  if (LoadU16(r, kOffBase1) != kBlockBase[1] || LoadU16(r, kOffBase2) != kBlockBase[2] ||
      LoadU16(r, kOffBase3) != kBlockBase[3])
    abort();
  return 0;
}
