// The detail mode of CVariableBlur: the develop parameters' detail amount per pixel blurs where it
// is negative.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "BlendModes.h"
#include "DevelopParams.h"
#include "FilterSupport.h"
#include "ImageMath.h"
#include "LocalMaskSet.h"
#include "VariableBlur.h"

namespace {

// Where the extent lies in the pass source and in the masks. The extent's pixel (x, y) is read
// from the source at (x + columnOffset, y + rowOffset), and from a mask at the scaled, truncated
// position plus maskColumn and maskRow.
struct DetailGeometry {
  int W = 0, H = 0;                    // extent
  int rowOffset = 0, columnOffset = 0;  // of the extent in the pass source
  int maskRow = 0, maskColumn = 0;
  double scale = 1.0;
};

struct DetailSets {
  LocalMaskSet sets[3];
  float sharpening = 0.0f;
  // Frees the sets on each way out of the scope; DetailPass keeps only a reference, so this object
  // must outlive the passes.
  ~DetailSets() {
    for (LocalMaskSet& s : sets) FreeLocalMaskArray(s);
  }
};

// The detail amount D at pixel (x, y) of the extent.
float DetailAmount(const DetailSets& d, const DetailGeometry& g, int x, int y) {
  float D = 0.0f;
  for (const LocalMaskSet& set : d.sets)
    for (int i = 0; i < set.Count; ++i) {
      const CDIB* m = set.Masks[i].Get();
      if (!m || !set.Values) continue;
      const int mx = std::clamp(int(x * g.scale) + g.maskColumn, 0, m->GetWidth() - 1);
      const int my = std::clamp(int(y * g.scale) + g.maskRow, 0, m->GetHeight() - 1);
      // Overlapping masks add up: a value of -50 under a mask byte of 128 contributes about -25.1.
      D += float(set.Values[i]) * float(m->GetScanLine(my)[mx]) * (1.0f / 255.0f);
    }
  return D + d.sharpening;
}

// The row and column pass over samples of type T. Row y writes output row y alone and Column x
// writes column x alone, so either can be split among threads.
template <class T>
struct DetailPass {
  const CDIB* source;
  CDIB* output;
  int step;  // samples per pixel
  bool wide;
  const DetailGeometry& g;
  const DetailSets& d;
  // Blur radius in pixels per unit of negative detail.
  float c;
  const double* reciprocal;

  // Truncated mean of channel ch over samples lo to hi - 1, where hi must exceed lo. The prefix
  // sums may wrap at 2^32; their unsigned difference still holds as long as the window's own sum
  // fits.
  uint32_t Mean(const std::vector<uint32_t>& S, int ch, int lo, int hi) const {
    const uint32_t n = uint32_t(hi - lo), sum = S[size_t(hi) * 3 + ch] - S[size_t(lo) * 3 + ch];
    // The rounded reciprocal can put the quotient one off, which the next lines correct: 49 times
    // the double 1/49 falls just below 1 and truncates to 0, then becomes 1.
    uint32_t q = uint32_t(double(sum) * reciprocal[n]);
    if (uint64_t(q + 1) * n <= sum) ++q;
    else if (uint64_t(q) * n > sum) --q;
    return q;
  }

  void Row(int y, std::vector<uint32_t>& S, std::vector<float>& amounts) const {
    const T* s = reinterpret_cast<const T*>(source->GetScanLine(y + g.rowOffset)) + size_t(g.columnOffset) * step;
    T* o = reinterpret_cast<T*>(output->GetScanLine(y));
    const int W = g.W;
    // The sums are complete before the first pixel is written, so the box means see unblurred
    // samples even when source and output are the same memory.
    S.assign(size_t(W + 1) * 3, 0);
    for (int x = 0; x < W; ++x)
      for (int ch = 0; ch < 3; ++ch) S[size_t(x + 1) * 3 + ch] = S[size_t(x) * 3 + ch] + s[size_t(x) * step + ch];
    amounts.resize(size_t(W));
    for (int x = 0; x < W; ++x) {
      const float D = DetailAmount(d, g, x, y);
      // Zero or positive detail becomes a value not above 0, which the threshold below treats as
      // no blur.
      amounts[size_t(x)] = D < 0.0f ? -(c * D) : -D;
    }
    // In place from the second pass on: the left neighbour is read after it was replaced.
    const T* live = static_cast<const void*>(s) == static_cast<const void*>(o) ? o : s;
    for (int x = 0; x < W; ++x) {
      const float a = amounts[size_t(x)];
      T* px = o + size_t(x) * step;
      if (a < 0.01f) {
        if (live != o) std::copy(s + size_t(x) * step, s + size_t(x + 1) * step, px);
        continue;
      }
      // The end pixels come here at small radii too, because the other branch reads both
      // neighbours. Windows are clipped to the row and divided by the length that is left.
      if (a >= 2.0f || x == 0 || x == W - 1) {
        // At least 1, so that the smaller window of radius P - 1 still contains x itself.
        const int P = std::max(1, int(std::floor(a)));
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t A = Mean(S, ch, std::max(x - P, 0), std::min(x + P + 1, W));
          const uint32_t B = Mean(S, ch, std::max(x - P + 1, 0), std::min(x + P, W));
          px[ch] = T(uint32_t((float(B) - float(A)) * (a - float(P)) + float(A)));
        }
      } else {
        // Below radius 2 the neighbours' mean is mixed in by a / 2. With a = 1, neighbours 10 and
        // 20 and sample 31: side is 15, the result 23.
        const float t = a * 0.5f;
        for (int ch = 0; ch < 3; ++ch) {
          const uint32_t side = (uint32_t(live[size_t(x - 1) * step + ch]) + live[size_t(x + 1) * step + ch]) / 2;
          px[ch] = T(uint32_t(float(side) * t + float(s[size_t(x) * step + ch]) * (1.0f - t)));
        }
      }
      if (wide) px[3] = T(0xFFFF);
      else if (step == 4) px[3] = s[size_t(x) * step + 3];
    }
  }

  // Blurs one column of the output in place, so the row pass must have finished all rows before
  // this runs.
  void Column(int x, std::vector<uint32_t>& S) const {
    const int H = g.H;
    S.assign(size_t(H + 1) * 3, 0);
    for (int y = 0; y < H; ++y) {
      const T* px = reinterpret_cast<const T*>(output->GetScanLine(y)) + size_t(x) * step;
      for (int ch = 0; ch < 3; ++ch) S[size_t(y + 1) * 3 + ch] = S[size_t(y) * 3 + ch] + px[ch];
    }
    for (int y = 0; y < H; ++y) {
      const float D = DetailAmount(d, g, x, y);
      if (D >= 0.0f) continue;
      const float a = -(c * D);
      T* px = reinterpret_cast<T*>(output->GetScanLine(y)) + size_t(x) * step;
      if (a > 1.99f || y == 0 || y == H - 1) {
        // Radius 0 is possible at the first and last row and gives the sample back. At y = 0 a
        // radius of 2 averages rows 0 to 2.
        const int radius = int(std::nearbyint(a));
        for (int ch = 0; ch < 3; ++ch) px[ch] = T(Mean(S, ch, std::max(y - radius, 0), std::min(y + radius, H - 1) + 1));
      } else {
        // Going down the column, the row above already holds its blurred value while the row below
        // does not; changing the loop's order changes the result.
        const T* above = reinterpret_cast<const T*>(output->GetScanLine(y - 1)) + size_t(x) * step;
        const T* below = reinterpret_cast<const T*>(output->GetScanLine(y + 1)) + size_t(x) * step;
        const float t = a * 0.5f;
        for (int ch = 0; ch < 3; ++ch)
          px[ch] = T(uint32_t(float((uint32_t(above[ch]) + below[ch]) / 2) * t + float(px[ch]) * (1.0f - t)));
      }
      if (wide) px[3] = T(0xFFFF);
    }
  }
};

}  // namespace

bool CVariableBlur::BlurWithDetailMasks(CDIB* output, const CDIB* passSource, const CVariableBlurParams& p,
                                        bool firstPass) {
  // The sample type and step follow from the source's depth alone, so the output must have the
  // same format.
  const int bits = passSource->GetBitCount();
  if (bits != 24 && bits != 64) return false;
  const CDevelopParams* dp = p.developParams;
  const bool lists[3] = {dp->DetailBrushes.Active && dp->DetailBrushes.IsActive(),
                         dp->DetailGradients.Active && dp->DetailGradients.IsActive(),
                         dp->DetailRadialGradients.Active && dp->DetailRadialGradients.IsActive()};
  SIZE maskSize{0, 0};
  if (!GetLocalAdjustmentMaskSize(3, dp, &maskSize)) return false;
  // The radius grows as PixelScale shrinks: at 0.5, c is 0.4 and a detail of -25 gives radius 10.
  // PixelScale must not be 0.
  const float c = float(0.2 * (1.0 / double(p.PixelScale)));
  DetailGeometry g;
  g.W = output->GetWidth();
  g.H = output->GetHeight();
  CMaskRect maskRect;
  maskRect.m_rect = dp->DetailBrushes.MaskSourceRect;
  RECT outRect{0, 0, g.W, g.H};
  int endColumn = g.W, endRow = g.H;
  // The brush list's rectangles place the masks of all three lists, whether or not brushes are
  // active.
  maskRect.MapMaskROI(dp->DetailBrushes.MaskTargetRect, &outRect, p.roi, output->GetSize(), passSource->GetSize(),
                      p.fullWidth, maskSize, true, 0, &endRow, 0, &g.columnOffset, &g.rowOffset, &endColumn,
                      &g.maskRow, &g.maskColumn, &g.scale);
  // Keeps the extent inside both images: with a source 1000 wide and a column offset of 300, at
  // most 700 columns remain.
  g.W = std::clamp(endColumn, 0, std::min(output->GetWidth(), passSource->GetWidth() - g.columnOffset));
  g.H = std::clamp(endRow, 0, std::min(output->GetHeight(), passSource->GetHeight() - g.rowOffset));
  if (g.W <= 0 || g.H <= 0) return false;
  DetailSets d;
  if (lists[0]) CollectDetailBrushMasks(dp, &d.sets[0]);
  if (lists[1]) CollectDetailGradientMasks(dp, &d.sets[1]);
  if (lists[2]) CollectDetailRadialMasks(dp, &d.sets[2]);
  // Sharpening offsets negative masks: an Amount of 30 adds 10, so a mask sum of -8 ends at 2 and
  // is not blurred.
  d.sharpening = dp->Sharpening ? float(dp->Sharpening->Amount) * 0.33333334f : 0.0f;
  // Indexed by window length, which is at most the longer side of the extent. Both passes share
  // the table read-only.
  std::vector<double> reciprocal(size_t(std::max(g.W, g.H)) + 2, 0.0);
  for (size_t n = 1; n < reciprocal.size(); ++n) reciprocal[n] = 1.0 / double(n);

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  auto report = [&](int chunk) { ReportLine(chunk, loop, p); };
  // The argument serves only to choose the sample type T.
  auto run = [&](auto sample) {
    using T = decltype(sample);
    DetailPass<T> pass{passSource, output, bits == 64 ? 4 : 3, bits == 64, g, d, c, reciprocal.data()};
    const int N = std::max(1, omp_get_max_threads());
    const bool team = filters::WorthATeam(int64_t(g.W) * g.H);
#pragma omp parallel for schedule(static) num_threads(N) if (team)
    for (int i = 0; i < N; ++i) {
      std::vector<uint32_t> sums;
      std::vector<float> amounts;
      // Band i of N; 10 rows in 4 bands start at 0, 2, 5 and 7, so no row is missed or done twice.
      // A stop request is seen between rows and leaves the output partly processed.
      for (int y = int(int64_t(i) * g.H / N); y < int(int64_t(i + 1) * g.H / N) && loop.Running(); ++y) {
        pass.Row(y, sums, amounts);
        report(i);
      }
    }
    if (!loop.Running()) return;
    // The row loop has joined its threads by now, and the column pass below then blurs the tinted
    // pixels as well.
    if (firstPass && p.showDetailMask) TintDetailMask(output, passSource, p, g.W, g.H, g.rowOffset, g.columnOffset,
                                                       g.maskRow, g.maskColumn, g.scale);
#pragma omp parallel for schedule(static) num_threads(N) if (team)
    for (int i = 0; i < N; ++i) {
      std::vector<uint32_t> sums;
      for (int x = int(int64_t(i) * g.W / N); x < int(int64_t(i + 1) * g.W / N) && loop.Running(); ++x) {
        pass.Column(x, sums);
        report(i);
      }
    }
  };
  if (bits == 24) run(uint8_t());
  else run(uint16_t());
  // False here means the run was stopped; the earlier returns give false before any pixel is
  // written.
  return loop.Running();
}

// The area of the first shown detail mask tinted with its display colour (at most 150 of 255),
// after the first horizontal pass so that the pass does not copy over it, at the extent's own
// columns in the source.
void CVariableBlur::TintDetailMask(CDIB* output, const CDIB* passSource, const CVariableBlurParams& p, int W, int H,
                                   int rowOffset, int columnOffset, int maskRow, int maskColumn, double scale) {
  CDIBHandle mask;
  BYTE colour8[3] = {0, 0, 0};
  WORD colour16[4] = {0, 0, 0, 0};
  p.developParams->GetDetailMask(mask, true, true, true, colour8, colour16);
  if (mask.IsNull()) return;
  const int bits = output->GetBitCount(), mw = mask->GetWidth(), mh = mask->GetHeight();
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(W) * H))
  for (int y = 0; y < H; ++y) {
    const BYTE* src = passSource->GetScanLine(y + rowOffset);
    BYTE* dst = output->GetScanLine(y);
    // The same nearest-sample mapping as in DetailAmount, so the tint lines up with the blurred
    // area.
    const int my = std::clamp(int(y * scale) + maskRow, 0, mh - 1);
    const BYTE* m = mask->GetScanLine(my);
    for (int x = 0; x < W; ++x) {
      const int mx = std::clamp(int(x * scale) + maskColumn, 0, mw - 1);
      // Truncated: a mask byte of 128 gives 75.
      const int opacity = int(m[mx] * 0.5882352941176471);
      if (bits == 64) {
        const WORD* s = reinterpret_cast<const WORD*>(src) + 4 * size_t(x + columnOffset);
        WORD* o = reinterpret_cast<WORD*>(dst) + 4 * size_t(x);
        // Mixes from the source sample, replacing the row pass's result. Source 1000, colour 65535
        // and opacity 75 give 19980; the products stay within int.
        for (int ch = 0; ch < 3; ++ch) o[ch] = WORD((s[ch] * (255 - opacity) + colour16[ch] * opacity) / 255);
        o[3] = s[3];
      } else {
        const BYTE* s = src + 3 * size_t(x + columnOffset);
        BYTE* o = dst + 3 * size_t(x);
        // The source pixel is laid down first because BlendPixel24 is given no other background
        // than o.
        o[0] = s[0], o[1] = s[1], o[2] = s[2];
        BlendPixel24(o, colour8, opacity, 0);
      }
    }
  }
}
