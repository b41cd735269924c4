// The steps every printer-interface worker runs around its work on a printer handle: the printer's information
// blocks, the first-use check, and the printer-data clean-up that ends the call.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::ui {

// EntrySteps - fetches what the worker needs of the printer when made; runs the exit clean-up and frees the
// information blocks when it goes, on every path.
class EntrySteps {
 public:
  explicit EntrySteps(HANDLE printer);
  ~EntrySteps();
  EntrySteps(const EntrySteps&) = delete;
  EntrySteps& operator=(const EntrySteps&) = delete;

  const PRINTER_INFO_2W* info2() const { return info2_; }
  const DRIVER_INFO_3W* info3() const { return info3_; }
  // EnsureInitialized - the first-use check with these blocks (flag 1 checks connections too); 1 when usable.
  int EnsureInitialized(uint32_t flags) const;
  // DirectoryCleanupOnly - the exit runs the directory-service clean-up alone (a later call without a session).
  void DirectoryCleanupOnly() { csr_ = false; }

 private:
  HANDLE printer_;
  bool published_ = false;
  bool csr_ = false;
  PRINTER_INFO_2W* info2_ = nullptr;
  DRIVER_INFO_3W* info3_ = nullptr;
};

}  // namespace hlcs::ui
