/*
 * Checks that the skin comes from the folder matching the DPI, that its pictures are
 * premultiplied, and what remains after missing files, a second InitSkin and ReleaseSkin. The
 * fixture works on a small theme tree in a temporary folder: a test writes pictures, names the
 * root, sets the DPI if it needs another, and only then calls InitSkin, which reads them once. The
 * loaded skin is state of the whole process, so the fixture calls ResetSkin before and after each
 * of its tests.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>

#include "DpiScale.h"
#include "SkinLoader.h"
#include "Utf.h"
#include "support/TestTempFolder.h"

namespace {

class SkinLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("skinloader");
    m_root = m_temp->Path();
    // InitSkin does nothing when a skin is already loaded, so without this a test would see the
    // pictures of an earlier one.
    ResetSkin();
    CDpiScale::OverrideDpi(96, 96);
  }
  void TearDown() override {
    ResetSkin();
    CDpiScale::OverrideDpi(96, 96);
    m_temp.reset();
  }

  // The theme part of the path is the root that UseRoot sets; the loader adds Dark and the scale
  // itself.
  std::string Folder(int scale) { return m_root + "/theme/Dark/" + std::to_string(scale) + "/"; }

  // Writes a 32-bit picture whose every pixel is (b, g, r, a).
  void WritePng(const std::string& path, int w, int h, BYTE b, BYTE g, BYTE r, BYTE a) {
    // Saving does not create folders, so the whole path down to the scale folder is made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CImage img;
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(img.Create(w, h, 32, CImage::createAlphaChannel));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = (BYTE*)img.GetPixelAddress(x, y);
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
      }
    std::u16string wide = Utf8ToUtf16(path);
    ASSERT_EQ(img.Save((LPCWSTR)wide.c_str()), S_OK);
  }

  void UseRoot() { SetSkinRootFolder(CString((LPCWSTR)Utf8ToUtf16(m_root + "/theme").c_str())); }

  std::string m_root;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// First pixel of a premultiplied skin bitmap.
void FirstPixel(HBITMAP bmp, BYTE out[4]) {
  DIBSECTION ds;
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for another bitmap it returns a
  // smaller size, and bmBits could not be read.
  ASSERT_EQ(GetObjectW(bmp, sizeof(ds), &ds), (int)sizeof(ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  // Takes the first pixel in memory, whichever row that is; the pictures tested with it have one
  // colour throughout.
  std::memcpy(out, ds.dsBm.bmBits, 4);
}

TEST(SkinPremultiply, ChannelsAreScaledByAlphaAndTruncated) {
  struct Row {
    BYTE in[4];
    BYTE out[4];
  };
  // Each colour becomes c * a / 255 without rounding: 200 * 128 / 255 = 100.4 gives 100, and 254 *
  // 1 / 255 = 0.996 gives 0. Alpha itself stays.
  const Row rows[] = {
      {{200, 100, 50, 128}, {100, 50, 25, 128}},
      {{200, 100, 50, 255}, {200, 100, 50, 255}},
      {{200, 100, 50, 0}, {0, 0, 0, 0}},
      {{255, 1, 254, 1}, {1, 0, 0, 1}},
  };
  for (const Row& r : rows) {
    CImage img;
    // Several rows and columns, so that a pass that skips pixels or strides wrongly shows up.
    ASSERT_TRUE(img.Create(3, 2, 32, CImage::createAlphaChannel));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) std::memcpy(img.GetPixelAddress(x, y), r.in, 4);
    PremultiplyAlpha(img);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(std::memcmp(img.GetPixelAddress(x, y), r.out, 4), 0) << x << "," << y;
  }
}

TEST(SkinPremultiply, LeavesEmptyAndNarrowImagesAlone) {
  CImage empty;
  PremultiplyAlpha(empty);
  EXPECT_TRUE(empty.IsNull());
  CImage rgb;
  // 24 bits hold no alpha to scale by, so the bytes must stay as they are.
  ASSERT_TRUE(rgb.Create(1, 1, 24));
  BYTE* p = (BYTE*)rgb.GetPixelAddress(0, 0);
  p[0] = 10, p[1] = 20, p[2] = 30;
  PremultiplyAlpha(rgb);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[2], 30);
}

TEST_F(SkinLoaderTest, ScaleFolderFollowsTheVerticalDpiStep) {
  // Pairs of vertical DPI and expected folder. A DPI between two steps takes the lower one, 119
  // gives 100; above 192 it stays at 200 and below 96 at 100.
  const int rows[][2] = {{96, 100}, {119, 100}, {120, 125}, {143, 125}, {144, 150},
                         {191, 150}, {192, 200}, {288, 200}, {72, 100}};
  for (const auto& r : rows) {
    CDpiScale::OverrideDpi(96, r[0]);
    EXPECT_EQ(GetSkinScaleFolder(), r[1]) << r[0];
  }
  SetSkinRootFolder(u"/opt/orvane/theme");
  CDpiScale::OverrideDpi(120, 120);
  // The root is given without a slash at its end, and the result has one, so a file name can be
  // appended directly.
  EXPECT_EQ(GetSkinThemeFolder(), CString(u"/opt/orvane/theme/Dark/125/"));
}

TEST_F(SkinLoaderTest, BeforeInitEverythingHasInitialValues) {
  EXPECT_EQ(GetSkinColor100(), 0u);
  EXPECT_EQ(GetSkinColorDialogBk(), 0u);
  // The accessor gives a usable record even before loading, so a caller can read its size and
  // state count without a null check.
  SKINIMAGE* img = GetSkinImageTrackAdd();
  EXPECT_EQ(img->bitmap, nullptr);
  EXPECT_EQ(img->GetSize().cx, 0);
  EXPECT_EQ(img->stateCount, 1);
  EXPECT_EQ(img->horizontal, 1);
  EXPECT_EQ(SkinFontTahoma14, nullptr);
}

TEST_F(SkinLoaderTest, LoadsColoursImagesAndFontsFromTheScaleFolder) {
  WritePng(Folder(125) + "Track_Add.png", 10, 40, 200, 100, 50, 128);
  WritePng(Folder(125) + "ComboBox_Arrow.png", 30, 6, 1, 2, 3, 255);
  WritePng(Folder(125) + "Caption_Close.png", 20, 20, 9, 9, 9, 255);
  WritePng(Folder(125) + "Transitions/Trans_Barn.png", 8, 6, 9, 9, 9, 255);
  WritePng(Folder(100) + "Caption_Close.png", 5, 5, 9, 9, 9, 255);  // the wrong scale
  UseRoot();
  // The DPI must be set before InitSkin, which picks the folder then: 120 leads to 125.
  CDpiScale::OverrideDpi(120, 120);
  InitSkin(1);  // any theme number gives the dark theme

  EXPECT_EQ(GetSkinColor100(), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetSkinColor76(), RGB(0x10, 0xC0, 0x20));
  EXPECT_EQ(GetSkinColor77(), GetSkinColor76());
  EXPECT_EQ(GetSkinColorDialogBk(), RGB(0x21, 0x2B, 0x32));

  SKINIMAGE* add = GetSkinImageTrackAdd();
  ASSERT_NE(add->bitmap, nullptr);
  EXPECT_EQ(add->GetSize().cx, 10);
  // The size is that of the whole strip: four stacked states of 10 x 10 make 10 x 40.
  EXPECT_EQ(add->GetSize().cy, 40);
  EXPECT_EQ(add->stateCount, 4);
  EXPECT_EQ(add->horizontal, 0);
  BYTE px[4];
  FirstPixel(add->bitmap, px);
  // The file holds straight (200, 100, 50, 128); the loaded bitmap holds these colours multiplied
  // by 128 / 255.
  EXPECT_EQ(px[0], 100);
  EXPECT_EQ(px[1], 50);
  EXPECT_EQ(px[2], 25);
  EXPECT_EQ(px[3], 128);

  SKINIMAGE* arrow = GetSkinImageComboBoxArrow();
  EXPECT_EQ(arrow->stateCount, 3);
  EXPECT_EQ(arrow->horizontal, 1);
  EXPECT_EQ(GetSkinImageCaptionClose()->stateCount, 1);
  // 20 is the width in the 125 folder; 5 would mean that the 100 folder was read.
  EXPECT_EQ(GetSkinImageCaptionClose()->GetSize().cx, 20);
  EXPECT_NE(GetSkinImageTransBarn()->bitmap, nullptr);

  // Missing files: no bitmap, 0 x 0, but the member's state count and layout.
  SKINIMAGE* scroll = GetSkinImageHorizontalScroll();
  EXPECT_EQ(scroll->bitmap, nullptr);
  EXPECT_EQ(scroll->GetSize().cx, 0);
  EXPECT_EQ(scroll->stateCount, 4);
  EXPECT_EQ(scroll->horizontal, 0);
  EXPECT_EQ(GetSkinImageImageFilterTonalLift()->bitmap, nullptr);

  ASSERT_NE(SkinFontTahoma14, nullptr);
  LOGFONTW lf;
  ASSERT_GT(SkinFontTahoma14->GetLogFont(&lf), 0);
  // 14 * 120 / 96 = 17.5, cut to 17. Arial 16 below gives exactly 20.
  EXPECT_EQ(lf.lfHeight, 17);
  EXPECT_EQ(lf.lfWeight, 400);
  EXPECT_EQ(lf.lfItalic, 0);
  ASSERT_GT(SkinFontTahoma14Italic->GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfItalic, 1);
  ASSERT_GT(SkinFontArial16->GetLogFont(&lf), 0);
  EXPECT_EQ(lf.lfHeight, 20);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
}

TEST_F(SkinLoaderTest, SecondInitLoadsNothing) {
  WritePng(Folder(100) + "Caption_Close.png", 4, 4, 1, 1, 1, 255);
  UseRoot();
  InitSkin(0);
  HBITMAP first = GetSkinImageCaptionClose()->bitmap;
  CFont* font = SkinFontArial13;
  ASSERT_NE(first, nullptr);
  // Another size under the same name: if the second InitSkin read the file again, the width would
  // become 8.
  WritePng(Folder(100) + "Caption_Close.png", 8, 8, 1, 1, 1, 255);
  InitSkin(0);
  EXPECT_EQ(GetSkinImageCaptionClose()->bitmap, first);
  EXPECT_EQ(GetSkinImageCaptionClose()->GetSize().cx, 4);
  EXPECT_EQ(SkinFontArial13, font);
}

TEST_F(SkinLoaderTest, BrokenFilesLeaveTheirMemberEmpty) {
  std::filesystem::create_directories(Folder(100));
  FILE* f = std::fopen((Folder(100) + "Caption_Min.png").c_str(), "wb");
  // Begins like a PNG but ends after 14 bytes, so a check of the first bytes alone would accept
  // it; the second file is plain text.
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H'};
  std::fwrite(junk, 1, sizeof(junk), f);
  std::fclose(f);
  f = std::fopen((Folder(100) + "Caption_Max.png").c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  WritePng(Folder(100) + "Caption_Close.png", 4, 4, 1, 1, 1, 255);
  UseRoot();
  InitSkin(0);
  EXPECT_EQ(GetSkinImageCaptionMin()->bitmap, nullptr);
  EXPECT_EQ(GetSkinImageCaptionMax()->bitmap, nullptr);
  // A good file beside the broken ones still loads, so one failure does not end the loading.
  EXPECT_NE(GetSkinImageCaptionClose()->bitmap, nullptr);
}

TEST_F(SkinLoaderTest, PictureWithoutAlphaBecomesOpaque32Bits) {
  std::filesystem::create_directories(Folder(100));
  CImage rgb;
  ASSERT_TRUE(rgb.Create(3, 3, 24));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) rgb.SetPixel(x, y, RGB(30, 20, 10));
  ASSERT_EQ(rgb.Save((LPCWSTR)Utf8ToUtf16(Folder(100) + "Msg_Help.png").c_str()), S_OK);
  UseRoot();
  InitSkin(0);
  SKINIMAGE* help = GetSkinImageMsgHelp();
  ASSERT_NE(help->bitmap, nullptr);
  BYTE px[4];
  FirstPixel(help->bitmap, px);
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 30);
  // The file has no alpha, so the loader must supply 255; with 0, premultiplying would turn the
  // picture black and transparent.
  EXPECT_EQ(px[3], 255);
}

TEST_F(SkinLoaderTest, ReleaseFreesFontsAndKeepsImages) {
  WritePng(Folder(100) + "Dialog_Close.png", 8, 4, 1, 1, 1, 255);
  UseRoot();
  InitSkin(0);
  GetAlphaBlendFunction(10);
  ReleaseSkin();
  // The array copies the pointers' values, so it has to be filled after ReleaseSkin to see that
  // they were cleared.
  CFont* fonts[] = {SkinFontTahoma13, SkinFontTahoma14, SkinFontTahoma14Italic,
                        SkinFontTahoma15, SkinFontTahoma16, SkinFontArial13,
                        SkinFontArial14,  SkinFontArial15,  SkinFontArial16};
  for (CFont* f : fonts) EXPECT_EQ(f, nullptr);
  EXPECT_NE(GetSkinImageDialogClose()->bitmap, nullptr);
  EXPECT_EQ(GetSkinImageDialogClose()->stateCount, 2);
  EXPECT_EQ(GetSkinColorDialogBk(), RGB(0x21, 0x2B, 0x32));
}

TEST_F(SkinLoaderTest, MissingRootLeavesEveryImageEmpty) {
  SetSkinRootFolder(u"/nonexistent/orvane/theme");
  InitSkin(0);
  for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) EXPECT_EQ(SkinImageAt(k)->bitmap, nullptr) << k;
  // State counts come from the loader's own table and not from the pictures, and the fonts need no
  // files, so both are there without a theme.
  EXPECT_EQ(GetSkinImageTrackAdd()->stateCount, 4);
  EXPECT_NE(SkinFontTahoma13, nullptr);
}

}  // namespace
