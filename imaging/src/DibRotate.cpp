/*
 * Turns images by quarter turns and flips them into a destination the caller has allocated, and
 * maps sizes and points for the same turns. Both image functions first check depth and dimensions,
 * then clear destinations below 8 bits, because packed pixels are merged in with OR. Flips, copies
 * and half turns go row by row on one thread, while 90 and 270 degrees run in parallel. A stop
 * from the progress callback makes them return false with the destination only partly filled.
 */
#include "DibRotate.h"

#include <omp.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

bool SupportedBits(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
}

// Good for angles from -360 up; -90 becomes 270. Lower values stay negative and match no turn.
int NormaliseAngle(int angle) { return (angle + 360) % 360; }

// Places row i within the slice start .. end and rounds to a whole percent. Row 1 of 4 in the
// slice 0.5 .. 1.0 gives 62.5, so 63.
long Percent(double start, double end, int i, int rows) {
  return std::lround(100.0 * (start + double(i) / rows * (end - start)));
}

// Reports after row i of `rows`; false when the callback asks to stop.
bool ReportRow(DIBProgressCallback progress, void* data, double start, double end, int i, int rows) {
  if (!progress) return true;
  // Calls back only when the whole percent grows, so 1000 rows over 0 .. 1 cause at most 100
  // calls. Stopping is possible only at those calls.
  long next = Percent(start, end, i + 1, rows);
  if (next > Percent(start, end, i, rows)) return progress(data, int(next), 100) != 0;
  return true;
}

// The leftmost pixel sits in the high bits. At 1 bit, x = 10 reads byte 1 shifted by 5; at 4 bits,
// x = 3 reads the low half of byte 1.
inline int GetIndex(const BYTE* row, int x, int bits) {
  if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
}

// Can only set bits, never clear them, so the target pixel must be 0 beforehand.
inline void OrIndex(BYTE* row, int x, int bits, int v) {
  if (bits == 1)
    row[x >> 3] |= BYTE(v << (7 - (x & 7)));
  else
    row[x >> 1] |= BYTE((x & 1) ? v : v << 4);
}

// The rows must not overlap, and below 8 bits d must be zeroed. Wider pixels move as whole units,
// which keeps their channel order.
void MirrorRow(const BYTE* s, BYTE* d, int width, int bits) {
  if (bits < 8) {
    for (int k = 0; k < width; ++k) OrIndex(d, width - 1 - k, bits, GetIndex(s, k, bits));
    return;
  }
  const int n = bits / 8;
  for (int k = 0; k < width; ++k) std::memcpy(d + size_t(width - 1 - k) * n, s + size_t(k) * n, size_t(n));
}

void ZeroImage(const CDIBHandle& image) {
  const size_t bytes = size_t(image->GetStride());
  for (int y = 0; y < image->GetHeight(); ++y) std::memset(image->GetScanLine(y), 0, bytes);
}

}  // namespace

SIZE GetRotatedSize(SIZE size, int angle) {
  int a = NormaliseAngle(angle);
  if (a == 90 || a == 270) return SIZE{size.cy, size.cx};
  return size;
}

// Works in place on pixel indices, with size being the size before the turn. For 100 x 50 and 90
// degrees, (0, 0) becomes (49, 0) and (99, 49) becomes (0, 99).
void RotatePoints(SIZE size, int angle, POINT* points, int count) {
  int a = NormaliseAngle(angle);
  for (int i = 0; i < count; ++i) {
    POINT p = points[i];
    if (a == 90)
      points[i] = POINT{size.cy - 1 - p.y, p.x};
    else if (a == 180)
      points[i] = POINT{size.cx - 1 - p.x, size.cy - 1 - p.y};
    else if (a == 270)
      points[i] = POINT{p.y, size.cx - 1 - p.x};
  }
}

bool FlipDIBInto(const CDIBHandle& source, const CDIBHandle& destination, BOOL mirror, BOOL flip,
                 DIBProgressCallback progress, void* data, double start, double end) {
  if (source.IsNull() || destination.IsNull()) return false;
  const int bits = source->GetBitCount();
  const int w = source->GetWidth(), h = source->GetHeight();
  if (!SupportedBits(bits) || destination->GetBitCount() != bits || destination->GetWidth() != w ||
      destination->GetHeight() != h)
    return false;
  if (bits < 8) ZeroImage(destination);
  // Unmirrored rows are copied with their padding, so destination rows must be at least this long.
  // Source and destination must be separate images, as rows are written while others are still to
  // be read.
  const size_t stride = size_t(source->GetStride());
  for (int j = 0; j < h; ++j) {
    const BYTE* s = source->GetScanLine(flip ? h - 1 - j : j);
    BYTE* d = destination->GetScanLine(j);
    if (mirror)
      MirrorRow(s, d, w, bits);
    else
      std::memcpy(d, s, stride);
    if (!ReportRow(progress, data, start, end, j, h)) return false;
  }
  return true;
}

bool RotateDIBInto(const CDIBHandle& source, const CDIBHandle& destination, int angle, DIBProgressCallback progress,
                   void* data, double start, double end) {
  if (source.IsNull() || destination.IsNull()) return false;
  const int bits = source->GetBitCount();
  const int a = NormaliseAngle(angle);
  if (!SupportedBits(bits) || (a != 0 && a != 90 && a != 180 && a != 270)) return false;
  const int w = source->GetWidth(), h = source->GetHeight();
  SIZE want = GetRotatedSize(SIZE{w, h}, a);
  if (destination->GetBitCount() != bits || destination->GetWidth() != want.cx || destination->GetHeight() != want.cy)
    return false;
  if (bits < 8) ZeroImage(destination);
  const int n = bits / 8;

  if (a == 0 || a == 180) {
    const size_t stride = size_t(source->GetStride());
    for (int r = 0; r < h; ++r) {
      const BYTE* s = source->GetScanLine(r);
      if (a == 0)
        std::memcpy(destination->GetScanLine(r), s, stride);
      else
        MirrorRow(s, destination->GetScanLine(h - 1 - r), w, bits);
      if (!ReportRow(progress, data, start, end, r, h)) return false;
    }
    return true;
  }

  // For a quarter turn dw equals h and dh equals w.
  const int dw = want.cx, dh = want.cy;
  // An OpenMP loop cannot be left early, so a stop sets this flag and the remaining iterations
  // skip their work.
  std::atomic<bool> go{true};
  if (bits < 8) {
    // Neighbouring destination columns share bytes here, so each thread owns whole
    // destination rows and gathers their pixels instead.
#pragma omp parallel for schedule(static)
    for (int R = 0; R < dh; ++R) {
      if (!go.load(std::memory_order_relaxed)) continue;
      BYTE* d = destination->GetScanLine(R);
      const int j = a == 90 ? dh - 1 - R : R;  // source pixel column
      for (int c = 0; c < dw; ++c) {
        const int i = a == 90 ? c : dw - 1 - c;  // source row
        OrIndex(d, c, bits, GetIndex(source->GetScanLine(i), j, bits));
      }
      // Thread 0 is the calling thread, so the callback runs only there. The static schedule gives
      // it one ascending block of rows, so the percentages rise.
      if (omp_get_thread_num() == 0 && !ReportRow(progress, data, start, end, R, dh)) go = false;
    }
    return go;
  }
#pragma omp parallel for schedule(static)
  for (int i = 0; i < h; ++i) {
    if (!go.load(std::memory_order_relaxed)) continue;
    const BYTE* s = source->GetScanLine(i);
    for (int j = 0; j < w; ++j) {
      // Every pixel has bytes of its own here, so threads can split the source rows and write into
      // the same destination row without clashing.
      BYTE* d = a == 90 ? destination->GetScanLine(dh - 1 - j) + size_t(i) * n
                        : destination->GetScanLine(j) + size_t(dw - 1 - i) * n;
      std::memcpy(d, s + size_t(j) * n, size_t(n));
    }
    if (omp_get_thread_num() == 0 && !ReportRow(progress, data, start, end, i, h)) go = false;
  }
  return go;
}
