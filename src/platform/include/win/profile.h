// INI profile functions over files in the system root.
#pragma once

#include "win/types.h"

// A file name without a path is taken from the Windows folder (C:\Windows); NULL names win.ini.
// Every call reads the file as it is on disk and every write goes to disk at once, under a
// lock on the file, so other processes see it and concurrent writers lose nothing.
// Files are in the machine's ANSI code page unless they start with a UTF-16 byte-order mark;
// a write keeps the file's encoding and leaves every line it does not change byte for byte.
HLCSAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
HLCSAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
HLCSAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                               LPCWSTR lpFileName);
HLCSAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// A NULL key deletes the section, a NULL value deletes the key; all NULL flushes (nothing is cached).
// Section, key and value may not contain line breaks (ERROR_INVALID_PARAMETER).
HLCSAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                               LPCWSTR lpFileName);
// lpString is a list of "key=value" strings ended by an empty one; NULL deletes the section.
HLCSAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
