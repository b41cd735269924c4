// Code pages, character conversion and locale information.
#pragma once

#include "win/types.h"
