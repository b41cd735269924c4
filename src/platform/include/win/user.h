// Headless user services: message boxes answered by a script.
#pragma once

#include "win/types.h"
