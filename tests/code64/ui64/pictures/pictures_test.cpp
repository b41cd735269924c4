// Pictures: DIB files and their bounds, the library a picture id comes from, transparent and layered drawing, the
// off-screen buffer and the colour adjustment.
#include "pictures/pictures.h"

#include <cstring>
#include <string>
#include <vector>

#include "../setup/setup_fixture.h"
#include "engine/kinds.h"
#include "engine/page_tables.h"
#include "record/module_events.h"
#include "record/module_list.h"
#include "sample_model_fixtures.h"
#include "hlcs/module_test.h"
#include "hlcs/platform_test.h"
#include "hlcs/user_test.h"
#include "rules/resource_library.h"
#include "session_state.h"
#include "setup/driver_paths.h"

namespace hlcs::test {
namespace {

using namespace hlcs::ui;

void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A bottom-up DIB file of the given depth, every pixel index 1 (or, past 8 bits, the colour 0x336699); the
// palette is {black, red, ...}.
std::string DibFile(int width, int height, int bpp, uint32_t clrUsed = 0, uint32_t gap = 0) {
  const uint32_t colours = bpp <= 8 ? (clrUsed ? clrUsed : 1u << bpp) : 0;
  const uint32_t stride = ((uint32_t(width) * bpp + 31) / 32) * 4;
  const uint32_t rows = uint32_t(height < 0 ? -height : height);
  const uint32_t offset = 54 + colours * 4 + gap;
  std::string b(offset + stride * rows, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, gap ? offset : 0);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(width));
  Put32(b, 22, uint32_t(height));
  Put16(b, 26, 1);
  Put16(b, 28, uint16_t(bpp));
  Put32(b, 46, clrUsed);
  if (colours > 1) Put32(b, 54 + 4, 0x00FF0000);  // index 1: red
  for (uint32_t y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* row = reinterpret_cast<uint8_t*>(b.data()) + offset + y * stride;
      if (bpp == 1) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      if (bpp == 4) row[x / 2] |= uint8_t(x % 2 ? 0x01 : 0x10);
      if (bpp == 8) row[x] = 1;
      if (bpp == 24) row[3 * x] = 0x99, row[3 * x + 1] = 0x66, row[3 * x + 2] = 0x33;
      if (bpp == 32) row[4 * x] = 0x99, row[4 * x + 1] = 0x66, row[4 * x + 2] = 0x33;
      if (bpp == 16) row[2 * x] = 0x00, row[2 * x + 1] = 0x7C;  // 5-5-5 red
    }
  return b;
}

class Pictures : public ModelSessionTest {
 protected:
  // The process's display palette is detected anew for each test's machine, and given back after it.
  void SetUp() override {
    ForgetDisplayPalette();
    ModelSessionTest::SetUp();
    screen_ = GetDC(nullptr);
  }
  void TearDown() override {
    if (screen_) ReleaseDC(nullptr, screen_);
    ModelSessionTest::TearDown();
    ForgetDisplayPalette();
  }
  std::u16string WritePicture(const std::string& bytes, const char16_t* name = u"C:\\picture.bmp") {
    HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return name;
  }
  // The colour of a bitmap's pixel.
  COLORREF PixelOf(HBITMAP b, int x, int y) {
    HDC dc = CreateCompatibleDC(screen_);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
  }
  // A memory DC of 40 x 40 pixels (or the size given) filled with a colour; Pixel reads it.
  struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Canvas(HDC like, COLORREF fill, int width = 40, int height = 40) {
      dc = CreateCompatibleDC(like);
      bitmap = CreateCompatibleBitmap(like, width, height);
      old = SelectObject(dc, bitmap);
      HBRUSH brush = CreateSolidBrush(fill);
      RECT all{0, 0, width, height};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
    }
    ~Canvas() {
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc, x, y); }
  };
  HDC screen_ = nullptr;
};

TEST_F(Pictures, DibFilesOfEveryDepthLoadWithTheirSizeAndColours) {
  struct Case {
    int bpp;
    uint32_t clrUsed, gap;
    COLORREF colour;
  } cases[] = {{1, 0, 0, RGB(255, 0, 0)},  {4, 0, 0, RGB(255, 0, 0)},  {8, 0, 0, RGB(255, 0, 0)},
               {8, 2, 0, RGB(255, 0, 0)},  // a table of biClrUsed entries only
               {4, 0, 6, RGB(255, 0, 0)},  // pixels where bfOffBits says, past a gap
               {16, 0, 0, RGB(255, 0, 0)}, {24, 0, 0, RGB(0x33, 0x66, 0x99)}, {32, 0, 0, RGB(0x33, 0x66, 0x99)}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    HBITMAP b = LoadDibFile(WritePicture(DibFile(5, -3, c.bpp, c.clrUsed, c.gap)).c_str(), &w, &h);
    ASSERT_NE(b, nullptr) << c.bpp << " bits, " << c.clrUsed << " colours, gap " << c.gap;
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(PixelOf(b, 4, 2), c.colour) << c.bpp << " bits";
    DeleteObject(b);
  }
}

TEST_F(Pictures, DibFilesThatDoNotDescribeOrHoldTheirPixelsAreNotLoaded) {
  auto with = [](std::string b, size_t at, uint32_t v, int size) {
    if (size == 2) Put16(b, at, uint16_t(v));
    else Put32(b, at, v);
    return b;
  };
  const std::string good = DibFile(8, 4, 4);
  const std::string cases[] = {
      with(good, 14, 12, 4),                    // a core header
      with(good, 14, 124, 4),                   // a larger header than the file's 40
      with(good, 28, 2, 2),                     // no such bit count
      with(good, 28, 0, 2),
      with(good, 18, 0, 4),                     // no width
      with(good, 18, 0xFFFFFFF8, 4),            // a negative width
      with(good, 22, 0, 4),                     // no height
      with(good, 18, 0x40000000, 4),            // a width whose row size overflows 32 bits
      with(with(good, 18, 0x8000, 4), 22, 0x8000, 4),  // past the size cap
      with(good, 30, 1, 4),                     // run-length compressed at 4 bits
      with(good, 30, 3, 4),                     // bit fields at 4 bits
      with(good, 30, 4, 4),                     // JPEG
      with(good, 46, 17, 4),                    // more colours than 4 bits index
      with(good, 10, 20, 4),                    // pixels said to start inside the header
      with(good, 10, 0xFFFFFF00, 4),            // pixels said to start past the file
      good.substr(0, good.size() - 1),          // the last pixel row cut short
      good.substr(0, 60),                       // the colour table cut short
      good.substr(0, 20),                       // the header cut short
  };
  int index = 0;
  for (const std::string& bytes : cases) {
    int w = 7, h = 7;
    EXPECT_EQ(LoadDibFile(WritePicture(bytes).c_str(), &w, &h), nullptr) << "case " << index;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    ++index;
  }
  EXPECT_EQ(LoadDibFile(u"C:\\missing.bmp", nullptr, nullptr), nullptr);
  EXPECT_EQ(LoadDibFile(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Pictures, PictureIdsComeFromTheLibraryTheirRangeNames) {
  HBITMAP common = LoadPictureBitmap(s_, 7003);  // 6401-7954: the common library
  HBITMAP language = LoadPictureBitmap(s_, 6193);  // 6001-6228: the language library
  ASSERT_NE(common, nullptr);
  ASSERT_NE(language, nullptr);
  EXPECT_NE(s_->resource[1], nullptr);
  BITMAP bm{};
  GetObjectW(common, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 13);
  GetObjectW(language, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 10);
  EXPECT_EQ(bm.bmHeight, 12);
  DeleteObject(common);
  DeleteObject(language);
  // The language library does not answer for an id of the common range, and no library holds id 220.
  EXPECT_EQ(LoadBitmapW(core::LoadResourceDll(s_), MAKEINTRESOURCEW(7003)), nullptr);
  EXPECT_EQ(LoadPictureBitmap(s_, 220), nullptr);
  // 8213 is the first id of the common range, 8212 the last of a language range: the language library does not
  // answer for 8213.
  EXPECT_EQ(LoadBitmapW(core::LoadResourceDll(s_), MAKEINTRESOURCEW(8213)), nullptr);
  HBITMAP first = LoadPictureBitmap(s_, 8213);
  EXPECT_NE(first, nullptr);
  DeleteObject(first);
  EXPECT_EQ(LoadPictureBitmap(s_, 8212), nullptr);  // a language id no library holds
  // Both libraries only give resources: they are read as data, their code is not mapped.
  EXPECT_EQ(GetProcAddress(LoadCommonResourceDll(s_), "DllMain"), nullptr);
  EXPECT_EQ(GetProcAddress(core::LoadResourceDll(s_), "DllMain"), nullptr);
  EXPECT_EQ(LoadPictureBitmap(s_, 5000), nullptr);  // in no range
  EXPECT_EQ(LoadPictureBitmap(s_, 10001), nullptr);
}

// The pictures shipped in every depth: their size, a pixel of their ink and, drawn on blue, their transparent
// background (the key colour, or a 4-bit picture's bottom-left pixel, read from the bitmap when compressed).
TEST_F(Pictures, PicturesOfEveryDepthDrawTheirInkOverTheBackground) {
  const struct {
    uint16_t id;
    const char* what;
    int width, height;
    POINT ink;
    COLORREF inkColour;
    POINT clear;
  } cases[] = {
      {8213, "8-bit", 96, 64, {50, 30}, RGB(204, 204, 204), {50, 2}},
      {8214, "24-bit", 96, 64, {30, 56}, RGB(255, 255, 255), {30, 20}},
      {8215, "8-bit run-length encoded", 96, 64, {30, 3}, RGB(255, 255, 255), {30, 30}},
      {8216, "4-bit run-length encoded", 96, 64, {90, 30}, RGB(208, 208, 208), {30, 30}},
      {8218, "4-bit with a white bottom-left pixel", 16, 16, {3, 5}, RGB(0, 0, 0), {7, 5}},
      {6240, "8-bit without a transparent pixel, in the language library", 50, 69, {0, 0}, RGB(0, 0, 0), {60, 10}},
  };
  SetPictureBackground(s_, RGB(0, 0, 255));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HBITMAP b = LoadPictureBitmap(s_, c.id);
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    DeleteObject(b);
    Canvas canvas(screen_, RGB(0, 255, 0), 100, 80);
    ComposePicture(s_, nullptr, nullptr, canvas.dc, RECT{0, 0, 100, 80}, 0, 0, PictureId(c.id), 0, 1);
    EXPECT_EQ(canvas.Pixel(c.ink.x, c.ink.y), c.inkColour);
    EXPECT_EQ(canvas.Pixel(c.clear.x, c.clear.y), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixel(99, 79), RGB(0, 0, 255));  // the rest of the rectangle
  }
}

// A compressed DIB file: its pixels are the bytes its header's image size gives, no more and no fewer.
TEST_F(Pictures, CompressedDibFilesLoadTheBytesTheirHeaderGives) {
  // 4 x 2 pixels of 8 bits, run-length encoded: a row of index 1, a row of index 0 (red then black).
  const std::string runs("\x04\x01\x00\x00\x04\x00\x00\x01", 8);
  auto file = [&](uint32_t compression, uint16_t bpp, int height, uint32_t sizeImage, const std::string& data) {
    std::string b = DibFile(4, 2, 8);
    b.resize(54 + 256 * 4);
    Put32(b, 22, uint32_t(height));
    Put16(b, 28, bpp);
    Put32(b, 30, compression);
    Put32(b, 34, sizeImage);
    if (bpp == 4) b.resize(54 + 16 * 4);
    b += data;
    Put32(b, 2, uint32_t(b.size()));
    return b;
  };
  int w = 0, h = 0;
  HBITMAP b = LoadDibFile(WritePicture(file(BI_RLE8, 8, 2, 8, runs)).c_str(), &w, &h);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(PixelOf(b, 3, 1), RGB(255, 0, 0));  // the bottom row
  EXPECT_EQ(PixelOf(b, 3, 0), RGB(0, 0, 0));
  DeleteObject(b);
  b = LoadDibFile(WritePicture(file(BI_RLE4, 4, 2, 8, std::string("\x04\x11\x00\x00\x04\x00\x00\x01", 8))).c_str(), &w, &h);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PixelOf(b, 0, 1), RGB(255, 0, 0));
  DeleteObject(b);
  // A stream whose runs overflow the rows keeps inside them.
  b = LoadDibFile(WritePicture(file(BI_RLE8, 8, 2, 4, std::string("\xFF\x01\xFF\x01", 4))).c_str(), &w, &h);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PixelOf(b, 3, 1), RGB(255, 0, 0));
  DeleteObject(b);
  const struct {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"an image size past the file", file(BI_RLE8, 8, 2, 9, runs)},
      {"no image size", file(BI_RLE8, 8, 2, 0, runs)},
      {"top-down", file(BI_RLE8, 8, -2, 8, runs)},
      {"RLE8 of 4 bits", file(BI_RLE8, 4, 2, 8, runs)},
      {"RLE4 of 8 bits", file(BI_RLE4, 8, 2, 8, runs)},
      {"an image size past the cap", file(BI_RLE8, 8, 2, 0x7FFFFFFF, runs)},
      {"a few runs said to make a bitmap past the cap", [&] {
         std::string big = file(BI_RLE8, 8, 0x8000, 8, runs);
         Put32(big, 18, 0x8000);
         return big;
       }()},
  };
  for (const auto& c : refused) EXPECT_EQ(LoadDibFile(WritePicture(c.bytes).c_str(), &w, &h), nullptr) << c.what;
}


// The page pictures of the option lists come from the language library, each of the size its table row gives
// (portrait 50 x 69, landscape 68 x 50), centred in its rectangle.
TEST_F(Pictures, PagePicturesHaveTheirRowsAndTheirSizes) {
  for (uint16_t id = 6001; id <= 6046; ++id) {
    const PictureRow* row = FindPictureRow(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->flags, kPicCentred) << id;
    EXPECT_TRUE((row->width == 50 && row->height == 69) || (row->width == 68 && row->height == 50)) << id;
    EXPECT_GT(PictureRowIndex(id), 0u) << id;
    HBITMAP b = LoadPictureBitmap(s_, id);
    ASSERT_NE(b, nullptr) << id;
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, row->width) << id;
    EXPECT_EQ(bm.bmHeight, row->height) << id;
    DeleteObject(b);
  }
  EXPECT_EQ(PictureRowIndex(6047), 0u);
}

struct PreviewsSeen {
  int count = 0;
  core::PagePreviewParameter first{};
  RECT rect{};
};
PreviewsSeen g_previews;
int RecordPreview(core::SettingsSession*, int event, void* parameter, void*) {
  if (event != core::ModuleEvent::PagePreview) return 0;
  if (!g_previews.count++) {
    g_previews.first = *static_cast<core::PagePreviewParameter*>(parameter);
    g_previews.rect = *g_previews.first.rect;
  }
  return 0;
}

// A picture control of several page pictures draws them as layers; only the first asks the modules for its
// preview, with its size, the rectangle drawn into and its picture-table row.
TEST_F(Pictures, OnlyTheFirstPagePictureOfAControlAsksForItsPreview) {
  const std::string model = SampleModelWith(
      "*OpenUI *KPD_IDC_BASIC_STATIC_PREVIEW: PickMany\n"
      "*KPD_IDC_BASIC_STATIC_PREVIEW IDB_I_2_M_P: \"\"\n"
      "*KPD_IDC_BASIC_STATIC_PREVIEW IDB_I_1_M_L: \"\"\n"
      "*DefaultKPD_IDC_BASIC_STATIC_PREVIEW: IDB_I_2_M_P\n"
      "*CloseUI: *KPD_IDC_BASIC_STATIC_PREVIEW\n");
  ASSERT_FALSE(model.empty());
  WriteHostFile(root_.Host("pictured.dat"), model);
  ASSERT_TRUE(InstallPrinter("Pictured", root_.Host("pictured.dat").c_str(), nullptr, ModuleDir().c_str()));
  std::u16string name = u"Pictured";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
  core::SettingsSession* s =
      core::CreateSettingsSession(printer, printer, 0, core::kFlagNoMutex, core::kKindUserInterface, 0, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  BindPageTables(s, nullptr);
  UiPage* page = PageAt(s, 1002);
  UiControl* c = page ? ControlOf(page, 2039) : nullptr;
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->optionNode, nullptr);
  core::RuleModule row{0, nullptr, nullptr, nullptr, RecordPreview};
  core::RuleModuleList list{&row, 1};
  core::RuleModuleList* kept = s->work->ruleModules;
  s->work->ruleModules = &list;
  g_previews = {};
  Canvas canvas(screen_, RGB(0, 255, 0));
  const RECT area{0, 0, 40, 40};
  PaintOptionPictures(s, page, c, canvas.dc, &area);
  s->work->ruleModules = kept;
  EXPECT_EQ(g_previews.count, 1);
  EXPECT_EQ(g_previews.first.control, c);
  // The first option drawn is 6015 (two pages on a landscape picture); 6014 is drawn over it without a preview.
  EXPECT_EQ(g_previews.first.width, 68);
  EXPECT_EQ(g_previews.first.height, 50);
  EXPECT_EQ(g_previews.first.dc, canvas.dc);
  EXPECT_EQ(g_previews.rect.right, 40);
  EXPECT_EQ(g_previews.first.pictureRow, PictureRowIndex(6015));
  EXPECT_NE(canvas.Pixel(20, 20), RGB(0, 255, 0));  // the pictures were drawn
  core::DestroySettingsSession(s, 5);
  ClosePrinter(printer);
}

TEST_F(Pictures, WithoutTheCommonLibraryItsPicturesAreMissingAndTheOthersStillDraw) {
  const char16_t* path = GetCommonResourceDllPath(s_);
  ASSERT_NE(path, nullptr);
  EXPECT_NE(std::u16string(path).find(u"HLCSCSXX.DLL"), std::u16string::npos);
  ASSERT_TRUE(DeleteFileW(path));
  EXPECT_EQ(LoadPictureBitmap(s_, 7003), nullptr);
  EXPECT_EQ(LoadCommonResourceDll(s_), nullptr);
  HBITMAP language = LoadPictureBitmap(s_, 6193);
  EXPECT_NE(language, nullptr);
  DeleteObject(language);
  Canvas canvas(screen_, RGB(0, 255, 0));
  ComposePicture(s_, nullptr, nullptr, canvas.dc, RECT{0, 0, 40, 40}, 0, 0, PictureId(7003), 0, 1);
  EXPECT_EQ(canvas.Pixel(0, 0), RGB(0, 255, 0));  // nothing drawn
}

TEST_F(Pictures, TransparentPixelsShowTheBackgroundOrWhatTheDestinationHolds) {
  // Mark 7003: a black frame round white, a black tick, its corners outside the frame in the key colour.
  SetPictureBackground(s_, RGB(0, 0, 255));
  Canvas plain(screen_, RGB(0, 255, 0));
  ComposePicture(s_, nullptr, nullptr, plain.dc, RECT{0, 0, 40, 40}, 10, 10, PictureId(7003), 0, 1);
  EXPECT_EQ(plain.Pixel(10, 10), RGB(0, 0, 0));        // the frame
  EXPECT_EQ(plain.Pixel(12, 12), RGB(255, 255, 255));  // inside the frame
  EXPECT_EQ(plain.Pixel(10, 22), RGB(0, 0, 255));      // the key colour: the background
  EXPECT_EQ(plain.Pixel(35, 35), RGB(0, 0, 255));      // the rest of the rectangle: the background

  Canvas composed(screen_, RGB(0, 255, 0));
  ComposePicture(s_, nullptr, nullptr, composed.dc, RECT{0, 0, 40, 40}, 10, 10, PictureId(7003), kPicCompose, 1);
  EXPECT_EQ(composed.Pixel(10, 10), RGB(0, 0, 0));
  EXPECT_EQ(composed.Pixel(10, 22), RGB(0, 255, 0));  // what the destination held
  EXPECT_EQ(composed.Pixel(35, 35), RGB(0, 255, 0));

  // Anchored at the middle of a rectangle drawn off the DC's origin.
  Canvas centred(screen_, RGB(0, 255, 0));
  ComposePicture(s_, nullptr, nullptr, centred.dc, RECT{10, 10, 30, 30}, 10, 10, PictureId(7003),
                 kPicCentred | kPicCompose, 1);
  EXPECT_EQ(centred.Pixel(14, 14), RGB(0, 0, 0));  // the frame's top-left: (10 + 10 - 6, 10 + 10 - 6)
  EXPECT_EQ(centred.Pixel(9, 9), RGB(0, 255, 0));  // outside the rectangle: untouched
}

TEST_F(Pictures, TheOffScreenBufferCollectsDrawsUntilItIsShown) {
  Canvas canvas(screen_, RGB(0, 255, 0));
  core::LibrarySessionState* state = SessionState(s_);
  ASSERT_NE(state, nullptr);
  state->engine.paintDc = canvas.dc;
  ResetPictureState(s_);
  const RECT area{0, 0, 40, 40};
  DrawPicture(s_, nullptr, nullptr, nullptr, &area, PictureId(7445), kPicCompose, 1);
  EXPECT_EQ(canvas.Pixel(20, 20), RGB(0, 255, 0));  // still in the buffer
  EXPECT_NE(state->engine.picture.offscreenDc, nullptr);
  StretchBitmapToControl(s_, nullptr, &area);
  EXPECT_EQ(canvas.Pixel(20, 20), RGB(128, 128, 128));  // 7445's grey square, centred
  EXPECT_EQ(canvas.Pixel(2, 2), RGB(0, 255, 0));
  EXPECT_EQ(state->engine.picture.offscreenDc, nullptr);
  EXPECT_EQ(state->engine.picture.pending, 0);
  StretchBitmapToControl(s_, nullptr, &area);  // nothing pending: nothing happens
  state->engine.paintDc = nullptr;
}

TEST_F(Pictures, APictureDrawnIntoAWindowShowsOnItsSurfaceCentredOnTheBackground) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);  // its own first paint before the picture
  SetPictureBackground(s_, RGB(0, 0, 255));
  // 7005, the denied-entry marker: a red disc, 13 pixels across, centred by its table row.
  DrawPicture(s_, nullptr, nullptr, window, nullptr, PictureId(7005), 0, 1);
  SIZE size{};
  std::vector<DWORD> pixels(40 * 30);
  ASSERT_EQ(HlcsGetWindowPixels(window, pixels.data(), UINT(pixels.size()), &size), 40u * 30u);
  auto at = [&](int x, int y) { return pixels[size_t(y) * 40 + size_t(x)]; };
  EXPECT_EQ(at(17, 18), 0x00D00000u);  // the disc beside its white bar: (14, 9) + (3, 9)
  EXPECT_EQ(at(14, 9), 0x000000FFu);   // the disc's corner: transparent, the background
  EXPECT_EQ(at(2, 2), 0x000000FFu);
  DestroyWindow(window);
}

TEST_F(Pictures, ColourAdjustmentIsNeutralAtFiftyAndGreyMakesChannelsEqual) {
  EXPECT_EQ(AdjustPictureColour(s_, RGB(12, 200, 99), 0), RGB(12, 200, 99));  // a new session adjusts nothing
  const uint8_t neutral[6] = {50, 50, 50, 50, 50, 50};
  SetPictureAdjustments(s_, neutral, 0);
  EXPECT_EQ(AdjustPictureColour(s_, RGB(12, 200, 99), 1), RGB(12, 200, 99));
  const uint8_t brighter[6] = {70, 50, 30, 60, 40, 55};
  SetPictureAdjustments(s_, brighter, 0);
  const COLORREF grey = AdjustPictureColour(s_, RGB(12, 200, 99), 1);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  // A = 20: Y = (30*12 + 59*200 + 11*99) / 100 = 132; a = 30; Y > 128: (98 * 132 + 255 * 30) / 128 = 160.
  EXPECT_EQ(GetRValue(grey), 160);
  const uint8_t contrast[6] = {50, 0, 50, 50, 50, 50};  // K = 50: (156 c) / 256 + 50
  SetPictureAdjustments(s_, contrast, 0);
  EXPECT_EQ(AdjustPictureColour(s_, RGB(0, 255, 100), 0), RGB(50, 205, 110));
  EXPECT_EQ(IsPaletteDisplay(), 0);
  EXPECT_EQ(PrepareDisplayPalette(screen_, -1, 0), nullptr);  // a true-colour display keeps no palette
}

TEST_F(Pictures, ColourAdjustmentFollowsItsSixValuesExactly) {
  // q1 brightness, q2 contrast, q3 saturation, q4-q6 red, green and blue balance; 50 is neutral. Divisions
  // truncate toward zero.
  const struct {
    const char* what;
    uint8_t q[6];
    COLORREF in;
    int grey;
    COLORREF out;
  } cases[] = {
      {"neutral keeps the colour", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 0, RGB(12, 200, 99)},
      {"neutral keeps it on a grey machine", {50, 50, 50, 50, 50, 50}, RGB(12, 200, 99), 1, RGB(12, 200, 99)},
      {"brighter above the middle", {70, 50, 50, 50, 50, 50}, RGB(200, 180, 160), 0, RGB(216, 195, 176)},
      {"darker below the middle", {30, 50, 50, 50, 50, 50}, RGB(100, 60, 20), 0, RGB(84, 43, 4)},
      {"more saturation, a chroma past 128 and one truncated toward zero", {50, 50, 60, 50, 50, 50},
       RGB(250, 40, 20), 0, RGB(255, 34, 11)},
      {"less saturation", {50, 50, 20, 50, 50, 50}, RGB(40, 90, 220), 0, RGB(58, 88, 176)},
      {"a channel below 0 stops there", {50, 50, 100, 50, 50, 50}, RGB(0, 0, 255), 0, RGB(0, 5, 255)},
      {"the balance is limited at both ends", {50, 50, 50, 100, 0, 60}, RGB(250, 10, 128), 0, RGB(255, 0, 138)},
      {"more contrast", {50, 100, 50, 50, 50, 50}, RGB(60, 128, 200), 0, RGB(33, 128, 228)},
      {"less contrast", {50, 0, 50, 50, 50, 50}, RGB(0, 255, 100), 0, RGB(50, 205, 110)},
      {"grey ignores the balance", {50, 50, 50, 90, 10, 50}, RGB(12, 200, 99), 1, RGB(132, 132, 132)},
      {"grey with brightness and contrast", {70, 70, 30, 60, 40, 55}, RGB(12, 200, 99), 1, RGB(165, 165, 165)},
  };
  for (const auto& c : cases) {
    SetPictureAdjustments(s_, c.q, 0);
    EXPECT_EQ(AdjustPictureColour(s_, c.in, c.grey), c.out) << c.what;
  }
}

// The colour-adjusted preview: a redraw request draws the sample with its palette adjusted, into the off-screen
// buffer, which is then stretched into the control in one step; the request is used once.
TEST_F(Pictures, TheColourAdjustedPreviewStretchesTheAdjustedSampleIntoTheControl) {
  Canvas canvas(screen_, RGB(0, 255, 0), 128, 96);
  core::LibrarySessionState* state = SessionState(s_);
  state->engine.paintDc = canvas.dc;
  core::SetSetting(s_, core::Setting::pdmMachineTypeColor, 1);  // a colour machine
  const uint8_t brighter[6] = {70, 50, 50, 50, 50, 50};
  SetPictureAdjustments(s_, brighter, 1);
  ResetPictureState(s_);
  const RECT area{0, 0, 128, 96};
  DrawPicture(s_, nullptr, nullptr, nullptr, &area, PictureId(8217), 0, 1);  // its row: the bitmap's size
  EXPECT_EQ(state->engine.picture.adjustedRedraw, 0);
  EXPECT_EQ(canvas.Pixel(9, 9), RGB(0, 255, 0));  // not yet shown
  StretchBitmapToControl(s_, nullptr, &area);
  // The sample's top-left band is red (255, 0, 0) and its bottom-right the lightest grey of its ramp, both
  // twice as large.
  EXPECT_EQ(canvas.Pixel(9, 9), AdjustPictureColour(s_, RGB(255, 0, 0), 0));
  EXPECT_NE(canvas.Pixel(9, 9), RGB(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(126, 94), AdjustPictureColour(s_, RGB(234, 234, 234), 0));
  // Without the request the same row draws the adjusted sample at once, opaquely.
  Canvas direct(screen_, RGB(0, 255, 0), 128, 96);
  state->engine.paintDc = direct.dc;
  DrawPicture(s_, nullptr, nullptr, nullptr, &area, PictureId(8217), 0, 1);
  EXPECT_EQ(direct.Pixel(4, 4), AdjustPictureColour(s_, RGB(255, 0, 0), 0));
  EXPECT_EQ(direct.Pixel(100, 4), RGB(0, 255, 0));  // right of the 64-pixel sample
  // A monochrome machine previews in grey.
  core::SetSetting(s_, core::Setting::pdmMachineTypeColor, 0);
  DrawPicture(s_, nullptr, nullptr, nullptr, &area, PictureId(8217), 0, 1);
  EXPECT_EQ(direct.Pixel(4, 4), AdjustPictureColour(s_, RGB(255, 0, 0), 1));
  EXPECT_EQ(GetRValue(direct.Pixel(4, 4)), GetBValue(direct.Pixel(4, 4)));
  state->engine.paintDc = nullptr;
}

// The device preview: five layers (body, paper tray, output tray, finisher, and a mark) composed into the
// off-screen buffer and shown in one step; each layer keeps what the layers below drew where it is transparent.
TEST_F(Pictures, LayersComposeIntoTheBufferAndShowAsOnePicture) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);
  SetPictureBackground(s_, RGB(255, 255, 255));
  ResetPictureState(s_);
  DrawPicture(s_, nullptr, nullptr, window, nullptr, PictureId(8213), 0, 1);
  for (uint16_t layer : {8214, 8215, 8216, 7003})
    DrawPicture(s_, nullptr, nullptr, window, nullptr, PictureId(layer), kPicCompose, 1);
  StretchBitmapToControl(s_, window, nullptr);
  SIZE size{};
  std::vector<DWORD> pixels(120 * 80);
  ASSERT_EQ(HlcsGetWindowPixels(window, pixels.data(), UINT(pixels.size()), &size), 120u * 80u);
  auto at = [&](int x, int y) { return pixels[size_t(y) * 120 + size_t(x)]; };
  // The 96 x 64 layers are centred: their top left at (12, 8).
  EXPECT_EQ(at(12 + 50, 8 + 30), 0x00CCCCCCu);  // the body
  EXPECT_EQ(at(12 + 30, 8 + 56), 0x00FFFFFFu);  // the paper tray's sheet edge
  EXPECT_EQ(at(12 + 30, 8 + 58), 0x002850B8u);  // the paper tray: (40, 80, 170 + 30 % 16)
  EXPECT_EQ(at(12 + 30, 8 + 3), 0x00FFFFFFu);   // the output tray's sheet
  EXPECT_EQ(at(12 + 30, 8 + 6), 0x00666666u);   // the output tray's shelf
  EXPECT_EQ(at(12 + 90, 8 + 30), 0x00D0D0D0u);  // the finisher
  EXPECT_EQ(at(0, 0), 0x00000000u);             // the mark's frame: its row places it at the top left
  EXPECT_EQ(at(4, 7), 0x00000000u);             // its tick
  EXPECT_EQ(at(110, 75), 0x00FFFFFFu);          // the background round them all
  EXPECT_EQ(at(12 + 2, 8 + 2), 0x00FFFFFFu);    // transparent in every layer
  // An image a person can open: into HLCS_PICTURES_PNG when it names a folder, else the test's machine.
  const char* folder = getenv("HLCS_PICTURES_PNG");
  const std::string png = (folder ? std::string(folder) : root_.Host("")) + "/device_preview.png";
  EXPECT_TRUE(HlcsWriteWindowPng(window, png.c_str()));
  EXPECT_EQ(ReadHostFile(png).substr(1, 3), "PNG");
  DestroyWindow(window);
}

// The themed tab shows behind transparent pixels only where a themed system, a page on a tab, a theme the caller
// allows and a background of the button-face colour all meet.
TEST_F(Pictures, TheThemedTabShowsBehindTransparentPixelsOnlyWhereItBelongs) {
  HWND pageWindow = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                    nullptr, nullptr);
  HWND control = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 30, 40, 40, pageWindow, nullptr,
                                 nullptr, nullptr);
  ASSERT_TRUE(pageWindow && control);
  UiPage page{};
  page.window = pageWindow;
  UiControl c{};
  c.window = control;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Mark 7003's bottom-left corner pixel is the key colour: what shows there is the background drawn behind it.
  auto behind = [&](int noTheme) {
    Canvas canvas(screen_, RGB(0, 255, 0));
    ComposePicture(s_, &page, &c, canvas.dc, RECT{0, 0, 40, 40}, 10, 10, PictureId(7003), 0, noTheme);
    EXPECT_EQ(canvas.Pixel(10, 10), RGB(0, 0, 0));  // the mark itself
    return canvas.Pixel(10, 22);
  };
  EXPECT_EQ(behind(0), face);  // themes off
  ASSERT_TRUE(HlcsSetMachineValue("theme.active", "1"));
  const COLORREF themed = behind(0);
  EXPECT_NE(themed, face);
  EXPECT_GE(GetRValue(themed), 240);  // the tab pane's light gradient
  EXPECT_GE(GetBValue(themed), GetRValue(themed));
  EXPECT_EQ(behind(1), face);  // the caller asks for no theme
  page.modalOpen = 1;
  EXPECT_EQ(behind(0), face);  // a modal page has no tab behind it
  page.modalOpen = 0;
  SetPictureBackground(s_, RGB(0, 0, 255));
  EXPECT_EQ(behind(0), RGB(0, 0, 255));  // a background other than the button face
  SetPictureBackground(s_, face);
  HlcsSetSystemModuleAbsent("uxtheme.dll", TRUE);
  EXPECT_EQ(behind(0), face);  // no visual-style library
  HlcsSetSystemModuleAbsent("uxtheme.dll", FALSE);
  HlcsSetMachineValue("theme.active", nullptr);
  DestroyWindow(pageWindow);
}

// A 256-colour display: the adjusted colours go into the process's display palette, which is realised in the
// DC drawn into.
TEST_F(Pictures, OnA256ColourDisplayTheAdjustedColoursAreRealisedInThePalette) {
  ASSERT_TRUE(HlcsSetMachineValue("display.bits", "8"));
  ASSERT_EQ(IsPaletteDisplay(), 1) << "the 256-colour display went unseen";
  core::SetSetting(s_, core::Setting::pdmMachineTypeColor, 1);
  const uint8_t brighter[6] = {70, 50, 50, 50, 50, 50};
  SetPictureAdjustments(s_, brighter, 0);
  const COLORREF adjustedRed = AdjustPictureColour(s_, RGB(255, 0, 0), 0);
  EXPECT_NE(GetNearestColor(screen_, adjustedRed), adjustedRed);  // not a static colour
  Canvas canvas(screen_, RGB(0, 255, 0), 64, 48);
  ComposePicture(s_, nullptr, nullptr, canvas.dc, RECT{0, 0, 64, 48}, 0, 0, PictureId(8217), kPicScaled, 1);
  EXPECT_EQ(canvas.Pixel(4, 4), adjustedRed);
  // The display palette now holds the sample's adjusted colours: realised in a DC, they show as they are.
  HPALETTE previous = PrepareDisplayPalette(screen_, -1, 0);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(GetNearestColor(screen_, adjustedRed), adjustedRed);
  DeleteObject(SelectPalette(screen_, previous, FALSE));
  EXPECT_EQ(PrepareDisplayPalette(nullptr, 0, 0), nullptr);  // without a DC: nothing set
}

// Icons come from the language library: the printer icon drawn at the window's top left through its mask.
TEST_F(Pictures, IconsAreDrawnFromTheLanguageLibraryThroughTheirMask) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);
  std::vector<DWORD> before(40 * 40), after(40 * 40);
  SIZE size{};
  ASSERT_EQ(HlcsGetWindowPixels(window, before.data(), UINT(before.size()), &size), 1600u);
  DrawIconInWindow(s_, window, 6201);
  ASSERT_EQ(HlcsGetWindowPixels(window, after.data(), UINT(after.size()), &size), 1600u);
  auto at = [](const std::vector<DWORD>& p, int x, int y) { return p[size_t(y) * 40 + size_t(x)]; };
  EXPECT_EQ(at(after, 3, 8), 0x00000000u);   // the printer's outline
  EXPECT_EQ(at(after, 10, 10), 0x00D0D0D0u);  // its light top
  EXPECT_EQ(at(after, 10, 20), 0x00808080u);  // its grey front
  EXPECT_EQ(at(after, 1, 1), at(before, 1, 1));  // outside it: what the window held
  EXPECT_EQ(at(after, 35, 35), at(before, 35, 35));
  DrawIconInWindow(s_, window, 6999);  // no such icon: nothing drawn
  DrawIconInWindow(s_, nullptr, 6201);
  DestroyWindow(window);
}

}  // namespace
}  // namespace hlcs::test
