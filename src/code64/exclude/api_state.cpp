// The item interface's process-wide versions, its session ids and the last error of a session.
#include <atomic>
#include <mutex>

#include "item_api.h"

namespace hlcs::exc {
namespace {

struct VersionRow {
  uint32_t statusLow, statusHigh, capsLow, capsHigh;
};
constexpr VersionRow kVersionRows[] = {
#define API_VERSION(v, sl, sh, cl, ch) {sl, sh, cl, ch},
#include "tables/api_versions.def"
#undef API_VERSION
};
static_assert(sizeof kVersionRows / sizeof kVersionRows[0] == kApiVersionMax + 1, "one row per version 0-16");

// Process-wide: one loaded library, no lock (the values are single words).
constinit std::atomic<int> g_current{kApiVersionInitial};
constinit std::atomic<int> g_highest{kApiVersionMax};

// The id-to-session map: a small table under its own lock; ids grow from 1 and are never 0.
constexpr int kSessionSlots = 1024;
struct SessionSlot {
  uint32_t id;
  SettingsSession* session;
};
constinit SessionSlot g_slots[kSessionSlots] = {};
constinit uint32_t g_nextId = 1;
std::mutex& SlotLock() {
  static std::mutex lock;
  return lock;
}

const VersionRow& RowOf(int version) { return kVersionRows[ClampApiVersion(version < 0 ? GetApiVersion() : version)]; }

}  // namespace

int ClampApiVersion(int version) {
  if (version < 0) return 0;
  return version > kApiVersionMax ? kApiVersionMax : version;
}
int GetApiVersion() { return g_current.load(std::memory_order_relaxed); }
int GetHighestApiVersion() { return g_highest.load(std::memory_order_relaxed); }
void SetApiVersion(int version) { g_current.store(ClampApiVersion(version), std::memory_order_relaxed); }
void SetHighestApiVersion(int version) { g_highest.store(ClampApiVersion(version), std::memory_order_relaxed); }

uint32_t GetLastStatusItemId(int range, int version) {
  const VersionRow& r = RowOf(version);
  return range == kLowRange ? r.statusLow : r.statusHigh;
}
uint32_t GetLastCapsItemId(int range, int version) {
  const VersionRow& r = RowOf(version);
  return range == kLowRange ? r.capsLow : r.capsHigh;
}
int ItemBitmapBytes(int version) {
  return ClampApiVersion(version < 0 ? GetApiVersion() : version) < kApiVersionWideBitmaps ? 32 : kBitmapBytes;
}

// Session ids ------------------------------------------------------------------------------------------------------

uint32_t RegisterApiSession(SettingsSession* s) {
  std::lock_guard<std::mutex> hold(SlotLock());
  for (auto& slot : g_slots) {
    if (slot.session) continue;
    uint32_t id = g_nextId;
    // Skip 0 and any id still live after a wrap of the counter.
    for (bool live = true; live;) {
      if (id == 0) id = 1;
      live = false;
      for (const auto& other : g_slots)
        if (other.session && other.id == id) live = true;
      if (live) ++id;
    }
    g_nextId = id + 1;
    slot = {id, s};
    return id;
  }
  return 0;
}

SettingsSession* UnregisterApiSession(uint32_t id) {
  if (!id) return nullptr;
  std::lock_guard<std::mutex> hold(SlotLock());
  for (auto& slot : g_slots) {
    if (slot.session && slot.id == id) {
      SettingsSession* s = slot.session;
      slot = {};
      return s;
    }
  }
  return nullptr;
}

SettingsSession* FindApiSession(uint32_t id) {
  if (!id) return nullptr;
  std::lock_guard<std::mutex> hold(SlotLock());
  for (const auto& slot : g_slots)
    if (slot.session && slot.id == id) return slot.session;
  return nullptr;
}

// Last error ------------------------------------------------------------------------------------------------------

int SetApiLastError(SettingsSession* s, uint32_t code) {
  if (!s || GetApiVersion() < kApiVersionLastErrors) return 0;
  return core::SetApiSessionError(s, code);
}

int32_t GetApiLastError(SettingsSession* s) {
  if (!s || GetApiVersion() < kApiVersionLastErrors || !s->work || !s->work->apiBlock) return -1;
  return static_cast<int32_t>(s->work->apiBlock->lastError);
}

// Versions by printer ------------------------------------------------------------------------------------------------

int ReadApiVersionKey(const char* name) { return ReadPrinterIniInt(name, u"HLCSAPI", u"HLCSAPIVer"); }

int CheckApiVersion(const char* name) {
  char16_t wide[kPrinterNameChars];
  // No name, or one that does not fit (never cut: another printer could answer), is refused.
  if (!ToWidePrinterName(name, wide, kPrinterNameChars)) return 0;
  int v = ReadApiVersionKey(name);
  // An absent key is the oldest interface, 3 (the profile read gives 0 for a negative value; no table row
  // covers another negative one).
  if (v < 0) v = kApiVersionInitial;
  v = ClampApiVersion(v);
  SetHighestApiVersion(v);
  if (v <= kApiVersionInitial) SetApiVersion(v);
  return v;
}

int InitApiVersion(int enableSwitch, const ApiInitRecord* record) {
  if (!enableSwitch || !record) return 0;
  int v = GetHighestApiVersion();
  int wanted = ClampApiVersion(record->version);
  SetApiVersion(wanted < v ? wanted : v);
  return 1;
}

}  // namespace hlcs::exc
