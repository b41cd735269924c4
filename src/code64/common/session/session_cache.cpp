// The two session caches of two slots and their 500 ms purge.
#include "session/session_cache.h"

#include <cassert>
#include <atomic>
#include <cstring>
#include <mutex>

#include "session/session_open.h"
#include "storage/identity.h"
#include "win/windows.h"

namespace hlcs::core {
namespace {

constexpr DWORD kCacheAgeMs = 500;

// Wrap-safe age test: the unsigned difference is the elapsed time even across a tick-counter wrap.
bool Expired(DWORD stamp, DWORD now) { return static_cast<DWORD>(now - stamp) > kCacheAgeMs; }

// The printer's change identifier as its handle reads it now; unknown where the handle cannot read one. The
// thread's last error is left as the caller's work left it.
struct ChangeId {
  bool known = false;
  DWORD id = 0;
  bool operator==(const ChangeId&) const = default;

  static ChangeId Of(HANDLE printer) {
    const DWORD error = GetLastError();
    ChangeId c;
    DWORD type = 0, needed = 0;
    c.known = printer && GetPrinterDataW(printer, const_cast<LPWSTR>(u"ChangeID"), &type,
                                         reinterpret_cast<LPBYTE>(&c.id), sizeof c.id, &needed) == ERROR_SUCCESS &&
              type == REG_DWORD;
    if (!c.known) c.id = 0;
    SetLastError(error);
    return c;
  }
};

// A parked session, when it was parked and what its printer's change identifier was then: a session parked
// before its printer changed is not handed out again.
struct CacheSlot {
  SettingsSession* session = nullptr;
  DWORD stamp = 0;
  ChangeId change;
};

// A cache's critical section: created with spin count 4000 at attach, else on first use; when it
// cannot be created the cache works without it.
class CacheLock {
 public:
  bool Create() {
    if (!created_) created_ = InitializeCriticalSectionAndSpinCount(&cs_, 4000) != FALSE;
    return created_;
  }
  void lock() {
    if (Create()) EnterCriticalSection(&cs_);
  }
  void unlock() {
    if (created_) LeaveCriticalSection(&cs_);
  }
  void Delete() {
    if (created_) DeleteCriticalSection(&cs_);
    created_ = false;
  }

 private:
  CRITICAL_SECTION cs_{};
  bool created_ = false;
};

// One cache: two slots under one lock, and how many are taken (written under the lock, read without
// it to pass over an empty cache cheaply).
struct SessionCache {
  CacheLock lock;
  CacheSlot slot[2];
  std::atomic<int> used{0};

  void Put(CacheSlot& at, SettingsSession* s, DWORD stamp, ChangeId change) {
    if (!at.session) used.fetch_add(1, std::memory_order_relaxed);
    assert(used.load(std::memory_order_relaxed) <= 2);  // a count of the two slots
    at = {s, stamp, change};
  }
  SettingsSession* Take(CacheSlot& at) {
    SettingsSession* s = at.session;
    if (s) used.fetch_sub(1, std::memory_order_relaxed);
    assert(used.load(std::memory_order_relaxed) >= 0);
    at = {};
    return s;
  }
  // MoveOutExpired - under the lock: empties the slots older than the age (all of them when asked).
  int MoveOutExpired(DWORD now, int all, SettingsSession** out) {
    int n = 0;
    for (CacheSlot& at : slot)
      if (at.session && (all || Expired(at.stamp, now))) out[n++] = Take(at);
    return n;
  }
};

// The process state that attach and detach touch is constant-initialised: a module's DllMain
// may run from its constructor before the dynamic initialisers of this file.
constinit SessionCache g_cache[2];  // [0] capability queries (cache 1), [1] everything else (cache 2)

bool SameName(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

namespace {
// PurgeOne - moves the expired sessions of one cache out under its lock; an empty cache is passed over.
int PurgeOne(SessionCache& cache, DWORD now, int all, SettingsSession** out) {
  if (cache.used.load(std::memory_order_relaxed) == 0) return 0;
  std::lock_guard<CacheLock> hold(cache.lock);
  return cache.MoveOutExpired(now, all, out);
}
}  // namespace

// TakeCachedSession - the purge of both caches, then the lookup; the lookup's cache is purged under the
// same hold of its lock as the search.
SettingsSession* TakeCachedSession(HANDLE printer, HANDLE second, uint32_t flags, uint32_t kind,
                                   uint32_t docPropsMode, const PRINTER_INFO_2W* info) {
  DWORD now = GetTickCount();
  SettingsSession* expired[4] = {};
  int count = 0;
  int target = kind == kKindCapabilities ? 0 : 1;
  count += PurgeOne(g_cache[1 - target], now, 0, expired + count);
  // The name in the form the sessions keep: a connection's name converted on
  // Windows Vista and later.
  char16_t name[kPrinterNameChars] = {};
  const char16_t* given = info ? info->pPrinterName : nullptr;
  for (uint32_t i = 0; given && i + 1 < kPrinterNameChars && given[i]; ++i) name[i] = given[i];
  if (name[0]) GetConnectionPrinterName(printer, name, kPrinterNameChars);
  bool reusable = name[0] && ((flags & 0xffff) == 0 || (flags & kFlagReuseAnyFlags));
  SettingsSession* hit = nullptr;
  SessionCache& cache = g_cache[target];
  if (cache.used.load(std::memory_order_relaxed) != 0) {
    const ChangeId change = reusable ? ChangeId::Of(printer) : ChangeId{};
    std::lock_guard<CacheLock> hold(cache.lock);
    count += cache.MoveOutExpired(now, 0, expired + count);
    for (CacheSlot& slot : cache.slot) {
      SettingsSession* s = slot.session;
      if (!reusable || !s) continue;
      if (!(flags & kFlagReuseAnyHandle) && s->printer != printer) continue;
      if (s->work->kind != kind) continue;
      if (!SameName(s->work->printerName, name)) continue;
      if (kind == kKindDocPropsNoUi && docPropsMode == 2 && s->work->docPropsMode != 2) continue;
      if (!(slot.change == change)) continue;
      if (flags & kFlagReuseAnyHandle) {
        s->printer = printer;
        s->secondHandle = second;
      }
      hit = cache.Take(slot);
      // A tool installed or removed while the session was parked shows in the answers.
      if (hit && hit->work) std::memset(hit->work->companionAnswer, 0, sizeof hit->work->companionAnswer);
      break;
    }
  }
  for (int i = 0; i < count; ++i) DestroySessionNow(expired[i], CloseMode::Free);
  return hit;
}

SettingsSession* ParkSession(SettingsSession* s, int mode) {
  if (mode != CloseMode::Park && mode != CloseMode::ParkCapabilities) return s;
  if (s->record && (LoadU32(s->record, kOffGatherDesk) & 1)) return s;
  SessionCache& cache = g_cache[mode == CloseMode::ParkCapabilities ? 0 : 1];
  const ChangeId change = ChangeId::Of(s->printer);
  DWORD now = GetTickCount();
  std::lock_guard<CacheLock> hold(cache.lock);
  for (CacheSlot& slot : cache.slot) {
    if (!slot.session) {
      cache.Put(slot, s, now, change);
      return nullptr;
    }
  }
  // Both full: the oldest stamp (by elapsed time, wrap-safe; the first of equals) gives way.
  CacheSlot* oldest = &cache.slot[0];
  if (static_cast<DWORD>(now - cache.slot[1].stamp) > static_cast<DWORD>(now - cache.slot[0].stamp))
    oldest = &cache.slot[1];
  SettingsSession* evicted = oldest->session;
  *oldest = {s, now, change};
  return evicted;
}

int PurgeSessionCache(int all) {
  DWORD now = GetTickCount();
  SettingsSession* out[4] = {};
  int count = 0;
  for (SessionCache& cache : g_cache) count += PurgeOne(cache, now, all, out + count);
  for (int i = 0; i < count; ++i) DestroySessionNow(out[i], CloseMode::Free);
  return count;
}

void ResetSessionCaches() {
  for (SessionCache& cache : g_cache) {
    cache.slot[0] = cache.slot[1] = CacheSlot{};
    cache.used.store(0, std::memory_order_relaxed);
    cache.lock.Create();
  }
}

void DeleteSessionCacheLocks() {
  for (SessionCache& cache : g_cache) cache.lock.Delete();
}

}  // namespace hlcs::core
