// Operating-system version, system folders, environment, user name, profile and shell folders.
#pragma once

#include "win/types.h"
