// Test interface of the bidirectional stand-in (tc4man64.dll): the device a printer answers for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidi_abi.h"

namespace hlcs::standin::test {

struct BidiCustomMedium {
  DWORD mediaCode = 0;  // answer 81
  DWORD charSet = 0;    // answer 83
  std::string name;     // answer 82 (UTF-8 here; the library gives it in the ANSI code page)
};

// A printer's device. Empty lists and texts are answers with nothing in them; the exact maps
// replace an answer's or value's bytes (no zero added) and state the count an answer returns.
// Errors are keyed by call: "Open", "Close", "Request", "RequestValues", "ModelName",
// "Answer:<code>", "Value:<item>"; the call fails with that last error.
struct BidiDevice {
  bool ready = true;
  std::u16string model;
  std::vector<DWORD> trays, trayPapers, trayMedia, trayFlags, options;  // answers 1, 20, 21, 23, 2
  std::optional<DWORD> memory;                                        // answer 11, in bytes
  std::optional<std::string> systemVersion;                           // answer 8
  std::optional<std::string> emulationVersion, deviceInformation;     // values 2, 259
  std::optional<DWORD> memoryType;                                    // value 258
  std::vector<BidiCustomMedium> customMedia;                          // answers 80 to 83
  std::map<DWORD, std::vector<BYTE>> exactAnswers;
  std::map<DWORD, LONG> answerCounts;
  std::map<DWORD, std::vector<BYTE>> exactValues;
  std::map<std::string, DWORD> errors;
};

// ScriptBidiDevice - the printer answers for this device from the next BidiOpen on.
bool ScriptBidiDevice(std::u16string_view printer, const BidiDevice& device);
// RemoveBidiDevice - the printer has no device: BidiOpen fails.
bool RemoveBidiDevice(std::u16string_view printer);

}  // namespace hlcs::standin::test
