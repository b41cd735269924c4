// The platform services the core's file, INI, registry and module code is written against.
#pragma once

#include "win/file.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"

// TODO: drop these switches (and the fallbacks behind them) once the file, INI profile,
// registry and module-loading services are on main.
#if defined(INVALID_FILE_ATTRIBUTES)
#define HLCS_CORE_HAVE_FILES 1
#else
#define HLCS_CORE_HAVE_FILES 0
#endif
#if defined(HKEY_LOCAL_MACHINE)
#define HLCS_CORE_HAVE_REGISTRY 1
#else
#define HLCS_CORE_HAVE_REGISTRY 0
#endif
#if defined(DLL_PROCESS_ATTACH)
#define HLCS_CORE_HAVE_MODULES 1
#else
#define HLCS_CORE_HAVE_MODULES 0
#endif
