// The registry: HKEY_LOCAL_MACHINE and per-user HKEY_CURRENT_USER, persisted in the system root.
#pragma once

#include "win/types.h"
