// Counts of calls to the stores, which the test interface reports (HlcsGetStoreCalls).
#pragma once

namespace hlcs {

enum class CountedCall { PrinterOpen, PrinterDataRead, PrinterDataWrite, ProfileRead, ProfileWrite, RegistryOpen, Count };
void CountCall(CountedCall call);

}  // namespace hlcs
