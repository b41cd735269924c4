// Test and host interface of the spooler: the names and ports it takes, locating a printer's store file, and the
// emulated print servers.
#pragma once

#include <stddef.h>

#include "win/types.h"

// The longest printer name the spooler takes, in UTF-16 units.
#define HLCS_MAX_PRINTER_NAME 220

// Why the spooler takes no printer of a name.
typedef enum HLCS_PRINTER_NAME_FAULT {
  HLCS_PRINTER_NAME_OK = 0,
  HLCS_PRINTER_NAME_EMPTY,
  HLCS_PRINTER_NAME_TOO_LONG,     // more than HLCS_MAX_PRINTER_NAME units
  HLCS_PRINTER_NAME_SEPARATOR,    // a backslash or a comma
  HLCS_PRINTER_NAME_BREAKS_LINE,  // a character of HlcsNameBreaksLine
  HLCS_PRINTER_NAME_BLANK,        // only blanks
  HLCS_PRINTER_NAME_RESERVED,     // a device name the system reserves (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-COM9,
                                  // LPT0-LPT9, COM or LPT with a superscript 1-3), case ignored, alone or before an
                                  // extension ("con.txt")
} HLCS_PRINTER_NAME_FAULT;

// HlcsPrinterNameFault - why the spooler takes no printer of the name (its first `length` units, or up to its NUL when
// that comes first), or HLCS_PRINTER_NAME_OK.
HLCSAPI HLCS_PRINTER_NAME_FAULT HlcsPrinterNameFault(LPCWSTR name, size_t length);
// Why the spooler writes no job to a port, or takes no port for a printer (HlcsPortFault).
typedef enum HLCS_PORT_FAULT {
  HLCS_PORT_OK = 0,
  HLCS_PORT_NO_FILE,          // no path of the machine or of the host (a device name such as "LPT1:"): no job reaches it
  HLCS_PORT_NO_FOLDER,        // its folder is not there
  HLCS_PORT_FOLDER,           // it is a folder
  HLCS_PORT_SYSTEM_FOLDER,    // a file in the machine's Windows folder (its system, spool and driver folders)
  HLCS_PORT_SETTINGS_FOLDER,  // a file in the driver's settings folder (the settings INIs)
  HLCS_PORT_MACHINE_STORE,    // a file among the machine's own files beside its drives (registry, spooler store, servers)
  HLCS_PORT_HOST_SYSTEM,      // a file in a system folder of the host
  HLCS_PORT_USER_FOLDER,      // a file in a folder of a user's profile that the driver or its libraries keep
  HLCS_PORT_FILE_STORE,       // the file in which the machine's file system keeps a folder's attributes
  HLCS_PORT_UNCHECKED,        // it could not be checked (no memory)
  HLCS_PORT_LINK_LOOP,        // its folder's path goes round a loop of symbolic links
} HLCS_PORT_FAULT;

// HlcsPortFault - why a job could not be written to a port as things stand (a Windows path of the machine, or an
// absolute host path), resolved as a job resolves it: its folders and links followed. A device or a pipe is taken
// wherever it is; a file, there or not, may not be in a place whose files the machine, its spooler or the driver keeps
// (the spooler's port_places.def), nor be a folder. HLCS_PORT_OK when a job may go there. For the faults of a place,
// place (when given) receives that place as the machine names it (a Windows folder, the root, a host folder) in UTF-8,
// cut to size bytes with its NUL; otherwise an empty text.
HLCSAPI HLCS_PORT_FAULT HlcsPortFault(LPCWSTR port, char* place, size_t size);
// HlcsLastDeliveryError - the error with which the calling thread's last job failed as the spooler delivered it to
// its port at its end (ERROR_SUCCESS when it was delivered, or failed before its delivery, or none ended); *fault
// (when given) the port check's fault when the check refused the port then, else HLCS_PORT_OK, with its place as
// HlcsPortFault gives it. What the spooler found at that moment, which a check made later may no longer find.
HLCSAPI DWORD HlcsLastDeliveryError(HLCS_PORT_FAULT* fault, char* place, size_t size);

// HlcsNameBreaksLine - a character that cannot stand in a name shown one a line: the C0 and C1 controls, DEL, the
// line and paragraph separators, and the bidirectional controls (the marks, embeddings, overrides and isolates).
HLCSAPI BOOL HlcsNameBreaksLine(DWORD codePoint);

// The host path of a printer's store file (whether or not it exists) into out; its length,
// or -1 when there is no root or the name cannot be stored. server is NULL for this machine.
HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size);
// HlcsSetRenameHook - a test's hook (NULL: none) that a printer rename calls between saving the printer's file under
// its new name and removing the file of its old one, so that a test can end the process there as a kill would.
HLCSAPI void HlcsSetRenameHook(void (*hook)(void));
// The host path of a driver's store file (whether or not it exists) into out; its length, or -1 when there is no
// root or the name cannot be stored.
HLCSAPI int HlcsGetDriverStoreFile(const char* driverName, char* out, size_t size);

// HlcsAddPrintServer - makes an emulated print server (1 to 15 characters, no backslash, slash or comma) that
// printers can be added on, with its own file tree (its C: drive and Windows folders, hlcs/server_tree.h):
// ERROR_SUCCESS, ERROR_ALREADY_EXISTS, ERROR_INVALID_NAME, ERROR_ACCESS_DENIED (the machine's user is no
// administrator), or the store's error.
HLCSAPI DWORD HlcsAddPrintServer(const char* server);
// HlcsPrintServerExists - the emulated print server was made (or has printers).
HLCSAPI BOOL HlcsPrintServerExists(const char* server);
// HlcsEnumPrintServers - the names of the emulated print servers (ASCII letters in lower case, as names compare without
// regard to case), in UTF-8, each ended by a NUL and the list by one more, into out (NULL with size 0 only measures).
// The bytes the whole list takes; -1 when there is no root or the servers cannot be read. A list that does not fit
// leaves out unchanged.
HLCSAPI int HlcsEnumPrintServers(char* out, size_t size);
