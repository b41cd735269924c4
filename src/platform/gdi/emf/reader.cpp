// The bounded reader of enhanced metafiles: every record kind's counts, offsets, indices and bitmaps.
#include "gdi/emf/reader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "win/gdi.h"

namespace hlcs::gdi::emf {
namespace {

// The name of a record kind the reader has a row for, or empty.
const char* KindName(uint32_t type) {
  // The rows of records.def expand into cases here and again in MinSize, so a kind added there
  // gains its name and least size together. The name is the constant's own spelling as a literal,
  // which lives for the whole program, so a FileFault can keep the bare pointer.
  switch (type) {
#define HLCS_EMR(t, size) \
  case t:                 \
    return #t;
#include "gdi/emf/records.def"
#undef HLCS_EMR
    default: return "";
  }
}

// The least bytes a record of a kind may have; a kind without a row needs just its type and size
// words. CheckRecord reads fixed offsets and subtracts fixed lengths from the size without further
// tests, so a row's size must cover all of those for its kind.
uint32_t MinSize(uint32_t type) {
  switch (type) {
#define HLCS_EMR(t, size) \
  case t:                 \
    return size;
#include "gdi/emf/records.def"
#undef HLCS_EMR
    default: return 8;
  }
}

// A range [off, off + len) that must lie inside the record after its fixed part.
bool Inside(uint64_t off, uint64_t len, uint32_t fixed, uint32_t size) {
  // The parameters are 64-bit so that callers' products arrive unwrapped, and `off <= size` comes
  // before the subtraction so that it cannot go below zero. With size 100 and off 90, a len of 10
  // passes and 12 fails.
  return off >= fixed && off <= size && len <= uint64_t(size) - off;
}

// Returns "" for a usable index. Entry 0 stands for the metafile itself, so a table of 5 handles
// admits 1 to 4. Where stock objects are not allowed, an index with the stock bit set falls
// through to the table test and fails it, as CheckFile's handle count has 16 bits.
std::string Index(uint32_t index, uint32_t handles, bool stockAllowed) {
  if (stockAllowed && (index & ENHMETA_STOCK_OBJECT)) {
    return (index & ~ENHMETA_STOCK_OBJECT) <= DC_PEN ? "" : "no such stock object";
  }
  return index >= 1 && index < handles ? "" : "object index outside the handle table";
}

// An embedded DIB: its header and colour table in [offBmi, offBmi + cbBmi), pixels in
// [offBits, offBits + cbBits).
std::string Bitmap(const BYTE* rec, uint32_t size, uint32_t fixed, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                   uint32_t cbBits, uint32_t usage, uint64_t rowsGiven = UINT64_MAX) {
  if (!Inside(offBmi, cbBmi, fixed, size) || !Inside(offBits, cbBits, fixed, size)) return "bitmap outside its record";
  // At least 40 bytes must be present before the header is copied out below.
  if (cbBmi < sizeof(BITMAPINFOHEADER) || offBmi % 4) return "bitmap header too short";
  BITMAPINFOHEADER h;
  memcpy(&h, rec + offBmi, sizeof h);
  // The lower bound also turns away the old 12-byte core header, whose fields are laid out
  // differently.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbBmi) return "bitmap header's size outside its bytes";
  if (h.biPlanes != 1) return "bitmap of other than one plane";
  WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return "bitmap of a depth other than 1, 4, 8, 16, 24 or 32 bits";
  // A negative height marks a top-down bitmap. It is widened before the sign changes because the
  // lowest 32-bit value has no positive 32-bit counterpart.
  int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (h.biWidth <= 0 || height == 0) return "bitmap of no width or height";
  // Both factors are below 2^32, so the product cannot wrap; passing this also keeps the row
  // arithmetic further down small.
  if (uint64_t(h.biWidth) * uint64_t(height) > kMaxPixels) return "bitmap of more than 2^28 pixels";
  if (bpp <= 8 && h.biClrUsed > (1u << bpp)) return "bitmap of more colours than its depth holds";
  // A biClrUsed of 0 means a full table, for example 256 entries at 8 bits.
  uint64_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  // The three colour masks follow a plain 40-byte header as 12 extra bytes; longer headers hold
  // them within biSize.
  uint64_t masks = h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
  // Palette-index tables take 2 bytes an entry, colour tables 4. A 4-bit bitmap with biClrUsed 0
  // needs 40 + 16 * 4 = 104 bytes, or 72 with palette indices.
  if (uint64_t(h.biSize) + masks + colours * (usage == DIB_PAL_COLORS ? 2 : 4) > cbBmi) return "bitmap colour table outside its bytes";
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS) {
    if (h.biCompression == BI_BITFIELDS && bpp != 16 && bpp != 32) return "bitmap bit fields at a depth other than 16 or 32 bits";
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
    // bytes. `rowsGiven` lowers the row count for a record that carries just some of the rows; its
    // default leaves the height as it is.
    uint64_t bytes = ((uint64_t(h.biWidth) * bpp + 31) / 32) * 4 * std::min<uint64_t>(uint64_t(height), rowsGiven);
    if (bytes > cbBits) return "bitmap pixels outside its record";
  }
  return "";
}

// Region data: a 32-byte header then nCount rectangles, all within `cb` bytes at `off`.
std::string RegionData(const BYTE* rec, uint32_t size, uint32_t off, uint32_t cb) {
  // `off` doubles as the fixed length, so this tests the far end alone; callers pass the end of
  // their fixed part.
  if (!Inside(off, cb, off, size)) return "region outside its record";
  if (cb < sizeof(RGNDATAHEADER)) return "region header too short";
  uint32_t headerSize = U32(rec, off), count = U32(rec, off + 8);
  if (headerSize < sizeof(RGNDATAHEADER) || headerSize > cb) return "region header's size outside its bytes";
  // headerSize is at most cb by now, so the subtraction cannot wrap. A cb of 64 with a 32-byte
  // header leaves room for two rectangles.
  if (uint64_t(count) * 16 > uint64_t(cb) - headerSize) return "region rectangles outside its record";
  return "";
}

// Text of an EMRTEXT at `at`: nChars characters of `charBytes` at offString, and the advances.
std::string Text(const BYTE* rec, uint32_t size, uint32_t at, uint32_t fixed, uint32_t charBytes) {
  // These reads reach 40 bytes past `at`, which the caller must have bounded. Offsets are counted
  // from the record's start, not from `at`.
  uint32_t n = U32(rec, at + 8), offString = U32(rec, at + 12), options = U32(rec, at + 16),
           offDx = U32(rec, at + 36);
  // With no characters the offsets are not looked at, whatever they hold.
  if (n == 0) return "";
  if (!Inside(offString, uint64_t(n) * charBytes, fixed, size)) return "text outside its record";
  // An offDx of 0 means no advances are given. ETO_PDY stores a pair for each character, so 5
  // characters need 40 bytes instead of 20.
  if (offDx && !Inside(offDx, uint64_t(n) * ((options & ETO_PDY) ? 8 : 4), fixed, size)) return "advances outside its record";
  return "";
}

}  // namespace

// The size tests run first because each case relies on them. Kinds without a case of their own
// need pass no more than those.
std::string CheckRecord(const BYTE* rec, uint32_t size, uint32_t handles) {
  if (size < 8 || size % 4) return "record size";
  uint32_t type = U32(rec, 0);
  if (U32(rec, 4) != size) return "record size";
  if (size < MinSize(type)) return "shorter than a record of its kind";
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
      // The count is at byte 24 and the points start at 28. A record of 44 bytes has 16 left,
      // enough for two 8-byte points.
      return uint64_t(U32(rec, 24)) * 8 <= size - 28u ? "" : "points outside their record";
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16:
      return uint64_t(U32(rec, 24)) * 4 <= size - 28u ? "" : "points outside their record";
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
      uint64_t n = U32(rec, 24), pt = type == EMR_POLYDRAW ? 8 : 4;
      // Each point also has one type byte, hence pt + 1: three 16-bit points take 15 bytes.
      return n * (pt + 1) <= size - 28u ? "" : "points outside their record";
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
      // The 32-bit kinds have lower numbers than the 16-bit ones, so one comparison tells the
      // point size.
      uint64_t polys = U32(rec, 24), points = U32(rec, 28), pt = type <= EMR_POLYPOLYGON ? 8 : 4;
      // This also bounds the loop below, which reads one count for each polygon from byte 32.
      if (polys * 4 + points * pt > size - 32u) return "points outside their record";
      uint64_t sum = 0;
      for (uint64_t i = 0; i < polys; ++i) sum += U32(rec, 32 + size_t(i) * 4);
      // The sum is 64-bit, so huge counts cannot wrap round to match. Counts of 3 and 4 need
      // exactly 7 points.
      return sum == points ? "" : "polygon counts do not add up";
    }
    case EMR_EOF: {
      uint32_t n = U32(rec, 8), off = U32(rec, 12);
      return n == 0 || Inside(off, uint64_t(n) * 4, 20, size) ? "" : "palette outside its record";
    }
    case EMR_SELECTOBJECT: return Index(U32(rec, 8), handles, true);
    case EMR_DELETEOBJECT: case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW:
      return Index(U32(rec, 8), handles, false);
    case EMR_CREATEPALETTE: {
      std::string e = Index(U32(rec, 8), handles, false);
      if (!e.empty()) return e;
      // The entry count is the 16-bit word at byte 14, and its 4-byte entries start at 16.
      return uint64_t(uint16_t(rec[14] | rec[15] << 8)) * 4 <= size - 16u ? "" : "palette outside its record";
    }
    case EMR_SELECTPALETTE: return Index(U32(rec, 8), handles, true);
    case EMR_SETPALETTEENTRIES: return uint64_t(U32(rec, 16)) * 4 <= size - 20u ? "" : "palette outside its record";
    case EMR_GDICOMMENT: return U32(rec, 8) <= size - 12u ? "" : "comment outside its record";
    case EMR_FILLRGN: case EMR_INVERTRGN: case EMR_PAINTRGN: case EMR_FRAMERGN: {
      // The fixed parts differ in length, and the region data starts right where each ends.
      uint32_t fixed = type == EMR_FRAMERGN ? 40 : type == EMR_FILLRGN ? 32 : 28;
      if (type == EMR_FILLRGN || type == EMR_FRAMERGN) {
        std::string e = Index(U32(rec, 28), handles, true);
        if (!e.empty()) return e;
      }
      return RegionData(rec, size, fixed, U32(rec, 24));
    }
    case EMR_EXTSELECTCLIPRGN: {
      uint32_t cb = U32(rec, 8), mode = U32(rec, 12);
      if (mode < RGN_AND || mode > RGN_COPY) return "unknown clip mode";
      // An empty region is valid with RGN_COPY alone, where it resets the clipping; the other
      // modes need a region to combine.
      if (cb == 0) return mode == RGN_COPY ? "" : "clip region missing";
      return RegionData(rec, size, 16, cb);
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      uint32_t cbBmi = U32(rec, 88);
      if (cbBmi == 0) return "";  // a pattern fill without a source
      return Bitmap(rec, size, type == EMR_BITBLT ? 100 : 108, U32(rec, 84), cbBmi, U32(rec, 92), U32(rec, 96),
                    U32(rec, 80));
    }
    case EMR_MASKBLT: case EMR_PLGBLT: {
      // A source bitmap (absent when the operation needs none) and a monochrome mask (optional).
      bool plg = type == EMR_PLGBLT;
      // `at` is the first of five words describing the source: usage, header offset and size,
      // pixel offset and size. The mask's five words at `m` have the same layout.
      uint32_t fixed = plg ? 140 : 128, at = plg ? 92 : 80;
      if (U32(rec, at + 8)) {
        std::string e = Bitmap(rec, size, fixed, U32(rec, at + 4), U32(rec, at + 8), U32(rec, at + 12), U32(rec, at + 16),
                               U32(rec, at));
        if (!e.empty()) return e;
      }
      uint32_t m = plg ? 120 : 108;
      if (U32(rec, m + 8))
        return Bitmap(rec, size, fixed, U32(rec, m + 4), U32(rec, m + 8), U32(rec, m + 12), U32(rec, m + 16), U32(rec, m));
      return "";
    }
    case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT:
      if (!U32(rec, 88)) return "bitmap missing";
      return Bitmap(rec, size, 108, U32(rec, 84), U32(rec, 88), U32(rec, 92), U32(rec, 96), U32(rec, 80));
    case EMR_GRADIENTFILL: {
      uint64_t vertices = U32(rec, 24), meshes = U32(rec, 28), mode = U32(rec, 32);
      // The mode is settled first because it decides the mesh size: three indices for a triangle,
      // two for a rectangle.
      if (mode > GRADIENT_FILL_TRIANGLE) return "unknown gradient mode";
      return vertices * 16 + meshes * (mode == GRADIENT_FILL_TRIANGLE ? 12 : 8) <= size - 36u ? "" : "gradient outside its record";
    }
    case EMR_STRETCHDIBITS:
      return Bitmap(rec, size, 80, U32(rec, 48), U32(rec, 52), U32(rec, 56), U32(rec, 60), U32(rec, 64));
    case EMR_SETDIBITSTODEVICE:
      // The pixels hold the cScans rows drawn.
      return Bitmap(rec, size, 76, U32(rec, 48), U32(rec, 52), U32(rec, 56), U32(rec, 60), U32(rec, 64), U32(rec, 72));
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
      std::string e = Index(U32(rec, 8), handles, false);
      if (!e.empty()) return e;
      return Bitmap(rec, size, 32, U32(rec, 16), U32(rec, 20), U32(rec, 24), U32(rec, 28), U32(rec, 12));
    }
    case EMR_EXTCREATEPEN: {
      std::string e = Index(U32(rec, 8), handles, false);
      if (!e.empty()) return e;
      uint64_t entries = U32(rec, 48);
      // A pen style has at most 16 entries of 4 bytes.
      if (entries > 16 || entries * 4 > size - 52u) return "pen style outside its record";
      uint32_t cbBmi = U32(rec, 16);
      return cbBmi ? Bitmap(rec, size, 52, U32(rec, 12), cbBmi, U32(rec, 20), U32(rec, 24), DIB_RGB_COLORS) : "";
    }
    case EMR_EXTTEXTOUTW: return Text(rec, size, 36, 76, 2);
    case EMR_EXTTEXTOUTA: return Text(rec, size, 36, 76, 1);
    case EMR_POLYTEXTOUTW: case EMR_POLYTEXTOUTA: {
      uint64_t n = U32(rec, 36);
      // All n descriptors must fit before the loop reads them; this also keeps the 32-bit casts
      // below exact.
      if (n * 40 > size - 40u) return "texts outside their record";
      for (uint64_t i = 0; i < n; ++i) {
        // Strings must lie beyond the last descriptor: with two texts the descriptors start at 40
        // and 80, and characters may start from 120.
        std::string e = Text(rec, size, uint32_t(40 + i * 40), uint32_t(40 + n * 40), type == EMR_POLYTEXTOUTW ? 2 : 1);
        if (!e.empty()) return e;
      }
      return "";
    }
    case EMR_SMALLTEXTOUT: {
      uint32_t n = U32(rec, 16), options = U32(rec, 20);
      uint64_t fixed = 36 + ((options & 0x100) ? 0 : 16);
      uint64_t bytes = uint64_t(n) * ((options & 0x200) ? 1 : 2);
      // The fixed part is 36 or 52 bytes depending on the options, so it is compared with the size
      // before being subtracted. Five 2-byte characters after 52 bytes need 62, which a 64-byte
      // record holds.
      return fixed <= size && bytes <= size - fixed ? "" : "text outside its record";
    }
    default: return "";
  }
}

// Checks the header field by field, then walks the records and stops at the first fault. `records`
// then holds the number passed before it.
FileFault CheckFile(const BYTE* data, size_t size, uint32_t& records) {
  records = 0;
  auto notMetafile = [](const char* what) { return FileFault{false, 0, "", what}; };
  auto fault = [](size_t at, std::string what, const char* kind = "") { return FileFault{true, at, kind, std::move(what)}; };
  auto n = [](uint64_t v) { return std::to_string(v); };
  if (!data || size < 88) return notMetafile("it is shorter than a metafile header (88 bytes)");
  if (U32(data, 0) != EMR_HEADER || U32(data, 40) != ENHMETA_SIGNATURE)
    return notMetafile("it does not begin with a metafile header");
  uint32_t headerSize = U32(data, 4);
  if (headerSize < 88 || headerSize % 4 || headerSize > size)
    return fault(0, "its size (" + n(headerSize) + ") is not that of a metafile header within the bytes");
  uint32_t nBytes = U32(data, 48);
  // Bytes beyond nBytes are allowed and ignored; from here nBytes is the limit, not `size`.
  if (nBytes > size)
    return fault(0, "it gives the metafile " + n(nBytes) + " bytes, of which only " + n(size) + " are there");
  if (nBytes < headerSize)
    return fault(0, "it gives the metafile " + n(nBytes) + " bytes, fewer than its own " + n(headerSize));
  uint32_t handles = uint16_t(data[56] | data[57] << 8);
  if (handles == 0) return fault(0, "it gives the metafile no handle table (nHandles 0)");
  uint32_t nDescription = U32(data, 60), offDescription = U32(data, 64);
  if (nDescription && !Inside(offDescription, uint64_t(nDescription) * 2, 88, headerSize))
    return fault(0, "its description (" + n(nDescription) + " characters at byte " + n(offDescription) +
                        ") lies outside it");
  // Shorter headers end before these two fields, so they are read only when present.
  if (headerSize >= 100) {
    uint32_t cbPixel = U32(data, 88), offPixel = U32(data, 92);
    if (cbPixel && !Inside(offPixel, cbPixel, 88, headerSize))
      return fault(0, "its pixel format (" + n(cbPixel) + " bytes at byte " + n(offPixel) + ") lies outside it");
  }
  size_t at = 0, last = 0;
  bool eof = false;
  while (at < nBytes) {
    if (eof) return fault(at, "it follows the EMR_EOF record");
    // The type and size words must be there before they are read.
    if (nBytes - at < 8) return fault(at, "its type and size reach past the metafile's end");
    uint32_t recSize = U32(data, at + 4);
    // A size of 0 would also keep the walk from ever advancing.
    if (recSize < 8) return fault(at, "its size (" + n(recSize) + ") is less than 8");
    if (recSize % 4) return fault(at, "its size (" + n(recSize) + ") is not a multiple of 4");
    // With this bound `at` can land on nBytes but not pass it, and CheckRecord gets a size it may
    // read up to.
    if (recSize > nBytes - at) return fault(at, "its size (" + n(recSize) + ") reaches past the metafile's end");
    uint32_t type = U32(data, at);
    if (at > 0 && type == EMR_HEADER) return fault(at, "it is a second metafile header");
    if (at > 0) {
      std::string e = CheckRecord(data + at, recSize, handles);
      if (!e.empty()) return fault(at, std::move(e), KindName(type));
    }
    eof = type == EMR_EOF;
    last = at;
    at += recSize;
    ++records;
  }
  // `last` lets the message name the final record, since `at` already stands at the end.
  if (!eof) return fault(last, "the metafile ends after it without an EMR_EOF record");
  return {};
}

}  // namespace hlcs::gdi::emf
