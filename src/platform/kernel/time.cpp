// The clock: tick counter, local and system time, Sleep. Tests may fix the tick count and the local time.
#include <time.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "hlcs/platform_test.h"
#include "internal/machine.h"
#include "win/kernel.h"

namespace {

std::atomic<bool> g_tickFixed{false};
std::atomic<DWORD> g_tickValue{0};
std::mutex g_timeLock;
bool g_localFixed = false;
SYSTEMTIME g_localTime{};

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kEpochDelta = 116444736000000000ull;

// The largest time a FILETIME can say (FileTimeToSystemTime takes no larger one).
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFull;
constexpr long long kTicksPerSecond = 10000000;

// Saturate - a time in 100 ns intervals from 1601, held within what a FILETIME can say.
ULONGLONG Saturate(__int128 t) {
  return t < 0 ? 0 : t > static_cast<__int128>(kMaxFileTime) ? kMaxFileTime : static_cast<ULONGLONG>(t);
}

// NowFileTime - the host's clock moved by the machine's clock offset (which may be anything a
// machine file holds), saturated rather than wrapped.
ULONGLONG NowFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  __int128 t = static_cast<__int128>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100 + kEpochDelta +
               static_cast<__int128>(hlcs::MachineInt("clock.offset_ms")) * 10000;
  return Saturate(t);
}

void ToSystemTime(ULONGLONG ft, SYSTEMTIME* st) {
  ULONGLONG ms = ft / 10000;
  // Signed seconds from 1970, so that times before 1970 convert too.
  time_t secs = static_cast<time_t>(static_cast<long long>(ft / 10000000ull) - 11644473600ll);
  struct tm tmv {};
  if (!gmtime_r(&secs, &tmv)) tmv = tm{};
  st->wYear = static_cast<WORD>(tmv.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tmv.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tmv.tm_wday);
  st->wDay = static_cast<WORD>(tmv.tm_mday);
  st->wHour = static_cast<WORD>(tmv.tm_hour);
  st->wMinute = static_cast<WORD>(tmv.tm_min);
  st->wSecond = static_cast<WORD>(tmv.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ms % 1000);
}

// MachineLocalTime - the local time the machine value "clock.local" holds every process of the root at
// ("YYYY-MM-DD hh:mm:ss"); false when it holds none, or none that is a time.
bool MachineLocalTime(SYSTEMTIME* out) {
  const std::string text = hlcs::MachineString("clock.local");
  if (text.empty()) return false;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char end = 0;
  if (sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &end) != 6)
    return false;
  SYSTEMTIME st{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day), static_cast<WORD>(hour),
                static_cast<WORD>(minute), static_cast<WORD>(second), 0};
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  return FileTimeToSystemTime(&ft, out) != FALSE;  // with its day of the week
}

}  // namespace

HLCSAPI void HlcsSetTickCount(DWORD ticks) {
  g_tickValue = ticks;
  g_tickFixed = true;
}
HLCSAPI void HlcsReleaseTickCount(void) { g_tickFixed = false; }
HLCSAPI BOOL HlcsTickCountHeld(void) { return g_tickFixed ? TRUE : FALSE; }

HLCSAPI void HlcsSetLocalTime(const SYSTEMTIME* st) {
  std::lock_guard<std::mutex> hold(g_timeLock);
  g_localFixed = st != nullptr;
  if (st) g_localTime = *st;
}

HLCSAPI ULONGLONG WINAPI GetTickCount64(void) {
  if (g_tickFixed) return g_tickValue.load();
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000ull + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

HLCSAPI DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(GetTickCount64()); }

HLCSAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME out) {
  if (!out) return;
  ULONGLONG ft = NowFileTime();
  out->dwLowDateTime = static_cast<DWORD>(ft);
  out->dwHighDateTime = static_cast<DWORD>(ft >> 32);
}

HLCSAPI void WINAPI GetSystemTime(LPSYSTEMTIME out) {
  if (out) ToSystemTime(NowFileTime(), out);
}

HLCSAPI void WINAPI GetLocalTime(LPSYSTEMTIME out) {
  if (!out) return;
  {
    std::lock_guard<std::mutex> hold(g_timeLock);
    if (g_localFixed) {
      *out = g_localTime;
      return;
    }
  }
  if (MachineLocalTime(out)) return;
  // Local time follows the host's time zone.
  ULONGLONG ft = NowFileTime();
  time_t secs = static_cast<time_t>(static_cast<long long>(ft / kTicksPerSecond) - 11644473600ll);
  struct tm tmv {};
  long gmtoff = localtime_r(&secs, &tmv) ? tmv.tm_gmtoff : 0;
  ToSystemTime(Saturate(static_cast<__int128>(ft) + static_cast<__int128>(gmtoff) * kTicksPerSecond), out);
}

HLCSAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 || st->wYear < 1601 || st->wYear > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct tm tmv {};
  tmv.tm_year = st->wYear - 1900;
  tmv.tm_mon = st->wMonth - 1;
  tmv.tm_mday = st->wDay;
  tmv.tm_hour = st->wHour;
  tmv.tm_min = st->wMinute;
  tmv.tm_sec = st->wSecond;
  long long secs = static_cast<long long>(timegm(&tmv));
  ULONGLONG v = static_cast<ULONGLONG>(secs * 10000000ll + static_cast<long long>(kEpochDelta)) +
                static_cast<ULONGLONG>(st->wMilliseconds) * 10000ull;
  ft->dwLowDateTime = static_cast<DWORD>(v);
  ft->dwHighDateTime = static_cast<DWORD>(v >> 32);
  return TRUE;
}

HLCSAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ULONGLONG v = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  ToSystemTime(v, st);
  return TRUE;
}

HLCSAPI void WINAPI Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
