// Folding an incoming DEVMODE into the session's record: the private part judged and taken or refused,
// the session's own fields kept, the public part merged and the derived settings brought up to date.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;
struct SettingsRecord;

// MergeSettings - folds an incoming DEVMODE (or none) into the current record; 1, or 0 when memory runs out.
// incomingBytes, when not 0, bounds the incoming DEVMODE's extent (its dmSize + dmDriverExtra) further.
int MergeSettings(SettingsSession* s, const void* incoming, uint32_t incomingBytes, uint32_t flags);
// TakeIncomingDevmode - an incoming DEVMODE as MergeSettings takes it in, into *scratch (a whole record): the first
// kDevmodeSize bytes of the session's record with the DEVMODE over them by its own public size, its private part
// kept when it is of this model (an older version upgraded) and the session's own otherwise. 1 when a DEVMODE was
// taken, 0 when there is none or its size fields cannot be read (the session's bytes alone), -1 when memory runs out.
int TakeIncomingDevmode(SettingsSession* s, const void* incoming, uint32_t incomingBytes, SettingsRecord* scratch);

}  // namespace hlcs::core
