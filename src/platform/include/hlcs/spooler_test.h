// Test and host interface of the spooler: locating a printer's store file, and the emulated print servers.
#pragma once

#include <stddef.h>

#include "win/types.h"

// The host path of a printer's store file (whether or not it exists) into out; its length,
// or -1 when there is no root or the name cannot be stored. server is NULL for this machine.
HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size);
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
