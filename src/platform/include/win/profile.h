// INI profile functions over files in the system root.
#pragma once

#include "win/types.h"
