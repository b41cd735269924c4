// Test interface of module loading: system libraries made absent and in-process fake modules.
#pragma once

#include "win/types.h"

// Keeps every module loaded from now on mapped after its last FreeLibrary (keep TRUE): it is still detached, and
// attached again when it is loaded again. A fuzzing process needs it, since libFuzzer keeps pointers into the
// coverage counters of every instrumented module the process has loaded.
HLCSAPI void HlcsKeepModulesMapped(BOOL keep);

// Forgets the resource of a data-file module this process could not read (HlcsGetResourceFailure answers FALSE again
// until the next one): a test that changed a loaded file gives the next test a process that read every resource.
HLCSAPI void HlcsClearResourceFailure(void);

// Makes a system library name (e.g. "UserEnv.dll", any case) fail to load (absent TRUE)
// or resolve to the layer again (FALSE). Unknown names are refused.
HLCSAPI BOOL HlcsSetSystemModuleAbsent(const char* fileName, BOOL absent);

// A named entry point of a fake module.
typedef struct HLCS_FAKE_EXPORT {
  const char* name;
  FARPROC proc;
} HLCS_FAKE_EXPORT;

// Registers an in-process module under a file name ("TALJC64.DLL"): LoadLibraryW of that
// file name in any folder and any case loads it, GetProcAddress finds exactly the given
// entries. Registering a name again replaces its entries. NULL exports with count 0 is a
// module without entries.
HLCSAPI BOOL HlcsRegisterFakeModule(const char* fileName, const HLCS_FAKE_EXPORT* exports, DWORD count);
// Removes a fake module; handles to it stop working.
HLCSAPI BOOL HlcsUnregisterFakeModule(const char* fileName);
