// The aggregate capability block through HLCSDrvGetCaps: its layout against the single capabilities, the
// version limits, failures mid-way, and a release that frees only blocks handed out.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "exc_fixture.h"
#include "hlcs/platform_test.h"

namespace hlcs::test {
namespace {

// The block's fields as the interface documents them, in gathering order: the capability each copies, its kind, its
// offset (a list's count, a pair's first half), its second offset (a list's pointer, a pair's second half), the
// status item whose supported bit gates it and the field that must be non-zero before it is gathered (0: none).
enum LayoutKind { kScalar, kValues, kNames24, kNames64, kNames260, kSizes, kPair16, kPair32 };
// Indexed by LayoutKind, so the order here must follow the enum. Only the list kinds look their
// width up: three kNames64 entries take 3 * 64 = 192 bytes.
constexpr int kEntryBytes[] = {4, 4, 24, 64, 260, 8, 4, 8};
struct LayoutField {
  uint32_t caps;
  LayoutKind kind;
  int offset, second;
  uint32_t item;
  // An offset into the block, not a capability id. Offset 0 can stand for none because the block
  // starts with the bitmap's pointer, which gates nothing.
  int gate;
};
// A gate field's own row has to come before the rows it gates. Capability 31 fills offset 272, for
// example, and the rows of 32 and 33 then depend on that value.
constexpr LayoutField kLayout[] = {
    {1, kScalar, 8, 0, 1, 0},
    {2, kValues, 12, 16, 2, 0},
    {3, kNames24, 24, 32, 2, 0},
    {4, kValues, 40, 48, 3, 0},
    {5, kNames64, 56, 64, 3, 0},
    {127, kNames260, 1132, 1136, 3, 0},
    {6, kValues, 72, 80, 4, 0},
    {7, kNames64, 88, 96, 4, 0},
    {8, kScalar, 104, 0, 5, 0},
    {107, kValues, 1024, 1032, 5, 0},
    {9, kScalar, 108, 0, 6, 0},
    {10, kValues, 112, 120, 7, 0},
    {11, kNames64, 128, 136, 7, 0},
    {12, kSizes, 144, 152, 7, 0},
    {13, kPair16, 160, 162, 7, 0},
    {14, kPair16, 164, 166, 7, 0},
    {124, kPair32, 1112, 1116, 7, 0},
    {125, kPair32, 1120, 1124, 7, 0},
    {15, kValues, 168, 176, 8, 0},
    {16, kNames64, 184, 192, 8, 0},
    {17, kScalar, 200, 0, 9, 0},
    {18, kValues, 204, 208, 10, 0},
    {19, kScalar, 216, 0, 11, 0},
    {20, kPair16, 220, 222, 11, 0},
    {21, kPair16, 224, 226, 11, 0},
    {22, kScalar, 228, 0, 12, 0},
    {23, kScalar, 232, 0, 13, 0},
    {24, kScalar, 236, 0, 14, 0},
    {105, kValues, 992, 1000, 14, 0},
    {106, kValues, 1008, 1016, 14, 0},
    {25, kScalar, 240, 0, 15, 0},
    {26, kScalar, 244, 0, 15, 0},
    {27, kScalar, 248, 0, 15, 0},
    {28, kScalar, 252, 0, 15, 0},
    {29, kScalar, 256, 0, 15, 0},
    {103, kValues, 964, 968, 15, 0},
    {104, kValues, 976, 984, 15, 0},
    {30, kValues, 260, 264, 16, 0},
    {31, kScalar, 272, 0, 17, 0},
    {32, kValues, 276, 280, 17, 272},
    {33, kNames64, 288, 296, 17, 272},
    {34, kScalar, 304, 0, 18, 0},
    {35, kScalar, 308, 0, 18, 304},
    {36, kScalar, 312, 0, 18, 304},
    {37, kScalar, 316, 0, 18, 304},
    {38, kScalar, 320, 0, 18, 304},
    {39, kValues, 324, 328, 19, 0},
    {40, kValues, 336, 344, 20, 0},
    {41, kValues, 352, 360, 21, 0},
    {42, kScalar, 368, 0, 22, 0},
    {43, kScalar, 372, 0, 23, 0},
    {44, kScalar, 376, 0, 24, 0},
    {45, kValues, 380, 384, 25, 0},
    {46, kScalar, 392, 0, 26, 0},
    {47, kValues, 396, 400, 27, 0},
    {48, kScalar, 408, 0, 28, 0},
    {101, kScalar, 956, 0, 28, 0},
    {102, kScalar, 960, 0, 28, 0},
    {49, kScalar, 412, 0, 29, 0},
    {50, kScalar, 416, 0, 30, 0},
    {51, kScalar, 420, 0, 31, 0},
    {52, kScalar, 424, 0, 32, 0},
    {53, kScalar, 428, 0, 33, 0},
    {54, kValues, 432, 440, 34, 0},
    {55, kScalar, 448, 0, 35, 0},
    {56, kValues, 452, 456, 13, 0},
    {57, kScalar, 464, 0, 36, 0},
    {66, kValues, 468, 472, 20, 0},
    {67, kValues, 480, 488, 21, 0},
    {60, kScalar, 496, 0, 38, 0},
    {257, kScalar, 500, 0, 257, 0},
    {61, kValues, 504, 512, 39, 0},
    {62, kScalar, 520, 0, 40, 0},
    {258, kScalar, 524, 0, 40, 0},
    {259, kScalar, 528, 0, 40, 0},
    {63, kScalar, 532, 0, 41, 0},
    {260, kScalar, 536, 0, 41, 0},
    {261, kScalar, 540, 0, 41, 0},
    {64, kScalar, 544, 0, 42, 0},
    {262, kScalar, 548, 0, 42, 0},
    {263, kScalar, 552, 0, 42, 0},
    {65, kScalar, 556, 0, 43, 0},
    {264, kScalar, 560, 0, 43, 0},
    {265, kScalar, 564, 0, 43, 0},
    {270, kScalar, 632, 0, 258, 0},
    {266, kValues, 568, 576, 259, 0},
    {267, kNames64, 584, 592, 259, 0},
    {268, kValues, 600, 608, 260, 0},
    {269, kNames64, 616, 624, 260, 0},
    {271, kValues, 636, 640, 261, 0},
    {272, kNames64, 648, 656, 261, 0},
    {69, kScalar, 664, 0, 45, 0},
    {273, kScalar, 668, 0, 263, 0},
    {274, kScalar, 672, 0, 264, 0},
    {275, kValues, 676, 680, 264, 0},
    {70, kScalar, 688, 0, 46, 0},
    {71, kScalar, 692, 0, 47, 0},
    {72, kScalar, 696, 0, 48, 0},
    {73, kScalar, 700, 0, 49, 0},
    {74, kScalar, 704, 0, 50, 0},
    {75, kValues, 708, 712, 51, 0},
    {76, kScalar, 720, 0, 19, 0},
    {77, kValues, 724, 728, 16, 0},
    {78, kScalar, 736, 0, 16, 0},
    {79, kScalar, 740, 0, 47, 0},
    {80, kScalar, 744, 0, 52, 0},
    {81, kScalar, 748, 0, 53, 0},
    {82, kScalar, 752, 0, 54, 0},
    {84, kScalar, 872, 0, 55, 0},
    {85, kValues, 840, 848, 56, 0},
    {86, kNames64, 856, 864, 56, 0},
    {87, kScalar, 876, 0, 57, 0},
    {88, kScalar, 880, 0, 58, 0},
    {89, kScalar, 884, 0, 59, 0},
    {90, kScalar, 888, 0, 59, 0},
    {91, kScalar, 892, 0, 59, 0},
    {92, kValues, 896, 904, 60, 0},
    {93, kValues, 912, 920, 61, 0},
    {94, kScalar, 928, 0, 62, 0},
    {95, kScalar, 932, 0, 63, 0},
    {96, kScalar, 936, 0, 64, 0},
    {97, kScalar, 940, 0, 65, 0},
    {98, kScalar, 944, 0, 66, 0},
    {99, kScalar, 948, 0, 67, 0},
    {100, kScalar, 952, 0, 67, 0},
    {108, kScalar, 1040, 0, 68, 0},
    {109, kValues, 1044, 1048, 68, 0},
    {110, kScalar, 1056, 0, 69, 0},
    {111, kScalar, 1060, 0, 70, 0},
    {112, kScalar, 1064, 0, 71, 0},
    {113, kScalar, 1068, 0, 71, 1064},
    {114, kScalar, 1072, 0, 71, 1064},
    {115, kScalar, 1076, 0, 71, 1064},
    {116, kScalar, 1080, 0, 71, 1064},
    {117, kScalar, 1084, 0, 72, 0},
    {118, kScalar, 1088, 0, 73, 0},
    {119, kScalar, 1092, 0, 74, 0},
    {120, kScalar, 1096, 0, 75, 0},
    {121, kScalar, 1100, 0, 76, 0},
    {122, kScalar, 1104, 0, 77, 0},
    {123, kScalar, 1108, 0, 78, 0},
    {83, kScalar, 756, 0, 10, 0},
    {276, kScalar, 760, 0, 265, 0},
    {277, kValues, 764, 768, 266, 0},
    {278, kValues, 776, 784, 267, 0},
    {279, kNames64, 792, 800, 267, 0},
    {280, kScalar, 808, 0, 268, 0},
    {281, kValues, 812, 816, 269, 0},
    {282, kNames64, 824, 832, 269, 0},
    {126, kScalar, 1128, 0, 79, 0},
};
// Pins the number of rows, so one dropped or added by accident stops the build instead of quietly
// changing what the test covers.
static_assert(std::size(kLayout) == 150);
// The end of the furthest field: capability 127's pointer at 1136 plus its 8 bytes.
constexpr int kBlockBytes = 1144;

// Helpers that read the block by raw byte offset, so the layout is checked against kLayout's
// numbers and not against a struct declaration that could share the same mistake.
class AllCapsTest : public ExcTest {
 protected:
  // OpenWithoutBinsOrEmulation - the sample without its output bin and emulation items.
  uint32_t OpenWithoutBinsOrEmulation() {
    InstallWithItem("Plain", "", "",
                    {"KPD_IDC_PRESET_CHOICE_OUTPUT", "KPD_IDC_BASIC_CHOICE_OUTPUT", "KPD_IDC_OTHERS_CHOICE_EMULATION"});
    return Open(16, "Plain");
  }
  // Block - the 32-bit answer widened, as the caller reaches the block.
  static uint8_t* Block(int32_t answer) {
    // Going through uint32_t first widens with zeros. Straight from int32_t, an address with its
    // top bit set would be sign-extended into a different 64-bit address.
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(answer)));
  }
  static int32_t I32(const uint8_t* b, int offset) {
    int32_t v;
    std::memcpy(&v, b + offset, 4);
    return v;
  }
  // Pointers take 8 bytes in the block, although the block's own address comes back in 32 bits.
  static const uint8_t* Ptr(const uint8_t* b, int offset) {
    uint64_t v;
    std::memcpy(&v, b + offset, 8);
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(v));
  }
  // ExpectList - the block's list field holds what the capability's two calls give.
  void ExpectList(uint32_t id, const uint8_t* b, uint32_t caps, int count, int pointer, int width) {
    // The count is asked for afresh, so the block is compared with a live answer. A count of 0 and
    // a failure of -1 are treated alike: the block must then hold count 0 and a null pointer.
    const int32_t n = api_.GetCaps(id, caps, nullptr);
    SCOPED_TRACE(caps);
    if (n <= 0) {
      EXPECT_EQ(I32(b, count), 0);
      EXPECT_EQ(Ptr(b, pointer), nullptr);
      return;
    }
    std::vector<uint8_t> direct(static_cast<size_t>(n) * static_cast<size_t>(width));
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next field.
    ASSERT_EQ(api_.GetCaps(id, caps, direct.data()), n);
    ASSERT_EQ(I32(b, count), n);
    ASSERT_NE(Ptr(b, pointer), nullptr);
    // Compares whole entries, so in name lists the bytes after each terminating NUL must agree as
    // well.
    EXPECT_EQ(std::memcmp(Ptr(b, pointer), direct.data(), direct.size()), 0);
  }
};

// Every field of the block holds what its own capability answers the same session, or 0 where its status item is not
// supported or its gate field is 0; every byte that no field names is 0.
TEST_F(AllCapsTest, BlockHoldsWhatEachCapabilityAnswers) {
  uint32_t id = Open();
  const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
  // The answer is the block's address as a signed 32-bit number, so this also requires an address
  // below 2 GB.
  ASSERT_GT(answer, 0);
  const uint8_t* b = Block(answer);
  uint8_t bitmap[64];
  // The answer is the bitmap's size in bytes; 64 bytes have room for status items 1 to 512.
  ASSERT_EQ(api_.GetCaps(id, 0, bitmap), 64);
  ASSERT_NE(Ptr(b, 0), nullptr);
  EXPECT_EQ(std::memcmp(Ptr(b, 0), bitmap, 64), 0);
  // Marks each byte that some row claims. What stays unmarked is padding, such as bytes 28 to 31
  // between the count at 24 and the pointer at 32, and is checked for zero after the loop.
  std::vector<bool> named(kBlockBytes, false);
  auto name = [&](int offset, int bytes) { std::fill_n(named.begin() + offset, bytes, true); };
  name(0, 8);
  int gathered = 0;
  for (const LayoutField& f : kLayout) {
    SCOPED_TRACE(testing::Message() << "capability " << f.caps << " at " << f.offset);
    // Items count from 1 and the highest bit of a byte comes first. Item 37 gives 36 >> 3 = byte 4
    // and 0x80 >> 4 = mask 0x08.
    const bool supported = (bitmap[(f.item - 1) >> 3] & (0x80u >> ((f.item - 1) & 7))) != 0;
    // The gate is read from the block itself, so a gated row is judged by the value that was
    // gathered, not by a new call.
    const bool gated = supported && (f.gate == 0 || I32(b, f.gate) != 0);
    gathered += gated ? 1 : 0;
    switch (f.kind) {
      case kScalar:
        name(f.offset, 4);
        EXPECT_EQ(I32(b, f.offset), gated ? api_.GetCaps(id, f.caps, nullptr) : 0);
        break;
      case kPair16:
      case kPair32: {
        const int bytes = f.kind == kPair16 ? 4 : 8;
        // Makes sure the halves are adjacent, as in 160 and 162, because the single memcmp below
        // covers both and the second offset is not used again.
        ASSERT_EQ(f.second, f.offset + bytes / 2);
        name(f.offset, bytes);
        // Starts as zeros, which is what the block must hold when the row is not gathered.
        uint8_t pair[8] = {};
        if (gated) api_.GetCaps(id, f.caps, pair);
        EXPECT_EQ(std::memcmp(b + f.offset, pair, static_cast<size_t>(bytes)), 0);
        break;
      }
      default:
        name(f.offset, 4);
        name(f.second, 8);
        if (gated) {
          ExpectList(id, b, f.caps, f.offset, f.second, kEntryBytes[f.kind]);
        } else {
          EXPECT_EQ(I32(b, f.offset), 0);
          EXPECT_EQ(Ptr(b, f.second), nullptr);
        }
        break;
    }
  }
  // Guards against an empty pass: if hardly any item were supported, a block of zeros would
  // satisfy nearly every check above.
  EXPECT_GT(gathered, 100) << "the sample supports most status items";
  for (int i = 0; i < kBlockBytes; ++i) {
    if (named[static_cast<size_t>(i)]) continue;
    EXPECT_EQ(b[i], 0) << "byte " << i << " belongs to no field";
  }
  // Neither the gathering nor the single calls made for comparison may leave an error behind.
  EXPECT_EQ(api_.GetLastError(id), 0);
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
  // Released once: the same address again, an address inside it, and one never handed out free nothing.
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), -1);
  int local = 0;
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, &local), -1);
  // A null address is accepted with 1, unlike an unknown address, which gets -1.
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, nullptr), 1);
  EXPECT_EQ(api_.GetCaps(0, 0x80000001, nullptr), -1);
}

TEST_F(AllCapsTest, VersionFiveStopsAtCapability57) {
  uint32_t id = Open();
  // Lowers the version of a session that is already open; the gathering must follow the version in
  // force at the call.
  Init(5);
  const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
  ASSERT_GT(answer, 0);
  const uint8_t* b = Block(answer);
  // The bitmap is a global memory block of its own, and below version 6 it has 32 bytes instead of
  // 64.
  EXPECT_EQ(GlobalSize(const_cast<uint8_t*>(Ptr(b, 0))), 32u);
  // Capability 57 sits at 464 and takes 4 bytes, so 468 is the first byte past it. The rows placed
  // from there on belong to capabilities above 57 and must stay zero.
  for (int i = 468; i < 1144; ++i) ASSERT_EQ(b[i], 0) << i;
  // Capability 1 shows that the lower part was filled, so the zeros above do not come from an
  // empty block.
  EXPECT_EQ(I32(b, 8), 1);
  EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
}

TEST_F(AllCapsTest, FailuresFreeWhatWasGathered) {
  // A model without an output bin or emulation item: those lists stay empty and the gathering succeeds.
  uint32_t sample = OpenWithoutBinsOrEmulation();
  const int32_t whole = api_.GetCaps(sample, 0x80000001, nullptr);
  ASSERT_GT(whole, 0);
  // Offsets 88 and 96 are the count and pointer of capability 7; 380 below is the count of
  // capability 45.
  EXPECT_EQ(I32(Block(whole), 88), 0);
  EXPECT_EQ(Ptr(Block(whole), 96), nullptr);
  EXPECT_EQ(I32(Block(whole), 380), 0);
  EXPECT_EQ(api_.GetCaps(sample, 0x80000002, Block(whole)), 1);
  uint32_t id = Open();
  // The block itself: 0, the last error untouched.
  HlcsFailAllocations(0, 1);
  EXPECT_EQ(api_.GetCaps(id, 0x80000001, nullptr), 0);
  EXPECT_EQ(api_.GetLastError(id), 0);
  // Memory that runs out part-way at several points: 0 and error 100 each time (the leak checker sees the rest).
  for (unsigned after : {0u, 1u, 5u, 20u}) {
    // The large count keeps every later allocation failing too, so the gathering cannot recover
    // after the first refusal.
    HlcsFailAllocations(after, 1000000);
    const int32_t answer = api_.GetCaps(id, 0x80000001, nullptr);
    // Switched off before the answer is looked at, so that a release below runs with allocations
    // working again.
    HlcsFailAllocations(0, 0);
    // The gathering may finish before the shortage is reached. The block is then a normal one and
    // has to be released here, or it would leak.
    if (answer > 0) {
      EXPECT_EQ(api_.GetCaps(id, 0x80000002, Block(answer)), 1);
      continue;
    }
    EXPECT_EQ(answer, 0) << after;
  }
  // Two allocations succeed, so the block exists and the shortage strikes during the gathering.
  // That case sets last error 100, whereas failing to get the block itself left it at 0.
  HlcsFailAllocations(2, 1000000);
  EXPECT_EQ(api_.GetCaps(id, 0x80000001, nullptr), 0);
  HlcsFailAllocations(0, 0);
  EXPECT_EQ(api_.GetLastError(id), 100);
}

}  // namespace
}  // namespace hlcs::test
