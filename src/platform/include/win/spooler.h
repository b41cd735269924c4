// The print spooler: printers, drivers, printer data and forms, persisted in the system root.
#pragma once

#include "win/types.h"
