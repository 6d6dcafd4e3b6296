#include "NLMDenoiseLevel.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Dib.h"

namespace {

struct Offset {
  int dy, dx;
};

// The half disc: dy from -R up to 0, for dy = 0 only dx < 0, within distance R.
std::vector<Offset> HalfDisc(float radius) {
  std::vector<Offset> offsets;
  const int ri = int(std::ceil(radius));
  for (int dy = -ri; dy <= 0; ++dy)
    for (int dx = -ri; dx <= ri; ++dx) {
      if (dy == 0 && dx >= 0) break;
      if (std::sqrt(float(dx * dx + dy * dy)) <= radius) offsets.push_back({dy, dx});
    }
  return offsets;
}

template <class T>
int32_t DenoiseLevel(const CDIBHandle& image, float threshold, float strength, float searchRadius, int patch,
                     bool spread, int tableMode, FilterProgressCallback progress, void* data, double start,
                     double end) {
  const bool wide = sizeof(T) == 2;
  const int W = image->GetWidth(), H = image->GetHeight();
  const int shift = wide ? 8 : 0;
  const float scale = wide ? 524280.0f : 2040.0f;
  const int maximum = wide ? 65535 : 255;

  float table[256];
  for (int k = 0; k < 256; ++k) {
    const float x = tableMode == 0 ? float(k) / 255.0f : std::fabs(float(k) - 127.5f) / 127.5f;
    table[k] = std::min(1.0f, (1.5f - 0.9f * x * x * x) * strength);
  }
  const float side = float(2 * patch + 1);
  const auto limit = uint32_t(threshold * scale * (side * side) + 0.5f);
  const int teams = std::max(1, std::min(omp_get_max_threads(), std::min(W, H) / 100 + 1));
  const std::vector<Offset> offsets = HalfDisc(std::min(searchRadius, kMaxSearchRadius));
  const int K = int(offsets.size());
  const size_t N = size_t(W) * H;

  std::vector<T> in(N);
  for (int y = 0; y < H; ++y) {
    const T* row = reinterpret_cast<const T*>(image->GetScanLine(y));
    std::copy(row, row + W, in.begin() + ptrdiff_t(size_t(y) * W));
  }
  std::vector<int64_t> sums(N, 0);
  std::vector<int32_t> counts(N, 0);
  std::vector<uint32_t> rowSums(N);
  std::vector<uint8_t> map(N);
  const bool windows = spread && patch > 1;
  const int u = patch - 1;
  auto report = [&](double done) {
    if (!progress) return true;
    const auto percent = int32_t((start + (end - start) * (K ? done / K : 1.0)) * 100.0);
    return progress(data, percent, 100) != 0;
  };
  auto I = [&](int y, int x) { return int64_t(in[size_t(y) * W + x]); };
  // The similar centres in the inner window around (y, x), cut at the image border.
  auto similarAround = [&](int y, int x) {
    int n = 0;
    for (int yy = std::max(0, y - u); yy <= std::min(H - 1, y + u); ++yy)
      for (int xx = std::max(0, x - u); xx <= std::min(W - 1, x + u); ++xx) n += map[size_t(yy) * W + xx];
    return n;
  };

  for (int k = 0; k < K; ++k) {
    const int dy = offsets[size_t(k)].dy, dx = offsets[size_t(k)].dx;
    // 1. Squared differences to the offset pixel, summed over 2r + 1 columns.
#pragma omp parallel num_threads(teams)
    {
      std::vector<uint32_t> e(static_cast<size_t>(W));
#pragma omp for schedule(static)
      for (int y = 0; y < H; ++y) {
        const int y2 = std::clamp(y + dy, 0, H - 1);
        for (int x = 0; x < W; ++x) {
          const int64_t d = I(y2, std::clamp(x + dx, 0, W - 1)) - I(y, x);
          e[size_t(x)] = uint32_t(uint32_t(d * d) >> shift);
        }
        uint32_t run = 0;
        for (int x = 0; x < std::min(patch, W); ++x) run += e[size_t(x)];
        uint32_t* out = rowSums.data() + size_t(y) * W;
        for (int x = 0; x < W; ++x) {
          if (x + patch < W) run += e[size_t(x + patch)];
          out[x] = wide ? run : std::min<uint32_t>(run, 65535);
          if (x - patch >= 0) run -= e[size_t(x - patch)];
        }
      }
    }
    if (!report(k + 1.0 / 3)) return 0;
    // 2. The box sums down the columns against the threshold.
#pragma omp parallel for num_threads(teams) schedule(static)
    for (int x = 0; x < W; ++x) {
      uint32_t run = 0;
      for (int y = -patch; y < H; ++y) {
        if (y + patch < H) run += rowSums[size_t(y + patch) * W + x];
        if (y >= 0) map[size_t(y) * W + x] = run < limit ? 1 : 0;
        if (y - patch >= 0) run -= rowSums[size_t(y - patch) * W + x];
      }
    }
    if (!report(k + 2.0 / 3)) return 0;
    // 3. Each pixel gathers what the pairs of this offset lend it: as the first member of a pair
    // (partner at +d) and as the partner of the pixel at -d.
#pragma omp parallel for num_threads(teams) schedule(static)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t p = size_t(y) * W + x;
        const int fy = y + dy, fx = x + dx, by = y - dy, bx = x - dx;
        const bool forward = fy >= 0 && fy < H && fx >= 0 && fx < W;
        const bool backward = by >= 0 && by < H && bx >= 0 && bx < W;
        if (forward) {
          const int n = windows ? similarAround(y, x) : map[p];
          sums[p] += n * I(fy, fx);
          counts[p] += n;
        }
        if (backward) {
          const int n = windows ? similarAround(by, bx) : map[size_t(by) * W + bx];
          sums[p] += n * I(by, bx);
          counts[p] += n;
        }
      }
    if (!report(k + 1)) return 0;
  }

  // The rounded mean of the pixel and its partners, mixed with the pixel.
#pragma omp parallel for num_threads(teams) schedule(static)
  for (int y = 0; y < H; ++y) {
    T* row = reinterpret_cast<T*>(image->GetScanLine(y));
    for (int x = 0; x < W; ++x) {
      const size_t p = size_t(y) * W + x;
      const int64_t v = in[p], m = int64_t(counts[p]) + 1;
      const int64_t a = (sums[p] + v + m / 2) / m;
      const float f = table[wide ? (a >> 8) : a];
      int64_t result = f != 1.0f ? v + int64_t(float(a - v) * f + 0.5f) : a;
      row[x] = T(std::clamp<int64_t>(result, 0, maximum));
    }
  }
  return 1;
}

}  // namespace

int32_t NLMDenoiseLevel(CDIBHandle image, float threshold, float strength, float searchRadius, int32_t patchRadius,
                        int32_t spread, int32_t tableMode, FilterProgressCallback progress, void* data, double start,
                        double end) {
  if (image.IsNull()) return 0;
  try {
    if (image->GetBitCount() == 8)
      return DenoiseLevel<uint8_t>(image, threshold, strength, searchRadius, patchRadius, spread != 0, tableMode,
                                   progress, data, start, end);
    if (image->GetBitCount() == 16)
      return DenoiseLevel<uint16_t>(image, threshold, strength, searchRadius, patchRadius, spread != 0, tableMode,
                                    progress, data, start, end);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
