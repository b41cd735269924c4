// Files, folders, file times, attributes, searches and read-only file mappings.
#pragma once

#include "win/types.h"
