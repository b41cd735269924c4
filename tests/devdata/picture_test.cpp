// The device picture: layers chosen from options and status, ordered with masks and raster operations.
#include <algorithm>
#include <map>
#include <sstream>

#include "lumdat_fixture.h"

namespace lumdat::test {
namespace {

// A masked layer takes two steps at the same position: kAnd with the mask blackens the area where
// the mask is black, then kPaint adds the picture there. A kCopy layer needs no mask.
constexpr uint32_t kCopy = 0x00CC0020, kAnd = 0x008800C6, kPaint = 0x00EE0086;

// The layers as "NAME x,y rop-letter" lines: C copy, A and (mask), P paint.
std::vector<std::string> Picture(DWORD kind, Record& rec, DWORD* err = nullptr, int failAfter = -1) {
  Record common;
  // The low 16 bits of the kind pick the child id for the record: 1 gives 1, 2 gives 3, 8 gives 4,
  // the rest 7. So 0x80000001 still uses child 1, while 4 and 0x8000 find child 7 through the root
  // length of 7.
  StatusTree tree(common.get(), (kind & 0xFFFF) == 1 ? 1 : (kind & 0xFFFF) == 2 ? 3 : (kind & 0xFFFF) == 8 ? 4 : 7,
                  rec.get(), 7);
  // Armed only after the tree is built, so the refusal hits the export and not the fixture.
  // failAfter is the number of allocations let through first; -1 leaves them all alone.
  if (failAfter >= 0) HlcsFailAllocations(unsigned(failAfter), 1);
  BitmapLayerInfo* info = Lum().CreateBitmapInfo(kind, tree.root, 3);
  if (err) *err = GetLastError();
  // Switched off before the lines below allocate anything of their own.
  HlcsFailAllocations(0, 0);
  std::vector<std::string> out;
  // A refused picture becomes the single line "null", which keeps it apart from a valid picture
  // without layers, an empty list.
  if (!info) return {"null"};
  EXPECT_EQ(info->signature, 200);
  EXPECT_EQ(info->entrySize, 48u);
  for (uint32_t i = 0; i < info->count; ++i) {
    const BitmapLayer& l = info->layers[i];
    std::ostringstream s;
    // An operation other than the three becomes '?', so it fails the comparison instead of passing
    // unnoticed.
    s << l.name << " " << l.x << "," << l.y << " " << (l.rop == kCopy ? 'C' : l.rop == kAnd ? 'A' : l.rop == kPaint ? 'P' : '?');
    out.push_back(s.str());
  }
  // The lines are copies, so the record and its layers can be released before returning.
  EXPECT_TRUE(Lum().DisposeBitmapInfo(info));
  return out;
}

using Layers = std::vector<std::string>;

TEST(LumPicture, BasePictureFollowsTrayFour) {
  Record rec;
  rec.AddStatus(10001);
  rec.AddTray(6);
  // Starts at 1 so that the 0 below must have come from the export.
  DWORD err = 1;
  EXPECT_EQ(Picture(1, rec, &err), (Layers{"BM_BASE_1 0,0 C"}));
  EXPECT_EQ(err, 0u);
  // The same status without the tray item of code 6 switches the base from BM_BASE_1 to BM_BASE_2.
  Record without;
  without.AddStatus(10001);
  EXPECT_EQ(Picture(1, without), (Layers{"BM_BASE_2 0,0 C"}));
}

TEST(LumPicture, MarkersAndMasks) {
  Record rec;
  rec.AddStatus(41300);  // tray 3 empty: 141000 with value 3
  rec.AddStatus(10001);
  rec.AddTray(6);
  EXPECT_EQ(Picture(1, rec), (Layers{"BM_BASE_1 0,0 C", "BM_POINT_3_B 125,132 A", "BM_POINT_3 125,132 P"}));

  // Shows the order: base, then the layer of device 8, then the status marker. Each mask comes
  // directly before its picture at the same position.
  Record mail;
  mail.AddStatus(40352);  // output tray full: 40300 with value 22
  mail.AddDevice(8);
  mail.AddTray(6);
  EXPECT_EQ(Picture(1, mail), (Layers{"BM_BASE_1 0,0 C", "BM_MAIL_B 0,0 A", "BM_MAIL 0,0 P", "BM_POINT_11_B 39,45 A",
                                     "BM_POINT_11 39,45 P"}));
}

TEST(LumPicture, PowerOffAndCautionsByAlertBit) {
  Record rec;
  // The power-off layer stands alone: neither 40300 nor 10032 adds anything beside it.
  rec.AddStatus(-254);
  rec.AddStatus(40300);
  rec.AddStatus(10032);
  rec.AddTray(6);
  EXPECT_EQ(Picture(1, rec), (Layers{"BM_BASE_1 0,0 C", "BM_POWEROFF_B 0,0 A", "BM_POWEROFF 0,0 P"}));

  Record toner;
  toner.AddStatus(10032);
  toner.AddTray(6);
  EXPECT_EQ(Picture(1, toner), (Layers{"BM_BASE_1 0,0 C"}));
  // The same record gains the caution pair only with bit 0x80000000 set in the kind; with kind 1
  // alone the status draws nothing.
  EXPECT_EQ(Picture(0x80000001, toner), (Layers{"BM_BASE_1 0,0 C", "BM_CAUTION_B 0,0 A", "BM_CAUTION 0,0 P"}));
}

TEST(LumPicture, InterposerMovesFinisherAndReplacesThePointer) {
  Record rec;
  rec.AddStatus(42010);
  rec.AddDevice(41);
  rec.AddDevice(38);
  // No tray of code 6 was added, hence BM_BASE_2. The finisher is placed at x = -13, so a bitmap
  // may begin left of the canvas, and the one status brings two markers.
  EXPECT_EQ(Picture(1, rec), (Layers{"BM_BASE_2 0,0 C", "BM_INSER_B 0,0 A", "BM_INSER 0,0 P", "BM_FIN2_A_B -13,0 A",
                                    "BM_FIN2_A -13,0 P", "BM_POINT_17_B 105,28 A", "BM_POINT_17 105,28 P",
                                    "BM_POINT_18_B 59,64 A", "BM_POINT_18 59,64 P"}));
  Record fin3;
  fin3.AddStatus(40241);
  fin3.AddDevice(21);
  fin3.AddTray(6);
  EXPECT_EQ(Picture(1, fin3), (Layers{"BM_BASE_1 0,0 C", "BM_FIN3_A_B 0,0 A", "BM_FIN3_A 0,0 P",
                                     "BM_POINT_21_B 47,64 A", "BM_POINT_21 47,64 P"}));
}

// Painted - where a layer paints, from the picture files the resources are made of: an even-level layer
// paints where its mask is black, a copied layer everywhere in its bitmap. Read once per name.
struct Painted {
  int w = 0, h = 0;
  std::vector<bool> at;  // top row first
  // The box starts inverted, with right below left, so the first painted pixel sets all four
  // sides.
  int left = 0, top = 0, right = -1, bottom = -1;  // the box around what it paints
};
// For a masked layer this reads the mask, NAME_B.bmp, and not the picture. The returned reference
// stays valid because std::map does not move its elements when others are inserted.
const Painted& PaintOf(const std::string& name, bool masked) {
  static std::map<std::string, Painted> cache;
  // The entry exists before the file is read, so an unreadable file is remembered with w = 0;
  // callers must check the width.
  auto [it, fresh] = cache.try_emplace(name + (masked ? "_B" : ""));
  Painted& p = it->second;
  if (!fresh) return p;
  std::string bmp = hlcs::test::ReadHostFile(hlcs::test::SourceDir() + "/src/devdata/pictures/" + it->first + ".bmp");
  // 54 bytes are the 14-byte file header plus the 40-byte info header. Inside them, offset 10
  // holds the start of the pixels, 18 the width and 22 the height.
  if (bmp.size() < 54) return p;
  int32_t w, h;
  uint32_t bits;
  memcpy(&bits, bmp.data() + 10, 4);
  memcpy(&w, bmp.data() + 18, 4);
  memcpy(&h, bmp.data() + 22, 4);
  // One byte per pixel, with rows padded to a multiple of four: a width of 125 takes 128 bytes.
  const size_t stride = (size_t(w) + 3) & ~size_t(3);
  if (w <= 0 || h <= 0 || bits + stride * size_t(h) > bmp.size()) return p;
  p.w = w;
  p.h = h;
  p.at.assign(size_t(w) * h, false);
  p.left = w;
  p.top = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom first, so y = 0 reads the last row of the file. A negative height,
      // which marks a top-first file, was turned away above.
      uint8_t index = uint8_t(bmp[bits + stride * size_t(h - 1 - y) + size_t(x)]);
      // The palette follows the headers with four bytes per colour: index 2 starts at byte 62.
      const char* rgb = bmp.data() + 54 + 4 * size_t(index);
      bool paints = !masked || (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0);
      if (!paints) continue;
      p.at[size_t(y) * w + x] = true;
      p.left = std::min(p.left, x), p.right = std::max(p.right, x);
      p.top = std::min(p.top, y), p.bottom = std::max(p.bottom, y);
    }
  return p;
}

TEST(LumPicture, EveryLayerOfEveryOptionStaysOnTheCanvasAndTheMailboxClearsTheInterposer) {
  constexpr int kCanvasW = 260, kCanvasH = 190;
  // 0 stands for no option device; the others are added as device codes.
  const uint32_t options[] = {0, 6, 31, 8, 38, 39, 21};
  // Statuses that bring the options' markers: finishing, output trays 10, 11 and 13 (30 and 31 with
  // Finisher 3000B), a mailbox bin, the booklet finisher's and Finisher 3000B's own trays.
  const uint32_t statuses[] = {10001, 42005, 40241, 40340, 40341, 40343, 40352, 40380, 40371};
  for (uint32_t option : options) {
    for (bool interposer : {false, true}) {
      for (uint32_t status : statuses) {
        SCOPED_TRACE(testing::Message() << "option " << option << (interposer ? " with interposer" : "")
                                        << ", status " << status);
        Record rec;
        rec.AddStatus(status);
        rec.AddTray(6);
        if (option) rec.AddDevice(option);
        if (interposer) rec.AddDevice(41);
        struct Placed {
          const Painted* p;
          int x, y;
        };
        std::map<std::string, Placed> placed;
        for (const std::string& line : Picture(1, rec)) {
          std::istringstream in(line);
          std::string name, at;
          char rop;
          in >> name >> at >> rop;
          if (rop == 'A') continue;  // a mask: its layer follows
          // stoi stops at the comma, so "125,132" yields 125 for x and, from the text after the
          // comma, 132 for y. Negative values such as -13 parse the same way.
          int x = std::stoi(at), y = std::stoi(at.substr(at.find(',') + 1));
          const Painted& p = PaintOf(name, rop == 'P');
          ASSERT_GT(p.w, 0) << name;
          // The test uses the painted box and not the bitmap's size: a layer at x = -13 passes if
          // its first 13 columns paint nothing.
          EXPECT_TRUE(x + p.left >= 0 && y + p.top >= 0 && x + p.right < kCanvasW && y + p.bottom < kCanvasH)
              << name << " at " << at << " paints off the canvas";
          placed[name] = {&p, x, y};
        }
        // Both names are checked first because operator[] would insert an empty entry with a null
        // picture for a missing one.
        if (!placed.count("BM_MAIL") || !placed.count("BM_INSER")) continue;
        const Placed mail = placed["BM_MAIL"], inser = placed["BM_INSER"];
        int both = 0;
        for (int y = 0; y < mail.p->h; ++y)
          for (int x = 0; x < mail.p->w; ++x) {
            // Converts a mailbox pixel to canvas coordinates and then to the interposer's own
            // bitmap, since the two may be placed differently.
            int ix = x + mail.x - inser.x, iy = y + mail.y - inser.y;
            // The range checks stand before the lookup, so a pixel outside the interposer's bitmap
            // counts as 0 and never indexes the vector.
            both += mail.p->at[size_t(y) * mail.p->w + x] && ix >= 0 && iy >= 0 && ix < inser.p->w &&
                    iy < inser.p->h && inser.p->at[size_t(iy) * inser.p->w + ix];
          }
        EXPECT_EQ(both, 0) << "the mailbox covers the interposer";
      }
    }
  }
}

TEST(LumPicture, KindsWithoutPriorityTable) {
  Record rec;
  rec.AddStatus(40300);
  rec.AddTray(6);
  // A picture without layers is still a success: an empty list, not "null".
  EXPECT_EQ(Picture(4, rec), (Layers{}));
  Record none;
  EXPECT_EQ(Picture(0x8000, none), (Layers{"BM_BASE_2 0,0 C"}));
}

TEST(LumPicture, RefusedAllocationsReportMemory) {
  Record rec;
  rec.AddStatus(10001);
  hlcs::test::TempSysRoot root;
  // Refuses the first, second, third and fourth allocation in turn, one per pass.
  for (unsigned after = 0; after < 4; ++after) {
    DWORD err = 0;
    Layers l = Picture(1, rec, &err, int(after));
    // Two results are allowed: no picture with the memory error, or a picture that lacks what
    // could not be added. With status 10001 alone the full picture is just the base layer, hence
    // at most one.
    if (l == Layers{"null"}) EXPECT_EQ(err, ERROR_NOT_ENOUGH_MEMORY) << after;
    else EXPECT_LE(l.size(), 1u) << "a layer that cannot be added is missing";
  }
}

}  // namespace
}  // namespace lumdat::test
