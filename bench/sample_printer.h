// Benchmark support: a machine with the sample printer installed and a session of it, for one benchmark.
#pragma once

#include <string>

#include "session/process.h"
#include "session/session_cache.h"
#include "session/session_open.h"
#include "sysroot_fixture.h"

namespace hlcs::bench {

// A machine with the sample printer installed, opened with all access, and a session of it in open mode 0.
class SamplePrinter {
 public:
  explicit SamplePrinter(uint32_t kind = core::kKindConstraint, const core::CoreVariant* variant = nullptr) {
    core::CoreProcessAttach(nullptr, variant);
    std::string model = test::SourceDir() + "/samples/models/TV15C170.dat";
    if (!test::InstallPrinter("Bench", model.c_str(), nullptr, test::ModuleDir().c_str())) return;
    std::u16string name = u"Bench";
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) return;
    CreateDirectoryW(u"C:\\_hlcs", nullptr);  // the data folder, as the first set-up of the printer makes it
    session_ = core::CreateSettingsSession(printer_, printer_, 0, core::kFlagNoMutex, kind, 0, nullptr, nullptr);
  }
  ~SamplePrinter() {
    core::DestroySettingsSession(session_, 5);
    core::PurgeSessionCache(1);
    core::CoreProcessDetach();
    if (printer_) ClosePrinter(printer_);
  }
  SamplePrinter(const SamplePrinter&) = delete;
  SamplePrinter& operator=(const SamplePrinter&) = delete;
  core::SettingsSession* session() const { return session_ && session_->record ? session_ : nullptr; }
  HANDLE printer() const { return printer_; }

 private:
  test::TempSysRoot root_;
  HANDLE printer_ = nullptr;
  core::SettingsSession* session_ = nullptr;
};

}  // namespace hlcs::bench
