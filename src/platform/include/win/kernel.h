// Kernel basics: thread last error, heaps, UTF-16 string helpers, clock and handles.
#pragma once

#include "win/types.h"

// Thread last error.
HLCSAPI DWORD WINAPI GetLastError(void);
HLCSAPI void WINAPI SetLastError(DWORD code);

// The system's text of an error code (FORMAT_MESSAGE_FROM_SYSTEM only; inserts are never read).
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define ERROR_MR_MID_NOT_FOUND 317L
HLCSAPI DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                                    DWORD size, void* arguments);

// Debug output: a text for the debugger, which here is the host (hlcs/debug_output.h); without one it goes nowhere.
// The ANSI form is converted from the system code page.
HLCSAPI void WINAPI OutputDebugStringW(LPCWSTR text);
HLCSAPI void WINAPI OutputDebugStringA(LPCSTR text);

// Handles of every kind (files, mutexes, tokens, mappings, find handles) close here.
HLCSAPI BOOL WINAPI CloseHandle(HANDLE h);
HLCSAPI HANDLE WINAPI GetCurrentProcess(void);
HLCSAPI HANDLE WINAPI GetCurrentThread(void);
HLCSAPI DWORD WINAPI GetCurrentProcessId(void);
HLCSAPI DWORD WINAPI GetCurrentThreadId(void);

// Heaps. GlobalAlloc and LocalAlloc give fixed memory: the handle is the pointer.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004

HLCSAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HLCSAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
HLCSAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
HLCSAPI LPVOID WINAPI GlobalLock(HGLOBAL mem);
HLCSAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem);
HLCSAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem);
HLCSAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLCSAPI HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
HLCSAPI HLOCAL WINAPI LocalFree(HLOCAL mem);
// IsBadWritePtr - nonzero unless every byte of the range is writable memory of the process (a range of 0 bytes
// is writable). The range is probed without faulting and left as it was.
HLCSAPI BOOL WINAPI IsBadWritePtr(LPVOID p, UINT_PTR bytes);
HLCSAPI HANDLE WINAPI GetProcessHeap(void);
HLCSAPI LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
HLCSAPI LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
HLCSAPI BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
HLCSAPI SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);

// UTF-16 strings (NULL-safe as on Windows: lstrlenW(NULL) is 0).
HLCSAPI int WINAPI lstrlenW(LPCWSTR s);
HLCSAPI int WINAPI lstrlenA(LPCSTR s);
HLCSAPI LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
HLCSAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
HLCSAPI LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max);
HLCSAPI LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
HLCSAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
HLCSAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
HLCSAPI int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
HLCSAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
// C runtime relatives the driver uses on wide text (case folding is ASCII, as the driver needs).
HLCSAPI int hlcs_wcsicmp(LPCWSTR a, LPCWSTR b);
HLCSAPI int hlcs_wcsnicmp(LPCWSTR a, LPCWSTR b, size_t n);
HLCSAPI size_t hlcs_wcslen(LPCWSTR s);
HLCSAPI LPCWSTR hlcs_wcschr(LPCWSTR s, WCHAR c);
HLCSAPI LPCWSTR hlcs_wcsrchr(LPCWSTR s, WCHAR c);
HLCSAPI LPCWSTR hlcs_wcsstr(LPCWSTR s, LPCWSTR sub);
// wsprintfW: %d %u %ld %lu %x %X %c %s %ls %ws %S %%, widths, precision, '0' and '-' flags.
// %s and %ws are wide strings; %hs and %S are ANSI. The result is cut at 1024 characters.
HLCSAPI int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...);
HLCSAPI int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...);
// The bounded form: writes at most count characters with the terminator, -1 when cut.
HLCSAPI int WINAPIV hlcs_snwprintf(LPWSTR out, size_t count, LPCWSTR format, ...);

// Clock.
HLCSAPI DWORD WINAPI GetTickCount(void);
HLCSAPI ULONGLONG WINAPI GetTickCount64(void);
HLCSAPI void WINAPI GetLocalTime(LPSYSTEMTIME out);
HLCSAPI void WINAPI GetSystemTime(LPSYSTEMTIME out);
HLCSAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME out);
HLCSAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
HLCSAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
HLCSAPI void WINAPI Sleep(DWORD ms);
