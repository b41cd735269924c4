// Module loading over dlopen, with DllMain attach and detach as on Windows.
#pragma once

#include "win/types.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// LoadLibraryExW flags. LOAD_LIBRARY_AS_DATAFILE and LOAD_LIBRARY_AS_IMAGE_RESOURCE load the file as a data file:
// its resources are read, none of its code is mapped or run, GetProcAddress finds nothing. The others are
// accepted and do not change how a module is loaded.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800

typedef BOOL(WINAPI* PDLL_ENTRY)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// A path with a folder is mapped into the system root; a bare name is first matched
// against loaded modules, then searched in C:\Windows\System32 and C:\Windows
// (".dll" is added to a name without extension). The names of the system libraries
// (kernel32.dll, user32.dll, winspool.drv, ...) in any case and folder are the layer
// itself. The name GetModuleFileNameW gives a loaded module finds that module's file.
// Errors: ERROR_MOD_NOT_FOUND (no such file, or a library it needs is missing),
// ERROR_BAD_EXE_FORMAT (not a loadable module), ERROR_PROC_NOT_FOUND (an entry point it
// imports is missing), ERROR_DLL_INIT_FAILED (DllMain answered FALSE).
HLCSAPI HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
HLCSAPI HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
HLCSAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
HLCSAPI BOOL WINAPI FreeLibrary(HMODULE module);
// By name; an ordinal (a value below 0x10000) finds nothing: modules here export by name only.
HLCSAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
// NULL is the executable. Does not add a reference.
HLCSAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
HLCSAPI HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// The Windows path of the module ("C:\Windows\System32\...\x.dll"); a module outside the
// system root answers its host path with '\' separators. A short buffer gets the path cut
// to size-1 characters and a terminator, the answer is size, last error ERROR_INSUFFICIENT_BUFFER.
HLCSAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HLCSAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HLCSAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// Registration of a module that runs its own DllMain (see HLCS_DLL_ENTRY_POINT). The
// address is any address inside the module.
HLCSAPI void HlcsModuleAttach(const void* addressInModule, PDLL_ENTRY entry);
HLCSAPI void HlcsModuleDetach(const void* addressInModule);

// HLCS_DLL_ENTRY_POINT(DllMain) - put once in a module's source: its DllMain then runs
// attach when the module is mapped and detach when it is unmapped, exactly once each,
// whether the module was loaded with LoadLibraryW or dlopen'ed directly, and the layer
// knows the module (GetModuleFileNameW, resources) from its handle.
// The attach may run before the dynamic initialisers of the module's other files, so what
// DllMain touches must be constant-initialised (constinit).
#define HLCS_DLL_ENTRY_POINT(entry)                                                   \
  namespace {                                                                         \
  __attribute__((constructor)) void HlcsDllEntryAttach_() {                           \
    HlcsModuleAttach(reinterpret_cast<const void*>(&HlcsDllEntryAttach_), &(entry));  \
  }                                                                                   \
  __attribute__((destructor)) void HlcsDllEntryDetach_() {                            \
    HlcsModuleDetach(reinterpret_cast<const void*>(&HlcsDllEntryAttach_));            \
  }                                                                                   \
  }
