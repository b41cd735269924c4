// hlcsexc loaded from the driver folder as an application loads it, for the exc commands.
#pragma once

#include <string>

#include "win/types.h"

// LoadExcLibrary - hlcsexc.dll of the driver folder, for an installed printer; null with the one-line reason
// (no such printer, or why the library did not load).
HMODULE LoadExcLibrary(const char* printer, std::string* why);
