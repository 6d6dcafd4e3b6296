// The per-pixel pass of the RAW tone and colour stage: for every pixel of the rows to process,
// first the exposure and tone steps (pass A), then the colour steps (pass B), from tables.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <omp.h>

#include "AdvancedColorProcessor.h"
#include "BlendModes.h"
#include "ImageMath.h"
#include "LocalMaskRows.h"
#include "RawTonePass.h"

namespace {

constexpr int kRowMax = RawTonePass::M;

// Takes 64 bits so that large products and sums are limited before they are narrowed to int.
inline int Clamp16(int64_t v) { return v < 0 ? 0 : (v > kRowMax ? kRowMax : int(v)); }
// floor(v + 0.5) without a library call.
inline int64_t Nearest(double v) {
  const double t = v + 0.5;
  const int64_t i = int64_t(t);
  // The cast truncates towards zero, which is one too high for a negative fraction: v = -1.75
  // gives t = -1.25 and i = -1, so 1 is taken off to reach -2.
  return i - (t < double(i) ? 1 : 0);
}

// 2^ev from the bits of a double: the exponent field carries the power, linearly in between.
double FastPower2(double ev) {
  // Zero needs its own answer because the line below would give about 0.97 there; at ev = 1 it
  // lands on 2.0 exactly.
  if (ev == 0.0) return 1.0;
  const double high = 1072632447.0 + (1073741824.0 - 1072632447.0) * ev;
  const uint64_t bits = uint64_t(uint32_t(int64_t(high))) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Row r of a 700 x 256 local exposure table at level c, interpolated on the low byte.
inline int LocalExposure(const WORD* table, int r, int c) {
  const int h = c >> 8;
  const WORD* row = table + size_t(r) * 256;
  // The top band has no right neighbour to interpolate towards, so levels from 65280 up share the
  // last entry.
  if (h >= 255) return row[255];
  return int(row[h] + (row[h + 1] - row[h]) * (c / 256.0 - h));
}

// Overlapping brush, gradient and radial masks add up here without a limit; the caller adds the
// global value and applies any range.
double Contribution(const RawTonePass& p, int setting, int column, int row) {
  const bool doubles = setting == RawTonePass::Exposure || setting == RawTonePass::Fill;
  double sum = 0.0;
  for (int list = 0; list < RawTonePass::ListCount; ++list) sum += LocalMaskSum(p.masks[list][setting], doubles, column, row);
  return sum;
}

// The weights sum to 1024, so after rounding and the shift luma stays within 0..65535 and white
// falls in bin 255. The channels must already be in that range, or the bins are overrun.
inline void Count(int32_t* histogram, int r, int g, int b) {
  ++histogram[r >> 8];
  ++histogram[256 + (g >> 8)];
  ++histogram[512 + (b >> 8)];
  ++histogram[768 + ((((306 * r + 601 * g + 117 * b + 512) >> 10)) >> 8)];
}

}  // namespace

// Rows are independent, so they are shared among threads, with counts kept per thread and samples
// reduced at the end. Samples are counted inside pass B, so the result is 0 when pass2 is off.
int64_t ApplyRawToneAndColorRows(RawTonePass& p) {
  const int top = p.rect.top, bottom = p.rect.bottom, H = p.height;
  const int rectHeight = bottom - top;
  const int b = std::max(1, p.blockSize);
  const bool localExposure = p.localSetting[RawTonePass::Exposure];
  const bool localFill = p.localSetting[RawTonePass::Fill];
  const bool localContrast = p.localSetting[RawTonePass::Contrast];
  bool anyMask = p.skipMask || p.overlay;
  for (const auto& list : p.masks)
    for (const LocalMaskSet* set : list) anyMask = anyMask || set;
  int64_t samples = 0;

#pragma omp parallel for schedule(static) reduction(+ : samples)
  for (int y = top; y < bottom; ++y) {
    // An OpenMP loop cannot be left with break, so after a cancel the remaining rows just fall
    // through. Relaxed order is enough because no other data depends on the flag.
    if (p.cancelled.load(std::memory_order_relaxed)) continue;
    const int thread = omp_get_thread_num();
    int32_t* before = p.countBefore ? p.histogramsBefore[size_t(thread)].data() : nullptr;
    int32_t* after = p.countAfter ? p.histogramsAfter[size_t(thread)].data() : nullptr;
    // Rows are stored bottom-up, so rising y walks up the image. With H = 100, top = 10 and bottom
    // = 30, y = 10 gives stored row 70, which is image row 29.
    const int sr = H - bottom - top + y;
    const int outRow = sr - (H - p.region.bottom);
    const int srcRow = p.sourceIsRegion ? outRow : sr;
    // The base images are addressed by image row from the top plus the row offset (when they end
    // above the region's bottom), each held to its own rows; a region source with bases of its own
    // height reads them at the output row.
    const int imageRow = H - 1 - sr + p.baseRowOffset;
    auto baseLine = [&](const CDIB* base) -> const BYTE* {
      if (p.sourceIsRegion && p.baseRowsByOutputRow) return base->GetScanLine(outRow);
      const int rows = base->GetHeight();
      return base->GetScanLine(rows - 1 - std::clamp(imageRow, 0, rows - 1));
    };
    const bool rowWritten = outRow >= 0 && outRow < p.region.bottom - p.region.top;
    const bool blockRow = p.wholeImage && y % b == 0;
    WORD* blockLine = nullptr;
    if (p.blockSamples && p.block && blockRow && y / b < p.block->GetHeight())
      blockLine = reinterpret_cast<WORD*>(p.block->GetScanLine(y / b));
    // A row outside the region may still supply block samples, so the source is fetched for either
    // use. Otherwise in stays null and the row only counts towards progress.
    const WORD* in = rowWritten || blockRow ? reinterpret_cast<const WORD*>(p.source->GetScanLine(srcRow)) : nullptr;
    WORD* outLine = rowWritten ? reinterpret_cast<WORD*>(p.output->GetScanLine(outRow)) : nullptr;
    const BYTE* lineA = p.lightingNeeded && p.baseA ? baseLine(p.baseA) : nullptr;
    const BYTE* lineB = (p.lightingNeeded || p.responseCurves) && p.baseB ? baseLine(p.baseB) : nullptr;
    const int widthA = p.baseA ? p.baseA->GetWidth() : 0, widthB = p.baseB ? p.baseB->GetWidth() : 0;
    const BYTE* lineD = p.defringe && p.defringeMask ? p.defringeMask->GetScanLine(y - top) : nullptr;
    int maskRow = int((top + bottom - 1 - y) / p.maskScale);
    // The shift is taken only when it lands strictly between 0 and maskHeight; otherwise the
    // unshifted row stands and the clamp below bounds it.
    if (maskRow + p.maskOffsetY < p.maskHeight && maskRow + p.maskOffsetY > 0) maskRow += p.maskOffsetY;
    maskRow = std::clamp(maskRow, 0, std::max(p.maskHeight - 1, 0));

    if (in) {
      for (int x = p.rect.left; x < p.rect.right; ++x) {
        const bool written = rowWritten && x >= p.region.left && x < p.region.right;
        const bool blockSample = blockRow && x % b == 0;
        if (!written && !blockSample) continue;
        int maskColumn = 0;
        if (anyMask) {
          maskColumn = int(Nearest(x / p.maskScale));
          if (maskColumn + p.maskOffsetX < p.maskWidth && maskColumn + p.maskOffsetX > 0) maskColumn += p.maskOffsetX;
        }
        // A zero mask byte leaves before any count or write, so the output pixel keeps what it
        // held.
        if (p.skipMask && LocalMaskByte(p.skipMask, maskColumn, maskRow) == 0) continue;
        const int sx = p.sourceIsRegion ? x - p.region.left : x;
        const WORD* px = in + size_t(sx) * 4;
        int c[4] = {px[0], px[1], px[2], px[3]};

        // Pass A: exposure, highlights, fill light, the camera colour and the working encoding.
        double ev = 0.0;
        int row = 0;
        if (localExposure) {
          ev = std::clamp(p.E + Contribution(p, RawTonePass::Exposure, maskColumn, maskRow), -5.0, 5.0);
          // The 700 rows cover -5 to +5 stops at 70 rows a stop: ev = 0 picks row 350, and ev = 5
          // would give 700, hence the limit of 699.
          row = std::min(int((ev + 5.0) * 70.0), 699);
        }
        if (!p.skipExposure)
          for (int k = 0; k < 4; ++k) c[k] = localExposure ? LocalExposure(p.localExposure[k], row, c[k]) : p.exposure[k][c[k]];
        // With pass1 off, the first three exposed planes go straight to pass B.
        int rgb[3] = {c[0], c[1], c[2]};
        if (p.pass1) {
          if (p.highlights)
            for (int k = 0; k < 4; ++k) c[k] = Clamp16(p.highlightTable[c[k]]);
          if (p.fillActive) {
            if (!localFill) {
              if (p.fillLight)
                for (int k = 0; k < 4; ++k) c[k] = p.fillLight[c[k]];
            } else {
              const double f = p.F + Contribution(p, RawTonePass::Fill, maskColumn, maskRow);
              // Strength becomes a table column, so f = 0.5 gives 128. A column below 1 leaves the
              // pixel unchanged.
              const int j = int(std::min<int64_t>(Nearest(f * 256.0), 255));
              if (j >= 1)
                for (int k = 0; k < 4; ++k) {
                  const int lo = p.localFillLight[j + 256 * (c[k] >> 8)];
                  // Interpolation reads the row after the level's high byte, so levels from 65280
                  // up reach row 256 and the table must hold 257 rows.
                  const int hi = p.localFillLight[j + 256 * ((c[k] >> 8) + 1)];
                  c[k] = Clamp16(lo + Nearest((c[k] & 255) / 256.0 * (hi - lo)));
                }
            }
          }
          if (p.manyPlanes) {
            const double* m0 = p.cameraToWorking[0];
            const double* m1 = p.cameraToWorking[1];
            const double* m2 = p.cameraToWorking[2];
            const double* rows[3] = {m0, m1, m2};
            // T is where full scale lands after exposure. With local exposure ev is in stops and
            // goes through a power of two; without it E is already the linear factor, so E = 0.5
            // gives 32767.5.
            double T;
            if (localExposure)
              T = (p.fastPower ? FastPower2(ev) : std::pow(2.0, ev)) * p.G * kRowMax;
            else
              T = p.E * kRowMax;
            const bool over = c[0] > T || c[1] > T || c[2] > T || c[3] > T;
            if (p.highlights || over) {
              // S is the total brightness of the treated planes after the colour matrix, with
              // negative channels held at 0. It is later shared out in the proportions of P, which
              // come from planes clipped to T, so that clipped planes do not tint the result.
              double S = 0.0;
              for (const double* r : rows) S += std::max(0.0, r[0] * c[0] + r[1] * c[1] + r[2] * c[2] + r[3] * c[3]);
              double u[4];
              for (int k = 0; k < 4; ++k) {
                // Starts again from the source pixel because c already carries the highlight and
                // fill steps, which should affect S but not the proportions.
                double v = p.skipExposure ? px[k]
                                          : (localExposure ? LocalExposure(p.localExposure[k], row, px[k])
                                                           : p.exposure[k][px[k]]);
                if (p.highlights) v = double(Nearest(v * p.highlightNormaliser));
                u[k] = std::min(v, T);
              }
              double P[3], sum = 0.0;
              for (int j = 0; j < 3; ++j) {
                P[j] = std::max(0.0, rows[j][0] * u[0] + rows[j][1] * u[1] + rows[j][2] * u[2] + rows[j][3] * u[3]);
                sum += P[j];
              }
              // With P = 30000, 20000, 10000 and S = 90000 the result is 45000, 30000, 15000. A
              // zero sum gives black instead of a division by zero.
              for (int j = 0; j < 3; ++j) rgb[j] = sum > 0.0 ? Clamp16(Nearest(S * P[j] / sum)) : 0;
            } else {
              for (int j = 0; j < 3; ++j)
                rgb[j] = Clamp16(Nearest(rows[j][0] * c[0] + rows[j][1] * c[1] + rows[j][2] * c[2] + rows[j][3] * c[3]));
            }
          } else {
            // Without separate planes the first one alone supplies a neutral grey.
            rgb[0] = rgb[1] = rgb[2] = c[0];
          }
          if (p.responseCurves && lineB) {
            const int64_t g = p.brightenFactor[lineB[std::clamp(x + p.baseColumnOffset, 0, widthB - 1)]];
            // The factor is fixed point with 4096 as 1.0. At g = 8192, 20000 becomes 40000, while
            // 40000 passes the limit and is held at 65535. The 64-bit g keeps the product from
            // overflowing.
            for (int& v : rgb) v = v * g >= int64_t(65535) * 4096 ? 65535 : int((v * g) >> 12);
          }
          if (p.workingEncode && !p.legacyCurve)
            for (int& v : rgb) v = Clamp16(p.workingEncode[v]);
          // The histogram before the curves is taken either here or in pass B ahead of the tone
          // curve. The flag is tested in opposite senses, so a sample is counted at most once.
          if (before && blockSample && p.earlyHistogram) Count(before, rgb[0], rgb[1], rgb[2]);
          if (p.rawCurves)
            for (int k = 0; k < 3; ++k) rgb[k] = p.cameraCurve[size_t(k) * 65536 + size_t(rgb[k])];
        }

        // Pass B: defringe, lighting, colour, styles, curves, contrast and the output space.
        int R = rgb[0], Gc = rgb[1], B = rgb[2];
        if (p.pass2) {
          if (p.defringe && lineD && lineD[x] != 0) {
            float h, s, l;
            RGBToHSL16(R, Gc, B, &h, &s, &l);
            // A hue equal to the centre reads entry 128, and the index falls with distance: 0.25
            // away reads 96.
            const int index = std::clamp(int(128.0 - std::fabs(h - p.hueCentre) * 128.0), 0, 255);
            const double w = p.gaussian[index];
            if (w > 0.1) {
              // Saturation drops with mask, weight and strength together: a mask byte of 64 with
              // weight 1 and strength 1 halves it.
              const double s1 = std::clamp((1.0 - lineD[x] * 2.0 * w * p.defringeStrength / 256.0) * s, 0.0, 1.0);
              // Without saturation or a valid hue there is nothing to convert back, so the
              // lightness becomes a grey.
              if (s1 == 0.0 || h < 0.0) {
                R = Gc = B = Clamp16(int64_t(l * 65535.0 + 0.5));
              } else {
                WORD r16, g16, b16;
                HSLToRGB16(h, float(s1), l, &r16, &g16, &b16);
                R = r16;
                Gc = g16;
                B = b16;
              }
            }
          }
          if (p.lightingNeeded && lineA && lineB) {
            const int a = lineA[std::clamp(x + p.baseColumnOffset, 0, widthA - 1)];
            const int q = lineB[std::clamp(x + p.baseColumnOffset, 0, widthB - 1)];
            int* channels[3] = {&R, &Gc, &B};
            for (int* v : channels) {
              if (p.responseCurves) {
                *v = Clamp16(p.darkenOffset[q] + ((int64_t(*v) * p.darkenFactor[q]) >> 12));
              } else {
                const double d = p.darkenCurve[a];
                // Levels below 256 stay black, since the mix with white would otherwise lift them.
                // With gain 1 and d = 0.5, 20000 becomes 10000 + 32767.5, rounded to 42768.
                const int h = std::min(*v, kRowMax) >> 8;
                *v = h == 0 ? 0 : Clamp16(Nearest(p.gainTable[256 * q + h] * *v * d + (1.0 - d) * kRowMax));
              }
            }
          }
          if (p.advancedColour && p.colour) {
            if (p.localSaturationOn) {
              const float sum = float(Contribution(p, RawTonePass::Saturation, maskColumn, maskRow));
              // The ICC route gets the rounded mask sum alone, the HSL route gets it plus the
              // global offset: a sum of 12.6 with offset 10 gives 13 or 23.
              const int s = int(std::lround(sum));
              if (p.colourIcc)
                p.colour->ApplyTransformWithStrength(R, Gc, B, s);
              else
                p.colour->ApplyHSL(R, Gc, B, s + p.saturationOffset);
            } else if (p.colourIcc) {
              p.colour->ApplyTransform(R, Gc, B);
            } else {
              p.colour->ApplyHSL(R, Gc, B, p.saturationOffset);
            }
          }
          if (p.crossProcess && p.crossCurve) {
            const double t = p.crossStrength;
            // The channels index the curve next, so they must be in range first.
            R = Clamp16(R);
            Gc = Clamp16(Gc);
            B = Clamp16(B);
            R = Clamp16(Nearest(t * p.crossCurve[size_t(R) * 4] + (1.0 - t) * R));
            Gc = Clamp16(Nearest(t * p.crossCurve[size_t(Gc) * 4 + 1] + (1.0 - t) * Gc));
            B = Clamp16(Nearest(t * p.crossCurve[size_t(B) * 4 + 2] + (1.0 - t) * B));
          }
          if (p.splitTone) {
            const int mx = std::max(R, std::max(Gc, B)), mn = std::min(R, std::min(Gc, B));
            // Halves the sum of largest and smallest channel, so 50000 and 10000 give 30000. It is
            // fixed before the loop changes the channels, so all three use the same ramp entry.
            const int l = Clamp16(Nearest(double(mx + mn) * kRowMax / 131070.0));
            // A balance of 0 takes only the highlight tint and 1 only the shadow tint. If the
            // tinted values are 30000 and 15000, w = 0.25 gives 26250.
            const double w = p.balance[l], ss = p.shadowStrength, sh = p.highlightStrength;
            int* channels[3] = {&R, &Gc, &B};
            for (int k = 0; k < 3; ++k) {
              const double v = *channels[k];
              const double hl = p.highlightRamp[size_t(l) * 3 + size_t(k)], sd = p.shadowRamp[size_t(l) * 3 + size_t(k)];
              *channels[k] = Clamp16(Nearest((hl * sh + v * (1.0 - sh)) * (1.0 - w) + (sd * ss + v * (1.0 - ss)) * w));
            }
          }
          if (before && blockSample && !p.earlyHistogram) Count(before, R, Gc, B);
          if (p.toneCurve && p.toneCurve16) {
            R = p.toneCurve16[size_t(R)];
            Gc = p.toneCurve16[65536 + size_t(Gc)];
            B = p.toneCurve16[2 * 65536 + size_t(B)];
          }
          if (p.contrastActive) {
            int* channels[3] = {&R, &Gc, &B};
            if (localContrast) {
              const double k = p.C + Contribution(p, RawTonePass::Contrast, maskColumn, maskRow);
              if (k != 0.0) {
                // Contrast of -100, 0 and 100 maps to 0, 128 and 256; lower values are held at 0
                // and columns above 254 use the last entry.
                const double xk = std::max((k + 100.0) / 0.78125, 0.0);
                const int64_t j = Nearest(xk);
                for (int* v : channels) {
                  const int32_t* line = p.localContrast + size_t(*v >> 8) * 256;
                  if (j > 254)
                    *v = line[255];
                  else
                    *v = Clamp16(int64_t(line[j] + (line[j + 1] - line[j]) * (xk - std::floor(xk))));
                }
              }
            } else if (p.contrast) {
              for (int* v : channels) *v = p.contrast[*v];
            }
          }
          // The matrix needs linear values, so decoding comes first and encoding last. With
          // localContrastEffects set the pixel stays in the working encoding, and the soft clip
          // below is left out too.
          if (p.workingDecode && !p.localContrastEffects) {
            const double lin[3] = {double(p.workingDecode[R]), double(p.workingDecode[Gc]), double(p.workingDecode[B])};
            int o[3];
            for (int j = 0; j < 3; ++j) {
              const double* m = p.workingToOutput[j];
              // Clamped before encoding because the result is the index into outputEncode.
              o[j] = Clamp16(Nearest(m[0] * lin[0] + m[1] * lin[1] + m[2] * lin[2]));
              if (p.outputEncode) o[j] = Clamp16(p.outputEncode[o[j]]);
            }
            R = o[0];
            Gc = o[1];
            B = o[2];
          }
          // Samples are taken ahead of the soft clip and overlay, so neither shows in the
          // histogram or block image.
          if (blockSample) {
            if (after && !p.blockSamples) Count(after, R, Gc, B);
            if (blockLine && x / b < p.block->GetWidth()) {
              WORD* d = blockLine + size_t(x / b) * 4;
              d[0] = WORD(R);
              d[1] = WORD(Gc);
              d[2] = WORD(B);
            }
            ++samples;
          }
        }
        if (written) {
          if (p.softClip && !p.localContrastEffects) SoftClipRGB(R, Gc, B, kRowMax, 255, kRowMax - 255);
          WORD* d = outLine + size_t(x - p.region.left) * 4;
          d[0] = WORD(Clamp16(R));
          d[1] = WORD(Clamp16(Gc));
          d[2] = WORD(Clamp16(B));
          d[3] = 0;
          if (p.overlay) {
            const BYTE o = LocalMaskByte(p.overlay, maskColumn, maskRow);
            // Blends over the pixel just stored; a full mask byte of 255 scales to an opacity of
            // about 38550.
            if (o != 0) BlendPixel64(d, p.overlayColour, int(o * 151.1764705882353), BlendNormal, 0);
          }
        }
      }
    }
    const int done = p.rowsDone.fetch_add(1) + 1;
    // Only thread 0 reports, so the callback is not entered by two threads at once, yet done
    // counts the rows of all threads. Halfway through a 0.2 to 0.6 range it reports 40, and an
    // answer of 0 cancels the pass.
    if (thread == 0 && (y - top) % 10 == 0 && p.progress) {
      const double fraction = rectHeight > 0 ? double(done) / rectHeight : 1.0;
      const int percent = int(std::lround((fraction * (p.progressEnd - p.progressStart) + p.progressStart) * 100.0));
      if (p.progress(p.progressData, percent, 100) == 0) p.cancelled = 1;
    }
  }
  return samples * 3;
}
