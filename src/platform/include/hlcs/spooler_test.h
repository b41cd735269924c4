// Test interface of the spooler: locating a printer's store file.
#pragma once

#include <stddef.h>

#include "win/types.h"

// The host path of a printer's store file (whether or not it exists) into out; its length,
// or -1 when there is no root or the name cannot be stored. server is NULL for this machine.
HLCSAPI int HlcsGetPrinterStoreFile(const char* server, const char* printerName, char* out, size_t size);
