// Shared internals of the GDI+ stand-in.
#pragma once

#include <cairo.h>

#include <vector>

#include "GdiExtras.h"
#include "gdiplus.h"

namespace Gdiplus {

// An image's pixels: a premultiplied ARGB32 cairo surface, possibly over caller memory.
struct GpSurface {
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat32bppARGB;
  REAL dpiX = 96, dpiY = 96;
  // Caller memory in a format cairo cannot draw on directly: mirrored after every change.
  BYTE* external = nullptr;
  INT externalStride = 0;
  // What a file held, kept until the first change: its straight-alpha BGRA pixels (rows of
  // width * 4 bytes; empty when the file had no alpha), and an indexed format for palette files.
  std::vector<BYTE> straight;
  PixelFormat fileFormat = 0;

  ~GpSurface();
  BYTE* Data() const { return cairo_image_surface_get_data(surface); }
  int Stride() const { return cairo_image_surface_get_stride(surface); }
  void Changed();  // after drawing: flush, keep opaque formats opaque, mirror to caller memory
};

// A new surface of w x h, cleared to transparent black; null when too large.
GpSurface* GpNewSurface(int width, int height, PixelFormat format);
// Converts one row between a pixel format and premultiplied BGRA.
void GpRowToPremultiplied(const BYTE* src, PixelFormat format, BYTE* dst, int count);
void GpRowFromPremultiplied(const BYTE* src, PixelFormat format, BYTE* dst, int count);
bool GpFormatSupported(PixelFormat format);
INT GpStride(PixelFormat format, int width);

// Decoders: fill a new surface from a file; return a status.
Status GpLoadImageFile(const WCHAR* filename, GpSurface** out);

// Traces refusals and unsupported requests to standard error when ORVANE_TRACE is set.
void GpTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The 2x3 matrix as a cairo matrix.
constexpr double kPi = 3.14159265358979323846;

inline cairo_matrix_t GpCairoMatrix(const Matrix& m) {
  const double* e = m.Elements();
  cairo_matrix_t c;
  cairo_matrix_init(&c, e[0], e[1], e[2], e[3], e[4], e[5]);
  return c;
}

// Appends a path to a cairo context (in the context's current coordinates).
void GpAppendPath(cairo_t* cr, const GraphicsPath& path);

}  // namespace Gdiplus
