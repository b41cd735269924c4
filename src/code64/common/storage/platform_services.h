// The platform services the core's file, INI, registry and module code uses.
#pragma once

#include "win/file.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"
