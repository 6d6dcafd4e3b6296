/*
 * Translates a flat set of old develop settings, read by key from a parsed document, into the
 * groups of a CDevelopParams. ReadLegacyDevelopSettings resets the groups, gives up if the
 * exposure key is absent, then fills one group after another through CLegacyKeys, rescaling units
 * and deriving most Active flags from the values. Order matters in two places: both curve sets are
 * read before CurveMode decides where they end up, and ReadCrop supplies the straighten angle that
 * the rotation group's Active flag depends on. ConvertLegacyCrop does the geometry, turning four
 * corner points into an angle and an upright box.
 */
#include "LegacyDevelopSettings.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <string>

#include "ApproximateRational.h"
#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "EITCCXMLParser.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class CLegacyKeys {
 public:
  // Only the address is kept, so the parser must outlive this object.
  explicit CLegacyKeys(const CEITCCXMLParser& parser) : m_parser(&parser) {}

  // A missing value counts as `fallback`.
  int32_t Int(LPCWSTR key, int32_t fallback = 0) const {
    int32_t value = fallback;
    CEITCCXMLParser::ReadInt(m_parser, key, value);
    return value;
  }
  double Float(LPCWSTR key, double fallback = 0.0) const {
    double value = fallback;
    CEITCCXMLParser::ReadFloat(m_parser, key, value);
    return value;
  }
  bool Read(LPCWSTR key, double& value) const { return CEITCCXMLParser::ReadFloat(m_parser, key, value) != 0; }
  // Missing values leave the field as it was.
  void Keep(LPCWSTR key, int32_t& field) const { CEITCCXMLParser::ReadInt(m_parser, key, field); }
  void Keep(LPCWSTR key, double& field) const { CEITCCXMLParser::ReadFloat(m_parser, key, field); }
  bool FloatArray(LPCWSTR key, double* values, int capacity, int32_t& count) const {
    return CEITCCXMLParser::ReadFloatArray(m_parser, key, values, capacity, count) != 0;
  }
  bool String(LPCWSTR key, WCHAR* buffer, int capacity) const {
    return CEITCCXMLParser::ReadString(m_parser, key, buffer, capacity) != 0;
  }

 private:
  const CEITCCXMLParser* m_parser;
};

std::u16string Numbered(const char* format, int index) {
  char key[64];
  const int length = snprintf(key, sizeof key, format, index);
  // Widens byte by byte, which works because the formats are plain ASCII: "RedNodesX%d" with 3
  // gives u"RedNodesX3". A negative snprintf result becomes an empty key.
  return std::u16string(key, key + std::max(length, 0));
}

int32_t NodeCount(const CLegacyKeys& keys, LPCWSTR key) {
  // ReadNodes trusts the count as its loop bound, so a stored value outside 0..MaxNodes has to be
  // cut here.
  return std::clamp<int32_t>(keys.Int(key), 0, CurveChannel::MaxNodes);
}

// Nodes in editor pixels, y downwards. A node whose coordinate is missing keeps the one before
// it (0 for the first).
void ReadNodes(const CLegacyKeys& keys, CurveChannel& channel, const char* xFormat, const char* yFormat, int32_t width,
               int32_t height) {
  int32_t x = 0, y = 0;
  for (int32_t i = 0; i < channel.NodeCount; ++i) {
    x = keys.Int(Numbered(xFormat, i).c_str(), x);
    y = keys.Int(Numbered(yFormat, i).c_str(), y);
    // Pixels become fractions of the editor, with y turned upwards: in a 200 by 200 editor, pixel
    // (50, 50) becomes (0.25, 0.75).
    channel.NodesX[i] = double(x) / width;
    channel.NodesY[i] = 1.0 - double(y) / height;
  }
}

struct LegacyChannelKeys {
  LPCWSTR count;
  const char* x;
  const char* y;
  LPCWSTR gamma;
  LPCWSTR black;
  LPCWSTR white;
};

// Rows are indexed together with CurveSetGroup::Channels, so their order must match the channel
// order.
const LegacyChannelKeys kToneKeys[CurveSetGroup::ChannelCount] = {
    {u"NumRGBNodes", "RGBNodesX%d", "RGBNodesY%d", u"LuminanceGamma", u"LuminanceBlack", u"LuminanceWhite"},
    {u"NumRedNodes", "RedNodesX%d", "RedNodesY%d", u"RedGamma", u"RedBlack", u"RedWhite"},
    {u"NumGreenNodes", "GreenNodesX%d", "GreenNodesY%d", u"GreenGamma", u"GreenBlack", u"GreenWhite"},
    {u"NumBlueNodes", "BlueNodesX%d", "BlueNodesY%d", u"BlueGamma", u"BlueBlack", u"BlueWhite"},
};

// The last three keys are null because ReadCameraCurves takes only nodes; these rows must not be
// passed to code that reads gamma, black or white.
const LegacyChannelKeys kCameraKeys[CurveSetGroup::ChannelCount] = {
    {u"NumRGBNodesEx", "RGBNodesExX%d", "RGBNodesExY%d", nullptr, nullptr, nullptr},
    {u"NumRedNodesEx", "RedNodesExX%d", "RedNodesExY%d", nullptr, nullptr, nullptr},
    {u"NumGreenNodesEx", "GreenNodesExX%d", "GreenNodesExY%d", nullptr, nullptr, nullptr},
    {u"NumBlueNodesEx", "BlueNodesExX%d", "BlueNodesExY%d", nullptr, nullptr, nullptr},
};

void ReadToneCurves(const CLegacyKeys& keys, CurveSetGroup& curves) {
  const int32_t width = keys.Int(u"CurveControlWidth");
  const int32_t height = keys.Int(u"CurveControlHeight");
  // ReadNodes divides by both sizes, so neither may be zero.
  const bool sized = width > 0 && height > 0;
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c) {
    const int32_t count = NodeCount(keys, kToneKeys[c].count);
    CurveChannel& channel = curves.Channels[c];
    if (count > 0 && !sized)
      continue;  // points without an editor size have no place on the curve
    channel.NodeCount = count;
    ReadNodes(keys, channel, kToneKeys[c].x, kToneKeys[c].y, width, height);
  }
  // A separate loop, so that gamma, black and white are also read for channels whose nodes were
  // skipped above.
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c) {
    keys.Keep(kToneKeys[c].gamma, curves.Channels[c].Gamma);
    keys.Keep(kToneKeys[c].black, curves.Channels[c].BlackPoint);
    keys.Keep(kToneKeys[c].white, curves.Channels[c].WhitePoint);
  }
}

void ReadCameraCurves(const CLegacyKeys& keys, CurveSetGroup& curves) {
  bool all = true;
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c) {
    curves.Channels[c].NodeCount = NodeCount(keys, kCameraKeys[c].count);
    // The camera curves count only if all four channels have at least two nodes; a single channel
    // with fewer leaves the group inactive.
    all = all && curves.Channels[c].NodeCount > 1;
  }
  if (!all)
    return;
  const int32_t width = keys.Int(u"CurveControlWidthEx");
  const int32_t height = keys.Int(u"CurveControlHeightEx");
  if (width <= 0 || height <= 0) {
    // Without an editor size the nodes cannot be placed, so the counts stored above are taken
    // back.
    for (CurveChannel& channel : curves.Channels)
      channel.NodeCount = 0;
    return;
  }
  curves.Active = 1;
  curves.UseLegacyCameraCurve = 1;
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c)
    ReadNodes(keys, curves.Channels[c], kCameraKeys[c].x, kCameraKeys[c].y, width, height);
}

void ReadResponseCurves(const CLegacyKeys& keys, LightingGroup& lighting) {
  if (keys.Int(u"LCE-UseResponseCurves") == 0)
    return;
  lighting.Active = 1;
  lighting.UseResponseCurves = 1;
  // 1.0 is the neutral value. Filling first means that an array missing from the settings is seen
  // as unedited below.
  std::fill(std::begin(lighting.BrighteningCurve), std::end(lighting.BrighteningCurve), 1.0);
  std::fill(std::begin(lighting.DarkeningCurve), std::end(lighting.DarkeningCurve), 1.0);
  int32_t count = LightingGroup::CurveLength;
  keys.FloatArray(u"LCE-BrighteningResponseCurve", lighting.BrighteningCurve, LightingGroup::CurveLength, count);
  // The count is passed by reference and may have changed in the first read, so it is set again.
  count = LightingGroup::CurveLength;
  keys.FloatArray(u"LCE-DarkeningResponseCurve", lighting.DarkeningCurve, LightingGroup::CurveLength, count);
  auto edited = [](const double* curve) {
    return std::any_of(curve, curve + LightingGroup::CurveLength, [](double v) { return v != 1.0; });
  };
  // Each curve turns off its own automatic flag only, so an edited brightening curve leaves the
  // darkening one as it was.
  if (edited(lighting.BrighteningCurve)) {
    lighting.Active = 1;
    lighting.HasCurves = 1;
    lighting.Mode = 2;
    lighting.Advanced.IsAutoBrightenCurve = 0;
  }
  if (edited(lighting.DarkeningCurve)) {
    lighting.Active = 1;
    lighting.HasCurves = 1;
    lighting.Mode = 2;
    lighting.Advanced.IsAutoDarkenCurve = 0;
  }
}

void ReadCrop(const CLegacyKeys& keys, CDevelopParams& params) {
  CropGroup& crop = *params.Crop;
  const int32_t defined = keys.Int(u"IsCropAreaDefined");
  keys.Keep(u"ConstrainCroppingProportion", crop.ProportionConstrained);
  keys.Keep(u"UseOriginalCroppingProportion", crop.ProportionConstrainedOriginal);
  if (defined) {
    // Four x, y pairs in the order P0, P2, P4, P6, which is the order ConvertLegacyCrop expects.
    const double corners[8] = {keys.Float(u"Point0_X"), keys.Float(u"Point0_Y"), keys.Float(u"Point2_X"),
                               keys.Float(u"Point2_Y"), keys.Float(u"Point4_X"), keys.Float(u"Point4_Y"),
                               keys.Float(u"Point6_X"), keys.Float(u"Point6_Y")};
    // Besides the crop box this writes the straighten angle into the rotation group, so the caller
    // must evaluate that group afterwards.
    ConvertLegacyCrop(corners, params.Rotation->StraightenAngle, crop.Left, crop.Top, crop.Right, crop.Bottom);
    crop.Automatic = 0;
    crop.Active = 1;
  }
  double proportion = 0.0;
  if (keys.Read(u"CroppingProportion", proportion)) {
    int numerator = 0, denominator = 1;
    ApproximateRational(proportion, 200, numerator, denominator);
    crop.ProportionNum = numerator;
    crop.ProportionDen = denominator;
  } else {
    // With no stored proportion there is nothing to constrain to, so this overrides the
    // ConstrainCroppingProportion value read above.
    crop.ProportionNum = 0;
    crop.ProportionDen = 0;
    crop.ProportionConstrained = 0;
  }
}

}  // namespace

int ReadLegacyDevelopSettings(const CEITCCXMLParser& parser, CDevelopParams& params, DevelopGroupMask& mask) {
  // The reset comes before the check below, so params holds defaults even when 0 is returned. It
  // also supplies the values that Keep leaves in place.
  params.ResetToDefaults(1);
  const CLegacyKeys keys(parser);
  int32_t compensation = 0;
  // This key decides whether the settings count as present at all; every other key may be missing.
  if (!CEITCCXMLParser::ReadInt(&parser, u"ExposureCompensationAmount", compensation))
    return 0;

  ExposureGroup& exposure = *params.Exposure;
  // Stored in hundredths: 150 becomes 1.5.
  exposure.Exposure = compensation / 100.0;
  exposure.HighlightRecovery = keys.Int(u"HighlightRecovery") / 100.0;
  exposure.FillLight = keys.Int(u"FillLight") / 100.0;
  exposure.Contrast = keys.Int(u"ContrastCompensationAmount");
  exposure.Saturation = keys.Int(u"Saturation");
  // Keep leaves the reset value when the key is missing, whereas the Int reads above would write
  // 0.
  keys.Keep(u"Dehaze", exposure.Dehaze);
  exposure.Vibrance = 0;
  exposure.Active = exposure.Exposure != 0.0 || exposure.HighlightRecovery != 0.0 || exposure.FillLight != 0.0 ||
                    exposure.Contrast != 0 || exposure.Saturation != 0 || exposure.Dehaze != 0;

  WhiteBalanceGroup& balance = *params.WhiteBalance;
  balance.AsShot = keys.Int(u"UseMultipliersForAsShotWhiteBalance");
  // Temperature and tint are read only for a custom balance; as-shot leaves their reset values and
  // an inactive group.
  if (balance.AsShot == 0) {
    balance.Temperature = keys.Int(u"WBTemperature", 5000);
    balance.Tint = keys.Int(u"WBTint");
  }
  balance.Strength = 100;
  balance.Active = balance.AsShot == 0;

  ReadToneCurves(keys, *params.ToneCurves);
  ReadCameraCurves(keys, *params.BrightnessContrastCurves);
  const CurveSetGroup plain(CurveSetGroup::KindTone);
  // With a nonzero CurveMode both sets stay where they were read, and the tone set becomes active
  // only if it differs from a fresh one. With 0, also the value for a missing key, the tone curves
  // replace the camera curves just read, and the tone set goes back to plain.
  if (keys.Int(u"CurveMode") != 0) {
    if (!params.ToneCurves->IsEqual(plain))
      params.ToneCurves->Active = 1;
  } else {
    *params.BrightnessContrastCurves = *params.ToneCurves;
    // Set after the copy, which would otherwise overwrite them with the tone set's values.
    params.BrightnessContrastCurves->Kind = CurveSetGroup::KindBrightnessContrast;
    params.BrightnessContrastCurves->Active = 1;
    params.BrightnessContrastCurves->UseLegacyCameraCurve = 1;
    *params.ToneCurves = plain;
  }

  SharpeningGroup& sharpening = *params.Sharpening;
  keys.Keep(u"USMAmount", sharpening.Amount);
  keys.Keep(u"USMRadius", sharpening.Radius);
  keys.Keep(u"USMThreshold", sharpening.Threshold);
  sharpening.MaskAmount = 0;
  sharpening.Active = sharpening.Amount != 0;

  NoiseReductionGroup& noise = *params.NoiseReduction;
  const int32_t amount = keys.Int(u"NRAmount");
  // An NRAmount of 100 gives 0.5, and an NRColor of 175 gives 1.0. Only the luminance amount
  // decides whether the group is active.
  noise.Luma = amount / 200.0;
  noise.Color = keys.Int(u"NRColor") / 175.0;
  noise.PreserveDetail = keys.Int(u"NRPreserveDetail");
  noise.PreserveDetailThreshold = keys.Int(u"NRPreserveDetailThreshold");
  noise.LumaStrength = 0.5;
  noise.Active = amount != 0;

  SkinTuneGroup& skin = *params.SkinTune;
  keys.Keep(u"STSmoothing", skin.Smoothing);
  keys.Keep(u"STGlow", skin.Glow);
  keys.Keep(u"STRadius", skin.Radius);
  skin.Active = skin.Smoothing != 0 || skin.Glow != 0;

  RotationGroup& rotation = *params.Rotation;
  // Degrees become quarter turns, with 270 stored as -1 rather than 3. Any other angle counts as
  // no rotation.
  switch (keys.Int(u"Rotation")) {
    case 90: rotation.Rotate90 = 1; break;
    case 180: rotation.Rotate90 = 2; break;
    case 270: rotation.Rotate90 = -1; break;
    default: rotation.Rotate90 = 0; break;
  }

  ReadCrop(keys, params);
  // Must follow ReadCrop, which may have set StraightenAngle.
  rotation.Active = rotation.StraightenAngle != 0.0 || rotation.Rotate90 != 0;

  ReadResponseCurves(keys, *params.Lighting);

  ColorProfileGroup& profile = *params.ColorProfile;
  keys.Keep(u"UseColorSpace", profile.Active);
  // Zero-filled, so a missing string yields an empty name.
  WCHAR path[ColorProfileGroup::NameLength] = {};
  keys.String(u"ColorSpace", path, ColorProfileGroup::NameLength);
  // The view measures its length here, so it has to be made after the buffer is filled.
  const std::u16string_view whole(path);
  // Either slash may separate the folders: "a/b\\c.icc" gives "c.icc", and a bare name is taken
  // whole.
  const size_t separator = whole.find_last_of(u"/\\");
  const std::u16string name(separator == std::u16string_view::npos ? whole : whole.substr(separator + 1));
  profile.SetProfileName(name.c_str());
  // For an unknown profile the mask bit is cleared as well, so the caller sees that the group
  // carries no usable value.
  if (!IsKnownColorSpaceProfile(profile.ProfileName)) {
    profile.Active = 0;
    profile.ProfileName[0] = 0;
    mask.ColorProfile = 0;
  }
  return 1;
}

// Corners are fractions of the image with y upwards; the resulting box has y downwards. Where no
// rotation can be derived, the angle is 0 and the box simply encloses the corners, still returning
// 1.
int ConvertLegacyCrop(const double corners[8], double& angle, double& left, double& top, double& right,
                      double& bottom) {
  const double x[4] = {corners[0], corners[2], corners[4], corners[6]};
  const double y[4] = {corners[1], corners[3], corners[5], corners[7]};
  auto boundingBox = [&](const double* u, const double* v) {
    // Starts inverted so that the first corner sets all sides. The flip swaps the vertical ends: v
    // from 0.2 to 0.9 gives top 0.1 and bottom 0.8.
    left = top = 1.0;
    right = bottom = 0.0;
    for (int k = 0; k < 4; ++k) {
      left = std::min(left, u[k]);
      right = std::max(right, u[k]);
      top = std::min(top, 1.0 - v[k]);
      bottom = std::max(bottom, 1.0 - v[k]);
    }
  };
  angle = 0.0;
  // The image width in units of its height that makes the corners right-angled.
  const double h = x[1] == x[0] || x[2] == x[0] || x[3] == x[0]
                       ? 0.0
                       : std::sqrt(-((y[3] - y[0]) * (y[1] - y[0])) / ((x[3] - x[0]) * (x[1] - x[0])));
  // An upright rectangle has two corners sharing an x and gets 0 here. A negative root gives NaN,
  // which fails `h > 0.0` too. Example of a usable value: from P0, steps of (0.2, 0.3) to P2 and
  // (-0.2, 0.3) to P6 give sqrt(0.09 / 0.04) = 1.5.
  if (!(h > 0.0) || !std::isfinite(h)) {
    boundingBox(x, y);
    return 1;
  }
  double qx[4], qy[4];
  for (int k = 0; k < 4; ++k) {
    // Scaling x puts both axes in units of the image height; angles measured on the raw fractions
    // would be skewed.
    qx[k] = h * x[k];
    qy[k] = y[k];
  }
  // The lowest corner; on a tie P2, then P4, then P6, then P0.
  const double lowest = std::min({y[0], y[1], y[2], y[3]});
  int o = 0;
  for (int k : {1, 2, 3, 0}) {
    if (y[k] == lowest) {
      o = k;
      break;
    }
  }
  const int next = (o + 1) % 4, previous = (o + 3) % 4;
  auto edgeAngle = [&](int to) {
    const double dx = qx[to] - qx[o], dy = qy[to] - qy[o];
    const double length = std::sqrt(dx * dx + dy * dy);
    // Measured from the lowest corner, dy is not negative, so the result lies between 0 and 90
    // degrees. Coinciding corners give 0 instead of a division by zero.
    return length > 0.0 ? std::asin(dy / length) : 0.0;
  };
  const double toNext = edgeAngle(next), toPrevious = edgeAngle(previous);
  // The edge nearer to horizontal is the one to level; on a tie the previous corner wins.
  const int chosen = std::fabs(toNext) < std::fabs(toPrevious) ? next : previous;
  double a = chosen == next ? toNext : toPrevious;
  // An edge running up to the left from the lowest corner gets a negative angle.
  if (qx[o] > qx[chosen])
    a = -a;
  angle = a * 180.0 / kPi;

  double rx[4], ry[4];
  for (int k = 0; k < 4; ++k) {
    // Turns the corners by -a about the image centre (h / 2, 0.5), which makes the chosen edge
    // horizontal.
    const double cx = qx[k] - h / 2.0, cy = qy[k] - 0.5;
    rx[k] = std::cos(-a) * cx - std::sin(-a) * cy;
    ry[k] = std::sin(-a) * cx + std::cos(-a) * cy;
  }
  // Reduces the signed angle to its size: -10 becomes 350 and then 10.
  double folded = angle;
  if (folded < 0.0)
    folded += 360.0;
  if (folded > 90.0 && folded < 180.0)
    folded = 180.0 - folded;
  else if (folded >= 270.0)
    folded = 360.0 - folded;
  const double e = folded * kPi / 180.0;
  // Size of the upright box around the whole turned image. With h = 1.5 and 10 degrees it is about
  // 1.65 by 1.25.
  const double wx = std::fabs(h * std::cos(e) + std::sin(e));
  const double wy = std::fabs(h * std::sin(e) + std::cos(e));
  if (!(wx > 0.0) || !(wy > 0.0)) {
    // The plain box belongs to an unrotated image, so the angle found above must be dropped with
    // it.
    angle = 0.0;
    boundingBox(x, y);
    return 1;
  }
  double u[4], v[4];
  for (int k = 0; k < 4; ++k) {
    // Moves the origin from the centre to the box's edge and scales to fractions, so the image
    // centre lands on 0.5.
    u[k] = (rx[k] + wx / 2.0) / wx;
    v[k] = (ry[k] + wy / 2.0) / wy;
  }
  boundingBox(u, v);
  return 1;
}
