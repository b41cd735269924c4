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
// DEVMODE then hands back the locked values too. Nothing is done, and the answer is 1, while no lock is set;
// otherwise the answer of LoadAdminLocks.
int ReapplyAdminLocks(SettingsSession* s);
// GetResolutionLockKind - how a locked resolution is set: 1 a numeric resolution item (pdmDstResolutionBoth too),
// 0 a list of resolutions, -1 neither (no item, another type, a list without options, a numeric item at 0).
int GetResolutionLockKind(const SettingsSession* s);

}  // namespace hlcs::core
