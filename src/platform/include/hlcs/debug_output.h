// Host interface of the platform layer: the debugger that receives what modules pass to OutputDebugString.
#pragma once

#include "win/types.h"

// A debugger: called with each text a module of the process passes to OutputDebugStringW or OutputDebugStringA, on
// the thread that passed it, as UTF-16 without a change.
typedef void (*HLCS_DEBUG_OUTPUT)(void* context, LPCWSTR text);

// HlcsSetDebugOutput - makes output the process's debugger (NULL: none, the texts go nowhere, as without a
// debugger on Windows); the one set before is replaced.
HLCSAPI void HlcsSetDebugOutput(HLCS_DEBUG_OUTPUT output, void* context);
