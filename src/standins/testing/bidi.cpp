// Test interface of the bidirectional stand-in: writes a printer's device description.
#include "standin_test/bidi.h"

#include "bidi/bidi_script.h"
#include "standin_common.h"
#include "standin_test/call_log.h"

namespace hlcs::standin::test {

// Were the two names to differ, tests would write descriptions to a folder other than the one
// bidi::kLibrary names.
static_assert(std::u16string_view(kBidiLibrary) == bidi::kLibrary, "one folder name");

namespace {

// DWORD is unsigned long on Windows, a type distinct from uint32_t, so the vector has to be copied
// element by element.
std::vector<uint32_t> List(const std::vector<DWORD>& values) { return std::vector<uint32_t>(values.begin(), values.end()); }

}  // namespace

// The text is built in memory and written in one go, as the printer's whole description and not an
// addition to it. False means that the write failed.
bool ScriptBidiDevice(std::u16string_view printer, const BidiDevice& device) {
  using namespace bidi;
  KeyFileWriter w;
  w.Section(kDeviceSection).Number(kReadyKey, device.ready).Set(kModelKey, WideToUtf8(device.model));
  const std::pair<const char*, const std::vector<DWORD>*> lists[] = {{kTraysKey, &device.trays},
                                                                     {kTrayPapersKey, &device.trayPapers},
                                                                     {kTrayMediaKey, &device.trayMedia},
                                                                     {kTrayFlagsKey, &device.trayFlags},
                                                                     {kOptionsKey, &device.options}};
  for (const auto& [key, values] : lists) w.Numbers(key, List(*values));
  // From here on a missing optional leaves its key out, which keeps "not scripted" apart from a
  // scripted 0 or empty text.
  if (device.memory) w.Number(kMemoryKey, *device.memory);
  if (device.systemVersion) w.Set(kSystemVersionKey, *device.systemVersion);
  if (device.emulationVersion) w.Set(kEmulationVersionKey, *device.emulationVersion);
  if (device.deviceInformation) w.Set(kDeviceInformationKey, *device.deviceInformation);
  if (device.memoryType) w.Number(kMemoryTypeKey, *device.memoryType);
  if (!device.customMedia.empty()) {
    w.Section(kCustomMediaSection);
    for (size_t i = 0; i < device.customMedia.size(); ++i) {
      const auto& m = device.customMedia[i];
      // Keys count from 1: a first medium with code 5, character set 0 and name "Card" becomes 1 =
      // "5,0,Card".
      w.Set(std::to_string(i + 1), std::to_string(m.mediaCode) + "," + std::to_string(m.charSet) + "," + m.name);
    }
  }
  w.Section(kAnswersSection);
  for (const auto& [code, bytes] : device.exactAnswers) w.Bytes(std::to_string(code), bytes);
  // Counts share the section with the exact answers, so the prefix keeps both keys apart for the
  // same code.
  for (const auto& [code, count] : device.answerCounts) w.Number(kCountPrefix + std::to_string(code), static_cast<uint32_t>(count));
  w.Section(kValuesSection);
  for (const auto& [item, bytes] : device.exactValues) w.Bytes(std::to_string(item), bytes);
  w.Section(kErrorsSection);
  for (const auto& [call, code] : device.errors) w.Number(call, code);
  return WriteWholeFile(EntryFilePath(kLibrary, kPrinters, printer), w.Text());
}

bool RemoveBidiDevice(std::u16string_view printer) {
  return RemoveFile(EntryFilePath(bidi::kLibrary, bidi::kPrinters, printer));
}

}  // namespace hlcs::standin::test
