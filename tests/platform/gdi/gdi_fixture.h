// Test support of the graphics engine: a printer whose graphics library is the recording library, its log.
#pragma once

#include <filesystem>
#include <string>

#include "internal/sysroot.h"
#include "recdrv.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

inline constexpr char16_t kRecPrinter[] = u"Rec";
inline constexpr char16_t kRecDriverPath[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\RECGR.DLL";
inline constexpr char16_t kRecPort[] = u"C:\\Ports\\rec.prn";

// InstallRecPrinter - the printer "Rec" on the machine, RECGR.DLL its graphics and configuration library.
inline void InstallRecPrinter() {
  std::string host;
  ASSERT_TRUE(MapPath(kRecDriverPath, host));
  MakeHostDirs(host.substr(0, host.rfind('/')));
  std::filesystem::copy_file(std::string(HLCS_TEST_BINARY_DIR) + "/testmodules/RECGR.DLL", host,
                             std::filesystem::copy_options::overwrite_existing);
  std::u16string name = u"Recording", env = u"Windows x64", path = kRecDriverPath;
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = name.data();
  di.pEnvironment = env.data();
  di.pDriverPath = di.pDataFile = di.pConfigFile = path.data();
  ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0)) << GetLastError();
  std::u16string printer = kRecPrinter, port = kRecPort, processor = u"winprint", datatype = u"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = printer.data();
  pi.pPortName = port.data();
  pi.pDriverName = name.data();
  pi.pPrintProcessor = processor.data();
  pi.pDatatype = datatype.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
  // The port's folder, which a job does not make.
  ASSERT_TRUE(MapPath(kRecPort, host));
  MakeHostDirs(host.substr(0, host.rfind('/')));
}

// GdiTest - a machine with the printer "Rec" (port C:\Ports\rec.prn) driven by RECGR.DLL, which the
// test holds loaded so that it can script it before a DC loads it too.
class GdiTest : public SysRootTest {
 protected:
  void SetUp() override {
    InstallRecPrinter();
    if (HasFatalFailure()) return;
    module_ = LoadLibraryW(kRecDriverPath);
    ASSERT_NE(module_, nullptr) << GetLastError();
    log_ = reinterpret_cast<REC_LOG>(GetProcAddress(module_, "RecLog"));
    clear_ = reinterpret_cast<REC_CLEAR>(GetProcAddress(module_, "RecClear"));
    setHooks_ = reinterpret_cast<REC_SET_HOOKS>(GetProcAddress(module_, "RecSetHooks"));
    setFail_ = reinterpret_cast<REC_SET_FAIL>(GetProcAddress(module_, "RecSetFail"));
    setBanding_ = reinterpret_cast<REC_SET_BANDING>(GetProcAddress(module_, "RecSetBanding"));
    ASSERT_TRUE(log_ && clear_ && setHooks_ && setFail_ && setBanding_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  std::string Log() {
    int n = log_(nullptr, 0);
    std::string s(size_t(n) + 1, '\0');
    log_(s.data(), n + 1);
    s.resize(size_t(n));
    return s;
  }
  // The log from the first line that starts with `prefix` on, cleared afterwards.
  std::string Take() {
    std::string s = Log();
    clear_();
    return s;
  }
  HDC Dc(const DEVMODEW* dm = nullptr) { return CreateDCW(u"WINSPOOL", kRecPrinter, nullptr, dm); }
  std::string PortHost() {
    std::string host;
    MapPath(kRecPort, host);
    return host;
  }
  bool PortExists() { return std::filesystem::exists(PortHost()); }

  HMODULE module_ = nullptr;
  REC_LOG log_ = nullptr;
  REC_CLEAR clear_ = nullptr;
  REC_SET_HOOKS setHooks_ = nullptr;
  REC_SET_FAIL setFail_ = nullptr;
  REC_SET_BANDING setBanding_ = nullptr;
};

// The lines of a log that begin with a prefix.
inline std::vector<std::string> Lines(const std::string& log, const std::string& prefix = "") { return LinesOf(log, prefix); }

}  // namespace hlcs::test
