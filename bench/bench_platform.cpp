// The platform layer's hot helpers: path mapping, the machine facts, and the per-call costs of the profile,
// registry, module and printer functions the core calls once a value or once a session.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace {

// Sets a host file's or folder's times long back, as a file last changed long ago has them.
void MakeOld(const std::string& host) {
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  utimensat(AT_FDCWD, host.c_str(), times, 0);
}

// Waits out the tick in which the times above were set, so that caches may take them on identity alone.
void Settle() { Sleep(100); }

void BM_MachineInt(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  for (auto _ : state) benchmark::DoNotOptimize(HlcsGetMachineInt("acp", 0));
}
BENCHMARK(BM_MachineInt);

// The lead-byte test of the ANSI code page, as callers walking text byte by byte make it.
void BM_AnsiLeadByte(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  BYTE b = 0;
  for (auto _ : state) benchmark::DoNotOptimize(IsDBCSLeadByteEx(CP_ACP, b++));
}
BENCHMARK(BM_AnsiLeadByte);

void BM_GetTickCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetTickCount());
}
BENCHMARK(BM_GetTickCount);

// A resource library the core asks for that is not installed, in a folder unchanged for long.
void BM_LoadMissingLibrary(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  const std::string folder = root.Host("c/Windows/System32/spool/drivers/x64/3");
  MakeOld(folder);
  Settle();
  for (auto _ : state) benchmark::DoNotOptimize(LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\NONE.DLL",
                                                              nullptr, LOAD_LIBRARY_AS_DATAFILE));
}
BENCHMARK(BM_LoadMissingLibrary);

// One key of a settings file unchanged for long, and of one that is missing.
void BM_ProfileRead(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  std::string text = "[Settings]\r\n";
  for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  hlcs::test::WriteHostFile(root.Host("c/Windows/bench.ini"), text);
  MakeOld(root.Host("c/Windows/bench.ini"));
  MakeOld(root.Host("c/Windows"));
  Settle();
  const char16_t* file = state.range(0) ? u"C:\\Windows\\bench.ini" : u"C:\\Windows\\none.ini";
  WCHAR out[64];
  for (auto _ : state)
    benchmark::DoNotOptimize(GetPrivateProfileStringW(u"Settings", u"Key150", u"", out, 64, file));
}
BENCHMARK(BM_ProfileRead)->Arg(1)->Arg(0);

// One key written into a section of 1000 while the process's writes are journaled, as a settings file is saved:
// noting what the write changed should cost about what the write does.
void BM_ProfileWriteJournaled(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  std::string text = "[Settings]\r\n";
  for (int i = 0; i < 1000; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  hlcs::test::WriteHostFile(root.Host("c/Windows/bench.ini"), text);
  HlcsJournalStores(state.range(0) ? TRUE : FALSE);
  int n = 0;
  for (auto _ : state) {
    const std::u16string key = u"Key" + std::u16string(1, char16_t(u'0' + n % 10)) + u"50";
    WritePrivateProfileStringW(u"Settings", key.c_str(), ++n % 2 ? u"1" : u"2", u"C:\\Windows\\bench.ini");
  }
  HlcsUndoJournaledStores();
}
BENCHMARK(BM_ProfileWriteJournaled)->ArgName("journaled")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A settings file read whole as the core reads one (opened, sized, read, closed), and the open of one that is
// missing, in a folder unchanged for long.
void BM_ReadWholeFile(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  hlcs::test::WriteHostFile(root.Host("c/Windows/whole.ini"), std::string(4096, 'x'));
  MakeOld(root.Host("c/Windows/whole.ini"));
  MakeOld(root.Host("c/Windows"));
  Settle();
  const char16_t* file = state.range(0) ? u"C:\\Windows\\whole.ini" : u"C:\\Windows\\none.ini";
  std::string text(8192, '\0');
  for (auto _ : state) {
    HANDLE h = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    DWORD read = 0, size = GetFileSize(h, nullptr);
    benchmark::DoNotOptimize(ReadFile(h, text.data(), size, &read, nullptr));
    CloseHandle(h);
  }
}
BENCHMARK(BM_ReadWholeFile)->ArgName("present")->Arg(1)->Arg(0);

// A value that is not there, under a key of the machine's hive.
void BM_RegistryMissingValue(benchmark::State& state) {
  hlcs::test::TempSysRoot root;
  HKEY key = nullptr;
  DWORD one = 1;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS ||
      RegSetValueExW(key, u"Present", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) != ERROR_SUCCESS)
    return state.SkipWithError("no key");
  RegCloseKey(key);
  Settle();
  for (auto _ : state) {
    HKEY k = nullptr;
    DWORD v = 0, size = sizeof v;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bench", 0, KEY_READ, &k) == ERROR_SUCCESS) {
      benchmark::DoNotOptimize(RegQueryValueExW(k, u"Absent", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size));
      RegCloseKey(k);
    }
  }
}
BENCHMARK(BM_RegistryMissingValue);

// The sample printer, installed and opened; its store left unchanged for long.
class BenchPrinter {
 public:
  BenchPrinter() {
    const std::string model = hlcs::test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!hlcs::test::InstallPrinter("Bench", model.c_str(), nullptr, hlcs::test::ModuleDir().c_str())) return;
    std::u16string name = u"Bench";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) printer_ = nullptr;
    Settle();
  }
  ~BenchPrinter() {
    if (printer_) ClosePrinter(printer_);
  }
  HANDLE handle() const { return printer_; }

 private:
  hlcs::test::TempSysRoot root_;
  HANDLE printer_ = nullptr;
};

// One printer-data value, as the core reads its stored settings value by value.
void BM_PrinterDataValue(benchmark::State& state) {
  BenchPrinter p;
  if (!p.handle()) return state.SkipWithError("no printer");
  DWORD value = 0;
  if (SetPrinterDataW(p.handle(), const_cast<LPWSTR>(u"BenchValue"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                      sizeof value) != ERROR_SUCCESS) {
    // A handle for use only: read whatever the driver stored.
  }
  Settle();
  for (auto _ : state) {
    DWORD type = 0, needed = 0, out = 0;
    benchmark::DoNotOptimize(GetPrinterDataW(p.handle(), const_cast<LPWSTR>(u"Missing value"), &type,
                                             reinterpret_cast<BYTE*>(&out), sizeof out, &needed));
  }
}
BENCHMARK(BM_PrinterDataValue);

// The printer's level-2 record, two calls as callers make them.
void BM_GetPrinterLevel2(benchmark::State& state) {
  BenchPrinter p;
  if (!p.handle()) return state.SkipWithError("no printer");
  std::string buf(65536, '\0');
  for (auto _ : state) {
    DWORD needed = 0;
    GetPrinterW(p.handle(), 2, nullptr, 0, &needed);
    benchmark::DoNotOptimize(
        GetPrinterW(p.handle(), 2, reinterpret_cast<BYTE*>(buf.data()), static_cast<DWORD>(buf.size()), &needed));
  }
}
BENCHMARK(BM_GetPrinterLevel2);

// The level-2 record of the job the printer's handle spools, two calls as the driver makes them during its job;
// the job's record unchanged for long.
void BM_GetJobW(benchmark::State& state) {
  BenchPrinter p;
  if (!p.handle()) return state.SkipWithError("no printer");
  std::u16string doc = u"Bench";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(p.handle(), 1, reinterpret_cast<LPBYTE>(&info));
  if (!job) return state.SkipWithError("no job");
  Settle();
  std::string buf(65536, '\0');
  for (auto _ : state) {
    DWORD needed = 0;
    GetJobW(p.handle(), job, 2, nullptr, 0, &needed);
    benchmark::DoNotOptimize(
        GetJobW(p.handle(), job, 2, reinterpret_cast<BYTE*>(buf.data()), static_cast<DWORD>(buf.size()), &needed));
  }
  AbortPrinter(p.handle());
}
BENCHMARK(BM_GetJobW);

// A job of 64 MiB spooled as the output library hands it over, in 4 KB pieces, then delivered to its port file: the
// spooler's own cost of a large job, its disk written in large blocks.
void BM_SpoolLargeJob(benchmark::State& state) {
  constexpr size_t kPiece = 4096, kJobBytes = size_t(64) << 20;
  BenchPrinter p;
  if (!p.handle()) return state.SkipWithError("no printer");
  std::u16string doc = u"Bench";
  std::string piece(kPiece, 'j');
  for (auto _ : state) {
    DOC_INFO_1W info{doc.data(), nullptr, nullptr};
    if (!StartDocPrinterW(p.handle(), 1, reinterpret_cast<LPBYTE>(&info))) return state.SkipWithError("no job");
    for (size_t done = 0; done < kJobBytes; done += kPiece) {
      DWORD written = 0;
      if (!WritePrinter(p.handle(), piece.data(), kPiece, &written)) return state.SkipWithError("not written");
    }
    if (!EndDocPrinter(p.handle())) return state.SkipWithError("not delivered");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kJobBytes));
}
BENCHMARK(BM_SpoolLargeJob)->Unit(benchmark::kMillisecond);

// The resource library loaded as data and freed, as each settings session does: while another load of it is held
// (the loads share its table), and alone (each load reads its table from the file).
void BM_LoadResourceLibraryAsData(benchmark::State& state) {
  BenchPrinter p;
  if (!p.handle()) return state.SkipWithError("no printer");
  const char16_t* path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\HLCSRSus.DLL";
  HMODULE held = state.range(0) ? LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
  for (auto _ : state) {
    HMODULE m = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return state.SkipWithError("no resource library");
    FreeLibrary(m);
  }
  if (held) FreeLibrary(held);
}
BENCHMARK(BM_LoadResourceLibraryAsData)->ArgName("held")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
