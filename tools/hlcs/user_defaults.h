// The DEVMODE an application starts from: a printer's DEVMODE as the spooler hands it out, the user's default
// settings (Printing Preferences) merged into a settings session, and kept for the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/session.h"
#include "win/windows.h"

namespace hlcs::tool {

// PrinterDevmode - the DEVMODE that GetPrinterW's information of a level carries (2: the printer's default, 9: the
// user's default), in 8-byte aligned storage; empty without one.
std::vector<uint64_t> PrinterDevmode(HANDLE printer, DWORD level);
// DevmodeBytes - the dmSize + dmDriverExtra bytes of a DEVMODE in such storage; empty for none.
std::string DevmodeBytes(const std::vector<uint64_t>& devmode);
// MergeUserDefaults - merges the user's default DEVMODE of the printer into a session of it, as a
// document-properties conversion merges an application's DEVMODE; a user without one leaves the printer's settings.
// False when the merge runs out of memory.
bool MergeUserDefaults(core::SettingsSession* s, HANDLE printer);
// StoreUserDevmode - keeps a DEVMODE (dmSize + dmDriverExtra bytes) as the user's default settings of the printer
// (SetPrinterW level 9); an empty one removes the user's own, so that the printer's apply again. False with the last
// error set.
bool StoreUserDevmode(HANDLE printer, const std::string& devmode);
// OpenPrinterAsUser - opens a printer with every right the user has on it, as the printers folder does: all rights
// for an administrator of the printer (*administer true), the right to use it otherwise. False with the last error
// set.
bool OpenPrinterAsUser(std::u16string name, HANDLE* printer, bool* administer);

}  // namespace hlcs::tool
