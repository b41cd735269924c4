// Tests of the model image: packing, checked relocation, the cache file and the process's image list.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/model_cache.h"
#include "model/model_items.h"
#include "model/model_pack.h"
#include "model/model_reloc.h"
#include "model_test_support.h"
#include "record/setting_ids.h"
#include "sysroot_fixture.h"

namespace hlcs::test {
namespace {

using namespace core;

const uint8_t* Slot(const uint8_t* image, unsigned settingId) {
  return LoadRef(image + kHdrSlots + 8 * SlotIndex(settingId));
}

int CountItems(const uint8_t* image) {
  int n = 0;
  for (const uint8_t* it = LoadRef(image + kHdrFirstItem); it; it = LoadRef(it)) ++n;
  return n;
}

TEST(ModelImage, SampleLayout) {
  std::string text = SampleModelText();
  ImageHolder image(CompileModelBytes(text.data(), text.size()));
  ASSERT_TRUE(image.p);
  const uint8_t* p = image.p;
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(p)), u"9.00");
  EXPECT_GT(Load32(p + kHdrImageSize), kModelHeaderSize);
  EXPECT_EQ(CountItems(p), 360);  // the sample model's items
  ASSERT_TRUE(Slot(p, Setting::dmPaperSize));
  EXPECT_EQ(Load16(Slot(p, Setting::dmPaperSize) + 32), 448);
  EXPECT_EQ(Load16(Slot(p, Setting::dmColor) + 32), 464);  // the base item, not the Identity item that repeats it
  EXPECT_EQ(Load16(Slot(p, Setting::pdmDstResolutionW) + 34), 0);  // the base item, not its variant copy
  EXPECT_EQ(Load32(p + kHdrDeviceFontCount), 5u);
  EXPECT_EQ(Load32(p + kHdrFontCartridgeCount), 3u);
  // The staple item's condition row carries the A5 alert and its answers.
  const uint8_t* staple = Slot(p, Setting::pdmFuncSelectStaple);
  const uint8_t* row = LoadRef(staple + 16);
  ASSERT_TRUE(row);
  EXPECT_EQ(Load16(row + 64), 587);
  const uint8_t* alert = LoadRef(row + 32);
  ASSERT_TRUE(alert);
  EXPECT_EQ(Load16(alert + 16), 346);
  EXPECT_EQ(Load16(alert + 18), 0x30);
  EXPECT_TRUE(LoadRef(LoadRef(alert + 24) + 16));  // the OK answer's Transact
  // The job header starts with CommandString 1 in place.
  const uint8_t* job = LoadRef(p + kHdrCommandBlocks);
  const uint8_t* first = LoadRef(job + 8);
  EXPECT_EQ(Load64(first + 8), 2u);
  EXPECT_EQ(Load64(first + 16), 16u);
  EXPECT_STREQ(reinterpret_cast<const char*>(LoadRef(first + 24)), "\x1b%-12345X@PJL\r\n");
  EXPECT_TRUE(LoadRef(p + kHdrCommandBlocks + 8 * 4) == nullptr);  // no PageEnd group
}

TEST(ModelImage, UnrelocatedFormUsesPlainAndTaggedOffsets) {
  auto ctx = Parse(
      "*Judge 1=A: KPD_RADIOLIST_1 == 1\n"
      "*Transact 1: { A Action2 }\n"
      "*Action 2: { KPD_RADIOLIST_1 2 }\n"
      "*Exclusive: { KPD_RADIOLIST_1 A NULL NULL NULL Transact1 Transact9 NULL\n"
      "  KPD_IDC_PRESET_CHOICE_COLOR NULL NULL NULL NULL Transact1 NULL NULL }\n");
  size_t size = 0;
  ImageHolder image(PackModelImage(*ctx, &size));
  ASSERT_TRUE(image.p);
  const uint8_t* p = image.p;
  EXPECT_EQ(Load32(p + kHdrImageSize), size);
  EXPECT_EQ(Load64(p + kHdrFirstItem), 0u);  // no items
  uint64_t row = Load64(p + kHdrFirstExclusive);
  ASSERT_GE(row, kModelHeaderSize);
  EXPECT_EQ(Load64(p + row), row + kExclusiveRecord);
  EXPECT_EQ(Load64(p + row + 8), (uint64_t{kModelHeaderSize} << 4) | 1);  // the first Judge program
  uint64_t transact = Load64(p + row + 40);
  EXPECT_EQ(transact & 1, 1u);
  EXPECT_EQ(Load64(p + row + 48), 0u);  // no Transact 9
  EXPECT_EQ(Load64(p + row + kExclusiveRecord + 40), transact);
  EXPECT_NE(Load64(p + (transact >> 4) + 16), 0u);  // Action 2, defined after the Transact
  ASSERT_TRUE(RelocateModelImage(image.p, size));
  // The Transact list shared by both rows was converted once and both rows reach it.
  const uint8_t* r0 = LoadRef(p + kHdrFirstExclusive);
  const uint8_t* r1 = LoadRef(r0);
  EXPECT_EQ(LoadRef(r0 + 40), LoadRef(r1 + 40));
  EXPECT_EQ(Load16(LoadRef(LoadRef(r0 + 40) + 16) + 8), 7);
  EXPECT_EQ(LoadRef(r1), nullptr);
  EXPECT_EQ(LoadRef(p + kHdrFirstItem), nullptr);
}

TEST(ModelImage, SlotsNameTheFirstBaseItem) {
  auto ctx = Parse(
      "*OpenUI *KPD_IDC_BASIC_CHOICE_COLOR: Identity *KPD_IDC_PRESET_CHOICE_COLOR\n*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage\n*CloseUI\n"
      "*OpenUI *KPD_IDC_PRESET_CHOICE_PAPERSIZE2: PickPage\n*CloseUI\n");
  size_t size = 0;
  ImageHolder image(PackModelImage(*ctx, &size));
  ASSERT_TRUE(image.p && RelocateModelImage(image.p, size));
  EXPECT_EQ(Load16(Slot(image.p, Setting::dmPaperSize) + 32), 448);
  EXPECT_EQ(Load16(Slot(image.p, Setting::dmColor) + 32), 484);  // an Identity item without a base names itself
}

TEST(ModelImage, CacheBytesGiveTheSameModelAsTheCompile) {
  std::string text = SampleModelText();
  auto ctx = Parse(text);
  size_t size = 0;
  ImageHolder compiled(PackModelImage(*ctx, &size));
  ASSERT_TRUE(compiled.p);
  std::vector<uint8_t> cacheFile(compiled.p, compiled.p + size);
  ASSERT_TRUE(RelocateModelImage(compiled.p, size));
  ImageHolder loaded(LoadModelCacheBytes(cacheFile.data(), cacheFile.size()));
  ASSERT_TRUE(loaded.p);
  ASSERT_TRUE(RelocateModelImage(loaded.p, size));
  EXPECT_EQ(DescribeImage(loaded.p), DescribeImage(compiled.p));
  EXPECT_NE(DescribeImage(loaded.p).find("option 41 A4 size 2100x2970 [86 2026 558 1 142"), std::string::npos);
}

// The damaged-cache walk is the longest test of the suite: its fields are split into shards that run side by side.
constexpr int kDamageShards = 8;
class ModelImageDamage : public ::testing::TestWithParam<int> {};

TEST_P(ModelImageDamage, DamagedCachesAreRefusedOrSafe) {
  const int shard = GetParam();
  std::string text = SampleModelText();
  auto ctx = Parse(text);
  size_t size = 0;
  ImageHolder packed(PackModelImage(*ctx, &size));
  ASSERT_TRUE(packed.p);
  const std::vector<uint8_t> good(packed.p, packed.p + size);
  if (shard == 0) {
    // Size tests: the header alone, a size field off by one, a file cut short.
    EXPECT_FALSE(LoadModelCacheBytes(good.data(), kModelHeaderSize));
    std::vector<uint8_t> bad = good;
    Store32(bad.data() + kHdrImageSize, static_cast<uint32_t>(size - 1));
    EXPECT_FALSE(LoadModelCacheBytes(bad.data(), size));
    EXPECT_FALSE(LoadModelCacheBytes(good.data(), size - 8));
  }
  // Every reference-sized field of the header's references and of the body, changed: the relocation
  // refuses the block or leaves an image that can be walked whole.
  std::vector<size_t> fields;
  if (shard == 0)
    fields = {kHdrFirstItem, kHdrSlots + 8 * 7, kHdrUiResDllName, kHdrCommandBlocks,
              kHdrDeviceFonts, kHdrFirstExclusive, kHdrDeviceFontCount};
  for (size_t at = kModelHeaderSize + 2 * static_cast<size_t>(shard); at + 8 <= size; at += 2 * kDamageShards)
    fields.push_back(at);
  int refused = 0, accepted = 0;
  std::vector<uint8_t> copy = good;  // each change is undone after its try
  for (size_t at : fields) {
    const uint64_t v = Load64(good.data() + at);
    const uint64_t changes[] = {v + 2, v ^ 0x10, size, 0x11, (uint64_t{size - 8} << 4) | 1, v + 0x100000000ull};
    for (uint64_t changed : changes) {
      Store64(copy.data() + at, changed);
      uint8_t* block = LoadModelCacheBytes(copy.data(), copy.size());
      std::copy(good.begin() + static_cast<ptrdiff_t>(at), good.begin() + static_cast<ptrdiff_t>(at + 8),
                copy.begin() + static_cast<ptrdiff_t>(at));
      if (!block) continue;
      if (RelocateModelImage(block, size)) {
        ++accepted;
        DescribeImage(block);
      } else {
        ++refused;
      }
      FreeModelImage(block);
    }
  }
  EXPECT_GT(refused, 1000 / kDamageShards);
  EXPECT_GT(accepted, 0);  // numbers and texts change without breaking the image
}
INSTANTIATE_TEST_SUITE_P(Shards, ModelImageDamage, ::testing::Range(0, kDamageShards));

TEST(ModelImage, FoundDamagedCachesAreRefused) {
  // Cache files a fuzzer made: each must be refused or relocated without reading outside the block.
  for (const char* name : {"cache_option_at_end.bcs"}) {
    std::string bytes = ReadHostFile(SourceDir() + "/tests/fixtures/models/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    ImageHolder block(LoadModelCacheBytes(bytes.data(), bytes.size()));
    if (block.p && RelocateModelImage(block.p, bytes.size())) DescribeImage(block.p);
  }
}

TEST(ModelImage, CacheFileNames) {
  char16_t out[264];
  struct Case {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\drv\\TV15C170.dat", u"C:\\drv\\TV15C170.BCS"},
      {u"C:\\drv\\model", u"C:\\drv\\model.BCS"},
      {u"C:\\drv.old\\model", u"C:\\drv.BCS"},
      {u"C:\\a.b\\m.x.y", u"C:\\a.b\\m.x.BCS"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(GetModelCacheFileName(out, 264, c.path));
    EXPECT_EQ(std::u16string(out), c.name);
  }
  std::u16string longPath = u"C:\\" + std::u16string(300, u'a') + u".dat";
  EXPECT_FALSE(GetModelCacheFileName(out, 264, longPath.c_str()));
}

TEST(ModelImage, ImagesAreListedByTheirWholePath) {
  FreeModelImageCache();
  std::string text = SampleModelText();
  uint8_t* a = CompileModelBytes(text.data(), text.size());
  uint8_t* b = CompileModelBytes(text.data(), text.size());
  uint8_t* c = CompileModelBytes(text.data(), text.size());
  AddCachedModelImage(a, u"C:\\drivers\\one\\TV15C170.dat");
  AddCachedModelImage(b, u"C:\\drivers\\two\\TV15C170.dat");
  AddCachedModelImage(c, u"C:\\m.dat");  // shorter than twelve characters: listed all the same
  EXPECT_EQ(FindCachedModelImage(u"c:\\DRIVERS\\one\\tv15c170.DAT"), a);
  EXPECT_EQ(FindCachedModelImage(u"C:\\drivers\\two\\TV15C170.dat"), b);
  EXPECT_EQ(FindCachedModelImage(u"C:\\m.dat"), c);
  EXPECT_EQ(FindCachedModelImage(u"C:\\drivers\\three\\TV15C170.dat"), nullptr);
  FreeModelImageCache();
  EXPECT_EQ(FindCachedModelImage(u"C:\\m.dat"), nullptr);
}

}  // namespace
}  // namespace hlcs::test
