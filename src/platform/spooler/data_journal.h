// The store journal's part for printer data: the values and DEVMODEs this process's writes change, noted per
// printer, and their undo.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "spooler/store.h"

namespace hlcs::spl {

// DataEditNote - what one change of a printer's data does, worked out before the printer is saved so that noting
// it afterwards cannot fail: Prepare (which may throw std::bad_alloc: the change must then not be saved), the save,
// then Commit when it was saved.
class DataEditNote {
 public:
  // Prepare - the values that differ between before and the printer's data now.
  void Prepare(const Printer& p, const std::vector<DataValue>& before);
  // Give - the notes given to the host's sink before the save (GiveStoreNote): false when the change must not be saved
  // (std::bad_alloc may be thrown too).
  bool Give() const;
  void Commit() noexcept;

 private:
  struct Change {
    std::u16string key, name;
    std::optional<DataValue> was, is;
    size_t wasAt = 0;  // where the value stood before
  };
  std::u16string server_, printer_;
  std::vector<Change> changes_;
  bool prepared_ = false;
};

// DevModeEditNote - what one change of a printer's DEVMODEs does (the printer's own and each user's), noted as
// DataEditNote notes values: Prepare (which may throw std::bad_alloc: the change must then not be saved), the save,
// then Commit when it was saved.
class DevModeEditNote {
 public:
  // Prepare - the DEVMODEs that differ between before and after.
  void Prepare(const Printer& before, const Printer& after);
  void Commit() noexcept;

 private:
  struct Change {
    bool forUser = false;  // a user's DEVMODE (else the printer's)
    std::u16string user;   // the user's name in lower case
    std::optional<std::vector<BYTE>> was, is;  // none: no DEVMODE
  };
  std::u16string server_, printer_;
  std::vector<Change> changes_;
  bool prepared_ = false;
};

}  // namespace hlcs::spl
