/*
 * Denoises single planes and whole colour images with a multi-level form of non-local means. A
 * plane may first pass a median prefilter, is then split into a pyramid, and is denoised from the
 * coarsest level down, each level being merged into the next before that one is treated. A colour
 * image is converted to one luma and two chroma 16-bit planes, which are denoised with different
 * settings and joined again. Every stage reports within its own part of start to end, and a
 * failure or a stop request comes back as a null handle or 0.
 */
#include "PlaneDenoise.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "ImagePyramid.h"
#include "LumaChromaConverter.h"
#include "MultistageMedian.h"
#include "NLMDenoiseLevel.h"

namespace {

CDIBHandle NewPlane(int width, int height, int bits) {
  CDIBHandle h;
  if (auto factory = CDIBFactory::GetInstance())
    factory->GetDIB(h, width, height, bits, 0, nullptr, nullptr, bits == 16 ? TRUE : FALSE);
  return h;
}

// Rows 0 .. height - 1 in parallel with the shared row counter, thread 0 reporting
// trunc((finished / height x (end - start) + start) x 100); false when stopped.
template <class RowStep>
bool ParallelRows(int height, FilterProgressCallback progress, void* data, double start, double end, RowStep&& step) {
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
#pragma omp parallel for schedule(static)
  for (int y = 0; y < height; ++y) {
    // An OpenMP loop cannot be left early, so after a stop the remaining rows are just skipped.
    if (stop.load(std::memory_order_relaxed)) continue;
    step(y);
    const int done = finished.fetch_add(1) + 1;
    if (progress && omp_get_thread_num() == 0 &&
        progress(data, int32_t((double(done) / height * (end - start) + start) * 100.0), 100) == 0)
      stop = true;
  }
  return !stop;
}

// Grows with the square root of the amount but not below 2 pixels: a = 1 gives 4, and a = 0.25 or
// less gives 2.
float SearchRadius(float a) { return std::max(4.0f * std::sqrt(std::max(a, 0.0f)), 2.0f); }

}  // namespace

int PyramidLevelCount(int width, int height, int levels) {
  // The factor turns the natural logarithm into base 2, so m is about how often the shorter side
  // can be halved. A side of 10 gives 3, which limits a request for 4 levels to 3.
  const int m = int(std::log(float(std::max(1, std::min(width, height)))) * 1.442695f);
  return std::max(levels >= m ? m : levels, 1);
}

CDIBHandle PyramidDenoisePlane(const CDIBHandle& plane, float a, float b, float c, int patchRadius, float searchRadius,
                               int spread, int tableMode, int levels, float levelFactor,
                               FilterProgressCallback progress, void* data, double start, double end,
                               bool mayOverwrite) {
  if (plane.IsNull()) return {};
  const int bits = plane->GetBitCount();
  if (bits != 8 && bits != 16) return {};
  // With nothing to do the caller gets its own plane back, not a copy, even if mayOverwrite is
  // false.
  if (!((a > 0 && b > 0) || c > 0)) return plane;
  const int W = plane->GetWidth(), H = plane->GetHeight();
  const int L = PyramidLevelCount(W, H, levels);
  std::vector<float> threshold(static_cast<size_t>(L)), mix(static_cast<size_t>(L));
  for (int l = 0; l < L; ++l) {
    // The threshold falls quickly towards coarser levels: a = 0.5 and a factor of 0.15 give 0.25,
    // 0.0375, 0.005625. Coarser levels are mixed in 1.2 times as strongly as level 0.
    threshold[size_t(l)] = std::min(a * a * std::pow(levelFactor, float(l)), 1.0f);
    mix[size_t(l)] = l == 0 ? b : std::min(1.2f * b, 1.0f);
  }
  // One step per level, one for building the pyramid and one for the prefilter if it runs: four
  // levels with prefilter make 6.
  const int steps = L + (c > 0 ? 2 : 1);
  const double step = (end - start) / steps;
  int at = 0;
  // Hands out the next equal part of the progress range, so it must be called once per stage, in
  // order.
  auto slice = [&](double& lo, double& hi) {
    lo = start + step * at;
    hi = start + step * ++at;
  };

  CDIBHandle work;
  if (c > 0) {
    // When overwriting is allowed the median filter gets the same buffer as source and target.
    work = mayOverwrite ? plane : NewPlane(W, H, bits);
    if (work.IsNull()) return {};
    double lo, hi;
    slice(lo, hi);
    const auto filter = bits == 8 ? &MedianPrefilter8 : &MedianPrefilter16;
    if (!filter(W, H, plane->GetBits(), work->GetBits(), c, progress, data, lo, hi)) return {};
  } else if (mayOverwrite) {
    work = plane;
  } else {
    CDIBFactory::GetInstance()->CopyDIB(work, plane);
    if (work.IsNull()) return {};
  }

  CImagePyramid pyramid;
  double lo, hi;
  slice(lo, hi);
  if (!pyramid.Build(work, L, progress, data, lo, hi)) return {};
  for (int l = L - 1; l >= 0; --l) {
    // The slice is taken even if the level is skipped, which keeps later progress in place.
    slice(lo, hi);
    // At a zero threshold no patch would count as similar and the level would come out unchanged,
    // so the work is saved.
    if (threshold[size_t(l)] > 0 &&
        !NLMDenoiseLevel(pyramid.GetLevel(l), threshold[size_t(l)], mix[size_t(l)], searchRadius, patchRadius, spread,
                         tableMode, progress, data, lo, hi))
      return {};
    // There is at least one level, so the loop ends here with the full-size plane.
    if (l == 0) return pyramid.GetLevel(0);
    if (pyramid.CollapseTop(nullptr, nullptr, 0, 1).IsNull()) return {};
  }
  return {};
}

CDIBHandle DenoiseLumaPlane(const CDIBHandle& plane, float a, float mix, float prefilter, int detailView,
                            FilterProgressCallback progress, void* data, double start, double end, bool mayOverwrite) {
  // Luma compares 5 x 5 patches and spreads each match over the patch's inner window. Table 0
  // weakens the effect with brightness, from 1.5 times the mix at black to 0.6 times at white,
  // capped at 1.
  CDIBHandle out = PyramidDenoisePlane(plane, a, mix, prefilter, 2, SearchRadius(a), 1, 0, 4, 0.15f, progress, data,
                                       start, end, mayOverwrite);
  if (!out.IsNull() && detailView && !PreviewFineDetail(out, 5, progress, data)) return {};
  return out;
}

CDIBHandle DenoiseChromaPlane(const CDIBHandle& plane, float a, float mix, float prefilter, int detailView,
                              FilterProgressCallback progress, void* data, double start, double end,
                              bool mayOverwrite) {
  if (plane.IsNull() || plane->GetBitCount() != 16) return {};
  // Chroma uses 3 x 3 patches without spreading. Doubling the amount makes the threshold four
  // times as high before its cap, while the search radius still follows the undoubled amount.
  // Table 1 acts most near the neutral middle and least on strong colours.
  CDIBHandle out = PyramidDenoisePlane(plane, 2 * a, mix, prefilter, 1, SearchRadius(a), 0, 1, 4, 0.15f, progress,
                                       data, start, end, mayOverwrite);
  if (!out.IsNull() && detailView && !PreviewFineDetail(out, 5, progress, data)) return {};
  return out;
}

// Keeps only the finest pyramid level, amplified around mid-grey, by flattening all others to the
// middle value. A gain of 0 flattens that one too. The caller's handle is replaced only on
// success.
int32_t PreviewFineDetail(CDIBHandle& plane, int gain, FilterProgressCallback progress, void* data) {
  if (plane.IsNull()) return 0;
  CImagePyramid pyramid;
  if (!pyramid.Build(plane, 3, progress, data, 0, 1)) return 0;
  const bool wide = plane->GetBitCount() == 16;
  const int mid = wide ? 32767 : 127, top = wide ? 65535 : 255;
  for (int i = 0; i < pyramid.GetCount(); ++i) {
    // The values passed are constant; the call only asks whether to stop.
    if (progress && progress(data, 1, 1) == 0) return 0;
    CDIBHandle level = pyramid.GetLevel(i);
    const int k = i == 0 ? gain : 0, w = level->GetWidth();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < level->GetHeight(); ++y) {
      BYTE* row = level->GetScanLine(y);
      for (int x = 0; x < w; ++x) {
        const int v = wide ? reinterpret_cast<WORD*>(row)[x] : row[x];
        // With 8 bits and a gain of 5, 130 becomes 5 * 3 + 127 = 142, while 160 would reach 292
        // and is clamped to 255.
        const int out = std::clamp(k * (v - mid) + mid, 0, top);
        if (wide)
          reinterpret_cast<WORD*>(row)[x] = WORD(out);
        else
          row[x] = BYTE(out);
      }
    }
  }
  CDIBHandle collapsed = pyramid.Collapse(progress, data, 0, 1);
  if (collapsed.IsNull()) return 0;
  plane = collapsed;
  return 1;
}

CDIBHandle DenoiseColorImage(const CDIBHandle& image, float lumaAmount, float lumaMix, float lumaPrefilter,
                             float colorAmount, float colorMix, float chromaPrefilter, int lumaView, int colorView,
                             FilterProgressCallback progress, void* data, double start, double end,
                             bool mayOverwriteSource, bool storeChroma, ChromaSlots& slots) {
  if (image.IsNull()) return {};
  const int bits = image->GetBitCount();
  if (bits != 24 && bits != 32 && bits != 64) return {};
  const int W = image->GetWidth(), H = image->GetHeight();
  CDIBHandle Y = NewPlane(W, H, 16), Cb = NewPlane(W, H, 16), Cr = NewPlane(W, H, 16);
  if (Y.IsNull() || Cb.IsNull() || Cr.IsNull()) return {};
  CLumaChromaConverter converter;
  converter.SetLumaWeights();
  converter.BuildTables();
  // Five equal phases: splitting, luma, the two chroma planes, and joining.
  const double phase = 0.2 * (end - start);
  auto plane = [](const CDIBHandle& p, int y) { return reinterpret_cast<WORD*>(p->GetScanLine(y)); };

  if (!ParallelRows(H, progress, data, start, start + phase, [&](int y) {
        const BYTE* row = image->GetScanLine(y);
        if (bits == 64)
          converter.ToPlanes16(reinterpret_cast<const WORD*>(row), W, plane(Y, y), plane(Cb, y), plane(Cr, y));
        else
          converter.ToPlanes8(row, W, bits / 8, plane(Y, y), plane(Cb, y), plane(Cr, y));
      }))
    return {};
  // The planes were created here, so they may be overwritten to spare a copy.
  Y = DenoiseLumaPlane(Y, lumaAmount, lumaMix, lumaPrefilter, 0, progress, data, start + phase, start + 2 * phase,
                       true);
  if (Y.IsNull()) return {};
  // Stored chroma is accepted on its size alone. The caller has to empty the slots when the image
  // or the colour settings change, or the old colours are used again.
  auto sameSize = [&](const CDIBHandle& p) { return !p.IsNull() && p->GetWidth() == W && p->GetHeight() == H; };
  Cb = sameSize(slots.Cb) ? slots.Cb
                          : DenoiseChromaPlane(Cb, colorAmount, colorMix, chromaPrefilter, 0, progress, data,
                                               start + 2 * phase, start + 3 * phase, true);
  if (Cb.IsNull()) return {};
  Cr = sameSize(slots.Cr) ? slots.Cr
                          : DenoiseChromaPlane(Cr, colorAmount, colorMix, chromaPrefilter, 0, progress, data,
                                               start + 3 * phase, start + 4 * phase, true);
  if (Cr.IsNull()) return {};
  if (storeChroma) {
    slots.Cb = Cb;
    slots.Cr = Cr;
  }
  // If just one view is on, the other kind of plane gets a gain of 0 and turns flat, so only the
  // chosen detail shows.
  if (lumaView || colorView) {
    if (!PreviewFineDetail(Y, lumaView ? 5 : 0, progress, data) ||
        !PreviewFineDetail(Cb, colorView ? 5 : 0, progress, data) ||
        !PreviewFineDetail(Cr, colorView ? 5 : 0, progress, data))
      return {};
  }
  // Without a new image the output shares the source's pixels, and a stop during the last phase
  // leaves the source partly converted.
  CDIBHandle output = image;
  if (!mayOverwriteSource) {
    CDIBFactory::GetInstance()->GetDIB(output, W, H, bits, image->GetColorCount(), image->GetColorTable());
    if (output.IsNull()) return {};
  }
  if (!ParallelRows(H, progress, data, start + 4 * phase, end, [&](int y) {
        const BYTE* source = image->GetScanLine(y);
        BYTE* row = output->GetScanLine(y);
        if (bits == 64) {
          // The fourth channel is saved before the conversion writes the row, because source and
          // output may be the same memory.
          std::vector<WORD> alpha(static_cast<size_t>(W));
          for (int x = 0; x < W; ++x) alpha[size_t(x)] = reinterpret_cast<const WORD*>(source)[x * 4 + 3];
          converter.FromPlanes16(plane(Y, y), plane(Cb, y), plane(Cr, y), W, reinterpret_cast<WORD*>(row));
          for (int x = 0; x < W; ++x) reinterpret_cast<WORD*>(row)[x * 4 + 3] = alpha[size_t(x)];
        } else {
          converter.FromPlanes8(plane(Y, y), plane(Cb, y), plane(Cr, y), W, bits / 8, row, y);
          if (bits == 32)
            for (int x = 0; x < W; ++x) row[x * 4 + 3] = source[x * 4 + 3];
        }
      }))
    return {};
  return output;
}
