// The page setup of hlcs print: a metafile's frame, a job's DEVMODE and the device's page.
#include "page_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "hlcs/host.h"
#include "host_text.h"

namespace hlcs::tool {
namespace {

// How far (0.1 mm) a frame may be from a paper's size to be taken for it, and a device's page from its paper's.
constexpr LONG kPaperTolerance = 10;
// A metafile's frame is in 0.01 mm, paper sizes in 0.1 mm.
constexpr LONG kFrameUnitsPerPaperUnit = 10;
constexpr double kPaperUnitsPerInch = 254.0;
constexpr double kMillimetresPerInch = 25.4;
// DeviceCapabilitiesW answers no more papers than this; each paper name fills this many characters.
constexpr int kMostPapers = 1024;
constexpr size_t kPaperNameChars = 64;

std::string Millimetres(double width, double length) {
  char text[64];
  snprintf(text, sizeof text, "%.1f x %.1f mm", width / 10, length / 10);
  return text;
}

}  // namespace

std::vector<Paper> PrinterPapers(const std::u16string& printer) {
  const unsigned long long memoryFailures = HlcsGetMemoryFailures();
  // A question that memory failed is the command's memory: papers missing for it would choose no paper.
  auto failedForMemory = [&] {
    if (HlcsGetMemoryFailures() != memoryFailures) throw std::bad_alloc();
    return std::vector<Paper>();
  };
  const int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
  if (count <= 0 || count > kMostPapers) return failedForMemory();
  std::vector<WORD> ids(static_cast<size_t>(count));
  std::vector<POINT> sizes(static_cast<size_t>(count));
  std::vector<char16_t> names(static_cast<size_t>(count) * kPaperNameChars + 1);
  auto ask = [&](WORD what, void* out) {
    return DeviceCapabilitiesW(printer.c_str(), nullptr, what, static_cast<LPWSTR>(out), nullptr) == count;
  };
  if (!ask(DC_PAPERS, ids.data()) || !ask(DC_PAPERSIZE, sizes.data()) || !ask(DC_PAPERNAMES, names.data()))
    return failedForMemory();
  std::vector<Paper> papers;
  for (size_t i = 0; i < size_t(count); ++i) {
    const char16_t* name = &names[i * kPaperNameChars];
    papers.push_back({ids[i], sizes[i].x, sizes[i].y,
                      Narrow(std::u16string(name, std::find(name, name + kPaperNameChars, u'\0')).c_str())});
  }
  return papers;
}

std::vector<std::string> FrameChanges(const RECTL& frame, const std::vector<Paper>& papers, bool orientation,
                                      bool paper) {
  const int64_t w = int64_t(frame.right) - frame.left, h = int64_t(frame.bottom) - frame.top;
  std::vector<std::string> changes;
  if (w <= 0 || h <= 0) return changes;
  if (orientation && w != h)
    changes.push_back("dmOrientation=" + std::to_string(w > h ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT));
  if (paper) {
    // The frame's sides against each paper's, the short with the short: the closest paper within the tolerance.
    const double shortSide = double(std::min(w, h)) / kFrameUnitsPerPaperUnit;
    const double longSide = double(std::max(w, h)) / kFrameUnitsPerPaperUnit;
    const Paper* best = nullptr;
    double bestOff = kPaperTolerance;
    for (const Paper& p : papers) {
      if (p.id == DMPAPER_USER || p.width <= 0 || p.length <= 0) continue;  // a size of the user's own
      const double off = std::max(std::fabs(std::min(p.width, p.length) - shortSide),
                                  std::fabs(std::max(p.width, p.length) - longSide));
      if (off <= bestOff && (!best || off < bestOff)) best = &p, bestOff = off;
    }
    if (best) changes.push_back("dmPaperSize=" + std::to_string(best->id));
  }
  return changes;
}

PageGeometry GeometryOf(const DEVMODEW& dm, const std::vector<Paper>& papers) {
  PageGeometry g;
  for (const Paper& p : papers)
    if (p.id == WORD(dm.dmPaperSize)) g.paper = p.name;
  if (dm.dmPaperWidth > 0 && dm.dmPaperLength > 0) {
    g.width = dm.dmPaperWidth;
    g.length = dm.dmPaperLength;
  }
  g.dpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : 0;
  g.dpiY = dm.dmYResolution > 0 ? dm.dmYResolution : g.dpiX;
  return g;
}

std::string GeometryMismatch(HDC dc, const PageGeometry& asked) {
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  if (dpiX <= 0 || dpiY <= 0) return "";
  const double width = GetDeviceCaps(dc, PHYSICALWIDTH) * kPaperUnitsPerInch / dpiX;
  const double length = GetDeviceCaps(dc, PHYSICALHEIGHT) * kPaperUnitsPerInch / dpiY;
  const bool resolution = (!asked.dpiX || asked.dpiX == dpiX) && (!asked.dpiY || asked.dpiY == dpiY);
  const bool size = !asked.width || (std::fabs(width - asked.width) <= kPaperTolerance &&
                                     std::fabs(length - asked.length) <= kPaperTolerance);
  if (resolution && size) return "";
  std::string text = "the device's page is " + Millimetres(width, length) + " at " + std::to_string(dpiX) + "x" +
                     std::to_string(dpiY) + " dpi, not its paper";
  if (!asked.paper.empty()) text += " " + asked.paper;
  if (asked.width) text += " (" + Millimetres(asked.width, asked.length) + ")";
  if (asked.dpiX) text += " at " + std::to_string(asked.dpiX) + "x" + std::to_string(asked.dpiY) + " dpi";
  return text;
}

std::string DrawingOverPrintableArea(HDC dc, const RECT& drawn) {
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  if (dpiX <= 0 || dpiY <= 0 || drawn.right <= drawn.left || drawn.bottom <= drawn.top) return "";
  // The device's pixels lie on its printable area, from its top-left corner; what was drawn before or past it is lost.
  // A pixel's overhang is no fault: a drawing's box takes in the pixels its edges touch.
  constexpr LONG kSlackPixels = 1;
  const LONG areaWidth = GetDeviceCaps(dc, HORZRES), areaLength = GetDeviceCaps(dc, VERTRES);
  if (drawn.left >= -kSlackPixels && drawn.top >= -kSlackPixels && drawn.right <= areaWidth + kSlackPixels &&
      drawn.bottom <= areaLength + kSlackPixels)
    return "";
  // In millimetres on the paper.
  const double offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX), offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  auto across = [&](double x) { return (x + offsetX) * kMillimetresPerInch / dpiX; };
  auto down = [&](double y) { return (y + offsetY) * kMillimetresPerInch / dpiY; };
  char where[400];
  snprintf(where, sizeof where, "its drawing (%.1f to %.1f mm across, %.1f to %.1f mm down the paper) reaches outside "
           "the printable area (%.1f to %.1f mm across, %.1f to %.1f mm down); what lies outside it is cut off "
           "(--fit scales the page into it)", across(drawn.left), across(drawn.right), down(drawn.top),
           down(drawn.bottom), across(0), across(areaWidth), down(0), down(areaLength));
  return where;
}

}  // namespace hlcs::tool
