// Zero-filled memory whose address fits in 31 bits, for blocks whose address crosses an interface as a 32-bit
// answer; only blocks handed out and not yet released can be released.
#pragma once

#include "win/types.h"

// HlcsLowAlloc - `bytes` of zero-filled memory below 2 GB, or NULL (also under an injected allocation fault).
HLCSAPI void* HlcsLowAlloc(SIZE_T bytes);
// HlcsLowFree - releases a block HlcsLowAlloc handed out; FALSE (and nothing freed) for any other address.
HLCSAPI BOOL HlcsLowFree(void* block);
// HlcsLowIsLive - the address is a block HlcsLowAlloc handed out and not yet released.
HLCSAPI BOOL HlcsLowIsLive(const void* block);
