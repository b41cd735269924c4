// The print spooler: printers, drivers, printer data and forms, persisted in the system root.
#pragma once

#include "win/devmode.h"
#include "win/registry.h"  // value types of printer data
#include "win/types.h"

// Result codes of the spooler beyond the base set.
#define ERROR_UNKNOWN_PORT 1796L

// Server, printer and job rights take distinct bits of one space, 0x01 to 0x40, so a specific bit
// shows which kind of object a mask is meant for.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define JOB_ACCESS_ADMINISTER 0x00000010
#define JOB_ACCESS_READ 0x00000020
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
// The standard rights 0x000F0000 plus ADMINISTER 0x4 and USE 0x8. PRINTER_ACCESS_MANAGE_LIMITED
// (0x40) is not part of it, so a test for that bit fails on this mask.
#define PRINTER_ALL_ACCESS 0x000F000C
// READ_CONTROL (0x00020000) plus PRINTER_ACCESS_USE (0x8). The read, write and execute masks are
// equal, so a mask alone cannot tell which of the three was asked for.
#define PRINTER_READ 0x00020008
#define PRINTER_WRITE 0x00020008
#define PRINTER_EXECUTE 0x00020008
#define SERVER_ALL_ACCESS 0x000F0003
#define SERVER_READ 0x00020002
// Unlike the printer masks, write differs from read here: it adds SERVER_ACCESS_ADMINISTER, so
// 0x00020002 becomes 0x00020003.
#define SERVER_WRITE 0x00020003
#define SERVER_EXECUTE 0x00020002

// PRINTER_INFO_2W.Attributes.
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

// PRINTER_INFO_2W.Status bits.
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000

// EnumPrintersW flags and PRINTER_INFO_1W.Flags.
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
// Same bit as PRINTER_ENUM_CONNECTIONS; a switch with a case for both would not compile.
#define PRINTER_ENUM_FAVORITE 0x00000004
#define PRINTER_ENUM_NAME 0x00000008
#define PRINTER_ENUM_REMOTE 0x00000010
#define PRINTER_ENUM_SHARED 0x00000020
#define PRINTER_ENUM_NETWORK 0x00000040
#define PRINTER_ENUM_EXPAND 0x00004000
#define PRINTER_ENUM_CONTAINER 0x00008000
#define PRINTER_ENUM_ICON8 0x00800000

// SetPrinterW commands (level 0) and PRINTER_INFO_7W actions.
#define PRINTER_CONTROL_PAUSE 1
// The control commands are plain numbers, not bits: PURGE (3) equals PAUSE | RESUME, so compare
// with == rather than &.
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4
// The DSPRINT actions, unlike the control commands above, are single bits.
#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008
#define DSPRINT_PENDING 0x80000000

// PRINTER_INFO_2W.Status bits kept by the spooler.
#define PRINTER_STATUS_PAUSED 0x00000001

// AddPrinterDriverExW flags.
#define APD_STRICT_UPGRADE 0x00000001
#define APD_STRICT_DOWNGRADE 0x00000002
#define APD_COPY_ALL_FILES 0x00000004
#define APD_COPY_NEW_FILES 0x00000008
// A separate bit that is combined with one of the four copy modes above; those modes are
// alternatives to each other.
#define APD_COPY_FROM_DIRECTORY 0x00000010

// FORM_INFO_1W.Flags.
#define FORM_USER 0x00000000
// FORM_USER is 0, so testing it with & always gives 0; a user form is recognised by equality or by
// the absence of the other bits.
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

// The key the plain printer-data functions use.
#define SPLDS_DRIVER_KEY u"DsDriver"
#define SPLDS_SPOOLER_KEY u"DsSpooler"
#define SPLDS_USER_KEY u"DsUser"

typedef HANDLE* LPHANDLE;

// What the caller asks for when opening a printer. DesiredAccess takes the PRINTER_ or SERVER_
// masks above, depending on what the name opens.
typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;
// Two 8-byte pointers and a 4-byte mask make 20 bytes, padded to 24. The layout checks here assume
// 64-bit pointers, so a 32-bit build stops at them.
static_assert(sizeof(PRINTER_DEFAULTSW) == 24, "PRINTER_DEFAULTSW layout");
static_assert(offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16, "PRINTER_DEFAULTSW layout");

// Flags takes 4 bytes and 4 bytes of padding follow, which puts pDescription at 8. Flags uses the
// PRINTER_ENUM_ bits.
typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == 32, "PRINTER_INFO_1W layout");
static_assert(offsetof(PRINTER_INFO_1W, pDescription) == 8, "PRINTER_INFO_1W layout");

// Thirteen pointers fill bytes 0 to 103 and eight DWORDs bytes 104 to 135, so there is no padding.
// Inserting or reordering a field moves the offsets that callers were built against.
typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  // Declared PVOID, which is the same type as PSECURITY_DESCRIPTOR, so this header need not
  // include win/security.h.
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  // StartTime and UntilTime are minutes after midnight UTC: 08:30 is 510.
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == 136, "PRINTER_INFO_2W layout");
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56, "PRINTER_INFO_2W layout");
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104, "PRINTER_INFO_2W layout");
static_assert(offsetof(PRINTER_INFO_2W, cJobs) == 128, "PRINTER_INFO_2W layout");

// The printer name comes before the server name, the reverse of PRINTER_INFO_2W. Both are LPWSTR,
// so swapping them compiles without complaint.
typedef struct _PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;
static_assert(sizeof(PRINTER_INFO_4W) == 24, "PRINTER_INFO_4W layout");
static_assert(offsetof(PRINTER_INFO_4W, Attributes) == 16, "PRINTER_INFO_4W layout");

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == 32, "PRINTER_INFO_5W layout");
static_assert(offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == 24, "PRINTER_INFO_5W layout");

typedef struct _PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
} PRINTER_INFO_7W, *PPRINTER_INFO_7W, *LPPRINTER_INFO_7W;
static_assert(sizeof(PRINTER_INFO_7W) == 16, "PRINTER_INFO_7W layout");

// Level 8 carries the printer's global default DEVMODE and level 9 the current user's. The two
// structures are laid out alike, so only the Level argument tells them apart.
typedef struct _PRINTER_INFO_8W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;
typedef struct _PRINTER_INFO_9W {
  LPDEVMODEW pDevMode;
} PRINTER_INFO_9W, *PPRINTER_INFO_9W, *LPPRINTER_INFO_9W;
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8, "PRINTER_INFO_8W/9W layout");

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 48, "DRIVER_INFO_2W layout");
static_assert(offsetof(DRIVER_INFO_2W, pName) == 8, "DRIVER_INFO_2W layout");

// Begins with the same six fields as DRIVER_INFO_2W. pHelpFile sits at 48, exactly the size of the
// level 2 structure, so code reading the common fields can treat both alike.
typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  // A list of strings, each ending in a NUL, with one more NUL after the last: "a.dll\0b.dll\0\0".
  // Copying it as an ordinary string keeps only the first name.
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 80, "DRIVER_INFO_3W layout");
static_assert(offsetof(DRIVER_INFO_3W, pHelpFile) == 48, "DRIVER_INFO_3W layout");
static_assert(offsetof(DRIVER_INFO_3W, pDefaultDataType) == 72, "DRIVER_INFO_3W layout");

typedef struct _FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  // In thousandths of a millimetre, as is ImageableArea: an A4 sheet is 210000 by 297000.
  SIZEL Size;
  RECTL ImageableArea;
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;
static_assert(sizeof(FORM_INFO_1W) == 40, "FORM_INFO_1W layout");
static_assert(offsetof(FORM_INFO_1W, Size) == 16, "FORM_INFO_1W layout");
static_assert(offsetof(FORM_INFO_1W, ImageableArea) == 24, "FORM_INFO_1W layout");

typedef struct _PRINTER_ENUM_VALUESW {
  LPWSTR pValueName;
  // Counted in bytes with the terminator, not in characters: the name "Ab" gives 6.
  DWORD cbValueName;
  DWORD dwType;
  LPBYTE pData;
  DWORD cbData;
} PRINTER_ENUM_VALUESW, *PPRINTER_ENUM_VALUESW, *LPPRINTER_ENUM_VALUESW;
static_assert(sizeof(PRINTER_ENUM_VALUESW) == 32, "PRINTER_ENUM_VALUESW layout");
static_assert(offsetof(PRINTER_ENUM_VALUESW, pData) == 16, "PRINTER_ENUM_VALUESW layout");

// Printers.
HLCSAPI BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
HLCSAPI BOOL WINAPI ClosePrinter(HANDLE hPrinter);
// pPrinter is untyped, so the compiler cannot check that the buffer matches Level. cbBuf must
// cover the strings the structure points to as well, so sizeof the structure is normally too
// small.
HLCSAPI BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Takes no buffer size, so Level alone decides how many bytes are read from pPrinter.
HLCSAPI BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
HLCSAPI BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned);
// Answers a printer handle, NULL on failure; it is closed with ClosePrinter, not CloseHandle.
HLCSAPI HANDLE WINAPI AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
HLCSAPI BOOL WINAPI DeletePrinter(HANDLE hPrinter);
// Connections of the current user to printers of the emulated print servers ("\\server\printer").
HLCSAPI BOOL WINAPI AddPrinterConnectionW(LPWSTR pName);
HLCSAPI BOOL WINAPI DeletePrinterConnectionW(LPWSTR pName);

// Drivers.
HLCSAPI BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                      DWORD cbBuf, LPDWORD pcbNeeded);
HLCSAPI BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
HLCSAPI BOOL WINAPI AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
HLCSAPI BOOL WINAPI AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags);
// Removes a driver of this machine that no printer (of the machine or of one of its print servers) uses; its files
// stay.
HLCSAPI BOOL WINAPI DeletePrinterDriverW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName);

// Printer data. The plain forms work on the key "PrinterDriverData".
HLCSAPI DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                     LPDWORD pcbNeeded);
// The printer-data functions answer the result code itself. Success is 0, so testing the result as
// a BOOL reads it backwards.
HLCSAPI DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
HLCSAPI DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
HLCSAPI DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                       LPBYTE pData, DWORD cbData);
// Reads one value per call, by an index from 0. Deleting values while counting upward can skip
// some, because later ones may move down.
HLCSAPI DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                      LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                      LPDWORD pcbData);
// Fetches the values of one key together as PRINTER_ENUM_VALUESW records; pnEnumValues gives the
// record count, since the byte size also includes names and data.
HLCSAPI DWORD WINAPI EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                                        LPDWORD pcbEnumValues, LPDWORD pnEnumValues);
HLCSAPI DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
HLCSAPI DWORD WINAPI DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);

// Forms.
HLCSAPI BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                               LPDWORD pcReturned);
HLCSAPI BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                             LPDWORD pcbNeeded);
HLCSAPI BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
HLCSAPI BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);
// pFormName picks the form to change, while pForm carries the new contents.
HLCSAPI BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm);

#include "win/spooler_jobs.h"
