// The store journal of a host command, ended by keeping or taking back what the command stored.
#include "journaled_stores.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "hlcs/host.h"
#include "hlcs/platform_test.h"
#include "host_error.h"
#include "win/kernel.h"

namespace hlcs::tool {

void FailSheetIfAsked(const char* point) {
  char value[32] = {};
  if (HlcsGetMachineValue(HLCS_SHEET_FAIL_KEY, value, sizeof value) > 0 && strcmp(value, point) == 0)
    throw std::bad_alloc();
}

JournaledStores::JournaledStores(const char* what, const std::string& printer) : what_(what), printer_(printer) {
  HlcsJournalStores(TRUE);
}

void JournaledStores::Keep() {
  if (ended_) return;
  ended_ = true;
  HlcsJournalStores(FALSE);
}

void JournaledStores::Undo() noexcept {
  if (ended_) return;
  ended_ = true;
  if (HlcsUndoJournaledStores()) return;
  const DWORD error = GetLastError();
  const char* line = "hlcs: what %s stored in the settings of printer '%s' could not all be taken back%s%s\n";
  // The line goes out without the error's text when there is no memory for it (an exception may be on its way).
  try {
    fprintf(stderr, line, what_, printer_.c_str(), ": ", ErrorText(error).c_str());
  } catch (...) {
    fprintf(stderr, line, what_, printer_.c_str(), "", "");
  }
}

}  // namespace hlcs::tool
