// Enhanced metafiles: the bounded reader refuses damaged files whole; good ones play through the DC API.
#include <cstddef>
#include <cstring>

#include "emf_builder.h"
#include "gdi_fixture.h"
#include "hlcs/host.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

HENHMETAFILE Load(const std::vector<BYTE>& b) { return SetEnhMetaFileBits(UINT(b.size()), b.data()); }

// A 1x1 24-bpp EMR_STRETCHDIBITS whose bitmap header claims the given size.
std::vector<BYTE> StretchDib(LONG w, LONG h, uint32_t cbBits = 4) {
  std::vector<BYTE> r(80 + 40 + cbBits);
  auto put = [&](size_t at, uint32_t v) { memcpy(r.data() + at, &v, 4); };
  put(0, EMR_STRETCHDIBITS);
  put(40, 1);            // cxSrc
  put(44, 1);            // cySrc
  put(48, 80);           // offBmiSrc
  put(52, 40);           // cbBmiSrc
  put(56, 120);          // offBitsSrc
  put(60, cbBits);       // cbBitsSrc
  put(68, SRCCOPY);
  put(72, 10);
  put(76, 10);
  BITMAPINFOHEADER bh{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  memcpy(r.data() + 80, &bh, sizeof bh);
  return r;
}

TEST(EmfReader, DamagedMetafilesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  auto good = EmfBuilder().Rec(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes();
  auto cut = good;
  cut.resize(cut.size() - 8);
  auto badSize = good;
  uint32_t odd = 13;
  memcpy(badSize.data() + sizeof(ENHMETAHEADER) + 4, &odd, 4);
  auto huge = good;
  uint32_t big = 0xFFFFFFF0u;
  memcpy(huge.data() + sizeof(ENHMETAHEADER) + 4, &big, 4);
  const Case cases[] = {
      {"cut short", cut},
      {"record size not a multiple of 4", badSize},
      {"record size past the end", huge},
      {"no EOF", EmfBuilder().Rec(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes(false)},
      {"points past the record", EmfBuilder().Rec(EMR_POLYLINE16, {0, 0, 0, 0, 1000, 0}).Bytes()},
      {"polygon counts", EmfBuilder().Rec(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 3, 1, 1, 0, 0, 0, 0}).Bytes()},
      {"text offset 0xFFFFFFFF", EmfBuilder().Text(0, 0, u"ab", 0xFFFFFFFFu).Bytes()},
      {"object index past the table", EmfBuilder(100, 100, 2).Rec(EMR_CREATEPEN, {5, 0, 1, 0, 0}).Bytes()},
      {"select of an index past the table", EmfBuilder(100, 100, 2).Rec(EMR_SELECTOBJECT, {2}).Bytes()},
      {"absurd bitmap", EmfBuilder().Raw(StretchDib(1 << 16, 1 << 16)).Bytes()},
      {"bitmap pixels past the record", EmfBuilder().Raw(StretchDib(100, 1)).Bytes()},
      {"clip region past the record", EmfBuilder().Rec(EMR_EXTSELECTCLIPRGN, {64, RGN_COPY, 32, 1, 5, 80}).Bytes()},
  };
  ASSERT_NE(Load(good), nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.bytes), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what;
  }
  // Not a metafile at all, and a header that lies about the file's size.
  std::vector<BYTE> junk(200, 0x41);
  EXPECT_EQ(Load(junk), nullptr);
  auto lying = good;
  uint32_t more = uint32_t(good.size() + 100);
  memcpy(lying.data() + 48, &more, 4);
  EXPECT_EQ(Load(lying), nullptr);
  // What the thread's last load found: the record by its byte, counted from where the caller's file holds the
  // metafile, or what bytes that are no metafile lack; nothing once a load takes its bytes.
  const std::string header = std::to_string(sizeof(ENHMETAHEADER));
  struct Found {
    std::vector<BYTE> bytes;
    unsigned long long base;
    HLCS_METAFILE_FAULT fault;
    std::string why;
  } found[] = {
      {huge, 1000, HLCS_METAFILE_DAMAGED,
       "record at byte " + std::to_string(1000 + sizeof(ENHMETAHEADER)) + ": its size (4294967280) reaches past the "
       "metafile's end"},
      {EmfBuilder().Rec(EMR_POLYLINE16, {0, 0, 0, 0, 1000, 0}).Bytes(), 0, HLCS_METAFILE_DAMAGED,
       "record at byte " + header + " (EMR_POLYLINE16): points outside their record"},
      {lying, 0, HLCS_METAFILE_DAMAGED,
       "record at byte 0: it gives the metafile " + std::to_string(lying.size() + 100) + " bytes, of which only " +
           std::to_string(lying.size()) + " are there"},
      {junk, 0, HLCS_METAFILE_NOT_ONE, "it does not begin with a metafile header"},
      {good, 0, HLCS_METAFILE_OK, ""},
  };
  for (const Found& f : found) {
    SCOPED_TRACE(f.why);
    HENHMETAFILE emf = Load(f.bytes);
    char why[256] = "unset";
    EXPECT_EQ(HlcsGetMetafileFault(f.base, why, sizeof why), f.fault);
    EXPECT_EQ(std::string(why), f.why);
    if (emf) DeleteEnhMetaFile(emf);
  }
}

// The header's description (nDescription at 60, offDescription at 64) and pixel format (cbPixelFormat at 88,
// offPixelFormat at 92) lie inside the header record; real writers name themselves there.
TEST(EmfReader, HeadersWithADescriptionOrAPixelFormatAreRead) {
  for (const char* name : {"described", "pixel-format"}) {
    SCOPED_TRACE(name);
    std::string bytes = ReadHostFile(SourceDir() + "/tests/fixtures/emf/" + name + ".emf");
    ASSERT_FALSE(bytes.empty());
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ASSERT_NE(emf, nullptr) << GetLastError();
    ENHMETAHEADER h;
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
    EXPECT_GT(h.nDescription, 0u);
    EXPECT_EQ(h.offDescription, sizeof h);
    DeleteEnhMetaFile(emf);
  }
  // A header of 108 bytes and 16 more: a description of 8 characters at 108 fits, past the header it does not;
  // a pixel format likewise. nPalEntries at 68 is no offset.
  auto with = [](std::vector<std::pair<size_t, uint32_t>> fields) {
    std::vector<BYTE> b = EmfBuilder().Rec(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes();
    b.insert(b.begin() + sizeof(ENHMETAHEADER), 16, BYTE(0x41));
    fields.push_back({offsetof(ENHMETAHEADER, nSize), uint32_t(sizeof(ENHMETAHEADER) + 16)});
    fields.push_back({offsetof(ENHMETAHEADER, nBytes), uint32_t(b.size())});
    for (auto [at, v] : fields) memcpy(b.data() + at, &v, 4);
    return b;
  };
  const uint32_t kHeader = sizeof(ENHMETAHEADER);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool good;
  } cases[] = {
      {"description inside", with({{60, 8}, {64, kHeader}, {68, 0}}), true},
      {"description and a palette count", with({{60, 8}, {64, kHeader}, {68, 256}}), true},
      {"description past the header", with({{60, 9}, {64, kHeader}}), false},
      {"description before the header's fields end", with({{60, 2}, {64, 40}}), false},
      {"pixel format inside", with({{88, 16}, {92, kHeader}}), true},
      {"pixel format past the header", with({{88, 16}, {92, kHeader + 4}}), false},
  };
  for (const Case& c : cases) {
    HENHMETAFILE emf = Load(c.bytes);
    EXPECT_EQ(emf != nullptr, c.good) << c.what;
    if (emf) DeleteEnhMetaFile(emf);
  }
}

TEST_F(GdiTest, AMetafilePlaysThroughTheDcIntoTheDevicesHooks) {
  // A4 frame on a 600-dpi reference: logical units are reference pixels.
  auto bytes = EmfBuilder()
                   .Rec(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, 0x0000FF, 0})
                   .Rec(EMR_SELECTOBJECT, {1})
                   .Rec(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN})
                   .Rec(EMR_RECTANGLE, {600, 600, 1201, 1201})
                   .Rec(EMR_DELETEOBJECT, {1})
                   .Rec(EMR_GDICOMMENT, {4, 0x2B464D45})  // an EMF+ comment is passed over
                   .Text(600, 1800, u"EMF")
                   .Bytes();
  HENHMETAFILE emf = Load(bytes);
  ASSERT_NE(emf, nullptr);
  ENHMETAHEADER h;
  ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.nHandles, 8);
  HDC dc = Dc();
  DOCINFOW di{sizeof di, u"EMF", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  clear_();
  // The frame onto the printable area's first 4960 x 7016 pixels: 600 reference pixels are 600 device pixels.
  RECT rc{0, 0, 4961, 7016};
  ASSERT_TRUE(PlayEnhMetaFile(dc, emf, &rc));
  auto lines = Lines(Log());
  ASSERT_EQ(lines.size(), 2u) << Log();
  EXPECT_EQ(lines[0].substr(0, 60), "FillPath sub=1 pts=4 closed=1 bez=0 curves=3 bounds=(600,600");
  EXPECT_NE(lines[0].find("color=ff0000"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].substr(0, 16), "TextOut \"EMF\" n=");
  // The DC is as it was after the playback.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST_F(GdiTest, EnumerationHandsOverEveryRecordWithTheHandleTable) {
  auto bytes = EmfBuilder().Rec(EMR_SETBKMODE, {TRANSPARENT}).Rec(EMR_RECTANGLE, {0, 0, 10, 10}).Bytes();
  HENHMETAFILE emf = Load(bytes);
  std::vector<DWORD> types;
  auto proc = [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int objects, LPARAM data) -> int {
    reinterpret_cast<std::vector<DWORD>*>(data)->push_back(r->iType);
    return objects == 8;
  };
  ASSERT_TRUE(EnumEnhMetaFile(nullptr, emf, proc, &types, nullptr));
  EXPECT_EQ(types, (std::vector<DWORD>{EMR_HEADER, EMR_SETBKMODE, EMR_RECTANGLE, EMR_EOF}));
  DeleteEnhMetaFile(emf);
}

// A page that cannot be drawn whole stops where it failed: memory the device could not have, or saved states past
// what a DC keeps. PlayEnhMetaFile fails with that error, no later record is drawn, and the DC is as it was.
TEST_F(GdiTest, APageThatRunsOutOfMemoryStopsThePlayback) {
  auto rects = EmfBuilder()
                   .Rec(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN})
                   .Rec(EMR_RECTANGLE, {0, 0, 100, 100})
                   .Rec(EMR_SAVEDC, {})
                   .Rec(EMR_RECTANGLE, {200, 0, 300, 100})
                   .Bytes();
  const std::string saves = ReadHostFile(SourceDir() + "/tests/fixtures/emf/deep-saves.emf");
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const char* fail;
    DWORD error;
    size_t drawn;  // hooks called before the playback stopped
  } cases[] = {
      // The first rectangle's fill fails in the device and the engine fills it; the second is never drawn.
      {"the device out of memory", rects, "FillPath~", DWORD(ERROR_NOT_ENOUGH_MEMORY), 2},
      // The pen fixture's eleven drawing calls come before the saves.
      {"saved states past the limit", std::vector<BYTE>(saves.begin(), saves.end()), "", DWORD(ERROR_NOT_ENOUGH_QUOTA),
       11},
  };
  HDC dc = Dc();
  DOCINFOW di{sizeof di, u"EMF", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HENHMETAFILE emf = Load(c.bytes);
    ASSERT_NE(emf, nullptr);
    setFail_(c.fail);
    clear_();
    ASSERT_EQ(SaveDC(dc), 1);
    RECT rc{0, 0, 4961, 7016};
    EXPECT_FALSE(PlayEnhMetaFile(dc, emf, &rc));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(Lines(Log()).size(), c.drawn) << Log();
    // The DC keeps its own saved state and nothing of the page's.
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    setFail_("");
    DeleteEnhMetaFile(emf);
  }
  // A DC keeps 1024 saved states; the next save fails and leaves the DC as it was.
  for (int i = 1; i <= 1024; ++i) ASSERT_EQ(SaveDC(dc), i);
  EXPECT_EQ(SaveDC(dc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA));
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(SaveDC(dc), 1);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}

TEST_F(GdiTest, TheDocumentFixturePlays) {
  std::string path = SourceDir() + "/tests/fixtures/emf/sample-page.emf";
  std::string bytes = ReadHostFile(path);
  ASSERT_FALSE(bytes.empty()) << path;
  HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  ASSERT_NE(emf, nullptr);
  HDC dc = Dc();
  DOCINFOW di{sizeof di, u"Fixture", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  RECT rc{0, 0, 4960, 7016};
  ASSERT_TRUE(PlayEnhMetaFile(dc, emf, &rc));
  std::string log = Log();
  EXPECT_FALSE(Lines(log, "TextOut").empty());
  EXPECT_FALSE(Lines(log, "StretchBlt").empty() && Lines(log, "BitBlt").empty());
  EXPECT_FALSE(Lines(log, "FillPath").empty() && Lines(log, "StrokeAndFillPath").empty());
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteEnhMetaFile(emf);
}

}  // namespace
}  // namespace hlcs::test
