// The per-pixel pass of the tone and colour stage of rendered images: exposure, the light curve,
// contrast and fill light, white balance, the colour processor, cross-process, split tone and the
// tone curves from tables, with the histograms, the thumbnail, the soft clip and the mask overlay.
#include <algorithm>
#include <cmath>

#include <omp.h>

#include "AdvancedColorProcessor.h"
#include "BlendModes.h"
#include "Dib.h"
#include "ImageMath.h"
#include "LocalAdjustmentList.h"
#include "LocalMaskRows.h"
#include "PhotoTonePass.h"
#include "ToneCurveTables.h"

namespace {

// Round to nearest in single precision.
inline int RoundF(float v) { return int(std::nearbyint(v)); }

inline int Clamp(int v, int maximum) { return v < 0 ? 0 : (v > maximum ? maximum : v); }

// Adds the three lists' contributions at one mask pixel, so overlapping adjustments accumulate
// instead of replacing one another.
double SetsSum(const LocalMaskSet* const sets[PhotoTonePass::ListCount], bool doubles, int column, int row) {
  double sum = 0.0;
  for (int l = 0; l < PhotoTonePass::ListCount; ++l) sum += LocalMaskSum(sets[l], doubles, column, row);
  return sum;
}

// The counts lie in four runs of 256: red, green, blue, luma. The shift brings a level down to 8
// bits, and the levels must already be clamped, or a count would land in a neighbouring run.
inline void Count(int32_t* h, int r, int g, int b, int shift) {
  ++h[r >> shift];
  ++h[256 + (g >> shift)];
  ++h[512 + (b >> shift)];
  // The weights add up to 1024, so the shift by 10 divides them out and 512 rounds: three levels
  // of 255 give a luma of 255.
  ++h[768 + (((306 * r + 601 * g + 117 * b + 512) >> 10) >> shift)];
}

// The contrast and fill-light value of one channel from the lists' entries under the pixel.
struct LocalToneValue {
  // F is the squared fill total, f the number whose logarithm is taken, c the scaled contrast and
  // scale the reciprocal of that logarithm, or 0 without fill.
  double F, f, c, scale;
};

// Weights the active entries' values by their mask at this pixel, adds the global settings, and
// derives what ComputeToneValue takes. The three channels of a pixel share one result.
LocalToneValue LocalTone(const PhotoTonePass& p, int column, int row) {
  double fillSum = 0.0, contrastSum = 0.0;
  for (const LocalAdjustmentList* list : p.fillContrastLists) {
    if (!list) continue;
    for (const LocalAdjustmentEntry& e : list->Entries) {
      const CDIB* mask = e.Mask.Get();
      if (!mask || !e.Active) continue;
      const BYTE v = LocalMaskByte(mask, column, row);
      if (v == 0) continue;
      const double m = v / 255.0;
      fillSum += m * e.FillLight;
      contrastSum += m * e.Contrast;
    }
  }
  LocalToneValue t;
  // The sum is squared, not its parts: a global 0.3 and a local 0.2 under a full mask give F =
  // 0.25, so f = 6 and scale = 1 / ln 6, about 0.56.
  t.F = (fillSum + p.fill) * (fillSum + p.fill);
  t.f = t.F > 0.0 ? 20.0 * t.F + 1.0 : (t.F == 0.0 ? 1.0 : t.F + 1.000001);
  t.c = contrastSum + p.contrast;
  // Positive contrast counts twice as strongly as negative: +50 becomes 1.0, -50 becomes -0.5.
  t.c *= t.c > 0.0 ? 0.02 : 0.01;
  // Without fill f is 1 and its logarithm 0, so the division has to be avoided.
  t.scale = t.F != 0.0 ? 1.0 / std::log(t.f) : 0.0;
  return t;
}

// When an 8-bit colour pass does nothing but look levels up in tables (exposure, contrast, tone
// curves), each channel's level maps to one output level: the three maps, by R, G, B.
bool TablesOnly(const PhotoTonePass& p) {
  // Rules out whatever mixes channels, depends on the position or exceeds 256 levels. The tone
  // curve may stay because it works on one channel at a time, and the soft clip matters only when
  // this pass applies it. A new per-pixel stage needs its switch added here, or mapped rows would
  // skip it.
  return !p.deep && !p.grey && p.bytes >= 3 && p.maximum == 255 && !p.localExposure && !p.lighting &&
         !p.localFillContrast && !p.whiteBalance && !p.colour && !p.crossProcess && !p.splitTone && !p.overlay &&
         !p.paintedMask && !(p.softClip && !p.tuningIII);
}

// Composes the same chain as the per-pixel loop, so a change to the order or the clamping there
// has to be made here too.
void BuildLevelMaps(const PhotoTonePass& p, BYTE maps[3][256]) {
  for (int k = 0; k < 3; ++k)
    for (int v = 0; v < 256; ++v) {
      // The inner clamp keeps the exposed level a valid index into the contrast table.
      int c = Clamp(p.contrastTable[Clamp(p.exposureTable[v], 255)], 255);
      // The table has 65536 entries per channel even for 8-bit images, so blue level 10 is at
      // 131082.
      if (p.toneCurve) c = p.toneTable[65536 * k + c];
      maps[k][v] = BYTE(Clamp(c, 255));
    }
}

}  // namespace

// Each row is set up once (scan lines, base lines, mask row, thumbnail line), then either mapped
// through the three tables or taken pixel by pixel through the stages in order. A pixel may be
// written, sampled or both. When the histogram vectors are not empty they need one buffer per
// OpenMP thread. After a cancel the output is only partly written.
int64_t ApplyPhotoToneAndColorRows(PhotoTonePass& p) {
  const int top = p.work.top, bottom = p.work.bottom, H = p.height, M = p.maximum;
  const int outHeight = p.rect.bottom - p.rect.top;
  const int srcW = p.source->GetWidth(), srcH = p.source->GetHeight();
  // Keeps the remainders and divisions below from dividing by zero.
  const int step = std::max(1, p.sampleStep);
  const double half = M * 0.5;
  const int workHeight = bottom - top;
  int64_t samples = 0;
  const bool tablesOnly = TablesOnly(p);
  BYTE maps[3][256];
  if (tablesOnly) BuildLevelMaps(p, maps);

#pragma omp parallel for schedule(static) reduction(+ : samples)
  for (int R = top; R < bottom; ++R) {
    // A parallel for loop cannot be left with break, so after a cancel the remaining rows are
    // passed over one at a time.
    if (p.cancelled.load(std::memory_order_relaxed)) continue;
    const int thread = omp_get_thread_num();
    const int outRow = R - p.rect.top;
    const bool outputRow = outRow >= 0 && outRow < outHeight;
    // Sampling is anchored to the full image, not to the work rectangle: with H = 100 and a step
    // of 8, R = 99 and R = 91 are sampled, which are stored rows 0 and 8.
    const bool sampledRow = p.wantHistograms && (H - 1 - R) % step == 0;
    const int srcRow = p.sourceIsRegion ? R - p.rect.top : R;
    if ((outputRow || sampledRow) && srcRow >= 0 && srcRow < srcH) {
      // Threads count into buffers of their own, so the increments need no lock.
      int32_t* before = p.before.empty() ? nullptr : p.before[size_t(thread)].data();
      int32_t* after = p.after.empty() ? nullptr : p.after[size_t(thread)].data();
      const BYTE* in = p.source->GetScanLine(srcH - 1 - srcRow);
      BYTE* out = nullptr;
      if (outputRow) {
        // Stored rows run opposite to R, hence the subtraction. If the row falls outside the
        // output, out stays null and the row can still be sampled.
        const int rows = p.output->GetHeight();
        const int row = p.intoTarget ? R : outRow;
        if (row >= 0 && row < rows) out = p.output->GetScanLine(rows - 1 - row);
      }
      const BYTE *lineA = nullptr, *lineB = nullptr;
      if (p.lighting) {
        const int hB = p.baseB->GetHeight();
        // A base map shorter than the rectangle's bottom edge is aligned at the bottom: with
        // rect.bottom = 1000 and hB = 400, row 999 reads base row 399.
        int baseRow = p.rect.bottom > hB ? R + (hB - p.rect.bottom) : R;
        if (p.sourceIsRegion && p.baseRowsByOutputRow) baseRow = outRow;
        lineA = p.baseA->GetScanLine(p.baseA->GetHeight() - 1 - std::clamp(baseRow, 0, p.baseA->GetHeight() - 1));
        lineB = p.baseB->GetScanLine(hB - 1 - std::clamp(baseRow, 0, hB - 1));
      }
      int maskRow = 0;
      if (p.anyMask) {
        // Rows are truncated while columns are rounded: at a scale of 4, row 7 gives mask row 1
        // but column 7 gives mask column 2. The offset is applied only if the shifted row stays
        // above 0 and below the mask height.
        maskRow = int(R / p.maskScale);
        if (p.maskOffsetY != 0 && maskRow + p.maskOffsetY < p.maskHeight && maskRow + p.maskOffsetY > 0)
          maskRow += p.maskOffsetY;
        // With a height of 0 the clamp's upper bound would lie below its lower one, which
        // std::clamp does not allow.
        if (p.maskHeight != 0) maskRow = std::clamp(maskRow, 0, p.maskHeight - 1);
      }
      BYTE* thumbLine = nullptr;
      if (p.thumbnail && sampledRow) {
        const int t = (H - 1 - R) / step;
        if (t < p.thumbnail->GetHeight()) thumbLine = p.thumbnail->GetScanLine(t);
      }
      const int thumbBytes = p.thumbnail ? p.thumbnail->GetBitCount() / 8 : 0;
      const int outBytes = p.bytes;

      // A row with no samples to take, through the three maps at once.
      const bool mapped = tablesOnly && !sampledRow;
      // Only the pixel loop is skipped for a mapped row; it still reaches the progress count at
      // the end.
      if (mapped && out) {
        const int shift = p.sourceIsRegion ? p.rect.left : 0;
        // Intersects the work columns, the output rectangle and the columns the source holds. A
        // region source 100 wide with rect.left = 200 covers x from 200 to 299.
        const int from = std::max({p.work.left, LONG(p.rect.left), LONG(shift)});
        const int to = std::min({p.work.right, LONG(p.rect.right), LONG(srcW + shift)});
        for (int x = from; x < to; ++x) {
          const BYTE* px = in + size_t(x - shift) * outBytes;
          BYTE* d = out + size_t(p.intoTarget ? x : x - p.rect.left) * outBytes;
          // The bytes are stored B, G, R while the maps are ordered R, G, B.
          d[0] = maps[2][px[0]];
          d[1] = maps[1][px[1]];
          d[2] = maps[0][px[2]];
        }
      }

      for (int x = p.work.left; !mapped && x < p.work.right; ++x) {
        int maskColumn = 0;
        if (p.anyMask) {
          maskColumn = int(std::lround(x / p.maskScale));
          if (p.maskOffsetX != 0 && maskColumn + p.maskOffsetX < p.maskWidth && maskColumn + p.maskOffsetX > 0)
            maskColumn += p.maskOffsetX;
        }
        // Pixels the painted mask leaves out keep the target's old content and are not sampled
        // either.
        if (p.paintedMask && LocalMaskByte(p.paintedMask, maskColumn, maskRow) == 0) continue;
        const bool inside = outputRow && out && x >= p.rect.left && x < p.rect.right;
        const bool sampled = sampledRow && x % step == 0;
        if (!inside && !sampled) continue;
        const int sx = p.sourceIsRegion ? x - p.rect.left : x;
        if (sx < 0 || sx >= srcW) continue;

        // Read.
        int c[3];
        // From here on c is R, G, B whatever the storage order. Grey fills all three, so the later
        // stages need no case of their own.
        if (p.deep) {
          const WORD* px = reinterpret_cast<const WORD*>(in) + size_t(sx) * (p.grey ? 1 : 4);
          if (p.grey)
            c[0] = c[1] = c[2] = px[0];
          else
            c[0] = px[0], c[1] = px[1], c[2] = px[2];
        } else {
          const BYTE* px = in + size_t(sx) * p.bytes;
          if (p.grey)
            c[0] = c[1] = c[2] = px[0];
          else
            c[0] = px[2], c[1] = px[1], c[2] = px[0];
        }

        // Exposure.
        if (p.localExposure) {
          // The local table has only 256 rows, so deep levels index it by their high byte and are
          // scaled up again below.
          if (p.deep)
            for (int& v : c) v >>= 8;
          const double s = SetsSum(p.exposureSets, true, maskColumn, maskRow);
          // Held to the table's -5 .. +5 EV, as the RAW pass holds it.
          const double t = (std::clamp(s + p.exposureGain, -5.0, 5.0) + 5.0) * 25.6;
          // 0 EV gives t = 128 and +1 EV gives 153.6, that is column 153 with f = 0.6. At +5 EV t
          // is 256, past the last column, so from column 255 on the last entry is used without
          // interpolation.
          const int k = int(t);
          const double f = t - k;
          // Scaling before interpolating keeps the fraction for deep images: entries 100 and 101
          // at f = 0.6 give 25753, not 25600.
          const int scale = p.deep ? 256 : 1;
          for (int& v : c) {
            const WORD* row = p.localExposureTable + size_t(v) * 256;
            v = k < 255 ? int(row[k] * scale + (row[k + 1] * scale - row[k] * scale) * f) : row[255] * scale;
          }
        } else {
          for (int& v : c) v = p.exposureTable[v];
        }

        // Light curve.
        if (p.lighting) {
          const int column = x + p.baseColumnOffset;
          const int a = lineA[std::clamp(column, 0, p.baseA->GetWidth() - 1)];
          const int b = lineB[std::clamp(column, 0, p.baseB->GetWidth() - 1)];
          const float d = float(p.darkenCurve[a]);
          // As d falls below 1 the result is pulled towards M by the missing share: d = 0.5 at M =
          // 255 adds 127.5 plus the 0.5.
          const float lift = (1.0f - d) * float(M) + 0.5f;
          for (int& v : c) {
            // For deep images the table entry is a factor on the level; for 8-bit images it is the
            // new level itself. The two kinds of table cannot be exchanged.
            if (p.deep)
              v = RoundF(float(v) * d * p.lightTable[b * 256 + (Clamp(v, 65535) >> 8)] + lift);
            else
              v = RoundF(d * p.lightTable[b * 256 + Clamp(v, 255)] + lift);
          }
        }
        // Exposure and lighting can leave the range, and the contrast table is indexed by the
        // result.
        for (int& v : c) v = Clamp(v, M);

        // Contrast and fill light.
        if (p.localFillContrast) {
          const LocalToneValue t = LocalTone(p, maskColumn, maskRow);
          for (int& v : c)
            v = ComputeToneValue(v, M, half, p.white, p.black, t.c, t.F, 1.0, t.f, 0.0, t.scale);
        } else {
          for (int& v : c) v = p.contrastTable[v];
        }

        // White balance, weighted away from the highlights.
        if (p.whiteBalance) {
          const int luma = Clamp((306 * c[0] + 601 * c[1] + 117 * c[2] + 512) >> 10, M);
          // The weight is in 1/16384 steps: 0 leaves the pixel alone and 16384 applies the full
          // gain. Level 100 with a gain of 1.2 and a weight of 8192 becomes 110.
          const int w = p.highlightWeight[luma];
          for (int k = 0; k < 3; ++k)
            c[k] = int((int64_t(c[k]) * (16384 - w) + RoundF(float(w) * float(c[k]) * p.gains[k])) >> 14);
        }

        // The colour processor.
        if (p.colour) {
          if (p.localSaturation) {
            float sum = 0.0f;
            for (const LocalMaskSet* set : p.saturationSets) {
              if (!set) continue;
              for (int i = 0; i < set->Count; ++i) {
                const CDIB* mask = set->Masks[i].Get();
                if (!mask || !set->Values) continue;
                sum += float(set->Values[i]) * float(LocalMaskByte(mask, maskColumn, maskRow)) * (1.0f / 255.0f);
              }
            }
            // Rounded once after summing, so small contributions are not lost one by one. A value
            // of 40 under mask byte 128 adds about 20.
            const int s = int(std::lround(sum));
            if (p.colourSliders)
              p.colour->ApplyTransformWithStrength(c[0], c[1], c[2], s);
            else
              p.colour->ApplyHSL(c[0], c[1], c[2], s + p.saturationOffset);
          } else if (p.colourSliders) {
            p.colour->ApplyTransform(c[0], c[1], c[2]);
          } else {
            p.colour->ApplyHSL(c[0], c[1], c[2], p.saturationOffset);
          }
        }

        if (p.crossProcess) {
          const float k = float(p.crossStrength);
          for (int j = 0; j < 3; ++j) {
            const int v = Clamp(c[j], M);
            // Both tables have four entries per level, but the 8-bit one is stored B, G, R, hence
            // 2 - j. A curve value of 200 on level 100 at strength 0.25 gives 125.
            const int curve = p.deep ? p.cross16[size_t(v) * 4 + size_t(j)] : p.cross8[size_t(v) * 4 + size_t(2 - j)];
            c[j] = Clamp(RoundF(float(curve) * k + (1.0f - k) * float(v)), M);
          }
        }

        if (p.splitTone) {
          for (int& v : c) v = Clamp(v, M);
          const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
          // The lightness is half the sum of the largest and smallest channel, on the 0 to M
          // scale: 200, 100, 50 gives level 125 in 8 bits.
          const int level = Clamp(RoundF(float(double(hi + lo) * (p.deep ? 1.0 / 131070 : 1.0 / 510) * M)), M);
          // A weight of 1 takes only the shadow tint, 0 only the highlight tint.
          const double w = p.balance[level];
          for (int j = 0; j < 3; ++j) {
            const double shade = p.deep ? p.shadow16[size_t(level) * 3 + size_t(j)] : p.shadow8[size_t(level) * 3 + size_t(2 - j)];
            const double light =
                p.deep ? p.highlight16[size_t(level) * 3 + size_t(j)] : p.highlight8[size_t(level) * 3 + size_t(2 - j)];
            const double shadowTint = shade * p.shadowAmount + c[j] * (1.0 - p.shadowAmount);
            const double highlightTint = light * p.highlightAmount + c[j] * (1.0 - p.highlightAmount);
            c[j] = RoundF(float(highlightTint * (1.0 - w) + shadowTint * w));
          }
        }
        // The counts and the tone table below use these levels as indices, so none may be out of
        // range.
        for (int& v : c) v = Clamp(v, M);

        if (sampled && before) Count(before, c[0], c[1], c[2], p.shift);
        if (p.toneCurve) {
          c[0] = p.toneTable[c[0]];
          c[1] = p.toneTable[65536 + c[1]];
          c[2] = p.toneTable[131072 + c[2]];
          // Counted only when a tone curve ran and there is no thumbnail.
          if (sampled && after && !p.thumbnail) Count(after, c[0], c[1], c[2], p.shift);
        }
        if (sampled) {
          samples += 3;
          // The thumbnail gets the levels after the tone curves but before the soft clip and the
          // mask overlay.
          if (thumbLine && x / step < p.thumbnail->GetWidth()) {
            BYTE* t = thumbLine + size_t(x / step) * thumbBytes;
            if (thumbBytes == 1) {
              t[0] = BYTE(c[1] >> p.shift);
            } else {
              t[0] = BYTE(c[2] >> p.shift);
              t[1] = BYTE(c[1] >> p.shift);
              t[2] = BYTE(c[0] >> p.shift);
            }
          }
        }
        // Pixels sampled outside the output rectangle end here; out may be null for them.
        if (!inside) continue;
        if (p.softClip && !p.tuningIII) SoftClipRGB(c[0], c[1], c[2], M, 0, M);
        const int dx = p.intoTarget ? x : x - p.rect.left;
        if (p.deep) {
          WORD* d = reinterpret_cast<WORD*>(out) + size_t(dx) * (p.grey ? 1 : 4);
          if (p.grey) {
            d[0] = WORD(Clamp(c[1], M));
          } else {
            d[0] = WORD(Clamp(c[0], M));
            d[1] = WORD(Clamp(c[1], M));
            d[2] = WORD(Clamp(c[2], M));
          }
          if (p.overlay && !p.grey) {
            const BYTE m = LocalMaskByte(p.overlay, maskColumn, maskRow);
            // 38550 is 150 x 257, so the overlay has the same strength at both depths: mask byte
            // 255 gives 38550 here and 150 in the 8-bit branch.
            if (m != 0) BlendPixel64(d, p.overlay16, int(m * 38550 / 255), BlendNormal, 0);
          }
        } else {
          BYTE* d = out + size_t(dx) * outBytes;
          if (p.grey) {
            d[0] = BYTE(Clamp(c[1], M));
          } else {
            d[0] = BYTE(Clamp(c[2], M));
            d[1] = BYTE(Clamp(c[1], M));
            d[2] = BYTE(Clamp(c[0], M));
          }
          if (p.overlay && !p.grey) {
            const BYTE m = LocalMaskByte(p.overlay, maskColumn, maskRow);
            if (m != 0) BlendPixel24(d, p.overlay8, int(m * 150 / 255), BlendNormal);
          }
        }
      }
    }
    const int finished = p.rowsDone.fetch_add(1) + 1;
    // Only thread 0 calls back, so the callback is not entered by two threads at once, while the
    // count covers the rows of all threads.
    if (thread == 0 && p.progress) {
      const double fraction = workHeight > 0 ? double(finished) / workHeight : 1.0;
      // The fraction is fitted into this stage's share: half done between 0.2 and 0.6 reports 40.
      // An answer of 0 from the callback cancels the pass.
      const int percent = RoundF(float((fraction * (p.progressEnd - p.progressStart) + p.progressStart) * 100.0));
      if (p.progress(p.progressData, percent, 100) == 0) p.cancelled = 1;
    }
  }
  return samples;
}
