// Locale information: user and system locale ids and locale facts.
#pragma once

#include "win/types.h"
