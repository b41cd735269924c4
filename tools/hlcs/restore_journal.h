// The journal that makes a restore's stores one change across a failure or a kill: the values the restore writes into
// the settings INIs and the printer's data, then the user's DEVMODE; and the settling of a journal a killed restore
// left.
#pragma once

#include <memory>
#include <string>

#include "win/windows.h"

// The machine value (HlcsSetMachineValue) that ends a restore between its stores as a kill there would, so that a test
// sees what the next command makes of it:
//   "printer-wide"  once the printer-wide settings are written, before the journal says they are
//   "decided"       once the journal says they are, before the user's DEVMODE is stored
//   "user"          once the user's DEVMODE is stored, before the journal goes
// Unset, or any other value: none.
#define HLCS_RESTORE_STOP_KEY "host.restore_stop"

namespace hlcs::tool {

// StopRestoreIfAsked - the process ended as a kill ends it, when the machine value names the point.
void StopRestoreIfAsked(const char* point);

// RestoreJournal - the journal of one restore, in the machine's own temporary folder (which every user sees), one per
// user: written whole (aside, then moved in) before the restore stores anything, with the user's DEVMODE as it stood;
// then, while the restore runs, each of its writes to an INI key or a printer-data value added to it before it is made
// (what the write found and what it leaves), and the restore's copy of its file; said again once the printer-wide
// settings are all written (Decide) with the printer and the user's new DEVMODE; removed once that is stored (Close).
// A journal not decided has the next command put back each value that still holds what the restore wrote; once
// decided, the user's next command stores the DEVMODE where the user's still is the one the restore found. Either
// removes the copy. A journal neither closed nor undone by its end is undone then.
class RestoreJournal {
 public:
  RestoreJournal() = default;
  ~RestoreJournal() { Undo(); }
  RestoreJournal(const RestoreJournal&) = delete;
  RestoreJournal& operator=(const RestoreJournal&) = delete;

  // Begin - the journal written with the user's DEVMODE of the printer as it stands, and the process's writes noted
  // into it from now on; false with the last error set, and nothing written, when it cannot be.
  bool Begin(HANDLE printer);
  // NameCopy - the restore's copy of its settings file (a machine path) named in the journal; false with the last
  // error set when it cannot be.
  bool NameCopy(const std::u16string& copy);
  // Decide - the printer-wide settings are all written: the journal now names the printer (as the command names it)
  // and holds the DEVMODE the user is to keep. False with the last error set when it still says the former.
  bool Decide(const std::string& printer, const std::string& devmode);
  // decided - whether the journal says the printer-wide settings are written.
  bool decided() const { return decided_; }
  // Undo - every value the restore wrote that still holds what it wrote put back and the journal removed: true when
  // both are done (or there is no journal). Otherwise the journal stays for the next command: to put the values back,
  // or once decided (when it could not be said undecided again) for the user's next command to store the DEVMODE.
  bool Undo() noexcept;
  // Close - the journal removed: the restore's stores are all made.
  void Close();

 private:
  // Note - a write's notes (HLCS_STORE_NOTE_SINK) added to the journal of the context before the write is made.
  static BOOL Note(const char* line, void* context);
  bool Append(const std::string& line);
  void Stop();  // notes no longer taken, their file closed

  std::u16string path_;
  std::string found_;  // the journal's lines of the user's DEVMODE as it stood
  std::string notes_;  // the lines after its head: the copy and the writes' notes
  HANDLE file_ = INVALID_HANDLE_VALUE;  // the journal, open to add notes
  bool written_ = false, decided_ = false;
  // Memory kept from Begin on for Undo's own steps, given back when it starts: memory that ran out would fail them.
  std::unique_ptr<char[]> reserve_;
};

// FinishKilledRestores - settles the journals that killed restores left (their processes ended), under the named mutex:
// one not decided has each value its restore wrote put back where it still holds what the restore wrote; one the
// calling user's restore decided has the user's DEVMODE stored where the user's is still the one the restore found.
// Each removes the restore's copy of its file. Another user's decided journal stays for that user. Without a journal,
// nothing is asked for.
void FinishKilledRestores();

}  // namespace hlcs::tool
