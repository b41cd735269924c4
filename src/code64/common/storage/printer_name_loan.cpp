// The session's printer name lent to another name and given back.
#include "storage/printer_name_loan.h"

#include "storage/identity.h"
#include "storage/ini.h"

namespace hlcs::core {

PrinterNameLoan::PrinterNameLoan(SettingsSession* s, const char16_t* name) : s_(s) {
  saved_[0] = 0;
  if (!s || !s->work) return;
  // The cache filled first, so that it is put back whole.
  CopyTextBounded(saved_, kPrinterNameChars, GetPrinterSectionOfInfo(s));
  // Through a copy: the name may be one of the session's own buffers. A cut name would name another section.
  char16_t section[kPrinterNameChars];
  if (!name || !SanitiseIniSection(name, section, kPrinterNameChars)) return;
  CopyTextBounded(s->work->printerName, kPrinterNameChars, section);
  lent_ = true;
}

void PrinterNameLoan::Restore() {
  if (!lent_) return;
  CopyTextBounded(s_->work->printerName, kPrinterNameChars, saved_);
  lent_ = false;
}

}  // namespace hlcs::core
