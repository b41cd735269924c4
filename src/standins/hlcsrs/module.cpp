// The resource library stand-in: a module that only carries its resources; attach always succeeds.
#include "win/module.h"
#include "win/windows.h"

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

HLCS_DLL_ENTRY_POINT(DllMain)
