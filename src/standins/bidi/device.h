// The device a bidirectional stand-in printer answers for, as its description file gives it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin_common.h"

namespace hlcs::standin::bidi {

struct Device {
  bool ready = true;
  std::u16string model;
  std::map<DWORD, std::vector<BYTE>> answers;  // by answer code
  std::map<DWORD, LONG> counts;                // counts the script states instead of the true ones
  std::map<DWORD, std::vector<BYTE>> values;   // by value item
  std::map<std::string, DWORD> errors;         // by call ("Open", "Answer:20", ...)

  // Error - the last error a call fails with; 0 when it works.
  DWORD Error(const std::string& call) const;
  // Count - what BidiGetAnswer returns for a whole answer: the stated count, else the number of
  // its entries (texts: their length; names: how many).
  LONG Count(DWORD code) const;
};

// LoadDevice - the description of a printer's device; false when it has none.
bool LoadDevice(std::u16string_view printer, Device& out);

}  // namespace hlcs::standin::bidi
