// The entry and exit steps of the printer-interface workers.
#include "entry/entry_steps.h"

#include "base/memory.h"
#include "setup/printer_setup.h"
#include "storage/printer_info.h"

namespace hlcs::ui {

using namespace core;

EntrySteps::EntrySteps(HANDLE printer) : printer_(printer) {
  published_ = GetDsPrinterName(printer) != 0;
  info2_ = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  info3_ = static_cast<DRIVER_INFO_3W*>(GetDriverInfo(printer, 3));
  csr_ = IsCsrPrinter(printer, info2_) != 0;
}

EntrySteps::~EntrySteps() {
  if (published_) CleanupOnEntry(printer_, info2_);
  else if (csr_) CleanupByPrinterName(printer_, info2_);
  FreeMem(info2_);
  FreeMem(info3_);
}

int EntrySteps::EnsureInitialized(uint32_t flags) const {
  return EnsurePrinterInitialized(printer_, flags, info2_, info3_);
}

}  // namespace hlcs::ui
