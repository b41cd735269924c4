// The process-wide handle table and CloseHandle.
#include "internal/handle.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "win/kernel.h"

namespace hlcs {
namespace {

struct Entry {
  std::shared_ptr<KernelObject> object;
  bool reused = false;  // its value goes back to `freed` when it is closed
};

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, Entry> objects;
  uintptr_t next = 0x100;
  std::vector<uintptr_t> freed;  // values of closed reusable handles, the last closed at the back
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may close during exit
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object, HandleValue kind) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  const bool reused = kind == HandleValue::Reused;
  uintptr_t value;
  if (reused && !t.freed.empty()) {
    value = t.freed.back();
    t.freed.pop_back();
  } else {
    value = t.next;
    t.next += 4;  // handle values are multiples of four, as on Windows
  }
  t.objects.emplace(value, Entry{std::move(object), reused});
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second.object;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return nullptr;
  auto object = std::move(it->second.object);
  if (it->second.reused) t.freed.push_back(it->first);
  t.objects.erase(it);
  return object;
}

}  // namespace hlcs

// Pseudo handles of the current process and thread.
static HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
static HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

HLCSAPI BOOL WINAPI CloseHandle(HANDLE h) {
  if (h == kCurrentProcess || h == kCurrentThread) return TRUE;
  auto object = hlcs::UnregisterHandle(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The object itself lives on while another caller still holds it for a call.
  return object->Close();
}

HLCSAPI HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }
HLCSAPI HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }
