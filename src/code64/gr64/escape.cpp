// The escapes of the graphics library: the standard ones and the private ones of the driver's own programs.
#include "hooks.h"
#include "pdev.h"

namespace hlcs::gr {

ULONG DrvEscape(SURFOBJ* pso, ULONG, ULONG, PVOID, ULONG, PVOID) {
  CheckedPdev(pso);
  return 0;  // TODO: the standard and private escapes come with the escapes work; until then none is supported.
}

}  // namespace hlcs::gr
