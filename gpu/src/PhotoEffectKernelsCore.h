// The neighbourhood work of the photo shaders written once over a pixel source, so that the CPU
// paths (whole images) and the renderer's shader kernels (rows of a draw transform) share it.
// A source is a callable fetch(x, y, rgb) giving the straight RGB colour nearest to (x, y) inside
// its picture.
#pragma once

#include <cmath>

#include "PhotoEffectKernels.h"

namespace photo_core {

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Chroma of a colour (blue and red difference), the part the denoisers smooth with the colour
// weight.
inline void Chroma(const float* c, float y, float& cb, float& cr) {
  cb = (c[2] - y) * 0.564f;
  cr = (c[0] - y) * 0.713f;
}

inline void FromYCbCr(float y, float cb, float cr, float* out) {
  out[0] = Clamp01(y + 1.402f * cr);
  out[1] = Clamp01(y - 0.344f * cb - 0.714f * cr);
  out[2] = Clamp01(y + 1.772f * cb);
}

// Edge-preserving smooth of pixel (x, y): nine samples of the blurred copy, `radius` apart,
// weighted by how close each is to the pixel.
template <class Image, class Blurred>
void HybridSmoothAt(const Image& image, const Blurred& blurred, float radius, bool luminance, int x, int y,
                    float* out) {
  const int r = static_cast<int>(std::lround(radius >= 1.0f ? radius : 1.0f));
  // Samples closer than about 0.07 to the pixel count fully; an edge of 0.2 or more hardly at all.
  const float sharpness = 200.0f;
  float p[3];
  image(x, y, p);
  const float py = PhotoLuma(p);
  // Each sample weighs exp(-sharpness d2) against the closest one: the weights keep their ratios,
  // and a pixel far from every sample (a bright line in the dark) still has the closest sample
  // to go to, where the bare weights would all underflow to zero.
  float q[9][3], d2[9], closest = 0.0f;
  for (int dy = -1, j = 0; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx, ++j) {
      blurred(x + dx * r, y + dy * r, q[j]);
      if (luminance) {
        const float d = PhotoLuma(q[j]) - py;
        d2[j] = d * d;
      } else {
        d2[j] = ((q[j][0] - p[0]) * (q[j][0] - p[0]) + (q[j][1] - p[1]) * (q[j][1] - p[1]) +
                 (q[j][2] - p[2]) * (q[j][2] - p[2])) /
                3.0f;
      }
      closest = j == 0 ? d2[j] : std::fmin(closest, d2[j]);
    }
  float sum[3] = {0, 0, 0}, total = 0.0f;
  for (int j = 0; j < 9; ++j) {
    const float w = std::exp(-sharpness * (d2[j] - closest));
    for (int c = 0; c < 3; ++c) sum[c] += w * q[j][c];
    total += w;
  }
  if (luminance) {
    const float shift = (PhotoLuma(sum) / total) - py;
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(p[c] + shift);
  } else {
    for (int c = 0; c < 3; ++c) out[c] = Clamp01(sum[c] / total);
  }
}

// Luma and chroma of the 7 x 7 neighbourhood of (x, y) a non-local means pixel reads.
struct NLMWindow {
  float y[7][7], cb[7][7], cr[7][7];
};

template <class Image>
void FillNLMWindow(const Image& level, int x, int y, NLMWindow& w) {
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) {
      float c[3];
      level(x + i - 3, y + j - 3, c);
      const float l = PhotoLuma(c);
      w.y[j][i] = l;
      Chroma(c, l, w.cb[j][i], w.cr[j][i]);
    }
}

// Non-local means of the window's centre: 3 x 3 patches compared over a 5 x 5 search window.
// constants: FactorA, FactorB, luma weight, colour weight.
inline void NLMFromWindow(const NLMWindow& w, const float* constants, float* out) {
  const float factorA = constants[0], factorB = constants[1];
  // The weights grow as the strength falls (1 / 2h^3); this scale puts sensor noise at strength 1
  // well inside the smoothing and a step of a quarter of the range well outside it.
  const float lumaWeight = constants[2] * 10.0f * factorA, colorWeight = constants[3] * 10.0f * factorA;
  float sumY = 0, totalY = 0, sumCb = 0, sumCr = 0, totalC = 0;
  for (int sy = -2; sy <= 2; ++sy)
    for (int sx = -2; sx <= 2; ++sx) {
      float dY = 0, dC = 0;
      for (int py = -1; py <= 1; ++py)
        for (int px = -1; px <= 1; ++px) {
          const int ay = 3 + py, ax = 3 + px, by = 3 + sy + py, bx = 3 + sx + px;
          const float d = w.y[ay][ax] - w.y[by][bx];
          const float db = w.cb[ay][ax] - w.cb[by][bx], dr = w.cr[ay][ax] - w.cr[by][bx];
          dY += d * d;
          dC += db * db + dr * dr;
        }
      dY /= 9.0f;
      dC /= 18.0f;
      const float wY = std::exp(-dY * lumaWeight), wC = std::exp(-dC * colorWeight);
      sumY += wY * w.y[3 + sy][3 + sx];
      totalY += wY;
      sumCb += wC * w.cb[3 + sy][3 + sx];
      sumCr += wC * w.cr[3 + sy][3 + sx];
      totalC += wC;
    }
  const float yp = w.y[3][3], cbp = w.cb[3][3], crp = w.cr[3][3];
  const float yd = yp + factorB * (sumY / totalY - yp);
  const float cbd = cbp + factorB * (sumCb / totalC - cbp), crd = crp + factorB * (sumCr / totalC - crp);
  FromYCbCr(yd, cbd, crd, out);
}

// Similarity-weighted average of pixel (x, y): constants radius, FactorA, FactorB, luma weight,
// colour weight, spatial fall-off.
template <class Image>
void SWAAt(const Image& level, const float* constants, int x, int y, float* out) {
  const int radius = static_cast<int>(std::ceil(constants[0]));
  const float factorA = constants[1], factorB = constants[2];
  // Differences are measured against a quarter of the weight, which grows with the strength.
  const float lumaH = constants[3] * 0.25f + 1e-12f, colorH = constants[4] * 0.25f + 1e-12f;
  const float spatial = constants[0] * constants[5];
  const float spatialScale = 1.0f / (2.0f * spatial * spatial);
  float p[3];
  level(x, y, p);
  const float yp = PhotoLuma(p);
  float cbp, crp;
  Chroma(p, yp, cbp, crp);
  float sumY = 0, totalY = 0, sumCb = 0, sumCr = 0, totalC = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      float q[3];
      level(x + dx, y + dy, q);
      const float yq = PhotoLuma(q);
      float cbq, crq;
      Chroma(q, yq, cbq, crq);
      const float s = std::exp(-(dx * dx + dy * dy) * spatialScale);
      const float dY = (yq - yp) * (yq - yp) * factorA;
      const float dC = ((cbq - cbp) * (cbq - cbp) + (crq - crp) * (crq - crp)) * factorA;
      const float wY = s * std::exp(-dY / lumaH), wC = s * std::exp(-dC / colorH);
      sumY += wY * yq;
      totalY += wY;
      sumCb += wC * cbq;
      sumCr += wC * crq;
      totalC += wC;
    }
  const float yd = yp + factorB * (sumY / totalY - yp);
  const float cbd = cbp + factorB * (sumCb / totalC - cbp), crd = crp + factorB * (sumCr / totalC - crp);
  FromYCbCr(yd, cbd, crd, out);
}

}  // namespace photo_core
