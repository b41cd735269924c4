// Counts of calls to the stores for the test interface.
#include "internal/call_counts.h"

#include <atomic>

#include "hlcs/platform_test.h"

namespace hlcs {
namespace {
constexpr int kCounted = static_cast<int>(CountedCall::Count);
std::atomic<unsigned> g_calls[kCounted];
}  // namespace

void CountCall(CountedCall call) { g_calls[static_cast<int>(call)].fetch_add(1, std::memory_order_relaxed); }

}  // namespace hlcs

HLCSAPI void HlcsGetStoreCalls(HLCS_STORE_CALLS* out, BOOL reset) {
  unsigned c[hlcs::kCounted];
  for (int i = 0; i < hlcs::kCounted; ++i) c[i] = reset ? hlcs::g_calls[i].exchange(0) : hlcs::g_calls[i].load();
  if (out) *out = {c[0], c[1], c[2], c[3], c[4], c[5]};
}
