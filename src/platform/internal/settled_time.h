// Whether a file's timestamp is old enough for a cache to trust an unchanged timestamp as an unchanged file.
#pragma once

#include <ctime>

namespace hlcs {

// File times come from a coarse clock (a tick of up to 10 ms, whole seconds on some file systems), so a file changed
// just before it was read can be changed again and keep the same time. A cache keeps what it read only when the
// file's time lies at least two ticks before the read started; a later change then always shows as a new time.
inline bool SettledTime(const timespec& fileTime, const timespec& readStart) {
  const long long guardNs = fileTime.tv_nsec == 0 ? 2'000'000'000LL : 20'000'000LL;
  return fileTime.tv_sec * 1'000'000'000LL + fileTime.tv_nsec + guardNs <
         readStart.tv_sec * 1'000'000'000LL + readStart.tv_nsec;
}

}  // namespace hlcs
