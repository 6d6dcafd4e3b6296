// GDI: device contexts, bitmaps and DIB sections, palettes, pens, brushes, fonts, text, shapes,
// regions and clipping, blits and alpha blending, mapping modes, icons. Drawn with GDI's pixel rules
// (no antialiasing unless a font asks for it, right and bottom edges exclusive); see README.md.
#pragma once

#include "WinDef.h"

// GetObjectType results.
#define OBJ_PEN 1
// A memory DC reports OBJ_MEMDC (10), not OBJ_DC (3), so code that accepts both kinds has to test
// both values. Pens from ExtCreatePen likewise have their own type, OBJ_EXTPEN.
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

// Select the handle out of its DC before this call: in GDI a pen, brush or bitmap that is still
// selected must not be deleted. Stock objects need no deletion.
BOOL DeleteObject(HGDIOBJ handle);
DWORD GetObjectType(HGDIOBJ handle);
// What lands in pv depends on the object: BITMAP or DIBSECTION, LOGPEN or EXTLOGPEN, LOGBRUSH,
// LOGFONTW, or a WORD entry count for a palette. The result is the byte count; a null pv asks for
// the size needed, which matters for the variable-length EXTLOGPEN.
int GetObjectW(HGDIOBJ handle, int cb, LPVOID pv);
#define GetObject GetObjectW

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

typedef struct tagRGBQUAD {
  // Blue comes first in memory, the reverse of COLORREF, whose low byte is red. Casting one to the
  // other swaps red and blue, so convert field by field.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  // Three bytes with no padding, one pixel of a 24-bit DIB. The rows themselves are padded to four
  // bytes: 5 pixels take 15 bytes, stored as 16.
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE, *PRGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  // Tells the header versions apart, so set it before passing the record: 40 here, 108 for the V4
  // header, 124 for V5. The colour table of a packed DIB is found by stepping over this many
  // bytes.
  DWORD biSize;
  LONG biWidth;
  // The sign gives the row order: positive is bottom-up, with the last row first in memory, and
  // negative is top-down. Take the absolute value before computing sizes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from the dimensions: ((width * bits + 31) / 32) *
  // 4 bytes per row, times the height. A 5-pixel row at 24 bits gives (120 + 31) / 32 = 4 DWORDs,
  // 16 bytes.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero does not mean an empty table at 8 bits or fewer: it means the full 2^biBitCount entries,
  // 256 for an 8-bit DIB.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// Fixed point with 30 fraction bits, so 1.0 is 0x40000000 and 0.64 is about 687194767.
typedef LONG FXPT2DOT30;
typedef struct tagCIEXYZ {
  FXPT2DOT30 ciexyzX;
  FXPT2DOT30 ciexyzY;
  FXPT2DOT30 ciexyzZ;
} CIEXYZ;
typedef struct tagCIEXYZTRIPLE {
  CIEXYZ ciexyzRed;
  CIEXYZ ciexyzGreen;
  CIEXYZ ciexyzBlue;
} CIEXYZTRIPLE;

typedef struct {
  // The fields up to bV4ClrImportant have the layout of BITMAPINFOHEADER, so a reader can take
  // size, depth and compression through the short header before it looks at bV4Size.
  DWORD bV4Size;
  LONG bV4Width;
  LONG bV4Height;
  WORD bV4Planes;
  WORD bV4BitCount;
  DWORD bV4V4Compression;
  DWORD bV4SizeImage;
  LONG bV4XPelsPerMeter;
  LONG bV4YPelsPerMeter;
  DWORD bV4ClrUsed;
  DWORD bV4ClrImportant;
  // The masks start at byte 40, where a BITMAPINFOHEADER with BI_BITFIELDS has its three mask
  // DWORDs. Red, green and blue are therefore read from the same offset for both headers.
  DWORD bV4RedMask;
  DWORD bV4GreenMask;
  DWORD bV4BlueMask;
  DWORD bV4AlphaMask;
  DWORD bV4CSType;
  CIEXYZTRIPLE bV4Endpoints;
  // The gamma values are 16.16 fixed point, so 1.0 is 0x00010000. They and the endpoints count
  // only when bV4CSType is LCS_CALIBRATED_RGB.
  DWORD bV4GammaRed;
  DWORD bV4GammaGreen;
  DWORD bV4GammaBlue;
} BITMAPV4HEADER, *PBITMAPV4HEADER, *LPBITMAPV4HEADER;

typedef struct {
  // The first 108 bytes match BITMAPV4HEADER; the four DWORDs from bV5Intent on bring the size to
  // 124.
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  // A byte offset measured from the start of this header, not from the start of the file or of the
  // pixels.
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
} BITMAPV5HEADER, *PBITMAPV5HEADER, *LPBITMAPV5HEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first element of a longer array: an 8-bit DIB needs 40 + 256 * 4 = 1064 bytes, while
  // sizeof covers one entry. With BI_BITFIELDS the space holds three DWORD masks, and with
  // DIB_PAL_COLORS it holds WORD palette indexes instead of colours.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
// Packed to two bytes to match the file layout: with normal alignment bfSize would move from
// offset 2 to 4 and the record would grow from 14 to 16 bytes.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file. An 8-bit file with a full colour table and no gap has its
  // pixels at 14 + 40 + 1024 = 1078.
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes per row including padding. Device-dependent bitmaps pad to 2 bytes and DIB sections to
  // 4, so a 5-pixel monochrome row takes 2 or 4 bytes; step through rows with this value, not with
  // the width.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  // Null when GetObjectW describes a bitmap that is not a DIB section, since such pixels have no
  // address the caller can use.
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  // Comes first so that one GetObjectW call serves both sizes: a buffer of sizeof(BITMAP) receives
  // just this part, and one of sizeof(DIBSECTION) the whole record. The returned byte count tells
  // whether the bitmap is a DIB section.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct tagPALETTEENTRY {
  // Red first, unlike RGBQUAD: copying palette entries into a DIB colour table means swapping red
  // and blue.
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  // Grows with palNumEntries: allocate 4 + 4 * n bytes, 1028 for 256 colours.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source: 255 leaves it unchanged and 0 makes it invisible. It multiplies with
  // the pixel alpha when AlphaFormat is AC_SRC_ALPHA.
  BYTE SourceConstantAlpha;
  // AC_SRC_ALPHA needs a 32-bit source with premultiplied colours, because the blend is source +
  // destination * (255 - alpha) / 255. A stored value of 64 at alpha 128 over 100 gives about 64 +
  // 50 = 114; colours that are not premultiplied come out too bright.
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

typedef struct tagLOGPEN {
  UINT lopnStyle;
  // A POINT, but the width is in x and y is unused.
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning follows lbStyle: an HS_ index for BS_HATCHED, a bitmap handle for BS_PATTERN, a
  // pointer to a packed DIB for BS_DIBPATTERNPT. It is pointer-sized for that reason.
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

typedef struct tagEXTLOGPEN {
  DWORD elpPenStyle;
  DWORD elpWidth;
  UINT elpBrushStyle;
  COLORREF elpColor;
  ULONG_PTR elpHatch;
  DWORD elpNumEntries;
  // Holds elpNumEntries dash and gap lengths, starting at byte 28 in a 64-bit build. Four entries
  // need 44 bytes, more than sizeof gives, so ask GetObjectW for the size first.
  DWORD elpStyleEntry[1];
} EXTLOGPEN, *PEXTLOGPEN, *LPEXTLOGPEN;

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

typedef struct tagLOGFONTW {
  // Negative asks for a character (em) height, positive for a cell height that includes internal
  // leading, and zero for a default. 12 points at 96 dpi is -(12 * 96 / 72) = -16.
  LONG lfHeight;
  LONG lfWidth;
  // In tenths of a degree, counterclockwise, so 900 writes text upward.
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
  // The 32 units include the terminating null, leaving 31 for the name.
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
typedef LPLOGFONTW LPLOGFONT;

typedef struct tagTEXTMETRICW {
  // The sum of tmAscent and tmDescent. Internal leading lies inside it, so the em height is
  // tmHeight - tmInternalLeading; external leading is extra space to add between lines.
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
  // The TMPF_FIXED_PITCH bit is inverted compared with its name: set means a variable-pitch font.
  // The family is in the high four bits.
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;
typedef LPTEXTMETRICW LPTEXTMETRIC;

typedef struct _RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  // The size of the rectangles that follow, without this 32-byte header.
  DWORD nRgnSize;
  RECT rcBound;
} RGNDATAHEADER, *PRGNDATAHEADER;

typedef struct _RGNDATA {
  RGNDATAHEADER rdh;
  // Holds rdh.nCount RECTs of 16 bytes: three rectangles need 32 + 48 = 80 bytes. Size the buffer
  // by this sum, since sizeof(RGNDATA) has no room for even one.
  char Buffer[1];
} RGNDATA, *PRGNDATA, *LPRGNDATA;

typedef struct tagXFORM {
  // Points are row vectors: x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy.
  // With eM11 = 2, eM21 = 0 and eDx = 10, x = 3 maps to 16.
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
} XFORM, *PXFORM, *LPXFORM;

#ifndef ORVANE_ICONINFO_DEFINED
#define ORVANE_ICONINFO_DEFINED
// The guard lets another header declare the same record: whichever is included first wins, so the
// declarations must keep an identical layout.
typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  // Without a colour bitmap the mask is twice the icon's height, with the AND mask in the upper
  // half and the XOR mask in the lower. The real height is then half of the bitmap's.
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;
#endif

// These checks fix the layouts that files and callers rely on. They hold only if LONG and DWORD
// are 32 bits, even where the compiler's long is 64.
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPV4HEADER) == 108 && sizeof(BITMAPV5HEADER) == 124);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFO) == 44 && sizeof(BLENDFUNCTION) == 4);
// Both totals include padding before 8-byte pointers or handles, so they hold for 64-bit builds:
// BITMAP is 20 bytes of numbers, 4 of padding and 8 of pointer.
static_assert(sizeof(BITMAP) == 32 && sizeof(DIBSECTION) == 104);
static_assert(sizeof(LOGPALETTE) == 8 && sizeof(PALETTEENTRY) == 4);
// Both totals depend on a 16-bit WCHAR: the face name is 64 of the 92 bytes in LOGFONTW.
static_assert(sizeof(LOGFONTW) == 92 && sizeof(TEXTMETRICW) == 60);
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 16 && sizeof(RGNDATAHEADER) == 32);

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------

// Compression.
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

// Colour-table usage.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
// A flag for the flInit argument of CreateDIBitmap: without it the new bitmap is not initialised
// from pjBits.
#define CBM_INIT 0x04L

// Colour spaces of V4/V5 headers.
#define LCS_CALIBRATED_RGB 0x00000000L
#define LCS_sRGB 0x73524742L
#define LCS_WINDOWS_COLOR_SPACE 0x57696E20L

// Palettes.
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
// The high byte 1 marks the value as an index, not a colour: PALETTEINDEX(5) is 0x01000005. The
// WORD cast keeps a large or negative argument from spilling into that byte.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
// The high byte 2 asks for the nearest entry of the DC's palette: PALETTERGB(255, 0, 0) is
// 0x020000FF.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

// Blending.
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// Raster operations.
#define SRCCOPY (DWORD)0x00CC0020
// Bits 16 to 23 are the truth table of the operation, found by applying it to pattern 0xF0, source
// 0xCC and destination 0xAA. This one is source OR destination, 0xCC | 0xAA = 0xEE; SRCAND is 0xCC
// & 0xAA = 0x88.
#define SRCPAINT (DWORD)0x00EE0086
#define SRCAND (DWORD)0x008800C6
#define SRCINVERT (DWORD)0x00660046
#define SRCERASE (DWORD)0x00440328
#define NOTSRCCOPY (DWORD)0x00330008
#define NOTSRCERASE (DWORD)0x001100A6
#define MERGECOPY (DWORD)0x00C000CA
#define MERGEPAINT (DWORD)0x00BB0226
#define PATCOPY (DWORD)0x00F00021
#define PATPAINT (DWORD)0x00FB0A09
#define PATINVERT (DWORD)0x005A0049
#define DSTINVERT (DWORD)0x00550009
#define BLACKNESS (DWORD)0x00000042
#define WHITENESS (DWORD)0x00FF0062
#define NOMIRRORBITMAP (DWORD)0x80000000
#define CAPTUREBLT (DWORD)0x40000000
// Puts the background operation's truth table into the top byte: MAKEROP4(PATCOPY, SRCCOPY) is
// 0xCCF00021. That byte also covers the bits of NOMIRRORBITMAP and CAPTUREBLT, so those flags
// cannot be read back from a combined value.
#define MAKEROP4(fore, back) (DWORD)((((back) << 8) & 0xFF000000) | (fore))

// Binary raster operations of pens and brushes.
#define R2_BLACK 1
// Each code is one more than its four-bit truth table, taken with pen 1100 and destination 1010.
// R2_XORPEN is 0110 = 6, plus 1 = 7; R2_COPYPEN is 1100 = 12, plus 1 = 13.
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

// Stretch modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Background modes.
#define TRANSPARENT 1
// TRANSPARENT and OPAQUE are plain macros, so code that includes this header cannot use either
// word as an identifier of its own.
#define OPAQUE 2

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

// Mapping modes.
#define MM_TEXT 1
// The five fixed modes from here to MM_TWIPS use 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and 1/1440
// inch per unit. Their y axis points up, so drawing below the origin takes negative y, unlike
// MM_TEXT.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Graphics modes.
#define GM_COMPATIBLE 1
#define GM_ADVANCED 2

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
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// The colour of this brush is taken from the DC, as set by SetDCBrushColor, so one shared handle
// can paint in different colours. DC_PEN works the same way with SetDCPenColor.
#define DC_BRUSH 18
#define DC_PEN 19

// Pen styles.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_USERSTYLE 7
#define PS_ALTERNATE 8
// A pen style packs separate fields into one DWORD, so mask a field before comparing it:
// 0x00012201 is geometric, mitered, flat-capped and dashed, and masking it with PS_ENDCAP_MASK
// leaves 0x200. Round caps and joins are zero and cannot be tested as bits.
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

// Brush styles and hatches.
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

// Region results and combine modes.
#define ERROR 0
// Zero means the region call failed; an empty result is NULLREGION (1), which is a success. As a
// plain macro the word also cannot serve as an identifier after this header.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
#define RDH_RECTANGLES 1

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
// HORZRES and VERTRES are in pixels, HORZSIZE and VERTSIZE in millimetres.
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
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define BLTALIGNMENT 119
#define SHADEBLENDCAPS 120
#define COLORMGMTCAPS 121
// These DT_ values are answers to TECHNOLOGY and share their prefix, and some numbers, with the
// DrawText formats: DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 1
#define RC_BANDING 2
#define RC_SCALING 4
#define RC_BITMAP64 8
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define SB_NONE 0x00000000
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002
#define SB_PREMULT_ALPHA 0x00000004
#define CC_NONE 0
#define CC_CIRCLES 1
#define CC_PIE 2
#define CC_CHORD 4
#define CC_ELLIPSES 8
#define CC_ROUNDRECT 256
#define LC_NONE 0
#define LC_POLYLINE 2
#define LC_WIDE 16
#define LC_STYLED 32
#define PC_NONE 0
// A separate set from the palette flags PC_RESERVED, PC_EXPLICIT and PC_NOCOLLAPSE, which have the
// same values 1, 2 and 4. These belong to POLYGONALCAPS.
#define PC_POLYGON 1
#define PC_RECTANGLE 2
#define PC_WINDPOLYGON 4
#define CP_NONE 0
#define CP_RECTANGLE 1
#define CP_REGION 2

// Fonts.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255
#define JOHAB_CHARSET 130
#define HEBREW_CHARSET 177
#define ARABIC_CHARSET 178
#define GREEK_CHARSET 161
#define TURKISH_CHARSET 162
#define VIETNAMESE_CHARSET 163
#define THAI_CHARSET 222
#define EASTEUROPE_CHARSET 238
#define RUSSIAN_CHARSET 204
#define MAC_CHARSET 77
#define BALTIC_CHARSET 186
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define OUT_SCREEN_OUTLINE_PRECIS 9
#define OUT_PS_ONLY_PRECIS 10
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define CLIP_MASK 0xf
#define CLIP_LH_ANGLES (1 << 4)
#define CLIP_TT_ALWAYS (2 << 4)
#define CLIP_DFA_DISABLE (4 << 4)
#define CLIP_EMBEDDED (8 << 4)
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define CLEARTYPE_NATURAL_QUALITY 6
#define DEFAULT_PITCH 0
// Means fixed pitch when asking for a font in lfPitchAndFamily; the same bit in tmPitchAndFamily
// (TMPF_FIXED_PITCH) means the opposite.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define MONO_FONT 8
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

// Text alignment.
#define TA_NOUPDATECP 0
// Text calls then start at the DC's current position, ignore their x and y, and advance the
// position past the text.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit, as TA_BASELINE (24) contains TA_BOTTOM (8). Compare the masked field:
// align & TA_RIGHT is nonzero for centred text too.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)
// A DWORD result can be compared with this directly. Where long is 64 bits, an int holding -1 does
// not equal it, because the constant is the positive number 4294967295.
#define GDI_ERROR (0xFFFFFFFFL)

// ExtTextOut options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_NUMERICSLOCAL 0x0400
#define ETO_NUMERICSLATIN 0x0800
#define ETO_IGNORELANGUAGE 0x1000
// lpDx then holds an x and y pair per character, so the array must have 2 * c entries.
#define ETO_PDY 0x2000

// DrawText formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
// In Win32 the tab length is passed in bits 8 to 15 of the same format, which are the bits of
// DT_NOCLIP to DT_END_ELLIPSIS; those flags cannot be combined with it. DrawTextExW takes the
// length from iTabLength instead.
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Lets the ellipsis formats write the shortened text back into the caller's buffer, which must
// therefore be writable.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// DrawIconEx flags.
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// The union of DI_MASK and DI_IMAGE, the usual choice: the mask clears the shape and the image
// fills it.
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

// DrawState.
#define DST_COMPLEX 0x0000
// The low four bits choose one kind of source, so compare them as a number: DST_ICON (3) has the
// bits of both text kinds. The DSS_ states start at 0x0010 and are OR-ed on.
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004
#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000

// ---------------------------------------------------------------------------------------------
// Bitmaps, DIB sections and palettes
// ---------------------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// Rows in lpBits are padded to 2 bytes, not to 4 as in a DIB. A 5-pixel monochrome row takes 2
// bytes here, so DIB data cannot be passed unchanged.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HBITMAP CreateBitmapIndirect(const BITMAP* pbm);
// Takes its format from the bitmap selected in hdc. A new memory DC holds a 1x1 monochrome bitmap,
// so passing that DC gives a monochrome bitmap; pass the DC being copied from or to.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage);
// Acts on the DIB section selected in hdc, not on a bitmap handle, so select the bitmap first. The
// same holds for SetDIBColorTable.
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
// With a null lpvBits it fills in the header, so callers can learn the size before allocating. The
// buffer needs room for cLines padded rows, and lpbmi for the colour table at 8 bits or fewer. GDI
// requires that hbm is not selected in a DC.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);
LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits);
LONG SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits);
BOOL GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize);
BOOL SetBitmapDimensionEx(HBITMAP hbm, int w, int h, LPSIZE lpsz);
// Flushes pending drawing into DIB bits: drawing here is immediate, so this only succeeds.
BOOL GdiFlush();

HPALETTE CreatePalette(const LOGPALETTE* plpal);
HPALETTE CreateHalftonePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);
UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries);
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color);
// Palettes are selected here and not through SelectObject. RealizePalette comes after it, to map
// the selected entries onto the device.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT RealizePalette(HDC hdc);
UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries);

// ---------------------------------------------------------------------------------------------
// Device contexts
// ---------------------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc);
// Display modes (EnumDisplaySettingsW): the display part of the record; the printer fields that
// share its first union are not kept.
#define CCHFORMNAME 32
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;
typedef struct _devicemodeW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // The caller sets this to the record's size before asking for a mode.
  WORD dmSize;
  WORD dmDriverExtra;
  // DM_ bits that say which of the other fields hold values; a field whose bit is clear is to be
  // ignored.
  DWORD dmFields;
  POINTL dmPosition;
  DWORD dmDisplayOrientation;
  DWORD dmDisplayFixedOutput;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
// 220 bytes is the full Win32 size: the position, orientation and fixed-output fields fill the 16
// bytes of the first union, so later fields keep their offsets.
static_assert(sizeof(DEVMODEW) == 220);
#define DM_POSITION 0x00000020L
#define DM_DISPLAYORIENTATION 0x00000080L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define DMDO_DEFAULT 0
#define DMDO_90 1
#define DMDO_180 2
#define DMDO_270 3

// "DISPLAY" (or a null driver) gives a DC on the screen; other devices are not available.
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const void* pdm);
#define CreateDC CreateDCW
// Objects the caller made and selected are not freed with the DC. Select the original ones back
// first, then delete your own.
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// Returns the object it replaces; keep that handle and select it back before deleting the new one.
// For a region the result is a region code such as SIMPLEREGION, not a handle. A bitmap goes into
// a memory DC, and into one DC at a time.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ GetStockObject(int i);
int SaveDC(HDC hdc);
// A positive nSavedDC is a level returned by SaveDC, a negative one counts back from the newest,
// so -1 undoes the last save. Restoring an older level also discards those saved after it.
BOOL RestoreDC(HDC hdc, int nSavedDC);
BOOL ResetDCW(HDC hdc, const void* lpdm);

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
// Reaches beyond text: the background colour also fills the gaps of hatched brushes and styled
// pens in OPAQUE mode, and stands for the 1 bits when a monochrome bitmap is blitted to a colour
// DC.
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
// After choosing HALFTONE, set the brush origin with SetBrushOrgEx, or brush patterns may be
// misaligned.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF GetDCBrushColor(HDC hdc);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
COLORREF GetDCPenColor(HDC hdc);
int SetGraphicsMode(HDC hdc, int iMode);
int GetGraphicsMode(HDC hdc);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT lppt);
DWORD SetLayout(HDC hdc, DWORD l);
DWORD GetLayout(HDC hdc);
#define LAYOUT_RTL 0x00000001
#define LAYOUT_BITMAPORIENTATIONPRESERVED 0x00000008

// Mapping modes, window and viewport.
int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
// The mapping is device = (logical - window origin) * viewport extent / window extent + viewport
// origin. With window origin 10 and extent 100, and viewport origin 5 and extent 200, logical 30
// becomes 20 * 2 + 5 = 45.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppoint);
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
// Extents can be changed in MM_ISOTROPIC and MM_ANISOTROPIC; the other modes fix them. In
// MM_ISOTROPIC set the window extent before the viewport extent, which is then adjusted to keep
// the units square.
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL GetWindowExtEx(HDC hdc, LPSIZE lpsize);
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
BOOL GetViewportExtEx(HDC hdc, LPSIZE lpsize);
// Each extent is multiplied by the first number of its pair and divided by the second: an x extent
// of 100 with xn = 3 and dx = 2 becomes 150.
BOOL ScaleViewportExtEx(HDC hdc, int xn, int dx, int yn, int yd, LPSIZE lpsz);
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE lpsz);
// Converts the c points in place, so pass a copy if the logical values are still needed. A RECT
// can be passed as two points.
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
BOOL DPtoLP(HDC hdc, LPPOINT lppt, int c);
// Where device (0,0) of a DC lies on its surface (a window DC's offset).
BOOL GetDCOrgEx(HDC hdc, LPPOINT lppt);

// ---------------------------------------------------------------------------------------------
// Regions and clipping
// ---------------------------------------------------------------------------------------------

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreateRectRgnIndirect(const RECT* lprect);
HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
HRGN CreateEllipticRgnIndirect(const RECT* lprect);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
// pc holds the point count of each polygon and pptl holds their points end to end: counts {3, 4}
// read seven points.
HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode);
// nCount is the size of lpData in bytes, not the number of rectangles. A null lpx means no
// transformation.
HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData);
// hrgnDst must already be a valid region, because its contents are replaced and no handle is
// created; it may be one of the sources. RGN_DIFF is hrgnSrc1 minus hrgnSrc2, and RGN_COPY ignores
// hrgnSrc2.
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);
int OffsetRgn(HRGN hrgn, int x, int y);
int GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL PtInRegion(HRGN hrgn, int x, int y);
BOOL RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2);
// Call it with a null lpRgnData to get the byte size, allocate that much, then call again; zero is
// failure.
DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData);
BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h);
BOOL PaintRgn(HDC hdc, HRGN hrgn);
BOOL InvertRgn(HDC hdc, HRGN hrgn);

// The clip region of a DC is in device coordinates; the rectangle calls take logical ones.
int SelectClipRgn(HDC hdc, HRGN hrgn);
// A null region is accepted with RGN_COPY, where it removes the clip region. The DC works from a
// copy, so the caller still owns hrgn and deletes it.
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// Three results: 1 when the clip region was copied into hrgn, 0 when the DC has none, -1 on error.
// hrgn must exist beforehand, and 0 leaves it unchanged.
int GetClipRgn(HDC hdc, HRGN hrgn);
int GetClipBox(HDC hdc, LPRECT lprect);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int x, int y);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* lprect);
// The visible region of a DC (its system clip) copied into hrgn; 1 on success.
int GetRandomRgn(HDC hdc, HRGN hrgn, INT i);
#define SYSRGN 4

// ---------------------------------------------------------------------------------------------
// Pens, brushes, fonts
// ---------------------------------------------------------------------------------------------

HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* plpen);
// cStyle and pstyle describe the dashes of PS_USERSTYLE; for other styles pass 0 and null. A
// cosmetic pen must have width 1.
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP hbm);
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush);
// A packed DIB has no file header, and its pixels follow the colour table directly: at byte 40 +
// 1024 = 1064 for a full 8-bit table.
HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);

HFONT CreateFontIndirectW(const LOGFONTW* lplf);
#define CreateFontIndirect CreateFontIndirectW
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName);
#define CreateFont CreateFontW

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
// Leaves out the end pixel and then makes it the current position: from x 0 to 10 it sets pixels 0
// to 9. Joined segments thus do not draw their shared point twice, which matters with R2_XORPEN.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// Starts at the current position and moves it to the last point; Polyline does neither.
BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Has no source, so rop must be an operation on pattern and destination alone, such as PATCOPY,
// PATINVERT or DSTINVERT.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// Rectangle fills of the window manager's drawing set. FillRect, FrameRect and FillRgn also take a
// system colour index plus one as the brush (COLOR_WINDOW + 1, ...).
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL InvertRect(HDC hDC, const RECT* lprc);
// Drawn with XOR, so a second call with the same rectangle removes it. Calls must therefore be
// paired.
BOOL DrawFocusRect(HDC hDC, const RECT* lprc);

// ---------------------------------------------------------------------------------------------
// Blits
// ---------------------------------------------------------------------------------------------

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
// The source rectangle must lie inside the source surface, and unlike StretchBlt negative sizes do
// not mirror.
BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
BOOL GdiAlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                   int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
// Copies with one source colour left out (the destination keeps those pixels).
BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                    int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
BOOL GdiTransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
// rop comes from MAKEROP4: mask bits of 1 use the foreground operation, bits of 0 the background
// one. hbmMask must be monochrome.
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc, HBITMAP hbmMask,
             int xMask, int yMask, DWORD rop);
// Source rectangles of bottom-up DIBs are measured from the lower-left corner, as GDI does.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
// Supports sending an image in bands: lpvBits holds just cLines rows, the first being scan
// StartScan, while lpbmi describes the whole image. It does not scale.
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan, UINT cLines,
                      const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

typedef struct tagDRAWTEXTPARAMS {
  // Set it to the size of the record before the call. uiLengthDrawn is the output, the number of
  // characters processed.
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
} DRAWTEXTPARAMS, *LPDRAWTEXTPARAMS;

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
#define TextOut TextOutW
// lpDx gives the distance from each character's origin to the next and replaces the font's own
// widths; null uses the font's.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
#define ExtTextOut ExtTextOutW
// DT_ formats; the text may be -1 terminated. Returns the height drawn (logical units).
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
#define DrawText DrawTextW
// lpchText is not const because DT_MODIFYSTRING may write to it. Up to four characters can be
// added, so leave that much room beyond the text.
int DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp);
#define DrawTextEx DrawTextExW
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
#define GetTextExtentPoint32 GetTextExtentPoint32W
BOOL GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz);
#define GetTextExtentPoint GetTextExtentPointW
// lpnDx receives running totals from the start of the string, not single widths: characters of 5,
// 7 and 6 units give 5, 12, 18. A null lpnFit makes nMaxExtent ignored.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                           LPSIZE lpSize);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
#define GetTextMetrics GetTextMetricsW
int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
#define GetTextFace GetTextFaceW
// iLast is included, so the buffer needs iLast - iFirst + 1 entries: 26 for 65 to 90.
BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, LPINT lpBuffer);

typedef BOOL(CALLBACK* DRAWSTATEPROC)(HDC hdc, LPARAM lData, WPARAM wData, int cx, int cy);
BOOL DrawStateW(HDC hdc, HBRUSH hbrFore, DRAWSTATEPROC qfnCallBack, LPARAM lData, WPARAM wData, int x, int y, int cx,
                int cy, UINT uFlags);
#define DrawState DrawStateW

// ---------------------------------------------------------------------------------------------
// Icons
// ---------------------------------------------------------------------------------------------

HICON CreateIconIndirect(PICONINFO piconinfo);
// Creates new bitmaps for hbmMask and hbmColor on each call. The caller owns them and must delete
// both with DeleteObject, or they leak.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
BOOL DestroyIcon(HICON hIcon);
HICON CopyIcon(HICON hIcon);
// A zero width or height means the system icon size with DI_DEFAULTSIZE and the icon's own size
// without it. A non-null brush makes it compose the icon over that brush off-screen and then copy
// the result, which avoids flicker.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);

