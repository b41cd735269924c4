// Base Win32 types, handles, result codes and calling conventions of the emulated platform.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
// C linkage gives the exported functions unmangled names, so a lookup by plain name finds them.
// Under a C compiler the macro is empty, because C has no linkage specifier.
#define HLCS_EXTERN_C extern "C"
#else
#define HLCS_EXTERN_C
#endif

// Functions of the platform layer: C linkage, exported from libhlcsplat.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define WINAPIV
// Default visibility keeps the symbol exported when the library is compiled with hidden
// visibility. C linkage also rules out overloading: two functions marked this way cannot share a
// name and differ in their parameters.
#define HLCSAPI HLCS_EXTERN_C __attribute__((visibility("default")))
// Entry points a driver module exports by name.
#define HLCS_EXPORT HLCS_EXTERN_C __attribute__((visibility("default")))

// A 32-bit integer, not the C++ bool: it takes four bytes inside structures and can hold values
// other than 0 and 1, so test it against zero rather than against TRUE.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint8_t BOOLEAN;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Built on int32_t because long is 64 bits on LP64 systems, which would shift the structure
// layouts asserted below.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef int64_t INT_PTR;
typedef uint64_t UINT_PTR;
typedef int64_t LONG_PTR;
typedef uint64_t ULONG_PTR;
typedef uint64_t DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;
// Signed on purpose: the top bit marks failure, and SUCCEEDED and FAILED simply test the sign.
typedef LONG HRESULT;
typedef DWORD LCID;
typedef WORD LANGID;
typedef DWORD ACCESS_MASK;
typedef DWORD REGSAM;
typedef float FLOAT;

typedef char CHAR;
// Two bytes per unit, whereas wchar_t is four bytes on Linux. Literals for these strings therefore
// take the u prefix, not L, and the wcs functions of the C library do not fit them.
typedef char16_t WCHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef WORD* LPWORD;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

static_assert(sizeof(WCHAR) == 2, "WCHAR is 16-bit");
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(UINT) == 4, "32-bit integers");
// The pointer-sized types are spelled as 64-bit integers, so this assertion stops the build on a
// 32-bit target.
static_assert(sizeof(ULONG_PTR) == sizeof(void*), "pointer-sized integers");

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
// Gives each handle its own struct tag, so passing an HDC where an HWND is expected fails to
// compile. HWND, for example, becomes a pointer to struct HWND__.
#define HLCS_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
HLCS_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
HLCS_DECLARE_HANDLE(HKEY);
HLCS_DECLARE_HANDLE(HWND);
HLCS_DECLARE_HANDLE(HRSRC);
HLCS_DECLARE_HANDLE(HBITMAP);
HLCS_DECLARE_HANDLE(HDC);
HLCS_DECLARE_HANDLE(HGDIOBJ__);
// An untyped pointer, so pens, brushes, fonts and regions convert to it without a cast. In C++ the
// way back needs an explicit cast.
typedef void* HGDIOBJ;
// A handle whose tag type the owning service may define itself.
#define HLCS_DECLARE_OPAQUE_HANDLE(name) struct name##__; typedef struct name##__* name
HLCS_DECLARE_HANDLE(HPEN);
HLCS_DECLARE_HANDLE(HBRUSH);
HLCS_DECLARE_HANDLE(HFONT);
HLCS_DECLARE_HANDLE(HRGN);
HLCS_DECLARE_HANDLE(HPALETTE);
HLCS_DECLARE_HANDLE(HENHMETAFILE);
HLCS_DECLARE_HANDLE(HICON);
HLCS_DECLARE_HANDLE(HMENU);
typedef HICON HCURSOR;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;
// A data pointer, not a function pointer: cast it to the exact signature before calling through
// it.
typedef void* FARPROC;

// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) gives 0x563412. Each argument is cut to a
// byte first, so 256 becomes 0 instead of spilling into the next channel.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
// Unlike the green getter this one must not narrow to WORD before shifting, since blue lies in
// bits 16 to 23: 0x563412 shifted by 16 leaves 0x56.
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// Has all bits set and so is not null; a plain null check does not catch it. The cast through
// LONG_PTR widens -1 to pointer size first.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// MAKELONG(0x5678, 0x1234) gives 0x12345678. The result is signed, so a high word of 0x8000 or
// more makes it negative and it sign-extends when widened.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// The primary language fills the low ten bits and the sublanguage the six above: MAKELANGID(0x09,
// 0x01) is 0x0400 | 0x09 = 0x0409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
// Carries a 16-bit number in a pointer parameter. The result must not be dereferenced;
// IS_INTRESOURCE tells it from a real string by its zero upper bits, and a null pointer passes
// that test too.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
static_assert(sizeof(FILETIME) == 8, "FILETIME layout");

// The day of the week stands between month and day, which matters to positional initializers.
typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME layout");

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24, "SECURITY_ATTRIBUTES layout");

typedef struct _POINTL { LONG x; LONG y; } POINTL, *PPOINTL;
typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE, SIZEL, *PSIZEL;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef struct _RECTL { LONG left; LONG top; LONG right; LONG bottom; } RECTL, *PRECTL;
typedef struct tagPOINTS { SHORT x; SHORT y; } POINTS, *PPOINTS;
static_assert(sizeof(RECT) == 16 && sizeof(POINTL) == 8 && sizeof(POINTS) == 4, "geometry layouts");

// Result codes (the thread last error and registry results).
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_WRITE_FAULT 29L
#define ERROR_GEN_FAILURE 31L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_FILE_TOO_LARGE 223L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_SEM_IS_SET 102L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_OPEN_FAILED 110L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
// sysinfo.h defines this macro too. The preprocessor accepts the repetition because both texts are
// identical, so a change must be made in both places.
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_NOACCESS 998L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_BUSY 170L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_ARITHMETIC_OVERFLOW 534L
#define ERROR_NO_TOKEN 1008L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_DLL_INIT_FAILED 1114L
#define ERROR_NOT_FOUND 1168L
#define ERROR_CANCELLED 1223L
#define ERROR_CAN_NOT_COMPLETE 1003L
#define ERROR_NO_SUCH_USER 1317L
#define ERROR_INVALID_SID 1337L
#define ERROR_INVALID_SECURITY_DESCR 1338L
#define ERROR_INVALID_ACL 1336L
#define ERROR_BAD_IMPERSONATION_LEVEL 1346L
#define ERROR_NO_IMPERSONATION_TOKEN 1309L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#define ERROR_NOT_ENOUGH_QUOTA 1816L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#define ERROR_INVALID_DATATYPE 1804L
#define ERROR_INVALID_ENVIRONMENT 1805L
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_INVALID_FORM_SIZE 1903L
#define ERROR_UNKNOWN_PRINTER_DRIVER_ 1797L
#define ERROR_PRINTER_DRIVER_IN_USE 3001L
#define ERROR_FILE_CORRUPT 1392L
#define ERROR_PRINTER_NOT_FOUND 3012L

// Standard and generic access rights, shared by every kind of object.
#define DELETE 0x00010000u
#define READ_CONTROL 0x00020000u
#define WRITE_DAC 0x00040000u
#define WRITE_OWNER 0x00080000u
#define SYNCHRONIZE 0x00100000u
// The sum of DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER; STANDARD_RIGHTS_ALL adds
// SYNCHRONIZE, giving 0x001F0000.
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000u
#define SPECIFIC_RIGHTS_ALL 0x0000FFFFu
#define ACCESS_SYSTEM_SECURITY 0x01000000u
#define MAXIMUM_ALLOWED 0x02000000u
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
// With a 64-bit long the literal is positive; the cast to the 32-bit HRESULT is what makes it
// negative and lets FAILED recognise it.
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Maps 2 to 0x80070002. Zero and values that are already negative pass through unchanged, so
// converting twice does no harm. The argument is evaluated more than once: pass no expression with
// side effects.
#define HRESULT_FROM_WIN32(x) ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x) & 0x0000FFFF) | (7 << 16) | 0x80000000)))
