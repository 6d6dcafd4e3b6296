/*
 * Applies clarity, soft focus, a vignette, a colour matrix with its transfer tables and a tuning
 * mask overlay to an image of 8 or 16 bits a channel, in one loop over the pixels. Run picks the
 * working image and the sample type; ProcessImage then prepares tables, blurred copy and masks,
 * which the parallel row loop only reads. A pixel passes the steps in the order given, each
 * working on the result of the one before, while the blurred copy is taken before any of them.
 */
#include "DevelopTuningPartIII.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlendModes.h"
#include "ColorTemperatureModel.h"
#include "DevelopParams.h"
#include "DibFactory.h"
#include "FilterSupport.h"
#include "ImageMath.h"
#include "LCELightCurve.h"
#include "LocalMaskSet.h"

namespace {

bool IsSet(const RECT& r) { return r.right != r.left && r.bottom != r.top; }

// Under the default rounding mode ties go to the even number: 144.5 gives 144.
inline int Round(double v) { return int(std::nearbyint(v)); }

struct MaskList {
  LocalMaskSet set;
  bool on = false;
};

}  // namespace

CDevelopTuningPartIII::CDevelopTuningPartIII() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_GREY16, DIB_FORMAT_BGR24, DIB_FORMAT_RGBA64};
}

// Half axes of the vignette's edge and the softness u of its falloff. A positive Q draws both axes
// towards their mean: for 6000 x 4000 and Q = 1 both are 5000 z, a circle. The 0.001 keeps u above
// zero when F is 0, as the falloff divides by it.
CDevelopTuningPartIII::VignetteShape CDevelopTuningPartIII::MakeVignetteShape(double rho, double F, double Q, int w,
                                                                              int h) {
  VignetteShape s{};
  s.roundness = Q;
  s.u = (std::min(0.2 * Q, 0.0) + 0.3) * F + 0.001;
  const double kappa = std::isnan(Q) ? 0.0 : std::clamp(Q, 0.0, 1.0);
  const double z = rho * 0.25 * std::min(0.6 * Q + 1.0, 1.0) + 0.4 + s.u;
  const double c = double(w + h) / 2.0 * kappa;
  s.ax = (w * (1.0 - kappa) + c) * z;
  s.ay = (h * (1.0 - kappa) + c) * z;
  // A negative Q turns the ellipse into a rounded rectangle: lambda is the straight share of each
  // half axis, the rest is corner arc. Q = -1 and F = 0.5 give u = 0.051 and lambda = 0.847. For Q
  // >= 0 lambda is 0 and no straight part is left.
  const double lambda = (3.0 * s.u - 1.0) * std::max(std::min(Q, 0.0), -1.0);
  s.ix = s.ax * lambda, s.iy = s.ay * lambda;
  s.ox = s.ax - s.ax * lambda, s.oy = s.ay - s.ay * lambda;
  s.tau = (s.oy + s.ox) / (s.ay + s.ax);
  return s;
}

// Signed distance from the edge in units of the half axes: 0 on it, -1 at the centre, positive
// outside. With Q <= 0 the smaller of the side distance and the corner distance counts. tau equals
// 1 - lambda, so both agree where side and arc meet: d / ox x tau = d / ax.
double CDevelopTuningPartIII::PostCropVignetteDistance(double dx, double dy, const VignetteShape& s) {
  if (s.roundness > 0) return std::sqrt(dx * dx / (s.ax * s.ax) + dy * dy / (s.ay * s.ay)) - 1.0;
  const double adx = std::fabs(dx), ady = std::fabs(dy);
  const double tc =
      (std::sqrt((ady - s.iy) * (ady - s.iy) / (s.oy * s.oy) + (adx - s.ix) * (adx - s.ix) / (s.ox * s.ox)) - 1.0) *
      s.tau;
  double e;
  if (ady > s.iy)
    e = adx > s.ix ? 1.0 : std::min(1.0, ady / s.ay - 1.0);
  else if (adx > s.ix)
    e = std::min(adx / s.ax - 1.0, 1.0);
  else
    e = std::max(adx / s.ax - 1.0, ady / s.ay - 1.0);
  return std::min(e, tc);
}

// Returns an empty handle for a null source, foreign parameters, an unsupported depth or a stopped
// run. With InPlace the work is done on the source's own handle, so a stopped run leaves the
// finished rows changed there. Of a progress span 0 .. 1 the blur reports 0.1 .. 0.7 and the pixel
// loop the rest.
CDIBHandle& CDevelopTuningPartIII::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* pp = filters::ParamsAs<CDevelopTuningPartIIIParams>(params);
  if (source.IsNull() || !pp) return out;
  const double s = pp->ProgressStart, e = pp->ProgressEnd;
  m_dProgressStart = s;
  m_dProgressBlurStart = s + 0.1 * (e - s);
  m_dProgressPixelStart = s + 0.7 * (e - s);
  m_dProgressEnd = e;
  filters::CHeldSource held(*this, source);
  CDIBHandle work;
  if (pp->InPlace)
    work = source;
  else
    CDIBFactory::GetInstance()->CopyDIB(work, source);
  if (work.IsNull()) return out;
  const int bits = work->GetBitCount();
  bool ok = false;
  if (bits == 8 || bits == 24)
    ok = ProcessImage<BYTE>(work, *pp);
  else if (bits == 16 || bits == 64)
    ok = ProcessImage<WORD>(work, *pp);
  if (ok) out = work;
  return out;
}

template <class T>
bool CDevelopTuningPartIII::ProcessImage(const CDIBHandle& work, const CDevelopTuningPartIIIParams& p) {
  constexpr bool wide = sizeof(T) == 2;
  constexpr int M = wide ? 65535 : 255, N = M + 1, cut = wide ? 32767 : 128;
  // q is a quarter of the range, the largest clarity shift at strength 1. With step the sine
  // reaches about 1 at mid range, where cut ends the curve.
  constexpr double q = wide ? 16383.75 : 63.75, step = 3.14 / M, overlayThreshold = wide ? 32767.5 : 127.5;
  const int bits = work->GetBitCount();
  const bool grey = bits == 8 || bits == 16;
  if (!grey && bits != 24 && bits != 64) return false;
  const int channels = grey ? 1 : 3, pixelStep = grey ? 1 : (bits == 24 ? 3 : 4);
  const int W = work->GetWidth(), H = work->GetHeight();

  const dng_matrix matrix = p.m_colorMatrix;
  m_pTransferIn.clear();
  m_pTransferOut.clear();
  // Empty tables double as the sign that no matrix is set: the pixel loop tests
  // m_pTransferIn.empty() before it touches the matrix.
  if (matrix.Rows() != 0 && matrix.Cols() != 0) {
    m_pTransferIn.assign(N, 0);
    m_pTransferOut.assign(N, 0);
    BuildTransferTable(N, p.m_nTransferIn, m_pTransferIn.data());
    BuildTransferTable(N, p.m_nTransferOut, m_pTransferOut.data());
    // Kinds outside 0..5 leave the table as it was: the identity.
    for (int i = 0; i < N; ++i) {
      if (p.m_nTransferIn < 0 || p.m_nTransferIn > 5) m_pTransferIn[size_t(i)] = i;
      if (p.m_nTransferOut < 0 || p.m_nTransferOut > 5) m_pTransferOut[size_t(i)] = i;
    }
  }
  const bool fullSet = p.m_fullSize.first != 0 && p.m_fullSize.second != 0;
  const int Wf = fullSet ? p.m_fullSize.first : W, Hf = fullSet ? p.m_fullSize.second : H;
  // An empty piece is the whole frame, for the vignette and the masks alike.
  const RECT piece = IsSet(p.m_rcPiece) ? p.m_rcPiece : RECT{0, 0, W, H};
  const RECT proc = IsSet(p.m_rcCrop) ? p.m_rcCrop : RECT{0, 0, W, H};
  int vw, vh;
  double cx, cy;
  if (IsSet(p.m_rcCrop)) {
    vw = p.m_rcCrop.right - p.m_rcCrop.left, vh = p.m_rcCrop.bottom - p.m_rcCrop.top;
    cx = std::nearbyint((p.m_rcCrop.left + p.m_rcCrop.right) / 2.0);
    // The centre is counted from the bottom, like the stored rows: full height 1000 with a crop
    // from 100 to 500 gives 700.
    cy = std::nearbyint(Hf - (p.m_rcCrop.top + p.m_rcCrop.bottom) / 2.0);
  } else {
    vw = Wf, vh = Hf;
    cx = std::nearbyint(Wf / 2.0), cy = std::nearbyint(Hf / 2.0);
  }
  const VignetteShape shape =
      MakeVignetteShape(p.m_dVignetteRadius, p.m_dVignetteFeathering, p.m_dVignetteRoundness, vw, vh);
  const double S = p.m_dVignetteStrength;

  const CDevelopParams* dp = p.m_pDevelopParams;
  const LocalAdjustmentList* lists[3] = {nullptr, nullptr, nullptr};
  bool tuningActive = false;
  if (dp) {
    lists[0] = &dp->TuningBrushes, lists[1] = &dp->TuningGradients, lists[2] = &dp->TuningRadialGradients;
    for (const auto* l : lists) tuningActive = tuningActive || (l->Active && l->IsActive());
    // Wf falls back to the image's width, but local adjustments need the full size given, so the
    // parameter itself is tested.
    if (p.m_fullSize.first < 1 || Hf < 1) tuningActive = false;
  }
  MaskList masks[3];
  bool localClarity = false;
  for (int k = 0; k < 3; ++k) {
    masks[k].on = tuningActive && lists[k]->HasSetting(LocalAdjustmentList::SettingClarity);
    localClarity = localClarity || masks[k].on;
  }
  const bool exposureActive = !dp || dp->Exposure->Active;
  const bool clarity = (p.m_dClarityStrength != 0 && exposureActive) || localClarity;
  const bool softFocus = p.m_dSoftFocusStrength != 0;
  const bool vignette = S != 0;
  // Both tables depend on the sample range alone, so they are kept between runs and rebuilt
  // together when N changes between 256 and 65536.
  if (clarity && int(m_pMidtoneWeight.size()) != N) {
    m_pMidtoneWeight.assign(N, 0.0);
    CLCELightCurve::FillGaussianCurveClamped(0.5, 0.0, 1.0, 0.15, false, false, m_pMidtoneWeight.data(), N);
    m_pDetailResponse.assign(N, 1.0);
    for (int i = 0; i < cut; ++i) m_pDetailResponse[size_t(i)] = std::sin(i * step);
  }
  double A0 = p.m_dClarityStrength * q;
  // With local clarity the strength stays unscaled here, because the pixel loop adds the local
  // share first and multiplies by q afterwards.
  if (localClarity) A0 = exposureActive ? p.m_dClarityStrength : 0.0;
  // The 0.4 keeps the width of the tonal curve above zero, since the soft focus divides by its
  // square.
  const double sw = 2.0 * p.m_dSoftFocusTonalWidth * p.m_dSoftFocusTonalWidth + 0.4;

  CDIBHandle blurred;
  if (clarity || softFocus) {
    blurred = GetBlurredSource(float(p.m_nBlurRadius), 1, p.Progress, p.ProgressData, work, m_dProgressBlurStart,
                               m_dProgressPixelStart);
    if (blurred.IsNull()) return false;
  }
  CDIBHandle overlay;
  BYTE colour8[3] = {0, 0, 0};
  WORD colour16[4] = {0, 0, 0, 0};
  if (p.m_bShowTuningMask && dp) {
    // The first list with a shown entry that yields an overlay wins, and its call also fills the
    // overlay colours.
    for (int k = 0; k < 3 && overlay.IsNull(); ++k)
      if (lists[k]->GetFirstShownEntry() >= 0) dp->GetTuningMask(overlay, k == 0, k == 1, k == 2, colour8, colour16);
  }
  if (masks[0].on) CollectTuningBrushMasks(dp, &masks[0].set, LocalMaskClarity);
  if (masks[1].on) CollectTuningGradientMasks(dp, &masks[1].set, LocalMaskClarity);
  if (masks[2].on) CollectTuningRadialMasks(dp, &masks[2].set, LocalMaskClarity);
  const bool needMask = localClarity || !overlay.IsNull();
  SIZE maskSize{0, 0};
  if (needMask && !GetLocalAdjustmentMaskSize(2, dp, &maskSize)) maskSize = SIZE{0, 0};
  const double sx = double(maskSize.cx) / Wf, sy = double(maskSize.cy) / Hf;
  const bool showOverlay = !grey && tuningActive && !overlay.IsNull();

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
#pragma omp parallel for schedule(static)
  for (int yl = proc.top; yl < proc.bottom; ++yl) {
    // An OpenMP loop can't be left early, so after a stop the remaining rows are passed over.
    if (!loop.Running()) continue;
    // Runs through the crop in stored order, from its bottom row up: H = 100 and a crop from 10 to
    // 30 give rows 70 .. 89.
    const int r = H + yl - proc.bottom - proc.top;
    T* row = reinterpret_cast<T*>(work->GetScanLine(r));
    const T* blur = blurred.IsNull() ? nullptr : reinterpret_cast<const T*>(blurred->GetScanLine(r));
    int my = 0;
    if (needMask) {
      // Counts mask rows from the top, so it falls as r rises. A full-frame piece starts at one
      // past the last mask row, which the clamp brings back.
      my = int(piece.bottom * sy) - int((yl - proc.top) * sy);
      if (maskSize.cy > 0) my = std::clamp(my, 0, int(maskSize.cy) - 1);
    }
    // Mask rows of this loop row, per list.
    const BYTE* maskRows[3][LocalAdjustmentList::EntryCount] = {};
    if (localClarity)
      for (int k = 0; k < 3; ++k)
        for (int n = 0; masks[k].on && n < masks[k].set.Count && n < LocalAdjustmentList::EntryCount; ++n) {
          const CDIBHandle& m = masks[k].set.Masks[n];
          if (m.IsNull()) continue;
          const int hk = m->GetHeight();
          maskRows[k][n] = m->GetScanLine(my >= hk ? 0 : hk - 1 - my);
        }
    for (int x = proc.left; x < proc.right; ++x) {
      T* px = row + size_t(x) * pixelStep;
      const T* bx = blur ? blur + size_t(x) * pixelStep : nullptr;
      int mx = 0;
      if (needMask && maskSize.cx > 0) mx = std::clamp(Round((x + piece.left) * sx), 0, int(maskSize.cx) - 1);
      int v[3];
      for (int c = 0; c < channels; ++c) v[c] = px[c];
      // Channel order: grey; B, G, R bytes; R, G, B words.
      const int ri = bits == 24 ? 2 : 0, gi = 1, bi = bits == 24 ? 0 : 2;
      if (clarity) {
        double A = A0;
        if (localClarity) {
          double L = 0.0;
          for (int k = 0; k < 3; ++k)
            for (int n = 0; masks[k].on && n < masks[k].set.Count && n < LocalAdjustmentList::EntryCount; ++n)
              if (maskRows[k][n] && mx < masks[k].set.Masks[n]->GetWidth())
                L += double(masks[k].set.Values ? masks[k].set.Values[n] : 0) * maskRows[k][n][mx] / 255.0;
          if (L != 0) L *= 0.01;
          A = (A0 + L) * q;
        }
        // Grey images take the tone from the blurred copy, colour images from the pixel itself.
        // The weights add up to 1, so the index stays within the table.
        const int t = grey ? int(bx[0]) : std::clamp(Round(0.7152 * v[gi] + 0.2126 * v[ri] + 0.0722 * v[bi]), 0, M);
        const double w = m_pMidtoneWeight[size_t(t)] * A;
        for (int c = 0; c < channels; ++c) {
          // The difference from the blur gives the direction, its size only the response. With
          // bytes, weight 1 and strength 1, a difference of 128 adds 63.75, rounded to 64.
          const int d = v[c] - int(bx[c]);
          const double sign = d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0;
          v[c] = std::clamp(v[c] + Round(sign * m_pDetailResponse[size_t(std::abs(d))] * w), 0, M);
        }
      }
      if (softFocus) {
        const double l = (grey ? double(v[0]) : 0.7152 * v[gi] + 0.2126 * v[ri] + 0.0722 * v[bi]) / M - 0.5;
        const double g = std::exp(-2.0 * l * l / (sw * sw)) * p.m_dSoftFocusStrength;
        const double Br = p.m_dSoftFocusBrightness * g, Co = p.m_dSoftFocusContrast * g;
        // The plain blur mix fades as brightness and contrast grow, and is gone once they add up
        // to 1.
        const double a = (1.0 - std::min(p.m_dSoftFocusBrightness + p.m_dSoftFocusContrast, 1.0)) * g * 0.75;
        for (int c = 0; c < channels; ++c) {
          const unsigned b = bx[c];
          double v1 = (1.0 - a) * v[c] + a * b;
          if (Br != 0) {
            // A screen blend weighted by Br: 100 over a blur of 200 gives 100 + (200 - 78) = 222
            // at Br = 1. Unsigned matters, as 65535 x 65535 fits 32 bits only without a sign.
            const unsigned rv = unsigned(std::max(0, Round(v1)));
            v1 = double(rv) + Br * (double(b) - double(b * rv / unsigned(M)));
          }
          int v2 = Round(v1);
          if (Co != 0) {
            const unsigned uv = unsigned(std::max(0, v2));
            // An overlay blend, with the blur choosing the half: b = 200 and v = 100 give 2 x (300
            // - 78) - 255 = 189, while a dark b multiplies.
            const double o = b >= overlayThreshold ? 2.0 * (double(b) + uv - double(b * uv / unsigned(M))) - M
                                                   : 2.0 * double(b * uv / unsigned(M));
            v2 = Round(v2 + Co * (o - v2));
          }
          v[c] = std::clamp(v2, 0, M);
        }
      }
      if (vignette) {
        const double dx = piece.left + x - cx, dy = double(Hf) + r - piece.bottom - cy;
        const double delta = PostCropVignetteDistance(dx, dy, shape);
        // Full effect from the edge outwards, a Gaussian falloff inwards. A positive strength then
        // pulls towards white, a negative one towards black: S = -0.5 turns 200 into 100 outside
        // the edge.
        const double omega = delta > 0 ? 1.0 : std::exp(-delta * delta / (2.0 * shape.u * shape.u));
        const double pw = std::fabs(S * omega), target = S > 0 ? M : 0;
        for (int c = 0; c < channels; ++c) v[c] = std::clamp(Round(target * pw + (1.0 - pw) * v[c]), 0, M);
      }
      if (!grey) {
        int R = v[ri], G = v[gi], B = v[bi];
        if (!m_pTransferIn.empty()) {
          const double rl = m_pTransferIn[size_t(R)], gl = m_pTransferIn[size_t(G)], bl = m_pTransferIn[size_t(B)];
          R = std::clamp(Round(matrix[0][0] * rl + matrix[0][1] * gl + matrix[0][2] * bl), 0, M);
          G = std::clamp(Round(matrix[1][0] * rl + matrix[1][1] * gl + matrix[1][2] * bl), 0, M);
          B = std::clamp(Round(matrix[2][0] * rl + matrix[2][1] * gl + matrix[2][2] * bl), 0, M);
          R = m_pTransferOut[size_t(R)], G = m_pTransferOut[size_t(G)], B = m_pTransferOut[size_t(B)];
        }
        if (p.m_bShowClipping) SoftClipRGB(R, G, B, M, p.m_nClipLow, p.m_nClipHigh);
        // The store below narrows to T, where a value beyond M would wrap round.
        v[ri] = std::clamp(R, 0, M), v[gi] = std::clamp(G, 0, M), v[bi] = std::clamp(B, 0, M);
      }
      for (int c = 0; c < channels; ++c) px[c] = T(v[c]);
      if (showOverlay) {
        const int k = overlay->GetPixelColor(mx, my).rgbRed;
        if (k != 0) {
          // The red sample of the overlay is the opacity, capped at 150 of 255; 38550 is 150 x
          // 257, the same share in words. Alpha is put back after the blend.
          if (wide) {
            WORD* w64 = reinterpret_cast<WORD*>(px);
            const WORD alpha = w64[3];
            const WORD over[4] = {colour16[0], colour16[1], colour16[2], alpha};
            BlendPixel64(w64, over, int(k * 38550 / 255), BlendNormal, ColorOnly);
            w64[3] = alpha;
          } else {
            BlendPixel24(reinterpret_cast<BYTE*>(px), colour8, int(k * 150 / 255), BlendNormal);
          }
        }
      }
    }
    // Thread 0 alone reports, so the callback runs on the calling thread and never twice at once.
    if (yl % 10 == 0 && loop.HasCallback() && omp_get_thread_num() == 0)
      loop.Report(int(100.0 * (m_dProgressPixelStart + double(yl) / H * (m_dProgressEnd - m_dProgressPixelStart))),
                  100);
  }
  return loop.Running();
}
