// Test interface of the platform layer's processes: the starts a process asked for, and starts recorded only.
#pragma once

#include "hlcs/host.h"
#include "win/types.h"

// Process starts (CreateProcessW) in this process, in order: the program's and the current directory's Windows
// paths (valid until HlcsClearProcessStarts), the show state (0xFFFF without STARTF_USESHOWWINDOW) and whether it
// started. With record-only set, a start that would run is recorded and its process has ended with code 0.
typedef struct HLCS_PROCESS_START {
  LPCWSTR program;
  LPCWSTR currentDirectory;
  WORD showWindow;
  BOOL started;
} HLCS_PROCESS_START;
HLCSAPI void HlcsRecordProcessStartsOnly(BOOL recordOnly);
HLCSAPI UINT HlcsGetProcessStartCount(void);
HLCSAPI BOOL HlcsGetProcessStart(UINT index, HLCS_PROCESS_START* out);
HLCSAPI void HlcsClearProcessStarts(void);
