// Least bodies of set-up steps that other set-up files build, until they land.
#pragma once

#include <cstdint>

#include "win/windows.h"

namespace hlcs::ui {

// ReadInstallState - the per-user install state of the printer (0 current, 1 no or old user copy, 2 and 3 a newer
// shared install); 1 when it could be read.
int ReadInstallState(HANDLE printer, uint16_t* state, const PRINTER_INFO_2W* info2);

}  // namespace hlcs::ui
