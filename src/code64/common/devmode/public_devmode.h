// The public DEVMODE at the head of a settings record: versions, copies, defaults, merge and derived settings.
#pragma once

#include <cstdint>

#include "record/session.h"

namespace hlcs::core {

// dmFields bits.
constexpr uint32_t kDmOrientation = 0x1, kDmPaperSize = 0x2, kDmPaperLength = 0x4, kDmPaperWidth = 0x8,
                   kDmScale = 0x10, kDmCopies = 0x100, kDmDefaultSource = 0x200, kDmPrintQuality = 0x400,
                   kDmColor = 0x800, kDmDuplex = 0x1000, kDmYResolution = 0x2000, kDmTTOption = 0x4000,
                   kDmCollate = 0x8000, kDmFormName = 0x10000, kDmICMMethod = 0x800000,
                   kDmICMIntent = 0x1000000, kDmMediaType = 0x2000000, kDmDitherType = 0x4000000;

// GetDevmodeSpecVersion - the version a DEVMODE's size implies (188, 212, 220), else its own; 0 for none.
uint16_t GetDevmodeSpecVersion(const void* dm);
// The copies read at most dmSize + dmDriverExtra bytes of the source and write at most a settings
// record's first 1,236 bytes of the destination; -1 when nothing usable was copied.
// sourceBytes, when not 0, bounds the source's extent further (the length of the caller's buffer).
// A source whose extent cannot hold its own dmSize and dmDriverExtra, or the public bytes to be copied, is
// refused untouched; a private part is taken only as far as the extent holds it (CopyDevmodeInto: only whole).
// The destination's block bases are stamped again after every copy of private bytes.
int32_t ConvertDevmodeFromOld(const void* source, SettingsRecord* destination, uint32_t sourceBytes = 0);
int32_t CopyDevmodeInto(const void* source, SettingsRecord* destination, uint32_t sourceBytes = 0);

void FinishDefaultRecord(SettingsSession* s);
void StampPrivateHeaderTexts(SettingsSession* s);
void SyncDerivedSettings(SettingsSession* s, SettingsRecord* record, int kind);
void SyncPublicFromSettings(SettingsSession* s, SettingsRecord* record, int kind);

// SetPublicStateBytes - pdmPresentUIMode, pdmBidiSupport and pdmServerClientMode from their sources.
void SetPublicStateBytes(SettingsSession* s);

}  // namespace hlcs::core
