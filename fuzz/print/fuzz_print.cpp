// Fuzz target: arbitrary bytes as an enhanced metafile printed on the sample printer through hlcsgr. Each input
// is a page; every 16 pages the job ends and reaches the port, and the next starts.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "sample_printer.h"
#include "fuzz_root.h"
#include "gdi/emf/reader.h"
#include "hlcs/platform_test.h"
#include "win/windows.h"

namespace {

constexpr unsigned kPagesPerJob = 16;
HDC g_dc = nullptr;
unsigned g_pages = 0;

void StartJob() {
  DOCINFOW doc{sizeof doc, u"Fuzz", nullptr, nullptr, 0};
  if (StartDocW(g_dc, &doc) <= 0) abort();
}

void Setup() {
  if (g_dc) return;
  hlcs::fuzz::MakeRoot("print");
  // What one page's drawing may keep, lowered to 256 KiB: an input reaches each limit within its time and memory.
  if (!HlcsSetMachineValue("gdi.page_memory", "262144")) abort();
  hlcs::fuzz::InstallSamplePrinter();
  g_dc = CreateDCW(nullptr, u"Fuzz", nullptr, nullptr);
  if (!g_dc) abort();
  StartJob();
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  uint32_t records = 0;
  hlcs::gdi::emf::CheckFile(data, size, records);
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
  if (!emf) return 0;
  // A page at the printable area's size, drawn into the device's command stream.
  if (StartPage(g_dc) <= 0) abort();
  RECT rc{0, 0, GetDeviceCaps(g_dc, HORZRES), GetDeviceCaps(g_dc, VERTRES)};
  PlayEnhMetaFile(g_dc, emf, &rc);
  DeleteEnhMetaFile(emf);
  if (EndPage(g_dc) <= 0) abort();
  if (++g_pages % kPagesPerJob == 0) {
    if (EndDoc(g_dc) <= 0) abort();
    StartJob();
  }
  return 0;
}
