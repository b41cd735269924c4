// A module for the module tests: DllMain logs attach and detach, a few exports.
// Built twice: testmod.dll runs its DllMain through HLCS_DLL_ENTRY_POINT and carries
// resources; plainmod.dll (HLCS_TESTMOD_PLAIN) leaves DllMain to LoadLibraryW.
// (Named .cc so that the test program's glob of .cpp files leaves it out.)
#include <cstdio>
#include <cstdlib>

#include "win/windows.h"

namespace {
HMODULE g_self = nullptr;

// Appends "<word> <module handle>" to the file HLCS_TESTMOD_LOG names.
void Log(const char* word, HINSTANCE instance) {
  const char* path = std::getenv("HLCS_TESTMOD_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %p\n", word, static_cast<void*>(instance));
    std::fclose(f);
  }
}
}  // namespace

HLCS_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_self = instance;
    Log("attach", instance);
    const char* fail = std::getenv("HLCS_TESTMOD_FAIL");
    return fail && *fail == '1' ? FALSE : TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) Log("detach", instance);
  return TRUE;
}

HLCS_EXPORT int TestmodAnswer() { return 42; }

// The handle DllMain was given.
HLCS_EXPORT HMODULE TestmodSelf() { return g_self; }

#ifndef HLCS_TESTMOD_PLAIN
HLCS_DLL_ENTRY_POINT(DllMain)
#endif
