// Fuzz target: arbitrary bytes as a print server's downloaded bidirectional-state INI, taken over for the
// sample printer; the first bytes name the server's printer in its record, bounded or not.
#include <stdlib.h>

#include <cstring>
#include <vector>

#include "fuzz_printer.h"
#include "session/session_open.h"
#include "storage/bidi_state.h"
#include "storage/identity.h"

using namespace hlcs::core;

namespace {

SettingsSession* g_session = nullptr;

void Setup() {
  if (g_session) return;
  HANDLE printer = hlcs::fuzz::MakeMachine(u"Fuzz");
  g_session = CreateSettingsSession(printer, printer, 0, kFlagNoMutex, kKindApplication, 0, nullptr, nullptr);
  if (!g_session || !g_session->record) abort();
  CreateDirectoryW(u"C:\\_hlcs", nullptr);
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  // The record: the server printer's name from its 66th character, as long as the input's first byte says; a long
  // name runs on past its end without a zero within the bound.
  const size_t nameChars = size ? data[0] : 0;
  std::vector<char16_t> record(kServerBidiNameChar + nameChars + 300, u'A');
  record[kServerBidiNameChar + nameChars] = nameChars > 200 ? u'A' : u'\0';
  record.back() = u'\0';
  const uint8_t* ini = size ? data + 1 : data;
  const size_t iniSize = size ? size - 1 : 0;
  std::string text = "[" + std::string(nameChars, 'A') + "]\r\n";
  text.append(reinterpret_cast<const char*>(ini), iniSize);
  hlcs::fuzz::WriteMachineFile("c/_hlcs/server.ini", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::u16string own = GetPrinterName(g_session);
  if (ApplyServerBidiIni(u"C:\\_hlcs\\server.ini", record.data(), g_session) != 1) abort();
  if (own != GetPrinterName(g_session)) abort();
  return 0;
}
