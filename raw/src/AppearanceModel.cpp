/*
 * Converts between XYZ and the lightness, saturation and hue of a colour appearance model that
 * follows the CIECAM02 equations. Create derives the constants of the viewing conditions and sends
 * the white through the forward steps, because lightness is measured against the white's response
 * Aw. Forward and Reverse then only read those constants, so one model can serve several threads.
 * Whoever calls Create passes the model to Destroy.
 */
#include "AppearanceModel.h"

#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.141592654;
constexpr double kToDegrees = 180.0 / kPi, kToRadians = kPi / 180.0;

const double kM[3][3] = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0, 0, 1}};
const double kH[3][3] = {{0.741367925262912, 0.218255280887808, 0.040386793849281},
                         {0.286210918372393, 0.624709154325313, 0.089079927302293},
                         {0, 0, 1}};
// The inverse of kH: Reverse uses it to undo the second matrix of Steps1To4.
const double kG[3][3] = {{1.55915239790497, -0.544722679659089, -0.014445309769858},
                         {-0.714326717636859, 1.85030997288951, -0.135976111985472},
                         {0, 0, 1}};
const double kK[3][3] = {{1.096124, -0.278869, 0.182745}, {0.454369, 0.473533, 0.072098}, {-0.009628, -0.005698, 1.015326}};

// The output must not be the input array: out[0] is written before the later rows read in[0].
void Mul(const double m[3][3], const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
}

}  // namespace

struct CAppearanceModel::Work {
  double XYZ[3], RGB[3], RGBc[3], RGBp[3], RGBpa[3];
  double A;
};

CAppearanceModel* CAppearanceModel::Create(const AppearanceViewingConditions& v) {
  CAppearanceModel* m = new (std::nothrow) CAppearanceModel();
  if (!m) return nullptr;
  // The order below matters: Steps1To4 reads Yw, D, FL, Nbb and RGBw, so all of them are set
  // before the white goes through it. Yb and whiteY must be positive; 20 and 100 give n = 0.2 and
  // z = 1.927.
  m->m_conditions = v;
  switch (v.surround) {
    case 2: m->F = 0.9, m->c = 0.59, m->Nc = 0.95; break;
    case 3: m->F = 0.8, m->c = 0.525, m->Nc = 0.8; break;
    case 4: m->F = 0.8, m->c = 0.41, m->Nc = 0.8; break;
    default: m->F = 1.0, m->c = 0.69, m->Nc = 1.0; break;
  }
  m->Yw = v.whiteY;
  m->n = v.Yb / m->Yw;
  m->z = 1.48 + std::sqrt(m->n);
  m->Nbb = 0.725 * std::pow(1.0 / m->n, 0.2);
  m->Ncb = m->Nbb;
  const double k = 1.0 / (5.0 * v.La + 1.0), k4 = k * k * k * k;
  m->FL = 0.2 * k4 * (5.0 * v.La) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * v.La);
  // A D of exactly -1 asks for the degree of adaptation to be worked out from La; other values are
  // taken as given.
  m->D = v.D == -1.0 ? m->F - (1.0 / 3.6) * std::exp((-v.La - 42.0) / 92.0) : v.D;
  // The white adapts with its own responses: step 1 gives RGBw before step 2 uses it.
  Work w{};
  w.XYZ[0] = v.whiteX, w.XYZ[1] = v.whiteY, w.XYZ[2] = v.whiteZ;
  Mul(kM, w.XYZ, m->RGBw);
  m->Steps1To4(w);
  m->Aw = w.A;
  return m;
}

void CAppearanceModel::Destroy(CAppearanceModel* model) { delete model; }

void CAppearanceModel::Steps1To4(Work& w) const {
  Mul(kM, w.XYZ, w.RGB);
  // With D = 1 the white's three responses all become Yw; with D = 0 the colour passes unchanged.
  // Reverse divides by the same factor, so the two expressions must stay alike.
  for (int i = 0; i < 3; ++i) w.RGBc[i] = (Yw * D / RGBw[i] + 1.0 - D) * w.RGB[i];
  Mul(kH, w.RGBc, w.RGBp);
  for (int i = 0; i < 3; ++i) {
    if (w.RGBp[i] >= 0) {
      const double q = std::pow(FL * w.RGBp[i] / 100.0, 0.42);
      w.RGBpa[i] = 400.0 * q / (q + 27.13) + 0.1;
    } else {
      // A fractional power of a negative number is NaN, so the magnitude is compressed and the
      // sign put back afterwards.
      const double q = std::pow(-FL * w.RGBp[i] / 100.0, 0.42);
      w.RGBpa[i] = -400.0 * q / (q + 27.13) + 0.1;
    }
  }
  // 0.305 is what the three offsets of 0.1 add up to (0.2 + 0.1 + 0.005), so black gives A = 0 up
  // to rounding.
  w.A = (2.0 * w.RGBpa[0] + w.RGBpa[1] + w.RGBpa[2] / 20.0 - 0.305) * Nbb;
}

AppearanceCorrelates CAppearanceModel::Forward(double X, double Y, double Z) const {
  Work w{};
  w.XYZ[0] = X, w.XYZ[1] = Y, w.XYZ[2] = Z;
  Steps1To4(w);
  const double* pa = w.RGBpa;
  const double a = pa[0] - 12.0 * pa[1] / 11.0 + pa[2] / 11.0, b = (pa[0] + pa[1] - 2.0 * pa[2]) / 9.0;
  double h;
  // The cases avoid dividing by a = 0 and put the angle into its quadrant, from 0 up to 360
  // degrees.
  if (a == 0)
    h = b == 0 ? 0 : b > 0 ? 90 : 270;
  else if (a > 0)
    h = b > 0 ? std::atan(b / a) * kToDegrees : b == 0 ? 0 : std::atan(b / a) * kToDegrees + 360.0;
  else
    h = std::atan(b / a) * kToDegrees + 180.0;
  const double e = (12500.0 / 13.0) * Nc * Ncb * (std::cos(h * kToRadians + 2.0) + 3.8);
  AppearanceCorrelates r{};
  r.h = h;
  // The white has A = Aw and so J = 100. For black J and Q can be 0, which makes s a NaN;
  // FillColorTables turns that into 0.
  r.J = 100.0 * std::pow(w.A / Aw, c * z);
  r.Q = (4.0 / c) * std::sqrt(r.J / 100.0) * (Aw + 4.0) * std::pow(FL, 0.25);
  const double t = e * std::sqrt(a * a + b * b) / (pa[0] + pa[1] + (21.0 / 20.0) * pa[2]);
  r.C = std::pow(t, 0.9) * std::sqrt(r.J / 100.0) * std::pow(1.64 - std::pow(0.29, n), 0.73);
  r.M = r.C * std::pow(FL, 0.25);
  r.s = 100.0 * std::sqrt(r.M / r.Q);
  return r;
}

// Runs Forward's steps backwards from J, s and h. The hue is used only through sine and cosine, so
// it may lie outside 0..360.
void CAppearanceModel::Reverse(double J, double s, double h, double& X, double& Y, double& Z) const {
  const double Q = (4.0 / c) * std::sqrt(J / 100.0) * (Aw + 4.0) * std::pow(FL, 0.25);
  // Undoes s = 100 sqrt(M / Q): s = 50 means M = Q / 4.
  const double M = Q * (s / 100.0) * (s / 100.0);
  const double C = M / std::pow(FL, 0.25);
  const double t = std::pow(C / (std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, n), 0.73)), 1.0 / 0.9);
  const double e = (12500.0 / 13.0) * Nc * Ncb * (std::cos(h * kToRadians + 2.0) + 3.8);
  const double A = Aw * std::pow(J / 100.0, 1.0 / (c * z));
  // At s = 0, t is 0 and p1 infinite, which brings a and b to 0, a grey.
  const double p1 = e / t, p2 = A / Nbb + 0.305, p3 = 21.0 / 20.0, hr = h * kToRadians;
  const double sh = std::sin(hr), ch = std::cos(hr);
  double a, b;
  // Divides by the larger of sine and cosine, at least 0.707 in size, so no hue leads to a
  // division by zero.
  if (std::fabs(sh) >= std::fabs(ch)) {
    const double p4 = p1 / sh;
    b = p2 * (2.0 + p3) * (460.0 / 1403.0) /
        (p4 + (2.0 + p3) * (220.0 / 1403.0) * (ch / sh) - 27.0 / 1403.0 + p3 * (6300.0 / 1403.0));
    a = b * ch / sh;
  } else {
    const double p5 = p1 / ch;
    a = p2 * (2.0 + p3) * (460.0 / 1403.0) /
        (p5 + (2.0 + p3) * (220.0 / 1403.0) - (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sh / ch));
    b = a * sh / ch;
  }
  double pa[3], p[3], rc[3], rgb[3], xyz[3];
  // Solves the definitions of p2, a and b for the three responses; with a = b = 0 all three are
  // equal.
  pa[0] = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
  pa[1] = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
  pa[2] = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
  for (int i = 0; i < 3; ++i) {
    const double x = pa[i] - 0.1, ax = std::fabs(x);
    // Inverts the compression, which approaches 400, so ax has to stay below that.
    p[i] = (x >= 0 ? 1.0 : -1.0) * (100.0 / FL) * std::pow(27.13 * ax / (400.0 - ax), 1.0 / 0.42);
  }
  Mul(kG, p, rc);
  for (int i = 0; i < 3; ++i) {
    // Negative responses are cut to 0, so such a colour does not come back exactly through
    // Forward.
    if (rc[i] < 0) rc[i] = 0;
    rgb[i] = rc[i] / (Yw * D / RGBw[i] + 1.0 - D);
  }
  Mul(kK, rgb, xyz);
  X = xyz[0], Y = xyz[1], Z = xyz[2];
}
