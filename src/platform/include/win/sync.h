// Named mutexes shared across processes, waits and critical sections.
#pragma once

#include "win/types.h"
