// System metrics, system colours and their brushes, and the few system parameters asked for.
#include <cstring>
#include <mutex>

#include "gdi/dc/dc.h"

#include "internal/machine.h"
#include "user/user_internal.h"

namespace hlcs::user {
namespace {

struct Metric {
  int index;
  int value;
};
constexpr Metric kMetrics[] = {
#define METRIC(index, value) {index, value},
#include "user/metrics.def"
#undef METRIC
};

constexpr COLORREF kColors[] = {
#define SYSCOLOR(index, r, g, b) RGB(r, g, b),
#include "user/syscolors.def"
#undef SYSCOLOR
};
constexpr int kColorCount = int(sizeof kColors / sizeof kColors[0]);
// The table lists the colours by index with no gap.
constexpr int kColorIndexes[] = {
#define SYSCOLOR(index, r, g, b) index,
#include "user/syscolors.def"
#undef SYSCOLOR
};
constexpr bool IndexesInOrder() {
  for (int i = 0; i < kColorCount; ++i)
    if (kColorIndexes[i] != i) return false;
  return true;
}
static_assert(IndexesInOrder(), "syscolors.def lists every index in order");

// The stock brushes of the system colours, made on first use.
HBRUSH g_brushes[kColorCount];
std::once_flag g_brushesMade;

}  // namespace
}  // namespace hlcs::user

using namespace hlcs::user;

HLCSAPI int WINAPI GetSystemMetrics(int index) {
  if (index == SM_REMOTESESSION) return hlcs::MachineInt("terminal_server") ? 1 : 0;
  for (const Metric& m : kMetrics)
    if (m.index == index) return m.value;
  return 0;
}

HLCSAPI DWORD WINAPI GetSysColor(int index) { return index >= 0 && index < kColorCount ? kColors[index] : 0; }

HLCSAPI HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= kColorCount) return nullptr;
  std::call_once(g_brushesMade, [] {
    for (int i = 0; i < kColorCount; ++i) g_brushes[i] = hlcs::gdi::NewStockBrush(kColors[i]);
  });
  return g_brushes[index];
}

HLCSAPI BOOL WINAPI SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni) {
  if (action == SPI_GETWORKAREA && data) {
    // The screen without the taskbar along its bottom edge.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - 40};
    std::memcpy(data, &r, sizeof r);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
