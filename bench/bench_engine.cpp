// The graphics engine's rendering: a 600-dpi 24-bpp A4 page of the fixture document drawn band by band
// into a printer's banding bitmap (the image-print path), and the engine's fills into a page bitmap.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "internal/sysroot.h"
#include "recdrv.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

// A machine with the recording printer in banding mode, its library loaded and told to pass every
// band's drawing to the engine and not to measure the bands.
struct BandingPrinter {
  hlcs::test::TempSysRoot root;
  HMODULE lib = nullptr;
  HDC dc = nullptr;
  HENHMETAFILE emf = nullptr;

  explicit BandingPrinter(bool mono) {
    std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECGR.DLL";
    std::string host;
    hlcs::MapPath(path, host);
    std::filesystem::create_directories(host.substr(0, host.rfind('/')));
    std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/RECGR.DLL", host);
    std::u16string name = u"Recording", env = u"Windows x64", printer = u"Bench", port = u"C:\\Ports\\bench.prn";
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = name.data();
    di.pEnvironment = env.data();
    di.pDriverPath = di.pDataFile = di.pConfigFile = path.data();
    AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0);
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = printer.data();
    pi.pPortName = port.data();
    pi.pDriverName = name.data();
    ClosePrinter(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)));
    lib = LoadLibraryW(path.c_str());
    reinterpret_cast<REC_SET_BANDING>(GetProcAddress(lib, "RecSetBanding"))(mono ? 2 : TRUE);
    reinterpret_cast<REC_SET_HOOKS>(GetProcAddress(lib, "RecSetHooks"))(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT);
    reinterpret_cast<REC_SET_INK>(GetProcAddress(lib, "RecSetInk"))(FALSE);
    dc = CreateDCW(nullptr, printer.c_str(), nullptr, nullptr);
    std::ifstream in(std::string(HLCS_TEST_SOURCE_DIR) + "/tests/fixtures/emf/sample-page.emf", std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    DOCINFOW doc{sizeof doc, u"Bench", nullptr, nullptr, 0};
    StartDocW(dc, &doc);
  }
  ~BandingPrinter() {
    AbortDoc(dc);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    FreeLibrary(lib);
  }
  // One page: the fixture at its frame scaled to the printable width, drawn into every band.
  bool Page() {
    if (StartPage(dc) <= 0) return false;
    RECT rc{0, 0, 4960, 4960 * 16699 / 18100};
    PlayEnhMetaFile(dc, emf, &rc);
    return EndPage(dc) > 0;
  }
};

void BandedPage(benchmark::State& state, bool mono) {
  BandingPrinter p(mono);
  for (auto _ : state)
    if (!p.Page()) state.SkipWithError("page failed");
  // The band bitmap is the only page-sized memory: three bands of a third of the page each.
  double bandBytes = mono ? double((4960 + 31) / 32 * 4) * (7016 / 3 + 1) : double((4960 * 3 + 3) / 4 * 4) * (7016 / 3 + 1);
  state.counters["band_MB"] = bandBytes / 1e6;
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BandedPage24bpp(benchmark::State& state) { BandedPage(state, false); }
void BM_BandedPage1bpp(benchmark::State& state) { BandedPage(state, true); }
BENCHMARK(BM_BandedPage24bpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandedPage1bpp)->Unit(benchmark::kMillisecond);

// A white page of 24 bits a pixel filled by the engine's pattern copy, the floor of any band.
void BM_EngineFillsA4Page24bpp(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{4960, 7016}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
  SURFOBJ* so = EngLockSurface(h);
  RECTL all{0, 0, 4960, 7016};
  BRUSHOBJ bo{};
  bo.iSolidColor = 0x336699;
  for (auto _ : state) EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, &bo, nullptr, 0xF0F0);
  state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * so->cjBits / 1e6, benchmark::Counter::kIsRate);
  EngDeleteSurface(h);
}
BENCHMARK(BM_EngineFillsA4Page24bpp)->Unit(benchmark::kMillisecond);

}  // namespace
