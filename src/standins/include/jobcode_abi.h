// Interface of the job-code library: a store of job credentials per printer and user, reached
// through operation tables obtained by interface version.
#pragma once

#include <cstddef>

#include "win/types.h"

// The library file, loaded from the printer driver's directory, and its two entry points.
inline constexpr char16_t kJobCodeLibraryFile[] = u"TALJC64.DLL";
inline constexpr char kJCGetInterfaceExport[] = "JCGetInterface";
inline constexpr char kJCDisposeInterfaceExport[] = "JCDisposeInterface";

// Interface versions. Each version names one operation table.
inline constexpr WORD kJobCodeInterfaceOps = 517;      // JobCodeOps
inline constexpr WORD kJobCodeInterfaceContext = 642;  // JobCodeContextOps

// Results. Every operation answers 0 on success, one of these, or another Win32 error code.
inline constexpr DWORD kJobCodeOk = 0;
inline constexpr DWORD kJobCodeMoreData = 0x20000001;        // buffer too small; needed size reported
inline constexpr DWORD kJobCodeNoValue = ERROR_INVALID_DATA;  // the item holds no value (13)
inline constexpr DWORD kJobCodeNotKeyed = 5023;              // a context that needs parameters has none (ERROR_INVALID_STATE)

// Kinds of item value.
inline constexpr DWORD kJobCodeKindText = 1;   // UTF-16 text ended by a zero character
inline constexpr DWORD kJobCodeKindDword = 4;  // one 32-bit value

// Items: the credential kinds, and three items the driver only writes.
enum JobCodeItem : DWORD {
  kJobCodeItemUserCode = 1,
  kJobCodeItemOwnerName = 2,
  kJobCodeItemJobPassword = 3,
  kJobCodeItemUserId = 4,
  kJobCodeItemDocumentName = 5,
  kJobCodeItemFaxNumber = 6,
  kJobCodeItemFaxLine = 7,          // a number, exchanged as decimal text
  kJobCodeItemStoredPassword = 8,
  kJobCodeItemAuthUserName = 9,
  kJobCodeItemAuthPassword = 10,
  kJobCodeItemAuthNetworkKey = 11,
  kJobCodeItemDriverName = 256,     // text
  kJobCodeItemDriverVersion = 257,  // text
  kJobCodeItemLanguageId = 258,     // kJobCodeKindDword: sub-language << 10 | primary language
};

// JobCodeGetItemInfo flags.
inline constexpr DWORD kJobCodeItemHasValue = 0x1;

// Attributes of an open handle (JobCodeGetAttribute), and the bits of attribute 9.
inline constexpr DWORD kJobCodeAttributeItemLocks = 9;
inline constexpr DWORD kJobCodeLockAuthUserName = 0x100;  // the authentication items may not be written

// Access-mode bits of a handle (JobCodeSetAccessMode sets the first argument's bits, then clears
// the second's). Attributes are read only with kJobCodeAccessAttributes set.
inline constexpr DWORD kJobCodeAccessAuthentication = 0x1;
inline constexpr DWORD kJobCodeAccessAttributes = 0x2;

// The language record of JobCodeSetLanguage.
struct JobCodeLanguageRecord {
  DWORD size;  // 8
  WORD primaryLanguage;
  WORD subLanguage;
};
static_assert(sizeof(JobCodeLanguageRecord) == 8, "JobCodeLanguageRecord layout");

// An open store of one printer for the calling user.
typedef ULONG_PTR JOBCODE_HANDLE;

// Operations of interface version 517 (JobCodeOps), slot by slot.
//   JobCodeOpen          the store of the printer (UTF-16 name; a connection by its full name)
//   JobCodeClose         the handle
//   JobCodeGetItem       an item's value into buffer; with no buffer or a short one the answer is
//                        kJobCodeMoreData and *needed the size in bytes (text: with its zero);
//                        an item without value answers kJobCodeNoValue with *needed 0
//   JobCodeSetItem       an item's value (text up to its zero or size; empty text removes it)
//   JobCodeNotify        passes a notification code (the callers pass item numbers)
//   JobCodeSetLanguage   tells the store the user's language for an item
//   JobCodeSetAccessMode sets the bits of setBits, then clears the bits of clearBits
//   JobCodeGetAttribute  an attribute of the handle: count 1 value of kind kJobCodeKindDword
//   JobCodeGetItemInfo   kJobCodeItemHasValue when the item holds a value
typedef DWORD(WINAPI* PFN_JobCodeOpen)(LPCWSTR printerName, JOBCODE_HANDLE* handle);
typedef DWORD(WINAPI* PFN_JobCodeClose)(JOBCODE_HANDLE handle);
typedef DWORD(WINAPI* PFN_JobCodeGetItem)(JOBCODE_HANDLE handle, DWORD item, DWORD kind, LPVOID buffer,
                                          DWORD bufferSize, LPDWORD needed);
typedef DWORD(WINAPI* PFN_JobCodeSetItem)(JOBCODE_HANDLE handle, DWORD item, DWORD kind, LPCVOID buffer,
                                          DWORD bufferSize);
typedef DWORD(WINAPI* PFN_JobCodeNotify)(JOBCODE_HANDLE handle, DWORD code);
typedef DWORD(WINAPI* PFN_JobCodeSetLanguage)(JOBCODE_HANDLE handle, DWORD item, const JobCodeLanguageRecord* record);
typedef DWORD(WINAPI* PFN_JobCodeSetAccessMode)(JOBCODE_HANDLE handle, DWORD setBits, DWORD clearBits);
typedef DWORD(WINAPI* PFN_JobCodeGetAttribute)(JOBCODE_HANDLE handle, DWORD attribute, DWORD count, DWORD kind,
                                               LPVOID buffer, DWORD bufferSize, LPDWORD needed);
typedef DWORD(WINAPI* PFN_JobCodeGetItemInfo)(JOBCODE_HANDLE handle, DWORD item, LPDWORD flags);

struct JobCodeOps {
  PFN_JobCodeOpen JobCodeOpen;                    // 0
  PFN_JobCodeClose JobCodeClose;                  // 1
  PFN_JobCodeGetItem JobCodeGetItem;              // 2
  PFN_JobCodeSetItem JobCodeSetItem;              // 3
  PFN_JobCodeNotify JobCodeNotify;                // 4
  PFN_JobCodeSetLanguage JobCodeSetLanguage;      // 5
  PFN_JobCodeSetAccessMode JobCodeSetAccessMode;  // 6
  PFN_JobCodeGetAttribute JobCodeGetAttribute;    // 7
  PFN_JobCodeGetItemInfo JobCodeGetItemInfo;      // 8
};
static_assert(sizeof(JobCodeOps) == 9 * sizeof(void*), "JobCodeOps layout");
static_assert(offsetof(JobCodeOps, JobCodeGetItem) == 2 * sizeof(void*), "JobCodeOps slot 2");
static_assert(offsetof(JobCodeOps, JobCodeSetAccessMode) == 6 * sizeof(void*), "JobCodeOps slot 6");
static_assert(offsetof(JobCodeOps, JobCodeGetItemInfo) == 8 * sizeof(void*), "JobCodeOps slot 8");

// JCGetInterface - the operation table of an interface version into *table (the table of that
// version's type); 0 on success, else an error code and *table null. Each table obtained is
// given back with JCDisposeInterface (0, or ERROR_INVALID_PARAMETER for a table it did not give).
typedef DWORD(WINAPI* PFN_JCGetInterface)(WORD version, const void** table);
typedef DWORD(WINAPI* PFN_JCDisposeInterface)(const void* table);

// Context types of JobCodeContextOps: how a context transforms its input.
enum JobCodeContextType : DWORD {
  kJobCodeContextText = 1,       // bytes to printable text
  kJobCodeContextSecure = 2,     // keyed by the user name and network key (parameter code 256)
  kJobCodeContextParameters = 3, // keyed by a parameter block (parameter code 257)
  kJobCodeContextPlain = 4,      // without parameters
};
// Parameter codes of JobCodeSetParameters.
inline constexpr DWORD kJobCodeParameterUserKey = 256;  // JobCodeUserKeyParameters
inline constexpr DWORD kJobCodeParameterBlock = 257;    // a block of bytes

// The parameters of code 256: the authentication user name and network key (UTF-16, ended by a zero).
struct JobCodeUserKeyParameters {
  LPCWSTR userName;
  LPCWSTR networkKey;
};
static_assert(sizeof(JobCodeUserKeyParameters) == 16, "JobCodeUserKeyParameters layout");

// A transform context of one type.
typedef ULONG_PTR JOBCODE_CONTEXT;

// Operations of interface version 642 (JobCodeContextOps), slot by slot.
//   JobCodeCreateContext  a context of a type
//   JobCodeReleaseContext the context
//   JobCodeSetParameters  the context's parameters (code, data and its length)
//   JobCodeTransform      the input's transform into output; with no output or a short one the answer
//                         is kJobCodeMoreData and *length the size needed (no zero is added)
typedef DWORD(WINAPI* PFN_JobCodeCreateContext)(DWORD type, JOBCODE_CONTEXT* context);
typedef DWORD(WINAPI* PFN_JobCodeReleaseContext)(JOBCODE_CONTEXT context);
typedef DWORD(WINAPI* PFN_JobCodeSetParameters)(JOBCODE_CONTEXT context, DWORD code, LPCVOID data, DWORD length);
typedef DWORD(WINAPI* PFN_JobCodeTransform)(JOBCODE_CONTEXT context, LPCVOID input, DWORD inputLength, LPVOID output,
                                            DWORD outputSize, LPDWORD length);

struct JobCodeContextOps {
  PFN_JobCodeCreateContext JobCodeCreateContext;    // 0
  PFN_JobCodeReleaseContext JobCodeReleaseContext;  // 1
  PFN_JobCodeSetParameters JobCodeSetParameters;    // 2
  PFN_JobCodeTransform JobCodeTransform;            // 3
};
static_assert(sizeof(JobCodeContextOps) == 4 * sizeof(void*), "JobCodeContextOps layout");
static_assert(offsetof(JobCodeContextOps, JobCodeTransform) == 3 * sizeof(void*), "JobCodeContextOps slot 3");
