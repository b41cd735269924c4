// Device contexts and their objects: pens, brushes, fonts, regions, transforms, drawing, text and documents.
#pragma once

#include "win/devmode.h"
#include "win/types.h"

// Raster operations (ROP3 with its code in the high word).
#define SRCCOPY 0x00CC0020u
// The third hex byte from the right is a truth table over pattern 0xF0, source 0xCC and
// destination 0xAA. Source OR destination gives 0xCC | 0xAA = 0xEE, and SRCERASE is source AND NOT
// destination, 0xCC & 0x55 = 0x44.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Binary raster operations (mixes).
#define R2_BLACK 1
// A mix less one is a four-bit truth table with the pen as 1100 and the destination as 1010. NOT
// (pen OR destination) is 0001, hence 2 here; R2_COPYPEN is 1100 + 1 = 13 and R2_NOP is 1010 + 1 =
// 11.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Modes of a DC.
#define TRANSPARENT 1
#define OPAQUE 2
// These values repeat those of the background modes above, so the compiler cannot catch a mode
// passed to the wrong setter.
#define ALTERNATE 1
#define WINDING 2
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
// GDI multiplies points as row vectors, so a left-multiplied matrix acts on a point before the
// current transform does, and a right-multiplied one after it.
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3
#define STRETCH_ANDSCANS 1
#define STRETCH_ORSCANS 2
#define STRETCH_DELETESCANS 3
#define STRETCH_HALFTONE 4
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// TA_CENTER (6) contains the bit of TA_RIGHT (2), as TA_BASELINE (24) contains that of TA_BOTTOM
// (8). Mask and compare: (align & TA_CENTER) == TA_RIGHT tells right from centre, while align &
// TA_RIGHT is nonzero for both.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_NUMERICSLATIN 0x0800
#define ETO_NUMERICSLOCAL 0x0400
#define ETO_IGNORELANGUAGE 0x1000
// With this flag the spacing array of ExtTextOutW holds an x and a y advance for each character,
// so it needs 2 * count entries.
#define ETO_PDY 0x2000
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// The cast through LONG_PTR sign-extends -1 to the full width of a handle. On 64 bits it therefore
// differs from GDI_ERROR, whose upper half is zero when widened.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Object kinds (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
// The numbering jumps from 8 to 10, so a loop over the stock indices must allow for a gap at 9.
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// The masks split a pen style into independent fields. PS_GEOMETRIC | PS_JOIN_MITER |
// PS_ENDCAP_FLAT | PS_DASH is 0x00012201, which the four masks take apart into 0x10000, 0x2000,
// 0x200 and 1. Round caps and joins are zero, so they can be recognised by comparing the masked
// field, not by testing a bit.
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

// Brushes.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6
#define BS_PATTERN8X8 7
#define BS_DIBPATTERN8X8 8
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define DIB_RGB_COLORS 0
// Here the colour table holds 16-bit indices into the DC's palette in place of RGBQUAD entries,
// which changes the table's size and so where the pixels of a packed DIB begin.
#define DIB_PAL_COLORS 1

// Regions.
#define ERROR 0
#define NULLREGION 1
// An empty region is a success with a nonzero code. Compare results with ERROR to detect failure,
// and with NULLREGION to detect that nothing is left.
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The order of the sources matters for this mode: it keeps the part of the first region outside
// the second. RGN_COPY takes the first region and ignores the second.
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

// Bounds accumulation.
#define DCB_RESET 0x0001
#define DCB_ACCUMULATE 0x0002
// As an answer, DCB_SET means the accumulated box is not empty and DCB_RESET that it is. Since
// DCB_SET includes the reset bit, compare (answer & DCB_SET) == DCB_SET, not a single nonzero bit.
#define DCB_SET (DCB_RESET | DCB_ACCUMULATE)
#define DCB_ENABLE 0x0004
#define DCB_DISABLE 0x0008

// Fonts.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// The sense is the reverse of the name: in tmPitchAndFamily a set bit means variable pitch and a
// clear one fixed pitch. FIXED_PITCH, also 1, has the plain sense in lfPitchAndFamily, so the two
// must not be interchanged.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// GetDeviceCaps indices and answers.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
// The physical size is in millimetres, while HORZRES and VERTRES count pixels.
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// The physical sizes and offsets are in device units and cover the whole sheet. For a printer,
// HORZRES and VERTRES cover the printable area, whose corner lies at the physical offsets;
// page-relative positions must have those offsets subtracted.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
#define RC_PALETTE 0x0100
#define CP_RECTANGLE 1
#define CC_CIRCLES 1
#define CC_PIE 2
#define CC_CHORD 4
#define CC_ELLIPSES 8
#define CC_WIDE 16
#define CC_STYLED 32
#define CC_WIDESTYLED 64
#define CC_INTERIORS 128
#define CC_ROUNDRECT 256
#define LC_POLYLINE 2
#define LC_MARKER 4
#define LC_POLYMARKER 8
#define LC_WIDE 16
#define LC_STYLED 32
#define LC_WIDESTYLED 64
#define LC_INTERIORS 128
#define PC_POLYGON 1
#define PC_RECTANGLE 2
#define PC_WINDPOLYGON 4
#define PC_SCANLINE 8
#define PC_WIDE 16
#define PC_STYLED 32
#define PC_WIDESTYLED 64
#define PC_INTERIORS 128

// Escapes through ExtEscape and Escape.
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20
#define GETDEVICEUNITS 42
#define SP_ERROR (-1)

typedef struct tagLOGFONTW {
  // A positive height asks for a cell height, a negative one for the character height without
  // internal leading, and zero for a default. A 12-point font at 600 dots per inch is -(12 * 600 /
  // 72) = -100.
  LONG lfHeight;
  LONG lfWidth;
  // Angles are in tenths of a degree, so 900 turns the line of text a quarter turn
  // counterclockwise. In GM_COMPATIBLE the orientation should equal the escapement.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
// Five LONGs take 20 bytes and eight BYTEs bring the name to 28; 32 two-byte characters then end
// the structure at 92.
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28, "LOGFONTW layout");

typedef struct tagTEXTMETRICW {
  // The height is ascent plus descent and already includes the internal leading; the external
  // leading is extra space between rows. Subtracting tmInternalLeading from tmHeight gives the
  // size that a negative lfHeight asks for.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60 && offsetof(TEXTMETRICW, tmItalic) == 52, "TEXTMETRICW layout");

// The widths of a character in logical units: the space before its ink (A), the ink (B) and the space after (C).
typedef struct _ABC {
  // A and C may be negative when ink overhangs its neighbours. The advance is A + B + C: -2 + 10 +
  // 1 = 9. B is unsigned, so cast it to int before summing, or a negative total turns into a huge
  // one.
  int abcA;
  UINT abcB;
  int abcC;
} ABC, *PABC, *LPABC;
static_assert(sizeof(ABC) == 12, "ABC layout");

typedef struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
  WCHAR elfScript[LF_FACESIZE];
} ENUMLOGFONTEXW, *LPENUMLOGFONTEXW;
static_assert(sizeof(ENUMLOGFONTEXW) == 348, "ENUMLOGFONTEXW layout");

// The family and style names EnumFontFamiliesW gives: the first fields of ENUMLOGFONTEXW.
typedef struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;
static_assert(sizeof(ENUMLOGFONTW) == 284, "ENUMLOGFONTW layout");

// The metrics of an enumerated TrueType font: TEXTMETRICW's fields followed by the outline's figures.
typedef struct tagNEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  // The fields before this one end at byte 57 and are padded to 60, the size of TEXTMETRICW. This
  // shared prefix is why an enumeration procedure can take a pointer to either structure as
  // TEXTMETRICW.
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;
static_assert(sizeof(NEWTEXTMETRICW) == 76 && offsetof(NEWTEXTMETRICW, ntmFlags) == 60, "NEWTEXTMETRICW layout");

#define NTM_REGULAR 0x00000040
#define NTM_BOLD 0x00000020
#define NTM_ITALIC 0x00000001

// The LOGFONTW pointer refers to the first member of a larger ENUMLOGFONT structure, so the
// procedure may cast it to reach the full and style names. Check fontType for TRUETYPE_FONTTYPE
// before reading the ntm fields. Returning 0 stops the enumeration, and the last value returned
// becomes the enumerator's result.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType,
                                     LPARAM lParam);

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // The width is in x; y is ignored.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
static_assert(sizeof(LOGPEN) == 16, "LOGPEN layout");

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // The meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN, a
  // pointer to a packed DIB for BS_DIBPATTERNPT. It must stay pointer-sized to carry these.
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
static_assert(sizeof(LOGBRUSH) == 16 && offsetof(LOGBRUSH, lbHatch) == 8, "LOGBRUSH layout");

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // The array continues past the structure for elpNumEntries entries. Size a buffer from the
  // offset: four entries need 28 + 4 * 4 = 44 bytes.
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;
static_assert(offsetof(EXTLOGPEN, elpHatch) == 16 && offsetof(EXTLOGPEN, elpStyleEntry) == 28, "EXTLOGPEN layout");

typedef struct tagXFORM {
  // A point maps to x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy. With eM11 =
  // eM22 = 2, eDx = 10 and the rest 0, (3, 4) becomes (16, 8).
  FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
} XFORM, *PXFORM, *LPXFORM;
static_assert(sizeof(XFORM) == 24, "XFORM layout");

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  // The count is of rectangles, each a 16-byte RECT placed after this header. Three rectangles
  // give 32 + 3 * 16 = 80 bytes in all.
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;
typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;
static_assert(sizeof(RGNDATAHEADER) == 32, "RGNDATAHEADER layout");

typedef struct _COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24, "COLORADJUSTMENT layout");

typedef struct _DOCINFOW {
  // The caller sets this to the structure's size, 40 here: padding follows both this field and
  // fwType so that the pointers stay aligned to 8 bytes.
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
static_assert(sizeof(DOCINFOW) == 40 && offsetof(DOCINFOW, fwType) == 32, "DOCINFOW layout");

// Device contexts. A printer DC is made from the printer's name (lpszDevice; lpszDriver may be
// "WINSPOOL" or NULL) and an optional DEVMODEW: the DEVMODE's dmSize + dmDriverExtra bytes are
// copied and handed to the printer's graphics library. A DEVMODE whose dmSize is below the
// documented minimum or above 220 bytes is refused (ERROR_INVALID_PARAMETER).
HLCSAPI HDC WINAPI CreateDCW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const DEVMODEW* pdm);
HLCSAPI HDC WINAPI CreateICW(LPCWSTR lpszDriver, LPCWSTR lpszDevice, LPCWSTR lpszOutput, const DEVMODEW* pdm);
HLCSAPI BOOL WINAPI DeleteDC(HDC hdc);
HLCSAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
HLCSAPI int WINAPI SaveDC(HDC hdc);
// A positive number names a level returned by SaveDC and a negative one counts back, -1 being the
// latest. Restoring a level also discards those saved after it: after levels 1, 2 and 3, restoring
// 2 leaves just level 1.
HLCSAPI BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
HLCSAPI DWORD WINAPI GetObjectType(HGDIOBJ h);

// Documents and pages.
HLCSAPI int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
HLCSAPI int WINAPI EndDoc(HDC hdc);
HLCSAPI int WINAPI AbortDoc(HDC hdc);
// Pages nest inside a document: StartDocW, then StartPage, drawing and EndPage for each page, then
// EndDoc. AbortDoc ends the job in place of EndDoc. These calls report failure as zero or a
// negative value, so test for a result above 0.
HLCSAPI int WINAPI StartPage(HDC hdc);
HLCSAPI int WINAPI EndPage(HDC hdc);
HLCSAPI int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

// Attributes.
HLCSAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
HLCSAPI COLORREF WINAPI GetTextColor(HDC hdc);
HLCSAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
HLCSAPI COLORREF WINAPI GetBkColor(HDC hdc);
HLCSAPI int WINAPI SetBkMode(HDC hdc, int mode);
HLCSAPI int WINAPI GetBkMode(HDC hdc);
HLCSAPI int WINAPI SetROP2(HDC hdc, int rop2);
HLCSAPI int WINAPI GetROP2(HDC hdc);
HLCSAPI int WINAPI SetPolyFillMode(HDC hdc, int mode);
HLCSAPI int WINAPI GetPolyFillMode(HDC hdc);
HLCSAPI int WINAPI SetStretchBltMode(HDC hdc, int mode);
HLCSAPI UINT WINAPI SetTextAlign(HDC hdc, UINT align);
HLCSAPI UINT WINAPI GetTextAlign(HDC hdc);
HLCSAPI BOOL WINAPI SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old);
HLCSAPI BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);

// Coordinates: mapping modes, window and viewport, world transform.
HLCSAPI int WINAPI SetMapMode(HDC hdc, int mode);
HLCSAPI int WINAPI GetMapMode(HDC hdc);
// In the mapping, device x = (x - window origin) * viewport extent / window extent + viewport
// origin. With extents 1000 and 600 and origins 0 and 50, logical 500 lands on 350. Extents can be
// changed in MM_ISOTROPIC and MM_ANISOTROPIC, so set the map mode first; for MM_ISOTROPIC set the
// window extent before the viewport's.
HLCSAPI BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old);
HLCSAPI BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
HLCSAPI BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old);
HLCSAPI BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
HLCSAPI BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
HLCSAPI BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
HLCSAPI BOOL WINAPI ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old);
HLCSAPI BOOL WINAPI ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old);
HLCSAPI int WINAPI SetGraphicsMode(HDC hdc, int mode);
HLCSAPI int WINAPI GetGraphicsMode(HDC hdc);
// The DC must be in GM_ADVANCED first, or the call fails. The transform must be back to identity
// before SetGraphicsMode can return to GM_COMPATIBLE.
HLCSAPI BOOL WINAPI SetWorldTransform(HDC hdc, const XFORM* xf);
HLCSAPI BOOL WINAPI ModifyWorldTransform(HDC hdc, const XFORM* xf, DWORD mode);
HLCSAPI BOOL WINAPI GetWorldTransform(HDC hdc, LPXFORM xf);
HLCSAPI BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int count);
HLCSAPI BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int count);

// Objects.
HLCSAPI HGDIOBJ WINAPI GetStockObject(int index);
// The result is the object replaced, which callers keep and select back before deleting their own.
// A region is the exception: the DC takes a copy and the result is a region code, or HGDI_ERROR on
// failure.
HLCSAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
HLCSAPI HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
HLCSAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
HLCSAPI HPEN WINAPI CreatePenIndirect(const LOGPEN* lp);
// The style array belongs to PS_USERSTYLE; other styles take a count of 0 and NULL. A cosmetic pen
// must have width 1.
HLCSAPI HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles);
HLCSAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HLCSAPI HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color);
HLCSAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb);
HLCSAPI HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage);
HLCSAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf);
HLCSAPI HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face);

// Regions and clipping.
HLCSAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HLCSAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rc);
HLCSAPI HRGN WINAPI CreatePolygonRgn(const POINT* pts, int count, int mode);
// The count is the size of the data in bytes, header included, not the number of rectangles.
HLCSAPI HRGN WINAPI ExtCreateRegion(const XFORM* xf, DWORD count, const RGNDATA* data);
// The destination must be an existing region, whose content is replaced; it may also be one of the
// sources.
HLCSAPI int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
HLCSAPI int WINAPI OffsetRgn(HRGN rgn, int x, int y);
HLCSAPI int WINAPI GetRgnBox(HRGN rgn, LPRECT rc);
HLCSAPI BOOL WINAPI PtInRegion(HRGN rgn, int x, int y);
// Call with NULL data to learn the size in bytes, then again with a buffer of that size. Zero
// means failure.
HLCSAPI DWORD WINAPI GetRegionData(HRGN rgn, DWORD count, LPRGNDATA data);
// The region is in device units and is copied, so the caller still owns it. NULL removes the clip
// region.
HLCSAPI int WINAPI SelectClipRgn(HDC hdc, HRGN rgn);
HLCSAPI int WINAPI ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
HLCSAPI int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
HLCSAPI int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
HLCSAPI int WINAPI OffsetClipRgn(HDC hdc, int x, int y);
HLCSAPI int WINAPI GetClipBox(HDC hdc, LPRECT rc);
// The answer is not a region code: 1 means a clip region was copied into rgn, 0 that the DC has
// none, and -1 failure. The region passed in must already exist.
HLCSAPI int WINAPI GetClipRgn(HDC hdc, HRGN rgn);
HLCSAPI BOOL WINAPI SelectClipPath(HDC hdc, int mode);
// The box of what the DC's drawing calls draw while accumulation is on, in logical units: within the DC's clip, and
// not cut at the edges of the device's surface (a printer's unprintable margin). On a printer's page, paint that
// leaves no mark (white, the paper's colour, copied over it) does not count.
HLCSAPI UINT WINAPI SetBoundsRect(HDC hdc, const RECT* rc, UINT flags);
HLCSAPI UINT WINAPI GetBoundsRect(HDC hdc, LPRECT rc, UINT flags);

// Paths.
HLCSAPI BOOL WINAPI BeginPath(HDC hdc);
// Drawing between BeginPath and EndPath is recorded, not painted. Stroking, filling,
// SelectClipPath and PathToRegion need the closed path and consume it, whereas FlattenPath and
// WidenPath change it in place.
HLCSAPI BOOL WINAPI EndPath(HDC hdc);
HLCSAPI BOOL WINAPI AbortPath(HDC hdc);
HLCSAPI BOOL WINAPI CloseFigure(HDC hdc);
HLCSAPI BOOL WINAPI StrokePath(HDC hdc);
HLCSAPI BOOL WINAPI FillPath(HDC hdc);
HLCSAPI BOOL WINAPI StrokeAndFillPath(HDC hdc);
HLCSAPI BOOL WINAPI FlattenPath(HDC hdc);
HLCSAPI HRGN WINAPI PathToRegion(HDC hdc);

// Lines, curves and shapes.
HLCSAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old);
HLCSAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
HLCSAPI BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt);
HLCSAPI BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int count);
HLCSAPI BOOL WINAPI PolylineTo(HDC hdc, const POINT* pts, DWORD count);
HLCSAPI BOOL WINAPI PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD polys);
// The count must be three per curve plus one start point: two curves take 7. PolyBezierTo starts
// at the current position, so the same two take 6.
HLCSAPI BOOL WINAPI PolyBezier(HDC hdc, const POINT* pts, DWORD count);
HLCSAPI BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* pts, DWORD count);
HLCSAPI BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int count);
HLCSAPI BOOL WINAPI PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys);
HLCSAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
HLCSAPI BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
HLCSAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
HLCSAPI BOOL WINAPI ArcTo(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
HLCSAPI BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
HLCSAPI BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
HLCSAPI BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
HLCSAPI int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
HLCSAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
HLCSAPI int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                                 int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* bmi, UINT usage,
                                 DWORD rop);
// A DIB can be sent in bands: startScan is the first scan line held by bits and lines is how many
// there are, while bmi still describes the whole image.
HLCSAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                     UINT startScan, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage);

// Memory DCs, bitmaps and DIB sections. A memory DC starts with a 1x1 monochrome bitmap selected;
// SelectObject of a bitmap makes it the surface the DC draws on.
typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;
static_assert(sizeof(DIBSECTION) == 104 && offsetof(DIBSECTION, dshSection) == 88, "DIBSECTION layout");

typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
  LONG x;
  LONG y;
  // Channels have 16 bits with the colour in the high byte, so an 8-bit 0x80 is stored as 0x8000.
  // Storing 0x80 unshifted gives nearly black.
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;
static_assert(sizeof(TRIVERTEX) == 16, "TRIVERTEX layout");
typedef struct _GRADIENT_RECT {
  // Mesh members are indices into the vertex array passed to GradientFill, not coordinates.
  ULONG UpperLeft;
  ULONG LowerRight;
} GRADIENT_RECT;
typedef struct _GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
} GRADIENT_TRIANGLE;
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // This scales the whole source, and 255 leaves its strength unchanged. With AC_SRC_ALPHA the
  // source must be 32 bits per pixel with colours already multiplied by their alpha:
  // half-transparent full red has red 128, not 255.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION;
static_assert(sizeof(BLENDFUNCTION) == 4, "BLENDFUNCTION layout");
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
// A move is the line and Bezier bits together, so clear PT_CLOSEFIGURE and compare the remainder
// for equality; testing PT_LINETO alone would also match a move.
#define PT_MOVETO 0x06

// The ROP of MaskBlt: the foreground ROP3 (where the mask is 1) and the background one.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

HLCSAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
// Pass the screen or target DC. A fresh memory DC holds a monochrome bitmap, so a bitmap made
// compatible with it is monochrome too.
HLCSAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Rows of bits are aligned to 2 bytes here but to 4 in a DIB: a 10-pixel monochrome row takes 2
// bytes here and 4 there.
HLCSAPI HBITMAP WINAPI CreateBitmap(int cx, int cy, UINT planes, UINT bitsPerPixel, const void* bits);
// CreateDIBitmap - a screen bitmap of the header's size; with CBM_INIT its pixels come from bits as the
// BITMAPINFO describes them (DIB_RGB_COLORS only), read no further than its rows.
#define CBM_INIT 0x04L
HLCSAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage);

// Logical palettes. The screen is a true-colour device: a selected palette changes no colour and
// RealizePalette maps no entry.
typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Allocate room for palNumEntries entries after the 4-byte start: 256 colours need 4 + 256 * 4 =
  // 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(PALETTEENTRY) == 4 && sizeof(LOGPALETTE) == 8, "LOGPALETTE layout");
HLCSAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
HLCSAPI HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
HLCSAPI UINT WINAPI RealizePalette(HDC hdc);
HLCSAPI COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF color);
// The pixel address is returned through bits. With a NULL section the memory belongs to the bitmap
// and goes when the bitmap is deleted, so the pointer must not outlive it.
HLCSAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                        DWORD offset);
HLCSAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
HLCSAPI BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, DWORD rop);
// The operation comes from MAKEROP4: SRCCOPY in front and PATCOPY behind make 0xF0CC0020, copying
// the source where the mask is 1 and painting the brush where it is 0.
HLCSAPI BOOL WINAPI MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
                            HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
HLCSAPI BOOL WINAPI PlgBlt(HDC hdcDest, const POINT* lpPoint, HDC hdcSrc, int xSrc, int ySrc, int width, int height,
                           HBITMAP hbmMask, int xMask, int yMask);
HLCSAPI BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode);
HLCSAPI BOOL WINAPI AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                               int wSrc, int hSrc, BLENDFUNCTION ftn);
HLCSAPI BOOL WINAPI TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                   int ySrc, int wSrc, int hSrc, UINT crTransparent);
HLCSAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
HLCSAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
HLCSAPI BOOL WINAPI PolyDraw(HDC hdc, const POINT* pts, const BYTE* types, int count);
HLCSAPI BOOL WINAPI AngleArc(HDC hdc, int x, int y, DWORD r, FLOAT startAngle, FLOAT sweepAngle);
HLCSAPI BOOL WINAPI WidenPath(HDC hdc);
HLCSAPI HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);

// Text.
HLCSAPI BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                                const INT* dx);
HLCSAPI BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
HLCSAPI BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm);
HLCSAPI BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
// Both ends of the range are included, so widths needs last - first + 1 elements.
HLCSAPI BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC widths);
// The count is in characters and includes the terminator; a longer name is cut to fit.
HLCSAPI int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR face);
HLCSAPI int WINAPI EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lf, FONTENUMPROCW proc, LPARAM lParam, DWORD flags);
// One font of each installed family (family NULL), or every style of the named family. The
// procedure receives an ENUMLOGFONTW and a NEWTEXTMETRICW.
HLCSAPI int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);

#include "win/emf.h"
