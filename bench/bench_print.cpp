// The job's main road: pages printed into a DC of the sample printer, through hlcsgr and its output library into
// the port file, as pages per second: the fixture page, a text-heavy page (as text strings, and as downloaded glyphs
// through the glyph cache), an image-heavy page, the fixture page in image-print mode (colour and monochrome bands,
// with the job's peak memory beside one band), and long jobs of an office letter, a table page and a drawing page
// (bench/pages, played as metafiles); beside each the same job's bytes written to a file in 4,096-byte pieces, the
// limit the disk sets.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "jobstream.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

constexpr int kPagesPerJob = 30;
constexpr char kPrinter[] = "Bench HLCS";
constexpr char16_t kPrinterW[] = u"Bench HLCS";
constexpr size_t kPiece = 4096;
// Memory a banded job may use beyond its band: the modules, buffers, the page's journal and the engine's tables.
constexpr double kMemorySlack = 32e6;

// The pages a job prints.
enum Page : int {
  kFixturePage,
  kTextPage,
  kImagePage,
  kImagePrintColour,
  kImagePrintMono,
  kGlyphTextPage,
  kLetterPage,
  kTablePage,
  kDrawingPage,
};

// Pages a job of each kind: the image pages carry 13 MB (a photo) or 98 MB (bands) each; the office pages make long
// jobs, where what a page costs is no longer hidden by what a job costs.
constexpr int kLongJobPages = 300;
constexpr int kJobPages[] = {kPagesPerJob,  kPagesPerJob,  5, 3, 5, kPagesPerJob,
                              kLongJobPages, kLongJobPages, kLongJobPages};

// The metafile a page kind plays: the office pages of bench/pages, else the fixture page.
std::string MetafileOf(Page page) {
  switch (page) {
    case kLetterPage: return hlcs::test::SourceDir() + "/bench/pages/letter.emf";
    case kTablePage: return hlcs::test::SourceDir() + "/bench/pages/table.emf";
    case kDrawingPage: return hlcs::test::SourceDir() + "/bench/pages/drawing.emf";
    default: return hlcs::test::SourceDir() + "/tests/fixtures/emf/sample-page.emf";
  }
}

// A photo-like 24-bpp image: 4 x 3 inches at 600 dpi, smooth gradients with grain so that it neither compresses
// to nothing nor is pure noise.
constexpr int kPhotoWidth = 2400, kPhotoHeight = 1800;
std::vector<BYTE> Photo() {
  std::vector<BYTE> bits(size_t(kPhotoWidth) * 3 * kPhotoHeight);
  uint32_t seed = 12345;
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      int grain = int(seed >> 28) - 8;
      BYTE* p = &bits[(size_t(y) * kPhotoWidth + x) * 3];
      p[0] = BYTE(std::clamp(x * 255 / kPhotoWidth + grain, 0, 255));
      p[1] = BYTE(std::clamp(y * 255 / kPhotoHeight + grain, 0, 255));
      p[2] = BYTE(std::clamp((x + y) * 255 / (kPhotoWidth + kPhotoHeight) + grain, 0, 255));
    }
  return bits;
}

// A text-heavy page: 90 lines of 100 characters in 10-point type, the letters, digits and punctuation of running
// text, so that each of about 70 glyphs is drawn over a hundred times.
void DrawTextPage(HDC dc) {
  static constexpr char kWords[] = "The quick brown fox jumps over the lazy dog, 0123456789; PACK MY BOX WITH FIVE DOZEN "
                                   "LIQUOR JUGS! ";
  HFONT font = CreateFontW(-83, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  HGDIOBJ old = SelectObject(dc, font);
  std::u16string line;
  for (int i = 0; i < 90; ++i) {
    line.clear();
    for (int c = 0; c < 100; ++c) line += char16_t(kWords[(i * 7 + c) % (sizeof kWords - 1)]);
    TextOutW(dc, 300, 300 + i * 70, line.c_str(), int(line.size()));
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

// A machine with the sample printer installed, a DC on it for a page kind and the page's drawing loaded.
struct SamplePrinter {
  hlcs::test::TempSysRoot root;
  HDC dc = nullptr;
  HENHMETAFILE emf = nullptr;
  RECT frame{};
  int pages = kPagesPerJob;
  std::function<void(HDC)> draw;
  std::vector<BYTE> photo;

  explicit SamplePrinter(Page page = kFixturePage) : pages(kJobPages[page]) {
    std::string model = hlcs::test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!hlcs::test::InstallPrinter(kPrinter, model.c_str(), nullptr, hlcs::test::ModuleDir().c_str())) return;
    std::vector<BYTE> dm = Devmode(page);
    dc = CreateDCW(nullptr, kPrinterW, nullptr, dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()));
    if (page == kTextPage || page == kGlyphTextPage) {
      draw = DrawTextPage;
      return;
    }
    if (page == kImagePage) {
      photo = Photo();
      draw = [this](HDC d) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof bi.bmiHeader, kPhotoWidth, -kPhotoHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        StretchDIBits(d, 600, 600, kPhotoWidth, kPhotoHeight, 0, 0, kPhotoWidth, kPhotoHeight, photo.data(), &bi,
                      DIB_RGB_COLORS, SRCCOPY);
      };
      return;
    }
    std::ifstream in(MetafileOf(page), std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    // The page at its frame (0.01 mm) in device pixels.
    ENHMETAHEADER h{};
    if (emf && dc) {
      GetEnhMetaFileHeader(emf, sizeof h, &h);
      double dpi = GetDeviceCaps(dc, LOGPIXELSX);
      frame = RECT{0, 0, LONG(h.rclFrame.right * dpi / 2540), LONG(h.rclFrame.bottom * dpi / 2540)};
    }
    draw = [this](HDC d) { PlayEnhMetaFile(d, emf, &frame); };
  }
  ~SamplePrinter() {
    if (dc) DeleteDC(dc);
    if (emf) DeleteEnhMetaFile(emf);
  }
  // The printer's DEVMODE with image-print mode on for the image-print kinds, text as glyph bitmaps for the glyph
  // text page; none for the others.
  static std::vector<BYTE> Devmode(Page page) {
    if (page != kImagePrintColour && page != kImagePrintMono && page != kGlyphTextPage) return {};
    namespace core = hlcs::core;
    core::CoreProcessAttach(nullptr, nullptr);
    std::u16string name = kPrinterW;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    std::vector<BYTE> bytes;
    if (OpenPrinterW(name.data(), &printer, &defaults)) {
      core::SettingsSession* s =
          core::CreateSettingsSession(printer, printer, 0, 0, core::kKindApplication, 0, nullptr, nullptr);
      if (s && s->record) {
        if (page == kGlyphTextPage) {
          core::SetSetting(s, core::Setting::pdmQualityFuncTextBitmapSupport, 1);
          core::SetSetting(s, core::Setting::pdmQualityFuncTextBitmap, 1);
          core::SetSetting(s, core::Setting::pdmHiddenFunc26, 1);  // the sample model does not offer the item
        } else {
          core::SetSetting(s, core::Setting::pdmImagePrint, 1);
        }
        if (page == kImagePrintMono) {
          core::SetSetting(s, core::Setting::pdmColorProcess, 1);
          core::SetSetting(s, core::Setting::dmColor, DMCOLOR_MONOCHROME);
        }
        bytes.assign(s->record->bytes, s->record->bytes + core::kDevmodeSize);
      }
      core::DestroySettingsSession(s, core::CloseMode::Free);
      ClosePrinter(printer);
    }
    core::PurgeSessionCache(1);
    core::CoreProcessDetach();
    return bytes;
  }
  bool Ready() const { return dc && draw; }
  // One job of `pages` pages; it reaches the port file when it ends.
  bool Job() {
    DOCINFOW di{sizeof di, u"Bench", nullptr, nullptr, 0};
    if (StartDocW(dc, &di) <= 0) return false;
    for (int i = 0; i < pages; ++i) {
      if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        return false;
      }
      draw(dc);
      if (EndPage(dc) <= 0) {
        AbortDoc(dc);
        return false;
      }
    }
    return EndDoc(dc) > 0;
  }
  std::string PortHost() { return root.Host("c/ProgramData/HLCS/Ports/Bench HLCS.prn"); }
  std::string PortBytes() {
    std::ifstream in(PortHost(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// Counts of the decoded job per page: glyphs drawn, glyph shapes sent (outlines, downloads and glyphs that carry
// bits) and the share of glyphs drawn from the printer's glyph cache, text strings, and images (a band each in
// image-print mode) with the largest image's pixel bytes.
void CountDecoded(benchmark::State& state, SamplePrinter& p) {
  std::string job = p.PortBytes(), dump;
  hlcs::jobstream::Error e;
  if (!hlcs::jobstream::Decode(reinterpret_cast<const uint8_t*>(job.data()), job.size(), dump, e)) {
    state.SkipWithError(("job does not decode: " + e.message).c_str());
    return;
  }
  size_t glyphBits = 0, glyphs = 0, texts = 0, images = 0;
  double largestImage = 0;
  auto field = [](std::string_view line, std::string_view name) {
    size_t at = line.find(name);
    return at == line.npos ? 0.0 : std::strtod(std::string(line.substr(at + name.size(), 24)).c_str(), nullptr);
  };
  for (size_t at = 0, end; at < dump.size(); at = end + 1) {
    end = dump.find('\n', at);
    if (end == std::string::npos) end = dump.size();
    std::string_view line(dump.data() + at, end - at);
    if (line.find(" character ") != line.npos || line.find(" download ") != line.npos ||
        (line.find(" glyph ") != line.npos && line.find("bits none") == line.npos))
      ++glyphBits;
    if (line.rfind("    0x52", 0) == 0 || line.rfind("    0x55", 0) == 0) ++texts;
    if (line.rfind("    0x51", 0) == 0 || line.rfind("    0x53", 0) == 0 || line.rfind("    0x57", 0) == 0) ++glyphs;
    if (line.rfind("    0x52", 0) == 0 || line.rfind("    0x55", 0) == 0) glyphs += size_t(field(line, "count="));
    if (line.rfind("    0x20", 0) == 0) {
      ++images;
      // format=0xBBCCPP: the low nibble of PP is the pixel format (0, 1, 2, 4: 1, 4, 8, 24 bits).
      static constexpr double kBits[] = {1, 4, 8, 0, 24};
      unsigned pixels = unsigned(std::strtoul(std::string(line.substr(line.find("format=0x") + 13, 2)).c_str(), nullptr, 16)) & 0xF;
      double rowBytes = std::ceil(field(line, "width=") * (pixels < 5 ? kBits[pixels] : 0) / 32) * 4;
      largestImage = std::max(largestImage, rowBytes * field(line, "rows="));
    }
  }
  state.counters["glyph_shapes/page"] = double(glyphBits) / p.pages;
  state.counters["texts/page"] = double(texts) / p.pages;
  state.counters["images/page"] = double(images) / p.pages;
  state.counters["glyphs/page"] = double(glyphs) / p.pages;
  if (glyphs) state.counters["glyph_cache_hits"] = 1.0 - double(glyphBits) / double(glyphs);
  if (images) state.counters["image_MB"] = largestImage / 1e6;
  // The band bitmap of an image-print page: the first band's rectangle at one bit (monochrome) or 24 bits a pixel.
  size_t first = dump.find("    0x20 image");
  int l = 0, t = 0, r = 0, b = 0;
  bool banded = state.range(0) == kImagePrintColour || state.range(0) == kImagePrintMono;
  if (banded && first != std::string::npos && std::sscanf(dump.c_str() + dump.find("dest=(", first), "dest=(%d,%d,%d,%d)", &l, &t, &r, &b) == 4) {
    double bits = state.range(0) == kImagePrintMono ? 1 : 24;
    state.counters["band_MB"] = std::ceil((r - l) * bits / 32) * 4 * (b - t) / 1e6;
  }
}

// The process's resident memory now and at its peak since the peak was last reset, in bytes (0 when unknown).
struct Memory {
  double now = 0, peak = 0;
};
Memory ReadMemory() {
  std::ifstream in("/proc/self/status");
  Memory m;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.now = std::strtod(line.c_str() + 6, nullptr) * 1024;
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::strtod(line.c_str() + 6, nullptr) * 1024;
  }
  return m;
}
// Resets the peak to the present (Linux: 5 into clear_refs); false when the system does not let it.
bool ResetPeakMemory() {
  std::ofstream out("/proc/self/clear_refs");
  return bool(out << "5") && bool(out.flush());
}

void BM_PrintJob(benchmark::State& state) {
  // Image-print pages: how far the process's memory rises from before the printer's DC is made (its band bitmap
  // and modules included) to its peak over the jobs, beside one band of the page.
  bool banded = state.range(0) == kImagePrintColour || state.range(0) == kImagePrintMono;
  Memory before = ReadMemory();
  bool peakKnown = banded && ResetPeakMemory();
  SamplePrinter p(Page(state.range(0)));
  if (!p.Ready()) {
    state.SkipWithError("no printer DC or fixture");
    return;
  }
  double rise = 0;
  for (auto _ : state) {
    if (!p.Job()) state.SkipWithError("job failed");
    if (peakKnown) rise = std::max(rise, ReadMemory().peak - before.now);
  }
  double bytes = double(std::filesystem::file_size(p.PortHost()));
  state.counters["job_bytes"] = bytes;
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * p.pages, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
  CountDecoded(state, p);
  if (peakKnown) {
    state.counters["peak_rise_MB"] = rise / 1e6;
    // One band: the band bitmap and the band's image command; more means pages or bands are being held.
    double band = state.counters["band_MB"];
    if (band > 0 && rise > 2 * band * 1e6 + kMemorySlack) state.SkipWithError("the job holds more than one band");
  }
}
BENCHMARK(BM_PrintJob)
    ->ArgName("page")
    ->DenseRange(kFixturePage, kDrawingPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same job's bytes written to a file beside the port in 4,096-byte pieces, written aside and renamed over
// the port file as the spooler does.
void BM_PortWriteLimit(benchmark::State& state) {
  SamplePrinter p(Page(state.range(0)));
  if (!p.Ready() || !p.Job()) {
    state.SkipWithError("no job to copy");
    return;
  }
  std::string port = p.PortHost(), aside = port + ".bench";
  std::string job = p.PortBytes();
  for (auto _ : state) {
    int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; fd >= 0 && at < job.size(); at += kPiece)
      if (write(fd, job.data() + at, std::min(kPiece, job.size() - at)) < 0) state.SkipWithError("write failed");
    if (fd < 0 || close(fd) != 0 || rename(aside.c_str(), port.c_str()) != 0) state.SkipWithError("port not written");
  }
  state.counters["job_bytes"] = double(job.size());
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * p.pages, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations() * job.size()));
}
BENCHMARK(BM_PortWriteLimit)
    ->ArgName("page")
    ->DenseRange(kFixturePage, kDrawingPage)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The limit in plain bytes: 64 MiB written to a file in 4,096-byte pieces.
void BM_FileWrite4K(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  std::string path = root.Host("c/bench.bin");
  std::vector<char> piece(kPiece, 'x');
  constexpr size_t kTotal = size_t(64) << 20;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; fd >= 0 && at < kTotal; at += kPiece)
      if (write(fd, piece.data(), kPiece) < 0) state.SkipWithError("write failed");
    if (fd < 0 || close(fd) != 0) state.SkipWithError("file not written");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * kTotal));
}
BENCHMARK(BM_FileWrite4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
