// The session's printer name swapped for another for the life of an object: settings files of another
// printer's section are read as if they were the session's own.
#pragma once

#include <cstring>

#include "record/session.h"
#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::core {

// The printer's name swapped for another for the life of the object (the session's cached name comes back).
class PrinterNameSwap {
 public:
  PrinterNameSwap(SettingsSession* s, const char16_t* name) : s_(s) {
    GetPrinterName(s);  // the own name is cached before it is put aside
    std::memcpy(kept_, s->work->printerName, sizeof kept_);
    SanitiseIniSection(name, s->work->printerName, kNameChars);
  }
  ~PrinterNameSwap() { std::memcpy(s_->work->printerName, kept_, sizeof kept_); }
  PrinterNameSwap(const PrinterNameSwap&) = delete;
  PrinterNameSwap& operator=(const PrinterNameSwap&) = delete;

 private:
  static constexpr uint32_t kNameChars = sizeof(SessionWorkArea::printerName) / sizeof(char16_t);
  SettingsSession* s_;
  char16_t kept_[kNameChars];
};

}  // namespace hlcs::core
