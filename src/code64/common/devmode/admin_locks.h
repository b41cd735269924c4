// The administrator locks: the values an administrator forces, applied from printer data while their lock bits are set.
#pragma once

#include "record/session.h"

namespace hlcs::core {

// LoadAdminLocks - the locked values in order: tray, media, print type, colour, N-up, duplex, resolution; the first
// value that cannot be read ends the walk with 0 (later locks stay unapplied). Then the modules' lock information
// follows the values (command InitLockInfo) and the answer is 1.
int LoadAdminLocks(SettingsSession* s, HANDLE printer);
// ReapplyAdminLocks - the locked values once more over settings a merge has just taken from a DEVMODE's public
// fields (the paper source, colour and duplex among them), with the public duplex made from the locked duplex; a
// DEVMODE handed to an application then carries the locked values too (one handed back for the user's defaults
// keeps the user's own: KeepOwnLockedValues). Nothing is done, and the answer is 1, while no lock is set; otherwise
// the answer of LoadAdminLocks.
int ReapplyAdminLocks(SettingsSession* s);
// SyncLockedDuplex - under the duplex lock, the public duplex made again from the duplex the model's rules left of
// the locked one (no duplex on thick paper), once the rules have run: the DEVMODE then says what a job prints.
// Nothing while the duplex is not locked.
void SyncLockedDuplex(SettingsSession* s);
// KeepOwnLockedValues - into record `to` (a DEVMODE handed back for the user's default settings), the user's own
// values from record `own` (the DEVMODE the user's defaults were given as) of the settings the locks that are set
// hold, and the public media type and duplex made from them; so that storing `to` keeps what the user chose, which
// lifting the lock gives back, while every merge still applies the locked values; the resolution's public and driver
// fields among them. The print type, kept printer-wide, is left as `to` holds it. The locks are those of the session's
// record; nothing of the session changes.
void KeepOwnLockedValues(SettingsSession* s, SettingsRecord* own, SettingsRecord* to);
// KeepOwnResolution - KeepOwnLockedValues for the resolution lock alone: the user's own resolution, public and
// driver fields, from `own` into `to` while the resolution is locked. Every merge that takes the stored settings
// applies that lock (the resolution cap), also one that loads no other lock.
void KeepOwnResolution(SettingsSession* s, SettingsRecord* own, SettingsRecord* to);
// GetResolutionLockKind - how a locked resolution is set: 1 a numeric resolution item (pdmDstResolutionBoth too),
// 0 a list of resolutions, -1 neither (no item, another type, a list without options, a numeric item at 0).
int GetResolutionLockKind(const SettingsSession* s);

}  // namespace hlcs::core
