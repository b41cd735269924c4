// Drawing support shared by the DC's drawing files: DIBs as surfaces and pens as line attributes.
#pragma once

#include "gdi/dc/dc.h"

namespace hlcs::gdi {

// A DIB (header, colour table, pixels) as an engine surface borrowing the caller's pixels, with
// the colour translation of its table into device colours.
struct DibSurface {
  std::shared_ptr<EngSurface> surf;
  EngXlate xlate;
  std::vector<ULONG> colours;  // the colour table of an indexed DIB, 0x00RRGGBB
};
// The colour table of an indexed DIB (1 << bpp entries, 0x00RRGGBB; those not given black).
std::vector<ULONG> DibColours(const BITMAPINFO* bmi, UINT usage);
bool MakeDibSurface(DcObj& dc, const BITMAPINFO* bmi, const void* bits, UINT usage, DibSurface& out);

// The DC's pen for one stroke; false for a null pen.
struct PenState {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
  EngXform xo;
  EngBrush brush;
};
bool PreparePen(DcObj& dc, PenState& out);

// The bytes of a packed DIB (header, colour table, pixels), 0 when the header is bad.
uint64_t PackedDibBytes(const BITMAPINFOHEADER* h, UINT usage);
LONG MulDivScale(LONG a, LONG b, LONG c);

}  // namespace hlcs::gdi
