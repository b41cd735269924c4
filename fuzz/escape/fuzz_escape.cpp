// Fuzz target: an escape through ExtEscape on a printer DC of hlcsgr. Input: u16 escape number, u16 output size,
// then the escape's input bytes (all of them, or as many as a third u16 says when it says fewer). The output
// buffer is exactly the size asked for, so that a write past it is caught.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sample_printer.h"
#include "fuzz_root.h"
#include "win/windows.h"

namespace {

constexpr unsigned kEscapesPerPage = 64;
HDC g_dc = nullptr;
unsigned g_count = 0;

void Setup() {
  if (g_dc) return;
  hlcs::fuzz::MakeRoot("escape");
  hlcs::fuzz::InstallSamplePrinter();
  g_dc = CreateDCW(nullptr, u"Fuzz", nullptr, nullptr);
  if (!g_dc) abort();
  DOCINFOW doc{sizeof doc, u"Fuzz", nullptr, nullptr, 0};
  if (StartDocW(g_dc, &doc) <= 0) abort();
  if (StartPage(g_dc) <= 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size < 6) return 0;
  uint16_t escape, outSize, inSize;
  std::memcpy(&escape, data, 2);
  std::memcpy(&outSize, data + 2, 2);
  std::memcpy(&inSize, data + 4, 2);
  data += 6;
  size -= 6;
  // The input in a buffer of its own size.
  std::vector<uint8_t> in(data, data + (inSize < size ? inSize : size));
  std::vector<uint8_t> out(outSize);
  ExtEscape(g_dc, escape, int(in.size()), in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()), int(out.size()),
            out.empty() ? nullptr : reinterpret_cast<LPSTR>(out.data()));
  if (++g_count % kEscapesPerPage == 0) {
    if (EndPage(g_dc) <= 0 || StartPage(g_dc) <= 0) abort();
  }
  return 0;
}
