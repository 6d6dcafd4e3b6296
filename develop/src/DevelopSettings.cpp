/*
 * Fills a CDevelopParams from a settings text and records in a DevelopGroupMask which groups and
 * lists the text carried. The text is parsed once, then a row of small readers looks up keys by
 * their full names through CSettingsKeys. A missing key usually leaves its field alone, so the
 * caller's starting values show through, though a few readers write a fallback instead. Versions
 * found on the way steer the conversion of older values and are overwritten by StampGroupVersions
 * after the last reader. Texts in the older format go to ReadLegacyDevelopSettings before any of
 * these readers run.
 */
#include "DevelopSettings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "EITCCXMLParser.h"
#include "LegacyDevelopSettings.h"

namespace {

// Typed lookups of one parsed text; each returns whether the value was found and stored.
class CSettingsKeys {
 public:
  // The parser is borrowed, not copied, so it must outlive this object.
  explicit CSettingsKeys(const CEITCCXMLParser& parser) : m_parser(&parser) {}

  bool Int(const std::u16string& key, int32_t& value) const {
    return CEITCCXMLParser::ReadInt(m_parser, key.c_str(), value) != 0;
  }
  bool Float(const std::u16string& key, double& value) const {
    return CEITCCXMLParser::ReadFloat(m_parser, key.c_str(), value) != 0;
  }
  // The capacity is the room in values, counted in elements. The count is passed by reference and
  // can come back changed, so a caller that needs its old value has to keep a copy.
  bool IntArray(const std::u16string& key, int32_t* values, int capacity, int32_t& count) const {
    return CEITCCXMLParser::ReadIntArray(m_parser, key.c_str(), values, capacity, count) != 0;
  }
  bool FloatArray(const std::u16string& key, double* values, int capacity, int32_t& count) const {
    return CEITCCXMLParser::ReadFloatArray(m_parser, key.c_str(), values, capacity, count) != 0;
  }
  bool Buffer(const std::u16string& key, WCHAR* buffer, int capacity) const {
    return CEITCCXMLParser::ReadString(m_parser, key.c_str(), buffer, capacity) != 0;
  }
  // A found element without text leaves the value as it was.
  bool Text(const std::u16string& key, CString& value) const {
    // Looks for the element itself instead of copying into a buffer, so the text has no length
    // limit here. An element that is present but empty still counts as found.
    const CXMLElement* element = CEITCCXMLParser::FindValue(m_parser, key.c_str(), u"string");
    if (element == nullptr)
      return false;
    if (element->GetText() != nullptr)
      value = element->GetText();
    return true;
  }
  // The non-empty texts of the keys prefix + k + suffix for k = 0..count - 1, in the order of k;
  // missing ones are skipped. Found by one walk over the document's texts, so a count far beyond
  // what the text holds costs nothing.
  std::vector<CString> NumberedTexts(const std::u16string& prefix, const std::u16string& suffix, int32_t count) const {
    // The map is keyed by number, which both sorts the texts and detects duplicates, whatever
    // order the elements have in the document.
    std::map<int32_t, CString> found;
    const CXMLElement* parameters = CEITCCXMLParser::FindParameters(m_parser);
    // A missing parameters element or a count of zero or less ends the loop at once and gives an
    // empty result.
    for (size_t i = 0; parameters && count > 0 && i < parameters->GetChildCount(); ++i) {
      const CXMLElement* value = parameters->GetChild(i);
      if (std::u16string_view(value->GetName()) != u"string")
        continue;
      for (size_t a = 0; a < value->GetAttributeCount(); ++a) {
        const CXMLAttribute* attribute = value->GetAttributeAt(a);
        if (std::u16string_view(attribute->GetName()) != u"id")
          continue;
        // With the prefix "TuningBrushes.[0][" and the suffix "]", the id "TuningBrushes.[0][3]"
        // yields 3. An id of another entry, such as "TuningBrushes.[1][3]", fails the prefix test
        // and yields -1.
        const int32_t index = NumberBetween(attribute->GetValue(), prefix, suffix);
        // The first element of a key wins, even when it holds nothing.
        if (index >= 0 && index < count && found.find(index) == found.end())
          found.emplace(index, value->GetText() ? CString(value->GetText()) : CString());
      }
    }
    // Empty texts stay in the map until here so that they can block later duplicates. Dropping
    // them closes the gaps: with texts at 0 and 2 and an empty one at 1, the result has two
    // elements, and positions no longer match the key numbers.
    std::vector<CString> texts;
    for (const auto& entry : found)
      if (!entry.second.IsEmpty())
        texts.push_back(entry.second);
    return texts;
  }

 private:
  // The number written in place of %d between prefix and suffix (as "%d" writes it), or -1.
  static int32_t NumberBetween(std::u16string_view key, std::u16string_view prefix, std::u16string_view suffix) {
    // Demanding more characters than prefix and suffix together ensures at least one digit and
    // keeps the two from overlapping in a short key.
    if (key.size() <= prefix.size() + suffix.size() || key.substr(0, prefix.size()) != prefix ||
        key.substr(key.size() - suffix.size()) != suffix)
      return -1;
    const std::u16string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    // Ten digits are enough for INT32_MAX and cannot overflow the int64_t below. A leading zero is
    // refused because "%d" does not write one: "0" is accepted and "07" is not, so two spellings
    // cannot claim the same number.
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == u'0'))
      return -1;
    int64_t number = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9')
        return -1;
      number = number * 10 + (c - u'0');
    }
    // Ten digits can still exceed the 32-bit range: 2147483647 passes, 2147483648 gives -1.
    return number <= INT32_MAX ? int32_t(number) : -1;
  }

  // Not owned.
  const CEITCCXMLParser* m_parser;
};

// Joins the two parts as they are, so the prefix has to bring its own trailing dot.
std::u16string Key(std::u16string_view prefix, std::u16string_view field) {
  std::u16string key(prefix);
  key += field;
  return key;
}

// Sixteen chars hold the longest result, "-2147483648", with its terminator. The characters are
// plain ASCII, so copying them one by one to char16_t is a correct conversion.
std::u16string Number(int value) {
  char digits[16];
  const int length = snprintf(digits, sizeof digits, "%d", value);
  return std::u16string(digits, digits + length);
}

// "prefix[i]field" and "prefix[i][k]".
std::u16string EntryKey(std::u16string_view prefix, int index, std::u16string_view field) {
  // EntryKey(u"TuningBrushes.", 2, u".Enabled") gives "TuningBrushes.[2].Enabled"; the dot before
  // the bracket comes from the prefix.
  return Key(prefix, u"[" + Number(index) + u"]") + std::u16string(field);
}

// The group's version when the flag is set: -1 unless the text holds one.
void ReadVersion(const CSettingsKeys& keys, const std::u16string& key, int32_t& version, bool flag) {
  // A group the text does not carry keeps the version it had.
  if (!flag)
    return;
  // Writing -1 first makes a group without a version compare as older than any real one, so tests
  // such as Version < 6 treat it as old.
  version = -1;
  keys.Int(key, version);
}

// The order matches the index into CurveSetGroup::Channels, and the names are parts of the stored
// keys.
const char16_t* const kChannelNames[CurveSetGroup::ChannelCount] = {u"RGB", u"R", u"G", u"B"};

// The 24 channel keys of a curve set under prefix; true when one was found.
bool ReadCurveChannels(const CSettingsKeys& keys, std::u16string_view prefix, CurveSetGroup& curves) {
  // Works through one kind of key for the four channels before the next kind. The node counts come
  // first, because the array reads that follow use the same field.
  bool found = false;
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c) {
    CurveChannel& channel = curves.Channels[c];
    if (keys.Int(Key(prefix, std::u16string(kChannelNames[c]) + u"NodeCount"), channel.NodeCount)) {
      // Keeps the count within the fixed node arrays: a negative number becomes 0, and one above
      // MaxNodes becomes MaxNodes.
      channel.NodeCount = std::clamp<int32_t>(channel.NodeCount, 0, CurveChannel::MaxNodes);
      found = true;
    }
  }
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c) {
    CurveChannel& channel = curves.Channels[c];
    const std::u16string name(kChannelNames[c]);
    // NodeCount is handed over by reference, so reading the arrays can replace the count read
    // above. MaxNodes bounds how much is written.
    found |= keys.FloatArray(Key(prefix, name + u"NodesX"), channel.NodesX, CurveChannel::MaxNodes, channel.NodeCount);
    found |= keys.FloatArray(Key(prefix, name + u"NodesY"), channel.NodesY, CurveChannel::MaxNodes, channel.NodeCount);
  }
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c)
    found |= keys.Float(Key(prefix, std::u16string(kChannelNames[c]) + u"Gamma"), curves.Channels[c].Gamma);
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c)
    found |= keys.Int(Key(prefix, std::u16string(kChannelNames[c]) + u"BlackPoint"), curves.Channels[c].BlackPoint);
  for (int c = 0; c < CurveSetGroup::ChannelCount; ++c)
    found |= keys.Int(Key(prefix, std::u16string(kChannelNames[c]) + u"WhitePoint"), curves.Channels[c].WhitePoint);
  return found;
}

// Unlike the other group readers, this one keeps a separate flag for each adjustment, so a text
// can carry the contrast, say, without claiming the rest of the group.
void ReadExposure(const CSettingsKeys& keys, ExposureGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Exposure.";
  // The result is not recorded: Active alone does not mark an exposure setting as carried.
  keys.Int(Key(p, u"Active"), g.Active);
  mask.ExposureTreatment = keys.Int(Key(p, u"Treatment"), g.Treatment);
  mask.ExposureExposure = keys.Float(Key(p, u"Exposure"), g.Exposure);
  mask.ExposureHighlightRecovery = keys.Float(Key(p, u"HighlightRecovery"), g.HighlightRecovery);
  mask.ExposureFillLight = keys.Float(Key(p, u"FillLight"), g.FillLight);
  mask.ExposureContrast = keys.Int(Key(p, u"Contrast"), g.Contrast);
  mask.ExposureSaturation = keys.Int(Key(p, u"Saturation"), g.Saturation);
  mask.ExposureDehaze = keys.Int(Key(p, u"Dehaze"), g.Dehaze);
  mask.ExposureVibrance = keys.Int(Key(p, u"Vibrance"), g.Vibrance);
  mask.ExposureClarityStrength = keys.Float(Key(p, u"ClarityStrength"), g.ClarityStrength);
  // HasExposureFlag sums up the flags set above, so this call has to come after them.
  ReadVersion(keys, Key(p, u"Version"), g.Version, mask.HasExposureFlag());
}

// Shows the pattern that many of the readers below follow: any key found marks the whole group as
// carried, and only then is the version read.
void ReadWhiteBalance(const CSettingsKeys& keys, WhiteBalanceGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"WhiteBalance.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  // The |= operator evaluates its right side even when the flag is already true. Writing this as a
  // chain of || would stop at the first key found and leave the later fields unread.
  flag |= keys.Int(Key(p, u"AsShot"), g.AsShot);
  flag |= keys.Int(Key(p, u"Temperature"), g.Temperature);
  flag |= keys.Int(Key(p, u"Tint"), g.Tint);
  flag |= keys.Int(Key(p, u"Strength"), g.Strength);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.WhiteBalance = flag;
}

// A single curve key is enough to mark the group, even when the Active key is missing.
void ReadToneCurves(const CSettingsKeys& keys, CurveSetGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"ToneCurves.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= ReadCurveChannels(keys, p, g);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.ToneCurves = flag;
}

// True when the camera-curve key set was used.
bool ReadCameraCurves(const CSettingsKeys& keys, CurveSetGroup& g, DevelopGroupMask& mask) {
  // Only the presence of this key matters. Its value is dropped, so a stored 0 selects the camera
  // curves just as a 1 does, and the group is switched on either way.
  int32_t present = 0;
  if (keys.Int(u"CameraCurves.Active", present)) {
    g.Active = 1;
    g.UseLegacyCameraCurve = 1;
    // The result can be ignored because the Active key has already decided that the group is
    // carried. The BrightnessContrastCurves keys are not read in this branch, so they cannot mix
    // with the camera curves.
    ReadCurveChannels(keys, u"CameraCurves.", g);
    mask.BrightnessContrastCurves = 1;
    return true;
  }
  const std::u16string_view p = u"BrightnessContrastCurves.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"UseLegacyCameraCurve"), g.UseLegacyCameraCurve);
  flag |= ReadCurveChannels(keys, p, g);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.BrightnessContrastCurves = flag;
  // The caller passes this result on to ReadLensDistortion, which picks its scale calculation by
  // it.
  return false;
}

// Accepts a profile only when its name is one of the known ones and the text marks it active.
// "AdobeRGB1998.icc" with Active 1 is kept; the same name with Active 0 is emptied again.
void ReadColorProfile(const CSettingsKeys& keys, ColorProfileGroup& g, DevelopGroupMask& mask) {
  bool flag = keys.Buffer(u"ColorProfile.ProfileName", g.ProfileName, ColorProfileGroup::NameLength);
  // Read into a local first, starting at 0, so a missing Active key counts as inactive whatever
  // g.Active held before.
  int32_t active = 0;
  keys.Int(u"ColorProfile.Active", active);
  if (IsKnownColorSpaceProfile(g.ProfileName) && active != 0) {
    flag |= keys.Int(u"ColorProfile.Active", g.Active);
  } else {
    // A rejected profile is cleared and also reported as not carried, although its name may have
    // been found. The version then stays as it was.
    g.Active = 0;
    g.ProfileName[0] = 0;
    flag = false;
  }
  ReadVersion(keys, u"ColorProfile.Version", g.Version, flag);
  mask.ColorProfile = flag;
}

void ReadAdvancedHSL(const CSettingsKeys& keys, AdvancedHSLGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"AdvancedHSL.";
  // Takes the element counts of the fixed-length arrays, which are not checked: a shorter array
  // still marks the group as carried.
  int32_t count = 0;
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Mode"), g.Mode);
  flag |= keys.IntArray(Key(p, u"SaturationCurve"), g.SaturationCurve, AdvancedHSLGroup::CurveLength, count);
  flag |= keys.IntArray(Key(p, u"BrightnessCurve"), g.BrightnessCurve, AdvancedHSLGroup::CurveLength, count);
  flag |= keys.IntArray(Key(p, u"HueCurve"), g.HueCurve, AdvancedHSLGroup::CurveLength, count);
  flag |= keys.IntArray(Key(p, u"SaturationSliders"), g.SaturationSliders, AdvancedHSLGroup::SliderCount, count);
  flag |= keys.IntArray(Key(p, u"BrightnessSliders"), g.BrightnessSliders, AdvancedHSLGroup::SliderCount, count);
  flag |= keys.IntArray(Key(p, u"HueSliders"), g.HueSliders, AdvancedHSLGroup::SliderCount, count);
  // The three key names do not follow one pattern. They must match the stored text exactly, so the
  // leading "i" in two of them has to stay.
  const struct {
    const char16_t* name;
    int32_t* count;
  } nodeCounts[] = {{u"NumSaturationNodes", &g.NumSaturationNodes},
                    {u"iNumBrightnessNodes", &g.iNumBrightnessNodes},
                    {u"iNumHueNodes", &g.iNumHueNodes}};
  for (const auto& nodes : nodeCounts) {
    // The clamp keeps each node count within the arrays before it is passed on below. A text with
    // 1000 nodes ends up with MaxNodes.
    if (keys.Int(Key(p, nodes.name), *nodes.count)) {
      *nodes.count = std::clamp<int32_t>(*nodes.count, 0, AdvancedHSLGroup::MaxNodes);
      flag = true;
    }
  }
  const int room = AdvancedHSLGroup::MaxNodes;
  // The X and Y arrays of a curve share one count passed by reference, so both reads can change
  // it.
  flag |= keys.FloatArray(Key(p, u"SaturationNodesX"), g.SaturationNodesX, room, g.NumSaturationNodes);
  flag |= keys.FloatArray(Key(p, u"SaturationNodesY"), g.SaturationNodesY, room, g.NumSaturationNodes);
  flag |= keys.FloatArray(Key(p, u"BrightnessNodesX"), g.BrightnessNodesX, room, g.iNumBrightnessNodes);
  flag |= keys.FloatArray(Key(p, u"BrightnessNodesY"), g.BrightnessNodesY, room, g.iNumBrightnessNodes);
  flag |= keys.FloatArray(Key(p, u"HueNodesX"), g.HueNodesX, room, g.iNumHueNodes);
  flag |= keys.FloatArray(Key(p, u"HueNodesY"), g.HueNodesY, room, g.iNumHueNodes);
  flag |= keys.Int(Key(p, u"VerticalSaturation"), g.VerticalSaturation);
  flag |= keys.Int(Key(p, u"VerticalBrightness"), g.VerticalBrightness);
  flag |= keys.Int(Key(p, u"VerticalHue"), g.VerticalHue);
  // Has to come before the mode test below, which depends on the version. A text without a version
  // has -1 here and is treated as an older one; a Mode other than -1 is left alone.
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  // Older texts knew one mode only.
  if (flag && g.Version < 6 && g.Mode == -1)
    g.Mode = 0;
  mask.AdvancedHSL = flag;
}

// The band values are bounded by BandCount, and the number actually found is not kept.
void ReadAdvancedBlackAndWhite(const CSettingsKeys& keys, AdvancedBlackAndWhiteGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"AdvancedBlackAndWhite.";
  int32_t count = 0;
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.IntArray(Key(p, u"BrightnessBandValues"), g.BrightnessBandValues, AdvancedBlackAndWhiteGroup::BandCount,
                        count);
  flag |= keys.Int(Key(p, u"TintAmount"), g.TintAmount);
  flag |= keys.Int(Key(p, u"TintHue"), g.TintHue);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.AdvancedBlackAndWhite = flag;
}

// Two parts of this group count as carried only when complete: the pair of full curves and the set
// of equalizer points. The remaining keys mark the group one by one, as in the other readers.
void ReadLighting(const CSettingsKeys& keys, LightingGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Lighting.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Mode"), g.Mode);
  // Each curve gets its own count, so that a short one cannot hide behind the other.
  int32_t brightening = LightingGroup::CurveLength, darkening = LightingGroup::CurveLength;
  const bool hasBrightening =
      keys.FloatArray(Key(p, u"BrighteningCurve"), g.BrighteningCurve, LightingGroup::CurveLength, brightening);
  const bool hasDarkening =
      keys.FloatArray(Key(p, u"DarkeningCurve"), g.DarkeningCurve, LightingGroup::CurveLength, darkening);
  // Set on each call, so a text without both full-length curves switches HasCurves off even if it
  // was on before. If either curve is a single value short, the pair is not used.
  g.HasCurves = hasBrightening && hasDarkening && brightening == LightingGroup::CurveLength &&
                darkening == LightingGroup::CurveLength;
  flag |= g.HasCurves != 0;
  flag |= keys.Float(Key(p, u"Simple.Shadows"), g.Simple.Shadows);
  flag |= keys.Float(Key(p, u"Simple.Midtones"), g.Simple.Midtones);
  flag |= keys.Float(Key(p, u"Simple.Highlights"), g.Simple.Highlights);
  flag |= keys.Float(Key(p, u"TonalLift.Brightening"), g.TonalLift.Brightening);
  flag |= keys.Float(Key(p, u"TonalLift.Darkening"), g.TonalLift.Darkening);
  flag |= keys.Int(Key(p, u"TonalLift.IsAutoBrightenCurve"), g.TonalLift.IsAutoBrightenCurve);
  flag |= keys.Int(Key(p, u"TonalLift.IsAutoDarkenCurve"), g.TonalLift.IsAutoDarkenCurve);

  const bool hasCount = keys.Int(Key(p, u"TonalLift.NumEQPoints"), g.TonalLift.NumEQPoints);
  if (hasCount)
    g.TonalLift.NumEQPoints = std::clamp<int32_t>(g.TonalLift.NumEQPoints, 0, LightingGroup::MaxEQPoints);
  // Remembers the announced number of points, since count is overwritten by the array reads.
  const int32_t points = g.TonalLift.NumEQPoints;
  int32_t count = points;
  const bool hasBrighteningPoints = keys.FloatArray(Key(p, u"TonalLift.BrighteningEQPoints"),
                                                    g.TonalLift.BrighteningEQPoints, LightingGroup::MaxEQPoints, count);
  // Saved here because the next read reuses count for the darkening points.
  const int32_t brighteningCount = count;
  const bool hasDarkeningPoints = keys.FloatArray(Key(p, u"TonalLift.DarkeningEQPoints"), g.TonalLift.DarkeningEQPoints,
                                                  LightingGroup::MaxEQPoints, count);
  // The points mark the group only if the announced number matches both arrays. With NumEQPoints
  // 5, five brightening points and four darkening points, this line adds nothing to the flag,
  // though other keys still can.
  flag |= hasCount && hasBrighteningPoints && hasDarkeningPoints && brighteningCount == points && count == points;

  flag |= keys.Int(Key(p, u"Advanced.IsAutoBrightenCurve"), g.Advanced.IsAutoBrightenCurve);
  flag |= keys.Int(Key(p, u"Advanced.IsAutoDarkenCurve"), g.Advanced.IsAutoDarkenCurve);
  flag |= keys.Float(Key(p, u"Advanced.BrighteningComp"), g.Advanced.BrighteningComp);
  flag |= keys.Float(Key(p, u"Advanced.DarkeningComp"), g.Advanced.DarkeningComp);
  flag |= keys.Float(Key(p, u"Advanced.BrighteningAmp"), g.Advanced.BrighteningAmp);
  flag |= keys.Float(Key(p, u"Advanced.DarkeningAmp"), g.Advanced.DarkeningAmp);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Lighting = flag;
}

// Balance alone is enough to mark the group, since no hue or saturation key is required with it.
void ReadSplitTone(const CSettingsKeys& keys, SplitToneGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"SplitTone.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"HighlightsHue"), g.HighlightsHue);
  flag |= keys.Int(Key(p, u"HighlightsSaturation"), g.HighlightsSaturation);
  flag |= keys.Int(Key(p, u"ShadowsHue"), g.ShadowsHue);
  flag |= keys.Int(Key(p, u"ShadowsSaturation"), g.ShadowsSaturation);
  flag |= keys.Int(Key(p, u"Balance"), g.Balance);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.SplitTone = flag;
}

void ReadSharpening(const CSettingsKeys& keys, SharpeningGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Sharpening.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Amount"), g.Amount);
  flag |= keys.Int(Key(p, u"Radius"), g.Radius);
  flag |= keys.Int(Key(p, u"Threshold"), g.Threshold);
  flag |= keys.Int(Key(p, u"MaskAmount"), g.MaskAmount);
  flag |= keys.Int(Key(p, u"Detail"), g.Detail);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Sharpening = flag;
}

// Reads the amounts as stored and converts them afterwards, when the version is known.
void ReadNoiseReduction(const CSettingsKeys& keys, NoiseReductionGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"NoiseReduction.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Float(Key(p, u"Luma"), g.Luma);
  flag |= keys.Float(Key(p, u"LumaStrength"), g.LumaStrength);
  flag |= keys.Float(Key(p, u"Color"), g.Color);
  flag |= keys.Float(Key(p, u"PreserveDetail"), g.PreserveDetail);
  flag |= keys.Float(Key(p, u"PreserveDetailThreshold"), g.PreserveDetailThreshold);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  // The luma strength is looked up a second time only to learn whether the text has it. If so, the
  // version is raised to 6, which makes the conversion below skip amounts already on the present
  // scale.
  if (flag) {
    // Texts older than version 6 without a luma strength kept their amounts on another scale.
    if (keys.Float(Key(p, u"LumaStrength"), g.LumaStrength) && g.Version < 6)
      g.Version = 6;
    // Reached with an old or missing version and no luma strength in the text. A Luma of 40 and a
    // Color of 40 become 20 and 30, with LumaStrength set to 0.5. Running this twice would scale
    // the amounts twice.
    if (g.Version < 6) {
      g.LumaStrength = 0.5;
      g.Luma *= 0.5;
      g.Color *= 0.75;
    }
  }
  mask.NoiseReduction = flag;
}

void ReadSkinTune(const CSettingsKeys& keys, SkinTuneGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"SkinTune.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Smoothing"), g.Smoothing);
  flag |= keys.Int(Key(p, u"Glow"), g.Glow);
  flag |= keys.Int(Key(p, u"Radius"), g.Radius);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.SkinTune = flag;
}

// The keys of this group carry type letters such as "b" and "n". They are part of the stored
// names, so they cannot be tidied up here alone.
void ReadChromaticAberration(const CSettingsKeys& keys, ChromaticAberrationGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"ChromaticAberration.";
  bool flag = keys.Int(Key(p, u"bActive"), g.bActive);
  flag |= keys.Int(Key(p, u"nRedCyan"), g.nRedCyan);
  flag |= keys.Int(Key(p, u"nBlueYellow"), g.nBlueYellow);
  flag |= keys.Int(Key(p, u"nDefringeStrength"), g.nDefringeStrength);
  flag |= keys.Int(Key(p, u"nDefringeRadius"), g.nDefringeRadius);
  flag |= keys.Int(Key(p, u"nDefringeColor"), g.nDefringeColor);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.ChromaticAberration = flag;
}

// Needs the result of ReadCameraCurves, so it has to run after it.
void ReadLensDistortion(const CSettingsKeys& keys, LensDistortionGroup& g, bool cameraCurves, DevelopGroupMask& mask) {
  const std::u16string_view p = u"LensDistortion.";
  bool flag = keys.Int(Key(p, u"bActive"), g.bActive);
  flag |= keys.Int(Key(p, u"nCorrection"), g.nCorrection);
  flag |= keys.Int(Key(p, u"bIsAutoCorrectionEnabled"), g.bIsAutoCorrectionEnabled);
  // The lens data is read only when one of the three keys above was found. Its own keys do not set
  // the flag, so lens data on its own is ignored.
  if (flag) {
    g.Version = -1;
    AutoLensCorrectionParams& lens = *g.AutoLensCorrectionParams;
    const std::u16string_view l = u"LensDistortion.AutoLensCorrectionParams.";
    // This key has no "m_" in front, unlike its neighbours. The spelling belongs to the stored
    // text.
    keys.Text(Key(l, u"strCameraMaker"), lens.strCameraMaker);
    keys.Text(Key(l, u"m_strCameraModel"), lens.m_strCameraModel);
    keys.Text(Key(l, u"m_strLensMaker"), lens.m_strLensMaker);
    keys.Text(Key(l, u"m_strLensModel"), lens.m_strLensModel);
    keys.Float(Key(l, u"m_dFocalLength"), lens.m_dFocalLength);
    keys.Float(Key(l, u"m_dAperture"), lens.m_dAperture);
    keys.Float(Key(l, u"m_dFocalDistance"), lens.m_dFocalDistance);
    keys.Float(Key(l, u"m_dScale"), lens.m_dScale);
    keys.Int(Key(l, u"m_eDistModel"), lens.m_eDistModel);
    // Indexed keys such as "m_dDistortionTerms[0]" are looked up singly, so a missing term keeps
    // its earlier value without shifting the others.
    for (int i = 0; i < 3; ++i)
      keys.Float(Key(l, u"m_dDistortionTerms[" + Number(i) + u"]"), lens.m_dDistortionTerms[i]);
    keys.Int(Key(l, u"m_bDoTCA"), lens.m_bDoTCA);
    keys.Int(Key(l, u"m_eTCAModel"), lens.m_eTCAModel);
    for (int i = 0; i < 6; ++i)
      keys.Float(Key(l, u"m_dTCATerms[" + Number(i) + u"]"), lens.m_dTCATerms[i]);
    keys.Int(Key(p, u"Version"), g.Version);
  }
  // With camera curves and an active correction, the legacy scale is forced and its key is not
  // consulted. In the other cases the key decides, and it can mark the group as carried by itself;
  // the version has then not been read.
  if (cameraCurves && g.bActive != 0)
    g.bLegacyScaleCalculation = 1;
  else
    flag |= keys.Int(Key(p, u"bLegacyScaleCalculation"), g.bLegacyScaleCalculation);
  mask.LensDistortion = flag;
}

// Rotate90 is a whole number and StraightenAngle a floating-point one, so they need different
// lookups.
void ReadRotation(const CSettingsKeys& keys, RotationGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Rotation.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Rotate90"), g.Rotate90);
  flag |= keys.Float(Key(p, u"StraightenAngle"), g.StraightenAngle);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Rotation = flag;
}

void ReadPerspective(const CSettingsKeys& keys, PerspectiveGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Perspective.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Vertical"), g.Vertical);
  flag |= keys.Int(Key(p, u"Horizontal"), g.Horizontal);
  flag |= keys.Int(Key(p, u"TrapezoidH"), g.TrapezoidH);
  flag |= keys.Int(Key(p, u"TrapezoidV"), g.TrapezoidV);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Perspective = flag;
}

void ReadVignette(const CSettingsKeys& keys, VignetteGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Vignette.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Radius"), g.Radius);
  flag |= keys.Int(Key(p, u"Strength"), g.Strength);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Vignette = flag;
}

// Strength and Radius are floating-point here, while ReadVignette reads its fields of the same
// names as integers. Merging the two readers would lose the fractions.
void ReadPostCropVignette(const CSettingsKeys& keys, PostCropVignetteGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"PostCropVignette.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Float(Key(p, u"Strength"), g.Strength);
  flag |= keys.Float(Key(p, u"Radius"), g.Radius);
  flag |= keys.Float(Key(p, u"Feathering"), g.Feathering);
  flag |= keys.Float(Key(p, u"Roundness"), g.Roundness);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.PostCropVignette = flag;
}

void ReadSoftFocus(const CSettingsKeys& keys, SoftFocusGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"SoftFocus.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Float(Key(p, u"Strength"), g.Strength);
  flag |= keys.Float(Key(p, u"Brightness"), g.Brightness);
  flag |= keys.Float(Key(p, u"Contrast"), g.Contrast);
  flag |= keys.Float(Key(p, u"TonalWidth"), g.TonalWidth);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.SoftFocus = flag;
}

// Found, or `fallback` written when missing.
bool IntOr(const CSettingsKeys& keys, const std::u16string& key, int32_t& value, int32_t fallback) {
  // In contrast to a plain lookup, a missing key overwrites the field, so a value left from
  // earlier settings cannot survive. The return value still tells whether the text had the key,
  // and a fallback does not mark anything as carried.
  if (keys.Int(key, value))
    return true;
  value = fallback;
  return false;
}

// Splits one group into four independent flags, so a text can carry a gradient map without
// touching the claims of the other three effects. The group's Active key counts towards the
// cross-process part.
void ReadStyle(const CSettingsKeys& keys, StyleGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Style.";
  bool cross = keys.Int(Key(p, u"Active"), g.Active);
  cross |= keys.Float(Key(p, u"CrossProcessStrength"), g.CrossProcessStrength);
  bool photo = keys.Int(Key(p, u"EnablePhotoEffect"), g.EnablePhotoEffect);
  photo |= keys.Int(Key(p, u"PhotoEffectOpacity"), g.PhotoEffectOpacity);
  photo |= IntOr(keys, Key(p, u"PhotoEffectBlendMode"), g.PhotoEffectBlendMode, 0);
  photo |= keys.Int(Key(p, u"PhotoEffect"), g.PhotoEffect);
  bool addColor = keys.Int(Key(p, u"EnableAddColor"), g.EnableAddColor);
  addColor |= keys.Int(Key(p, u"AddColorOpacity"), g.AddColorOpacity);
  addColor |= IntOr(keys, Key(p, u"AddColorBlendMode"), g.AddColorBlendMode, 0);
  addColor |= IntOr(keys, Key(p, u"AddColorColor"), g.AddColorColor, 0);
  bool gradient = keys.Int(Key(p, u"EnableGradientMap"), g.EnableGradientMap);
  gradient |= keys.Int(Key(p, u"GradientMapOpacity"), g.GradientMapOpacity);
  gradient |= IntOr(keys, Key(p, u"GradientMapBlendMode"), g.GradientMapBlendMode, 0);
  // These fallbacks are written even when the text says nothing about the gradient map, in which
  // case its flag stays false.
  gradient |= IntOr(keys, Key(p, u"GradientMapColorDark"), g.GradientMapColorDark, 0xFF0000);
  gradient |= IntOr(keys, Key(p, u"GradientMapColorLight"), g.GradientMapColorLight, 0x7CFF);
  // The version is stored under "CrossProcess.", not under the "Style." prefix of the other keys.
  // It is read only when the cross-process part was found.
  ReadVersion(keys, u"CrossProcess.Version", g.Version, cross);
  mask.StyleCrossProcess = cross;
  mask.StylePhotoEffect = photo;
  mask.StyleAddColor = addColor;
  mask.StyleGradientMap = gradient;
}

// The four edges are independent keys: one that is missing keeps the value already in the group.
void ReadCrop(const CSettingsKeys& keys, CropGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"Crop.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  flag |= keys.Int(Key(p, u"Automatic"), g.Automatic);
  flag |= keys.Float(Key(p, u"Left"), g.Left);
  flag |= keys.Float(Key(p, u"Top"), g.Top);
  flag |= keys.Float(Key(p, u"Right"), g.Right);
  flag |= keys.Float(Key(p, u"Bottom"), g.Bottom);
  flag |= keys.Int(Key(p, u"ProportionConstrained"), g.ProportionConstrained);
  flag |= keys.Int(Key(p, u"ProportionConstrainedOriginal"), g.ProportionConstrainedOriginal);
  flag |= keys.Int(Key(p, u"ProportionNum"), g.ProportionNum);
  flag |= keys.Int(Key(p, u"ProportionDen"), g.ProportionDen);
  // Crop data without an orientation gets -1 instead of keeping an older orientation. The lookup
  // just below replaces it when the key exists, so the order of the two steps matters.
  if (flag)
    g.ProportionOrientation = -1;
  flag |= keys.Int(Key(p, u"ProportionOrientation"), g.ProportionOrientation);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.Crop = flag;
}

// Reads the eyes into temporary arrays first and then rebuilds the lists of the group, so these
// end up with equal lengths.
void ReadRedEye(const CSettingsKeys& keys, RedEyeGroup& g, DevelopGroupMask& mask) {
  const std::u16string_view p = u"RedEye.";
  bool flag = keys.Int(Key(p, u"Active"), g.Active);
  int32_t eyes = 0;
  flag |= keys.Int(Key(p, u"EyeCount"), eyes);
  // Clamping before the allocation keeps a corrupt count from asking for a huge or negative size:
  // -1 becomes 0, and a very large number becomes MaxEyes.
  eyes = std::clamp<int32_t>(eyes, 0, RedEyeGroup::MaxEyes);
  // The arrays start at zero, so a value that is not stored reads as 0.
  std::vector<double> x(size_t(eyes), 0.0), y(size_t(eyes), 0.0), sizes(size_t(eyes), 0.0),
      amounts(size_t(eyes), 0.0);
  // Each array holds at most the eyes the arrays before it held.
  flag |= keys.FloatArray(Key(p, u"EyePositionsX"), x.data(), eyes, eyes);
  flag |= keys.FloatArray(Key(p, u"EyePositionsY"), y.data(), eyes, eyes);
  flag |= keys.FloatArray(Key(p, u"EyeSizes"), sizes.data(), eyes, eyes);
  flag |= keys.FloatArray(Key(p, u"EyeDarkeningAmounts"), amounts.data(), eyes, eyes);
  // The old eyes are discarded even if the text has no red-eye keys; the flag then tells that the
  // empty lists did not come from the text.
  g.EyePositions.clear();
  for (int32_t i = 0; i < eyes; ++i)
    g.EyePositions.push_back(DoublePoint{x[size_t(i)], y[size_t(i)]});
  // Cuts the sizes to the final count, which can be lower than when they were read. This is valid
  // because eyes is at most the length the arrays were created with.
  g.EyeSizes.assign(sizes.begin(), sizes.begin() + eyes);
  g.EyeDarkeningAmounts.assign(amounts.begin(), amounts.begin() + eyes);
  ReadVersion(keys, Key(p, u"Version"), g.Version, flag);
  mask.RedEye = flag;
}

// A local-adjustment list; true when the text holds the list's Active key.
bool ReadLocalList(const CSettingsKeys& keys, std::u16string_view name, LocalAdjustmentList& list, bool tuning,
                   bool radial) {
  // The dot is added here, so callers pass the bare list name.
  const std::u16string prefix = std::u16string(name) + u".";
  // The Active key decides alone: without it the list is left untouched, even if the text holds
  // entries for it.
  if (!keys.Int(prefix + u"Active", list.Active))
    return false;
  list.Version = -1;
  keys.Int(prefix + u"Version", list.Version);
  // Fills entries that already exist and does not create new ones. Both bounds are needed, since
  // the list may be shorter than EntryCount.
  for (size_t i = 0; i < list.Entries.size() && i < LocalAdjustmentList::EntryCount; ++i) {
    LocalAdjustmentEntry& entry = list.Entries[i];
    const int index = int(i);
    keys.Int(EntryKey(prefix, index, u".Enabled"), entry.Enabled);
    // Entries that are not enabled are skipped together with their strokes. If the Enabled key is
    // missing, the flag the entry already had decides.
    if (!entry.Enabled)
      continue;
    keys.Int(EntryKey(prefix, index, u".Active"), entry.Active);
    if (radial)
      keys.Int(EntryKey(prefix, index, u".Feathering"), entry.Feathering);
    // Tuning lists carry tonal adjustments and detail lists carry sharpness alone, so the two
    // branches read different keys.
    if (tuning) {
      keys.Float(EntryKey(prefix, index, u".Exposure"), entry.Exposure);
      keys.Int(EntryKey(prefix, index, u".Saturation"), entry.Saturation);
      keys.Int(EntryKey(prefix, index, u".Contrast"), entry.Contrast);
      keys.Float(EntryKey(prefix, index, u".FillLight"), entry.FillLight);
      keys.Int(EntryKey(prefix, index, u".Clarity"), entry.Clarity);
    } else {
      keys.Int(EntryKey(prefix, index, u".Sharpness"), entry.Sharpness);
    }
    int32_t strokes = 0;
    keys.Int(EntryKey(prefix, index, u".NumStrokes"), strokes);
    // The strokes of entry 0 are stored as "TuningBrushes.[0][0]", "TuningBrushes.[0][1]" and so
    // on. The announced number is only an upper limit for the index, and a missing NumStrokes
    // means that no strokes are read.
    for (CString& stroke : keys.NumberedTexts(EntryKey(prefix, index, u"["), u"]", strokes))
      list.AddStroke(index, std::move(stroke));
  }
  return true;
}

void ReadCloneHeal(const CSettingsKeys& keys, CloneHealGroup& g, DevelopGroupMask& mask) {
  // As with the local lists, the Active key alone decides whether anything is read.
  mask.CloneHeal = keys.Int(u"CloneHeal.Active", g.Active);
  if (!mask.CloneHeal)
    return;
  g.Version = -1;
  keys.Int(u"CloneHeal.Version", g.Version);
  int32_t strokes = 0;
  // The strokes live under another prefix than the group's own keys: "CloneHealBrushes.[0]" is the
  // first. They are added behind those already in the group, so an empty list is expected if only
  // the text's strokes are wanted.
  keys.Int(u"CloneHealBrushes.NumStrokes", strokes);
  for (CString& stroke : keys.NumberedTexts(u"CloneHealBrushes.[", u"]", strokes))
    g.Strokes.push_back(std::move(stroke));
}

// Sets the platform only for the two exact names. A missing or different name keeps the value that
// params already had, and no mask flag records it.
void ReadPlatform(const CSettingsKeys& keys, int32_t& platform) {
  WCHAR text[ColorProfileGroup::NameLength] = {};
  if (!keys.Buffer(u"Platform", text, ColorProfileGroup::NameLength))
    return;
  const std::u16string_view name(text);
  if (name == u"Mac")
    platform = CDevelopParams::PlatformMac;
  else if (name == u"Windows")
    platform = CDevelopParams::PlatformWindows;
}

}  // namespace

// Accepts a fixed set of file names by exact, case-sensitive comparison, so "adobergb1998.icc" is
// not known. A null name is answered with false before the view is built, which could not take it.
bool IsKnownColorSpaceProfile(LPCWSTR name) {
  if (name == nullptr)
    return false;
  const std::u16string_view text(name);
  return text == u"sRGB Color Space Profile.icm" || text == u"ProPhoto.icm" || text == u"ColorMatchRGB.icc" ||
         text == u"AdobeRGB1998.icc";
}

// Returns 0 when the text cannot be parsed, before params or mask are touched. Values are laid
// over what params already holds, so a caller that wants defaults for missing keys must reset
// params first.
int ReadDevelopSettings(CString text, CDevelopParams& params, DevelopGroupMask& mask) {
  CEITCCXMLParser parser;
  if (!parser.Parse(text.GetString()))
    return 0;
  // This key serves as the mark of the older format. Its value is not used here; the legacy reader
  // gets the parser and looks things up itself.
  int32_t legacy = 0;
  if (CEITCCXMLParser::ReadInt(&parser, u"ExposureCompensationAmount", legacy))
    return ReadLegacyDevelopSettings(parser, params, mask);

  // Cleared only on this path, so that flags left by the caller cannot pass for groups found in
  // the text.
  mask.SetAll(0);
  const CSettingsKeys keys(parser);
  ReadPlatform(keys, params.Platform);
  ReadExposure(keys, *params.Exposure, mask);
  ReadWhiteBalance(keys, *params.WhiteBalance, mask);
  ReadToneCurves(keys, *params.ToneCurves, mask);
  // Kept for ReadLensDistortion further down, so the curves must be read before the lens data.
  const bool cameraCurves = ReadCameraCurves(keys, *params.BrightnessContrastCurves, mask);
  ReadColorProfile(keys, *params.ColorProfile, mask);
  ReadAdvancedHSL(keys, *params.AdvancedHSL, mask);
  ReadAdvancedBlackAndWhite(keys, *params.AdvancedBlackAndWhite, mask);
  ReadLighting(keys, *params.Lighting, mask);
  ReadSplitTone(keys, *params.SplitTone, mask);
  ReadSharpening(keys, *params.Sharpening, mask);
  ReadNoiseReduction(keys, *params.NoiseReduction, mask);
  ReadSkinTune(keys, *params.SkinTune, mask);
  ReadChromaticAberration(keys, *params.ChromaticAberration, mask);
  ReadLensDistortion(keys, *params.LensDistortion, cameraCurves, mask);
  ReadRotation(keys, *params.Rotation, mask);
  ReadPerspective(keys, *params.Perspective, mask);
  ReadVignette(keys, *params.Vignette, mask);
  ReadPostCropVignette(keys, *params.PostCropVignette, mask);
  ReadSoftFocus(keys, *params.SoftFocus, mask);
  ReadStyle(keys, *params.Style, mask);
  ReadCrop(keys, *params.Crop, mask);
  ReadRedEye(keys, *params.RedEye, mask);
  // The first flag picks tuning or detail keys, the second whether Feathering is read. It is true
  // for the radial lists alone.
  mask.TuningBrushes = ReadLocalList(keys, u"TuningBrushes", params.TuningBrushes, true, false);
  mask.TuningGradients = ReadLocalList(keys, u"TuningGradients", params.TuningGradients, true, false);
  mask.TuningRadialGradients = ReadLocalList(keys, u"TuningRadialGradients", params.TuningRadialGradients, true, true);
  ReadCloneHeal(keys, *params.CloneHeal, mask);
  mask.DetailBrushes = ReadLocalList(keys, u"DetailBrushes", params.DetailBrushes, false, false);
  mask.DetailGradients = ReadLocalList(keys, u"DetailGradients", params.DetailGradients, false, false);
  mask.DetailRadialGradients = ReadLocalList(keys, u"DetailRadialGradients", params.DetailRadialGradients, false, true);

  // The versions read served the conversions above; what the text carried is now current.
  StampGroupVersions(&params, 9, mask);
  // Success means that the text was parsed, not that it held settings: with no known key in it the
  // result is still 1.
  return 1;
}

// For callers that do not need to know which groups were found. The mask is local and dropped
// after the call.
int ReadDevelopSettings(CString text, CDevelopParams& params) {
  DevelopGroupMask mask;
  return ReadDevelopSettings(text, params, mask);
}
