// The store journal of a host command: what the command writes into the printers' settings (their printer data, the
// settings INIs and the job-code files) is noted from its start, and taken back on every way out of the command but
// its success, a failure's return and an exception alike.
#pragma once

#include <string>

// The machine value (HlcsSetMachineValue) that makes memory fail in hlcs sheet once the sheet stored what it chose, so
// that a test sees the command keep none of it:
//   "listing"  as the command lists the settings the sheet changed
// Unset, or any other value: none.
#define HLCS_SHEET_FAIL_KEY "host.sheet_fail"

namespace hlcs::tool {

// FailSheetIfAsked - std::bad_alloc thrown, as memory that ran out there would, when the machine value names the point.
void FailSheetIfAsked(const char* point);

// JournaledStores - the journal for the object's life: the stores are taken back when it ends unless Keep was called.
class JournaledStores {
 public:
  // what names the command's stores and printer the printer, as the command's line about an undo that failed says
  // them ("what the sheet stored in the settings of printer 'P' could not all be taken back: ...").
  JournaledStores(const char* what, const std::string& printer);
  ~JournaledStores() { Undo(); }
  JournaledStores(const JournaledStores&) = delete;
  JournaledStores& operator=(const JournaledStores&) = delete;
  // Keep - the command succeeded: its stores stay and the journal ends.
  void Keep();
  // Undo - the command failed: its stores are taken back now (once), with a line when some could not be.
  void Undo() noexcept;

 private:
  const char* what_;
  const std::string& printer_;
  bool ended_ = false;
};

}  // namespace hlcs::tool
