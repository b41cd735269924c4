// The graphics library's exports besides DllMain: what kind of driver it is, and its hook table.
#include "driver_entry.h"
#include "hooks.h"
#include "win/windows.h"

namespace hlcs::gr {
namespace {

// A hook as the table's untyped entry (through void (*)(), the function type every function type converts to).
template <typename F>
PFN Entry(F* hook) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(hook));
}

// The hook table, in the order of hooks.def.
const DRVFN kHookTable[] = {
#define HOOK(index, hook) {index, Entry(&hook)},
#include "hooks.def"
#undef HOOK
};
static_assert(sizeof kHookTable / sizeof kHookTable[0] == kHookCount, "hlcsgr hands the engine 30 hooks");

}  // namespace
}  // namespace hlcs::gr

// DrvQueryDriverInfo - a user-mode driver: DRVQUERY_USERMODE answers 1 in a 4-byte buffer.
HLCS_EXPORT BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  return hlcs::gr::QueryDriverInfo(dwMode, pBuffer, cbBuf, pcbNeeded);
}

// DrvEnableDriver - the driver version and the hook table for an engine of version 0x30000 or later.
HLCS_EXPORT BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  return hlcs::gr::FillDriverEnableData(iEngineVersion, cj, pded, hlcs::gr::kHookTable, hlcs::gr::kHookCount);
}

HLCS_EXPORT void WINAPI DrvDisableDriver() {}
