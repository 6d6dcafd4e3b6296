// The GDI stand-in's own calls beyond the Windows ones, for the other stand-ins (the window
// manager's surfaces and screen, GDI+ drawing on the same DCs) and the GDI tests. Subsystem code
// uses the Windows calls only (CreateDCW(u"DISPLAY", ...), GetDC(NULL), GetDeviceCaps).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "GdiObject.h"
#include "GdiSurface.h"
#include "WinGdi.h"

// Surface DCs, the screen DC and the screen surface: see GdiSurface.h.
// The DPI every DC reports: ORVANE_DPI, else 96, read once per process.
int GdiDpi();

// Where system colours come from for such brushes: the window manager installs GetSysColor here;
// without it the default colour scheme is used.
void GdiSetSysColorProvider(COLORREF (*provider)(int index));
COLORREF GdiDefaultSysColor(int index);

// The installed family a face name resolves to (for diagnostics and font pickers).
int GdiResolveFontFace(LPCWSTR face, LPWSTR resolved, int cch);

// Every text that ExtTextOutW, TextOutW, DrawTextW and DrawTextExW paint (not measure), handed to
// the sink on the painting thread, for tests that read what the windows show; null stops it.
typedef void (*GDI_TEXT_SINK)(LPCWSTR text, int length);
void GdiSetTextSink(GDI_TEXT_SINK sink);

// ---------------------------------------------------------------------------------------------
// Access for other drawing engines on the same DCs
// ---------------------------------------------------------------------------------------------

// The pixels a DC draws on: row 0 is the top row (pitch < 0 for bottom-up DIBs), 32 bpp BGRA
// premultiplied when bpp is 32 (bpp is 0 for 32-bit DIBs with other bit masks). `origin` is device
// (0,0) in these pixels; `opaque` surfaces keep alpha at 255.
struct GDI_DC_TARGET {
  BYTE* top;
  ptrdiff_t pitch;
  int width;
  int height;
  int bpp;
  BOOL opaque;
  POINT origin;
};
BOOL GdiGetDCTarget(HDC hdc, GDI_DC_TARGET* target);
// The DC's effective clip in target pixels: fills up to max rectangles, returns how many there are.
int GdiGetDCClipRects(HDC hdc, RECT* rects, int max);

// ---------------------------------------------------------------------------------------------
// PNG decoding shared by the image loaders (GDI+ bitmaps, CImage)
// ---------------------------------------------------------------------------------------------

// A PNG as its file holds it: straight-alpha BGRA pixels, top row first. `alpha` when the file has
// an alpha channel or a transparency chunk; `paletteBits` is the palette's depth (1, 2, 4 or 8)
// for a palette file, else 0.
struct GDI_PNG_IMAGE {
  int width = 0;
  int height = 0;
  bool alpha = false;
  int paletteBits = 0;
  std::vector<BYTE> bgra;
};
// False for data that is no PNG, is cut short, or declares more pixels than a decoder may take.
bool GdiDecodePng(const BYTE* data, size_t size, GDI_PNG_IMAGE* out);
