// Module resources: strings, bitmaps, raw resources and file version information.
#pragma once

#include "win/types.h"
