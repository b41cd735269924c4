// The printer-interface side of the spooler: the structures a driver's configuration library receives, and the spooler's calls that reach it.
#pragma once

#include "win/compstui.h"
#include "win/devmode.h"
#include "win/types.h"

// Further modes of the driver's document-properties calls.
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

// DEVICEPROPERTYHEADER.Flags.
#define DPS_NOPERMISSION 0x0001

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48 && offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40,
              "DOCUMENTPROPERTYHEADER layout");

typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24, "DEVICEPROPERTYHEADER layout");

// Capabilities (DeviceCapabilitiesW and the driver's DrvDeviceCapabilities).
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
#define DCTT_BITMAP 0x0000001L
#define DCTT_DOWNLOAD 0x0000002L
#define DCTT_SUBDEV 0x0000004L
#define PRINTRATEUNIT_PPM 1
#define GDI_ERROR 0xFFFFFFFFu

// The entry points of a driver's configuration library, as the spooler finds them by name.
typedef LONG(WINAPI* PFN_DrvDocumentPropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef LONG(WINAPI* PFN_DrvDevicePropertySheets)(PPROPSHEETUI_INFO info, LPARAM lParam);
typedef DWORD(WINAPI* PFN_DrvDeviceCapabilities)(HANDLE printer, LPWSTR deviceName, WORD capability, LPVOID output,
                                                 PDEVMODEW devMode);
typedef BOOL(WINAPI* PFN_DrvConvertDevMode)(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode);
typedef BOOL(WINAPI* PFN_PrinterProperties)(HWND owner, HANDLE printer);
typedef BOOL(WINAPI* PFN_DrvPrinterEvent)(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
typedef BOOL(WINAPI* PFN_DrvUpgradePrinter)(DWORD level, LPBYTE info);

// DrvPrinterEvent events and flags.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvUpgradePrinter level 1.
typedef struct _DRIVER_UPGRADE_INFO_1 {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1, *PDRIVER_UPGRADE_INFO_1;

// The identity a driver's printer-event work runs under: the spooler's own account, and back to the client's.
HLCSAPI HANDLE WINAPI RevertToPrinterSelf(void);
HLCSAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE token);

// Document events (DrvDocumentEvent), sent by the DC API around a printer DC's life.
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_FAILURE (-1)
typedef INT(WINAPI* PFN_DrvDocumentEvent)(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID in, ULONG outSize,
                                          PVOID out);

// The spooler's question before a job goes to the port (DevQueryPrintEx).
typedef struct _DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32,
              "DEVQUERYPRINT_INFO layout");
typedef BOOL(WINAPI* PFN_DevQueryPrintEx)(PDEVQUERYPRINT_INFO info);

// DocumentPropertiesW - the printer driver's DEVMODE for a printer. fMode 0: the size the output
// needs. Without DM_IN_PROMPT the driver merges pdmIn (DM_IN_BUFFER) into its settings and writes
// pdmOut (DM_OUT_BUFFER), without a sheet: DrvDocumentPropertySheets with no PROPSHEETUI_INFO and
// a DOCUMENTPROPERTYHEADER. With DM_IN_PROMPT the document sheet runs through
// CommonPropertySheetUIW. The header's cbOut is the size the driver answers for fMode 0 (what an output
// buffer holds). Answers IDOK, IDCANCEL (a cancelled sheet) or a negative value. A NULL
// printer handle opens deviceName for the call.
HLCSAPI LONG WINAPI DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                        DWORD mode);
// AdvancedDocumentPropertiesW - the sheet on a DEVMODE that is both input and output; the size
// needed when out is NULL, else 1 (OK) or 0 (cancelled).
HLCSAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                PDEVMODEW in);
// PrinterProperties - the printer's device sheet (DrvDevicePropertySheets through
// CommonPropertySheetUIW; a handle without PRINTER_ACCESS_ADMINISTER gives DPS_NOPERMISSION), or
// the library's own PrinterProperties export when it has no sheet function. TRUE when shown.
HLCSAPI BOOL WINAPI PrinterProperties(HWND owner, HANDLE printer);
// DeviceCapabilitiesW - asks the printer's configuration library (DrvDeviceCapabilities); -1
// when the printer, its library or the entry point cannot be had.
HLCSAPI int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                                       const DEVMODEW* devMode);
