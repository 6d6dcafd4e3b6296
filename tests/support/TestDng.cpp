/*
 * Builds a synthetic RAW picture in memory and supplies the colour arithmetic that tests need to
 * judge a decoder's output. MakeTestDng asks the scene function for linear sRGB at each photosite,
 * takes it through XYZ to camera colour, keeps the one channel the mosaic has there, and hands the
 * samples to TiffWriter, which lays out the tags and the single strip. Warp and vignetting go into
 * the samples inverted, while OpcodeList records the parameters that undo them, so both must read
 * the same spec. The colour helpers at the end work on their arguments alone.
 */
#include "TestDng.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>

#include "XTransLayout.h"

namespace {

// Linear sRGB (D65) to XYZ.
const double kSrgbToXyz[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                              0.0721750, 0.0193339, 0.1191920, 0.9503041};

// Row-major 3 x 3 matrix times a column vector. `out` must not be `v`, because each row still
// reads all of `v` after earlier results are stored.
void Multiply(const double* m, const double* v, double* out) {
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// Collects tag values as raw bytes, then lays them out in one go. Numbers are copied in the
// machine's own byte order under an "II" header, so this relies on a little-endian host.
class TiffWriter {
 public:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::string data;
  };
  void Add(uint16_t tag, uint16_t type, uint32_t count, const void* data, size_t bytes) {
    m_entries.push_back({tag, type, count, std::string(static_cast<const char*>(data), bytes)});
  }
  void Short(uint16_t tag, std::vector<uint16_t> v) { Add(tag, 3, uint32_t(v.size()), v.data(), v.size() * 2); }
  void Long(uint16_t tag, std::vector<uint32_t> v) { Add(tag, 4, uint32_t(v.size()), v.data(), v.size() * 4); }
  void Byte(uint16_t tag, std::vector<uint8_t> v) { Add(tag, 1, uint32_t(v.size()), v.data(), v.size()); }
  // The count includes the closing NUL, which TIFF demands of ASCII values.
  void Ascii(uint16_t tag, const std::string& s) { Add(tag, 2, uint32_t(s.size() + 1), s.c_str(), s.size() + 1); }
  void Undefined(uint16_t tag, const std::string& s) { Add(tag, 7, uint32_t(s.size()), s.data(), s.size()); }
  // Each value becomes a numerator and denominator pair with four decimals, 0.6722 being stored as
  // 6722/10000. The count is of pairs, not of integers.
  void SRational(uint16_t tag, const std::vector<double>& v) {
    std::vector<int32_t> r;
    for (double d : v) {
      r.push_back(int32_t(std::lround(d * 10000.0)));
      r.push_back(10000);
    }
    Add(tag, 10, uint32_t(v.size()), r.data(), r.size() * 4);
  }
  void Rational(uint16_t tag, const std::vector<double>& v) {
    std::vector<uint32_t> r;
    for (double d : v) {
      r.push_back(uint32_t(std::lround(d * 1000000.0)));
      r.push_back(1000000);
    }
    Add(tag, 5, uint32_t(v.size()), r.data(), r.size() * 4);
  }
  // One IFD at offset 8, the pixel strip after it; tag 273 is patched to the strip.
  std::string Write(const std::string& strip) {
    // TIFF wants the entries of a directory in ascending tag order; sorting here lets callers add
    // them in whatever order they like.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // A 2-byte entry count, 12 bytes per entry and the 4-byte link to a next directory. With 26
    // entries that is 318 bytes, so the outside values begin at offset 8 + 318 = 326.
    const size_t ifdSize = 2 + m_entries.size() * 12 + 4;
    size_t extra = 8 + ifdSize;
    // The explicit length keeps the NUL, the high byte of the TIFF magic number 42.
    std::string head("II*\0", 4), ifd, data;
    Put32(head, 8);
    Put16(ifd, uint16_t(m_entries.size()));
    std::vector<size_t> dataOffsets;
    for (const Entry& e : m_entries) {
      // A value of up to 4 bytes sits in the entry itself; a longer one goes to the data area and
      // the entry holds its offset.
      if (e.data.size() > 4) {
        dataOffsets.push_back(extra + data.size());
        data += e.data;
        // Padding to an even length keeps the next offset even, as TIFF requires, and the strip's
        // offset too.
        if (data.size() % 2) data.push_back('\0');
      } else {
        // An unused slot, so that dataOffsets keeps the same indexes as m_entries.
        dataOffsets.push_back(0);
      }
    }
    const size_t stripOffset = extra + data.size();
    for (size_t i = 0; i < m_entries.size(); ++i) {
      const Entry& e = m_entries[i];
      Put16(ifd, e.tag);
      Put16(ifd, e.type);
      Put32(ifd, e.count);
      if (e.tag == 273) {
        Put32(ifd, uint32_t(stripOffset));
      } else if (e.data.size() > 4) {
        Put32(ifd, uint32_t(dataOffsets[i]));
      } else {
        std::string v = e.data;
        // Short values are left-justified in the 4-byte field and padded with zeros.
        v.resize(4, '\0');
        ifd += v;
      }
    }
    Put32(ifd, 0);
    return head + ifd + data + strip;
  }

 private:
  static void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
  static void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
  std::vector<Entry> m_entries;
};

// Opcode lists are big-endian whatever the byte order of the file around them, hence writers
// separate from Put16 and Put32.
void PutBig32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(char(v >> (8 * i)));
}
void PutBigDouble(std::string& s, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 7; i >= 0; --i) s.push_back(char(v >> (8 * i)));
}

// The list is a count, then for each opcode its id, the lowest DNG version that knows it, flags,
// the byte size of its parameters and the parameters. The count must match the blocks written
// below.
std::string OpcodeList(const TestDngSpec& spec) {
  std::string list;
  const uint32_t count = (spec.warp ? 1 : 0) + (spec.vignette ? 1 : 0);
  PutBig32(list, count);
  if (spec.warp) {
    const dng_warp_params_rectilinear& w = spec.warpParams;
    PutBig32(list, dng_opcode::kWarpRectilinear);
    PutBig32(list, 0x01030000);
    PutBig32(list, 0);
    // The plane count (4 bytes), six doubles per plane and two for the centre: 68 bytes for one
    // plane, 164 for three.
    PutBig32(list, 4 + w.fPlanes * 48 + 16);
    PutBig32(list, w.fPlanes);
    for (uint32_t p = 0; p < w.fPlanes; ++p) {
      for (int i = 0; i < 4; ++i) PutBigDouble(list, w.fRadParams[p][i]);
      for (int i = 0; i < 2; ++i) PutBigDouble(list, w.fTanParams[p][i]);
    }
    PutBigDouble(list, w.fCenter.h);
    PutBigDouble(list, w.fCenter.v);
  }
  if (spec.vignette) {
    PutBig32(list, dng_opcode::kFixVignetteRadial);
    PutBig32(list, 0x01030000);
    PutBig32(list, 0);
    // Seven doubles: five gain coefficients and the centre.
    PutBig32(list, 56);
    for (double k : spec.vignetteParams.fParams) PutBigDouble(list, k);
    PutBigDouble(list, spec.vignetteParams.fCenter.h);
    PutBigDouble(list, spec.vignetteParams.fCenter.v);
  }
  return list;
}

// The picture position the warp reads for the raw position (x, y): the raw photosite sees the
// scene at the corrected position p with warp(p) = (x, y), found by fixed-point steps.
void Unwarp(const TestDngSpec& spec, double x, double y, double& px, double& py) {
  const double W = spec.width, H = spec.height;
  const double cx = std::trunc(W * spec.warpParams.fCenter.h), cy = std::trunc(H * spec.warpParams.fCenter.v);
  // The larger distance from the centre to an edge on each axis, so that m reaches the farthest
  // corner and radii run from 0 to 1. A 96 x 64 picture centred at 0.5 gives a = 48, b = 32 and m
  // of about 57.7.
  const double a = std::max(std::fabs(W - cx), std::fabs(cx)), b = std::max(std::fabs(H - cy), std::fabs(cy));
  const double m = std::sqrt(a * a + b * b);
  px = x;
  py = y;
  // Each step divides the raw offset from the centre by the ratio at the latest guess: an offset
  // of 10 with ratio 1.25 moves the guess to 8. The squared radius is capped at 1, so a guess
  // beyond the corner uses the corner's ratio.
  for (int i = 0; i < 50; ++i) {
    const double d = (px - cx) / m, e = (py - cy) / m;
    const double ratio = spec.warpParams.EvaluateRatio(0, std::min(d * d + e * e, 1.0));
    px = cx + (x - cx) / ratio;
    py = cy + (y - cy) / ratio;
  }
}

}  // namespace

std::vector<TestDngPatch> TestDngPatches(int width, int height) {
  static const double kColours[8][3] = {{0.40, 0.08, 0.06}, {0.08, 0.30, 0.08}, {0.06, 0.08, 0.40},
                                        {0.45, 0.40, 0.05}, {0.05, 0.30, 0.35}, {0.35, 0.08, 0.30},
                                        {0.50, 0.25, 0.12}, {0.18, 0.18, 0.18}};
  static const double kGreys[6] = {0.05, 0.1, 0.2, 0.35, 0.6, 0.9};
  std::vector<TestDngPatch> patches;
  // Whole-pixel cells: 96 x 64 gives 24 x 16 colour patches and greys 16 wide. Columns left over
  // by the division belong to no patch.
  const int cw = width / 4, ch = height / 4;
  for (int i = 0; i < 8; ++i) {
    // The eighth colour is neutral, so it is flagged grey like the steps below.
    TestDngPatch p{(i % 4) * cw, (i / 4) * ch, (i % 4 + 1) * cw, (i / 4 + 1) * ch, {}, i == 7};
    std::copy_n(kColours[i], 3, p.rgb);
    patches.push_back(p);
  }
  const int gw = width / 6;
  for (int i = 0; i < 6; ++i)
    patches.push_back(TestDngPatch{i * gw, 2 * ch, (i + 1) * gw, height, {kGreys[i], kGreys[i], kGreys[i]}, true});
  return patches;
}

std::function<void(double, double, double[3])> TestDngPatchScene(int width, int height) {
  const std::vector<TestDngPatch> patches = TestDngPatches(width, height);
  // The patches are captured by value, so the function may outlive this call. Right and bottom
  // edges are exclusive, so neighbours never both claim a position; one outside the patches stays
  // at 0.18.
  return [patches](double x, double y, double rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 0.18;
    for (const TestDngPatch& p : patches)
      if (x >= p.left && x < p.right && y >= p.top && y < p.bottom) std::copy_n(p.rgb, 3, rgb);
  };
}

std::function<void(double, double, double[3])> TestDngGridScene(double spacing) {
  return [spacing](double x, double y, double rgb[3]) {
    // Positions name pixel centres, so the half turns them into distances from the picture's edge.
    // With spacing 16, columns 0, 1, 16 and 17 are dark.
    const double fx = std::fmod(x + 0.5, spacing), fy = std::fmod(y + 0.5, spacing);
    const bool line = fx < 2.0 || fy < 2.0;
    rgb[0] = rgb[1] = rgb[2] = line ? 0.03 : 0.5;
  };
}

std::string MakeTestDng(const TestDngSpec& spec) {
  const int W = spec.width, H = spec.height;
  // The camera's response to the D65 white: the as-shot neutral.
  const double d65[3] = {0.95047, 1.0, 1.08883};
  double neutral[3];
  Multiply(spec.colorMatrix, d65, neutral);
  // Scaling by the largest response makes the brightest channel 1; the default matrix gives about
  // 0.444, 1 and 0.705. The samples below are divided by the same `top`, which keeps them in step
  // with the neutral.
  const double top = std::max(neutral[0], std::max(neutral[1], neutral[2]));
  for (double& n : neutral) n /= top;
  // Seeded from the spec, so the same spec repeats the same noise.
  std::mt19937 random(spec.seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double range = spec.white - spec.black;
  double cxv = spec.vignetteParams.fCenter.h * (W - 1), cyv = spec.vignetteParams.fCenter.v * (H - 1);
  // Squared distance from the vignette centre to the farthest corner, which brings the squared
  // radius given to Gain into 0 to 1.
  const double far2 = std::max(cxv * cxv, (W - 1 - cxv) * (W - 1 - cxv)) + std::max(cyv * cyv, (H - 1 - cyv) * (H - 1 - cyv));
  std::string strip(size_t(W) * H * 2, '\0');
  uint16_t* raw = reinterpret_cast<uint16_t*>(strip.data());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The photosite's channel: 0 red, 1 green, 2 blue. It must agree with the pattern written to
      // tag 33422 below.
      const int c = spec.xtrans ? kXTransLayout[y % 6][x % 6] : (y % 2 == 0 ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2));
      const int n = std::max(spec.supersample, 1);
      double rgb[3] = {0.0, 0.0, 0.0}, xyz[3], camera[3];
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          // Sample points spread evenly around the pixel centre: offset 0 for n = 1, -0.25 and
          // +0.25 for n = 2.
          double px = x + (sx + 0.5) / n - 0.5, py = y + (sy + 0.5) / n - 0.5;
          if (spec.warp) Unwarp(spec, px, py, px, py);
          double sample[3] = {0.18, 0.18, 0.18};
          if (spec.scene) spec.scene(px, py, sample);
          for (int k = 0; k < 3; ++k) rgb[k] += sample[k] / (n * n);
        }
      Multiply(kSrgbToXyz, rgb, xyz);
      Multiply(spec.colorMatrix, xyz, camera);
      // By default a scene white lands in green at 0.4 x (16383 - 512), about 6348 levels above
      // black.
      double v = camera[c] / top * spec.exposure * range;
      if (spec.vignette && far2 > 0.0) {
        const double dx = x - cxv, dy = y - cyv;
        v /= spec.vignetteParams.Gain((dx * dx + dy * dy) / far2);
      }
      // Added after the vignetting, so its deviation is the same in raw levels across the picture.
      if (spec.noise > 0.0) v += noise(random) * spec.noise;
      // Black goes on before clamping, so noise may dip below the black level but not below 0, and
      // highlights clip at white.
      raw[size_t(y) * W + x] = uint16_t(std::clamp(std::lround(spec.black + v), 0L, long(spec.white)));
    }

  TiffWriter t;
  t.Long(254, {0});
  t.Long(256, {uint32_t(W)});
  t.Long(257, {uint32_t(H)});
  t.Short(258, {16});
  t.Short(259, {1});
  t.Short(262, {32803});
  t.Ascii(271, "Orvane");
  t.Ascii(272, "Test Camera");
  // A placeholder: Write puts the strip's offset here once the layout is known.
  t.Long(273, {0});
  t.Short(274, {uint16_t(spec.orientation)});
  t.Short(277, {1});
  t.Long(278, {uint32_t(H)});
  t.Long(279, {uint32_t(strip.size())});
  t.Short(284, {1});
  const std::pair<uint16_t, double> exposure[] = {{33434, spec.exposureTime}, {33437, spec.fNumber}, {37386, spec.focalLength}};
  // The tags take type 12, a double of 8 bytes; a zero value leaves its tag out.
  for (const auto& [tag, value] : exposure)
    if (value != 0.0) t.Add(tag, 12, 1, &value, sizeof value);
  if (spec.xtrans) {
    t.Short(33421, {6, 6});
    std::vector<uint8_t> pattern;
    for (auto& row : kXTransLayout)
      for (int c : row) pattern.push_back(uint8_t(c));
    t.Byte(33422, pattern);
  } else {
    t.Short(33421, {2, 2});
    t.Byte(33422, {0, 1, 1, 2});
  }
  t.Byte(50706, {1, 4, 0, 0});
  t.Byte(50707, {1, 1, 0, 0});
  t.Ascii(50708, "Orvane Test Camera");
  t.Byte(50710, {0, 1, 2});
  t.Short(50711, {1});
  t.Long(50714, {uint32_t(spec.black)});
  t.Long(50717, {uint32_t(spec.white)});
  t.SRational(50721, std::vector<double>(spec.colorMatrix, spec.colorMatrix + 9));
  t.Rational(50728, {neutral[0], neutral[1], neutral[2]});
  // The EXIF code for D65, the light the colour matrix is given for.
  t.Short(50778, {21});
  // The list a reader applies after demosaicing; it is left out when there is nothing to correct.
  if (spec.warp || spec.vignette) t.Undefined(51022, OpcodeList(spec));
  return t.Write(strip);
}

bool WriteTestDng(const std::string& path, const TestDngSpec& spec) {
  std::ofstream file(path, std::ios::binary);
  const std::string bytes = MakeTestDng(spec);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  // A failed open also makes the write fail, so either failure returns false.
  return bool(file);
}

// Out-of-range input is clamped first. Linear 0.18 encodes to about 0.461.
double TestSrgbEncode(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// The inverse of TestSrgbEncode; the switch at 0.04045 is 12.92 x 0.0031308, the same point on the
// encoded side.
double TestSrgbDecode(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

namespace {
void ToLab(const double rgb[3], double lab[3]) {
  double xyz[3];
  Multiply(kSrgbToXyz, rgb, xyz);
  // The same white the matrix gives for rgb 1, 1, 1, so neutral colours get a and b near 0 and
  // white gets L = 100.
  const double white[3] = {0.95047, 1.0, 1.08883};
  double f[3];
  for (int i = 0; i < 3; ++i) {
    const double t = xyz[i] / white[i];
    // Near black a straight line replaces the cube root, whose slope grows without bound towards
    // 0.
    f[i] = t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
  }
  lab[0] = 116.0 * f[1] - 16.0;
  lab[1] = 500.0 * (f[0] - f[1]);
  lab[2] = 200.0 * (f[1] - f[2]);
}
}  // namespace

// The plain Euclidean distance in L*a*b*. Both colours must be linear, so decode sRGB pixels with
// TestSrgbDecode first.
double TestDeltaE(const double a[3], const double b[3]) {
  double la[3], lb[3];
  ToLab(a, la);
  ToLab(b, lb);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) + (la[2] - lb[2]) * (la[2] - lb[2]));
}
