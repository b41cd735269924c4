// Operating-system version, system folders, environment, user name, profile and shell folders.
#pragma once

#include <cstddef>

#include "win/types.h"

// Result codes of this service.
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_OLD_WIN_VERSION 1150L

// ---------------------------------------------------------------------------
// Version
// ---------------------------------------------------------------------------

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

static_assert(sizeof(OSVERSIONINFOW) == 276, "OSVERSIONINFOW layout");
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "OSVERSIONINFOEXW layout");
static_assert(offsetof(OSVERSIONINFOW, szCSDVersion) == 20, "OSVERSIONINFOW layout");
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276, "OSVERSIONINFOEXW layout");
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280, "OSVERSIONINFOEXW layout");
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282, "OSVERSIONINFOEXW layout");

typedef ULONGLONG DWORDLONG;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_SMALLBUSINESS 0x00000001
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_BACKOFFICE 0x00000004
#define VER_SUITE_COMMUNICATIONS 0x00000008
#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SMALLBUSINESS_RESTRICTED 0x00000020
#define VER_SUITE_EMBEDDEDNT 0x00000040
#define VER_SUITE_DATACENTER 0x00000080
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200
#define VER_SUITE_BLADE 0x00000400

// Members VerifyVersionInfoW compares (dwTypeMask).
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080

// Comparisons (VerSetConditionMask Condition).
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7

#define VER_SET_CONDITION(mask, type, cond) ((mask) = VerSetConditionMask((mask), (type), (cond)))

// GetVersionExW - fills an OSVERSIONINFOW or OSVERSIONINFOEXW (told apart by
// dwOSVersionInfoSize) with the machine's version; any other size fails with
// ERROR_INSUFFICIENT_BUFFER.
HLCSAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info);
HLCSAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// VerifyVersionInfoW - TRUE when the machine meets the requirements; FALSE with
// ERROR_OLD_WIN_VERSION when it does not, ERROR_INVALID_PARAMETER for a bad request.
HLCSAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask);

// ---------------------------------------------------------------------------
// Folders, environment, names
// ---------------------------------------------------------------------------

// The system folders answer their length without the terminator, or the size
// needed with the terminator when the buffer is too small.
HLCSAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
HLCSAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
HLCSAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size);
HLCSAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
HLCSAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size);

HLCSAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// SetEnvironmentVariableW - changes the calling process's environment (a null value removes the variable).
HLCSAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
HLCSAPI DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size);
HLCSAPI DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size);

#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15
HLCSAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
HLCSAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size);
HLCSAPI BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);

// GetUserProfileDirectoryW - the profile folder of the token's user; creates nothing.
HLCSAPI BOOL WINAPI GetUserProfileDirectoryW(HANDLE token, LPWSTR profileDir, LPDWORD size);

// ---------------------------------------------------------------------------
// Shell folders
// ---------------------------------------------------------------------------

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// SHGetFolderPathW - the folder's path into a MAX_PATH buffer: S_OK; E_FAIL when
// the folder does not exist (CSIDL_FLAG_CREATE creates it); E_INVALIDARG for an
// unknown CSIDL.
HLCSAPI HRESULT WINAPI SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);

#ifndef HLCS_GUID_DEFINED
#define HLCS_GUID_DEFINED
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
static_assert(sizeof(GUID) == 16, "GUID layout");
#endif
typedef GUID KNOWNFOLDERID;
#ifdef __cplusplus
typedef const GUID& REFKNOWNFOLDERID;
#else
typedef const GUID* REFKNOWNFOLDERID;
#endif

// Known folders this layer answers.
inline constexpr KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
inline constexpr KNOWNFOLDERID FOLDERID_ProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
inline constexpr KNOWNFOLDERID FOLDERID_Windows = {0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}};
inline constexpr KNOWNFOLDERID FOLDERID_System = {0x1AC14E77, 0x02E7, 0x4E5D, {0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7}};
inline constexpr KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
inline constexpr KNOWNFOLDERID FOLDERID_ProgramFiles = {0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};

#define KF_FLAG_DEFAULT 0x00000000
#define KF_FLAG_DONT_VERIFY 0x00004000
#define KF_FLAG_CREATE 0x00008000

// SHGetKnownFolderPath - the folder's path in memory the caller frees with
// CoTaskMemFree (*path is NULL on failure). S_OK; E_INVALIDARG for an unknown
// folder; HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when the folder does not exist
// (KF_FLAG_CREATE creates it, KF_FLAG_DONT_VERIFY skips the check).
HLCSAPI HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD flags, HANDLE token, PWSTR* path);
HLCSAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
HLCSAPI void WINAPI CoTaskMemFree(LPVOID mem);
