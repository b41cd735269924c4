// The whole emulated Win32 surface: include this where a Windows source would include <windows.h>.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#include "win/devmode.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/nls.h"
#include "win/locale.h"
#include "win/sync.h"
#include "win/sysinfo.h"
#include "win/security.h"
#include "win/registry.h"
#include "win/module.h"
#include "win/resource.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/spooler.h"
