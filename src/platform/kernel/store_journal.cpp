// The store journal's switch and its host interface.
#include "internal/store_journal.h"

#include <atomic>

#include "hlcs/host.h"
#include "internal/export_guard.h"
#include "win/kernel.h"

namespace hlcs {
namespace {
std::atomic<bool> g_journalOn{false};
}  // namespace

bool StoreJournalOn() { return g_journalOn.load(std::memory_order_acquire); }

}  // namespace hlcs

HLCSAPI void HlcsJournalStores(BOOL on) {
  hlcs::g_journalOn.store(false, std::memory_order_release);
  hlcs::ForgetProfileJournal();
  hlcs::ForgetPrinterDataJournal();
  hlcs::ForgetFileJournal();
  hlcs::g_journalOn.store(on != FALSE, std::memory_order_release);
}

HLCSAPI BOOL HlcsUndoJournaledStores(void) {
  // The undo's own writes are not noted.
  hlcs::g_journalOn.store(false, std::memory_order_release);
  const BOOL done = hlcs::Guarded<BOOL>(FALSE, [] {
    DWORD error = ERROR_SUCCESS;
    if (!hlcs::UndoProfileJournal()) error = GetLastError();
    if (!hlcs::UndoPrinterDataJournal()) error = GetLastError();
    if (!hlcs::UndoFileJournal()) error = GetLastError();
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
  });
  const DWORD error = GetLastError();
  hlcs::ForgetProfileJournal();
  hlcs::ForgetPrinterDataJournal();
  hlcs::ForgetFileJournal();
  SetLastError(error);
  return done;
}
