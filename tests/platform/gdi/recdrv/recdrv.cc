// The recording graphics library: every hook the engine calls, with its objects read back through the
// engine's services, written to a log the tests read. It writes "page N" to the job at each page end.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "recdrv.h"
#include "win/windows.h"

namespace {

// Acts as a printer graphics library that draws little itself: the engine finds the hooks through
// the table DrvEnableDriver hands out, and most of them turn their arguments into one line of text
// in a shared log. EnablePDEV makes the device, CompletePDEV gives it the engine's handle, and
// EnableSurface needs that handle to make a device surface or a band bitmap. On a band, blits and
// text go back to the engine and the result is measured as ink. The Rec functions read the log and
// set the switches, all kept in one State behind one mutex.
constexpr ULONG kMagic = 0x52454344;
constexpr LONG kDpi = 600;
constexpr SIZEL kPrintable{4960, 7016};
constexpr POINTL kOffset{100, 100};
constexpr SIZEL kPaper{5100, 7200};

struct State {
  // Guards every field below. It is not recursive, so code holding it must let go before calling
  // Log or Fails, which take it themselves.
  std::mutex mu;
  std::string log;
  ULONG hooks = 0x24EB;
  // Hook names parted by commas without spaces, since Fails compares the text between commas
  // exactly.
  std::string fail;
  bool banding = false;
  bool mono = false;  // a one-bit band of two colours
  bool ink = true;    // bands are measured for the log
  bool events = false;  // document events are logged and answered
  std::string escapeInput;  // the input of the last escape
};

// A plain static: the library is unloaded while the process goes on, and its state goes with it.
State& S() {
  static State s;
  return s;
}

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats before locking, so the mutex is held only while appending. A line longer than 1023
// characters is cut to fit the buffer.
void Log(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> hold(S().mu);
  S().log += buf;
  S().log += "\n";
}

bool Fails(const char* hook) {
  std::lock_guard<std::mutex> hold(S().mu);
  // The added commas make a name match only as a whole: "FillPath" is not found in
  // "StrokeAndFillPath", nor in "FillPath!".
  std::string list = "," + S().fail + ",";
  return list.find("," + std::string(hook) + ",") != std::string::npos;
}

// A path hook's answer: TRUE, FALSE when listed, DDI_ERROR when listed with a '!', FALSE with ERROR_NOT_ENOUGH_MEMORY
// (memory the library could not have) when listed with a '~'.
BOOL PathAnswer(const char* hook) {
  // Asked before the lock is taken here, because Fails locks the same mutex.
  if (Fails(hook)) return FALSE;
  std::lock_guard<std::mutex> hold(S().mu);
  std::string list = "," + S().fail + ",";
  if (list.find("," + std::string(hook) + "~,") != std::string::npos) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return list.find("," + std::string(hook) + "!,") != std::string::npos ? BOOL(DDI_ERROR) : TRUE;
}

// One enabled device. EnablePDEV allocates it and gives its address to the engine as the DHPDEV;
// DisablePDEV deletes it, after which that handle must not be used.
struct Pdev {
  ULONG magic = kMagic;
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  int page = 0;
  LONG bandY = 0;
  ULONG hooks = 0;
};

// Relies on EngAssociateSurface having tied the surface to the device, which is what fills in
// dhpdev for both kinds of surface.
Pdev* Dev(SURFOBJ* so) { return so ? reinterpret_cast<Pdev*>(so->dhpdev) : nullptr; }

// Keeps the log plain ASCII: every unit from 0x80 up becomes '?', and a null string gives an empty
// one.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}

std::string Rect(const RECTL* r) {
  if (!r) return "none";
  char b[96];
  snprintf(b, sizeof b, "(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
  return b;
}

// The clip as "trivial", "rect(l,t,r,b)" or "complex#uniq:n".
std::string Clip(CLIPOBJ* co) {
  // A missing clip and a trivial one read the same in the log.
  if (!co || co->iDComplexity == DC_TRIVIAL) return "trivial";
  if (co->iDComplexity == DC_RECT) return "rect" + Rect(&co->rclBounds);
  ULONG n = 0;
  // FALSE asks just for the parts that matter to this drawing call, and the limit of 0 sets no cap
  // on the count.
  CLIPOBJ_cEnumStart(co, FALSE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[8];
  } e;
  BOOL more;
  // Each call fills at most 8 rectangles and then says whether more remain, so the last batch is
  // counted although more is FALSE. Twenty rectangles need at least three rounds.
  do {
    more = CLIPOBJ_bEnum(co, sizeof e, reinterpret_cast<ULONG*>(&e));
    n += e.c;
  } while (more);
  // The path from CLIPOBJ_ppoGetPath belongs to the caller and has to be deleted here.
  if (PATHOBJ* p = CLIPOBJ_ppoGetPath(co)) EngDeletePath(p);
  return "complex#" + std::to_string(co->iUniq) + ":" + std::to_string(n);
}

std::string Brush(BRUSHOBJ* bo) {
  if (!bo) return "none";
  char b[32];
  // All bits set marks a brush that is not one solid colour.
  if (bo->iSolidColor != 0xFFFFFFFFu) {
    snprintf(b, sizeof b, "%06x", bo->iSolidColor);
    return b;
  }
  // Asking for the realization can make the engine call RealizeBrush, which logs its own line.
  // That line comes before the one being built, because this text is made before the caller's Log
  // runs.
  return BRUSHOBJ_pvGetRbrush(bo) ? "pattern" : "pattern-unrealised";
}

// The path as "subpaths/points/closed bounds(l,t,r,b) curves=N".
std::string Path(PATHOBJ* po) {
  PATHDATA pd;
  int subpaths = 0, points = 0, closed = 0, beziers = 0;
  PATHOBJ_vEnumStart(po);
  BOOL more;
  do {
    // A subpath may arrive in several records. The begin and close flags sit on its first and last
    // record, so it is still counted once.
    more = PATHOBJ_bEnum(po, &pd);
    if (pd.flags & PD_BEGINSUBPATH) ++subpaths;
    if (pd.flags & PD_CLOSEFIGURE) ++closed;
    // Counts records holding Béziers, not single curves; the engine's own curve total is logged
    // beside it as cCurves.
    if (pd.flags & PD_BEZIERS) ++beziers;
    points += int(pd.count);
  } while (more);
  RECTFX b;
  PATHOBJ_vGetBounds(po, &b);
  // Bounds are 28.4 fixed point, and the shift rounds down to whole pixels: 40 (2.5) becomes 2 and
  // -8 (-0.5) becomes -1.
  RECTL px{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4};
  char buf[160];
  snprintf(buf, sizeof buf, "sub=%d pts=%d closed=%d bez=%d curves=%u bounds=%s", subpaths, points, closed, beziers,
           po->cCurves, Rect(&px).c_str());
  return buf;
}

// --- device ---

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps,
                  ULONG cjDevInfo, DEVINFO* di, HDEV hdev, LPWSTR name, HANDLE printer) {
  Log("EnablePDEV dm=%d copies=%d cPat=%u cjCaps=%u cjDevInfo=%u printer=%s name=%s port=%s",
      pdm ? pdm->dmSize + pdm->dmDriverExtra : 0, pdm ? pdm->dmCopies : 0, cPat, cjCaps, cjDevInfo,
      printer ? "yes" : "no", Narrow(name).c_str(), Narrow(logAddress).c_str());
  // The call is logged first, so a hook told to fail still shows in the log.
  if (Fails("EnablePDEV")) return nullptr;
  auto* dev = new Pdev;
  dev->printer = printer;
  for (ULONG i = 0; i < cPat; ++i) patterns[i] = nullptr;
  GDIINFO gi{};
  gi.ulVersion = 0x500;
  gi.ulTechnology = DT_RASPRINTER;
  // A negative size is in micrometres instead of millimetres: 4960 * 25400 / 600 gives 209973, and
  // 7016 dots down the page give 297010.
  gi.ulHorzSize = ULONG(-LONG(kPrintable.cx * 25400 / kDpi));
  gi.ulVertSize = ULONG(-LONG(kPrintable.cy * 25400 / kDpi));
  gi.ulHorzRes = ULONG(kPrintable.cx);
  gi.ulVertRes = ULONG(kPrintable.cy);
  bool mono;
  {
    std::lock_guard<std::mutex> hold(S().mu);
    // The one-bit format counts only together with banding; a device surface stays at 24 bits.
    mono = S().banding && S().mono;
  }
  gi.cBitsPixel = mono ? 1 : 24;
  gi.cPlanes = 1;
  gi.ulNumColors = 0xFFFFFF;
  gi.ulLogPixelsX = gi.ulLogPixelsY = kDpi;
  gi.flTextCaps = 0x581F;
  gi.ulAspectX = gi.ulAspectY = kDpi;
  // The diagonal resolution, the side times the square root of two: 600 * 1414 / 1000 = 848.
  gi.ulAspectXY = kDpi * 1414 / 1000;
  gi.xStyleStep = gi.yStyleStep = 1;
  gi.denStyleStep = kDpi / 25;
  gi.ptlPhysOffset = kOffset;
  gi.szlPhysSize = kPaper;
  // The engine states how large its buffer is, so no more than that is written; a shorter buffer
  // gets the leading fields. The DEVINFO below is copied in the same way.
  memcpy(caps, &gi, std::min<size_t>(cjCaps, sizeof gi));
  DEVINFO d{};
  d.flGraphicsCaps = 0x1F;
  d.iDitherFormat = mono ? BMF_1BPP : BMF_24BPP;
  // Index 0 is black and index 1 white, so a byte of 0xFF is white in both band formats. WhiteBand
  // and Ink depend on this order.
  ULONG blackWhite[2] = {0x000000, 0xFFFFFF};
  dev->palette = mono ? EngCreatePalette(PAL_INDEXED, 2, blackWhite, 0, 0, 0) : EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  // The engine gets the handle, but the device keeps it and deletes it in DisablePDEV.
  d.hpalDefault = dev->palette;
  memcpy(di, &d, std::min<size_t>(cjDevInfo, sizeof d));
  return reinterpret_cast<DHPDEV>(dev);
}

// Stores the engine's handle that EnableSurface passes to EngAssociateSurface, so it has to run
// before the surface is enabled.
void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Log("CompletePDEV");
  reinterpret_cast<Pdev*>(dhpdev)->hdev = hdev;
}

// Releases the palette and the Pdev. The surface is not touched here; DisableSurface deletes it
// while the Pdev still exists.
void DisablePDEV(DHPDEV dhpdev) {
  Log("DisablePDEV");
  auto* dev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeletePalette(dev->palette);
  delete dev;
}

// Carries nothing from the old device to the new one.
BOOL ResetPDEV(DHPDEV, DHPDEV) {
  Log("ResetPDEV");
  return Fails("ResetPDEV") ? FALSE : TRUE;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* dev = reinterpret_cast<Pdev*>(dhpdev);
  bool banding, mono;
  {
    std::lock_guard<std::mutex> hold(S().mu);
    // The mask is copied at this moment, so a later RecSetHooks leaves a surface already enabled
    // as it is.
    dev->hooks = S().hooks;
    banding = S().banding;
    mono = S().mono;
  }
  Log("EnableSurface hooks=0x%x%s", dev->hooks, banding ? " banding" : "");
  if (Fails("EnableSurface")) return nullptr;
  if (banding) {
    // The extra row makes three bands cover the page: 7016 / 3 + 1 = 2339, and three of them reach
    // 7017. With 2338 they would end at 7014 and a fourth would be needed.
    SIZEL band{kPrintable.cx, kPrintable.cy / 3 + 1};
    // The width of 0 and the null bits leave the row length and the memory to the engine.
    HBITMAP bm = EngCreateBitmap(band, 0, mono ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
    dev->surface = reinterpret_cast<HSURF>(bm);
    EngMarkBandingSurface(dev->surface);
  } else {
    // This surface has no bits of its own, so drawing reaches the hooks named in the mask instead
    // of ending up as pixels.
    dev->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(dev), kPrintable, BMF_24BPP);
  }
  if (!dev->surface || !EngAssociateSurface(dev->surface, dev->hdev, dev->hooks)) return nullptr;
  return dev->surface;
}

// Expects the Pdev to be alive still, and clears the handle so that it does not outlast the
// surface.
void DisableSurface(DHPDEV dhpdev) {
  Log("DisableSurface");
  auto* dev = reinterpret_cast<Pdev*>(dhpdev);
  EngDeleteSurface(dev->surface);
  dev->surface = nullptr;
}

// --- document ---

BOOL StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
  Log("StartDoc job=%s name=%s", job ? "yes" : "no", Narrow(name).c_str());
  return !Fails("StartDoc");
}

BOOL StartPage(SURFOBJ* so) {
  Log("StartPage");
  return !Fails("StartPage");
}

BOOL SendPage(SURFOBJ* so) {
  Pdev* dev = Dev(so);
  Log("SendPage");
  if (Fails("SendPage")) return FALSE;
  char text[32];
  // The number goes up only after the fail check, so a page that was told to fail uses none. The
  // first page writes the 7 bytes of "page 1" and its newline.
  int n = snprintf(text, sizeof text, "page %d\n", ++dev->page);
  DWORD written = 0;
  // A short write counts as a failure too.
  return WritePrinter(dev->printer, text, DWORD(n), &written) && written == DWORD(n);
}

BOOL EndDoc(SURFOBJ* so, FLONG fl) {
  Log("EndDoc fl=%u", fl);
  return !Fails("EndDoc");
}

// Fills the band white, as a printer's band starts.
void WhiteBand(SURFOBJ* so) { memset(so->pvBits, 0xFF, so->cjBits); }

// The band's ink: pixels that are not white, and their box in page coordinates.
std::string Ink(SURFOBJ* so, LONG top) {
  long n = 0;
  // Starts inside out, so the first pixel found sets all four sides.
  RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y) {
    // Stepping from pvScan0 by lDelta also works when rows are stored bottom up and lDelta is
    // negative.
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + int64_t(y) * so->lDelta;
    // At one bit a pixel the leftmost pixel is the highest bit, so x = 10 is bit 5 of byte 1, and
    // a clear bit is ink. At 24 bits any byte other than 0xFF makes the pixel ink.
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x)
      if (so->iBitmapFormat == BMF_1BPP ? !((row[x / 8] >> (7 - x % 8)) & 1)
                                        : (row[3 * x] != 0xFF || row[3 * x + 1] != 0xFF || row[3 * x + 2] != 0xFF)) {
        ++n;
        // Right and bottom lie one past the pixel: a single one at (10, 5) in the band starting at
        // 2339 gives (10,2344,11,2345).
        box = RECTL{std::min(box.left, x), std::min(box.top, y + top), std::max(box.right, x + 1),
                    std::max(box.bottom, y + top + 1)};
      }
  }
  // A blank band adds nothing to the log line, not even a zero.
  return n ? " ink=" + std::to_string(n) + " box=" + Rect(&box) : "";
}

BOOL StartBanding(SURFOBJ* so, POINTL* ptl) {
  Log("StartBanding");
  Dev(so)->bandY = 0;
  WhiteBand(so);
  *ptl = POINTL{0, 0};
  // Calls the page hook itself, so the log shows StartPage after StartBanding, and failing
  // StartPage fails the banding as well.
  return StartPage(so);
}

// Runs once a band has been drawn: it logs that band, wipes it and moves on. The three calls for a
// page log 0, 2339 and 4678.
BOOL NextBand(SURFOBJ* so, POINTL* ptl) {
  Pdev* dev = Dev(so);
  bool ink;
  {
    std::lock_guard<std::mutex> hold(S().mu);
    ink = S().ink;
  }
  // Must come before WhiteBand, which erases the pixels Ink counts. Measuring visits all 4960 *
  // 2339 pixels of the band, and is skipped when ink is off.
  Log("NextBand %d%s", dev->bandY, ink ? Ink(so, dev->bandY).c_str() : "");
  WhiteBand(so);
  dev->bandY += so->sizlBitmap.cy;
  // After the third band bandY is 7017, past the 7016 rows of the page. The point (-1, -1) tells
  // the engine that no band is left, and the answer is then that of SendPage.
  if (dev->bandY >= kPrintable.cy) {
    *ptl = POINTL{-1, -1};
    return SendPage(so);
  }
  *ptl = POINTL{0, dev->bandY};
  return TRUE;
}

ULONG Escape(SURFOBJ*, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID) {
  Log("Escape %u in=%u out=%u", iEsc, cjIn, cjOut);
  {
    std::lock_guard<std::mutex> hold(S().mu);
    const char* in = static_cast<const char*>(pvIn);
    // The length comes from cjIn, so zero bytes inside the input are kept. Null or empty input
    // clears what an earlier escape left, and a support query replaces it as well.
    S().escapeInput.assign(in && cjIn ? in : "", in ? cjIn : 0);
  }
  // Every support query is answered with 1, whichever escape it asks about; all other escapes get
  // 0.
  return iEsc == QUERYESCSUPPORT ? 1 : 0;
}

// --- drawing ---

BOOL StrokePath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ* xo, BRUSHOBJ* bo, POINTL*, LINEATTRS* la, MIX mix) {
  XFORML x;
  ULONG kind = XFORMOBJ_iGetXform(xo, &x);
  // The width is a union: geometric lines hold a float in it and cosmetic ones an integer, so the
  // flag picks which member to read. The temporary strings live until Log returns, which keeps
  // their c_str pointers valid.
  Log("StrokePath %s clip=%s color=%s mix=0x%x %s width=%g styled=%u xform=%u", Path(po).c_str(), Clip(co).c_str(),
      Brush(bo).c_str(), mix, (la->fl & LA_GEOMETRIC) ? "geometric" : "cosmetic",
      (la->fl & LA_GEOMETRIC) ? double(la->elWidth.e) : double(la->elWidth.l), la->cstyle, kind);
  return PathAnswer("StrokePath");
}

BOOL FillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, BRUSHOBJ* bo, POINTL*, MIX mix, FLONG options) {
  Log("FillPath %s clip=%s color=%s mix=0x%x mode=%u", Path(po).c_str(), Clip(co).c_str(), Brush(bo).c_str(), mix,
      options);
  return PathAnswer("FillPath");
}

BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ* stroke, LINEATTRS* la,
                       BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
  Log("StrokeAndFillPath %s clip=%s pen=%s fill=%s mix=0x%x mode=%u", Path(po).c_str(), Clip(co).c_str(),
      Brush(stroke).c_str(), Brush(fill).c_str(), mix, options);
  // Has its own entry in the fail list; naming StrokePath or FillPath does not affect it.
  return PathAnswer("StrokeAndFillPath");
}

BOOL RealizeBrush(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG hatch) {
  // Colours are read only as far as cEntries reaches; missing ones are logged as 0.
  Log("RealizeBrush hatch=%u pattern=%dx%d format=%u xlate=%u:%06x,%06x", hatch, pattern ? pattern->sizlBitmap.cx : 0,
      pattern ? pattern->sizlBitmap.cy : 0, pattern ? pattern->iBitmapFormat : 0, xlo ? xlo->cEntries : 0,
      xlo && xlo->cEntries > 0 ? xlo->pulXlate[0] : 0, xlo && xlo->cEntries > 1 ? xlo->pulXlate[1] : 0);
  // The engine owns this memory. Its address is what BRUSHOBJ_pvGetRbrush later returns, so Brush
  // can report "pattern"; the bytes themselves are not filled in.
  return BRUSHOBJ_pvAllocRbrush(bo, 64) != nullptr;
}

// A bitmap surface (a band) is drawn by the engine, as a printer in image mode does.
bool Band(SURFOBJ* so) { return so && so->iType == STYPE_BITMAP; }

BOOL BitBlt(SURFOBJ* trgSo, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, RECTL* trg, POINTL* ptSrc,
            POINTL* ptMask, BRUSHOBJ* bo, POINTL* org, ROP4 rop4) {
  // Returns before logging, so a blit onto a band shows only through the ink NextBand measures.
  if (Band(trgSo)) return EngBitBlt(trgSo, src, mask, co, xlo, trg, ptSrc, ptMask, bo, org, rop4);
  Log("BitBlt trg=%s src=%s at=(%d,%d) clip=%s brush=%s rop4=0x%x", Rect(trg).c_str(),
      src ? (std::to_string(src->sizlBitmap.cx) + "x" + std::to_string(src->sizlBitmap.cy)).c_str() : "none",
      ptSrc ? ptSrc->x : 0, ptSrc ? ptSrc->y : 0, Clip(co).c_str(), Brush(bo).c_str(), rop4);
  return !Fails("BitBlt");
}

BOOL CopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* dst, POINTL*) {
  Log("CopyBits %s", Rect(dst).c_str());
  return TRUE;
}

BOOL StretchBlt(SURFOBJ* dstSo, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                POINTL* ht, RECTL* dst, RECTL* rcSrc, POINTL* ptMask, ULONG mode) {
  // As with BitBlt, a band is left to the engine and neither the log nor the fail list comes into
  // play.
  if (Band(dstSo)) return EngStretchBlt(dstSo, src, mask, co, xlo, ca, ht, dst, rcSrc, ptMask, mode);
  Log("StretchBlt dst=%s src=%s of %dx%d format=%u xlate=%u clip=%s mode=%u", Rect(dst).c_str(), Rect(rcSrc).c_str(),
      src->sizlBitmap.cx, src->sizlBitmap.cy, src->iBitmapFormat, xlo ? xlo->cEntries : 0, Clip(co).c_str(), mode);
  return !Fails("StretchBlt");
}

BOOL StretchBltROP(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL* dst,
                   RECTL* rcSrc, POINTL*, ULONG, BRUSHOBJ* bo, DWORD rop4) {
  Log("StretchBltROP dst=%s src=%s brush=%s rop4=0x%x", Rect(dst).c_str(), Rect(rcSrc).c_str(), Brush(bo).c_str(), rop4);
  return TRUE;
}

BOOL TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque, BRUSHOBJ* fore,
             BRUSHOBJ* back, POINTL* org, MIX mix) {
  if (Band(so)) return EngTextOut(so, str, fo, co, extra, opaque, fore, back, org, mix);
  IFIMETRICS* ifi = FONTOBJ_pifi(fo);
  // dpwszFamilyName is a byte offset from the start of the metrics, hence the step through BYTE
  // before it is read as text.
  std::string family = ifi ? Narrow(reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)) : "?";
  XFORML x{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &x);
  ULONG count = 0;
  GLYPHPOS* pos = nullptr;
  STROBJ_vEnumStart(str);
  STROBJ_bEnum(str, &count, &pos);
  std::string text;
  // Without the original characters the text stays empty, though the glyphs are still counted and
  // logged.
  for (ULONG i = 0; i < str->cGlyphs && str->pwszOrg; ++i) text += char(str->pwszOrg[i]);
  GLYPHDATA* gd = nullptr;
  // The first glyph stands for the whole run: it is fetched once as a bitmap and once as an
  // outline. With no glyphs both requests are skipped, since pos[0] would not exist.
  HGLYPH hg = count ? pos[0].hg : 0;
  ULONG got = count ? FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) : 0;
  GLYPHDATA* outline = nullptr;
  ULONG gotPath = count ? FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &hg, reinterpret_cast<PVOID*>(&outline)) : 0;
  int extras = 0;
  // The list ends with a rectangle of four zeros; a null list counts as none.
  for (RECTL* e = extra; e && (e->left || e->right || e->top || e->bottom); ++e) ++extras;
  // em is the vertical scale times the font's units per em: 0.048828125 * 2048 logs as 100.
  Log("TextOut \"%s\" n=%u at=(%d,%d) last=(%d,%d) font=%s em=%.0f accel=0x%x bits=%s outline=%s box=%s opaque=%s "
      "extra=%d clip=%s fore=%s back=%s mix=0x%x",
      text.c_str(), count, count ? pos[0].ptl.x : 0, count ? pos[0].ptl.y : 0, count ? pos[count - 1].ptl.x : 0,
      count ? pos[count - 1].ptl.y : 0, family.c_str(),
      double(x.eM22) * (ifi ? ifi->fwdUnitsPerEm : 0), str->flAccel,
      got && gd->gdf.pgb ? (std::to_string(gd->gdf.pgb->sizlBitmap.cx) + "x" + std::to_string(gd->gdf.pgb->sizlBitmap.cy)).c_str() : "none",
      gotPath && outline->gdf.ppo ? std::to_string(outline->gdf.ppo->cCurves).c_str() : "none",
      Rect(&str->rclBkGround).c_str(), Rect(opaque).c_str(), extras, Clip(co).c_str(), Brush(fore).c_str(),
      Brush(back).c_str(), mix);
  return !Fails("TextOut");
}

// Bitmaps are the default form for glyphs; TextOut asks for outlines explicitly with FO_PATHOBJ.
ULONG GetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }
ULONG DitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_HALFTONE; }
PVOID QueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return nullptr; }
LONG QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) { return LONG(FD_ERROR); }
PVOID QueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return nullptr; }
HANDLE IcmCreateColorTransform(DHPDEV, void*, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD) { return nullptr; }
BOOL IcmDeleteColorTransform(DHPDEV, HANDLE) { return TRUE; }
BOOL QueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return FALSE; }

// The casts drop the signature, so the compiler cannot check it: each function must have exactly
// the parameters the engine uses for its index.
#define ROW(index, fn) {index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&fn))}
// Each row carries its index, so the order of rows is free. The table is static because the engine
// receives a pointer to it and uses it after DrvEnableDriver has returned.
const DRVFN kHooks[] = {
    ROW(INDEX_DrvEnablePDEV, EnablePDEV),       ROW(INDEX_DrvDisablePDEV, DisablePDEV),
    ROW(INDEX_DrvCompletePDEV, CompletePDEV),   ROW(INDEX_DrvResetPDEV, ResetPDEV),
    ROW(INDEX_DrvEnableSurface, EnableSurface), ROW(INDEX_DrvDisableSurface, DisableSurface),
    ROW(INDEX_DrvStartPage, StartPage),         ROW(INDEX_DrvSendPage, SendPage),
    ROW(INDEX_DrvStartDoc, StartDoc),           ROW(INDEX_DrvEndDoc, EndDoc),
    ROW(INDEX_DrvStartBanding, StartBanding),   ROW(INDEX_DrvNextBand, NextBand),
    ROW(INDEX_DrvBitBlt, BitBlt),               ROW(INDEX_DrvStretchBlt, StretchBlt),
    ROW(INDEX_DrvStrokePath, StrokePath),       ROW(INDEX_DrvFillPath, FillPath),
    ROW(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath), ROW(INDEX_DrvRealizeBrush, RealizeBrush),
    ROW(INDEX_DrvEscape, Escape),               ROW(INDEX_DrvGetGlyphMode, GetGlyphMode),
    ROW(INDEX_DrvDitherColor, DitherColor),     ROW(INDEX_DrvCopyBits, CopyBits),
    ROW(INDEX_DrvQueryFont, QueryFont),         ROW(INDEX_DrvQueryFontData, QueryFontData),
    ROW(INDEX_DrvQueryFontTree, QueryFontTree), ROW(INDEX_DrvIcmCreateColorTransform, IcmCreateColorTransform),
    ROW(INDEX_DrvIcmDeleteColorTransform, IcmDeleteColorTransform), ROW(INDEX_DrvStretchBltROP, StretchBltROP),
    ROW(INDEX_DrvQueryAdvanceWidths, QueryAdvanceWidths), ROW(INDEX_DrvTextOut, TextOut),
};
#undef ROW

}  // namespace

HLCS_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  Log("QueryDriverInfo %u", mode);
  // Set before the checks, so a caller can pass no buffer, be answered FALSE and still learn the
  // size.
  if (needed) *needed = sizeof(DWORD);
  if (mode != DRVQUERY_USERMODE || !buffer || size < sizeof(DWORD)) return FALSE;
  *static_cast<DWORD*>(buffer) = 1;
  return TRUE;
}

HLCS_EXPORT BOOL DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
  Log("EnableDriver 0x%x %u", version, cj);
  // Refuses an engine older than the NT5 interface, or a structure too small for the three fields
  // written below.
  if (version < DDI_DRIVER_VERSION_NT5 || cj < sizeof(DRVENABLEDATA)) return FALSE;
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
  ded->c = sizeof kHooks / sizeof kHooks[0];
  // The cast only suits the field's type; the table is constant and must not be written through
  // it.
  ded->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

HLCS_EXPORT void DrvDisableDriver(void) { Log("DisableDriver"); }

HLCS_EXPORT int RecLog(char* out, int size) {
  std::lock_guard<std::mutex> hold(S().mu);
  int n = int(S().log.size());
  // Size 4 on a log of 10 bytes copies 3 and a terminator and answers 10. A null buffer just asks
  // for the length.
  if (out && size > 0) {
    int k = std::min(n, size - 1);
    memcpy(out, S().log.data(), size_t(k));
    out[k] = 0;
  }
  return n;
}

// Empties the log alone; the switches and the last escape input stay as they were.
HLCS_EXPORT void RecClear(void) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().log.clear();
}

HLCS_EXPORT void RecSetHooks(ULONG mask) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().hooks = mask;
}

// Replaces the whole list instead of adding to it, and null empties it.
HLCS_EXPORT void RecSetFail(const char* names) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().fail = names ? names : "";
}

// Set this before the device is enabled. EnablePDEV and EnableSurface each read it, and a change
// between the two would pair the palette of one format with a band of the other.
HLCS_EXPORT void RecSetBanding(BOOL on) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().banding = on != 0;
  S().mono = on == 2;
}

// NextBand reads this each time, so a change counts from the next band on.
HLCS_EXPORT void RecSetInk(BOOL on) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().ink = on != 0;
}

HLCS_EXPORT void RecSetEvents(BOOL on) {
  std::lock_guard<std::mutex> hold(S().mu);
  S().events = on != 0;
}

// The library is also the printer's configuration library: its document events, when switched on, are logged;
// "DocumentEventN" in the fail list answers DOCUMENTEVENT_FAILURE to event N. At the start of a document it
// sends escape 122 to the DC, as a configuration library hands its device data.
HLCS_EXPORT INT DrvDocumentEvent(HANDLE printer, HDC dc, INT event, ULONG inSize, PVOID, ULONG, PVOID) {
  {
    std::lock_guard<std::mutex> hold(S().mu);
    if (!S().events) return DOCUMENTEVENT_UNSUPPORTED;
  }
  Log("DocumentEvent %d printer=%s dc=%s in=%u", event, printer ? "yes" : "no", dc ? "yes" : "no", inSize);
  // Names match as a whole, so listing DocumentEvent1 leaves event 10 alone.
  if (Fails(("DocumentEvent" + std::to_string(event)).c_str())) return DOCUMENTEVENT_FAILURE;
  // Sent only when the event was not told to fail, and with the mutex free, because the escape can
  // come back into Escape, which locks it. The four bytes can then be read with RecEscapeInput.
  if (event == DOCUMENTEVENT_STARTDOC) ExtEscape(dc, 122, 4, "abcd", 0, nullptr);
  return DOCUMENTEVENT_SUCCESS;
}

HLCS_EXPORT int RecEscapeInput(char* out, int size) {
  std::lock_guard<std::mutex> hold(S().mu);
  int n = int(S().escapeInput.size());
  // Raw bytes without a terminator; the caller goes by the count, which is the full length even
  // when the copy was cut.
  if (out && size > 0) memcpy(out, S().escapeInput.data(), size_t(std::min(n, size)));
  return n;
}
