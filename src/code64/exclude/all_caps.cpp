// The aggregate capability block: every capability the session supports gathered into one block below 2 GB
// (its address is the 32-bit answer), its lists in arrays of their own, and its release.
#include "all_caps.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "all_caps_fields.h"
#include "caps_items.h"
#include "hlcs/low_memory.h"
#include "model/model_image.h"
#include "query_helpers.h"
#include "record/access.h"
#include "record/setting_ids.h"

namespace hlcs::exc {
namespace {

using namespace core;

using namespace all_caps;

constexpr bool IsList(FieldKind k) { return k != Scalar && k != PairI16 && k != PairI32; }

constexpr bool FieldsFit() {
  for (const AllCapsField& f : kFields) {
    if (f.offset + 4 > kAllCapsBlockBytes) return false;
    if (IsList(f.kind) && (f.second % 8 != 0 || f.second + 8 > kAllCapsBlockBytes || f.second <= f.offset)) return false;
    if (f.kind == PairI16 && f.second != f.offset + 2) return false;
    if (f.kind == PairI32 && f.second != f.offset + 4) return false;
  }
  return true;
}
static_assert(FieldsFit(), "every field inside the 1,144-byte block, list pointers 8-byte aligned after the count");
static_assert(sizeof kFields / sizeof kFields[0] == 150, "the block names 150 capabilities");

// The blocks handed out and not yet released, each with the memory it owns (the bitmap copy and the arrays).
// The list is kept apart from the block, which belongs to the caller and may have been written.
struct Handed {
  std::mutex lock;
  std::unordered_map<const void*, std::vector<void*>> owned;
};
Handed& HandedBlocks() {
  static Handed handed;  // an object of the module: it goes with the module (the leak checker sees no lost pointer)
  return handed;
}

void ReleaseOwned(std::vector<void*>& owned) {
  for (void* p : owned) GlobalFree(p);
  owned.clear();
}

template <typename T>
void Put(uint8_t* block, int offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}
int32_t GetI32(const uint8_t* block, int offset) {
  int32_t v;
  std::memcpy(&v, block + offset, 4);
  return v;
}

bool ItemBitSet(const uint8_t* bitmap, int bytes, uint32_t item) {
  return ItemByte(item) < bytes && (bitmap[ItemByte(item)] & ItemMask(item)) != 0;
}

// Room past the counted entries when a list is filled: a list that grew between the count and the fill by no
// more than this is seen (and fails the gathering) without a write beyond the staging buffer.
constexpr int kListSlack = 256;

// WithoutModelItem - the list capability's setting has no item in the model: its list is empty rather than a
// failure of the whole gathering (the field stays 0).
bool WithoutModelItem(SettingsSession* s, uint32_t caps) {
  const CapsItemRow* row = GetCapsItemRow(caps);
  return row && row->arg && FindSettingById(s, row->arg) && !FindSettingNodeForApi(s, row->arg);
}

// GatherList - one list field; false for a failure of the gathering.
bool GatherList(SettingsSession* s, const AllCapsField& f, uint8_t* block, std::vector<void*>& owned) {
  const int32_t count = DispatchGetCaps(s, f.caps, nullptr);
  if (count == 0) return true;
  if (count < 0) {
    // Emulations do not apply to a driver of type 1: the field stays 0.
    if (f.rule == DriverType1 && s->modelInfo && s->modelInfo->Int(ModelSlot::DriverType) == 1) return true;
    return WithoutModelItem(s, f.caps);
  }
  const size_t width = static_cast<size_t>(kEntryWidth[f.kind]);
  const size_t bytes = static_cast<size_t>(count) * width;
  void* staging = GlobalAlloc(GPTR, bytes + kListSlack * width);
  if (!staging) return false;
  const int32_t filled = DispatchGetCaps(s, f.caps, staging);
  // Fewer entries than counted are the list as it now stands; more than the array holds is a failure.
  if (filled < 1 || filled > count) {
    GlobalFree(staging);
    return filled < 1 && WithoutModelItem(s, f.caps);
  }
  void* array = GlobalAlloc(GPTR, bytes);
  if (!array) {
    GlobalFree(staging);
    return false;
  }
  std::memcpy(array, staging, static_cast<size_t>(filled) * width);
  GlobalFree(staging);
  owned.push_back(array);
  Put(block, f.offset, filled);
  Put(block, f.second, reinterpret_cast<uint64_t>(array));
  return true;
}

bool Gather(SettingsSession* s, uint8_t* block, std::vector<void*>& owned) {
  const int32_t size = DispatchGetCaps(s, 0, nullptr);
  if (size < 1) return false;
  auto* bitmap = static_cast<uint8_t*>(GlobalAlloc(GPTR, static_cast<size_t>(size)));
  if (!bitmap) return false;
  owned.push_back(bitmap);
  const int32_t bytes = DispatchGetCaps(s, 0, bitmap);
  if (bytes < 1) return false;
  Put(block, 0, reinterpret_cast<uint64_t>(bitmap));
  const int bitmapBytes = bytes < size ? bytes : size;
  const int version = GetApiVersion();
  for (const AllCapsField& f : kFields) {
    if (version < f.version) {
      // Below version 6 the walk ends after capability 57; later rows keep their own higher versions.
      if (f.version == kApiVersionWideBitmaps) break;
      continue;
    }
    if (!ItemBitSet(bitmap, bitmapBytes, f.item)) continue;
    if (f.rule == Field304 && !GetI32(block, 304)) continue;
    if (f.rule == Field1064 && !GetI32(block, 1064)) continue;
    if (f.rule == Field272) {
      if (!GetI32(block, 272)) continue;
      if (!GatherList(s, f, block, owned) || !GetI32(block, f.offset)) return false;
      continue;
    }
    switch (f.kind) {
      case Scalar: Put(block, f.offset, DispatchGetCaps(s, f.caps, nullptr)); break;
      case PairI16: {
        uint8_t pair[4] = {};
        DispatchGetCaps(s, f.caps, pair);
        std::memcpy(block + f.offset, pair, 4);
        break;
      }
      case PairI32: {
        uint8_t pair[8] = {};
        DispatchGetCaps(s, f.caps, pair);
        std::memcpy(block + f.offset, pair, 8);
        break;
      }
      default:
        if (!GatherList(s, f, block, owned)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

uint8_t* GetAllCaps(SettingsSession* s) {
  if (!s) return nullptr;
  auto* block = static_cast<uint8_t*>(HlcsLowAlloc(kAllCapsBlockBytes));
  if (!block) return nullptr;
  std::vector<void*> owned;
  owned.reserve(64);
  // Lists that answer -1 for want of their model item leave their last error; a whole block keeps the caller's.
  const uint32_t before = s->work && s->work->apiBlock ? s->work->apiBlock->lastError : 0;
  // One printer open serves every capability of the walk.
  HeldCapsPrinter printer(s);
  if (!printer.ok() || !Gather(s, block, owned)) {
    ReleaseOwned(owned);
    HlcsLowFree(block);
    SetApiLastError(s, ApiError::Internal);
    return nullptr;
  }
  SetApiLastError(s, before);
  Handed& handed = HandedBlocks();
  std::lock_guard<std::mutex> hold(handed.lock);
  handed.owned[block] = std::move(owned);
  return block;
}

int32_t FreeAllCaps(const void* block) {
  if (!block) return 1;
  std::vector<void*> owned;
  {
    Handed& handed = HandedBlocks();
    std::lock_guard<std::mutex> hold(handed.lock);
    auto it = handed.owned.find(block);
    if (it == handed.owned.end()) return -1;
    owned = std::move(it->second);
    handed.owned.erase(it);
  }
  ReleaseOwned(owned);
  HlcsLowFree(const_cast<void*>(block));
  return 1;
}

int32_t AllCapsAnswer(const uint8_t* block) {
  // The block lies below 2 GB, so its address is a non-negative 32-bit answer.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(block));
}

}  // namespace hlcs::exc
