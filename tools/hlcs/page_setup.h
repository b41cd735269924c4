// The page setup of hlcs print: the orientation and paper a metafile's frame asks for, what a job's DEVMODE asks of
// the page, and whether the device's page and printable area give it.
#pragma once

#include <string>
#include <vector>

#include "win/windows.h"

namespace hlcs::tool {

// A paper the printer offers: its DEVMODE number, its size standing upright in 0.1 mm, and its name.
struct Paper {
  WORD id;
  LONG width, length;
  std::string name;
};
// PrinterPapers - the papers of the printer (DeviceCapabilitiesW's DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES); none
// when it cannot be asked, std::bad_alloc when memory failed a question.
std::vector<Paper> PrinterPapers(const std::u16string& printer);

// FrameChanges - the FIELD=VALUE changes a metafile's frame asks for, as an application sets up its page: with
// `orientation` landscape for a frame wider than tall and portrait for one taller than wide; with `paper` the paper
// whose size the frame has within 1 mm, either way round. None for a frame that asks nothing.
std::vector<std::string> FrameChanges(const RECTL& frame, const std::vector<Paper>& papers, bool orientation,
                                      bool paper);

// What a job's DEVMODE asks of the page: its paper, the paper's size as the page lies in 0.1 mm, and the resolution.
// A zero is not asked.
struct PageGeometry {
  std::string paper;
  LONG width = 0, length = 0;
  int dpiX = 0, dpiY = 0;
};
// GeometryOf - what the public part of a DEVMODE the driver merged asks of the page (its paper width and length are
// those of the page as it lies), the paper named from the printer's papers.
PageGeometry GeometryOf(const DEVMODEW& dm, const std::vector<Paper>& papers);

// GeometryMismatch - "" when the DC's page (its physical size and resolution) is the one asked for, else one line
// saying how it differs.
std::string GeometryMismatch(HDC dc, const PageGeometry& asked);
// DrawingOverPrintableArea - "" when what a page drew (`drawn`, the box GetBoundsRect gives of the DC's drawing, in
// its device pixels) lies in the DC's printable area; else one line saying where the drawing reaches outside it.
std::string DrawingOverPrintableArea(HDC dc, const RECT& drawn);

}  // namespace hlcs::tool
