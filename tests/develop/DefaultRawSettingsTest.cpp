// Default RAW settings per camera from the registry: copied group by group, cached per name,
// never created or written, and a stored text in the older form read without recursion.
#include <gtest/gtest.h>

#include "DefaultRawSettings.h"
#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "develop/DevelopTestSupport.h"

namespace {

class DefaultRawSettingsTest : public DevelopTest {
 protected:
  static bool KeyExists() {
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, DEFAULT_RAW_SETTINGS_KEY, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS)
      RegCloseKey(key);
    return status == ERROR_SUCCESS;
  }
};

TEST_F(DefaultRawSettingsTest, NothingStoredChangesNothingAndCreatesNoKey) {
  CDevelopParams params;
  params.Exposure->Exposure = 0.5;
  const CDevelopParams before(params);
  DevelopGroupMask mask;
  EXPECT_TRUE(ApplyGenericDefaultRawSettings(mask, params));
  EXPECT_EQ(mask.Pack(), 0u);
  EXPECT_TRUE(params.IsEqual(before));
  EXPECT_FALSE(KeyExists());
}

TEST_F(DefaultRawSettingsTest, CopiesOnlyTheStoredGroups) {
  StoreRawDefaults(u"Generic", Settings({Float("Exposure.Exposure", "0.4"), Int("Exposure.Contrast", 10)}));
  StoreRawDefaults(u"Camera X", Settings({Int("Vignette.Strength", 25), Int("SplitTone.Balance", 5)}));
  CDevelopParams params;
  params.Vignette->Strength = -3;
  params.Exposure->Saturation = 12;
  DevelopGroupMask mask;
  GetDefaultRawSettings(u"Generic", mask, params);
  EXPECT_EQ(params.Exposure->Exposure, 0.4);
  EXPECT_EQ(params.Exposure->Contrast, 10);
  EXPECT_EQ(params.Exposure->Saturation, 12);  // not stored: kept
  EXPECT_EQ(params.Vignette->Strength, -3);
  EXPECT_TRUE(mask.ExposureExposure && mask.ExposureContrast && !mask.ExposureSaturation && !mask.Vignette);

  // The caller's mask narrows what is copied.
  DevelopGroupMask onlyVignette;
  onlyVignette.SetAll(0);
  onlyVignette.Vignette = 1;
  GetDefaultRawSettings(u"Camera X", onlyVignette, params);
  EXPECT_EQ(params.Vignette->Strength, 25);
  EXPECT_EQ(params.SplitTone->Balance, 0);
  EXPECT_EQ(onlyVignette.Pack(), uint64_t(1) << 24);
}

TEST_F(DefaultRawSettingsTest, EachNameIsReadOnceAndCaseMatters) {
  StoreRawDefaults(u"Generic", Settings({Int("Vignette.Strength", 10)}));
  CDevelopParams first;
  DevelopGroupMask mask;
  GetDefaultRawSettings(u"Generic", mask, first);
  EXPECT_EQ(first.Vignette->Strength, 10);

  // A value written after the first request is not seen until the cache starts again.
  StoreRawDefaults(u"Generic", Settings({Int("Vignette.Strength", 20)}));
  CDevelopParams second;
  mask.SetAll(1);
  GetDefaultRawSettings(u"Generic", mask, second);
  EXPECT_EQ(second.Vignette->Strength, 10);
  // Another spelling is another entry, though the registry's value names ignore case.
  CDevelopParams other;
  mask.SetAll(1);
  GetDefaultRawSettings(u"generic", mask, other);
  EXPECT_EQ(other.Vignette->Strength, 20);
  ResetDefaultRawSettingsCache();
  CDevelopParams fresh;
  mask.SetAll(1);
  GetDefaultRawSettings(u"Generic", mask, fresh);
  EXPECT_EQ(fresh.Vignette->Strength, 20);
}

TEST_F(DefaultRawSettingsTest, UnparsableTextCopiesNothing) {
  StoreRawDefaults(u"Generic", u"<command><parameters><int id=\"Vignette.Strength\">5");
  CDevelopParams params;
  DevelopGroupMask mask;
  GetDefaultRawSettings(u"Generic", mask, params);
  EXPECT_EQ(mask.Pack(), 0u);
  EXPECT_EQ(params.Vignette->Strength, 0);
}

TEST_F(DefaultRawSettingsTest, OlderGenericTextResetsWithoutRecursion) {
  // Reading a text in the older form resets its parameters with RAW defaults, which asks for
  // "Generic" again while it is being loaded: the nested request is answered with nothing.
  StoreRawDefaults(u"Generic", Settings({Int("ExposureCompensationAmount", 50), Int("USMAmount", 10)}));
  const CDevelopParams raw(1);
  EXPECT_EQ(raw.Sharpening->Amount, 75);  // the older form marks no group to copy
  EXPECT_EQ(raw.Exposure->Exposure, 0.0);
  CDevelopParams params;
  DevelopGroupMask mask;
  GetDefaultRawSettings(u"Generic", mask, params);
  EXPECT_EQ(mask.Pack(), 0u);

  // A camera's older text asks for the generic defaults as it loads, which then load normally.
  ResetDefaultRawSettingsCache();
  StoreRawDefaults(u"Generic", Settings({Int("Vignette.Strength", 15)}));
  StoreRawDefaults(u"Old Camera", Settings({Int("ExposureCompensationAmount", 50)}));
  CDevelopParams camera;
  mask.SetAll(1);
  GetDefaultRawSettings(u"Old Camera", mask, camera);
  const CDevelopParams generic(1);
  EXPECT_EQ(generic.Vignette->Strength, 15);
}

TEST_F(DefaultRawSettingsTest, ValueIsTakenUpToItsFirstNul) {
  const std::u16string text = Settings({Int("Vignette.Strength", 40)}) + std::u16string(1, u'\0') + u"garbage";
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, DEFAULT_RAW_SETTINGS_KEY);
  ASSERT_EQ(key.SetBinary(u"Generic", text.data(), DWORD(text.size() * sizeof(char16_t))), ERROR_SUCCESS);
  key.Close();
  CDevelopParams params;
  DevelopGroupMask mask;
  GetDefaultRawSettings(u"Generic", mask, params);
  EXPECT_EQ(params.Vignette->Strength, 40);

  // An odd byte count: the last half character is read too.
  const std::u16string odd = Settings({Int("Vignette.Radius", 12)});
  key.Open(HKEY_CURRENT_USER, DEFAULT_RAW_SETTINGS_KEY);
  ASSERT_EQ(key.SetBinary(u"Odd", odd.data(), DWORD(odd.size() * sizeof(char16_t) + 1)), ERROR_SUCCESS);
  mask.SetAll(1);
  GetDefaultRawSettings(u"Odd", mask, params);
  EXPECT_EQ(params.Vignette->Radius, 12);
}

}  // namespace
