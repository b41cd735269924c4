// Test support for lumdat64: the library loaded by dlopen with typed exports, and record and tree builders.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../src/devdata/records.h"
#include "hlcs/platform_test.h"
#include "sysroot_fixture.h"
#include "win/windows.h"

namespace lumdat::test {

using lumdat::CentroData;
using lumdat::PrnInfoEx;

// The exports as a status monitor declares them.
struct LumApi {
  BOOL (*SetLocale)(const char*);
  BOOL (*GetStatusString)(DWORD, CentroData*, DWORD, DWORD, char*, DWORD*);
  BOOL (*GetDeviceName)(DWORD, const void*, DWORD, char*, DWORD*);
  BitmapLayerInfo* (*CreateBitmapInfo)(DWORD, CentroData*, DWORD);
  BOOL (*DisposeBitmapInfo)(BitmapLayerInfo*);
  HBITMAP (*LoadBitmap)(const char*);
  CentroData* (*CreateQueryInfo)(PrnInfoEx*, DWORD, DWORD);
  CentroData* (*CreateEmulUniqQueryInfo)(PrnInfoEx*, DWORD, DWORD, DWORD);
  BOOL (*SetCentroDataTo)(CentroData*, DWORD, PrnInfoEx*, DWORD);
  BOOL (*PMInfoToPrnInfoEx)(DWORD, const void*, DWORD, DWORD, PrnInfoEx*);
  BOOL (*PrnInfoExToPrnInfo)(const PrnInfoEx*, void*, DWORD);
  BOOL (*GetDllVersion)(void*);
  BOOL (*GetPeripheralProfile)(DWORD, void*, DWORD*);
};

// Loads lumdat64.dll once per process from the module folder.
inline const LumApi& Lum() {
  // The initialiser of a function-local static runs once, even with several threads, so later
  // calls return the same table.
  static LumApi api = [] {
    LumApi a{};
    std::string path = hlcs::test::ModuleDir() + "/lumdat64.dll";
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency shows up here
    // and not in the middle of a test. The handle is never closed, because the stored pointers
    // must stay valid for the whole process.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
      // The table goes back with its pointers null. The failure is recorded here, but calling an
      // export through the table is then not possible.
      return a;
    }
    auto sym = [&](const char* name) {
      void* p = dlsym(h, name);
      // One missing export is reported by name and leaves only its own field null; the other
      // fields are still bound.
      if (!p) ADD_FAILURE() << "missing export " << name;
      return p;
    };
// The cast takes its type from the field, so LumApi is the one place that holds a signature.
// Nothing compares it with the library: a wrong declaration there compiles and fails at the call.
#define LUM_BIND(field, name) a.field = reinterpret_cast<decltype(a.field)>(sym(name))
    LUM_BIND(SetLocale, "LumSetLocale");
    LUM_BIND(GetStatusString, "LumGetStatusString");
    LUM_BIND(GetDeviceName, "LumGetDeviceName");
    LUM_BIND(CreateBitmapInfo, "LumCreateBitmapInfo");
    LUM_BIND(DisposeBitmapInfo, "LumDisposeBitmapInfo");
    LUM_BIND(LoadBitmap, "LumLoadBitmap");
    LUM_BIND(CreateQueryInfo, "LumCreateQueryInfo");
    LUM_BIND(CreateEmulUniqQueryInfo, "LumCreateEmulUniqQueryInfo");
    LUM_BIND(SetCentroDataTo, "LumSetCentroDataTo");
    LUM_BIND(PMInfoToPrnInfoEx, "LumPMInfoToPrnInfoEx");
    LUM_BIND(PrnInfoExToPrnInfo, "LumPrnInfoExToPrnInfo");
    LUM_BIND(GetDllVersion, "LumGetDllVersion");
    LUM_BIND(GetPeripheralProfile, "LumGetPeripheralProfile");
#undef LUM_BIND
    return a;
  }();
  return api;
}

// A data-tree node from the global heap, linked as the last child of parent when given.
inline CentroData* Node(CentroData* parent, uint32_t id, const void* data = nullptr, uint32_t length = 0) {
  // Header and payload share one zeroed block, so the links start null and a single GlobalFree
  // releases both.
  auto* n = static_cast<CentroData*>(GlobalAlloc(GPTR, sizeof(CentroData) + length));
  n->id = id;
  n->length = length;
  // With length 0 nothing is copied, which is why data may be null for nodes without a payload.
  if (length) memcpy(n->data(), data, length);
  if (parent) {
    n->parent = parent;
    // Appending keeps children in call order. The first child becomes both firstChild and
    // lastChild; later ones are chained behind the old last child.
    if (parent->lastChild) parent->lastChild->next = n;
    else parent->firstChild = n;
    parent->lastChild = n;
  }
  return n;
}
inline CentroData* TextNode(CentroData* parent, uint32_t id, const std::string& text) {
  // The length counts the closing NUL: "NONE" is stored with length 5.
  return Node(parent, id, text.c_str(), uint32_t(text.size() + 1));
}
// Frees the node and everything below it, but does not unlink it from its parent or siblings. Call
// it on a root, or the parent keeps a dangling pointer.
inline void FreeTree(CentroData* n) {
  if (!n) return;
  for (CentroData* c = n->firstChild; c;) {
    // The link is read before the child is freed, because it lives inside that block.
    CentroData* next = c->next;
    FreeTree(c);
    c = next;
  }
  GlobalFree(n);
}
inline std::vector<const CentroData*> Children(const CentroData* n) {
  std::vector<const CentroData*> out;
  for (const CentroData* c = n ? n->firstChild : nullptr; c; c = c->next) out.push_back(c);
  return out;
}
inline std::string NodeText(const CentroData* n) {
  // Stops at the first NUL or at the node's length, so a payload without a terminator is not read
  // past its end.
  return std::string(reinterpret_cast<const char*>(n->data()), strnlen(reinterpret_cast<const char*>(n->data()), n->length));
}

// A device record of the given version that frees its lists and strings when it goes.
struct Record {
  PrnInfoEx rec{};
  // 404 is the version the tests use for a usable record; they pass 403 to get one that is refused
  // as too old.
  explicit Record(uint32_t version = 404) { rec.version = version; }
  ~Record() { Clear(); }
  // The destructor frees the lists and strings, so a copy would free the same blocks twice.
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  PrnInfoEx* operator->() { return &rec; }
  PrnInfoEx* get() { return &rec; }
  // Heads, strings and counts are reset after freeing, so the record can be filled again and a
  // second Clear finds nothing to free. The version is kept.
  void Clear() {
    ListItem** lists[] = {&rec.pEngineStatus, &rec.pLoadedEmul, &rec.pLoadedFont, &rec.pTrayInfo,
                          &rec.pOutBinInfo,   &rec.pDeviceInfo, &rec.pEmulUniqInfo};
    for (ListItem** l : lists) {
      for (ListItem* it = *l; it;) {
        ListItem* next = it->next;
        GlobalFree(it);
        it = next;
      }
      *l = nullptr;
    }
    char** strings[] = {&rec.pModelName, &rec.pMakerName, &rec.pDescription,
                        &rec.pSYSVersion, &rec.pMainProgVersion, &rec.pTPSVersion};
    for (char** s : strings) {
      if (*s) GlobalFree(*s);
      *s = nullptr;
    }
    rec.engineStatusCount = rec.loadedEmulCount = rec.loadedFontCount = rec.trayInfoCount = 0;
    rec.outBinInfoCount = rec.deviceInfoCount = rec.emulUniqInfoCount = 0;
  }
  // Appends an item of the given size and code to a list of the record.
  ListItem* Add(ListItem** head, uint32_t* count, uint32_t size, uint32_t code) {
    // The size must cover the whole concrete item, not just ListItem, since callers cast the
    // result to types such as TrayItem.
    auto* item = static_cast<ListItem*>(GlobalAlloc(GPTR, size));
    item->size = size;
    // Only the low 16 bits are kept: -254 arrives as 0xFFFFFF02 and is stored as 0xFF02, or 65282.
    item->code = uint16_t(code);
    // The walk starts at the head pointer itself and stops at the first null link, so an empty
    // list needs no special case and items stay in insertion order. Head and count must belong to
    // the same list.
    ListItem** at = head;
    while (*at) at = &(*at)->next;
    *at = item;
    ++*count;
    return item;
  }
  void AddStatus(uint32_t code, const char* text = "") {
    auto* item = reinterpret_cast<EngineStatusItem*>(
        Add(&rec.pEngineStatus, &rec.engineStatusCount, sizeof(EngineStatusItem), code));
    // Set from the full value, because the item's code field holds just the low 16 bits.
    item->statusCode = code;
    // At most size - 1 characters are copied into a zeroed block, so a text that is too long is
    // cut but still ends in NUL.
    strncpy(item->text, text, sizeof(item->text) - 1);
  }
  TrayItem* AddTray(uint32_t code) {
    return reinterpret_cast<TrayItem*>(Add(&rec.pTrayInfo, &rec.trayInfoCount, sizeof(TrayItem), code));
  }
  void AddDevice(uint32_t code) { Add(&rec.pDeviceInfo, &rec.deviceInfoCount, sizeof(DeviceItem), code); }
};

template <typename T>
std::vector<T*> Items(ListItem* head) {
  // The pointers refer to the list's own items and are not copies, so they dangle once the record
  // is cleared.
  std::vector<T*> out;
  for (ListItem* it = head; it; it = it->next) out.push_back(reinterpret_cast<T*>(it));
  return out;
}
inline std::vector<uint32_t> Codes(ListItem* head) {
  std::vector<uint32_t> out;
  for (ListItem* it = head; it; it = it->next) out.push_back(it->code);
  return out;
}

// A status-data tree: root 10 with the common record (child 2) and the kind's record.
struct StatusTree {
  CentroData* root;
  StatusTree(PrnInfoEx* common, uint32_t ownId, PrnInfoEx* own, uint32_t rootLength = 0) {
    root = Node(nullptr, 10);
    root->length = rootLength;  // names the kind record's child for kinds 4 and 0x8000
    // The payload is the pointer, 8 bytes, and not the record, so both records must outlive the
    // tree. The kind's record goes in second and is therefore the root's lastChild, which tests
    // rely on.
    Node(root, 2, &common, sizeof(common));
    Node(root, ownId, &own, sizeof(own));
  }
  ~StatusTree() {
    // Here the length was a child id and not a payload size; no payload was ever allocated behind
    // the root.
    root->length = 0;
    FreeTree(root);
  }
};

// Last-error values of the library itself. The reply tests expect kNotFound for a query text that
// cannot be parsed and kReplyIncomplete when an answer is missing.
constexpr DWORD kNotFound = 0x2000FFFF;
constexpr DWORD kUnknownLocale = 0x20000001;
constexpr DWORD kReplyIncomplete = 0x20000002;

}  // namespace lumdat::test
