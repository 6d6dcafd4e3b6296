#include "PhotoEffectShaderKernels.h"

#include <D2DShaderKernel.h>
#include <D2DSoftware.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PhotoEffectFastKernels.h"
#include "PhotoEffectRows.h"

#include "PhotoEffectKernels.h"
#include "PhotoEffectKernelsCore.h"
#include "PhotoEffectLooks.h"

namespace {

// Straight RGB of a premultiplied B, G, R, A texel.
inline void ShaderStraightRGB(const float* bgra, float* rgb) {
  const float a = bgra[3];
  if (a <= 0.0f) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  const float k = a >= 1.0f ? 1.0f : 1.0f / a;
  rgb[0] = photo_core::Clamp01(bgra[2] * k);
  rgb[1] = photo_core::Clamp01(bgra[1] * k);
  rgb[2] = photo_core::Clamp01(bgra[0] * k);
}

// Writes a straight RGB result with the source pixel's alpha.
inline void ShaderStore(const float* rgb, float alpha, float* bgra) {
  bgra[0] = rgb[2] * alpha;
  bgra[1] = rgb[1] * alpha;
  bgra[2] = rgb[0] * alpha;
  bgra[3] = alpha;
}

// Input `index` of the row with edges clamped to the input's extent, as the graphs' hard borders
// give the shaders their neighbours.
struct ShaderClampedInput {
  const OrvaneShaderRow& row;
  UINT32 index;
  D2D1_RECT_L bounds;
  ShaderClampedInput(const OrvaneShaderRow& r, UINT32 i) : row(r), index(i), bounds(r.InputBounds(i)) {}
  void operator()(int x, int y, float* rgb) const {
    if (bounds.right > bounds.left && bounds.bottom > bounds.top) {
      x = x < bounds.left ? bounds.left : (x >= bounds.right ? bounds.right - 1 : x);
      y = y < bounds.top ? bounds.top : (y >= bounds.bottom ? bounds.bottom - 1 : y);
    }
    ShaderStraightRGB(row.Input(index, x, y), rgb);
  }
};

float ShaderConstant(const OrvaneShaderRow& row, int slot) {
  float v;
  memcpy(&v, row.constants + 4 * slot, 4);
  return v;
}

void ShadeAddSolidColor(const OrvaneShaderRow& row) {
  float colour[4];
  memcpy(colour, row.constants, sizeof(colour));
  for (int i = 0; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    float rgb[3], out[3];
    ShaderStraightRGB(s, rgb);
    ShadeAddSolidColorPixel(rgb, colour, out);
    ShaderStore(out, s[3], row.out + 4 * i);
  }
}

// The look's texture (slot 1, 8 x 8 tiles of 64 levels) at a colour: bilinear within the two
// nearest blue tiles through the texture's filter, then linear between them.
void ShadePhotoEffect(const OrvaneShaderRow& row) {
  const float top = kPhotoEffectLUTTile - 1;
  const float size = kPhotoEffectLUTSize;
  for (int i = 0; i < row.count; ++i) {
    const float* s = row.in + 4 * i;
    float rgb[3];
    ShaderStraightRGB(s, rgb);
    const float r = rgb[0] * top, g = rgb[1] * top, b = rgb[2] * top;
    const int b0 = static_cast<int>(b), b1 = b0 < top ? b0 + 1 : b0;
    const float tb = b - b0;
    float plane[2][4];
    for (int k = 0; k < 2; ++k) {
      const int tile = k ? b1 : b0;
      const float x = (tile % kPhotoEffectLUTTilesPerRow) * kPhotoEffectLUTTile + r + 0.5f;
      const float y = (tile / kPhotoEffectLUTTilesPerRow) * kPhotoEffectLUTTile + g + 0.5f;
      row.SampleLinear(1, x / size, y / size, plane[k]);
    }
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = photo_core::Clamp01(plane[0][c] + tb * (plane[1][c] - plane[0][c]));
    ShaderStore(out, s[3], row.out + 4 * i);
  }
}

// LCE: the local base (the smoothed luminance) through the tone curve (slot 2, 256 x 16, row =
// the base), the detail around it kept and raised by the amounts. The curve texture carries the
// amounts: row 0 near black is x + 4 Brightening (x - x^2), row 15 near white x + 3 Darkening
// (x^2 - x), neither limited there.
void ShadeLCE(const OrvaneShaderRow& row) {
  auto texel = [&](int column, int curveRow) {
    float t[4];
    row.SamplePoint(2, (column + 0.5f) / 256.0f, (curveRow + 0.5f) / 16.0f, t);
    return t[0];
  };
  const float dark = 1.0f / 255.0f, light = 254.0f / 255.0f, spread = dark - dark * dark;
  const float brightening = photo_core::Clamp01((texel(1, 0) - dark) / (4.0f * spread));
  const float darkening = photo_core::Clamp01((light - texel(254, 15)) / (3.0f * spread));
  for (int i = 0; i < row.count; ++i) {
    const int x = row.x + i;
    const float* s = row.in + 4 * i;
    float rgb[3], smooth[3];
    ShaderStraightRGB(s, rgb);
    ShaderStraightRGB(row.Input(1, x, row.y), smooth);
    const float luma = PhotoLuma(rgb), base = photo_core::Clamp01(PhotoLuma(smooth));
    float t[4];
    row.SampleLinear(2, (base * 255.0f + 0.5f) / 256.0f, (base * 15.0f + 0.5f) / 16.0f, t);
    const float detail = (luma - base) * (1.0f + brightening + darkening);
    const float shift = t[0] + detail - luma;
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = photo_core::Clamp01(rgb[c] + shift);
    ShaderStore(out, s[3], row.out + 4 * i);
  }
}

// The blurred input is read at three rows, `r` apart: those rows are converted once per row of
// output, over the columns its pixels reach.
template <bool Luminance>
void ShadeHybridSmooth(const OrvaneShaderRow& row) {
  const float radius = ShaderConstant(row, 0);
  const int r = static_cast<int>(std::lround(radius >= 1.0f ? radius : 1.0f));
  const ShaderClampedInput blurredInput(row, 1);
  const int first = row.x - r, span = row.count + 2 * r;
  static thread_local std::vector<float> blurredRows;
  blurredRows.resize(static_cast<size_t>(3) * span * 3);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < span; ++i)
      blurredInput(first + i, row.y + (k - 1) * r, &blurredRows[(static_cast<size_t>(k) * span + i) * 3]);
  const float* pixel = nullptr;
  auto image = [&](int, int, float* c) { ShaderStraightRGB(pixel, c); };
  auto blurred = [&](int x, int y, float* c) {
    const int k = y < row.y ? 0 : (y > row.y ? 2 : 1);
    const float* q = &blurredRows[(static_cast<size_t>(k) * span + (x - first)) * 3];
    c[0] = q[0], c[1] = q[1], c[2] = q[2];
  };
  for (int i = 0; i < row.count; ++i) {
    pixel = row.in + 4 * i;
    float out[3];
    photo_core::HybridSmoothAt(image, blurred, radius, Luminance, row.x + i, row.y, out);
    ShaderStore(out, row.in[4 * i + 3], row.out + 4 * i);
  }
}

// Non-local means over a whole row at once: the same sums as NLMFromWindow, but the 7 rows the
// row reads are converted once and each of the 25 patch offsets sums its 3 x 3 differences from
// column sums shared by neighbouring pixels.
void ShadeDenoiseNLM(const OrvaneShaderRow& row) {
  float constants[4];
  memcpy(constants, row.constants, sizeof(constants));
  const float factorA = constants[0], factorB = constants[1];
  const float lumaWeight = constants[2] * 10.0f * factorA, colorWeight = constants[3] * 10.0f * factorA;
  const ShaderClampedInput level(row, 0);
  const int n = row.count, stride = n + 6;
  struct Buffers {
    std::vector<float> y, cb, cr, colY, colC, sumY, totalY, sumCb, sumCr, totalC;
  };
  static thread_local Buffers buffers;
  Buffers& b = buffers;
  b.y.resize(7 * static_cast<size_t>(stride));
  b.cb.resize(b.y.size());
  b.cr.resize(b.y.size());
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < stride; ++i) {
      float c[3];
      level(row.x + i - 3, row.y + j - 3, c);
      const size_t k = static_cast<size_t>(j) * stride + i;
      b.y[k] = PhotoLuma(c);
      photo_core::Chroma(c, b.y[k], b.cb[k], b.cr[k]);
    }
  b.colY.resize(static_cast<size_t>(n) + 2);
  b.colC.resize(static_cast<size_t>(n) + 2);
  b.sumY.assign(n, 0.0f);
  b.totalY.assign(n, 0.0f);
  b.sumCb.assign(n, 0.0f);
  b.sumCr.assign(n, 0.0f);
  b.totalC.assign(n, 0.0f);
  auto at = [&](const std::vector<float>& plane, int r, int c) { return plane[static_cast<size_t>(r + 3) * stride + c + 3]; };
  for (int sy = -2; sy <= 2; ++sy)
    for (int sx = -2; sx <= 2; ++sx) {
      // Column sums of the patch differences for columns -1 .. n.
      for (int c = -1; c <= n; ++c) {
        float dY = 0, dC = 0;
        for (int py = -1; py <= 1; ++py) {
          const float d = at(b.y, py, c) - at(b.y, py + sy, c + sx);
          const float db = at(b.cb, py, c) - at(b.cb, py + sy, c + sx), dr = at(b.cr, py, c) - at(b.cr, py + sy, c + sx);
          dY += d * d;
          dC += db * db + dr * dr;
        }
        b.colY[static_cast<size_t>(c + 1)] = dY;
        b.colC[static_cast<size_t>(c + 1)] = dC;
      }
      for (int x = 0; x < n; ++x) {
        const float dY = (b.colY[x] + b.colY[x + 1] + b.colY[x + 2]) / 9.0f;
        const float dC = (b.colC[x] + b.colC[x + 1] + b.colC[x + 2]) / 18.0f;
        const float wY = std::exp(-dY * lumaWeight), wC = std::exp(-dC * colorWeight);
        b.sumY[x] += wY * at(b.y, sy, x + sx);
        b.totalY[x] += wY;
        b.sumCb[x] += wC * at(b.cb, sy, x + sx);
        b.sumCr[x] += wC * at(b.cr, sy, x + sx);
        b.totalC[x] += wC;
      }
    }
  for (int x = 0; x < n; ++x) {
    const float yp = at(b.y, 0, x), cbp = at(b.cb, 0, x), crp = at(b.cr, 0, x);
    const float yd = yp + factorB * (b.sumY[x] / b.totalY[x] - yp);
    const float cbd = cbp + factorB * (b.sumCb[x] / b.totalC[x] - cbp), crd = crp + factorB * (b.sumCr[x] / b.totalC[x] - crp);
    float out[3];
    photo_core::FromYCbCr(yd, cbd, crd, out);
    ShaderStore(out, row.in[4 * x + 3], row.out + 4 * x);
  }
}

void ShadeDenoiseSWA(const OrvaneShaderRow& row) {
  float constants[6];
  memcpy(constants, row.constants, sizeof(constants));
  const ShaderClampedInput level(row, 0);
  for (int i = 0; i < row.count; ++i) {
    float out[3];
    photo_core::SWAAt(level, constants, row.x + i, row.y, out);
    ShaderStore(out, row.in[4 * i + 3], row.out + 4 * i);
  }
}

void ShadeDehaze(const OrvaneShaderRow& row) {
  const float amount = ShaderConstant(row, 0);
  const ShaderClampedInput smoothed(row, 1), lowFrequency(row, 2);
  for (int i = 0; i < row.count; ++i) {
    const int x = row.x + i;
    float rgb[3], smooth[3], light[3], out[3];
    ShaderStraightRGB(row.in + 4 * i, rgb);
    smoothed(x, row.y, smooth);
    lowFrequency(x, row.y, light);
    ShadeDehazePixel(rgb, smooth, light, amount, out);
    ShaderStore(out, row.in[4 * i + 3], row.out + 4 * i);
  }
}

void ShadeDehazeClarity(const OrvaneShaderRow& row) {
  const float amount = ShaderConstant(row, 1);
  const ShaderClampedInput blurred(row, 1), mask(row, 2);
  for (int i = 0; i < row.count; ++i) {
    const int x = row.x + i;
    float rgb[3], blur[3], m[3], out[3];
    ShaderStraightRGB(row.in + 4 * i, rgb);
    blurred(x, row.y, blur);
    mask(x, row.y, m);
    ShadeDehazeClarityPixel(rgb, blur, m, amount, out);
    ShaderStore(out, row.in[4 * i + 3], row.out + 4 * i);
  }
}

// Skin tune: the skin table (slot 2, 16 slices of 16 x 16 side by side) at the colour, bilinear
// in red and green through the texture's filter and linear between the two blue slices.
void ShadeSkinTune(const OrvaneShaderRow& row) {
  const ShaderClampedInput smoothed(row, 1);
  for (int i = 0; i < row.count; ++i) {
    const int x = row.x + i;
    float rgb[3], smooth[3];
    ShaderStraightRGB(row.in + 4 * i, rgb);
    smoothed(x, row.y, smooth);
    const float r = rgb[0] * 15.0f, g = rgb[1] * 15.0f, b = rgb[2] * 15.0f;
    const int b0 = static_cast<int>(b), b1 = b0 < 15 ? b0 + 1 : b0;
    const float tb = b - b0;
    float lo[4], hi[4];
    row.SampleLinear(2, (16.0f * b0 + r + 0.5f) / 256.0f, (g + 0.5f) / 16.0f, lo);
    row.SampleLinear(2, (16.0f * b1 + r + 0.5f) / 256.0f, (g + 0.5f) / 16.0f, hi);
    float texel[4];
    for (int c = 0; c < 4; ++c) texel[c] = lo[c] + tb * (hi[c] - lo[c]);
    const float smoothing = texel[0], glow = texel[1], falloff = texel[2];
    float out[3];
    for (int c = 0; c < 3; ++c) {
      const float v = rgb[c] + smoothing * (smooth[c] - rgb[c]);
      out[c] = photo_core::Clamp01(v + glow * 0.25f * falloff * (1.0f - v));
    }
    ShaderStore(out, row.in[4 * i + 3], row.out + 4 * i);
  }
}

// Each shader runs its whole-row form, or the one-pixel form above when the renderer is asked
// for its reference paths (tests compare the two) or the row is not in the form the whole-row
// form reads.
template <bool (*Fast)(const OrvaneShaderRow&), void (*Reference)(const OrvaneShaderRow&)>
void ShadeRow(const OrvaneShaderRow& row) {
  if (OrvaneD2DGetReferencePaths() || !Fast(row)) Reference(row);
}
// Kernels of graphs built only off the reference paths: the fast form whatever the setting.
template <bool (*Fast)(const OrvaneShaderRow&)>
void ShadeFastOnly(const OrvaneShaderRow& row) {
  Fast(row);
}
// The same for a band of rows, whose whole-band form shares work between the rows.
template <void (*Fast)(const OrvaneShaderRow*, int), void (*Reference)(const OrvaneShaderRow&)>
void ShadeRows(const OrvaneShaderRow* rows, int count) {
  if (!OrvaneD2DGetReferencePaths()) return Fast(rows, count);
  for (int i = 0; i < count; ++i) Reference(rows[i]);
}
// A kernel's pixels as their luminance and alpha (OrvaneShaderKernel::shadeLumaAlpha): its whole-row
// form's own, or on the reference paths the one-pixel form's pixels taken so.
template <bool (*Fast)(const OrvaneShaderRow&), void (*Reference)(const OrvaneShaderRow&)>
void ShadeLumaAlphaRow(const OrvaneShaderRow& row) {
  if (!OrvaneD2DGetReferencePaths() && Fast(row)) return;
  thread_local std::vector<float> pixels;
  pixels.resize(4 * static_cast<size_t>(row.count));
  OrvaneShaderRow colour = row;
  colour.out = pixels.data();
  Reference(colour);
  for (int i = 0; i < row.count; ++i) {
    const float* q = &pixels[4 * static_cast<size_t>(i)];
    row.out[2 * i] = 0.299f * q[2] + 0.587f * q[1] + 0.114f * q[0];
    row.out[2 * i + 1] = q[3];
  }
}
bool FastHybridLuma(const OrvaneShaderRow& row) { return FastShadeHybridSmooth(row, true); }
bool FastHybridRGB(const OrvaneShaderRow& row) { return FastShadeHybridSmooth(row, false); }

// Hybrid smooth reads its blurred input (input 1) three rows apart: converted once per drawing,
// as luminance or as straight colour planes. A blur of the luminance alone is converted from its
// luminance and alpha.
void ConvertLumaRow(const float* bgra, int n, float* out, size_t) { PhotoStraightLuma(bgra, n, out); }
void ConvertGreyLumaRow(const float* lumaAlpha, int n, float* out, size_t) { PhotoGreyLuma(lumaAlpha, n, out); }
void ConvertColourRow(const float* bgra, int n, float* out, size_t planeStride) {
  PhotoStraightPlanes(bgra, n, out, out + planeStride, out + 2 * planeStride, nullptr);
}

const OrvaneShaderKernel kPhotoEffectShaderKernels[] = {
    {"D2DEffectAddSolidColor", 16, 1, ShadeRow<FastShadeAddSolidColor, ShadeAddSolidColor>},
    {"D2DEffectPhotoEffect", 0, 1, ShadeRow<FastShadePhotoEffect, ShadePhotoEffect>},
    // Only the smoothed input's luminance counts: converted once, as the smoothing's last scale
    // makes it.
    {"D2DEffectLCE", 0, 2, ShadeRow<FastShadeLCE, ShadeLCE>, 2, 1, ConvertLumaRow, nullptr, 2, 0, 0, ConvertGreyLumaRow},
    // In luminance mode only the blurred input's luminance counts. The last level is read only as
    // luminance (LCE's smoothed input, through the scale back up): drawn as luminance and alpha.
    {"D2DTransformHybridSmooth", 4, 2, ShadeRow<FastHybridLuma, ShadeHybridSmooth<true>>, 2, 1, ConvertLumaRow, nullptr, 2,
     0, 0, ConvertGreyLumaRow, ShadeLumaAlphaRow<FastShadeHybridLumaAlpha, ShadeHybridSmooth<true>>, true},
    // Its fast form reads the blurred input's planes only, all within what it asked.
    {"D2DTransformHybridSmoothRGB", 4, 2, ShadeRow<FastHybridRGB, ShadeHybridSmooth<false>>, 2, 3, ConvertColourRow, nullptr,
     0, 2, 0, nullptr, nullptr, true},
    {"D2DTransformDenoiseNLM", 16, 1, ShadeRow<FastShadeDenoiseNLM, ShadeDenoiseNLM>, 1, 3, PhotoConvertYCbCrRow,
     ShadeRows<FastShadeDenoiseNLMRows, ShadeDenoiseNLM>},
    {"D2DTransformDenoiseSWA", 24, 1, ShadeRow<FastShadeDenoiseSWA, ShadeDenoiseSWA>, 1, 3, PhotoConvertYCbCrRow},
    {"D2DEffectDehaze", 4, 3, ShadeRow<FastShadeDehaze, ShadeDehaze>},
    {"D2DTransformDehazeClarity", 8, 3, ShadeRow<FastShadeDehazeClarity, ShadeDehazeClarity>},
    // Drawn only off the reference paths, which keep the stretched map.
    {"D2DEffectDehazeMapped", 12, 3, ShadeFastOnly<FastShadeDehazeMapped>},
    {"D2DTransformDehazeClarityMapped", 16, 3, ShadeFastOnly<FastShadeDehazeClarityMapped>},
    {"D2DEffectSkinTune", 0, 2, ShadeRow<FastShadeSkinTune, ShadeSkinTune>},
    // Drawn only off the reference paths, which smooth in a transform of their own: input 1 is the
    // blur, read only as the hybrid smooth's converted planes.
    {"D2DEffectSkinTuneSmoothed", 4, 2, ShadeFastOnly<FastShadeSkinTuneSmoothed>, 2, 3, ConvertColourRow, nullptr, 0, 2, 0,
     nullptr, nullptr, true},
};

}  // namespace

bool RegisterPhotoEffectShaderKernels() {
  bool all = true;
  for (const OrvaneShaderKernel& k : kPhotoEffectShaderKernels) all = OrvaneD2DRegisterShaderKernel(k) && all;
  return all;
}
