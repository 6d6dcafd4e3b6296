#include "NLMDenoiseLevel.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "Dib.h"
#include "ScratchBlock.h"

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

// A band of rows [y0, y1) and what it keeps for one offset: the patch-row sums, the similarity
// map and the counts each pixel lends (the map, or its sums over the inner windows), each over
// the rows the band's pixels and their partners reach.
struct LevelBand {
  int y0, y1;
  int sumLo, sumHi, mapLo, mapHi, lendLo, lendHi;
  CScratchBlock<uint32_t> rowSums, columns;
  CScratchBlock<uint8_t> map;
  CScratchBlock<uint16_t> lent, across;
};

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
  const bool windows = spread && patch > 1;
  const int u = windows ? patch - 1 : 0;
  int reach = 0;  // the farthest row offset
  for (const Offset& o : offsets) reach = std::max(reach, -o.dy);

  // Work planes from the image allocator, filled (or cleared) by the bands that own their rows.
  CScratchBlock<T> in(N);
  CScratchBlock<int64_t> sums(N);
  CScratchBlock<int32_t> counts(N);
  if (!in || !sums || !counts) return 0;
  std::atomic<bool> stop{false}, failed{false};
  auto report = [&](double done) {
    if (!progress) return true;
    const auto percent = int32_t((start + (end - start) * (K ? done / K : 1.0)) * 100.0);
    return progress(data, percent, 100) != 0;
  };

#pragma omp parallel for schedule(static) num_threads(teams)
  for (int y = 0; y < H; ++y) {
    const T* row = reinterpret_cast<const T*>(image->GetScanLine(y));
    std::copy(row, row + W, in.Get() + size_t(y) * W);
    std::fill(sums.Get() + size_t(y) * W, sums.Get() + size_t(y + 1) * W, 0);
    std::fill(counts.Get() + size_t(y) * W, counts.Get() + size_t(y + 1) * W, 0);
  }
  // Each band of rows runs every offset on its own: it remakes the sums and the map of the few
  // rows past its ends that its pixels' partners reach, and writes only its own pixels' sums, so
  // no band waits for another.
#pragma omp parallel for schedule(static, 1) num_threads(teams)
  for (int b = 0; b < teams; ++b) {
    LevelBand band;
    band.y0 = int(int64_t(H) * b / teams);
    band.y1 = int(int64_t(H) * (b + 1) / teams);
    band.lendLo = band.y0;
    band.lendHi = std::min(H, band.y1 + reach);
    band.mapLo = std::max(0, band.lendLo - u);
    band.mapHi = std::min(H, band.lendHi + u);
    band.sumLo = std::max(0, band.mapLo - patch);
    band.sumHi = std::min(H, band.mapHi + patch);
    std::vector<uint32_t> e(static_cast<size_t>(W));
    if (!band.rowSums.Allocate(size_t(band.sumHi - band.sumLo) * W) || !band.columns.Allocate(size_t(W)) ||
        !band.map.Allocate(size_t(band.mapHi - band.mapLo) * W) ||
        !band.lent.Allocate(size_t(band.lendHi - band.lendLo) * W) || !band.across.Allocate(size_t(W))) {
      failed = true;
      stop = true;
    }

    const bool reporter = b == 0;

    for (int k = 0; k < K && !stop.load(std::memory_order_relaxed); ++k) {
      const int dy = offsets[size_t(k)].dy, dx = offsets[size_t(k)].dx;
      // 1. Squared differences to the offset pixel (clamped into the image), summed over 2r + 1
      // columns cut at the row's ends.
      for (int y = band.sumLo; y < band.sumHi; ++y) {
        const T* row = in.Get() + size_t(y) * W;
        const T* other = in.Get() + size_t(std::clamp(y + dy, 0, H - 1)) * W;
        const int x0 = std::clamp(-dx, 0, W), x1 = std::clamp(W - dx, x0, W);
        for (int x = 0; x < x0; ++x) {
          const int64_t d = int64_t(other[std::clamp(x + dx, 0, W - 1)]) - row[x];
          e[size_t(x)] = uint32_t(uint32_t(d * d) >> shift);
        }
        for (int x = x0; x < x1; ++x) {
          const int32_t d = int32_t(other[x + dx]) - int32_t(row[x]);
          e[size_t(x)] = uint32_t(uint32_t(d * d) >> shift);
        }
        for (int x = x1; x < W; ++x) {
          const int64_t d = int64_t(other[std::clamp(x + dx, 0, W - 1)]) - row[x];
          e[size_t(x)] = uint32_t(uint32_t(d * d) >> shift);
        }
        uint32_t run = 0;
        for (int x = 0; x < std::min(patch, W); ++x) run += e[size_t(x)];
        uint32_t* out = band.rowSums.Get() + size_t(y - band.sumLo) * W;
        for (int x = 0; x < W; ++x) {
          if (x + patch < W) run += e[size_t(x + patch)];
          out[x] = wide ? run : std::min<uint32_t>(run, 65535);
          if (x - patch >= 0) run -= e[size_t(x - patch)];
        }
      }
      // 2. The box sums down the columns against the threshold.
      uint32_t* column = band.columns.Get();
      auto sumRow = [&](int y) { return band.rowSums.Get() + size_t(y - band.sumLo) * W; };
      std::fill(column, column + W, 0u);
      for (int y = std::max(0, band.mapLo - patch); y <= std::min(H - 1, band.mapLo + patch); ++y) {
        const uint32_t* s = sumRow(y);
        for (int x = 0; x < W; ++x) column[x] += s[x];
      }
      for (int y = band.mapLo; y < band.mapHi; ++y) {
        uint8_t* m = band.map.Get() + size_t(y - band.mapLo) * W;
        for (int x = 0; x < W; ++x) m[x] = column[x] < limit ? 1 : 0;
        if (y + 1 == band.mapHi) break;
        if (y + patch + 1 < H) {
          const uint32_t* s = sumRow(y + patch + 1);
          for (int x = 0; x < W; ++x) column[x] += s[x];
        }
        if (y - patch >= 0) {
          const uint32_t* s = sumRow(y - patch);
          for (int x = 0; x < W; ++x) column[x] -= s[x];
        }
      }
      // 3. What each centre lends: its map bit, or with spread the similar centres of the inner
      // window around it, cut at the image border.
      auto mapRow = [&](int y) { return band.map.Get() + size_t(y - band.mapLo) * W; };
      for (int y = band.lendLo; y < band.lendHi; ++y) {
        uint16_t* l = band.lent.Get() + size_t(y - band.lendLo) * W;
        if (!windows) {
          const uint8_t* m = mapRow(y);
          for (int x = 0; x < W; ++x) l[x] = m[x];
          continue;
        }
        uint16_t* a = band.across.Get();
        std::fill(a, a + W, uint16_t(0));
        for (int yy = std::max(0, y - u); yy <= std::min(H - 1, y + u); ++yy) {
          const uint8_t* m = mapRow(yy);
          for (int x = 0; x < W; ++x) a[x] = uint16_t(a[x] + m[x]);
        }
        for (int x = 0; x < W; ++x) {
          uint16_t n = 0;
          for (int xx = std::max(0, x - u); xx <= std::min(W - 1, x + u); ++xx) n = uint16_t(n + a[xx]);
          l[x] = n;
        }
      }
      // 4. Each pixel of the band gathers what the pairs of this offset lend it: as the first
      // member of a pair (partner at +d) and as the partner of the pixel at -d.
      auto lentRow = [&](int y) { return band.lent.Get() + size_t(y - band.lendLo) * W; };
      for (int y = band.y0; y < band.y1; ++y) {
        int64_t* S = sums.Get() + size_t(y) * W;
        int32_t* C = counts.Get() + size_t(y) * W;
        if (y + dy >= 0) {
          const uint16_t* l = lentRow(y);
          const T* partner = in.Get() + size_t(y + dy) * W;
          for (int x = std::max(0, -dx); x < std::min(W, W - dx); ++x) {
            S[x] += int64_t(l[x]) * partner[x + dx];
            C[x] += l[x];
          }
        }
        if (y - dy < H) {
          const uint16_t* l = lentRow(y - dy);
          const T* partner = in.Get() + size_t(y - dy) * W;
          for (int x = std::max(0, dx); x < std::min(W, W + dx); ++x) {
            S[x] += int64_t(l[x - dx]) * partner[x - dx];
            C[x] += l[x - dx];
          }
        }
      }
      if (reporter && omp_get_thread_num() == 0 && !report(k + 1)) stop.store(true, std::memory_order_relaxed);
    }
    if (stop.load(std::memory_order_relaxed)) continue;
    // The rounded mean of the pixel and its partners, mixed with the pixel.
    for (int y = band.y0; y < band.y1; ++y) {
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
  }
  return stop.load() || failed.load() ? 0 : 1;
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
