// lumdat64 as a status monitor polls it: applying a device's reply and fetching the status text and picture.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstring>
#include <string>

#include "../src/devdata/records.h"
#include "sysroot_fixture.h"

namespace {

using lumdat::CentroData;
using lumdat::PrnInfoEx;

// Measures the status library through four functions looked up by name. Node builds a tree of
// global-memory blocks holding a device reply, SetCentroDataTo applies that tree to a PrnInfoEx,
// and FreeLists releases what the record has gathered. One benchmark times building, applying and
// freeing the tree; the other fills a record once and times only the text and picture calls on it.
struct Api {
  BOOL (*SetCentroDataTo)(CentroData*, DWORD, PrnInfoEx*, DWORD);
  BOOL (*GetStatusString)(DWORD, CentroData*, DWORD, DWORD, char*, DWORD*);
  lumdat::BitmapLayerInfo* (*CreateBitmapInfo)(DWORD, CentroData*, DWORD);
  BOOL (*DisposeBitmapInfo)(lumdat::BitmapLayerInfo*);
};

// The static initializer loads the library on the first call only, and the handle is never closed,
// so the pointers stay valid for the whole run.
const Api& Lum() {
  static Api api = [] {
    Api a{};
    void* h = dlopen((hlcs::test::ModuleDir() + "/lumdat64.dll").c_str(), RTLD_NOW);
    if (!h) return a;
    a.SetCentroDataTo = reinterpret_cast<decltype(a.SetCentroDataTo)>(dlsym(h, "LumSetCentroDataTo"));
    a.GetStatusString = reinterpret_cast<decltype(a.GetStatusString)>(dlsym(h, "LumGetStatusString"));
    a.CreateBitmapInfo = reinterpret_cast<decltype(a.CreateBitmapInfo)>(dlsym(h, "LumCreateBitmapInfo"));
    a.DisposeBitmapInfo = reinterpret_cast<decltype(a.DisposeBitmapInfo)>(dlsym(h, "LumDisposeBitmapInfo"));
    return a;
  }();
  return api;
}

// Header and payload share one allocation, so a single GlobalFree releases both. GPTR zeroes the
// block, which leaves the links of a new node null; appending through lastChild keeps children in
// call order.
CentroData* Node(CentroData* parent, uint32_t id, const void* data, uint32_t length) {
  auto* n = static_cast<CentroData*>(GlobalAlloc(GPTR, sizeof(CentroData) + length));
  n->id = id;
  n->length = length;
  if (length) memcpy(n->data(), data, length);
  if (parent) {
    n->parent = parent;
    if (parent->lastChild) parent->lastChild->next = n;
    else parent->firstChild = n;
    parent->lastChild = n;
  }
  return n;
}

// Payload bytes are not followed, so a node that carries a pointer leaves its target alone.
void FreeTree(CentroData* n) {
  for (CentroData* c = n->firstChild; c;) {
    CentroData* next = c->next;
    FreeTree(c);
    c = next;
  }
  GlobalFree(n);
}

void FreeLists(PrnInfoEx* rec) {
  lumdat::ListItem** lists[] = {&rec->pEngineStatus, &rec->pLoadedEmul, &rec->pLoadedFont, &rec->pTrayInfo,
                                &rec->pOutBinInfo,   &rec->pDeviceInfo, &rec->pEmulUniqInfo};
  for (auto** l : lists) {
    for (lumdat::ListItem* it = *l; it;) {
      lumdat::ListItem* next = it->next;
      GlobalFree(it);
      it = next;
    }
  }
  char** strings[] = {&rec->pModelName, &rec->pMakerName, &rec->pDescription,
                      &rec->pSYSVersion, &rec->pMainProgVersion, &rec->pTPSVersion};
  for (char** s : strings)
    if (*s) GlobalFree(*s);
  // Clearing the freed pointers makes a second call harmless; the version is wiped too and has to
  // be put back.
  memset(rec, 0, sizeof(*rec));
  rec->version = 404;
}

// Each of the four replies ends in a form feed, and a bracketed count must match the tab-indented
// lines below it, as 4 does for IN TRAYS.
const std::string kReply =
    "@PJL INFO CONFIG\r\nMEMORY=262144\r\nIN TRAYS [4 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY2\r\n\tINTRAYLCT\r\n"
    "\tINTRAYMANUAL\r\nDUPLEX [1 ENUMERATED]\r\n\tX\r\nOUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAYSTANDARD\r\n"
    "\tOUTTRAYBOOKLET\r\nVERSION [2 ENUMERATED]\r\n\tFIRMWARE \"1.00\"\r\n\tHLCS \"3.2\"\r\n\f"
    "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f@PJL INQUIRE INTRAY1QUANT\r\n2/5\r\n\f"
    "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\nFINISHERBOOKLET=FULL\r\n\f";
const std::string kDeviceId = "MFG:Maker;MDL:Model;DES:A device;STS:41300/10001,1;";

void BM_ApplyReply(benchmark::State& state) {
  // The record outlives the iterations, so every apply after the first meets an already filled
  // one.
  PrnInfoEx rec{};
  rec.version = 404;
  for (auto _ : state) {
    CentroData* root = Node(nullptr, 2, nullptr, 0);
    Node(root, 1000, kReply.data(), uint32_t(kReply.size()));
    Node(root, 1002, kDeviceId.c_str(), uint32_t(kDeviceId.size() + 1));
    benchmark::DoNotOptimize(Lum().SetCentroDataTo(root, 0x8 | 0x10 | 0x2, &rec, 2));
    FreeTree(root);
  }
  FreeLists(&rec);
}
BENCHMARK(BM_ApplyReply);

void BM_StatusTextAndPicture(benchmark::State& state) {
  PrnInfoEx rec{};
  rec.version = 404;
  CentroData* root = Node(nullptr, 2, nullptr, 0);
  Node(root, 1000, kReply.data(), uint32_t(kReply.size()));
  Node(root, 1002, kDeviceId.c_str(), uint32_t(kDeviceId.size() + 1));
  Lum().SetCentroDataTo(root, 0, &rec, 2);
  FreeTree(root);
  PrnInfoEx* p = &rec;
  CentroData* tree = Node(nullptr, 10, nullptr, 0);
  // The payload is the record's address, not its contents, so rec must outlive the tree.
  Node(tree, 2, &p, sizeof(p));
  Node(tree, 1, &p, sizeof(p));
  for (auto _ : state) {
    char text[1024];
    // Passed by address, so it is reset to 1024 for each call.
    DWORD size = sizeof(text);
    benchmark::DoNotOptimize(Lum().GetStatusString(1, tree, 3, 2, text, &size));
    lumdat::BitmapLayerInfo* info = Lum().CreateBitmapInfo(1, tree, 3);
    if (info) Lum().DisposeBitmapInfo(info);
  }
  FreeTree(tree);
  FreeLists(&rec);
}
BENCHMARK(BM_StatusTextAndPicture);

}  // namespace
