// Paths and pens: pens realised from line attributes, the pen commands sent on change, paths as path commands,
// the path hooks and complex clips, read back through the decoder.
#include <cstring>

#include "capture_device.h"
#include "clip_cache.h"
#include "drawing.h"
#include "gdi/engine/engine.h"

namespace hlcs::test {
namespace {

using namespace gr;

constexpr FIX kPx = 16;  // one pixel in 28.4

// TestPath - an engine path built record by record, as the engine lays it out.
struct TestPath : gdi::EngPath {
  void Add(FLONG flags, std::vector<POINTFIX> pts) {
    Record r;
    r.flags = flags;
    r.pts = std::move(pts);
    recs.push_back(std::move(r));
  }
  // Sets the curve count from the records, so it has to run after the last Add. The start point of
  // a subpath is not counted and a Bézier takes three points: a closed rectangle of four points
  // counts 4 - 1 = 3, and its closing edge is not in the count.
  void Finish() {
    ULONG curves = 0;
    for (auto& r : recs) {
      size_t n = r.pts.size() - ((r.flags & PD_BEGINSUBPATH) ? 1 : 0);
      curves += ULONG((r.flags & PD_BEZIERS) ? n / 3 : n);
    }
    cCurves = curves;
  }
};

// The four corners go into one record that begins, ends and closes its subpath, so the edge back
// to the first corner is implied. Coordinates are given in pixels and stored in 28.4: 11 becomes
// 176.
void Rect(TestPath& p, LONG l, LONG t, LONG r, LONG b) {
  p.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
        {{l * kPx, t * kPx}, {r * kPx, t * kPx}, {r * kPx, b * kPx}, {l * kPx, b * kPx}});
}

// The member ok is the expected result of RealizePen; where it is 0, the expected width, pattern
// and unit are not looked at.
struct PenCase {
  const char* name;
  FLONG fl;
  float width;
  XFORML xform;
  std::vector<LONG> style;
  int ok;
  int16_t expectWidth;
  int32_t pattern;
  int16_t unit;
};

TEST(Pens, LineAttributesBecomeTheDevicePen) {
  CaptureDevice d;
  d.dev()->resolution = 600;
  const XFORML half{0.5f, 0, 0, 0.5f, 0, 0}, stretched{1, 0, 0, 2, 0, 0}, id{1, 0, 0, 1, 0, 0};
  // Width 10 at half scale gives 5 and 0.25 is raised to 1, while scales of 1 and 2 leave no
  // single width, so that pen is refused. Dashes 3 1 and 30 10 have the same ratio and so the same
  // pattern, 24 bits set and 8 clear; only the unit tells them apart, 1 against 15.
  const PenCase cases[] = {
      {"cosmetic solid", 0, 0, id, {}, 1, 1, -1, 1},
      {"geometric 10 at half scale", LA_GEOMETRIC, 10, half, {}, 1, 5, -1, 1},
      {"geometric under unequal scales", LA_GEOMETRIC, 10, stretched, {}, 0, 1, -1, 1},
      {"geometric narrower than 1", LA_GEOMETRIC, 0.25f, id, {}, 1, 1, -1, 1},
      {"cosmetic dash 3 1", LA_STYLED, 0, id, {3, 1}, 1, 1, int32_t(0xFFFFFF00), 1},
      {"cosmetic dot 1 1", LA_STYLED, 0, id, {1, 1}, 1, 1, int32_t(0xFFF80000), 1},
      {"cosmetic long dash 30 10", LA_STYLED, 0, id, {30, 10}, 1, 1, int32_t(0xFFFFFF00), 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FLOAT_LONG> style(c.style.size());
    // The style lengths of a cosmetic line are whole numbers, so the integer member of the union
    // is the one to fill.
    for (size_t i = 0; i < style.size(); ++i) style[i].l = c.style[i];
    LINEATTRS la{};
    la.fl = c.fl;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.e = c.width;
    la.eMiterLimit = 4;
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    gdi::EngXform x;
    x.m = c.xform;
    PenRecord pen{};
    // Starts at a value that is neither answer, so the check below also proves that the flag is
    // written for a pen that is refused.
    int geometric = -1;
    EXPECT_EQ(RealizePen(d.dev(), &la, 0x123456, &x.xo, &pen, &geometric), c.ok);
    EXPECT_EQ(geometric, (c.fl & LA_GEOMETRIC) ? 1 : 0);
    if (!c.ok) continue;
    EXPECT_EQ(pen.width, c.expectWidth);
    EXPECT_EQ(pen.dashPattern, c.pattern);
    EXPECT_EQ(pen.dashUnit, c.unit);
    EXPECT_EQ(pen.color, 0x123456u);
    bool geo = c.fl & LA_GEOMETRIC;
    // Every case passes a miter join and a butt cap, but only geometric pens take them over;
    // cosmetic ones keep 0 for both.
    EXPECT_EQ(pen.join, geo ? 2 : 0);
    EXPECT_EQ(pen.cap, geo ? 1 : 0);
    // The condition of the choice is the whole or-expression: geometric and styled pens take the
    // given limit, 4 * 256 = 1024, and a plain cosmetic pen keeps 2560, which is 10 * 256.
    EXPECT_EQ(pen.miterLimit, geo || (c.fl & LA_STYLED) ? 1024u : 2560u);
  }
}

// A device surface of the capture device.
struct Surface {
  SURFOBJ so{};
  explicit Surface(GraphicsPdev* dev) {
    so.dhpdev = reinterpret_cast<DHPDEV>(dev);
    so.iType = STYPE_DEVICE;
  }
};

// The second stroke sends no pen or colour commands, because the first has already set that state
// on the device. Its two rectangles become two path commands, and both carry the bounds of the
// whole path, (1,2,30,30), not their own.
TEST(Paths, StrokesSendThePenOnceAndClosedFiguresOneCommandEach) {
  CaptureDevice d;
  Surface s(d.dev());
  TestPath one, two;
  Rect(one, 1, 2, 11, 12);
  one.Finish();
  Rect(two, 1, 2, 11, 12);
  Rect(two, 20, 20, 30, 30);
  two.Finish();
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  LINEATTRS la{};
  // Both bytes are the mix R2_COPYPEN, for foreground and background, which goes out as rop3 0xcc.
  MIX copy = 0x0D0D;
  std::string got = d.Commands([&](GraphicsPdev*) {
    EXPECT_EQ(DrvStrokePath(&s.so, one.Obj(), nullptr, nullptr, &red, nullptr, &la, copy), TRUE);
    EXPECT_EQ(DrvStrokePath(&s.so, two.Obj(), nullptr, nullptr, &red, nullptr, &la, copy), TRUE);
  });
  EXPECT_EQ(got,
            "0x33 pen unit=1 width=1 pattern=0xffffffff\n"
            "0x34 dash-phase 0\n"
            "0x35 cap 0\n"
            "0x36 join 0 miter=2560\n"
            "0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
            "0x32 background 2\n"
            "0x31 rop3 0xcc\n"
            "0x30 colour flags=0x09 fore=0000ff back=ffffff\n"
            "0x12 path mode=0 closed bounds=(1,2,11,12) estimate=12\n"
            "0x12 path mode=0 closed bounds=(1,2,30,30) estimate=12\n"
            "0x12 path mode=0 closed bounds=(1,2,30,30) estimate=12\n");
}

// A fill keeps all subpaths in one command, unlike a stroke, since the fill rule has to see them
// together. Winding gives mode 2 and alternate mode 1, and the path with a curve uses command 0x11
// where straight lines use 0x12.
TEST(Paths, FillsAreOneCommandAndMalformedPathsLeaveNothing) {
  CaptureDevice d;
  Surface s(d.dev());
  TestPath two, curve, bad;
  Rect(two, 0, 0, 10, 10);
  Rect(two, 20, 0, 30, 10);
  two.Finish();
  curve.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {{0, 0}, {16, 0}, {32, 16}, {32, 32}});
  curve.Finish();
  // A Bézier record of four points after its start point.
  bad.Add(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {{0, 0}, {16, 0}, {32, 16}, {32, 32}, {48, 48}});
  // Four points after the start are not a multiple of three, so the record cannot be split into
  // curves. The hook returns FALSE, and the expected text holds no trace of this path.
  bad.Finish();
  BRUSHOBJ black{0, nullptr, 0};
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    EXPECT_EQ(DrvFillPath(&s.so, two.Obj(), nullptr, &black, nullptr, 0x0D0D, FP_WINDINGMODE), TRUE);
    EXPECT_EQ(DrvFillPath(&s.so, curve.Obj(), nullptr, &black, nullptr, 0x0D0D, 0), TRUE);
    EXPECT_EQ(DrvFillPath(&s.so, bad.Obj(), nullptr, &black, nullptr, 0x0D0D, 0), FALSE);
    TestPath empty;
    empty.Finish();
    // A path with no records gives a null result and adds nothing to the stream either.
    EXPECT_EQ(PathToCommands(dev, empty.Obj(), kPathFillAlternate), nullptr);
  });
  EXPECT_EQ(got,
            "0x40 pattern flags=0x00 size=0 bits=0 crc=00000000\n"
            "0x30 colour flags=0x09 fore=000000 back=ffffff\n"
            "0x32 background 2\n"
            "0x31 rop3 0xcc\n"
            "0x12 path mode=2 closed subpaths bounds=(0,0,30,10) estimate=25\n"
            "0x11 path mode=1 bounds=(0,0,2,2) estimate=10\n");
}

// The first call sends all four pen commands, the second sends none but still returns 1. Changing
// width and cap then repeats just the two commands that carry them, 0x33 with its unit and pattern
// and 0x35.
TEST(Paths, PensAreSentOnlyOnChangeAndLongPathsGoToTheEngineWithTheSetting) {
  CaptureDevice d;
  PenRecord pen{0, 1, 0, 0, 1, 0, 2560, -1, 0};
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    EXPECT_EQ(SetPenState(dev, pen), 1);
    EXPECT_EQ(SetPenState(dev, pen), 1);
    pen.width = 3;
    pen.cap = 2;
    EXPECT_EQ(SetPenState(dev, pen), 1);
  });
  EXPECT_EQ(got,
            "0x33 pen unit=1 width=1 pattern=0xffffffff\n"
            "0x34 dash-phase 0\n"
            "0x35 cap 0\n"
            "0x36 join 0 miter=2560\n"
            "0x33 pen unit=1 width=3 pattern=0xffffffff\n"
            "0x35 cap 2\n");
  // The count alone decides, so a bare PATHOBJ without records will do. With the setting off 5001
  // curves pass; with it on they do not, while exactly 5000 still do.
  PATHOBJ longPath{0, 5001};
  EXPECT_EQ(IsPathWithinLimit(d.dev(), &longPath), 1);
  d.dev()->pathLimit = 1;
  EXPECT_EQ(IsPathWithinLimit(d.dev(), &longPath), 0);
  longPath.cCurves = 5000;
  EXPECT_EQ(IsPathWithinLimit(d.dev(), &longPath), 1);
}

TEST(Paths, HooksCheckTheirDeviceFirst) {
  CaptureDevice d;
  Surface s(d.dev());
  TestPath one;
  Rect(one, 0, 0, 4, 4);
  one.Finish();
  // A solid colour of 0xFFFFFFFF marks a brush that is not solid, which is what makes the second
  // one a pattern.
  BRUSHOBJ black{0, nullptr, 0}, pattern{0xFFFFFFFFu, nullptr, 0};
  LINEATTRS la{};
  EXPECT_EQ(DrvStrokePath(&s.so, one.Obj(), nullptr, nullptr, &pattern, nullptr, &la, 0x0D0D), FALSE)
      << "a pattern pen is left to the engine";
  // A device told to draw nothing reports success, so the engine does not try to draw the path in
  // its own way.
  d.dev()->drawNothing = 1;
  EXPECT_EQ(DrvFillPath(&s.so, one.Obj(), nullptr, &black, nullptr, 0x0D0D, 0), TRUE);
  d.dev()->drawNothing = 0;
  // A device whose end mark is wrong gives DDI_ERROR, which is distinct from the FALSE of a hook
  // that declines, and sets the last error.
  d.dev()->magicEnd = 0;
  EXPECT_EQ(DrvFillPath(&s.so, one.Obj(), nullptr, &black, nullptr, 0x0D0D, 0), BOOL(DDI_ERROR));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The mark is restored first, so that the FALSE below comes from the failed channel and not from
  // the device check.
  d.dev()->magicEnd = kPdevMagic;
  d.dev()->flags |= kStateChannelFailed;
  EXPECT_EQ(DrvStrokeAndFillPath(&s.so, one.Obj(), nullptr, nullptr, &black, &la, &black, nullptr, 0x0D0D, 0), FALSE);
}

// Four calls leave three path commands: id 7 is written once and then found in the cache, and id 0
// is written both times. The two rectangles of the clip make one command with two closed subpaths,
// whose bounds enclose both.
TEST(Clipping, AComplexClipIsAClipPathCachedByItsId) {
  CaptureDevice d;
  d.dev()->clipCache = CreateClipCache(d.dev());
  gdi::Region region;
  gdi::EngClip clip;
  clip.co.iDComplexity = DC_COMPLEX;
  clip.co.iUniq = 7;
  clip.co.rclBounds = RECTL{0, 0, 20, 10};
  clip.rects = {RECTL{0, 0, 10, 5}, RECTL{0, 5, 20, 10}};
  std::string got = d.Commands([&](GraphicsPdev* dev) {
    EXPECT_GT(SetClip(dev, &clip.co), 0);
    EXPECT_GT(SetClip(dev, &clip.co), 0) << "cached";
    clip.co.iUniq = 0;
    EXPECT_GT(SetClip(dev, &clip.co), 0) << "id 0 is written anew";
    EXPECT_GT(SetClip(dev, &clip.co), 0) << "and again: id 0 is never found in the cache";
  });
  EXPECT_EQ(got,
            "0x12 path mode=5 closed subpaths bounds=(0,0,20,10) estimate=25\n"
            "0x12 path mode=5 closed subpaths bounds=(0,0,20,10) estimate=25\n"
            "0x12 path mode=5 closed subpaths bounds=(0,0,20,10) estimate=25\n");
}

TEST(Outlines, OutlinesAreRelativeToTheirOriginAndRefuseWhatDoesNotFit) {
  TestPath p;
  Rect(p, 10, 10, 12, 12);
  p.Finish();
  uint8_t buf[128];
  bool closed = false;
  // Shifting by -10 pixels moves the corner (10,10) to the origin, hence the start of (0,0) below.
  // The size is 4 bytes for the estimate, 4 more, 8 for the start point and 12 for each of three
  // lines, 52 in all.
  uint32_t n = EmitOutlinePath(p.Obj(), &closed, buf, sizeof buf, -10 * kPx, -10 * kPx);
  ASSERT_EQ(n, 4u + 4 + 8 + 3 * 12);
  EXPECT_TRUE(closed);
  uint32_t estimate, start[2];
  // The values are copied out because a byte buffer need not be aligned for 32-bit reads.
  std::memcpy(&estimate, buf, 4);
  std::memcpy(start, buf + 8, 8);
  EXPECT_EQ(estimate, 12u);
  EXPECT_EQ(start[0], 0u);
  EXPECT_EQ(start[1], 0u);
  // A buffer of 40 bytes is less than the 52 needed, and the result is 0 instead of a shortened
  // outline.
  EXPECT_EQ(EmitOutlinePath(p.Obj(), &closed, buf, 40, 0, 0), 0u) << "no room";
}

}  // namespace
}  // namespace hlcs::test

namespace hlcs::test {
namespace {

using PathPrintTest = GrDeviceTest;

// A closed figure of 5,003 lines (past the 5,000 curves a path command may carry with the setting on) filled, stroked
// with a wide pen, and both, printed through the engine: with the setting the engine draws it into the page (as
// rectangles here), without it the path goes to the printer as it is.
TEST_F(PathPrintTest, PathsPastTheCurveLimitAreDrawnByTheEngineWithTheSetting) {
  enum Hook { kFill, kStroke, kStrokeAndFill };
  for (Hook hook : {kFill, kStroke, kStrokeAndFill}) {
    for (int limit : {0, 1}) {
      SCOPED_TRACE("hook " + std::to_string(hook) + ", setting " + std::to_string(limit));
      std::vector<BYTE> dm = PrinterDevmode(
          [&](core::SettingsSession* s) { core::SetSetting(s, core::Setting::pdmHidden2Func11, limit); });
      HDC dc = Dc(reinterpret_cast<const DEVMODEW*>(dm.data()));
      ASSERT_NE(dc, nullptr);
      ASSERT_GT(Print(dc, 1, u"Report",
                      [&](HDC d) {
                        std::vector<POINT> zigzag;
                        // Here i runs from 0 to 5001 and gives 5002 points; with the last one
                        // added below the figure has 5003 lines. Dividing by 10 keeps x between
                        // 100 and 600, so the long path stays in a small area.
                        for (LONG i = 0; i <= 5001; ++i) zigzag.push_back(POINT{100 + i / 10, 100 + (i % 2) * 5});
                        zigzag.push_back(POINT{600, 600});
                        LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
                        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, 8, &lb, 0, nullptr);
                        HGDIOBJ oldPen = SelectObject(d, pen);
                        HGDIOBJ oldBrush = SelectObject(d, GetStockObject(BLACK_BRUSH));
                        BeginPath(d);
                        MoveToEx(d, 100, 600, nullptr);
                        PolylineTo(d, zigzag.data(), DWORD(zigzag.size()));
                        CloseFigure(d);
                        EndPath(d);
                        EXPECT_TRUE(hook == kFill     ? FillPath(d)
                                    : hook == kStroke ? StrokePath(d)
                                                      : StrokeAndFillPath(d));
                        // The pen is taken out of the DC before it is deleted, as GDI does not
                        // delete a pen that is still selected.
                        SelectObject(d, oldPen);
                        SelectObject(d, oldBrush);
                        DeleteObject(pen);
                      }),
                0);
      DeleteDC(dc);
      const std::string dump = PortDump();
      size_t figures = 0;  // path commands of the figure itself (mode 5 is a clip)
      for (const std::string& l : LinesOf(dump, "    0x12 path mode="))
        if (l.compare(0, 20, "    0x12 path mode=5") != 0) ++figures;
      // With the setting on, the figure itself must not appear as a path, and rectangles must, or
      // the page would have passed by losing the drawing.
      if (limit) {
        EXPECT_EQ(figures, 0u) << dump;
        EXPECT_FALSE(LinesOf(dump, "    0x10 rectangle").empty()) << dump;
      } else {
        EXPECT_EQ(figures, 1u) << dump;
        // The estimate fits three for each line and three more, 3 * 5003 + 3 = 15012, just as a
        // rectangle's three lines give 12.
        EXPECT_NE(dump.find("closed bounds=(100,100,600,600) estimate=15012"), std::string::npos) << dump;
      }
    }
  }
}

}  // namespace
}  // namespace hlcs::test
