// Test helpers: sessions opened without model image or record, given a record built directly.
#pragma once

#include "session/session_open.h"
#include "sysroot_fixture.h"

namespace hlcs::test {

// Printer facts for an open: a local printer of the given name.
inline PRINTER_INFO_2W PrinterNamed(const char16_t* name) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(name);
  info.pDriverName = const_cast<LPWSTR>(u"TALVO Corvex A10 HLCS");
  return info;
}

// A session in open mode 4 (no model image) with a zero record attached, freed at the end.
class RecordSession {
 public:
  explicit RecordSession(uint32_t kind = core::kKindConstraint) {
    auto info = PrinterNamed(u"Office");
    s_ = core::CreateSettingsSession(reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1), 0, 4, kind, 0,
                                     &info, nullptr);
    if (s_) s_->record = core::AllocRecord();
  }
  ~RecordSession() { core::DestroySettingsSession(s_, 5); }
  RecordSession(const RecordSession&) = delete;
  RecordSession& operator=(const RecordSession&) = delete;
  core::SettingsSession* get() const { return s_; }
  core::SettingsSession* operator->() const { return s_; }

 private:
  core::SettingsSession* s_;
};

}  // namespace hlcs::test
