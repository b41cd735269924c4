// Process attach and detach of hlcsui.
#include "win/windows.h"

namespace {
HMODULE g_module = nullptr;
}

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == 1) g_module = instance;  // DLL_PROCESS_ATTACH
  return TRUE;
}
