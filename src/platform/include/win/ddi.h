// The device-driver interface of the graphics engine: the objects a printer graphics library
// receives, the hook table it hands back, and the Eng* services it may call.
#pragma once

#include "win/devmode.h"
#include "win/gdi.h"
#include "win/types.h"

// ULONG and LONG must be 32 bits wide even where the host's long has 64; the size checks below,
// starting with FLOAT_LONG, stop the build otherwise.
typedef ULONG FLONG;
// Fixed point with 4 fraction bits, so 16 units make one pixel: 2.5 pixels is stored as 40. Shift
// or divide by 16 before using a value as a pixel coordinate.
typedef LONG FIX;
typedef FLOAT FLOATL;
typedef LONG_PTR PTRDIFF;
typedef ULONG HGLYPH;
typedef SHORT FWORD;
// A decimal with four implied places: 0.3127 is stored as 3127.
typedef LONG LDECI4;
typedef ULONG MIX;
// Two ternary raster operations, the foreground one in the low byte and the background one in the
// next, chosen per pixel by the mask. A plain source copy repeats the same code in both bytes:
// 0xCCCC.
typedef ULONG ROP4;
// A placeholder signature for table entries. Cast an entry back to the PFN_Drv type that belongs
// to its iFunc before calling it, because a call through this type would pass no arguments.
typedef ULONG_PTR (*PFN)(void);

// DHPDEV and DHSURF are values the driver makes up for itself and gets back in later calls; HSURF
// and HDEV are the engine's own handles.
HLCS_DECLARE_HANDLE(DHPDEV);
HLCS_DECLARE_HANDLE(DHSURF);
HLCS_DECLARE_HANDLE(HSURF);
HLCS_DECLARE_HANDLE(HDEV);
HLCS_DECLARE_HANDLE(HDRVOBJ);

// Carries no tag, so the reader must know which member was written; in LINEATTRS the LA_GEOMETRIC
// bit tells. Reading the wrong one gives nonsense: the float 1.0 read as l is 1065353216.
typedef union _FLOAT_LONG {
  FLOATL e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;
static_assert(sizeof(FLOAT_LONG) == 4, "FLOAT_LONG layout");

typedef struct _POINTFIX { FIX x; FIX y; } POINTFIX, *PPOINTFIX;
typedef struct _RECTFX { FIX xLeft; FIX yTop; FIX xRight; FIX yBottom; } RECTFX, *PRECTFX;
typedef struct _POINTQF { LONGLONG x; LONGLONG y; } POINTQF, *PPOINTQF;
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16 && sizeof(POINTQF) == 16, "fixed-point layouts");

#define ERROR_BAD_DRIVER_LEVEL 119L
#define ERROR_BAD_DRIVER 2001L

// Driver entry: DrvQueryDriverInfo, DrvEnableDriver and the hook table.
#define DRVQUERY_USERMODE 1
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100
#define DDI_DRIVER_VERSION_NT5_01_SP1 0x00030101
// Has the same bits as FD_ERROR and DDI_ERROR_XFORM. As an unsigned value it is also the largest
// count, so test for it before using a result as a size or a number of glyphs.
#define DDI_ERROR 0xFFFFFFFFu

typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8, "DRVFN layout");

// Filled by the driver's DrvEnableDriver: pdrvfn points to c entries. An entry's place in the
// array says nothing about its function, so a lookup has to go by iFunc.
typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8, "DRVENABLEDATA layout");

// Hook indices (DRVFN.iFunc).
#define INDEX_DrvEnablePDEV 0L
// The numbers have gaps (5 and 6 are not defined here, for instance), and a driver may leave hooks
// out. A table indexed directly by them needs INDEX_LAST + 1 = 90 slots and a null check on each
// use.
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvIcmCreateColorTransform 64L
#define INDEX_DrvIcmDeleteColorTransform 65L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_LAST 89L

// Device description: GDIINFO and DEVINFO.
typedef struct _CIECHROMA { LDECI4 x; LDECI4 y; LDECI4 Y; } CIECHROMA;
typedef struct _COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LDECI4 RedGamma, GreenGamma, BlueGamma;
  LDECI4 MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
      MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
// Seven colours of 12 bytes make 84, three gammas 12 and six dye corrections 24, in total 120.
static_assert(sizeof(COLORINFO) == 120, "COLORINFO layout");

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  // Pixels per logical inch, which relates ulHorzRes to a length: 4800 pixels at 600 per inch are
  // 8 inches.
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 320, "GDIINFO is 320 bytes");
// The 22 four-byte fields before ptlPhysOffset end at 88. COLORINFO runs from 108 to 228, and the
// pattern pointers start at 280, already aligned. The last field ends at 316, and 4 bytes of tail
// padding give 320.
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ulNumPalReg) == 104 &&
                  offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulDevicePelsDPI) == 228 &&
                  offsetof(GDIINFO, ulHTPatternSize) == 236 && offsetof(GDIINFO, pHTPatA) == 280 &&
                  offsetof(GDIINFO, flShadeBlend) == 304,
              "GDIINFO layout");

typedef struct tagDEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(sizeof(DEVINFO) == 312, "DEVINFO is 312 bytes");
// Three LOGFONTW of 92 bytes after the first word end at 4 + 276 = 280. The two 16-bit dither
// sizes end at 292, so 4 bytes of padding come before the palette handle at 296.
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiFixFont) == 188 &&
                  offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, cxDither) == 288 &&
                  offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304,
              "DEVINFO layout");

// GDIINFO values.
#define GDI_DRIVER_VERSION 0x4000
#define DT_RASPRINTER 2
#define TC_OP_CHARACTER 0x00000001
#define TC_OP_STROKE 0x00000002
#define TC_CP_STROKE 0x00000004
#define TC_CR_90 0x00000008
#define TC_CR_ANY 0x00000010
#define TC_SF_X_YINDEP 0x00000020
#define TC_SA_DOUBLE 0x00000040
#define TC_SA_INTEGER 0x00000080
#define TC_SA_CONTIN 0x00000100
#define TC_EA_DOUBLE 0x00000200
#define TC_IA_ABLE 0x00000400
#define TC_UA_ABLE 0x00000800
#define TC_SO_ABLE 0x00001000
#define TC_RA_ABLE 0x00002000
#define TC_VA_ABLE 0x00004000
// A bit for flHTFlags, whereas the HT_FORMAT values after it are plain codes for ulHTOutputFormat
// and are compared for equality.
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_24BPP 6

// DEVINFO.flGraphicsCaps.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_ICM 0x02000000

// Surfaces and bitmaps.
#define BMF_1BPP 1L
// Format codes are not bit counts: 8 bits per pixel is code 3 and 24 is code 5, so computing a
// row's size needs a mapping first.
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE 7L
#define BMF_8RLE 8L
// These are flags for fjBitmap and overlap the format codes above, which go in iBitmapFormat:
// BMF_TOPDOWN and BMF_1BPP are both 1.
#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define STYPE_BITMAP 0L
// A device surface has no pixel memory that the engine can address, so check iType before
// following pvBits or pvScan0.
#define STYPE_DEVICE 1L
#define STYPE_DEVBITMAP 3L

// These bits go to EngAssociateSurface and select which drawing calls on that surface reach the
// driver. They are unrelated to the hook indices: text output is bit 0x00000008 here but index 23
// in the table.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  // Address of the top row; row y starts at pvScan0 + y * lDelta. In a bottom-up bitmap lDelta is
  // negative and pvScan0 lies near the end of the buffer: with 100 rows of 32 bytes, pvScan0 is
  // pvBits + 3168 and lDelta is -32. Walking from pvBits instead would turn such an image upside
  // down.
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;
// Four 8-byte handles put the size at 32. cjBits ends at 44 and is padded to 48 for the pointers,
// and the two 16-bit fields at 76 and 78 fill the structure to 80 exactly.
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvBits) == 48 &&
                  offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iType) == 76,
              "SURFOBJ layout");

// Palettes.
#define PAL_INDEXED 0x00000001
// In this mode EngCreatePalette describes colours by its red, green and blue masks; with
// PAL_INDEXED it takes them from the colour array instead.
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

// Clipping.
#define DC_TRIVIAL 0
// The codes are 0, 1 and 3, not bits: DC_COMPLEX & DC_RECT is nonzero, so compare with ==.
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1
#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN 0x00000000L
// Bit 0 means leftwards and bit 1 upwards, so CD_LEFTUP is 3. The order matters when source and
// destination overlap on one surface, since a wrong direction overwrites pixels still to be read.
// CD_ANY lies outside the two bits and leaves the order open.
#define CD_LEFTDOWN 0x00000001L
#define CD_RIGHTUP 0x00000002L
#define CD_LEFTUP 0x00000003L
#define CD_ANY 0x00000004L

typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  // Takes a DC_ code and decides how the rest is read: with DC_RECT, rclBounds is the whole clip
  // region, while DC_COMPLEX requires enumerating its rectangles.
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20, "CLIPOBJ layout");

// A header for a variable number of rectangles: arcl is declared with one element but c of them
// follow. A buffer for n rectangles needs 4 + 16 * n bytes, so 164 for ten.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;
static_assert(sizeof(ENUMRECTS) == 20, "ENUMRECTS layout");

// Brushes.
#define BR_DEVICE_ICM 0x00000001
#define BR_HOST_ICM 0x00000002
#define BR_CMYKCOLOR 0x00000004
#define HS_DDI_MAX 6
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

typedef struct _BRUSHOBJ {
  // 0xFFFFFFFF means that the brush is not a solid colour; the pattern then comes from the
  // driver's realization in pvRbrush.
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8, "BRUSHOBJ layout");

// Paths.
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008
#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
// The points are Bezier control points taken three at a time. Together with PD_BEGINSUBPATH the
// first point is the start of the subpath, so 7 points are a start and two curves.
#define PD_BEZIERS 0x00000010
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;
static_assert(sizeof(PATHOBJ) == 8, "PATHOBJ layout");

// One batch of a path as PATHOBJ_bEnum delivers it. A subpath may span several batches, so the
// current point has to be kept until PD_ENDSUBPATH appears.
typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;
static_assert(sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8, "PATHDATA layout");

// Line attributes.
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008
// Round is the zero value for joins and, below, for end caps, so a zero-filled LINEATTRS asks for
// round ones, not for mitred joins with butt ends.
#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  // A float in e for geometric lines, an integer pixel width in l for cosmetic ones; test
  // LA_GEOMETRIC in fl first. The style lengths and elStyleState follow the same rule.
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  // Number of entries behind pstyle; 0 means a line without a dash pattern.
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24 && offsetof(LINEATTRS, elStyleState) == 32,
              "LINEATTRS layout");

// Transforms.
#define GX_IDENTITY 0L
// The codes rise with complexity: up to GX_SCALE the axes stay separate, so rectangles remain
// rectangles, while GX_GENERAL may rotate or shear.
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L
#define DDI_ERROR_XFORM 0xFFFFFFFFu

// An opaque handle with no usable content; the matrix is obtained through XFORMOBJ_iGetXform.
typedef struct _XFORMOBJ { ULONG ulReserved; } XFORMOBJ, *PXFORMOBJ;
// Points are row vectors: x' = x * eM11 + y * eM21 + eDx. With eM11 2, eM21 0 and eDx 10, x = 5
// becomes 20. Swapping eM12 and eM21 would reverse rotations.
typedef struct _XFORML {
  FLOATL eM11, eM12, eM21, eM22, eDx, eDy;
} XFORML, *PXFORML;
static_assert(sizeof(XFORML) == 24, "XFORML layout");

// Colour translation.
#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020
// A selector for XLATEOBJ_cGetPalette, not one of the flXlate flags, although its value equals
// XO_TRIVIAL.
#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2

typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  // With XO_TABLE set, a source index below cEntries can be looked up here directly; otherwise
  // each colour goes through XLATEOBJ_iXlate.
  ULONG* pulXlate;
} XLATEOBJ, *PXLATEOBJ;
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, pulXlate) == 16, "XLATEOBJ layout");

// Fonts and text.
#define FO_TYPE_RASTER 0x00000001
#define FO_TYPE_DEVICE 0x00000002
#define FO_TYPE_TRUETYPE 0x00000004
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
// Glyph modes, returned by DrvGetGlyphMode and passed to FONTOBJ_cGetGlyphs. They are codes, not
// flFontType bits, even though FO_GLYPHBITS and FO_TYPE_RASTER are both 1.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L
#define QFD_GLYPHANDBITMAP 1L
#define QFD_GLYPHANDOUTLINE 2L
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1
#define FD_ERROR 0xFFFFFFFFu
#define FM_TYPE_LICENSED 0x0002
#define FM_READONLY_EMBED 0x0004
#define FM_EDITABLE_EMBED 0x0008
#define FM_INFO_TECH_TRUETYPE 0x00000004
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_RETURNS_OUTLINES 0x00000100
#define FM_INFO_RETURNS_BITMAPS 0x00000200
#define FM_INFO_1BPP 0x00001000
#define FM_INFO_RIGHT_HANDED 0x00040000
#define FM_INFO_INTEGRAL_SCALING 0x00080000
#define FM_INFO_NOT_CONTIGUOUS 0x00400000
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

typedef struct _FONTOBJ {
  // Identifies one realization of the font, which makes it the key for a driver's glyph cache; the
  // same typeface at another size is a different realization.
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, sizLogResPpi) == 32 && offsetof(FONTOBJ, pvConsumer) == 48,
              "FONTOBJ layout");

typedef struct _PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
      bMidline, bXHeight;
} PANOSE;

typedef struct _IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  // The dp fields are byte offsets from the start of the structure, not pointers: the family name
  // lies at (BYTE*)pifi + dpwszFamilyName. Copying the metrics therefore means copying cjThis
  // bytes, since sizeof would cut off the strings.
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // The fwd measures are in design units of which this many make one em: an ascender of 1536 with
  // 2048 units per em is 48 pixels at an em of 64 pixels.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;
} IFIMETRICS, *PIFIMETRICS;
// lCharBias ends at 60 and is padded so that dpCharSets sits at 64. The 26 FWORD values run from
// 84 to 136. panose ends at 210, and padding puts the pointer-sized last field at 216, giving 224.
static_assert(offsetof(IFIMETRICS, dpCharSets) == 64 && offsetof(IFIMETRICS, jWinCharSet) == 72 &&
                  offsetof(IFIMETRICS, fsType) == 82 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 84 &&
                  offsetof(IFIMETRICS, fwdWinAscender) == 88 && offsetof(IFIMETRICS, wcDefaultChar) == 144 &&
                  offsetof(IFIMETRICS, rclFontBox) == 172 && offsetof(IFIMETRICS, panose) == 200 &&
                  sizeof(IFIMETRICS) == 224,
              "IFIMETRICS layout");

// Rows of a one-bit glyph are padded to whole bytes, not to the 4 bytes usual for bitmaps: a glyph
// 10 wide and 12 high takes 2 * 12 = 24 bytes in aj. Compute an allocation from the offset of aj,
// 16, because sizeof also counts aj and tail padding.
typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS;
static_assert(offsetof(GLYPHBITS, aj) == 16, "GLYPHBITS layout");

// The glyph mode in use tells which pointer is valid: pgb for FO_GLYPHBITS, ppo for FO_PATHOBJ.
typedef union _GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
} GLYPHDEF;

typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  // The glyph's origin on the surface; add ptlOrigin from the bits to find the bitmap's top left
  // corner. With ptl (100, 200) and ptlOrigin (1, -12), it is drawn at (101, 188).
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16,
              "GLYPHPOS layout");

typedef struct _GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
} GLYPHDATA;
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, rclInk) == 32 && offsetof(GLYPHDATA, ptqD) == 48,
              "GLYPHDATA layout");

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // When nonzero, the font has a fixed pitch and the positions after the first glyph are to be
  // computed by adding this increment, not read from ptl.
  ULONG ulCharInc;
  RECTL rclBkGround;
  // Null when the glyphs do not come as one array; they must then be fetched in batches with
  // STROBJ_bEnum.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32, "STROBJ layout");

typedef struct _FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
} FD_KERNINGPAIR;

// Not interchangeable with SYSTEMTIME despite the equal size: there the weekday is the third
// field, here the last, so copy field by field.
typedef struct _ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;
} ENG_TIME_FIELDS, *PENG_TIME_FIELDS;
static_assert(sizeof(ENG_TIME_FIELDS) == 16, "ENG_TIME_FIELDS layout");

// Stretching modes of EngStretchBlt.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// The hooks of a printer graphics library, as the engine calls them.
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
// First step of a driver's life: it returns the hook table, limited to the cj bytes offered. Then
// come DrvEnablePDEV, DrvCompletePDEV and DrvEnableSurface, the document and page calls, and
// finally the disable calls in reverse order.
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)(void);
// The driver fills GDIINFO through pdevcaps, typed as an array of ULONG, and DEVINFO through pdi.
// cjCaps and cjDevInfo are the buffer sizes in bytes and limit what it may write.
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
// Both devices exist during this call, so the driver can carry document state from the old one to
// the new one before the old one is disabled.
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvStartBanding)(SURFOBJ* pso, POINTL* pptl);
// Outputs the finished band and stores the origin of the next one in pptl; -1 in both coordinates
// says the page has no more bands. The page's drawing is replayed for each band.
typedef BOOL (*PFN_DrvNextBand)(SURFOBJ* pso, POINTL* pptl);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                              ROP4 rop4);
// No scaling takes place: prclDest gives the extent and pptlSrc just the matching corner. A
// destination from (10, 20) to (110, 70) with source (0, 0) reads 100 by 50 pixels.
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                                POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                  COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                  POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvStretchBltROP)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                     XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                     RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                         POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
// Runs from inside BRUSHOBJ_pvGetRbrush when the brush has no realization yet. The driver gets its
// memory from BRUSHOBJ_pvAllocRbrush and fills it, and the engine keeps it with the brush for
// later calls.
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
typedef ULONG (*PFN_DrvDitherColor)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                               RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);

// Engine services a graphics library calls (exported by the platform layer).
HLCSAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue);
HLCSAPI BOOL EngDeletePalette(HPALETTE hpal);
HLCSAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// lWidth is the distance between rows in bytes, not a width in pixels: 100 pixels at 24 bits need
// at least 300.
HLCSAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to its device and sets the HOOK_ bits; do it after EngCreateDeviceSurface and
// before DrvEnableSurface returns the handle.
HLCSAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
HLCSAPI BOOL EngMarkBandingSurface(HSURF hsurf);
// Turns a handle into the SURFOBJ that the drawing calls take. Pair it with EngUnlockSurface, and
// do not use the pointer after that or delete the surface while it is locked.
HLCSAPI SURFOBJ* EngLockSurface(HSURF hsurf);
HLCSAPI void EngUnlockSurface(SURFOBJ* pso);
HLCSAPI BOOL EngDeleteSurface(HSURF hsurf);
HLCSAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
// Takes the same arguments as the DrvBitBlt hook, as do the other Eng drawing calls that have a
// hook of the same name. A hook can thus pass a case it does not handle on unchanged, provided the
// target has pixels the engine can draw on.
HLCSAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4);
HLCSAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc);
HLCSAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                           POINTL* pptlMask, ULONG iMode);
HLCSAPI BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
HLCSAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                        RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
HLCSAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                           POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
HLCSAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                         FLONG flOptions);
HLCSAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                  LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                  FLONG flOptions);
HLCSAPI BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                       MIX mix);
// Releases a path that the caller obtained from CLIPOBJ_ppoGetPath; paths passed into a hook stay
// the engine's.
HLCSAPI void EngDeletePath(PATHOBJ* ppo);

HLCSAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// The answer says whether more batches follow, not whether this one holds data: process ppd even
// on FALSE, or the last part of the path is lost. PATHOBJ_vEnumStart rewinds for another pass.
HLCSAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
HLCSAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
HLCSAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// cj is the size of the buffer in bytes and pul points to an ENUMRECTS. As with paths, the batch
// delivered with FALSE still counts, so loop with the test at the end. Start with
// CLIPOBJ_cEnumStart, which sets the order.
HLCSAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
HLCSAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
HLCSAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
HLCSAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
HLCSAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);
HLCSAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
HLCSAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
HLCSAPI ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
HLCSAPI IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
HLCSAPI XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
HLCSAPI ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
HLCSAPI void STROBJ_vEnumStart(STROBJ* pstro);
// Follows the same pattern: handle the *pc glyphs first, then look at the result. Call
// STROBJ_vEnumStart before a second pass over the string.
HLCSAPI BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);

HLCSAPI void EngQueryLocalTime(PENG_TIME_FIELDS ptf);
// Lengths on both sides are bytes: a string of 5 UTF-16 units is passed as 10. The terminator is
// converted just when the count includes it.
HLCSAPI void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                    ULONG* BytesInMultiByteString, PWSTR UnicodeString, ULONG BytesInUnicodeString);
HLCSAPI void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                    ULONG* BytesInUnicodeString, CHAR* MultiByteString,
                                    ULONG BytesInMultiByteString);
HLCSAPI void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage);
