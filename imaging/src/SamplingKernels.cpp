/*
 * Computes single output pixels from a source picture at fractional positions, by bilinear or
 * bicubic interpolation. The public functions fix the pixel layout, the order of the background
 * colour and the value range, then hand over to shared helpers: Quarter and Bilinear for bilinear,
 * SingleBicubic when the channels share one position, and PerChannelBicubic when red, green and
 * blue have their own. Both bicubic helpers use BicubicChannel for taps outside the picture, which
 * are either replaced by edge pixels or read as the background. No state is kept between calls.
 */
#include "SamplingKernels.h"

#include <algorithm>
#include <cmath>

// Cubic convolution weight for a distance t, which must not be negative; callers pass absolute
// values. It is 1 at 0 and 0 at 1 and 2, so a position exactly on a pixel returns that pixel.
// Halfway between pixels the four weights are -0.125, 0.625, 0.625, -0.125, which add up to 1.
float CubicWeight(float t) {
  if (t >= 2.0f) return 0.0f;
  if (t >= 1.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
  return 1.0f - 2.0f * t * t + t * t * t;
}

namespace {

inline int RoundMode(double v) { return int(std::nearbyint(v)); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Integer quarter-pixel bilinear of n bytes per pixel from rows a (Y) and b (lower).
inline void Quarter(const BYTE* a, const BYTE* b, int X, int X2, int qx, int qy, int n, BYTE* out) {
  // The four weights add up to 16, hence the shift by 4. With qx = 1 and qy = 2 they are 6, 2, 6
  // and 2.
  const int w00 = (4 - qx) * (4 - qy), w10 = qx * (4 - qy), w01 = (4 - qx) * qy, w11 = qx * qy;
  for (int c = 0; c < n; ++c)
    out[c] = BYTE((w00 * a[X * n + c] + w10 * a[X2 * n + c] + w01 * b[X * n + c] + w11 * b[X2 * n + c]) >> 4);
}

// Cuts the fractions down to quarters, so x = 3.8 counts as 3.75. At the last column or row the
// neighbour is the pixel itself. The position must lie inside the picture, since X and Y are not
// clamped.
void QuarterAt(const BYTE* first, int stride, int width, int height, double x, double y, int n, BYTE* out) {
  const int X = int(x), Y = int(y);
  const int qx = int((x - X) * 4), qy = int((y - Y) * 4);
  const int X2 = X < width - 1 ? X + 1 : X;
  const BYTE* a = first + ptrdiff_t(Y) * stride;
  const BYTE* b = Y < height - 1 ? a + stride : a;
  Quarter(a, b, X, X2, qx, qy, n, out);
}

template <class T>
void Bilinear(const T* a, const T* b, int X, int X2, double fx, double fy, int n, T* out) {
  // The result is cut off, not rounded, when it is converted to int.
  for (int c = 0; c < n; ++c) {
    double top = a[X * n + c] * (1 - fx) + a[X2 * n + c] * fx;
    double bottom = b[X * n + c] * (1 - fx) + b[X2 * n + c] * fx;
    out[c] = T(int(top * (1 - fy) + bottom * fy));
  }
}

// Per-channel bilinear of channel `c` with its own position.
template <class T>
T BilinearChannel(const T* const* rows, int width, int height, double xc, double yc, int n, int c) {
  const int X = RoundMode(xc), Y = RoundMode(yc);
  const double fx = xc - X, fy = yc - Y;
  const int X2 = X + 1 < width ? X + 1 : X, Y2 = Y + 1 < height ? Y + 1 : Y;
  const T* a = rows[Y];
  const T* b = rows[Y2];
  double v = (a[X * n + c] * (1 - fx) + a[X2 * n + c] * fx) * (1 - fy) + (b[X * n + c] * (1 - fx) + b[X2 * n + c] * fx) * fy;
  return T(RoundMode(float(v)));
}

// Position of one channel of a bicubic footprint.
struct Footprint {
  double x, y;
  int X, Y;
};

// The bicubic sum for channel `c` of pixels of n channels. `rowOf(k)` gives the row pointer of
// tap row k (null when outside in background mode); rowOut/colOut mark outside taps.
template <class T, class RowOf>
double BicubicChannel(const Footprint& f, int width, int height, bool fast, bool bgMode, const bool* rowOut,
                      const bool* colOut, RowOf rowOf, int n, int c, double bg) {
  float wx[4];
  int col[4];
  for (int j = 0; j < 4; ++j) {
    int cc = f.X - 1 + j;
    // In clamp mode an outside column is replaced by the centre column and takes that one's weight
    // too. At x = 0.25 the missing column -1 makes column 0 count twice with 0.890625, which the
    // division at the end evens out.
    if (colOut[j] && !bgMode) {
      wx[j] = CubicWeight(float(std::fabs(f.x - f.X)));
      col[j] = Clamp(f.X, 0, width - 1);
    } else {
      wx[j] = CubicWeight(float(std::fabs(f.x - cc)));
      col[j] = cc;
    }
  }
  double sum = 0.0, weights = 0.0;
  for (int k = 0; k < 4; ++k) {
    int r = f.Y - 1 + k;
    // Outside rows, by contrast, are weighted by the distance to the edge row that replaces them.
    int chosen = (rowOut[k] && !bgMode) ? Clamp(r, 0, height - 1) : r;
    float wy = CubicWeight(float(std::fabs(f.y - chosen)));
    const T* row = rowOf(k);
    for (int j = 0; j < 4; ++j) {
      double w = double(wy) * double(wx[j]);
      // In background mode the test comes before the read, so neither the row pointer nor the
      // column of an outside tap is used.
      double v = (bgMode && (rowOut[k] || colOut[j])) ? bg : double(row[col[j] * n + c]);
      sum += w * v;
      weights += w;
    }
  }
  // Replaced taps change the total weight, so the sum is normalised. The test for 0 avoids a
  // division by zero, and fast callers skip the division because no tap was replaced.
  if (fast || weights == 0.0) return sum;
  return sum / weights;
}

// True when the taps X - 1 to X + 2 lie inside, with a column and a row to spare. A width of 10
// allows X from 1 to 5; a width or height of 5 or less never qualifies.
inline bool Interior(int X, int Y, int width, int height) { return X > 0 && X < width - 4 && Y > 0 && Y < height - 4; }

// Bicubic pixel with one position for its n channels. rowPtrs[k] is the row for tap Y - 1 + k; in
// clamp mode each pointer must be readable, even for a tap outside the picture. Without a bg array
// the background counts as 0.
template <class T>
void SingleBicubic(const T* const rowPtrs[4], int width, int height, double x, double y, bool bgMode, const double* bg,
                   int n, double maxv, T* out) {
  Footprint f{x, y, int(x), int(y)};
  bool rowOut[4], colOut[4];
  for (int k = 0; k < 4; ++k) {
    int r = f.Y - 1 + k;
    rowOut[k] = r < 0 || r >= height;
    int c = f.X - 1 + k;
    colOut[k] = c < 0 || c >= width;
  }
  const bool fast = Interior(f.X, f.Y, width, height);
  if (fast) {
    // Inside the picture every channel has the same taps: weigh once, sum in the same order.
    float wx[4], wy[4];
    for (int j = 0; j < 4; ++j) wx[j] = CubicWeight(float(std::fabs(f.x - (f.X - 1 + j))));
    for (int k = 0; k < 4; ++k) wy[k] = CubicWeight(float(std::fabs(f.y - (f.Y - 1 + k))));
    for (int c = 0; c < n; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        const T* row = rowPtrs[k] + size_t(f.X - 1) * n + c;
        for (int j = 0; j < 4; ++j) sum += double(wy[k]) * double(wx[j]) * double(row[j * n]);
      }
      // The negative weights can push the sum below 0 or above maxv next to sharp edges, so it is
      // clamped before the conversion.
      out[c] = T(std::clamp(double(RoundMode(sum)), 0.0, maxv));
    }
    return;
  }
  auto rowOf = [&](int k) { return rowPtrs[k]; };
  for (int c = 0; c < n; ++c) {
    // fast is false here, so BicubicChannel divides by the total weight.
    double v = BicubicChannel<T>(f, width, height, fast, bgMode, rowOut, colOut, rowOf, n, c, bg ? bg[c] : 0.0);
    out[c] = T(std::clamp(double(RoundMode(v)), 0.0, maxv));
  }
}

// Row pointers of the 8- and 24-bit kernels: the row clamped in clamp mode, any row (unused) in background mode.
void StrideRows(const BYTE* first, int stride, int height, int Y, const BYTE* rows[4]) {
  for (int k = 0; k < 4; ++k) rows[k] = first + ptrdiff_t(Clamp(Y - 1 + k, 0, height - 1)) * stride;
}

template <class T, class RowAt>
void PerChannelBicubic(RowAt rowAt, int width, int height, const double* xs, const double* ys,
                       const int* channelOf, int n, bool bgMode, const double* bgOfChannel, double maxv, T* out) {
  // xs/ys: green, red, blue positions; channelOf: the pixel channel of each.
  Footprint f[3];
  for (int i = 0; i < 3; ++i) f[i] = Footprint{xs[i], ys[i], RoundMode(xs[i]), RoundMode(ys[i])};
  bool fast = true;
  for (int i = 0; i < 3; ++i) fast = fast && Interior(f[i].X, f[i].Y, width, height);
  bool rowOut[4] = {false, false, false, false}, colOut[4] = {false, false, false, false};
  if (!fast)
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 3; ++i) {
        // One set of flags serves the three positions: a tap that leaves the picture for one
        // channel counts as outside for the others too.
        int r = f[i].Y - 1 + k, c = f[i].X - 1 + k;
        rowOut[k] = rowOut[k] || r < 0 || r >= height;
        colOut[k] = colOut[k] || c < 0 || c >= width;
      }
  // out is written through ch, so the green, red, blue order of the positions doesn't affect the
  // pixel layout.
  for (int i = 0; i < 3 + (n == 4 ? 1 : 0); ++i) {
    const Footprint& fp = f[i == 3 ? 0 : i];  // alpha follows green
    int ch = i == 3 ? 3 : channelOf[i];
    // The clamp means that rowAt is asked for existing rows alone, in background mode as well.
    auto rowOf = [&](int k) { return rowAt(Clamp(fp.Y - 1 + k, 0, height - 1)); };
    double v = BicubicChannel<T>(fp, width, height, fast, bgMode, rowOut, colOut, rowOf, n, ch, bgOfChannel[ch]);
    out[ch] = T(std::clamp(double(RoundMode(v)), 0.0, maxv));
  }
}

}  // namespace

void SampleBilinearQuarter8(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out) {
  QuarterAt(first, stride, width, height, x, y, 1, out);
}

void SampleBilinearQuarter24(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out) {
  QuarterAt(first, stride, width, height, x, y, 3, out);
}

// For callers that already have the row pointer: row must be row int(y). qy4 is four times the
// vertical quarter, 0, 4, 8 or 12, and y serves just to tell whether there is a lower row.
void SampleBilinearQuarter24Row(const BYTE* row, int stride, int width, int height, double x, double y, int qy4,
                                BYTE* out) {
  const int X = int(x), Y = int(y);
  const int qx = int((x - X) * 4);
  const int X2 = X < width - 1 ? X + 1 : X;
  const BYTE* b = Y < height - 1 ? row + stride : row;
  Quarter(row, b, X, X2, qx, qy4 / 4, 3, out);
}

// Full-precision counterpart of the quarter version, with fractions kept as doubles. X and Y
// themselves are not clamped, so the position must be inside.
void SampleBilinear24(const BYTE* first, int stride, int width, int height, double x, double y, BYTE* out) {
  const int X = int(x), Y = int(y);
  const int X2 = X + 1 >= 0 && X + 1 < width ? X + 1 : X;
  const int Y2 = Y + 1 >= 0 && Y + 1 < height ? Y + 1 : Y;
  Bilinear(first + ptrdiff_t(Y) * stride, first + ptrdiff_t(Y2) * stride, X, X2, x - X, y - Y, 3, out);
}

// row and row2 are used as given, so the caller must pass a readable second row at the bottom edge
// as well. Y is the number of row and gives the vertical fraction y - Y.
void SampleBilinear32(const BYTE* row, const BYTE* row2, int width, double x, double y, int Y, BYTE* out) {
  const int X = int(x);
  const int X2 = X + 1 >= 0 && X + 1 < width ? X + 1 : X;
  Bilinear(row, row2, X, X2, x - X, y - Y, 4, out);
}

void SampleBilinear64(const WORD* row, const WORD* row2, int width, double x, double y, int Y, WORD* out) {
  const int X = int(x);
  const int X2 = X + 1 >= 0 && X + 1 < width ? X + 1 : X;
  Bilinear(row, row2, X, X2, x - X, y - Y, 4, out);
}

// Positions come in the order red, blue, green, and rows is indexed by absolute row number.
void SampleBilinearPerChannel24(const BYTE* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, BYTE* out) {
  out[2] = BilinearChannel(rows, width, height, xr, yr, 3, 2);
  out[1] = BilinearChannel(rows, width, height, xg, yg, 3, 1);
  out[0] = BilinearChannel(rows, width, height, xb, yb, 3, 0);
}

// Alpha is sampled at the green position.
void SampleBilinearPerChannel32(const BYTE* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, BYTE* out) {
  out[2] = BilinearChannel(rows, width, height, xr, yr, 4, 2);
  out[1] = BilinearChannel(rows, width, height, xg, yg, 4, 1);
  out[0] = BilinearChannel(rows, width, height, xb, yb, 4, 0);
  out[3] = BilinearChannel(rows, width, height, xg, yg, 4, 3);
}

// In the 64-bit layout red is channel 0 and blue channel 2, the reverse of the 8-bit formats.
void SampleBilinearPerChannel64(const WORD* const* rows, int width, int height, double xr, double yr, double xb,
                                double yb, double xg, double yg, WORD* out) {
  out[0] = BilinearChannel(rows, width, height, xr, yr, 4, 0);
  out[1] = BilinearChannel(rows, width, height, xg, yg, 4, 1);
  out[2] = BilinearChannel(rows, width, height, xb, yb, 4, 2);
  out[3] = BilinearChannel(rows, width, height, xg, yg, 4, 3);
}

void SampleBicubic8(const BYTE* first, int stride, int width, int height, double x, double y, BOOL background,
                    BYTE backgroundValue, BYTE* out) {
  const BYTE* rows[4];
  StrideRows(first, stride, height, int(y), rows);
  double bg = backgroundValue;
  SingleBicubic<BYTE>(rows, width, height, x, y, background != 0, &bg, 1, 255.0, out);
}

void SampleBicubic24(const BYTE* first, int stride, int width, int height, double x, double y, BOOL background,
                     DWORD colour, BYTE* out) {
  const BYTE* rows[4];
  StrideRows(first, stride, height, int(y), rows);
  // colour has red in its lowest byte while the pixel starts with blue, so the bytes are taken in
  // reverse.
  double bg[3] = {double((colour >> 16) & 255), double((colour >> 8) & 255), double(colour & 255)};
  SingleBicubic<BYTE>(rows, width, height, x, y, background != 0, bg, 3, 255.0, out);
}

// Returns 1 when out was written and 0 when the pixel was skipped. rows are the four tap rows
// around Y, not a table of the whole picture.
int SampleBicubic32(const BYTE* const rows[4], int width, int height, double x, double y, int Y, BOOL background,
                    DWORD pixel, BOOL skipTransparent, BYTE* out) {
  const int X = int(x);
  // A single tap with alpha 0 among the 16 leaves out untouched. Near the edges the test is left
  // out, since some taps have no pixel there.
  if (skipTransparent && Interior(X, Y, width, height))
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        if (rows[k][(X - 1 + j) * 4 + 3] == 0) return 0;
  // Unlike the colour of SampleBicubic24, this word is in channel order, with the lowest byte for
  // channel 0 and alpha on top.
  double bg[4] = {double(pixel & 255), double((pixel >> 8) & 255), double((pixel >> 16) & 255), double(pixel >> 24)};
  // Puts the fraction of y onto the row number given, so y = 7.25 with Y = 3 is weighted as 3.25
  // and the edge tests use Y.
  SingleBicubic<BYTE>(rows, width, height, x, double(Y) + (y - int(y)), background != 0, bg, 4, 255.0, out);
  return 1;
}

int SampleBicubic64(const WORD* const rows[4], int width, int height, double x, double y, int Y, BOOL background,
                    UINT64 pixel, BOOL skipTransparent, WORD* out) {
  const int X = int(x);
  if (skipTransparent && Interior(X, Y, width, height))
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        if (rows[k][(X - 1 + j) * 4 + 3] == 0) return 0;
  double bg[4];
  // The background holds 16 bits per channel, channel 0 lowest.
  for (int c = 0; c < 4; ++c) bg[c] = double((pixel >> (16 * c)) & 0xFFFF);
  SingleBicubic<WORD>(rows, width, height, x, double(Y) + (y - int(y)), background != 0, bg, 4, 65535.0, out);
  return 1;
}

// Positions come as green, red, blue here, while the bilinear functions take red, blue, green;
// mixing them up compiles without a warning.
void SampleBicubicPerChannel24(const BYTE* first, int stride, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD colour, BYTE* out) {
  const double xs[3] = {xg, xr, xb}, ys[3] = {yg, yr, yb};
  const int channelOf[3] = {1, 2, 0};
  const double bg[3] = {double((colour >> 16) & 255), double((colour >> 8) & 255), double(colour & 255)};
  auto rowAt = [&](int r) { return first + ptrdiff_t(r) * stride; };
  PerChannelBicubic<BYTE>(rowAt, width, height, xs, ys, channelOf, 3, background != 0, bg, 255.0, out);
}

void SampleBicubicPerChannel32(const BYTE* const* rows, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD colour, BYTE* out) {
  const double xs[3] = {xg, xr, xb}, ys[3] = {yg, yr, yb};
  const int channelOf[3] = {1, 2, 0};
  // Outside taps carry an opaque alpha: the background word has none of its own.
  const double bg[4] = {double((colour >> 16) & 255), double((colour >> 8) & 255), double(colour & 255), 255.0};
  // rows must cover the whole picture, as it is indexed by row number and not by tap.
  auto rowAt = [&](int r) { return rows[r]; };
  PerChannelBicubic<BYTE>(rowAt, width, height, xs, ys, channelOf, 4, background != 0, bg, 255.0, out);
}

void SampleBicubicPerChannel64(const WORD* const* rows, int width, int height, double xg, double yg, double xr,
                               double yr, double xb, double yb, BOOL background, DWORD colour, WORD* out) {
  const double xs[3] = {xg, xr, xb}, ys[3] = {yg, yr, yb};
  const int channelOf[3] = {1, 0, 2};
  // The 8-bit colour is scaled by 256, so 255 becomes 65280, and red goes to channel 0. Alpha is
  // set to the full 65535.
  const double bg[4] = {double(colour & 255) * 256, double((colour >> 8) & 255) * 256,
                        double((colour >> 16) & 255) * 256, 65535.0};
  auto rowAt = [&](int r) { return rows[r]; };
  PerChannelBicubic<WORD>(rowAt, width, height, xs, ys, channelOf, 4, background != 0, bg, 65535.0, out);
}
