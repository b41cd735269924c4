// Module resources: strings, bitmaps, raw resources and file version information.
#pragma once

#include "win/gdi.h"
#include "win/types.h"

#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_VERSION MAKEINTRESOURCEW(16)

// Language fall-back of FindResourceW and FindResourceExW: the asked language, then its
// primary language with SUBLANG_NEUTRAL, then LANG_NEUTRAL, then English (US), then any.
// Language 0 and 0x0400 ask for the user's default language, 0x0800 the system's.
// Errors: ERROR_RESOURCE_DATA_NOT_FOUND (the module has no resources),
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_INVALID_HANDLE.
HLCSAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HLCSAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HLCSAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HLCSAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
// The data stays in the module's image: valid until the module is freed, never written.
HLCSAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
HLCSAPI LPVOID WINAPI LockResource(HGLOBAL data);
HLCSAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
HLCSAPI BOOL WINAPI FreeResource(HGLOBAL data);

// String id from the RT_STRING block id/16+1 in the user's language. bufferMax 0: *(LPCWSTR*)buffer
// receives a read-only pointer to the text (not terminated) and the answer is its length.
// Otherwise the text is copied, cut to bufferMax-1 characters, and terminated. 0 when missing.
HLCSAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
// The text in the ANSI code page, cut on a character boundary to bufferMax-1 bytes.
HLCSAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// File version information.
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VS_FFI_FILEFLAGSMASK 0x0000003Fu
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 0x00000001u
#define VFT_DLL 0x00000002u
#define VFT_DRV 0x00000003u

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52 && offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8 &&
                  offsetof(VS_FIXEDFILEINFO, dwFileType) == 36,
              "VS_FIXEDFILEINFO layout");

// The version resource of a module file, found by its Windows path. The file is read, not
// loaded: no code of it runs. Errors: ERROR_FILE_NOT_FOUND (no file),
// ERROR_RESOURCE_DATA_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND (no version resource),
// ERROR_INVALID_DATA (a version block longer than its resource),
// ERROR_INSUFFICIENT_BUFFER (GetFileVersionInfoW copies what fits and fails).
HLCSAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
HLCSAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
// "\\" gives VS_FIXEDFILEINFO, "\\VarFileInfo\\Translation" the language/code-page pairs,
// "\\StringFileInfo\\<lang><cp>\\<key>" a string (length in characters with the terminator).
HLCSAPI BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
// TODO: the ANSI forms GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA.
