// The job's main road: the fixture page played into a DC of the sample printer, through hlcsgr and its output
// library into the port file, as pages per second; beside it the same job's bytes written to a file in 4,096-byte
// pieces, the limit the disk sets.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

constexpr int kPagesPerJob = 30;
constexpr char kPrinter[] = "Bench HLCS";
constexpr char16_t kPrinterW[] = u"Bench HLCS";
constexpr size_t kPiece = 4096;

// A machine with the sample printer installed, a DC on it and the fixture page loaded.
struct SamplePrinter {
  hlcs::test::TempSysRoot root;
  HDC dc = nullptr;
  HENHMETAFILE emf = nullptr;
  RECT frame{};

  SamplePrinter() {
    std::string model = hlcs::test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!hlcs::test::InstallPrinter(kPrinter, model.c_str(), nullptr, hlcs::test::ModuleDir().c_str())) return;
    dc = CreateDCW(nullptr, kPrinterW, nullptr, nullptr);
    std::ifstream in(hlcs::test::SourceDir() + "/tests/fixtures/emf/sample-page.emf", std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    // The page at its frame (0.01 mm) in device pixels.
    ENHMETAHEADER h{};
    if (emf && dc) {
      GetEnhMetaFileHeader(emf, sizeof h, &h);
      double dpi = GetDeviceCaps(dc, LOGPIXELSX);
      frame = RECT{0, 0, LONG(h.rclFrame.right * dpi / 2540), LONG(h.rclFrame.bottom * dpi / 2540)};
    }
  }
  ~SamplePrinter() {
    if (dc) DeleteDC(dc);
    if (emf) DeleteEnhMetaFile(emf);
  }
  bool Ready() const { return dc && emf; }
  // One job of kPagesPerJob pages; it reaches the port file when it ends.
  bool Job() {
    DOCINFOW di{sizeof di, u"Bench", nullptr, nullptr, 0};
    if (StartDocW(dc, &di) <= 0) return false;
    for (int i = 0; i < kPagesPerJob; ++i) {
      if (StartPage(dc) <= 0 || !PlayEnhMetaFile(dc, emf, &frame) || EndPage(dc) <= 0) {
        AbortDoc(dc);
        return false;
      }
    }
    return EndDoc(dc) > 0;
  }
  std::string PortHost() { return root.Host("c/ProgramData/HLCS/Ports/Bench HLCS.prn"); }
};

void BM_PrintJob(benchmark::State& state) {
  SamplePrinter p;
  if (!p.Ready()) {
    state.SkipWithError("no printer DC or fixture");
    return;
  }
  for (auto _ : state)
    if (!p.Job()) state.SkipWithError("job failed");
  double bytes = double(std::filesystem::file_size(p.PortHost()));
  state.counters["job_bytes"] = bytes;
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kPagesPerJob, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_PrintJob)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same job's bytes written to a file beside the port in 4,096-byte pieces, written aside and renamed over
// the port file as the spooler does.
void BM_PortWriteLimit(benchmark::State& state) {
  SamplePrinter p;
  if (!p.Ready() || !p.Job()) {
    state.SkipWithError("no job to copy");
    return;
  }
  std::string port = p.PortHost(), aside = port + ".bench";
  std::ifstream in(port, std::ios::binary);
  std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (size_t at = 0; fd >= 0 && at < job.size(); at += kPiece)
      if (write(fd, job.data() + at, std::min(kPiece, job.size() - at)) < 0) state.SkipWithError("write failed");
    if (fd < 0 || close(fd) != 0 || rename(aside.c_str(), port.c_str()) != 0) state.SkipWithError("port not written");
  }
  state.counters["job_bytes"] = double(job.size());
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kPagesPerJob, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations() * job.size()));
}
BENCHMARK(BM_PortWriteLimit)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
