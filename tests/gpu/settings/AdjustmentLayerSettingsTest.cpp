/*
 * Checks how the adjustment layer settings are created, compared, stored as XML and turned into
 * effect properties. A table with one row per settings class drives the first three tests, which
 * save, clone, reload and damage each kind in the same way. The tests after it take single classes
 * through the rules a common row can't express: versions, missing children, look names and band
 * lists. Two readers are covered, Load for the saved element and LoadFromString for typed
 * parameters, and they treat absent values differently. The last tests follow the values into
 * GetEffectSetup and the catalogue of looks behind the photo effect.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "XMLHelpers.h"

namespace {

using SettingsPtr = std::shared_ptr<CAdjustmentLayerSettings>;

// One row describes one settings class, so a new class gets the shared tests by adding a row.
struct SettingsKindCase {
  const char* label;
  // Returns a new default object on each call, so that no test sees changes made by another.
  std::function<SettingsPtr()> make;
  int32_t kind;
  std::u16string elementName;
  // The children Save writes for a default object, in order, with their texts.
  std::vector<std::pair<std::u16string, std::u16string>> defaultChildren;
  // Changes one value by one step.
  std::function<void(CAdjustmentLayerSettings&)> nudge;
  // A child whose stored text is out of range, and the text it is saved with after loading.
  std::u16string badChild;
  // Must be a text that Load replaces by the default, not one that makes it fail; the tests expect
  // Load to return true with it.
  std::u16string badText;
  std::u16string loadedText;
};

// The cast is unchecked: the type a row names in its nudge must be the class its make function
// creates, or the behaviour is undefined.
template <class T>
T& SettingsAs(CAdjustmentLayerSettings& s) {
  return static_cast<T&>(s);
}

// The bad texts cover different ways to be out of range: one step past a limit (101 for Blue), a
// number too large for 32 bits (-4000000000), a float that is no number (nan) and a look id that
// the catalogue lacks (108).
std::vector<SettingsKindCase> SettingsKindCases() {
  // Floats are saved with twelve decimals, and the texts are compared as strings, so the digits
  // must match exactly.
  const std::u16string f0 = u"0.000000000000";
  return {
      {"RGB", [] { return std::make_shared<CAdjustmentLayerRGBSettings>(); }, 12, u"AdjustmentLayerRGB",
       {{u"Red", u"0"}, {u"Green", u"0"}, {u"Blue", u"0"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerRGBSettings>(s).m_nGreen += 1; }, u"Blue", u"101", u"0"},
      {"BlackAndWhite", [] { return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>(); }, 9,
       u"AdjustmentLayerBlackAndWhite",
       {{u"Red", u"30"}, {u"Green", u"59"}, {u"Blue", u"11"}, {u"Brightness", u"0"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerBlackAndWhiteSettings>(s).m_nBrightness -= 1; }, u"Red",
       u"0", u"30"},
      {"Exposure", [] { return std::make_shared<CAdjustmentLayerExposureSettings>(); }, 1,
       u"AdjustmentLayerExposure", {{u"Brightness", u"0"}, {u"Contrast", u"0"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerExposureSettings>(s).m_nContrast += 1; }, u"Contrast",
       u"-4000000000", u"0"},
      {"PhotoEffect", [] { return std::make_shared<CAdjustmentLayerPhotoEffectSettings>(); }, 23,
       u"AdjustmentLayerPhotoEffect", {{u"PhotoEffectName", u"110"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerPhotoEffectSettings>(s).m_nLookIndex += 1; },
       u"PhotoEffectName", u"108", u"110"},
      {"Blur", [] { return std::make_shared<CAdjustmentLayerBlurSettings>(); }, 2, u"AdjustmentLayerBlur",
       {{u"Radius", u"20"}, {u"Angle", u"0"}, {u"blurType", u"0"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerBlurSettings>(s).m_nAngle += 1; }, u"blurType", u"2",
       u"0"},
      {"Sharpen", [] { return std::make_shared<CAdjustmentLayerSharpenSettings>(); }, 16, u"AdjustmentLayerSharpen",
       {{u"Strength", u"70"}, {u"Radius", u"3"}, {u"Threshold", u"1"}, {u"Detail", u"50"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerSharpenSettings>(s).m_nDetail += 1; }, u"Radius", u"21",
       u"3"},
      {"Vignette", [] { return std::make_shared<CAdjustmentLayerVignetteSettings>(); }, 15,
       u"AdjustmentLayerVignette", {{u"Strength", u"50"}, {u"Distance", u"50"}, {u"Shape", u"50"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerVignetteSettings>(s).m_nShape += 1; }, u"Distance",
       u"-5", u"50"},
      {"Vibrance", [] { return std::make_shared<CAdjustmentLayerVibranceSettings>(); }, 18,
       u"AdjustmentLayerVibrance",
       {{u"Hue", u"0"}, {u"Saturation", u"0"}, {u"Lightness", u"0"}, {u"Vibrance", u"0"}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerVibranceSettings>(s).m_nHue += 1; }, u"Vibrance",
       u"-101", u"0"},
      {"WhiteBalance", [] { return std::make_shared<CAdjustmentLayerWhiteBalanceSettings>(); }, 24,
       u"AdjustmentLayerWhiteBalance", {{u"TemperatureOffset", f0}, {u"TintOffset", f0}},
       [](CAdjustmentLayerSettings& s) {
         // A step this small shows that IsEqual has no tolerance as wide as 1e-7 and that the
         // saved decimals are enough to bring the same float back.
         SettingsAs<CAdjustmentLayerWhiteBalanceSettings>(s).m_fTemperatureOffset += 0.0000001f;
       },
       u"TintOffset", u"nan", f0},
      {"LCE", [] { return std::make_shared<CAdjustmentLayerLCESettings>(); }, 20, u"AdjustmentLayerLCE",
       {{u"Brightening", u"0.250000000000"}, {u"Darkening", f0}, {u"TonalLiftValues", u""}},
       [](CAdjustmentLayerSettings& s) { SettingsAs<CAdjustmentLayerLCESettings>(s).m_vecTonalLiftValues[4] = 0.5f; },
       u"Brightening", u"1.5", u"0.250000000000"},
  };
}

// No element, no such child and a child without text all give an empty string. A test that must
// tell these apart has to look for the child itself.
std::u16string SettingsChildText(const CXMLElement* element, LPCWSTR name) {
  LPCWSTR text = nullptr;
  if (element == nullptr || !element->GetChildText(name, text) || text == nullptr)
    return u"";
  return text;
}

}  // namespace

// Fixes the stored form of each kind. Element names, child order and texts are what saved
// documents hold, so a change that fails here also changes the format.
TEST(AdjustmentLayerSettingsKinds, DefaultsNamesAndSavedForm) {
  for (const SettingsKindCase& c : SettingsKindCases()) {
    SCOPED_TRACE(c.label);
    SettingsPtr s = c.make();
    EXPECT_EQ(c.kind, s->GetKind());
    EXPECT_EQ(1, s->GetVersionMajor());
    EXPECT_EQ(0, s->GetVersionMinor());
    EXPECT_EQ(c.elementName, s->GetElementName());

    CXMLElement parent(u"root");
    CXMLElement* element = s->Save(&parent);
    ASSERT_NE(nullptr, element);
    // Save puts its new element under the parent and returns that same element, not a copy.
    EXPECT_EQ(element, parent.GetChild(0));
    EXPECT_EQ(c.elementName, element->GetName());
    ASSERT_NE(nullptr, element->GetAttribute(u"version"));
    // A minor version of 0 is left out: the text is "1", not "1.0".
    EXPECT_EQ(std::u16string(u"1"), element->GetAttribute(u"version")->GetValue());
    // Asserted, not merely expected, because the loop below indexes the children by the table's
    // count.
    ASSERT_EQ(c.defaultChildren.size(), element->GetChildCount());
    for (size_t i = 0; i < c.defaultChildren.size(); ++i) {
      EXPECT_EQ(c.defaultChildren[i].first, element->GetChild(i)->GetName());
      // A row with an empty text checks only the child's name and position, since
      // SettingsChildText could not tell an empty text from a missing one.
      if (!c.defaultChildren[i].second.empty()) {
        EXPECT_EQ(c.defaultChildren[i].second, SettingsChildText(element, c.defaultChildren[i].first.c_str()));
      }
    }
    EXPECT_EQ(nullptr, s->Save(nullptr));
  }
}

TEST(AdjustmentLayerSettingsKinds, CloneEqualAndRoundTrip) {
  const std::vector<SettingsKindCase> cases = SettingsKindCases();
  for (const SettingsKindCase& c : cases) {
    SCOPED_TRACE(c.label);
    SettingsPtr original = c.make();
    SettingsPtr clone = original->Clone();
    ASSERT_NE(original.get(), clone.get());
    EXPECT_TRUE(clone->IsEqual(*original));
    clone->m_nVersionMinor = 7;  // the minor is never compared
    EXPECT_TRUE(clone->IsEqual(*original));
    // The one changed value must break equality in both directions, and the original must not
    // follow its clone.
    c.nudge(*clone);
    EXPECT_FALSE(clone->IsEqual(*original));
    EXPECT_FALSE(original->IsEqual(*clone));

    // A changed object saved and loaded into a default one gives the same values back.
    CXMLElement parent(u"root");
    CXMLElement* element = clone->Save(&parent);
    // Starts from defaults, so the nudged value can only have come from the XML.
    SettingsPtr loaded = c.make();
    EXPECT_TRUE(loaded->Load(element));
    EXPECT_TRUE(loaded->IsEqual(*clone));
    EXPECT_EQ(1, loaded->GetVersionMajor());
  }
  // Kinds never compare equal across classes, whatever their values.
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t j = 0; j < cases.size(); ++j)
      if (i != j) {
        // Runs over ordered pairs, 10 * 9 = 90 for the ten rows, so each class is tried on both
        // sides of the comparison.
        EXPECT_FALSE(cases[i].make()->IsEqual(*cases[j].make())) << cases[i].label << " vs " << cases[j].label;
      }
}

// Separates two kinds of bad input: a value out of range is replaced by its default and loading
// succeeds, while an absent child makes Load return false.
TEST(AdjustmentLayerSettingsKinds, OutOfRangeAndMissingValuesOnLoad) {
  for (const SettingsKindCase& c : SettingsKindCases()) {
    SCOPED_TRACE(c.label);
    SettingsPtr source = c.make();
    CXMLElement parent(u"root");
    CXMLElement* element = source->Save(&parent);
    CXMLElement* bad = element->FindChild(c.badChild.c_str());
    ASSERT_NE(nullptr, bad);
    bad->SetText(c.badText.c_str());

    // The object loaded into first holds other values, so the fallback is visible.
    SettingsPtr loaded = c.make();
    c.nudge(*loaded);
    // The replaced value does not count as a failure.
    EXPECT_TRUE(loaded->Load(element));
    CXMLElement again(u"root");
    // Reading the result back through Save lets one text comparison serve each kind, without
    // access to its fields.
    EXPECT_EQ(c.loadedText, SettingsChildText(loaded->Save(&again), c.badChild.c_str()));

    // A missing last value ends the reading with false.
    CXMLElement parent2(u"root");
    CXMLElement* partial = source->Save(&parent2);
    CXMLElement stripped(partial->GetName());
    // Without a version Load would refuse the element at once, and the false below would say
    // nothing about the missing child.
    SetXMLVersion(&stripped, 1, 0);
    // Written as i + 1 < count because the count is unsigned and count - 1 would wrap at zero. A
    // kind with a single child ends up with an empty element.
    for (size_t i = 0; i + 1 < partial->GetChildCount(); ++i) {
      const CXMLElement* child = partial->GetChild(i);
      // Copies name and text but no attributes. That is enough here, as the LCE list, which needs
      // its Size attribute, is the last child and is the one left out.
      AddXMLChildText(&stripped, child->GetName(), child->GetText());
    }
    SettingsPtr other = c.make();
    EXPECT_FALSE(other->Load(&stripped));
  }
}

// Major versions 0 and 1 are accepted and 2 is not; a third part is ignored, so 1.2.3 reads as
// 1.2. Trailing letters and an absent attribute are refused.
TEST(AdjustmentLayerSettingsLoad, VersionRules) {
  struct VersionCase {
    const char16_t* text;  // null: no attribute
    bool accepted;
    // A refused load leaves 0 and 0 here, although a default object starts as 1.0.
    int32_t major, minor;
  };
  const VersionCase cases[] = {
      {u"1", true, 1, 0},   {u"1.7", true, 1, 7},  {u"1.2.3", true, 1, 2}, {u"0", true, 0, 0},
      {u"2", false, 0, 0},  {u"2.0", false, 0, 0}, {u"1x", false, 0, 0},   {nullptr, false, 0, 0},
  };
  for (const VersionCase& c : cases) {
    // Narrows each char16_t to a char, which works because the version texts are plain ASCII.
    SCOPED_TRACE(c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "none");
    CXMLElement element(u"AdjustmentLayerRGB");
    if (c.text)
      element.AddAttribute(new CXMLAttribute(u"version", c.text));
    AddXMLChildInt(&element, u"Red", 5);
    AddXMLChildInt(&element, u"Green", 6);
    AddXMLChildInt(&element, u"Blue", 7);
    CAdjustmentLayerRGBSettings s;
    // 40 is neither the default 0 nor the stored 5, so the final check can tell an untouched field
    // from a reset or a loaded one.
    s.m_nRed = 40;
    EXPECT_EQ(c.accepted, s.Load(&element));
    EXPECT_EQ(c.major, s.GetVersionMajor());
    EXPECT_EQ(c.minor, s.GetVersionMinor());
    EXPECT_EQ(c.accepted ? 5 : 40, s.m_nRed);
  }
  // The wrong element name is refused.
  CXMLElement wrong(u"AdjustmentLayerBlur");
  // The version is valid, so only the element's name can cause the refusal.
  SetXMLVersion(&wrong, 1, 0);
  CAdjustmentLayerRGBSettings s;
  EXPECT_FALSE(s.Load(&wrong));
  EXPECT_FALSE(s.Load(nullptr));
}

// Load writes each value as it reads it and does not roll back: Red and Green are already replaced
// when Blue proves missing, and Blue keeps its 9 instead of taking a default. A caller that needs
// all or nothing has to load into a separate object.
TEST(AdjustmentLayerSettingsLoad, MissingChildKeepsTheRest) {
  CXMLElement element(u"AdjustmentLayerRGB");
  SetXMLVersion(&element, 1, 0);
  AddXMLChildInt(&element, u"Red", 5);
  AddXMLChildInt(&element, u"Green", -6);
  CAdjustmentLayerRGBSettings s;
  s.m_nBlue = 9;
  EXPECT_FALSE(s.Load(&element));
  EXPECT_EQ(5, s.m_nRed);
  EXPECT_EQ(-6, s.m_nGreen);
  EXPECT_EQ(9, s.m_nBlue);
}

// The saved text is an id that is looked up in the catalogue. An unknown one selects look 0, a
// child without text leaves the index alone, and both still count as a successful load; only an
// absent child gives false.
TEST(AdjustmentLayerSettingsLoad, PhotoEffectNames) {
  struct NameCase {
    const char16_t* text;  // null: a child without text
    int32_t index;
  };
  const NameCase cases[] = {{u"121", 1}, {u"102", 20}, {u"108", 0}, {u"Madison", 0}, {nullptr, 3}};
  for (const NameCase& c : cases) {
    CXMLElement element(u"AdjustmentLayerPhotoEffect");
    SetXMLVersion(&element, 1, 0);
    AddXMLChildText(&element, u"PhotoEffectName", c.text);
    CAdjustmentLayerPhotoEffectSettings s;
    // 3 is not an index that the texts in the table lead to, so it remains only where Load wrote
    // nothing.
    s.m_nLookIndex = 3;
    EXPECT_TRUE(s.Load(&element));
    EXPECT_EQ(c.index, s.m_nLookIndex);
  }
  CXMLElement empty(u"AdjustmentLayerPhotoEffect");
  SetXMLVersion(&empty, 1, 0);
  CAdjustmentLayerPhotoEffectSettings s;
  s.m_nLookIndex = 3;
  EXPECT_FALSE(s.Load(&empty));
  EXPECT_EQ(3, s.m_nLookIndex);
}

// The list is stored sparsely: Size gives the full length of 5, and only 0.5 and -0.25 get a
// child. Loading must put them back at positions 1 and 3 and fill the others with 0.
TEST(AdjustmentLayerSettingsLoad, LCEBandList) {
  CAdjustmentLayerLCESettings source;
  source.m_vecTonalLiftValues = {0.0f, 0.5f, 0.0f, -0.25f, 0.0f};
  CXMLElement parent(u"root");
  CXMLElement* element = source.Save(&parent);
  const CXMLElement* list = element->FindChild(u"TonalLiftValues");
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(std::u16string(u"5"), list->GetAttribute(u"Size")->GetValue());
  EXPECT_EQ(2u, list->GetChildCount());  // only the entries that are not 0

  CAdjustmentLayerLCESettings loaded;
  EXPECT_TRUE(loaded.Load(element));
  EXPECT_TRUE(loaded.IsEqual(source));

  // A list longer than the five bands falls back to the default list.
  CXMLElement* longList = element->FindChild(u"TonalLiftValues");
  // Only the claimed length changes while the two children stay, so the Size attribute alone must
  // trigger the fallback.
  longList->GetAttribute(u"Size")->SetValue(u"1000000");
  CAdjustmentLayerLCESettings fallback;
  // A value other than 0 that must vanish, which shows the list is really reset and not just left
  // as it was.
  fallback.m_vecTonalLiftValues[0] = 0.75f;
  EXPECT_TRUE(fallback.Load(element));
  EXPECT_EQ(std::vector<float>(5, 0.0f), fallback.m_vecTonalLiftValues);
}

// LoadFromString patches an object: a parameter that is absent keeps its old value and the result
// is still true, where Load would return false. Only text that fails to parse gives false here.
TEST(AdjustmentLayerSettingsTyped, LoadFromString) {
  CAdjustmentLayerRGBSettings rgb;
  rgb.m_nGreen = 4;
  EXPECT_FALSE(rgb.LoadFromString(u"not < xml"));
  EXPECT_EQ(4, rgb.m_nGreen);
  // The command may be the root, as here, or sit one level below it, as in the next document.
  EXPECT_TRUE(rgb.LoadFromString(u"<command><parameters><int id=\"Red\">-12</int></parameters></command>"));
  EXPECT_EQ(-12, rgb.m_nRed);
  EXPECT_EQ(4, rgb.m_nGreen);
  // Out of range falls back to the default; a value of another type is not seen.
  EXPECT_TRUE(rgb.LoadFromString(
      u"<root><command><parameters><int id=\"Red\">500</int><float id=\"Green\">3</float></parameters></command></root>"));
  // Red's 500 becomes the default 0, not the nearest limit and not the earlier -12.
  EXPECT_EQ(0, rgb.m_nRed);
  // Green was sent as a float while the field is an int, so the 4 set at the start survives.
  EXPECT_EQ(4, rgb.m_nGreen);

  CAdjustmentLayerBlurSettings blur;
  EXPECT_TRUE(blur.LoadFromString(u"<command><parameters><int id=\"blurType\">1</int></parameters></command>"));
  // Ids are matched with their case, and they differ from the child names that Save writes, so the
  // two readers can't share one name for this value.
  EXPECT_EQ(0, blur.m_nBlurType);  // the typed form's id is "BlurType"
  EXPECT_TRUE(blur.LoadFromString(u"<command><parameters><int id=\"BlurType\">1</int></parameters></command>"));
  EXPECT_EQ(1, blur.m_nBlurType);

  CAdjustmentLayerLCESettings lce;
  lce.m_vecTonalLiftValues = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  // The first number of the array is its count: "3 0.5 -0.5 0.25" replaces the first three bands,
  // and the last two keep 0.1.
  EXPECT_TRUE(lce.LoadFromString(u"<command><parameters><float id=\"Darkening\">0.5</float>"
                                 u"<floatingPoint-array id=\"TonalLiftValues\">3 0.5 -0.5 0.25</floatingPoint-array>"
                                 u"</parameters></command>"));
  EXPECT_FLOAT_EQ(0.5f, lce.m_fDarkening);
  EXPECT_EQ((std::vector<float>{0.5f, -0.5f, 0.25f, 0.1f, 0.1f}), lce.m_vecTonalLiftValues);
  // A count beyond the list fills the list and no further.
  EXPECT_TRUE(lce.LoadFromString(u"<command><parameters><floatingPoint-array id=\"TonalLiftValues\">"
                                 u"7 1 2 3 4 5 6 7</floatingPoint-array></parameters></command>"));
  EXPECT_EQ(5u, lce.m_vecTonalLiftValues.size());
  // With a count of 7 the values 1 to 5 are stored and 6 and 7 are dropped, so the list never
  // grows past its five bands.
  EXPECT_FLOAT_EQ(5.0f, lce.m_vecTonalLiftValues[4]);

  CAdjustmentLayerPhotoEffectSettings photo;
  EXPECT_TRUE(photo.LoadFromString(u"<command><parameters><string id=\"PhotoEffectName\">113</string>"
                                   u"</parameters></command>"));
  // The typed form also carries the id text, which is translated to a catalogue index.
  EXPECT_EQ(6, photo.m_nLookIndex);
}

// Shows how stored integers become effect values. One setup object is reused throughout, so the
// checks on counts hold only because each call replaces the previous list of properties.
TEST(AdjustmentLayerSettingsEffect, PropertyMapping) {
  AdjustmentImageInfo info;
  AdjustmentEffectSetup setup;

  CAdjustmentLayerBlackAndWhiteSettings bw;
  ASSERT_TRUE(bw.GetEffectSetup(info, setup));
  EXPECT_EQ(AdjustmentEffectBlackAndWhite, setup.effect);
  ASSERT_EQ(4u, setup.properties.size());
  // Weights are stored as percentages: 30 becomes 0.30.
  EXPECT_FLOAT_EQ(0.30f, setup.properties[0].AsFloat());
  EXPECT_FLOAT_EQ(0.59f, setup.properties[1].AsFloat());
  EXPECT_FLOAT_EQ(0.11f, setup.properties[2].AsFloat());
  EXPECT_FLOAT_EQ(0.0f, setup.properties[3].AsFloat());

  CAdjustmentLayerExposureSettings exposure;
  // Brightness is divided by 50 and contrast by 100, so the full range of -100 to 100 maps to -2
  // to 2 and -1 to 1.
  const struct {
    int32_t brightness, contrast;
    float exposure, contrastValue;
  } exposureCases[] = {{100, 0, 2.0f, 0.0f}, {-100, -100, -2.0f, -1.0f}};
  for (const auto& c : exposureCases) {
    exposure.m_nBrightness = c.brightness;
    exposure.m_nContrast = c.contrast;
    ASSERT_TRUE(exposure.GetEffectSetup(info, setup));
    EXPECT_FLOAT_EQ(c.exposure, setup.properties[0].AsFloat());
    EXPECT_FLOAT_EQ(c.contrastValue, setup.properties[1].AsFloat());
  }

  CAdjustmentLayerBlurSettings blur;
  // The first member scales the radius: the default 20 at 0.5 gives 10, which keeps the blur in
  // proportion on a reduced image.
  AdjustmentImageInfo half{0.5f, 64, 48};
  ASSERT_TRUE(blur.GetEffectSetup(half, setup));
  EXPECT_EQ(AdjustmentEffectGaussianBlur, setup.effect);
  ASSERT_EQ(2u, setup.properties.size());
  EXPECT_FLOAT_EQ(10.0f, setup.properties[0].AsFloat());
  // The position in the list is not the property's index: the second entry sets property 2, and
  // property 1 is not set at all. Code that applies a setup must use the stored index.
  EXPECT_EQ(2u, setup.properties[1].index);
  EXPECT_EQ(1u, setup.properties[1].AsUInt32());
  blur.m_nBlurType = 1;
  blur.m_nAngle = 45;
  ASSERT_TRUE(blur.GetEffectSetup(info, setup));
  EXPECT_EQ(AdjustmentEffectDirectionalBlur, setup.effect);
  // The angle is passed on unscaled, unlike the radius.
  EXPECT_FLOAT_EQ(45.0f, setup.properties[1].AsFloat());
  EXPECT_EQ(3u, setup.properties[2].index);
  blur.m_nBlurType = 2;
  ASSERT_TRUE(blur.GetEffectSetup(info, setup));
  // An unknown blur type is not an error: the call returns true with no effect and an empty list,
  // so a caller must check the effect as well as the result.
  EXPECT_EQ(AdjustmentEffectNone, setup.effect);
  EXPECT_TRUE(setup.properties.empty());

  CAdjustmentLayerSharpenSettings sharpen;
  ASSERT_TRUE(sharpen.GetEffectSetup(info, setup));
  // Strength and threshold are divided by 100, while radius and detail go through unchanged.
  EXPECT_FLOAT_EQ(0.70f, setup.properties[0].AsFloat());
  EXPECT_FLOAT_EQ(3.0f, setup.properties[1].AsFloat());
  EXPECT_FLOAT_EQ(0.01f, setup.properties[2].AsFloat());
  EXPECT_FLOAT_EQ(50.0f, setup.properties[3].AsFloat());

  CAdjustmentLayerLCESettings lce;
  lce.m_vecTonalLiftValues.resize(2);  // missing bands count as 0
  ASSERT_TRUE(lce.GetEffectSetup(AdjustmentImageInfo{1.0f, 1920, 1080}, setup));
  // The count stays at eight however many bands the object holds, so the image size is still found
  // at index 7.
  ASSERT_EQ(8u, setup.properties.size());
  EXPECT_FLOAT_EQ(0.25f, setup.properties[0].AsFloat());
  EXPECT_FLOAT_EQ(0.0f, setup.properties[6].AsFloat());
  EXPECT_EQ(7u, setup.properties[7].index);
  // One property with two floats, the width and the height.
  EXPECT_FLOAT_EQ(1920.0f, setup.properties[7].AsFloat(0));
  EXPECT_FLOAT_EQ(1080.0f, setup.properties[7].AsFloat(1));

  CAdjustmentLayerPhotoEffectSettings photo;
  ASSERT_TRUE(photo.GetEffectSetup(info, setup));
  EXPECT_EQ(8852u, setup.properties[0].AsUInt32());
  // The first index past the 21 looks, where the catalogue has its end marker; the setup must fail
  // instead of using that entry.
  photo.m_nLookIndex = 21;
  EXPECT_FALSE(photo.GetEffectSetup(info, setup));

  // Without a device every kind answers as a failed creation.
  EXPECT_EQ(nullptr, bw.GetAdjustmentEffect(nullptr, info));
  // The base class is no exception: it answers null as well.
  EXPECT_EQ(nullptr, CAdjustmentLayerSettings().GetAdjustmentEffect(nullptr, info));
}

// The looks have the indices 0 to 20, and a null id text marks the end. The loop below depends on
// that marker to stop.
TEST(PhotoEffectCatalogue, LooksAndEndMarker) {
  CPhotoEffectResourceSource catalogue;
  int count = 0;
  while (catalogue.GetEntry(count).idText != nullptr)
    ++count;
  EXPECT_EQ(21, count);
  EXPECT_EQ(0, catalogue.GetEntry(21).lutResourceId);
  // The catalogue itself reports an unknown id as -1; turning that into look 0 is left to the
  // settings that load it.
  EXPECT_EQ(-1, catalogue.FindIdText(u"108"));
  EXPECT_EQ(-1, catalogue.FindIdText(u"109"));
  EXPECT_EQ(17, catalogue.FindIdText(u"100"));
  EXPECT_EQ(8844, catalogue.GetEntry(17).lutResourceId);
  // An index outside the table on either side gives an entry with a null id text, so callers can
  // test that one member instead of checking the range first.
  EXPECT_EQ(nullptr, catalogue.GetEntry(-1).idText);
  EXPECT_EQ(nullptr, catalogue.GetEntry(99).idText);
}
