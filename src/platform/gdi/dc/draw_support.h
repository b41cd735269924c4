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
// The most pixels a run-length encoded DIB may decode to: a few bytes of runs must not make a huge bitmap.
constexpr uint64_t kMaxRleDibPixels = uint64_t(1) << 24;
// Decodes the `size` bytes of an RLE8 (8 bpp) or RLE4 (4 bpp) DIB into uncompressed bottom-up rows of its depth:
// runs past a row's end or the last row are dropped, pixels no run sets are index 0, a cut-off stream ends the
// image. False when the compression does not fit the depth, or the size is not a bitmap's or one of more than
// kMaxRleDibPixels.
bool DecodeRleDib(const uint8_t* data, uint64_t size, uint32_t compression, uint16_t bpp, int32_t width, int32_t rows,
                  std::vector<uint8_t>& out);

// The DC's pen for one stroke; false for a null pen.
struct PenState {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style;
  EngXform xo;
  EngBrush brush;
};
bool PreparePen(DcObj& dc, PenState& out);

// A source of a transfer: a surface and the translation of its pixel values into device colours.
struct BlitSource {
  std::shared_ptr<EngSurface> surf;
  EngXlate xlate;
};
// A logical box (x, y, w, h) in device pixels, keeping its orientation (a negative extent mirrors).
RECTL DeviceBox(DcObj& dc, double x, double y, double w, double h);
// A transfer into a DC: `d` the destination in device pixels (an inverted side mirrors), `s` the
// source rectangle in its pixels, an optional 1-bpp mask from `maskPt`, and a ROP4.
BOOL TransferTo(DcObj& dc, const RECTL& d, const BlitSource* src, const RECTL& s, const EngSurface* mask,
                POINTL maskPt, ULONG rop4);
// The source's pixels other than the transparent colour into the device box.
BOOL TransparentFrom(DcObj& dst, const RECTL& d, const BlitSource& s, const RECTL& from, COLORREF crTransparent);
// The source blended over what the device box holds.
BOOL AlphaBlendFrom(DcObj& dst, const RECTL& d, const BlitSource& s, const RECTL& from, BLENDFUNCTION ftn);
// The source mapped onto the parallelogram of three logical points (through a mask when given).
BOOL PlgBltFrom(DcObj& dst, const POINT* pts, const BlitSource& s, const RECTL& from, const EngSurface* mask,
                POINTL maskPt);

// Whether the DC's path holds no more than kMaxPathBytes (`limit`, the page's limit of a path, read once by a call
// that checks often). A path past it is dropped, with ERROR_NOT_ENOUGH_QUOTA.
bool PathFits(DcObj& dc);
bool PathFits(DcObj& dc, uint64_t limit);

// The bytes of a packed DIB (header, colour table, pixels), 0 when the header is bad.
uint64_t PackedDibBytes(const BITMAPINFOHEADER* h, UINT usage);
LONG MulDivScale(LONG a, LONG b, LONG c);

}  // namespace hlcs::gdi
