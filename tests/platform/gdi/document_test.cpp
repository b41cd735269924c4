// Documents and pages through a printer DC: the spooler job, the hooks in Windows' order, and the port file.
#include <algorithm>

#include "gdi_fixture.h"
#include "win/reset_dc.h"
#include "win/windows.h"

namespace hlcs::test {
namespace {

class DocumentTest : public GdiTest {
 protected:
  int Start(HDC dc, const char16_t* name = u"Report") {
    DOCINFOW di{sizeof di, name, nullptr, nullptr, 0};
    return StartDocW(dc, &di);
  }
  std::vector<std::string> Hooks() {
    std::vector<std::string> out;
    for (auto& l : Lines(Take())) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
};

TEST_F(DocumentTest, ADocumentReachesThePortOnlyWhenItEnds) {
  HDC dc = Dc();
  clear_();
  int job = Start(dc);
  ASSERT_GT(job, 0);
  for (int page = 0; page < 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
  }
  // Still spooling: the job is in the queue, the port untouched.
  EXPECT_FALSE(PortExists());
  HANDLE h = nullptr;
  std::u16string name = kRecPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0, count = 0;
  EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count);
  std::vector<uint64_t> buf(needed / 8 + 1);
  ASSERT_TRUE(EnumJobsW(h, 0, 10, 1, reinterpret_cast<LPBYTE>(buf.data()), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buf.data());
  EXPECT_EQ(info->JobId, DWORD(job));
  EXPECT_EQ(U8(info->pDocument), "Report");
  EXPECT_EQ(info->TotalPages, 2u);
  ClosePrinter(h);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(ReadHostFile(PortHost()), "page 1\npage 2\n");
  EXPECT_EQ(Hooks(), (std::vector<std::string>{"StartDoc", "StartPage", "SendPage", "StartPage", "SendPage", "EndDoc"}));
  DeleteDC(dc);
}

TEST_F(DocumentTest, AnAbortedOrFailedDocumentLeavesThePortAsItWas) {
  WriteHostFile(PortHost(), "earlier job\n");
  HDC dc = Dc();
  // Aborted by the application.
  ASSERT_GT(Start(dc), 0);
  StartPage(dc);
  EndPage(dc);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_NE(Log().find("EndDoc fl=1"), std::string::npos);
  // A page the device cannot send: EndPage and EndDoc fail, the job is dropped.
  setFail_("SendPage");
  ASSERT_GT(Start(dc), 0);
  StartPage(dc);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  // A document the device refuses to start.
  setFail_("StartDoc");
  EXPECT_EQ(Start(dc), SP_ERROR);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  setFail_("");
  // Left open when the DC goes.
  ASSERT_GT(Start(dc), 0);
  StartPage(dc);
  EndPage(dc);
  DeleteDC(dc);
  EXPECT_EQ(ReadHostFile(PortHost()), "earlier job\n");
}

TEST_F(DocumentTest, PagesAndDrawingNeedAStartedDocument) {
  HDC dc = Dc();
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  ASSERT_GT(Start(dc), 0);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));  // between pages
  EXPECT_EQ(Start(dc), SP_ERROR);             // one document at a time
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // An information context prints nothing.
  HDC ic = CreateICW(nullptr, kRecPrinter, nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 4960);
  EXPECT_EQ(Start(ic), SP_ERROR);
  DeleteDC(ic);
}

TEST_F(DocumentTest, ABandingSurfaceGetsItsPageBandByBand) {
  setBanding_(TRUE);
  HDC dc = Dc();
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING, RC_BANDING);
  clear_();
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(Lines(Take()), (std::vector<std::string>{"StartDoc job=yes name=Report", "StartPage", "StartBanding",
                                                     "StartPage", "NextBand 0", "NextBand 2339", "NextBand 4678",
                                                     "SendPage", "EndDoc fl=0"}));
  EXPECT_EQ(ReadHostFile(PortHost()), "page 1\n");
  DeleteDC(dc);
}

TEST_F(DocumentTest, BandsAreDrawnFromThePagesJournal) {
  setBanding_(TRUE);
  setHooks_(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT);
  HDC dc = Dc();
  // The DC spans the whole printable page, not one band.
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 7016);
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  clear_();
  // A black rectangle across the first band boundary (2339), a red line in the last band, text.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(dc, 100, 2300, 201, 2401));
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, red);
  MoveToEx(dc, 1000, 5000, nullptr);
  ASSERT_TRUE(LineTo(dc, 1100, 5000));
  LOGFONTW lf{};
  lf.lfHeight = -100;
  memcpy(lf.lfFaceName, u"Arial", 12);
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 3000, 100, u"Band", 4));
  // Nothing reaches the device while the page is recorded.
  EXPECT_EQ(Log(), "");
  ASSERT_GT(EndPage(dc), 0);
  auto lines = Lines(Take());
  auto band = [&](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) return l;
    return std::string();
  };
  std::string first = band("NextBand 0"), second = band("NextBand 2339"), third = band("NextBand 4678");
  // The rectangle's 39 rows above the boundary and text in the first band, 61 rows in the second.
  EXPECT_NE(first.find("box=(100,"), std::string::npos) << first;
  EXPECT_NE(first.find(",2339)"), std::string::npos) << first;
  EXPECT_NE(second, "");
  EXPECT_NE(second.find("ink=6100 box=(100,2339,200,2400)"), std::string::npos) << second;
  EXPECT_NE(third.find("ink=100 box=(1000,5000,1100,5001)"), std::string::npos) << third;
  // The engine sends no page of its own: the device's last band did.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SendPage"), 1);
  EXPECT_EQ(lines.back(), "SendPage");
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  DeleteObject(red);
  DeleteObject(font);
  setHooks_(0x24EB);
}

TEST_F(DocumentTest, AOneBitBandHalftonesColoursTheDeviceAsksToHalftone) {
  setBanding_(2);
  setHooks_(HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT);
  HDC dc = Dc();
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  SelectObject(dc, GetStockObject(NULL_PEN));
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  SelectObject(dc, grey);
  ASSERT_TRUE(Rectangle(dc, 0, 0, 65, 65));  // 64 x 64 pixels
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Rectangle(dc, 100, 0, 111, 11));
  clear_();
  ASSERT_GT(EndPage(dc), 0);
  std::string first = Lines(Take(), "NextBand 0")[0];
  // Half of the grey square's pixels and the whole black one: 2,048 + 100.
  EXPECT_EQ(first, "NextBand 0 ink=2148 box=(0,0,110,64)");
  EndDoc(dc);
  DeleteDC(dc);
  DeleteObject(grey);
  setBanding_(FALSE);
  setHooks_(0x24EB);
}

// The printer's configuration library hears of the DC's life around each call, in Windows' order; its escapes
// from inside an event reach the graphics library before the document starts there.
TEST_F(DocumentTest, DocumentEventsFrameTheDcsCallsAndTheirEscapesReachTheDevice) {
  auto setEvents = reinterpret_cast<REC_SET_EVENTS>(GetProcAddress(module_, "RecSetEvents"));
  ASSERT_NE(setEvents, nullptr);
  setEvents(TRUE);
  clear_();
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(AbortDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  // Events and escapes whole, the other hooks by name.
  std::vector<std::string> seen;
  for (auto& l : Lines(Take())) {
    std::string hook = l.substr(0, l.find(' '));
    if (hook == "DocumentEvent" || hook == "Escape") seen.push_back(l);
    else if (hook != "QueryDriverInfo" && hook != "EnableDriver" && hook != "CompletePDEV" && hook != "DisableSurface" &&
             hook != "DisableDriver")
      seen.push_back(hook);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "DocumentEvent 1 printer=yes dc=no in=0", "EnablePDEV", "EnableSurface",
                      "DocumentEvent 2 printer=yes dc=yes in=0",
                      "DocumentEvent 5 printer=yes dc=yes in=0", "Escape 122 in=4 out=0", "StartDoc",
                      "DocumentEvent 13 printer=yes dc=yes in=4",
                      "DocumentEvent 6 printer=yes dc=yes in=0", "StartPage",
                      "DocumentEvent 7 printer=yes dc=yes in=0", "SendPage",
                      "DocumentEvent 8 printer=yes dc=yes in=0", "EndDoc",
                      "DocumentEvent 12 printer=yes dc=yes in=0",
                      "DocumentEvent 5 printer=yes dc=yes in=0", "Escape 122 in=4 out=0", "StartDoc",
                      "DocumentEvent 13 printer=yes dc=yes in=4",
                      "DocumentEvent 9 printer=yes dc=yes in=0", "EndDoc",
                      "DocumentEvent 10 printer=yes dc=yes in=0", "DisablePDEV",
                  }));
  // A library that fails the start of a document or of a DC stops the call: no job, no device.
  setFail_("DocumentEvent5");
  dc = Dc();
  ASSERT_NE(dc, nullptr);
  clear_();
  EXPECT_EQ(Start(dc), SP_ERROR);
  EXPECT_EQ(Lines(Take(), "StartDoc"), std::vector<std::string>{});
  DeleteDC(dc);
  setFail_("DocumentEvent1");
  EXPECT_EQ(Dc(), nullptr);
  EXPECT_EQ(Lines(Take(), "EnablePDEV"), std::vector<std::string>{});
  setFail_("");
  setEvents(FALSE);
}

// Between pages a new DEVMODE makes the DC's device again: the library's new device takes the running job from
// the old one (DrvResetPDEV), the old one is disabled, the new one starts the document again (DrvStartDoc), and
// the job ends on the new device. Refused in a page;
// a library that refuses the reset keeps the old device.
TEST_F(DocumentTest, ResetDcBetweenPagesCarriesTheJobToANewDevice) {
  HDC dc = Dc();
  ASSERT_GT(Start(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_COPIES;
  dm.dmCopies = 5;
  EXPECT_EQ(ResetDCW(dc, &dm), nullptr) << "not within a page";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_GT(EndPage(dc), 0);
  clear_();
  ASSERT_EQ(ResetDCW(dc, &dm), dc);
  EXPECT_EQ(Hooks(), (std::vector<std::string>{"EnablePDEV", "CompletePDEV", "EnableSurface", "ResetPDEV",
                                               "DisableSurface", "DisablePDEV", "StartDoc"}))
      << "the new device starts the running document again";
  // A refused reset: the new device goes, the old one stays.
  setFail_("ResetPDEV");
  EXPECT_EQ(ResetDCW(dc, &dm), nullptr);
  setFail_("");
  EXPECT_EQ(Hooks(), (std::vector<std::string>{"EnablePDEV", "CompletePDEV", "EnableSurface", "ResetPDEV",
                                               "DisableSurface", "DisablePDEV"}));
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(ReadHostFile(PortHost()), "page 1\npage 1\n") << "each device counts its own pages";
  EXPECT_TRUE(DeleteDC(dc));
}

}  // namespace
}  // namespace hlcs::test
