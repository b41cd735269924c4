// The process-wide handle table and CloseHandle.
#include "internal/handle.h"

#include <mutex>
#include <unordered_map>

#include "win/kernel.h"

namespace hlcs {
namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table* table = new Table;  // never destroyed: handles may close during exit
  return *table;
}

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  uintptr_t value = t.next;
  t.next += 4;  // handle values are multiples of four, as on Windows
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> UnregisterHandle(HANDLE h) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return nullptr;
  auto object = std::move(it->second);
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
