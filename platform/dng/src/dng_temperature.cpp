/*
 * Converts between a chromaticity and a colour temperature with tint, in the CIE 1960 uv plane.
 * Set_xy_coord looks for the two neighbouring table lines around the point and interpolates
 * between them; Get_xy_coord picks the two lines from the temperature and steps off the locus by
 * the tint. Both interpolate in reciprocal megakelvin (mired) and share Direction and kTintScale,
 * so a change to one must be matched in the other.
 */
#include "dng_temperature.h"

#include <cmath>

namespace {

// Robertson's isotemperature lines: reciprocal megakelvin, u, v of the blackbody locus and the
// slope t of the line through it.
struct RobertsonLine {
  double r, u, v, t;
};

// Ordered by rising r, which both searches depend on; the step is 10 up to 100 and 25 after that.
const RobertsonLine kLines[] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45}};
constexpr int kLineCount = int(sizeof(kLines) / sizeof(kLines[0]));
constexpr double kTintScale = 3000.0;

// Unit vector along line i, pointing to lower v (towards magenta).
void Direction(int i, double& du, double& dv) {
  const double n = std::sqrt(1.0 + kLines[i].t * kLines[i].t);
  du = 1.0 / n;
  dv = kLines[i].t / n;
  if (dv > 0.0) {
    du = -du;
    dv = -dv;
  }
}

}  // namespace

void dng_temperature::Set_xy_coord(const dng_xy_coord& xy) {
  // From xy to uv: D50 (0.3457, 0.3585) has d = 3.3053 and gives u = 0.2092, v = 0.3254.
  const double d = 1.5 - xy.x + 6.0 * xy.y;
  const double u = d != 0.0 ? 2.0 * xy.x / d : 0.0;
  const double v = d != 0.0 ? 3.0 * xy.y / d : 0.0;
  // Signed distance from the point to each line; it falls through zero between the two lines
  // around the point.
  double lastDistance = 0.0, lastDu = 0.0, lastDv = 0.0;
  for (int i = 0; i < kLineCount; ++i) {
    double du, dv;
    Direction(i, du, dv);
    // Distance along the locus normal: positive on the warm side of line i.
    const double distance = (u - kLines[i].u) * (-dv) + (v - kLines[i].v) * du;
    if (i > 0 && (distance <= 0.0 || i == kLineCount - 1)) {
      // The zero crossing as a fraction of the gap: distances 0.003 and -0.001 give f = 0.75,
      // which between 150 and 175 mired is 168.75 mired, or about 5926 K.
      double f = lastDistance - distance != 0.0 ? lastDistance / (lastDistance - distance) : 0.0;
      if (distance > 0.0) f = 1.0;  // beyond the table's last line
      const double mired = kLines[i - 1].r + f * (kLines[i].r - kLines[i - 1].r);
      fTemperature = mired > 0.0 ? 1.0e6 / mired : 1.0e6;
      const double lu = kLines[i - 1].u + f * (kLines[i].u - kLines[i - 1].u);
      const double lv = kLines[i - 1].v + f * (kLines[i].v - kLines[i - 1].v);
      // A blend of two differing unit vectors is shorter than 1, so it is brought back to unit
      // length; otherwise the tint would come out too small.
      double iu = lastDu + f * (du - lastDu), iv = lastDv + f * (dv - lastDv);
      const double n = std::sqrt(iu * iu + iv * iv);
      if (n > 0.0) {
        iu /= n;
        iv /= n;
      }
      fTint = ((u - lu) * iu + (v - lv) * iv) * kTintScale;
      return;
    }
    if (i == 0 && distance <= 0.0) {
      // Hotter than the table's first line.
      fTemperature = 1.0e6 / 1.0;
      fTint = ((u - kLines[0].u) * du + (v - kLines[0].v) * dv) * kTintScale;
      return;
    }
    lastDistance = distance;
    lastDu = du;
    lastDv = dv;
  }
}

dng_xy_coord dng_temperature::Get_xy_coord() const {
  double mired = fTemperature > 0.0 && std::isfinite(fTemperature) ? 1.0e6 / fTemperature : 0.0;
  // 1000 K is 1000 mired and is held at 600, about 1667 K, so that f below cannot exceed 1.
  if (mired > kLines[kLineCount - 1].r) mired = kLines[kLineCount - 1].r;
  // Ends with mired between lines i - 1 and i: 6500 K is 153.8 mired, so i is the 175 line and f
  // is about 0.15.
  int i = 1;
  while (i < kLineCount - 1 && kLines[i].r < mired) ++i;
  const double f = (mired - kLines[i - 1].r) / (kLines[i].r - kLines[i - 1].r);
  double du1, dv1, du2, dv2;
  Direction(i - 1, du1, dv1);
  Direction(i, du2, dv2);
  double u = kLines[i - 1].u + f * (kLines[i].u - kLines[i - 1].u);
  double v = kLines[i - 1].v + f * (kLines[i].v - kLines[i - 1].v);
  double du = du1 + f * (du2 - du1), dv = dv1 + f * (dv2 - dv1);
  const double n = std::sqrt(du * du + dv * dv);
  if (n > 0.0) {
    du /= n;
    dv /= n;
  }
  // A tint of 30 moves the point by 0.01 in uv; a tint that is not finite counts as 0.
  const double offset = (std::isfinite(fTint) ? fTint : 0.0) / kTintScale;
  u += du * offset;
  v += dv * offset;
  const double d = u - 4.0 * v + 2.0;
  return d != 0.0 ? dng_xy_coord(1.5 * u / d, v / d) : D50_xy_coord();
}
