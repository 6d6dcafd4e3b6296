/*
 * Checks how caption options travel between memory and the registry. Values written straight to
 * the key are read back through newly constructed option objects, then a reset and a save are
 * followed in the other direction. The steps share one key, so each relies on what earlier ones
 * stored.
 */
#include <gtest/gtest.h>

#include "CaptionOptions.h"
#include "CaptionRegistryFolder.h"
#include "DualRegKey.h"

namespace {
const char16_t kCaptionOptionsKey[] = u"Software\\Qel Systems\\Orvane Montrix\\30";
}

TEST(CaptionOptionsTest, DefaultsLoadAndSave) {
  // Must come before the first options object, which would otherwise read the real registry
  // instead of an empty one.
  CaptionRegistryFolder registry;
  CCaptionOptions fresh(kCaptionOptionsKey);
  EXPECT_EQ(fresh.GetFontType(), CString(u"Tahoma"));
  EXPECT_EQ(fresh.GetFontSize(), 36);
  EXPECT_EQ(fresh.GetTextColor(), 0xFFFFFFu);
  EXPECT_EQ(fresh.GetOpacity(), 100);
  // Family lookup ignores case; the machine running the test needs DejaVu Sans.
  EXPECT_TRUE(fresh.IsFontInstalled(u"dejavu sans"));

  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, kCaptionOptionsKey);
  key.SetDWORD(u"CaptionAlignmentPreset", 7);  // out of range values load unchanged
  key.SetDWORD(u"CaptionFontSize", 48);
  key.SetDWORD(u"CaptionPosition", 2);
  key.SetDWORD(u"CaptionBkgColor", 0x123456);
  struct {
    const char16_t* stored;
    const char16_t* loaded;
    DWORD opacity;  // 0: absent
    int expectedOpacity;
  } cases[] = {
      {u"DejaVu Serif", u"DejaVu Serif", 250, 250},
      {u"dejavu serif", u"dejavu serif", 0, 100},  // kept as read
      {u"No Such Family", u"Tahoma", 40, 40},
  };
  for (auto& c : cases) {
    key.SetString(u"CaptionFontType", c.stored);
    // The first case leaves 250 stored, so the second must delete the value to reach the default
    // of 100.
    if (c.opacity)
      key.SetDWORD(u"CaptionOpacoity", c.opacity);
    else
      RegDeleteValueW(key.GetWriteKey(), u"CaptionOpacoity");
    // Loading happens in the constructor, so every case needs a new object.
    CCaptionOptions options(kCaptionOptionsKey);
    EXPECT_EQ(options.GetFontType(), CString(c.loaded));
    EXPECT_EQ(options.GetOpacity(), c.expectedOpacity);
    EXPECT_EQ(options.GetAlignmentPreset(), 7);
    EXPECT_EQ(options.GetFontSize(), 48);
    EXPECT_EQ(options.GetPosition(), 2);
    EXPECT_EQ(options.GetBkgColor(), 0x123456u);
  }

  // The last case's unknown family is still stored, so this loads as Tahoma.
  CCaptionOptions options(kCaptionOptionsKey);
  CString before = options.GetFontType();
  options.SetFontType(u"No Such Family");
  EXPECT_EQ(options.GetFontType(), before);
  options.SetFontType(u"DejaVu Sans Mono");
  EXPECT_EQ(options.GetFontType(), CString(u"DejaVu Sans Mono"));
  // A reset changes memory only; Save writes the seven values.
  options.ResetToDefaults();
  EXPECT_EQ(CCaptionOptions(kCaptionOptionsKey).GetFontSize(), 48);
  options.SetTextColor(0x00FF00);
  options.Save();
  CCaptionOptions saved(kCaptionOptionsKey);
  EXPECT_EQ(saved.GetFontSize(), 36);
  EXPECT_EQ(saved.GetFontType(), CString(u"Tahoma"));
  EXPECT_EQ(saved.GetTextColor(), 0x00FF00u);
  EXPECT_EQ(saved.GetAlignmentPreset(), 0);
  // Replaces the 40 left by the last case.
  EXPECT_EQ(key.GetDWORD(u"CaptionOpacoity", 0), 100u);
}
