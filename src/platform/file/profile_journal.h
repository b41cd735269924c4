// The store journal's part for INI files: the keys this process's profile writes change, noted per file, and their
// undo.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file/ini_doc.h"
#include "win/types.h"

namespace hlcs::file {

// ProfileEditNote - what one profile write changes, worked out before the write so that noting it afterwards cannot
// fail: Prepare (which may throw std::bad_alloc: the write must then not be made), the write, then Commit when it
// was made.
class ProfileEditNote {
 public:
  // Prepare - the keys whose values differ between before and after the edit of the file (its Windows name and host
  // path; existed: whether it was there before the write).
  void Prepare(const std::u16string& name, const std::string& host, bool existed, const ini::Document& before,
               const ini::Document& after);
  // Give - the notes given to the host's sink before the write (GiveStoreNote): false when the write must not be made
  // (std::bad_alloc may be thrown too).
  bool Give() const;
  void Commit() noexcept;

 private:
  std::u16string name_;
  std::string host_;
  bool existed_ = false;
  std::vector<ini::KeyChange> changes_;
  std::vector<std::pair<std::u16string, bool>> sections_;  // the sections changed, and whether each was there before
  bool prepared_ = false;
};

// EditProfile - a read-change-write of an existing profile file under its lock (nothing done when it is missing), as
// the profile functions edit: false with the last error when it could not be written.
BOOL EditProfile(const std::u16string& name, const std::function<bool(ini::Document&)>& edit);

}  // namespace hlcs::file
