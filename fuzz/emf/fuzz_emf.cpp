// Fuzz target: arbitrary bytes as an enhanced metafile, checked, loaded and played into printer DCs whose
// graphics library records every hook (and reads every object it is given back through the engine): one
// hooking every drawing call, one hooking only DrvBitBlt and DrvCopyBits (the engine breaks everything
// else down into them), and a memory DC the engine draws itself, each gathering the box of what it draws.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_root.h"
#include "gdi/emf/reader.h"
#include "hlcs/platform_test.h"
#include "internal/sysroot.h"
#include "recdrv.h"
#include "win/windows.h"

namespace {

HDC g_dc = nullptr, g_blt = nullptr, g_mem = nullptr;
REC_CLEAR g_clear = nullptr;
constexpr LONG kMemW = 300, kMemH = 400;

void Setup() {
  if (g_dc) return;
  hlcs::fuzz::MakeRoot("emf");
  // What one page's drawing may keep, lowered to 256 KiB: an input reaches each limit within its time and memory.
  if (!HlcsSetMachineValue("gdi.page_memory", "262144")) abort();
  std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECGR.DLL";
  std::string host;
  if (!hlcs::MapPath(path, host)) abort();
  std::filesystem::copy_file(HLCS_RECGR_PATH, host);
  std::u16string name = u"Recording", env = u"Windows x64";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = di.pDataFile = di.pConfigFile = path.data();
  if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0)) abort();
  std::u16string printer = u"Fuzz", port = u"C:\\Ports\\fuzz.prn";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) abort();
  ClosePrinter(h);
  HMODULE lib = LoadLibraryW(path.c_str());
  if (!lib) abort();
  auto setHooks = reinterpret_cast<REC_SET_HOOKS>(GetProcAddress(lib, "RecSetHooks"));
  g_clear = reinterpret_cast<REC_CLEAR>(GetProcAddress(lib, "RecClear"));
  if (!setHooks || !g_clear) abort();
  g_dc = CreateDCW(nullptr, u"Fuzz", nullptr, nullptr);
  setHooks(HOOK_BITBLT | HOOK_COPYBITS);
  g_blt = CreateDCW(nullptr, u"Fuzz", nullptr, nullptr);
  if (!g_dc || !g_blt) abort();
  DOCINFOW doc{sizeof doc, u"Fuzz", nullptr, nullptr, 0};
  for (HDC dc : {g_dc, g_blt})
    if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0) abort();
  g_mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi{};
  bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kMemW, -kMemH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!g_mem || !bm || !SelectObject(g_mem, bm)) abort();
  // Each DC gathers the box of what it draws, as a printing application asks of a page.
  for (HDC dc : {g_dc, g_blt, g_mem}) SetBoundsRect(dc, nullptr, DCB_ENABLE);
}

}  // namespace

// The machine is made before the first input, outside the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  // The reader's own checks, then the layer's load and playback.
  uint32_t records = 0;
  hlcs::gdi::emf::CheckFile(data, size, records);
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data);
  if (emf) {
    RECT rc{0, 0, 4960, 7016}, mem{0, 0, kMemW, kMemH};
    PlayEnhMetaFile(g_dc, emf, &rc);
    PlayEnhMetaFile(g_blt, emf, &rc);
    PlayEnhMetaFile(g_mem, emf, &mem);
    DeleteEnhMetaFile(emf);
    RECT drawn;
    for (HDC dc : {g_dc, g_blt, g_mem}) GetBoundsRect(dc, &drawn, DCB_RESET);
  }
  if (g_clear) g_clear();
  return 0;
}
