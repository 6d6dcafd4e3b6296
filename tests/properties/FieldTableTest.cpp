// Every row of every adjustment-layer kind's field table: a value changed to its maximum is seen
// by the comparison, kept by a clone and a copy, and read back by every form the row names
// (element, typed and project file); a value past the range reads as the row's default.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

#include "FilterPropertyBlackWhite.h"
#include "FilterPropertyBlur.h"
#include "FilterPropertyExposure.h"
#include "FilterPropertyLCE.h"
#include "FilterPropertyPhotoEffect.h"
#include "FilterPropertyRGB.h"
#include "FilterPropertySharpen.h"
#include "FilterPropertyVibrance.h"
#include "FilterPropertyVignette.h"
#include "FilterPropertyWhiteBalance.h"
#include "Utf.h"
#include "XMLElement.h"

namespace {

// A row points to either an int or a float member, and the pointer that is set picks the one to
// read. Going through double lets both sorts share the same comparisons.
template <class S>
double FieldValue(const S& s, const AdjustmentLayerField<S>& f) {
  return f.intValue ? double(s.*f.intValue) : double(s.*f.floatValue);
}

// The counterpart of FieldValue: it narrows the double back to the member's own type.
template <class S>
void SetField(S& s, const AdjustmentLayerField<S>& f, double value) {
  if (f.intValue)
    s.*f.intValue = int32_t(value);
  else
    s.*f.floatValue = float(value);
}

// The typed form of one value, as the typed reader takes it.
std::u16string TypedText(const char16_t* id, bool isInt, double value) {
  // An int is written without a decimal point, and a float with the six decimals of
  // std::to_string: 100 gives "100" in an int row and "100.000000" in a float row.
  const std::string number = isInt ? std::to_string(int64_t(value)) : std::to_string(value);
  return u"<command><parameters><" + std::u16string(isInt ? u"int" : u"float") + u" id=\"" + id + u"\">" +
         Utf8ToUtf16(number) + u"</" + (isInt ? u"int" : u"float") + u"></parameters></command>";
}

// Runs all forms for one kind, where P is the property class and S its settings. Each row starts
// from fresh settings with a single field changed, so a failure belongs to the row named in the
// trace. A failed ASSERT leaves this function only, and the remaining kinds still run.
template <class P, class S>
void CheckTable(const char* label) {
  SCOPED_TRACE(label);
  // An empty table would let the loop pass without checking anything.
  ASSERT_FALSE(S::Fields().empty());
  for (const AdjustmentLayerField<S>& f : S::Fields()) {
    SCOPED_TRACE(f.json);
    // Exactly one of the two member pointers may be set, since FieldValue and SetField choose by
    // intValue alone.
    ASSERT_TRUE((f.intValue != nullptr) != (f.floatValue != nullptr));
    ASSERT_LE(f.min, f.fallback);
    ASSERT_LE(f.fallback, f.max);
    const S defaults;
    EXPECT_EQ(FieldValue(defaults, f), f.fallback) << "the default is the row's fallback";
    S changed;
    SetField(changed, f, f.max);
    // A row whose maximum equals its fallback could not show whether a value was kept or replaced
    // by the default.
    ASSERT_NE(FieldValue(changed, f), f.fallback);
    EXPECT_FALSE(changed.IsEqual(defaults));
    EXPECT_TRUE(changed.Clone()->IsEqual(changed));

    // The element and typed names are optional in a row; the project file name is checked for each
    // one.
    if (f.element) {
      CXMLElement parent(u"root");
      S loaded;
      EXPECT_TRUE(loaded.Load(changed.Save(&parent)));
      EXPECT_EQ(FieldValue(loaded, f), f.max) << "element form";
    }
    if (f.typed) {
      S typed;
      EXPECT_TRUE(typed.LoadFromString(CString(TypedText(f.typed, f.intValue != nullptr, f.max).c_str())));
      EXPECT_EQ(FieldValue(typed, f), f.max) << "typed form";
      // The same object is read again while it still holds the maximum, so the fallback must
      // really be written; a reader that skipped the bad value would leave f.max here.
      EXPECT_TRUE(typed.LoadFromString(CString(TypedText(f.typed, f.intValue != nullptr, f.max + 1).c_str())));
      EXPECT_EQ(FieldValue(typed, f), f.fallback) << "typed form past the range";
    }
    P written, read, copy;
    ASSERT_TRUE(written.SetSettings(std::make_shared<S>(changed)));
    Json::Value object(Json::objectValue);
    written.WriteJson(object);
    ASSERT_TRUE(object.isMember(f.json));
    EXPECT_TRUE(read.ReadJson(object));
    EXPECT_EQ(FieldValue(static_cast<const S&>(*read.GetSettings()), f), f.max) << "project file";
    // As with the typed form, read still holds the maximum from the first pass when the value past
    // the range arrives.
    object[f.json] = f.max + 1;
    read.ReadJson(object);
    EXPECT_EQ(FieldValue(static_cast<const S&>(*read.GetSettings()), f), f.fallback) << "project file past the range";
    // Only the JSON object was altered above, so written still holds the maximum.
    copy.CopyFrom(written);
    EXPECT_EQ(FieldValue(static_cast<const S&>(*copy.GetSettings()), f), f.max) << "copy";
  }
}

}  // namespace

// The template takes no list of kinds from elsewhere: a kind is covered only if it has a line
// here, with its property class paired with its own settings class.
TEST(FieldTableTest, EveryRowOfEveryKindReachesEveryForm) {
  CheckTable<CFilterPropertyExposure, CAdjustmentLayerExposureSettings>("Exposure");
  CheckTable<CFilterPropertyBlur, CAdjustmentLayerBlurSettings>("Blur");
  CheckTable<CFilterPropertyBlackWhite, CAdjustmentLayerBlackAndWhiteSettings>("BlackAndWhite");
  CheckTable<CFilterPropertyRGB, CAdjustmentLayerRGBSettings>("RGB");
  CheckTable<CFilterPropertyVignette, CAdjustmentLayerVignetteSettings>("Vignette");
  CheckTable<CFilterPropertySharpen, CAdjustmentLayerSharpenSettings>("Sharpen");
  CheckTable<CFilterPropertyVibrance, CAdjustmentLayerVibranceSettings>("Vibrance");
  CheckTable<CFilterPropertyWhiteBalance, CAdjustmentLayerWhiteBalanceSettings>("WhiteBalance");
  CheckTable<CFilterPropertyLCE, CAdjustmentLayerLCESettings>("LCE");
  CheckTable<CFilterPropertyPhotoEffect, CAdjustmentLayerPhotoEffectSettings>("PhotoEffect");
}
