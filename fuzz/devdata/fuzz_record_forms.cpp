// Fuzz target: the three forms of a device record converted into each other: a monitor's PMInfo of any
// kind, built from the input with every part present, absent or not reported, read into the working
// record, which then gives the flat record, the status texts and the picture.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "convert.h"
#include "record_cleanup.h"
#include "record_views.h"

namespace {

// Input - the fuzz bytes read front to back; past the end every read gives zeros.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t U8() { return n ? (--n, *p++) : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(U8()) << (8 * i);
    return v;
  }
};

// Arena - owns every block the PMInfo is built of.
struct Arena {
  std::vector<std::unique_ptr<char[]>> blocks;
  char* Block(size_t bytes) {
    blocks.emplace_back(new char[bytes]());
    return blocks.back().get();
  }
};

constexpr uintptr_t kNotReported = ~uintptr_t(0);

void PutPtr(char* at, const void* p) { memcpy(at, &p, sizeof(p)); }
void Put32(char* at, uint32_t v) { memcpy(at, &v, 4); }

// A part of the PMInfo: absent (null), not reported (all ones), or built.
template <typename Build>
const void* Part(Input& in, Build build) {
  switch (in.U8() % 4) {
    case 0: return nullptr;
    case 1: return reinterpret_cast<const void*>(kNotReported);
    default: return build();
  }
}

const void* Text(Input& in, Arena& a) {
  return Part(in, [&] {
    size_t length = in.U8() % 48;
    char* t = a.Block(length + 1);
    for (size_t i = 0; i < length; ++i) t[i] = char(in.U8());
    t[length] = '\0';  // the monitor's texts end with a NUL
    return t;
  });
}

// Group - {count at 0, item array at 8}: up to 8 items made by item(), or a count of -1.
template <typename Item>
const void* Group(Input& in, Arena& a, Item item) {
  return Part(in, [&]() -> const void* {
    char* group = a.Block(16);
    uint8_t pick = in.U8();
    int32_t count = pick == 0xFF ? -1 : pick % 9;
    Put32(group, uint32_t(count));
    if (count > 0) {
      char* array = a.Block(size_t(count) * 8);
      for (int32_t i = 0; i < count; ++i) PutPtr(array + 8 * i, Part(in, [&] { return item(); }));
      PutPtr(group + 8, in.U8() == 0 ? reinterpret_cast<const void*>(kNotReported) : array);
    }
    return group;
  });
}

// Item - a block of the given size with texts at the text offsets and numbers at the others.
const void* Item(Input& in, Arena& a, size_t bytes, std::initializer_list<size_t> texts,
                 std::initializer_list<size_t> numbers) {
  char* item = a.Block(bytes);
  for (size_t off : texts) PutPtr(item + off, Text(in, a));
  for (size_t off : numbers) Put32(item + off, in.U32());
  return item;
}

const void* StatusWord(Input& in, Arena& a) {
  return Part(in, [&] {
    char* word = a.Block(4);
    Put32(word, in.U32());
    return word;
  });
}

// PmInfoOf - the PMInfo of the kind, laid out as the converter reads it.
const void* PmInfoOf(uint32_t kind, Input& in, Arena& a) {
  char* pm = a.Block(96);
  auto engine = [&] { return Item(in, a, 24, {8}, {4, 16}); };
  switch (kind & 0xFFFF) {
    case 1:
      PutPtr(pm, StatusWord(in, a));
      PutPtr(pm + 8, Group(in, a, [&] { return Item(in, a, 8, {}, {0}); }));
      PutPtr(pm + 16, Group(in, a, [&] { return Item(in, a, 24, {8, 16}, {}); }));
      PutPtr(pm + 48, Group(in, a, engine));
      break;
    case 2:
    case 8:
      PutPtr(pm, StatusWord(in, a));
      PutPtr(pm + 8, Group(in, a, engine));
      break;
    case 0x8000: {
      auto tray = [&] { return Item(in, a, 72, {0}, {8, 32, 36, 60, 68}); };
      PutPtr(pm, Part(in, [&] { return Item(in, a, 32, {0, 8, 24}, {16}); }));
      PutPtr(pm + 8, Group(in, a, tray));
      PutPtr(pm + 16, Group(in, a, [&] { return Item(in, a, 16, {0}, {8}); }));
      PutPtr(pm + 48, Group(in, a, [&] { return Item(in, a, 8, {}, {0}); }));
      PutPtr(pm + 80, Group(in, a, tray));
      break;
    }
    default:
      break;
  }
  return pm;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseLibraryResources();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumdat;
  Input in{data, size};
  const uint8_t select = in.U8();
  const uint32_t kind = KindOf(select);
  const uint32_t flags = in.U32(), groups = in.U32();
  const uint8_t letter = in.U8();
  const uint32_t k = kind & 0xFFFF;
  const char want = k == 1 ? 'd' : k == 2 ? 'e' : k == 8 ? 'f' : 'h';
  Arena arena;
  const void* pm = PmInfoOf(kind, in, arena);

  PrnInfoEx rec{};
  rec.version = kMinRecordVersion;
  ConvertPmInfo(kind, pm, letter < 0xF0 ? uint32_t(want) : letter, flags, &rec);
  ConvertPmInfo(kind, pm, uint32_t(want), flags, &rec);  // again over what the first reading left
  SelectLanguageOf(select >> 4);
  ShowRecord(kind, &rec, groups);
  FreeRecordLists(&rec);
  return 0;
}
