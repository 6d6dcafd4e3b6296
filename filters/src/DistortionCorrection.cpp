#include "DistortionCorrection.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlendModes.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "EdgeDetect.h"
#include "FilterSupport.h"
#include "GaussianBlur.h"
#include "ImageMath.h"
#include "LensFunWrapper.h"
#include "SamplingKernels.h"

namespace {

double ModelK(int amount, int model) {
  if (model == 0) return amount * 0.01;
  if (model == 1) return -amount * 0.01;
  return amount * 0.0314159265;
}

double SignedCubeRoot(double a) { return std::copysign(std::pow(std::fabs(a), 0.3333333333333333), a); }

// Puts a grey source's modifier back in the per-channel mode it had before the run.
class CChannelModeGuard {
 public:
  explicit CChannelModeGuard(CLensFunModWrapper* modifier) : m_modifier(modifier) {
    if (m_modifier) m_was = m_modifier->IsChannelCorrectionOn();
  }
  ~CChannelModeGuard() {
    if (m_modifier && m_modifier->IsChannelCorrectionOn() != m_was) m_modifier->SetChannelCorrection(m_was);
  }
  CChannelModeGuard(const CChannelModeGuard&) = delete;
  CChannelModeGuard& operator=(const CChannelModeGuard&) = delete;

 private:
  CLensFunModWrapper* m_modifier;
  bool m_was = false;
};

// The rows of one run round every float-to-integer conversion down.
class CRoundDown {
 public:
  CRoundDown() { std::fesetround(FE_DOWNWARD); }
  ~CRoundDown() { std::fesetround(FE_TONEAREST); }
  CRoundDown(const CRoundDown&) = delete;
  CRoundDown& operator=(const CRoundDown&) = delete;
};

struct Channel {
  double x, y;
};

}  // namespace

double InvertCubicDistortion(double k, double d) {
  if (k == 0.0) return d;
  const double p = 1.0 / k, q = -d / k;
  const double delta = p * p * p * 0.037037037037037035 + q * q * 0.25;
  if (delta > 0.0) {
    const double s = std::sqrt(delta);
    return SignedCubeRoot(-q / 2 - s) + SignedCubeRoot(s - q / 2);
  }
  const double rho = std::sqrt(q * q / 4 - delta), m = std::pow(rho, 0.3333333333333333);
  // Mathematically within -1 .. 1; rounding must not turn the angle into not-a-number.
  const double phi = std::acos(std::clamp(-q / (2 * rho), -1.0, 1.0)) / 3;
  const double r1 = 2 * m * std::cos(phi);
  const double r2 = -m * (std::cos(phi) + 1.7320508075688772 * std::sin(phi));
  const double r3 = -m * (std::cos(phi) - 1.7320508075688772 * std::sin(phi));
  double best = r1, error = std::fabs(d - r1);
  if ((d - r2 < error && r2 > 0) || r1 < 0) best = r2, error = std::fabs(d - r2);
  if ((d - r3 < error && r3 > 0) || r2 < 0) return r3;
  return best;
}

void MapPointsToSourceImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                            std::shared_ptr<CLensFunModWrapper> modifier) {
  const int cx = size.cx / 2, cy = size.cy / 2;
  const double D = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
  const double f = 100.0 / scale, k = ModelK(amount, model);
  for (int n = 0; n < count; ++n) {
    POINT& pt = points[n];
    double x = pt.x, y = pt.y;
    if (modifier) {
      float mapped[6];
      modifier->MapPositions(float(pt.x), float(pt.y), 1, 1, mapped);
      const int at = modifier->IsChannelCorrectionOn() ? 2 : 0;
      x = mapped[at], y = mapped[at + 1];
      pt.x = LONG(std::lround(x)), pt.y = LONG(std::lround(y));
    }
    if (k == 0.0) continue;
    const double dx = (x - cx) * f, dy = (y - cy) * f;
    if (model == 2) {
      const double t = std::sqrt(f * dx * f * dx + f * dy * f * dy) * (k / size.cx);
      const double g = t == 0.0 ? 1.0 : std::atan(t) / t;
      pt.x = LONG(f * dx * g + cx + 0.5), pt.y = LONG(f * dy * g + cy + 0.5);
    } else {
      const double theta = std::atan2(dy, dx), t = InvertCubicDistortion(k, std::sqrt(dx * dx + dy * dy) / D);
      pt.x = LONG(std::cos(theta) * t * D + cx + 0.5), pt.y = LONG(t * D * std::sin(theta) + cy + 0.5);
    }
  }
}

void MapPointsToCorrectedImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                               std::shared_ptr<CLensFunModWrapper> modifier) {
  const int cx = size.cx / 2, cy = size.cy / 2;
  const double D = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
  const double f = scale * 0.01, k = ModelK(amount, model);
  for (int n = 0; n < count; ++n) {
    POINT& pt = points[n];
    if (k != 0.0) {
      const double dx = pt.x - cx, dy = pt.y - cy, rho = std::sqrt(dx * dx + dy * dy);
      if (model == 2) {
        const double t = rho * k / size.cx, u = t == 0.0 ? 1.0 : std::tan(t) / t;
        pt.x = LONG(u * dx * f + cx + 0.5), pt.y = LONG(u * dy * f + cy + 0.5);
      } else {
        const double theta = std::atan2(dy, dx), r = rho / D, moved = (r * k * r + 1) * r * D;
        pt.x = LONG(std::cos(theta) * moved * f + cx + 0.5), pt.y = LONG(std::sin(theta) * moved * f + cy + 0.5);
      }
    }
    if (modifier) {
      float mapped[6];
      modifier->MapPositions(float(pt.x), float(pt.y), 1, 1, mapped);
      const int at = modifier->IsChannelCorrectionOn() ? 2 : 0;
      pt.x = LONG(mapped[at]), pt.y = LONG(mapped[at + 1]);
    }
  }
}

CDistortionCorrection::CDistortionCorrection() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 2;
  FillGaussianCurve(128.0f, 0.0f, 1.0f, 8.0f, m_hueWeights, 256);
}

CDistortionCorrection::~CDistortionCorrection() = default;

CDIBHandle CDistortionCorrection::EdgeMap(const CDIBHandle& source, const CDistortionCorrectionParams& p,
                                          float& radius) {
  radius = std::max(1.0f, float(p.EdgeBlurRadius) * p.PixelScale + 0.5f);
  const SIZE full{p.FullSize.first, p.FullSize.second};
  const RECT tile = p.Tile ? p.TileRect : RECT{0, 0, source->GetWidth(), source->GetHeight()};
  if (!m_edgeMap.IsNull() && full.cx == m_edgeFullSize.cx && full.cy == m_edgeFullSize.cy &&
      std::memcmp(&tile, &m_edgeTile, sizeof(RECT)) == 0 && std::fabs(m_edgeRadius - radius) < 0.00001f)
    return m_edgeMap;
  m_edgeMap.Release();
  CEdgeDetect detect;
  CEdgeDetectParams edgeParams;
  CDIBHandle edges;
  detect.Apply(edges, source, &edgeParams);
  if (edges.IsNull()) return m_edgeMap;
  CDIBHandle grey = ConvertDIBFormat(edges, DIB_FORMAT_GREY8);
  edges.Release();
  if (grey.IsNull()) return m_edgeMap;
  CGaussianBlur blur;
  CGaussianBlurParams blurParams;
  blurParams.Radius = radius;
  blurParams.Mode = 0;
  blur.Apply(m_edgeMap, grey, &blurParams);
  if (!m_edgeMap.IsNull()) m_edgeFullSize = full, m_edgeTile = tile, m_edgeRadius = radius;
  return m_edgeMap;
}

CDIBHandle& CDistortionCorrection::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* pp = filters::ParamsAs<CDistortionCorrectionParams>(params);
  if (source.IsNull() || !pp) return out;
  const CDistortionCorrectionParams& p = *pp;
  if (p.Amount == 0 && !p.LensGeometry && p.RedValue == 0 && p.BlueValue == 0 && p.DefringeAmount <= 0) {
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
  const bool grey = source->IsGrey();
  CDIBHandle edgeMap;
  float edgeRadius = 1.0f;
  if (p.DefringeAmount > 0 && !grey) {
    edgeMap = EdgeMap(source, p, edgeRadius);
    if (edgeMap.IsNull()) return out;
  }
  filters::CHeldSource held(*this, source);
  const CDIB& src = *source.Get();
  const int bits = src.GetBitCount(), bytes = bits / 8, w = src.GetWidth(), h = src.GetHeight();
  if (bits != 8 && bits != 24 && bits != 32 && bits != 64) return out;
  CDIBHandle output = p.Target.IsNull() ? filters::NewDIBLike(source) : p.Target;
  if (output.IsNull() || output->GetWidth() != w || output->GetHeight() != h || output->GetBitCount() != bits)
    return out;

  // Switches; a grey source maps one position for all and its modifier's mode is put back after.
  CLensFunModWrapper* modifier = p.Modifier.get();
  CChannelModeGuard modeGuard(modifier);
  const bool tile = p.Tile != 0;
  const int W = tile ? p.FullSize.first : w, H = tile ? p.FullSize.second : h;
  const bool distortion = p.Amount != 0;
  const bool geometry = p.LensGeometry && modifier && modifier->Initialize(H, W);
  if (grey && modifier) modifier->SetChannelCorrection(false);
  const int entries = modifier && modifier->IsChannelCorrectionOn() ? 6 : 2;
  const bool perChannel = !grey && p.LensPerChannel && modifier && entries == 6;
  const bool scaling = !grey && (p.RedValue != 0 || p.BlueValue != 0);
  const bool defringe = !grey && p.DefringeAmount > 0 && bits != 8;
  const bool channelSampling = perChannel || scaling;

  RECT T = tile ? p.TileRect : RECT{0, 0, w, h};
  if (tile) T.right = std::clamp(T.right, LONG(0), LONG(W - 1)), T.bottom = std::clamp(T.bottom, LONG(0), LONG(H - 1));
  const double cx = W * p.CenterX * 0.001, cy = H * p.CenterY * 0.001;
  const double D = std::sqrt(double(W) * W + double(H) * H);
  const double top = double(H - T.bottom), lx = cx - T.left, ly = cy - top;
  const double f = 100.0 / p.Scale, k = ModelK(p.Amount, p.Model);
  const double A = 1 - p.RedValue * 0.00008, B = 1 + p.BlueValue * 0.00008;
  const double E = p.DefringeAmount * 0.1 * (1 + 0.1 * (edgeRadius - 1));
  const double h0 = (p.FringeHue - 50) * 0.005 + 0.8;
  const filters::Background bg = filters::MakeBackground(p.BackgroundColor, p.TransparentBackground != 0);
  const DWORD bg32 = bg.Pixel32(), bg24 = bg.Colour24();
  const UINT64 bg64 = bg.Pixel64();
  const bool keep = p.KeepAtEdge != 0, bicubic = p.Interpolation >= 2;
  const bool blendOutside = bicubic && p.BlendEdges && !keep;
  const BOOL edgeMode = blendOutside ? TRUE : FALSE;

  const int N = int(D) * 10;
  std::vector<float> inverse;
  if (distortion) {
    inverse.resize(size_t(N) + 1);
    for (int i = 0; i <= N; ++i) inverse[size_t(i)] = float(InvertCubicDistortion(k, double(i) / N));
  }
  auto factor = [&](double r) { return r > 0 ? inverse[size_t(std::floor(N * r))] / r : 1.0; };
  std::vector<const BYTE*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = src.GetScanLine(y);
  const BYTE* first = rows[0];
  const int stride = h > 1 ? int(rows[1] - rows[0]) : src.GetStride();
  const WORD* const* rows16 = reinterpret_cast<const WORD* const*>(rows.data());
  auto clampRow = [&](int y) { return y < 0 ? 0 : y >= h ? h - 1 : y; };

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel if (filters::WorthATeam(int64_t(w) * h))
  {
    std::vector<float> mapped(geometry ? size_t(w) * entries : 0);
#pragma omp for schedule(static)
    for (int i = 0; i < h; ++i) {
      if (!loop.Running()) continue;
      {
        CRoundDown down;
        if (geometry) modifier->MapPositions(float(T.left), float(top + i), w, 1, mapped.data());
        BYTE* outRow = output->GetScanLine(i);
        for (int j = 0; j < w; ++j) {
          // Start positions of red, green and blue in tile coordinates.
          Channel start[3] = {{double(j), double(i)}, {double(j), double(i)}, {double(j), double(i)}};
          if (geometry) {
            const float* m = mapped.data() + size_t(j) * entries;
            for (int c = 0; c < 3; ++c) {
              const float* pair = entries == 6 && perChannel ? m + 2 * c : entries == 6 ? m + 2 : m;
              start[c] = {std::max(0.0, double(pair[0])) - T.left, std::max(0.0, double(pair[1])) - top};
            }
          }
          Channel pos[3];  // red, green, blue
          if (p.Model == 2 && distortion) {
            const double dx = (T.left + start[1].x - cx) * f, dy = (top + start[1].y - cy) * f;
            const double t = std::sqrt(f * dx * f * dx + f * dy * f * dy) * (k / W);
            const double g = t == 0.0 ? 1.0 : std::atan(t) / t;
            pos[0] = pos[1] = pos[2] = {f * dx * g + lx, f * dy * g + ly};
          } else {
            double dx[3], dy[3], fac[3] = {1, 1, 1};
            for (int c = 0; c < 3; ++c) dx[c] = (T.left + start[c].x - cx) * f, dy[c] = (top + start[c].y - cy) * f;
            if (distortion) {
              const double rhoG = std::sqrt(dx[1] * dx[1] + dy[1] * dy[1]) / D;
              const double rhoR = perChannel ? std::sqrt(dx[0] * dx[0] + dy[0] * dy[0]) / D : rhoG;
              const double rhoB = perChannel ? std::sqrt(dx[2] * dx[2] + dy[2] * dy[2]) / D : rhoG;
              const double rG = std::min(1.0, rhoG);
              double rR = A * rhoR, rB = B * rhoB;
              if (rR > 1) rR = rG;
              if (rB > 1) rB = rG;
              fac[0] = factor(rR), fac[1] = factor(rG), fac[2] = factor(rB);
            }
            pos[1] = {lx + fac[1] * dx[1], ly + fac[1] * dy[1]};
            pos[0] = {lx + A * fac[0] * dx[0], ly + A * fac[0] * dy[0]};
            pos[2] = {lx + B * fac[2] * dx[2], ly + B * fac[2] * dy[2]};
          }
          bool outside = false;
          auto inRange = [](double v, int size) { return v >= 0.0 && v < size; };
          if (!inRange(pos[0].x, w) || !inRange(pos[1].x, w) || !inRange(pos[2].x, w)) {
            if (keep)
              pos[0].x = pos[1].x = pos[2].x = j;
            else
              outside = true;
          }
          if (!inRange(pos[0].y, h) || !inRange(pos[1].y, h) || !inRange(pos[2].y, h)) {
            if (keep)
              pos[0].y = pos[1].y = pos[2].y = i;
            else
              outside = true;
          }
          BYTE* o = outRow + size_t(j) * bytes;
          if (outside && !blendOutside) {
            bg.Put(bits, o);
            continue;
          }
          const double xg = pos[1].x, yg = pos[1].y, xr = pos[0].x, yr = pos[0].y, xb = pos[2].x, yb = pos[2].y;
          auto nearest = [&](double x, double y) {
            return rows[size_t(clampRow(int(std::floor(y))))] + size_t(std::clamp(int(std::floor(x)), 0, w - 1)) * bytes;
          };
          if (p.Interpolation == 0) {
            std::memcpy(o, nearest(xg, yg), size_t(bytes));
            if (channelSampling) {
              const int r = bits == 64 ? 0 : 2, b = bits == 64 ? 2 : 0, size = bits == 64 ? 2 : 1;
              std::memcpy(o + r * size, nearest(xr, yr) + r * size, size_t(size));
              std::memcpy(o + b * size, nearest(xb, yb) + b * size, size_t(size));
            }
          } else if (!bicubic) {
            if (bits == 64)
              SampleBilinearPerChannel64(rows16, w, h, xr, yr, xb, yb, xg, yg, reinterpret_cast<WORD*>(o));
            else if (bits == 32)
              SampleBilinearPerChannel32(rows.data(), w, h, xr, yr, xb, yb, xg, yg, o);
            else if (bits == 24 && channelSampling)
              SampleBilinearPerChannel24(rows.data(), w, h, xr, yr, xb, yb, xg, yg, o);
            else if (bits == 24)
              SampleBilinearQuarter24(first, stride, w, h, xg, yg, o);
            else
              SampleBilinearQuarter8(first, stride, w, h, xg, yg, o);
          } else if (channelSampling && bits == 64) {
            SampleBicubicPerChannel64(rows16, w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, reinterpret_cast<WORD*>(o));
          } else if (channelSampling && bits == 32) {
            SampleBicubicPerChannel32(rows.data(), w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, o);
          } else if (channelSampling && bits == 24) {
            SampleBicubicPerChannel24(first, stride, w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, o);
          } else if (bits == 64 || bits == 32) {
            const int Y = int(std::floor(yg));
            const BYTE* four[4];
            for (int n = 0; n < 4; ++n) four[n] = rows[size_t(clampRow(Y - 1 + n))];
            const int took =
                bits == 32 ? SampleBicubic32(four, w, h, xg, yg, Y, edgeMode, bg32, FALSE, o)
                           : SampleBicubic64(reinterpret_cast<const WORD* const*>(four), w, h, xg, yg, Y, edgeMode,
                                             bg64, FALSE, reinterpret_cast<WORD*>(o));
            if (!took) std::memcpy(o, nearest(xg, yg), size_t(bytes));
          } else if (bits == 24) {
            SampleBicubic24(first, stride, w, h, xg, yg, edgeMode, bg24, o);
          } else {
            SampleBicubic8(first, stride, w, h, xg, yg, edgeMode, bg.grey, o);
          }
          if (!defringe || outside) continue;
          const int e = edgeMap->GetScanLine(clampRow(int(std::floor(yg))))[std::clamp(int(std::floor(xg)), 0, w - 1)];
          const int weightOfEdge = p.UseMultipliers ? e * 16 : e * 2;
          if (weightOfEdge == 0) continue;
          float hue = 0, sat = 0, light = 0;
          if (bits == 64) {
            WORD* px = reinterpret_cast<WORD*>(o);
            double in[3] = {double(px[0]), double(px[1]), double(px[2])};
            if (p.UseMultipliers)
              for (int c = 0; c < 3; ++c) in[c] = std::floor(in[c] * p.Multipliers[size_t(c)]);
            RGBToHSL16(int(in[0]), int(in[1]), int(in[2]), &hue, &sat, &light);
            // Grey pixels have the hue -1: the index is held inside the table.
            const int index = std::clamp(int(128 - std::fabs(hue - h0) * 128), 0, 255);
            const float weight = m_hueWeights[index];
            if (!(weight > 0.1f)) continue;
            const float s2 = float(std::clamp((1 - weightOfEdge * weight * E * 0.00390625) * sat, 0.0, 1.0));
            WORD r2, g2, b2;
            HSLToRGB16(hue, s2, light, &r2, &g2, &b2);
            if (p.UseMultipliers) {
              // A zero channel has no ratio to keep: the pixel stays as sampled.
              if (in[0] == 0 || in[1] == 0 || in[2] == 0 || g2 == 0) continue;
              const double green = g2 / in[1];
              px[0] = WORD(std::min(65535.0, px[0] * (r2 / in[0]) / green));
              px[2] = WORD(std::min(65535.0, px[2] * (b2 / in[2]) / green));
            } else {
              px[0] = r2, px[1] = g2, px[2] = b2;
            }
          } else {
            RGBToHSL8(o[2], o[1], o[0], &hue, &sat, &light);
            const int index = std::clamp(int(128 - std::fabs(hue - h0) * 128), 0, 255);
            const float weight = m_hueWeights[index];
            if (!(weight > 0.1f)) continue;
            const float s2 = float(std::clamp((1 - weightOfEdge * weight * E * 0.00390625) * sat, 0.0, 1.0));
            HSLToRGB8(hue, s2, light, &o[2], &o[1], &o[0]);
          }
        }
      }
      const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
      if (loop.HasCallback()) loop.Report(finished, h);
    }
  }
  if (loop.Running()) out = output;
  return out;
}
