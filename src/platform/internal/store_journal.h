// The store journal: while a host runs it, the INI keys, printer-data values and whole store files this process's
// writes change, so that a command that fails can take its writes back (HlcsJournalStores, HlcsUndoJournaledStores).
#pragma once

#include <mutex>
#include <vector>

namespace hlcs {

// JournalNotes - one store's notes under a lock of their own.
template <class Note>
struct JournalNotes {
  std::mutex lock;
  std::vector<Note> notes;
  // Take - the notes, leaving none.
  std::vector<Note> Take() {
    std::vector<Note> taken;
    std::lock_guard<std::mutex> hold(lock);
    taken.swap(notes);
    return taken;
  }
  void Forget() {
    std::lock_guard<std::mutex> hold(lock);
    notes.clear();
  }
};

// StoreJournalOn - whether the writes of this process are noted now.
bool StoreJournalOn();

// Each store's part: Undo puts back what it noted (true, or false with the last error when a store could not be
// edited: it goes on with the others), Forget drops the notes.
bool UndoProfileJournal();
void ForgetProfileJournal();
bool UndoPrinterDataJournal();
void ForgetPrinterDataJournal();
bool UndoFileJournal();
void ForgetFileJournal();

}  // namespace hlcs
