// The session's printer name lent to another name for the life of an object: settings files of another
// printer's section, or of a section named otherwise, are read and written as if they were the session's own.
#pragma once

#include <cstdint>

#include "base/wide_text.h"
#include "record/session.h"

namespace hlcs::core {

// PrinterNameLoan - the session's printer-name cache lent to another name (an INI section, "[" and "]" as ",")
// for the object's life or until Restore. Without a name, or with one that does not fit whole, nothing is lent.
// own() is the printer's own name the cache held before.
class PrinterNameLoan {
 public:
  PrinterNameLoan(SettingsSession* s, const char16_t* name);
  ~PrinterNameLoan() { Restore(); }
  PrinterNameLoan(const PrinterNameLoan&) = delete;
  PrinterNameLoan& operator=(const PrinterNameLoan&) = delete;
  void Restore();
  const char16_t* own() const { return saved_; }
  bool lent() const { return lent_; }

 private:
  SettingsSession* s_;
  char16_t saved_[kPrinterNameChars];
  bool lent_ = false;
};

}  // namespace hlcs::core
