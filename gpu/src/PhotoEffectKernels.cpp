/*
 * Computes the photo effects on the CPU, on straight RGB colours of three floats. The effects that
 * read a neighbourhood work a row at a time: they wrap their picture in a fetch that stays inside
 * its edges and leave the arithmetic to the photo_core templates. The others shade one pixel from
 * values prepared beforehand, such as a smooth, a blur, a low-frequency map or a lookup table.
 * Whole-picture helpers make such a blur and map. Nothing is kept between calls, so rows and
 * pixels can be computed in any order.
 */
#include "PhotoEffectKernels.h"

#include <cmath>

#include "PhotoEffectKernelsCore.h"
#include "PhotoEffectLooks.h"

namespace {

inline float KernelClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The bilinear value of a 256 x 16 one-channel table at (u, v) in [0, 1].
float SampleCurveTable(const float* table, float u, float v) {
  const float x = KernelClamp01(u) * 255.0f, y = KernelClamp01(v) * 15.0f;
  // At u = 1 the position is exactly 255, so both columns are the last one and tx is 0; the same
  // holds for the last row. At u = 0.5 the position is 127.5, halfway between columns 127 and 128.
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = x0 < 255 ? x0 + 1 : 255, y1 = y0 < 15 ? y0 + 1 : 15;
  const float tx = x - x0, ty = y - y0;
  const float a = table[y0 * 256 + x0] + tx * (table[y0 * 256 + x1] - table[y0 * 256 + x0]);
  const float b = table[y1 * 256 + x0] + tx * (table[y1 * 256 + x1] - table[y1 * 256 + x0]);
  return a + ty * (b - a);
}

}  // namespace

// Writes 3 * image.width floats to out. Both pictures are read at the same pixel coordinates, so
// blurred must have the size of image.
void ShadeHybridSmoothRow(const PhotoKernelImage& image, const PhotoKernelImage& blurred, float radius,
                          bool luminance, int y, float* out) {
  auto fromImage = [&](int px, int py, float* c) {
    const float* q = image.Clamped(px, py);
    c[0] = q[0], c[1] = q[1], c[2] = q[2];
  };
  auto fromBlurred = [&](int px, int py, float* c) {
    const float* q = blurred.Clamped(px, py);
    c[0] = q[0], c[1] = q[1], c[2] = q[2];
  };
  for (int x = 0; x < image.width; ++x) photo_core::HybridSmoothAt(fromImage, fromBlurred, radius, luminance, x, y, out + 3 * x);
}

// Splits the luma into a base, which goes through the curve, and the detail above it, which is
// scaled. One shift is added to all three channels, so their differences survive until the clamp.
// With luma 0.6, base 0.5, toned 0.55, brightening 0.2 and darkening 0.1, the detail is 0.13 and
// the shift 0.08.
void ShadeLCEPixel(const float* source, const float* smoothed, const float* curve, float brightening,
                   float darkening, float* out) {
  const float luma = PhotoLuma(source), base = PhotoLuma(smoothed);
  // The base picks both column and row, so the table is read along its diagonal.
  const float toned = SampleCurveTable(curve, base, base);
  const float detail = (luma - base) * (1.0f + brightening + darkening);
  const float shift = toned + detail - luma;
  for (int c = 0; c < 3; ++c) out[c] = KernelClamp01(source[c] + shift);
}

void ShadeDenoiseNLMRow(const PhotoKernelImage& level, const float* constants, int y, float* out) {
  auto fetch = [&](int px, int py, float* c) {
    const float* q = level.Clamped(px, py);
    c[0] = q[0], c[1] = q[1], c[2] = q[2];
  };
  // Refilled completely for each pixel, so no value carries over from the neighbour before.
  photo_core::NLMWindow window;
  for (int x = 0; x < level.width; ++x) {
    photo_core::FillNLMWindow(fetch, x, y, window);
    photo_core::NLMFromWindow(window, constants, out + 3 * x);
  }
}

// The cost grows with the square of the radius: 2.5 rounds up to 3, which reads 49 pixels for each
// output pixel. The radius and the spatial fall-off must both be non-zero, because the spatial
// scale divides by the square of their product.
void ShadeDenoiseSWARow(const PhotoKernelImage& level, const float* constants, int y, float* out) {
  auto fetch = [&](int px, int py, float* c) {
    const float* q = level.Clamped(px, py);
    c[0] = q[0], c[1] = q[1], c[2] = q[2];
  };
  for (int x = 0; x < level.width; ++x) photo_core::SWAAt(fetch, constants, x, y, out + 3 * x);
}

void ShadeDehazePixel(const float* source, const float* smoothed, const float* lowFrequency, float amount,
                      float* out) {
  // The haze light has the hue of the low-frequency picture at full brightness; how densely it
  // veils a region follows how grey the region's edge-preserving smooth is (its darkest channel
  // against its brightest).
  const float lightMax = fmaxf(1e-3f, fmaxf(lowFrequency[0], fmaxf(lowFrequency[1], lowFrequency[2])));
  // The floor keeps a black region from dividing by zero; its density then comes out as 0.
  const float smoothMax = fmaxf(1e-3f, fmaxf(smoothed[0], fmaxf(smoothed[1], smoothed[2])));
  // A smooth of (0.6, 0.7, 0.8) has density 0.75, so amount 1 gives a transmission of 0.55.
  const float density = KernelClamp01(fminf(smoothed[0], fminf(smoothed[1], smoothed[2])) / smoothMax);
  float transmission = 1.0f - 0.6f * KernelClamp01(amount) * density;
  // A region holds no more veil than its own darkest channel shows: a grey that is dark is not
  // haze, and taking off more than that would turn it black.
  float dark = 1.0f;
  for (int c = 0; c < 3; ++c) dark = fminf(dark, smoothed[c] / fmaxf(1e-3f, lowFrequency[c] / lightMax));
  // With dark at 0.2 the transmission stays at 0.85 or more, whatever the amount.
  transmission = fmaxf(transmission, 1.0f - 0.75f * KernelClamp01(dark));
  if (transmission < 0.1f) transmission = 0.1f;
  for (int c = 0; c < 3; ++c) {
    const float light = KernelClamp01(lowFrequency[c] / lightMax);
    // Solves source = scene * transmission + light * (1 - transmission) for the scene. Source 0.7
    // under light 1 at transmission 0.55 gives about 0.45; amount 0 gives transmission 1 and
    // returns the source.
    out[c] = KernelClamp01((source[c] - light * (1.0f - transmission)) / transmission);
  }
}

// An unsharp mask whose weight runs from 1 to 3; a mask of (0.4, 0.5, 0.6) gives 1.8.
void ShadeDehazeClarityPixel(const float* image, const float* blurred, const float* mask, float amount,
                             float* out) {
  // More detail comes back where the haze was denser (a brighter dark channel in the mask).
  const float weight = 2.0f * (0.5f + KernelClamp01(fminf(mask[0], fminf(mask[1], mask[2]))));
  for (int c = 0; c < 3; ++c) out[c] = KernelClamp01(image[c] + amount * weight * (image[c] - blurred[c]));
}

// Averages the picture into 6 x 6 cells, then stretches them bilinearly back to full size.
PhotoKernelImage ComputeDehazeLowFrequencyMap(const PhotoKernelImage& image) {
  const int n = 6;
  float small[6][6][3] = {};
  float count[6][6] = {};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Integer division keeps the cell at 5 or below; at width 100, column 16 falls in cell 0 and
      // column 17 in cell 1.
      const int cx = x * n / image.width, cy = y * n / image.height;
      const float* p = image.Clamped(x, y);
      for (int c = 0; c < 3; ++c) small[cy][cx][c] += p[c];
      count[cy][cx] += 1.0f;
    }
  // A side shorter than 6 pixels leaves cells with no pixels, hence the test before dividing.
  for (int cy = 0; cy < n; ++cy)
    for (int cx = 0; cx < n; ++cx)
      for (int c = 0; c < 3; ++c) small[cy][cx][c] = count[cy][cx] > 0 ? small[cy][cx][c] / count[cy][cx] : 0.0f;
  PhotoKernelImage map(image.width, image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Pixel centres mapped onto the 6 x 6 grid's centres, clamped at the edges.
      float fx = (x + 0.5f) * n / image.width - 0.5f, fy = (y + 0.5f) * n / image.height - 0.5f;
      // At width 600, column 0 maps to -0.495 and is held at 0, so the outer half cell takes the
      // edge cell's value.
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
    // The table is a 16 x 16 x 16 cube laid out flat, four floats a texel: green picks the row of
    // 256, blue the tile of 16 and red the place in it. Red 3, green 2, blue 1 is texel 531.
    const float* v = lut + (static_cast<size_t>(g) * 256 + 16 * b + r) * 4;
    for (int c = 0; c < 4; ++c) texel[c] += w * v[c];
  }
  const float smoothing = texel[0], glow = texel[1], falloff = texel[2];
  for (int c = 0; c < 3; ++c) {
    const float smooth = source[c] + smoothing * (smoothed[c] - source[c]);
    // The glow moves the colour a fraction of the way to white, so bright pixels gain less: 0.6
    // with glow 1 and falloff 0.5 becomes 0.65.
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
  // Written as a negation so that a NaN deviation also returns the picture unblurred.
  if (!(deviation > 0.0f)) return image;
  // A deviation of 1.5 reaches 5 pixels each way, 11 weights in all.
  const int reach = static_cast<int>(std::ceil(3.0f * deviation));
  std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
  float total = 0;
  for (int k = -reach; k <= reach; ++k) total += kernel[static_cast<size_t>(k + reach)] = std::exp(-k * k / (2 * deviation * deviation));
  // Weights that sum to 1 keep a flat area at its own brightness despite the cut-off tails.
  for (float& k : kernel) k /= total;
  // Both passes add onto their pixels, so these pictures must start at zero. The vertical pass
  // reads the finished horizontal one, which costs two short sums a pixel instead of a full
  // square.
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
