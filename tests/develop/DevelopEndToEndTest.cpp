// From an image file to its develop parameters along the image loader's road: the plug-in host
// opens and decodes the file, says whether a RAW plug-in did, and the parameters are built as the
// develop step builds them (RAW defaults for RAW files, then the image's stored develop text).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "DevelopGeometryQueries.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "Image.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"
#include "RAWDevelopSource.h"
#include "develop/DevelopTestSupport.h"
#include "support/TestJpeg.h"
#include "support/TestBuild.h"

namespace {

class DevelopEndToEndTest : public DevelopTest {
 protected:
  void SetUp() override {
    DevelopTest::SetUp();
    m_quarantine.Create();
    m_manager.SetQuarantine(&m_quarantine);
    m_manager.Init(PlugInHostInfo(), 0);
    m_manager.SetNoPrompt();
    // The test plug-ins of this set include one that names itself a RAW plug-in.
    m_manager.AddFolder(PlugInWiden((TestProgramDir() + "/testplugins/order").c_str(), CP_UTF8).c_str());
    m_manager.ScanFolder(0x0C);
    m_manager.LoadPlugInByName(u"QDE_QelStd.qpl");
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = m_registry.Folder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  // The parameters the develop step starts from for a decoded image.
  static CDevelopParams ParamsFor(Image& image) {
    CDevelopParams params(image.IsRawPlugIn() ? 1 : 0);
    if (!image.GetDevelopText().empty())
      ReadDevelopSettings(CString(image.GetDevelopText().c_str()), params);
    return params;
  }

  PlugInQuarantine m_quarantine;
  CPlugInManager m_manager;
};

// Every group and list of both sets, compared one by one so that a difference names its group.
void ExpectSameGroups(const CDevelopParams& actual, const CDevelopParams& expected) {
  EXPECT_EQ(actual.Platform, expected.Platform);
#define SAME_GROUP(name) EXPECT_TRUE(actual.name->IsEqual(*expected.name)) << #name;
  SAME_GROUP(Exposure) SAME_GROUP(WhiteBalance) SAME_GROUP(AdvancedHSL) SAME_GROUP(AdvancedBlackAndWhite)
  SAME_GROUP(ColorProfile) SAME_GROUP(ToneCurves) SAME_GROUP(BrightnessContrastCurves) SAME_GROUP(Lighting)
  SAME_GROUP(Sharpening) SAME_GROUP(NoiseReduction) SAME_GROUP(SkinTune) SAME_GROUP(ChromaticAberration)
  SAME_GROUP(LensDistortion) SAME_GROUP(Rotation) SAME_GROUP(Perspective) SAME_GROUP(Vignette)
  SAME_GROUP(PostCropVignette) SAME_GROUP(SoftFocus) SAME_GROUP(Style) SAME_GROUP(Crop) SAME_GROUP(RedEye)
  SAME_GROUP(CloneHeal) SAME_GROUP(SplitTone)
#undef SAME_GROUP
#define SAME_LIST(name) EXPECT_TRUE(actual.name.IsEqual(expected.name)) << #name;
  SAME_LIST(TuningBrushes) SAME_LIST(TuningGradients) SAME_LIST(TuningRadialGradients) SAME_LIST(DetailBrushes)
  SAME_LIST(DetailGradients) SAME_LIST(DetailRadialGradients)
#undef SAME_LIST
  EXPECT_TRUE(actual.IsEqual(expected));
}

TEST_F(DevelopEndToEndTest, JpegWithItsStoredDevelopText) {
  // RAW defaults are stored too; a photo that is not RAW must not take them.
  StoreRawDefaults(u"Generic", Settings({Float("Exposure.Exposure", "2"), Int("Vignette.Strength", 50)}));
  Image image(Widen(Write("photo.jpg", TestJpegBytes(16, 8))).c_str(), &m_manager);
  image.SetDevelopText(Settings({
                                    Float("Exposure.Exposure", "0.5"),
                                    Int("Exposure.Contrast", 15),
                                    Int("Exposure.Saturation", 10),
                                    Float("Rotation.StraightenAngle", "3"),
                                    Int("Rotation.Active", 1),
                                    Float("Crop.Left", "0.1"),
                                    Float("Crop.Right", "0.9"),
                                    Int("Crop.Active", 1),
                                    Int("Sharpening.Active", 1),
                                    Int("Sharpening.Amount", 40),
                                    Int("RedEye.Active", 1),
                                    Int("RedEye.EyeCount", 1),
                                    Array("float-array", "RedEye.EyePositionsX", {"0.25"}),
                                    Array("float-array", "RedEye.EyePositionsY", {"0.5"}),
                                    Array("float-array", "RedEye.EyeSizes", {"0.05"}),
                                    Array("float-array", "RedEye.EyeDarkeningAmounts", {"0.7"}),
                                    Int("CloneHeal.Active", 1),
                                    Int("CloneHealBrushes.NumStrokes", 1),
                                    String("CloneHealBrushes.[0]", "1, 0.4,0.4, 0.02, 0.5, 11, 0.3,0.3, 0.4,0.4, 0"),
                                })
                            .c_str());
  // The decode develops the photo with its text: straightened and cropped.
  ImageDecodeParams decode;
  ASSERT_TRUE(image.DecodePage(decode));
  ASSERT_FALSE(image.GetPageDIB().IsNull());
  ASSERT_FALSE(image.IsRawPlugIn());
  const SIZE developed = GetDevelopOutputSize(SIZE{16, 8}, 0, ParamsFor(image), RAWDevelopSource());
  EXPECT_EQ(image.GetPageDIB()->GetWidth(), developed.cx);
  EXPECT_EQ(image.GetPageDIB()->GetHeight(), developed.cy);
  EXPECT_LT(developed.cx, 16);

  CDevelopParams expected(0);
  expected.Exposure->Exposure = 0.5;
  expected.Exposure->Contrast = 15;
  expected.Exposure->Saturation = 10;
  expected.Rotation->StraightenAngle = 3.0;
  expected.Rotation->Active = 1;
  expected.Crop->Left = 0.1;
  expected.Crop->Right = 0.9;
  expected.Crop->Active = 1;
  expected.Crop->ProportionOrientation = -1;  // a crop without its orientation
  expected.Sharpening->Active = 1;
  expected.Sharpening->Amount = 40;
  expected.RedEye->Active = 1;
  expected.RedEye->EyePositions = {{0.25, 0.5}};
  expected.RedEye->EyeSizes = {0.05};
  expected.RedEye->EyeDarkeningAmounts = {0.7};
  expected.CloneHeal->Active = 1;
  expected.CloneHeal->Strokes = {u"1, 0.4,0.4, 0.02, 0.5, 11, 0.3,0.3, 0.4,0.4, 0"};
  expected.Lighting->HasCurves = 0;  // no stored curves
  ExpectSameGroups(ParamsFor(image), expected);
}

TEST_F(DevelopEndToEndTest, RawFileTakesTheCameraDefaults) {
  StoreRawDefaults(u"Generic", Settings({
                                   Float("Exposure.Exposure", "0.3"),
                                   Int("WhiteBalance.Active", 1),
                                   Int("WhiteBalance.AsShot", 0),
                                   Int("WhiteBalance.Temperature", 5200),
                                   Float("NoiseReduction.Luma", "0.25"),
                                   Float("NoiseReduction.LumaStrength", "0.8"),
                                   Int("NoiseReduction.Active", 1),
                                   Int("LensDistortion.bActive", 1),
                                   Int("LensDistortion.bIsAutoCorrectionEnabled", 1),
                                   String("LensDistortion.AutoLensCorrectionParams.m_strLensModel", "50mm f/1.8"),
                                   Int("TuningBrushes.Active", 1),
                                   Int("TuningBrushes.[0].Enabled", 1),
                                   Float("TuningBrushes.[0].Exposure", "0.4"),
                               }));
  // The test RAW plug-in decodes files that start with "TSTD".
  Image image(Widen(Write("shot.cr2", std::string("TSTD") + std::string(60, '\0'))).c_str(), &m_manager);
  ImageDecodeParams decode;
  ASSERT_TRUE(image.DecodePage(decode));
  ASSERT_TRUE(image.IsRawPlugIn());

  CDevelopParams expected(0);
  expected.Sharpening->Reset(1);  // the RAW reset
  expected.Exposure->Exposure = 0.3;
  expected.WhiteBalance->Active = 1;
  expected.WhiteBalance->AsShot = 0;
  expected.WhiteBalance->Temperature = 5200;
  expected.NoiseReduction->Luma = 0.25;
  expected.NoiseReduction->LumaStrength = 0.8;
  expected.NoiseReduction->Active = 1;
  expected.LensDistortion->bActive = 1;
  expected.LensDistortion->bIsAutoCorrectionEnabled = 1;
  expected.LensDistortion->AutoLensCorrectionParams->m_strLensModel = u"50mm f/1.8";
  expected.TuningBrushes.Active = 1;
  expected.TuningBrushes.Entries[0].Enabled = 1;
  expected.TuningBrushes.Entries[0].Exposure = 0.4;
  const CDevelopParams params = ParamsFor(image);
  ExpectSameGroups(params, expected);
  // Only the groups the stored text holds came over: the stored text's other defaults did not.
  EXPECT_EQ(params.Lighting->HasCurves, 1);
  EXPECT_EQ(params.Style->GradientMapColorDark, 0xFF0000);
}

}  // namespace
