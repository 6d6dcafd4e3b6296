/*
 * Checks the skin's lookup tables and the small helpers around them: image file records, the
 * accessors for images and colours, the dark colour list and the shared alpha blend block. Table
 * tests walk the whole range for general rules, then pin chosen indexes to exact values, so a
 * shifted entry shows up. Two tests touch global state, the first colour set and the blend block,
 * and each puts it back or releases it before ending.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "SkinTables.h"

namespace {

// Dereferences the record without a null check, so k must lie in 0 to SKIN_IMAGE_COUNT - 1.
std::u16string Name(int k) { return GetSkinImageFile(k)->fileName; }

TEST(SkinTables, ImageTableHasEveryMemberOnceInOrder) {
  std::set<std::u16string> seen;
  for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
    const SKINIMAGEFILE* f = GetSkinImageFile(k);
    ASSERT_NE(f, nullptr) << k;
    std::u16string n = f->fileName;
    // The length test comes first because size() - 4 would wrap around for a shorter name.
    EXPECT_TRUE(n.size() > 4 && n.substr(n.size() - 4) == u".png") << k;
    EXPECT_EQ(n.find(u'\\'), std::u16string::npos) << k;
    // insert() reports false in second when the name is already in the set, which is how a
    // duplicate is caught.
    EXPECT_TRUE(seen.insert(n).second) << k;
    EXPECT_GE(f->stateCount, 1);
    EXPECT_LE(f->stateCount, 4);
  }
  EXPECT_EQ(GetSkinImageFile(-1), nullptr);
  EXPECT_EQ(GetSkinImageFile(SKIN_IMAGE_COUNT), nullptr);
}

TEST(SkinTables, ImageTableAnchors) {
  struct Row {
    int k;
    const char16_t* name;
    int states;
    int horizontal;
  };
  const Row rows[] = {
      {0, u"Caption_Close.png", 1, 1},
      {5, u"Caption_Percentage.png", 2, 1},
      {33, u"Track_Slider_Button.png", 1, 1},
      {36, u"Track_Add.png", 4, 0},
      {56, u"Horizontal_Scroll.png", 4, 0},
      {57, u"Vertical_Scroll.png", 4, 1},
      {67, u"Audio_Thumnail_Default.png", 1, 1},
      {70, u"Transitions/Trans_From.png", 1, 1},
      {72, u"Timeline_Left.png", 1, 1},
      {87, u"Transitions/Trans_ZigZag.png", 1, 1},
      {92, u"AudioRecorder_Stop.png", 4, 0},
      {96, u"Filters/ImageFilter_BlackWhite.png", 1, 1},
      {107, u"Filters/ImageFilter_WhiteBalance.png", 1, 1},
      {140, u"Canvas_Option_Lock.png", 3, 1},
      {143, u"ComboBox_Arrow.png", 3, 1},
      {144, u"Watermark_Position.png", 4, 1},
      {150, u"Missing_Media_Effect.png", 1, 1},
  };
  for (const Row& r : rows) {
    const SKINIMAGEFILE* f = GetSkinImageFile(r.k);
    // Wrapping the name in a string compares the characters rather than two pointers.
    EXPECT_EQ(std::u16string(f->fileName), r.name) << r.k;
    EXPECT_EQ(f->stateCount, r.states) << r.k;
    EXPECT_EQ(f->horizontal, r.horizontal) << r.k;
  }
  int filters = 0, transitions = 0;
  for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (Name(k).rfind(u"Filters/", 0) == 0) ++filters;
    if (Name(k).rfind(u"Transitions/", 0) == 0) ++transitions;
  }
  // Agrees with the anchors above: 96 to 107 inclusive is 12 entries.
  EXPECT_EQ(filters, 12);
  EXPECT_EQ(transitions, 15);
}

TEST(SkinTables, ImageAccessorsAddressTheirMembers) {
  struct Row {
    SKINIMAGE* (*get)();
    int k;
  };
  const Row rows[] = {
      {GetSkinImageCaptionClose, 0},          {GetSkinImageCaptionOrvaneMessage, 11},
      {GetSkinImageTrackSliderButton, 33},    {GetSkinImageTrackSliderButtonSmall, 34},
      {GetSkinImageAudioThumnailDefault, 67}, {GetSkinImageTransFrom, 70},
      {GetSkinImageTimelineLeft, 72},         {GetSkinImageTransBarn, 77},
      {GetSkinImageImageFilterBlur, 101},     {GetSkinImageImageFilterTonalLift, 103},
      {GetSkinImageDialogClose, 120},         {GetSkinImageComboBoxArrow, 143},
      {GetSkinImageMissingMediaEffect, 150},
  };
  // Compares addresses, not contents, so an accessor that reaches a neighbouring member fails even
  // if both hold equal values.
  for (const Row& r : rows) EXPECT_EQ(r.get(), &g_SkinImageSets[0][r.k]) << r.k;
}

TEST(SkinTables, FreshImageRecordHasInitialValues) {
  SKINIMAGE img;
  EXPECT_EQ(img.bitmap, nullptr);
  EXPECT_EQ(img.GetSize().cx, 0);
  EXPECT_EQ(img.GetSize().cy, 0);
  EXPECT_EQ(img.stateCount, 1);
  EXPECT_EQ(img.horizontal, 1);
  img.SetSize(30, 12);
  img.SetHorizontal(0);
  EXPECT_EQ(img.GetSize().cx, 30);
  EXPECT_EQ(img.GetSize().cy, 12);
  EXPECT_EQ(img.horizontal, 0);
}

TEST(SkinTables, DestroyingAnImageDeletesItsBitmap) {
  HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
  ASSERT_NE(bmp, nullptr);
  {
    // The inner scope makes the destructor run before the handle is queried below; bmp keeps only
    // the handle's value.
    SKINIMAGE img;
    img.bitmap = bmp;
  }
  BITMAP info;
  // GetObjectW returns 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectW(bmp, sizeof(info), &info), 0);
}

TEST(SkinTables, DarkColourValuesAreInSlotOrderAndSkipUnreadSlots) {
  int count = 0;
  const SKINCOLORVALUE* v = GetDarkSkinColorValues(&count);
  EXPECT_EQ(count, 106);
  const std::set<int> unread = {4, 12, 16, 17, 21, 25, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 81, 99, 118};
  // Starts below the first valid slot so that slot 0 passes the strict comparison.
  int previous = -1;
  for (int i = 0; i < count; ++i) {
    EXPECT_GT(v[i].slot, previous);
    EXPECT_LT(v[i].slot, SKIN_COLOR_COUNT);
    EXPECT_EQ(unread.count(v[i].slot), 0u) << v[i].slot;
    previous = v[i].slot;
  }
  // Slots strictly increase, stay in range and avoid the unread set, so this sum (106 + 19 = 125)
  // proves that no other slot was left out.
  EXPECT_EQ(count + (int)unread.size(), SKIN_COLOR_COUNT);
}

TEST(SkinTables, ColourAccessorsReadTheirSlots) {
  struct Row {
    COLORREF (*get)();
    int slot;
  };
  const Row rows[] = {
      {GetSkinColorTitleText, 0},  {GetSkinColorCloseHoverBk, 7},         {GetSkinColorSeparator, 24},
      {GetSkinColor76, 76},        {GetSkinColorTimelineElementBk, 84},   {GetSkinColorDialogBk, 92},
      {GetSkinColor100, 100},      {GetSkinColorCaptionTextDimmed, 108}, {GetSkinColor124, 124},
  };
  SKINCOLORS saved = g_SkinColors[0];
  // Gives each slot its own colour: the slot is added to the red byte, at most 1 + 124 = 125, so
  // nothing carries into green. All slots are written before any is read, which exposes an
  // accessor that reads another row's slot.
  for (const Row& r : rows) g_SkinColors[0][r.slot] = RGB(1, 2, 3) + (COLORREF)r.slot;
  for (const Row& r : rows) EXPECT_EQ(r.get(), RGB(1, 2, 3) + (COLORREF)r.slot) << r.slot;
  // The colours are global, so they are restored for whatever runs next; the EXPECT checks above
  // don't return early and skip this.
  g_SkinColors[0] = saved;
}

TEST(SkinTables, BlendBlockIsSharedAndTakesTheLatestAlpha) {
  BLENDFUNCTION* a = GetAlphaBlendFunction(100);
  EXPECT_EQ(a->BlendOp, AC_SRC_OVER);
  EXPECT_EQ(a->BlendFlags, 0);
  EXPECT_EQ(a->AlphaFormat, AC_SRC_ALPHA);
  EXPECT_EQ(a->SourceConstantAlpha, 100);
  BLENDFUNCTION* b = GetAlphaBlendFunction(255);
  EXPECT_EQ(a, b);
  // Read through the first pointer: a later call changes the alpha for everyone who still holds
  // the block.
  EXPECT_EQ(a->SourceConstantAlpha, 255);
  FreeAlphaBlendFunction();
  FreeAlphaBlendFunction();  // a second release is harmless
  // After a release the next request must supply a usable block again; a and b are not touched
  // from here on.
  EXPECT_EQ(GetAlphaBlendFunction(7)->SourceConstantAlpha, 7);
  FreeAlphaBlendFunction();
}

}  // namespace
