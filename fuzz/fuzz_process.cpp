// Set-up every fuzz process shares, done before libFuzzer starts.
#include "hlcs/module_test.h"

namespace {

// libFuzzer keeps pointers into the coverage counters of every instrumented module the process has loaded, so a
// module the driver frees must stay mapped.
const bool g_modulesKept = (HlcsKeepModulesMapped(TRUE), true);

}  // namespace
