// The journal that makes a restore's stores one change across a failure or a kill: the printer-wide settings, written
// into the settings INI one by one, then the user's DEVMODE; and the settling of a journal a killed restore left.
#pragma once

#include <memory>
#include <string>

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

// RestoreJournal - the journal of one restore that keeps printer-wide settings, in the machine's own temporary folder
// (which every user sees), one per user: written whole (aside, then moved in) before the first printer-wide write with
// the settings INI as it stood, said again once they are all written (Decide) with the printer and the user's new
// DEVMODE, and removed once that is stored (Close). Until it is decided, any command puts the INI back; once decided,
// the user's next command stores the DEVMODE. A journal neither closed nor undone by its end is undone then.
class RestoreJournal {
 public:
  RestoreJournal() = default;
  ~RestoreJournal() { Undo(); }
  RestoreJournal(const RestoreJournal&) = delete;
  RestoreJournal& operator=(const RestoreJournal&) = delete;

  // Begin - the journal written with the settings INI at that path as it stands; false with the last error set, and
  // nothing written, when the INI cannot be read or the journal written.
  bool Begin(const std::u16string& ini);
  // Decide - the printer-wide settings are all written: the journal now names the printer (as the command names it)
  // and holds the DEVMODE the user is to keep. False with the last error set when it still says the former.
  bool Decide(const std::string& printer, const std::string& devmode);
  // decided - whether the journal says the printer-wide settings are written.
  bool decided() const { return decided_; }
  // Undo - the settings INI put back as it stood and the journal removed: true when both are done (or there is no
  // journal). Otherwise the journal stays for the next command: to put the INI back, or once decided (when it could
  // not be said undecided again) for the user's next command to store the DEVMODE.
  bool Undo() noexcept;
  // Close - the journal removed: the restore's stores are all made.
  void Close();

 private:
  std::u16string path_, ini_;
  std::string begun_;  // the journal's text before it is decided
  bool iniThere_ = false, written_ = false, decided_ = false;
  std::string iniBytes_;
  // Memory kept from Begin on for Undo's own steps, given back when it starts: memory that ran out would fail them.
  std::unique_ptr<char[]> reserve_;
};

// FinishKilledRestores - settles the journals that killed restores left (their processes ended), under the named mutex:
// one not decided puts the settings INI back as it stood; one the calling user's restore decided has the user's DEVMODE
// stored. Another user's decided journal stays for that user. Without a journal, nothing is asked for.
void FinishKilledRestores();

}  // namespace hlcs::tool
