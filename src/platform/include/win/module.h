// Module loading over dlopen, with DllMain attach and detach as on Windows.
#pragma once

#include "win/types.h"
