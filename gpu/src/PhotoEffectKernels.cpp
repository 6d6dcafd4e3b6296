#include "PhotoEffectKernels.h"

#include <cmath>

#include "PhotoEffectLooks.h"

namespace {

inline float KernelClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Chroma of a colour (blue and red difference), the part NLM smooths with the colour weight.
inline void KernelChroma(const float* c, float y, float& cb, float& cr) {
  cb = (c[2] - y) * 0.564f;
  cr = (c[0] - y) * 0.713f;
}

inline void KernelFromYCbCr(float y, float cb, float cr, float* out) {
  out[0] = KernelClamp01(y + 1.402f * cr);
  out[1] = KernelClamp01(y - 0.344f * cb - 0.714f * cr);
  out[2] = KernelClamp01(y + 1.772f * cb);
}

// The bilinear value of a 256 x 16 one-channel table at (u, v) in [0, 1].
float SampleCurveTable(const float* table, float u, float v) {
  const float x = KernelClamp01(u) * 255.0f, y = KernelClamp01(v) * 15.0f;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = x0 < 255 ? x0 + 1 : 255, y1 = y0 < 15 ? y0 + 1 : 15;
  const float tx = x - x0, ty = y - y0;
  const float a = table[y0 * 256 + x0] + tx * (table[y0 * 256 + x1] - table[y0 * 256 + x0]);
  const float b = table[y1 * 256 + x0] + tx * (table[y1 * 256 + x1] - table[y1 * 256 + x0]);
  return a + ty * (b - a);
}

}  // namespace

void ShadeHybridSmoothRow(const PhotoKernelImage& image, const PhotoKernelImage& blurred, float radius,
                          bool luminance, int y, float* out) {
  const int r = static_cast<int>(std::lround(radius >= 1.0f ? radius : 1.0f));
  // Samples closer than about 0.07 to the pixel count fully; an edge of 0.2 or more hardly at all.
  const float sharpness = 200.0f;
  for (int x = 0; x < image.width; ++x) {
    const float* p = image.Clamped(x, y);
    const float py = PhotoLuma(p);
    float sum[3] = {0, 0, 0}, total = 0.0f;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const float* q = blurred.Clamped(x + dx * r, y + dy * r);
        float d2;
        if (luminance) {
          const float d = PhotoLuma(q) - py;
          d2 = d * d;
        } else {
          d2 = ((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2])) / 3.0f;
        }
        const float w = std::exp(-sharpness * d2);
        for (int c = 0; c < 3; ++c) sum[c] += w * q[c];
        total += w;
      }
    float* o = out + 3 * x;
    if (luminance) {
      const float shift = (PhotoLuma(sum) / total) - py;
      for (int c = 0; c < 3; ++c) o[c] = KernelClamp01(p[c] + shift);
    } else {
      for (int c = 0; c < 3; ++c) o[c] = KernelClamp01(sum[c] / total);
    }
  }
}

void ShadeLCEPixel(const float* source, const float* smoothed, const float* curve, float brightening,
                   float darkening, float* out) {
  const float luma = PhotoLuma(source), base = PhotoLuma(smoothed);
  const float toned = SampleCurveTable(curve, base, base);
  const float detail = (luma - base) * (1.0f + brightening + darkening);
  const float shift = toned + detail - luma;
  for (int c = 0; c < 3; ++c) out[c] = KernelClamp01(source[c] + shift);
}

void ShadeDenoiseNLMRow(const PhotoKernelImage& level, const float* constants, int y, float* out) {
  const float factorA = constants[0], factorB = constants[1];
  // The weights grow as the strength falls (1 / 2h^3); this scale puts sensor noise at strength 1
  // well inside the smoothing and a step of a quarter of the range well outside it.
  const float lumaWeight = constants[2] * 10.0f * factorA, colorWeight = constants[3] * 10.0f * factorA;
  for (int x = 0; x < level.width; ++x) {
    float sumY = 0, totalY = 0, sumCb = 0, sumCr = 0, totalC = 0;
    for (int sy = -2; sy <= 2; ++sy)
      for (int sx = -2; sx <= 2; ++sx) {
        float dY = 0, dC = 0;
        for (int py = -1; py <= 1; ++py)
          for (int px = -1; px <= 1; ++px) {
            const float* a = level.Clamped(x + px, y + py);
            const float* b = level.Clamped(x + sx + px, y + sy + py);
            const float ya = PhotoLuma(a), yb = PhotoLuma(b);
            float cba, cra, cbb, crb;
            KernelChroma(a, ya, cba, cra);
            KernelChroma(b, yb, cbb, crb);
            dY += (ya - yb) * (ya - yb);
            dC += (cba - cbb) * (cba - cbb) + (cra - crb) * (cra - crb);
          }
        dY /= 9.0f;
        dC /= 18.0f;
        const float* q = level.Clamped(x + sx, y + sy);
        const float yq = PhotoLuma(q);
        float cbq, crq;
        KernelChroma(q, yq, cbq, crq);
        const float wY = std::exp(-dY * lumaWeight), wC = std::exp(-dC * colorWeight);
        sumY += wY * yq;
        totalY += wY;
        sumCb += wC * cbq;
        sumCr += wC * crq;
        totalC += wC;
      }
    const float* p = level.Clamped(x, y);
    const float yp = PhotoLuma(p);
    float cbp, crp;
    KernelChroma(p, yp, cbp, crp);
    const float yd = yp + factorB * (sumY / totalY - yp);
    const float cbd = cbp + factorB * (sumCb / totalC - cbp), crd = crp + factorB * (sumCr / totalC - crp);
    KernelFromYCbCr(yd, cbd, crd, out + 3 * x);
  }
}

void ShadeDenoiseSWARow(const PhotoKernelImage& level, const float* constants, int y, float* out) {
  const int radius = static_cast<int>(std::ceil(constants[0]));
  const float factorA = constants[1], factorB = constants[2];
  // Differences are measured against a quarter of the weight, which grows with the strength.
  const float lumaH = constants[3] * 0.25f + 1e-12f, colorH = constants[4] * 0.25f + 1e-12f;
  const float spatial = constants[0] * constants[5];
  const float spatialScale = 1.0f / (2.0f * spatial * spatial);
  for (int x = 0; x < level.width; ++x) {
    const float* p = level.Clamped(x, y);
    const float yp = PhotoLuma(p);
    float cbp, crp;
    KernelChroma(p, yp, cbp, crp);
    float sumY = 0, totalY = 0, sumCb = 0, sumCr = 0, totalC = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const float* q = level.Clamped(x + dx, y + dy);
        const float yq = PhotoLuma(q);
        float cbq, crq;
        KernelChroma(q, yq, cbq, crq);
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
    KernelFromYCbCr(yd, cbd, crd, out + 3 * x);
  }
}

void ShadeDehazePixel(const float* source, const float* smoothed, const float* lowFrequency, float amount,
                      float* out) {
  // The haze light has the hue of the low-frequency picture at full brightness; how densely it
  // veils a region follows how grey the region's edge-preserving smooth is (its darkest channel
  // against its brightest).
  const float lightMax = fmaxf(1e-3f, fmaxf(lowFrequency[0], fmaxf(lowFrequency[1], lowFrequency[2])));
  const float smoothMax = fmaxf(1e-3f, fmaxf(smoothed[0], fmaxf(smoothed[1], smoothed[2])));
  const float density = KernelClamp01(fminf(smoothed[0], fminf(smoothed[1], smoothed[2])) / smoothMax);
  float transmission = 1.0f - 0.6f * KernelClamp01(amount) * density;
  if (transmission < 0.1f) transmission = 0.1f;
  for (int c = 0; c < 3; ++c) {
    const float light = KernelClamp01(lowFrequency[c] / lightMax);
    out[c] = KernelClamp01((source[c] - light * (1.0f - transmission)) / transmission);
  }
}

void ShadeDehazeClarityPixel(const float* image, const float* blurred, const float* mask, float amount,
                             float* out) {
  // More detail comes back where the haze was denser (a brighter dark channel in the mask).
  const float weight = 2.0f * (0.5f + KernelClamp01(fminf(mask[0], fminf(mask[1], mask[2]))));
  for (int c = 0; c < 3; ++c) out[c] = KernelClamp01(image[c] + amount * weight * (image[c] - blurred[c]));
}

PhotoKernelImage ComputeDehazeLowFrequencyMap(const PhotoKernelImage& image) {
  const int n = 6;
  float small[6][6][3] = {};
  float count[6][6] = {};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int cx = x * n / image.width, cy = y * n / image.height;
      const float* p = image.Clamped(x, y);
      for (int c = 0; c < 3; ++c) small[cy][cx][c] += p[c];
      count[cy][cx] += 1.0f;
    }
  for (int cy = 0; cy < n; ++cy)
    for (int cx = 0; cx < n; ++cx)
      for (int c = 0; c < 3; ++c) small[cy][cx][c] = count[cy][cx] > 0 ? small[cy][cx][c] / count[cy][cx] : 0.0f;
  PhotoKernelImage map(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Pixel centres mapped onto the 6 x 6 grid's centres, clamped at the edges.
      float fx = (x + 0.5f) * n / image.width - 0.5f, fy = (y + 0.5f) * n / image.height - 0.5f;
      fx = fx < 0 ? 0 : (fx > n - 1 ? n - 1 : fx);
      fy = fy < 0 ? 0 : (fy > n - 1 ? n - 1 : fy);
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      const int x1 = x0 < n - 1 ? x0 + 1 : x0, y1 = y0 < n - 1 ? y0 + 1 : y0;
      const float tx = fx - x0, ty = fy - y0;
      float* o = map.At(x, y);
      for (int c = 0; c < 3; ++c) {
        const float a = small[y0][x0][c] + tx * (small[y0][x1][c] - small[y0][x0][c]);
        const float b = small[y1][x0][c] + tx * (small[y1][x1][c] - small[y1][x0][c]);
        o[c] = a + ty * (b - a);
      }
    }
  return map;
}

void ShadeSkinTunePixel(const float* source, const float* smoothed, const float* lut, float* out) {
  float pos[3];
  int lo[3], hi[3];
  float t[3];
  for (int c = 0; c < 3; ++c) {
    pos[c] = KernelClamp01(source[c]) * 15.0f;
    lo[c] = static_cast<int>(pos[c]);
    if (lo[c] > 15) lo[c] = 15;
    hi[c] = lo[c] < 15 ? lo[c] + 1 : 15;
    t[c] = pos[c] - lo[c];
  }
  float texel[4] = {0, 0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    const int r = corner & 1 ? hi[0] : lo[0], g = corner & 2 ? hi[1] : lo[1], b = corner & 4 ? hi[2] : lo[2];
    const float w = (corner & 1 ? t[0] : 1 - t[0]) * (corner & 2 ? t[1] : 1 - t[1]) * (corner & 4 ? t[2] : 1 - t[2]);
    const float* v = lut + (static_cast<size_t>(g) * 256 + 16 * b + r) * 4;
    for (int c = 0; c < 4; ++c) texel[c] += w * v[c];
  }
  const float smoothing = texel[0], glow = texel[1], falloff = texel[2];
  for (int c = 0; c < 3; ++c) {
    const float smooth = source[c] + smoothing * (smoothed[c] - source[c]);
    out[c] = KernelClamp01(smooth + glow * 0.25f * falloff * (1.0f - smooth));
  }
}

void ShadeAddSolidColorPixel(const float* source, const float* colour, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = KernelClamp01(source[c] + colour[c] * colour[3]);
}

void ShadePhotoEffectPixel(const float* source, const uint8_t* lut, int width, int height, float* out) {
  SamplePhotoEffectLUT(lut, width, height, source, out);
}

PhotoKernelImage GaussianBlurPhotoImage(const PhotoKernelImage& image, float deviation) {
  if (!(deviation > 0.0f)) return image;
  const int reach = static_cast<int>(std::ceil(3.0f * deviation));
  std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
  float total = 0;
  for (int k = -reach; k <= reach; ++k) total += kernel[static_cast<size_t>(k + reach)] = std::exp(-k * k / (2 * deviation * deviation));
  for (float& k : kernel) k /= total;
  PhotoKernelImage across(image.width, image.height), result(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      float* o = across.At(x, y);
      for (int k = -reach; k <= reach; ++k) {
        const float* p = image.Clamped(x + k, y);
        for (int c = 0; c < 3; ++c) o[c] += kernel[static_cast<size_t>(k + reach)] * p[c];
      }
    }
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      float* o = result.At(x, y);
      for (int k = -reach; k <= reach; ++k) {
        const float* p = across.Clamped(x, y + k);
        for (int c = 0; c < 3; ++c) o[c] += kernel[static_cast<size_t>(k + reach)] * p[c];
      }
    }
  return result;
}
