// Fuzz target: cache-file bytes through the size tests and the checked relocation, then a walk of the
// relocated image; the corpus is seeded with the packed sample so that mutations start from a valid image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/model_cache.h"
#include "model/model_image.h"
#include "model/model_items.h"
#include "model/model_pack.h"
#include "model/model_reader.h"
#include "model/model_reloc.h"

namespace {

using namespace hlcs::core;

// Walk - reads every reference a reader of the image may follow.
uint64_t Walk(const uint8_t* image) {
  // Each value read is added to the sum, so the caller has a result that depends on the reads.
  uint64_t sum = 0;
  // A node's link to the next one sits at its offset 0, so LoadRef(it) steps along the list and a
  // null link ends it. Options, rows and alerts are chained the same way.
  for (const uint8_t* it = LoadRef(image + kHdrFirstItem); it; it = LoadRef(it)) {
    sum += Load16(it + kItemKeyword);
    if (const uint8_t* t = LoadRef(it + kItemCommandTexts)) {
      const uint8_t* prefix = LoadRef(t + kCommandTextsPrefix);
      sum += prefix ? *prefix : 0;
    }
    OptionLayout layout = OptionLayoutOf(Load16(it + kItemTypeFlags));
    const uint8_t* o = LoadRef(it + kItemOptions);
    if (layout == OptionLayout::kList || layout == OptionLayout::kPage || layout == OptionLayout::kSlot ||
        layout == OptionLayout::kFont) {
      for (; o; o = LoadRef(o)) {
        if (const uint8_t* c = LoadRef(o + kOptionCommand)) sum += *c;
        if (layout == OptionLayout::kPage)
          for (const uint8_t* r = LoadRef(o + kPageOptionFirstRow); r; r = LoadRef(r))
            sum += Load16(r + kAreaRowResolution);
        // The last 16-bit paper entry is read to touch the far end of the array: a count of 3
        // reads at byte 2 * (3 - 1) = 4.
        if (layout == OptionLayout::kSlot && LoadRef(o + kSlotOptionPapers))
          sum += Load16(LoadRef(o + kSlotOptionPapers) + 2 * (Load32(o + kSlotOptionPaperCount) - 1));
        // Font options hold an array rather than a chain: references lie 8 bytes apart, so i = 2
        // reads the one at byte 16.
        if (layout == OptionLayout::kFont)
          for (uint32_t i = 0; i < Load32(o + kFontOptionPairs); ++i)
            if (const uint8_t* s = LoadRef(LoadRef(o + kFontOptionFrom) + 8 * i)) sum += *s;
      }
    } else if (layout == OptionLayout::kBoolean && o) {
      if (const uint8_t* s = LoadRef(o + kBooleanTrueCommand)) sum += *s;
    }
    if (const uint8_t* row = LoadRef(it + kItemConditionBlock)) {
      for (; row; row = LoadRef(row)) {
        // Each of these references may be null and then adds 0; otherwise the first 16 bits of its
        // target are read.
        for (uint32_t f : {kExclusiveHide, kExclusiveDeny, kExclusiveOptionRules, kExclusiveAlerts, kExclusiveTransacts,
                           kExclusiveTransacts2, kExclusiveLockMark})
          sum += LoadRef(row + f) ? Load16(LoadRef(row + f)) : 0;
        // Four nested chains: alerts, their answers, each answer's transacts and each transact's
        // actions.
        for (const uint8_t* a = LoadRef(row + kExclusiveAlerts); a; a = LoadRef(a))
          for (const uint8_t* x = LoadRef(a + kAlertAnswers); x; x = LoadRef(x))
            for (const uint8_t* t = LoadRef(x + kAlertActionTransacts); t; t = LoadRef(t))
              for (const uint8_t* p = LoadRef(t + kTransactActions); p; p = LoadRef(p))
                sum += Load16(p + kActionPairTarget);
      }
    }
  }
  // The header's slots are an array of 8-byte references, and an unset one is null and passed
  // over.
  for (int i = 0; i < kSlotCount; ++i)
    if (const uint8_t* s = LoadRef(image + kHdrSlots + 8 * i)) sum += Load16(s + kItemSettingId);
  return sum;
}

}  // namespace

// LLVMFuzzerInitialize - writes the packed sample model into the first corpus folder as a seed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* source = getenv("HLCS_SOURCE_DIR");
  std::string corpus;
  // The first argument that does not start with '-' is taken as the corpus folder: "-runs=10
  // corpus" gives "corpus".
  for (int i = 1; i < *argc && corpus.empty(); ++i)
    if ((*argv)[i][0] != '-') corpus = (*argv)[i];
  // Seeding is optional: with no source folder, corpus folder or readable sample, the run goes on
  // without the seed.
  if (!source || corpus.empty()) return 0;
  FILE* f = fopen((std::string(source) + "/samples/models/TV15C170.dat").c_str(), "rb");
  if (!f) return 0;
  std::vector<char> text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.insert(text.end(), buffer, buffer + n);
  fclose(f);
  auto ctx = ParseModelBytes(text.data(), text.size());
  size_t size = 0;
  uint8_t* image = ctx ? PackModelImage(*ctx, &size) : nullptr;
  if (!image) return 0;
  if (FILE* out = fopen((corpus + "/sample.bcs").c_str(), "wb")) {
    fwrite(image, 1, size, out);
    fclose(out);
  }
  FreeModelImage(image);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* block = LoadModelCacheBytes(data, size);
  if (!block) return 0;
  // The walk follows references as pointers, so it may start only once relocation has accepted the
  // block. The block is freed either way.
  if (RelocateModelImage(block, size)) {
    // The volatile store keeps the compiler from dropping the walk as unused work.
    volatile uint64_t sink = Walk(block);
    (void)sink;
  }
  FreeModelImage(block);
  return 0;
}
