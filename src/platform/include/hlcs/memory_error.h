// Whether a last error says memory ran out: Windows has two codes for it, and the layer counts either as a memory
// failure (HlcsGetMemoryFailures).
#pragma once

#include "win/types.h"

inline bool HlcsIsMemoryError(DWORD code) { return code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY; }
