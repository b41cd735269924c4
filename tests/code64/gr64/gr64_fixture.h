// Test support of hlcsgr: the sample printer installed with hlcsgr and the output library, documents printed
// through the graphics engine, devices of this program's own copy of the library driven hook by hook, and
// job streams read back through the decoder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hlcs/platform_test.h"
#include "hooks.h"
#include "jobstream.h"
#include "pdev.h"
#include "record/access.h"
#include "session/process.h"
#include "session/session_open.h"
#include "session/session_cache.h"
#include "sysroot_fixture.h"
#include "tv15c124_test.h"
#include "win/windows.h"

namespace hlcs::gr {
extern const core::CoreVariant kCoreVariant;
}

namespace hlcs::test {

inline constexpr char kGrPrinter[] = "Office HLCS 1";
inline constexpr char16_t kGrPrinterW[] = u"Office HLCS 1";
inline constexpr char16_t kDriverDirW[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr char16_t kOutputLibrary[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\TV15C124.DLL";

// Decoded - the decoder's dump of a job stream, or "ERROR <offset>: <message>".
inline std::string Decoded(const std::string& bytes) {
  std::string dump;
  jobstream::Error e;
  if (!jobstream::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dump, e))
    return "ERROR " + std::to_string(e.offset) + ": " + e.message;
  return dump;
}

// GrTest - a machine with the sample printer, whose output library this test holds loaded so that its call
// log spans the jobs of the test.
class GrTest : public SysRootTest {
 protected:
  void SetUp() override {
    // Job headers carry the print date and time: a fixed clock keeps them comparable.
    SYSTEMTIME clock{2026, 3, 0, 7, 9, 5, 4, 0};
    HlcsSetLocalTime(&clock);
    ASSERT_TRUE(InstallPrinter(kGrPrinter, SampleModel().c_str(), nullptr, ModuleDir().c_str())) << GetLastError();
    output_ = LoadLibraryW(kOutputLibrary);
    ASSERT_NE(output_, nullptr);
  }
  void TearDown() override {
    if (output_) FreeLibrary(output_);
    HlcsSetLocalTime(nullptr);
  }
  static std::string SampleModel() { return SourceDir() + "/samples/models/TV15C170.dat"; }

  std::string OutputLog() {
    auto log = reinterpret_cast<HLCS_OUTPUT_CALL_LOG>(GetProcAddress(output_, "HlcsOutputCallLog"));
    if (!log) return "";
    std::string s(size_t(log(nullptr, 0)) + 1, '\0');
    log(s.data(), int(s.size()));
    s.resize(s.size() - 1);
    return s;
  }
  // The output library's calls without its writes.
  std::vector<std::string> OutputCalls() {
    std::vector<std::string> out;
    for (auto& l : LinesOf(OutputLog()))
      if (l.compare(0, 6, "Write ") != 0) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
  std::string PortHost() { return root_.Host("c/ProgramData/HLCS/Ports/Office HLCS 1.prn"); }
  bool PortExists() { return std::filesystem::exists(PortHost()); }
  std::string PortDump() { return Decoded(ReadHostFile(PortHost())); }
  std::string DriverDirHost() { return root_.Host("c/Windows/System32/spool/drivers/x64/3"); }

  HDC Dc(const DEVMODEW* dm = nullptr) { return CreateDCW(nullptr, kGrPrinterW, nullptr, dm); }
  static int StartJob(HDC dc, const char16_t* name = u"Report") {
    DOCINFOW di{sizeof di, name, nullptr, nullptr, 0};
    return StartDocW(dc, &di);
  }
  // Print - a document of `pages` pages, each drawn by `draw`; the result of EndDoc, or SP_ERROR at the first
  // call that fails (the document then aborted).
  int Print(HDC dc, int pages, const char16_t* name = u"Report", const std::function<void(HDC)>& draw = {}) {
    if (StartJob(dc, name) <= 0) return SP_ERROR;
    for (int i = 0; i < pages; ++i) {
      if (StartPage(dc) <= 0) return AbortDoc(dc), SP_ERROR;
      if (draw) draw(dc);
      if (EndPage(dc) <= 0) return AbortDoc(dc), SP_ERROR;
    }
    return EndDoc(dc);
  }
  // The filter plug-in of the tests registered in the driver's plug-in INI with the given install path.
  void RegisterFilter(const std::u16string& installPath) {
    std::u16string ini = std::u16string(kDriverDirW) + u"\\HLCSPLUG.ini";
    WritePrivateProfileStringW(u"iHLCSFilter", u"Count", u"1", ini.c_str());
    WritePrivateProfileStringW(u"iHLCSFilter", u"PluginID0", u"test.filter", ini.c_str());
    WritePrivateProfileStringW(u"test.filter", u"InstallPath", installPath.c_str(), ini.c_str());
  }

  HMODULE output_ = nullptr;
};

// GrDeviceTest - devices of this program's own copy of hlcsgr, enabled and driven hook by hook on the sample
// printer, their job spooled as the engine would.
class GrDeviceTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    core::CoreProcessAttach(GetModuleHandleW(nullptr), &gr::kCoreVariant);
    std::u16string name = kGrPrinterW;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &defaults));
  }
  void TearDown() override {
    if (dev_) gr::DrvDisablePDEV(reinterpret_cast<DHPDEV>(dev_));
    if (printer_) ClosePrinter(printer_);
    core::PurgeSessionCache(1);
    core::CoreProcessDetach();
    GrTest::TearDown();
  }
  // Enable - a device for the DEVMODE (none: the printer's), with the GDIINFO and DEVINFO it reports.
  gr::GraphicsPdev* Enable(const DEVMODEW* dm = nullptr) {
    std::vector<BYTE> copy;
    if (dm) copy.assign(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    HSURF patterns[6];
    std::u16string port = u"C:\\ProgramData\\HLCS\\Ports\\Office HLCS 1.prn", name = kGrPrinterW;
    DHPDEV d = gr::DrvEnablePDEV(copy.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(copy.data()), port.data(), 6,
                                 patterns, sizeof gdi_, reinterpret_cast<ULONG*>(&gdi_), sizeof devinfo_, &devinfo_,
                                 reinterpret_cast<HDEV>(0x1234), name.data(), printer_);
    dev_ = reinterpret_cast<gr::GraphicsPdev*>(d);
    if (dev_) {
      gr::DrvCompletePDEV(d, reinterpret_cast<HDEV>(0x1234));
      so_ = SURFOBJ{};
      so_.dhpdev = d;
    }
    return dev_;
  }
  // StartJob - a spooler job for the device's document, as the engine's StartDoc starts it.
  DWORD SpoolJob(const char16_t* name = u"Report") {
    std::u16string doc = name, type = u"RAW";
    DOC_INFO_1W di{doc.data(), nullptr, type.data()};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&di));
  }
  // StartDocument - a spooler job and DrvStartDoc on it.
  bool StartDocument(const char16_t* name = u"Report") {
    job_ = SpoolJob(name);
    std::u16string copy = name;
    return job_ && gr::DrvStartDoc(&so_, copy.data(), job_);
  }
  // EndDocument - DrvEndDoc and the spooler job ended: the port then holds the job.
  bool EndDocument() { return gr::DrvEndDoc(&so_, 0) && EndDocPrinter(printer_); }

  // PrinterDevmode - a full DEVMODE of the printer with the caller's changes to its settings.
  std::vector<BYTE> PrinterDevmode(const std::function<void(core::SettingsSession*)>& edit) {
    core::SettingsSession* s = core::CreateSettingsSession(printer_, printer_, 0, 0, core::kKindApplication, 0,
                                                           nullptr, nullptr);
    EXPECT_TRUE(s && s->record);
    if (!s || !s->record) return {};
    edit(s);
    std::vector<BYTE> bytes(s->record->bytes, s->record->bytes + core::kDevmodeSize);
    core::DestroySettingsSession(s, core::CloseMode::Free);
    return bytes;
  }

  HANDLE printer_ = nullptr;
  gr::GraphicsPdev* dev_ = nullptr;
  SURFOBJ so_{};
  DWORD job_ = 0;
  GDIINFO gdi_{};
  DEVINFO devinfo_{};
};

}  // namespace hlcs::test
