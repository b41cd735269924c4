// Interface of a user-code provider: a library, registered in the registry, that gives the user's
// accounting code for a print job.
#pragma once

#include "win/types.h"

// Where the provider is registered: HKEY_LOCAL_MACHINE, this key, this REG_SZ value (the library's full path).
inline constexpr char16_t kUserCodeProviderKey[] = u"Software\\TALVO\\talucode\\Providers";
inline constexpr char16_t kUserCodeProviderValue[] = u"ProviderDLL";
// The stand-in's file name in the system directory.
inline constexpr char16_t kUserCodeProviderFile[] = u"TALUCODE.DLL";

inline constexpr char kTUCOpenUCDataExport[] = "TUCOpenUCDataA";
inline constexpr char kTUCCloseUCDataExport[] = "TUCCloseUCDataA";
inline constexpr char kTUCGetClientUserCodeExport[] = "TUCGetClientUserCodeA";

// Results: 0 success; kUserCodeNone: the provider answers but has no code for the user; anything else an error.
inline constexpr DWORD kUserCodeNone = 232;  // ERROR_NO_DATA
// The version a caller opens the provider with.
inline constexpr DWORD kUserCodeProviderVersion = 1;

typedef ULONG_PTR TUC_HANDLE;

// TUCOpenUCDataA (server or null, version, reserved, &handle) - a provider handle.
typedef DWORD(WINAPI* PFN_TUCOpenUCDataA)(LPCSTR server, DWORD version, LPVOID reserved, TUC_HANDLE* handle);
// TUCCloseUCDataA (handle, reserved).
typedef DWORD(WINAPI* PFN_TUCCloseUCDataA)(TUC_HANDLE handle, DWORD reserved);
// TUCGetClientUserCodeA (handle, client or null, user or null, reserved, code, &length) - the code as ANSI text
// ended by a zero into code (*length bytes); *length then the text's bytes without the zero.
typedef DWORD(WINAPI* PFN_TUCGetClientUserCodeA)(TUC_HANDLE handle, LPCSTR client, LPCSTR user, DWORD reserved,
                                                 LPSTR code, LPDWORD length);
