// Folding an incoming DEVMODE into the session's record: the private part judged and taken or refused,
// the session's own fields kept, the public part merged and the derived settings brought up to date.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;

// MergeSettings - folds an incoming DEVMODE (or none) into the current record; 1, or 0 when memory runs out.
// incomingBytes, when not 0, bounds the incoming DEVMODE's extent (its dmSize + dmDriverExtra) further.
int MergeSettings(SettingsSession* s, const void* incoming, uint32_t incomingBytes, uint32_t flags);

}  // namespace hlcs::core
