// One look at a file or folder of the machine, for a driver that keeps what it learned from a file while the file
// stays as it was.
#pragma once

#include <stddef.h>

#include "win/types.h"

// Kinds of HLCS_FILE_STATE.
#define HLCS_FILE_KIND_FILE 1
#define HLCS_FILE_KIND_FOLDER 2
#define HLCS_FILE_KIND_OTHER 3

// What tells one version of a file from the next: its device and index (the same two name the same file), its
// size, and its write and change times in nanoseconds since 1970 (every change of its bytes or of its name's target
// moves the change time). settled: both times lay far enough before the look that a later change cannot keep them
// (file times come from a coarse clock); a caller keeps what it read only from a settled state.
typedef struct HLCS_FILE_STATE {
  ULONGLONG device;
  ULONGLONG index;
  ULONGLONG size;
  LONGLONG writeTimeNs;
  LONGLONG changeTimeNs;
  DWORD kind;
  BOOL settled;
} HLCS_FILE_STATE;
#ifdef __cplusplus
static_assert(sizeof(HLCS_FILE_STATE) == 48, "HLCS_FILE_STATE layout");
static_assert(offsetof(HLCS_FILE_STATE, kind) == 40, "HLCS_FILE_STATE layout");
#endif

// HlcsGetFileState - the state of a Windows path's file or folder (a link followed) from one look; FALSE with the
// last error set as an open would set it when the path does not exist or cannot be looked at.
HLCSAPI BOOL HlcsGetFileState(LPCWSTR path, HLCS_FILE_STATE* out);
