// RAW files along the media bin's road: a DNG made by the test is taken as an image item, probed,
// decoded by the standard decoder as its mosaic and developed (demosaic, white balance, colour,
// tone, detail) with its defaults or with a stored settings text; the picture is compared with the
// scene the file was made from.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "Dib.h"
#include "DibFactory.h"
#include "Image.h"
#include "ImageInfo.h"
#include "PlugInManager.h"
#include "TestDng.h"
#include "dng_temperature.h"
#include "media/MediaTestFiles.h"
#include "support/TestFuzzSeed.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"

#include <tiffio.h>
#include <cstdio>
#include <vector>

using namespace mediatest;

namespace {

struct Linear {
  double rgb[3];
};

class RawDevelopTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("ORVANE_REGISTRY", (Folder() + "/raw-registry.sqlite").c_str(), 1);
    s_host = MakeTestPlugInHost();
  }
  static void TearDownTestSuite() { s_host.reset(); }

  // The file as the media bin's image item decodes it, developed with `settings` (typed settings
  // XML) when given.
  static CDIBHandle Develop(const std::string& name, const TestDngSpec& spec, const std::u16string& settings = u"",
                            SIZE* probed = nullptr) {
    const std::string path = Folder() + "/" + name;
    EXPECT_TRUE(WriteTestDng(path, spec));
    CImageInfo item(Wide(path), s_host.get());
    EXPECT_TRUE(item.Probe());
    if (probed) *probed = SIZE{item.GetWidth(), item.GetHeight()};
    if (!settings.empty()) item.GetImage()->SetDevelopText(settings.c_str());
    CDIBHandle out;
    EXPECT_TRUE(DecodeImageSource(item.GetImage(), out));
    return out;
  }

  // The mean linear colour of a rectangle (pixels, y down) of a 64-bit sRGB-encoded picture.
  static Linear Mean(const CDIBHandle& dib, int left, int top, int right, int bottom) {
    Linear m{{0, 0, 0}};
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      const WORD* row = reinterpret_cast<const WORD*>(dib->GetScanLine(dib->GetHeight() - 1 - y));
      for (int x = left; x < right; ++x, ++n)
        for (int c = 0; c < 3; ++c) m.rgb[c] += TestSrgbDecode(row[x * 4 + c] / 65535.0);
    }
    for (double& v : m.rgb) v /= std::max(n, 1);
    return m;
  }
  static Linear Inner(const CDIBHandle& dib, const TestDngPatch& p, int margin = 3) {
    return Mean(dib, p.left + margin, p.top + margin, p.right - margin, p.bottom - margin);
  }
  // How far a colour is from the grey of its own luminance.
  static double Chroma(const Linear& c) {
    const double y = 0.2126 * c.rgb[0] + 0.7152 * c.rgb[1] + 0.0722 * c.rgb[2];
    const double grey[3] = {y, y, y};
    return TestDeltaE(c.rgb, grey);
  }

  static std::shared_ptr<CPlugInManager> s_host;
};

std::shared_ptr<CPlugInManager> RawDevelopTest::s_host;

[[maybe_unused]] std::u16string Text(const std::u16string& values) {
  return u"<command><parameters>" + values + u"</parameters></command>";
}

[[maybe_unused]] std::u16string IntValue(const char* key, long value) {
  std::string s = "<int id=\"" + std::string(key) + "\">" + std::to_string(value) + "</int>";
  return std::u16string(s.begin(), s.end());
}

[[maybe_unused]] std::u16string FloatValue(const char* key, double value) {
  std::string s = "<float id=\"" + std::string(key) + "\">" + std::to_string(value) + "</float>";
  return std::u16string(s.begin(), s.end());
}

TestDngSpec PatchSpec(int width, int height, bool xtrans) {
  TestDngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.xtrans = xtrans;
  spec.scene = TestDngPatchScene(width, height);
  return spec;
}

TEST_F(RawDevelopTest, MosaicsDevelopToTheSceneWithTheirDefaults) {
  struct Case {
    const char* name;
    bool xtrans;
    int height;  // an X-Trans height of 6 k + 5 keeps the layout of the stored rows
  };
  for (const Case& c : {Case{"bayer.dng", false, 64}, Case{"xtrans.dng", true, 65}}) {
    SCOPED_TRACE(c.name);
    const TestDngSpec spec = PatchSpec(96, c.height, c.xtrans);
    SIZE probed{};
    CDIBHandle out = Develop(c.name, spec, u"", &probed);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetFormat(), DIB_FORMAT_RGBA64);
    EXPECT_EQ(out->GetWidth(), 96);
    EXPECT_EQ(out->GetHeight(), c.height);
    EXPECT_EQ(probed.cx, 96);
    EXPECT_EQ(probed.cy, c.height);
    for (const TestDngPatch& p : TestDngPatches(spec.width, spec.height)) {
      const Linear got = Inner(out, p);
      double want[3];
      for (int k = 0; k < 3; ++k) want[k] = p.rgb[k] * spec.exposure;
      EXPECT_LT(TestDeltaE(got.rgb, want), 3.0) << p.left << "," << p.top << " got " << got.rgb[0] << " "
                                                << got.rgb[1] << " " << got.rgb[2];
      if (p.grey) {
        EXPECT_LT(Chroma(got), 2.0) << p.left << "," << p.top;
      }
    }
  }
}


TEST_F(RawDevelopTest, SettingsTextsExposeAndBalanceTheRaw) {
  const TestDngSpec spec = PatchSpec(96, 64, false);
  const std::vector<TestDngPatch> patches = TestDngPatches(96, 64);
  CDIBHandle plain = Develop("plain.dng", spec);
  CDIBHandle brighter = Develop("brighter.dng", spec, Text(IntValue("Exposure.Active", 1) + FloatValue("Exposure.Exposure", 1.0)));
  ASSERT_FALSE(plain.IsNull());
  ASSERT_FALSE(brighter.IsNull());
  // +1 EV doubles the linear values (the white patch reaches 0.72 of full scale).
  for (const TestDngPatch& p : patches) {
    if (!p.grey) continue;
    const Linear a = Inner(plain, p), b = Inner(brighter, p);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.rgb[k] / a.rgb[k], 2.0, 0.1) << p.left << "," << p.top << " channel " << k;
  }

  // White balance set to the scene's own light by temperature and tint, with exposure and
  // contrast: the greys stay neutral and the white patch below clipping.
  const dng_temperature d65(D65_xy_coord());
  const std::u16string settings = Text(IntValue("WhiteBalance.Active", 1) + IntValue("WhiteBalance.AsShot", 0) +
                                       IntValue("WhiteBalance.Temperature", std::lround(d65.Temperature())) +
                                       IntValue("WhiteBalance.Tint", std::lround(d65.Tint())) +
                                       IntValue("Exposure.Active", 1) + FloatValue("Exposure.Exposure", 0.5) +
                                       IntValue("Exposure.Contrast", 20));
  CDIBHandle balanced = Develop("balanced.dng", spec, settings);
  ASSERT_FALSE(balanced.IsNull());
  double previous = 0.0;
  for (size_t i = 8; i < patches.size(); ++i) {  // the grey steps, darkest first
    const Linear c = Inner(balanced, patches[i]);
    const TestDngPatch& p = patches[i];
    EXPECT_LT(Chroma(c), 2.0) << p.left;
    EXPECT_GT(c.rgb[1], previous) << p.left;
    previous = c.rgb[1];
    for (double v : c.rgb) EXPECT_LT(v, 0.95) << "the white patch is not clipped";
  }
}

TEST_F(RawDevelopTest, TheCameraOrientationTurnsThePicture) {
  TestDngSpec spec = PatchSpec(96, 64, false);
  spec.orientation = 6;  // turned a quarter clockwise
  SIZE probed{};
  CDIBHandle out = Develop("turned.dng", spec, u"", &probed);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(probed.cx, 64);
  EXPECT_EQ(probed.cy, 96);
  ASSERT_EQ(out->GetWidth(), 64);
  ASSERT_EQ(out->GetHeight(), 96);
  // The scene's first (red) patch, top left, is now at the top right.
  const TestDngPatch red = TestDngPatches(96, 64)[0];
  const Linear c = Mean(out, 64 - red.bottom + 3, red.left + 3, 64 - red.top - 3, red.right - 3);
  double want[3];
  for (int k = 0; k < 3; ++k) want[k] = red.rgb[k] * spec.exposure;
  EXPECT_LT(TestDeltaE(c.rgb, want), 3.0);
}

// The grey steps along the lower half, read down the columns next to each step: averaged over
// the rows the columns rise from step to step, and along the edge even and odd rows agree (a
// zipper from the demosaic alternates from row to row). Pixels closer than `frame` to the
// picture's sides are left out: the X-Trans route fills its outer 16 rows and columns with 5 x 5
// averages per colour, whose share of each side of an edge follows the layout from row to row.
void ExpectEdgesWithoutZipper(const CDIBHandle& out, const std::vector<TestDngPatch>& patches, double bound,
                              int frame) {
  const int W = out->GetWidth(), H = out->GetHeight();
  for (size_t i = 9; i < patches.size(); ++i) {
    const TestDngPatch& p = patches[i];
    double previous = -1.0;
    for (int x = std::max(p.left - 3, frame); x <= std::min(p.left + 2, W - 1 - frame); ++x) {
      for (int c = 0; c < 3; ++c) {
        double sums[2] = {0.0, 0.0};
        int counts[2] = {0, 0};
        for (int y = std::max(p.top + 2, frame); y < std::min(p.bottom - 2, H - frame); ++y) {
          const WORD* row = reinterpret_cast<const WORD*>(out->GetScanLine(out->GetHeight() - 1 - y));
          sums[y % 2] += row[x * 4 + c] / 65535.0;
          ++counts[y % 2];
        }
        const double even = sums[0] / counts[0], odd = sums[1] / counts[1];
        EXPECT_LT(std::fabs(even - odd), bound) << "step " << i << " column " << x << " channel " << c;
        if (c == 1) {
          EXPECT_GT((even + odd) / 2.0, previous - bound / 2.0) << "step " << i << " column " << x;
          previous = (even + odd) / 2.0;
        }
      }
    }
  }
}

TEST_F(RawDevelopTest, NoisyMosaicsDevelopAndDenoiseToTheScene) {
  for (bool xtrans : {false, true}) {
    SCOPED_TRACE(xtrans ? "X-Trans" : "Bayer");
    TestDngSpec spec = PatchSpec(96, xtrans ? 65 : 64, xtrans);
    spec.noise = 60.0;
    spec.seed = xtrans ? 7 : 3;
    // Sharpening off, so that edges show what the demosaic and the denoise made of them.
    const std::u16string denoise = Text(IntValue("NoiseReduction.Active", 1) + FloatValue("NoiseReduction.Luma", 0.6) +
                                        FloatValue("NoiseReduction.Color", 0.6) + IntValue("Sharpening.Active", 0));
    CDIBHandle noisy = Develop(xtrans ? "noisy-x.dng" : "noisy-b.dng", spec);
    CDIBHandle clean = Develop(xtrans ? "clean-x.dng" : "clean-b.dng", spec, denoise);
    ASSERT_FALSE(noisy.IsNull());
    ASSERT_FALSE(clean.IsNull());
    const std::vector<TestDngPatch> patches = TestDngPatches(spec.width, spec.height);
    double noiseBefore = 0.0, noiseAfter = 0.0;
    for (const TestDngPatch& p : patches) {
      const Linear got = Inner(clean, p);
      double want[3];
      for (int k = 0; k < 3; ++k) want[k] = p.rgb[k] * spec.exposure;
      EXPECT_LT(TestDeltaE(got.rgb, want), 3.0) << p.left << "," << p.top;
      // The spread of the green channel inside the patch, before and after the denoise.
      auto spread = [&](const CDIBHandle& dib) {
        const Linear m = Inner(dib, p);
        double sum = 0.0;
        int n = 0;
        for (int y = p.top + 3; y < p.bottom - 3; ++y) {
          const WORD* row = reinterpret_cast<const WORD*>(dib->GetScanLine(dib->GetHeight() - 1 - y));
          for (int x = p.left + 3; x < p.right - 3; ++x, ++n) {
            const double d = TestSrgbDecode(row[x * 4 + 1] / 65535.0) - m.rgb[1];
            sum += d * d;
          }
        }
        return std::sqrt(sum / std::max(n, 1));
      };
      noiseBefore += spread(noisy);
      noiseAfter += spread(clean);
    }
    EXPECT_LT(noiseAfter, noiseBefore * 0.6);
    ExpectEdgesWithoutZipper(clean, patches, 0.01, xtrans ? 16 : 0);
  }
}

TEST_F(RawDevelopTest, TheLensWarpAndVignettingOfTheFileAreCorrected) {
  TestDngSpec spec;
  spec.width = 144;
  spec.height = 96;
  spec.exposure = 0.6;
  const double spacing = 16.0;
  spec.scene = TestDngGridScene(spacing);
  spec.supersample = 4;
  spec.warp = true;
  spec.warpParams.fPlanes = 1;
  spec.warpParams.fRadParams[0][0] = 1.0;
  spec.warpParams.fRadParams[0][1] = -0.06;  // barrel: the corrected frame reads further in
  spec.warpParams.fCenter.h = 0.55;
  spec.warpParams.fCenter.v = 0.45;
  spec.vignette = true;
  spec.vignetteParams.fParams[0] = 0.6;  // corners a third darker
  CDIBHandle out = Develop("lens.dng", spec, Text(IntValue("Sharpening.Active", 0)));
  ASSERT_FALSE(out.IsNull());
  auto darkness = [&](int x, int y) {
    const WORD* row = reinterpret_cast<const WORD*>(out->GetScanLine(out->GetHeight() - 1 - y));
    return std::max(0.0, 0.5 * spec.exposure - TestSrgbDecode(row[x * 4 + 1] / 65535.0));
  };
  // Every vertical line, row by row, centred where the scene has it (k x spacing + 0.5).
  for (int k = 1; k * spacing < spec.width - 8; ++k) {
    const double want = k * spacing + 0.5;
    for (int y = 6; y < spec.height - 6; ++y) {
      if (std::fmod(y + 0.5, spacing) < 4.0 || std::fmod(y + 0.5, spacing) > spacing - 2.0) continue;
      double sum = 0.0, weighted = 0.0;
      for (int x = int(want) - 4; x <= int(want) + 4; ++x) {
        sum += darkness(x, y);
        weighted += darkness(x, y) * x;
      }
      ASSERT_GT(sum, 0.0);
      EXPECT_NEAR(weighted / sum, want, 0.5) << "line " << k << " row " << y;
    }
  }
  // The background of the corners as bright as that of the centre, within 2 %.
  auto background = [&](int x0, int y0) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y0 + 12; ++y)
      for (int x = x0; x < x0 + 12; ++x) {
        const double fx = std::fmod(x + 0.5, spacing), fy = std::fmod(y + 0.5, spacing);
        if (fx < 4.0 || fy < 4.0 || fx > spacing - 2.0 || fy > spacing - 2.0) continue;
        const WORD* row = reinterpret_cast<const WORD*>(out->GetScanLine(out->GetHeight() - 1 - y));
        sum += TestSrgbDecode(row[x * 4 + 1] / 65535.0);
        ++n;
      }
    return sum / std::max(n, 1);
  };
  const double centre = background(64, 40);
  for (auto corner : {std::pair{2, 2}, std::pair{130, 2}, std::pair{2, 82}, std::pair{130, 82}})
    EXPECT_NEAR(background(corner.first, corner.second) / centre, 1.0, 0.02) << corner.first << "," << corner.second;
}


// The same DNG through LibRaw's own converter ("dcraw_emu -w -T": camera white balance, an 8-bit
// TIFF in sRGB primaries on the converter's Rec. 709 curve, brightened to put its brightest
// percent at white): with the curve undone and the brightening matched by one gain, the two
// pictures agree to a mean colour difference below 5.
TEST_F(RawDevelopTest, TheDevelopAgreesWithLibRawsConverter) {
  if (std::system("command -v dcraw_emu > /dev/null 2>&1") != 0) GTEST_SKIP() << "dcraw_emu is not installed";
  const TestDngSpec spec = PatchSpec(96, 64, false);
  const std::string path = Folder() + "/compare.dng";
  CDIBHandle ours = Develop("compare.dng", spec);
  ASSERT_FALSE(ours.IsNull());
  ASSERT_EQ(std::system(("dcraw_emu -w -T '" + path + "' > /dev/null 2>&1").c_str()), 0);
  TIFF* tiff = TIFFOpen((path + ".tiff").c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  std::vector<uint32_t> pixels(size_t(w) * h);
  ASSERT_TRUE(TIFFReadRGBAImageOriented(tiff, w, h, pixels.data(), ORIENTATION_TOPLEFT, 0));
  TIFFClose(tiff);
  ASSERT_EQ(int(w), ours->GetWidth());
  ASSERT_EQ(int(h), ours->GetHeight());
  auto rec709 = [](uint32_t v) {
    const double e = v / 255.0;
    return e < 0.081 ? e / 4.5 : std::pow((e + 0.099) / 1.099, 1.0 / 0.45);
  };
  std::vector<std::array<double, 3>> mine, theirs;
  double sumMine = 0.0, sumTheirs = 0.0;
  for (int y = 2; y < int(h) - 2; ++y) {
    const WORD* row = reinterpret_cast<const WORD*>(ours->GetScanLine(ours->GetHeight() - 1 - y));
    for (int x = 2; x < int(w) - 2; ++x) {
      const uint32_t p = pixels[size_t(y) * w + x];
      theirs.push_back({rec709(TIFFGetR(p)), rec709(TIFFGetG(p)), rec709(TIFFGetB(p))});
      mine.push_back({TestSrgbDecode(row[x * 4] / 65535.0), TestSrgbDecode(row[x * 4 + 1] / 65535.0),
                      TestSrgbDecode(row[x * 4 + 2] / 65535.0)});
      sumMine += mine.back()[1];
      sumTheirs += theirs.back()[1];
    }
  }
  const double gain = sumTheirs / sumMine;
  double total = 0.0;
  for (size_t i = 0; i < mine.size(); ++i) {
    double a[3], b[3];
    for (int c = 0; c < 3; ++c) {
      a[c] = mine[i][size_t(c)] * gain;
      b[c] = theirs[i][size_t(c)];
    }
    total += TestDeltaE(a, b);
  }
  EXPECT_LT(total / double(mine.size()), 5.0) << "gain " << gain;
}

}  // namespace

// With the keep-RAW-information flag the image holds what the decoder reported with the mosaic;
// without it nothing is kept, and mode 5 brings the camera's texts and values in either way.
TEST_F(RawDevelopTest, TheImageKeepsTheRawInformationWhenAsked) {
  TestDngSpec spec = PatchSpec(96, 64, false);
  spec.orientation = 6;
  const std::string path = Folder() + "/keep.dng";
  ASSERT_TRUE(WriteTestDng(path, spec));
  const struct {
    int keep, mode;
    bool rows;  // decoded band by band
  } cases[] = {{1, 0, false}, {0, 0, false}, {0, 5, false}, {1, 5, false}, {1, 0, true}, {0, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keep " << c.keep << " mode " << c.mode << (c.rows ? " by rows" : ""));
    Image image(Wide(path).GetString(), s_host.get());
    ImageDecodeParams params;
    params.bitCount = 64;
    params.nativeOutput = 1;
    params.keepRawInfo = c.keep;
    params.mode = c.mode;
    if (c.rows) {
      ASSERT_EQ(image.BeginDecode(params), 1);
      while (image.GetDecodeProgress() < 10000 && image.DecodeStep(16)) {
      }
      image.EndDecode(false);
    } else {
      ASSERT_TRUE(image.DecodePage(params));
    }
    const ImageRawInfo& raw = image.GetRawInfo();
    EXPECT_EQ(raw.kept, c.keep != 0);
    const std::u16string model(raw.input.CameraModel);
    EXPECT_EQ(model.find(u"Test Camera") != std::u16string::npos, c.keep || c.mode == 5) << std::string(model.begin(), model.end());
    if (!c.keep) {
      EXPECT_TRUE(raw.developText.empty());
      EXPECT_EQ(raw.input.MosaicPattern, 0);
      continue;
    }
    // The page is the mosaic itself, not developed (turned), with its description beside it.
    CDIBHandle mosaic = image.GetPageDIB();
    ASSERT_FALSE(mosaic.IsNull());
    EXPECT_EQ(mosaic->GetWidth(), 96);
    EXPECT_EQ(mosaic->GetHeight(), 64);
    EXPECT_TRUE(raw.flags & RAWINFO_RENDER_VALUES);
    EXPECT_NE(raw.input.MosaicPattern, 0);
    EXPECT_GT(raw.input.WhiteLevel, 0);
    EXPECT_EQ(raw.input.Orientation, 90);
    EXPECT_FALSE(raw.developText.empty());
    EXPECT_TRUE(std::any_of(std::begin(raw.developValues), std::end(raw.developValues), [](float v) { return v != 1.0f; }))
        << "the as-shot multipliers";
  }
}

namespace {

// The file, as a seed of the plug-in host's fuzz target (read as a TIFF, whose first byte is 2).
void SeedPlugInHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WriteFuzzSeed("plugin_host", std::filesystem::path(path).filename().string(), bytes.data(), bytes.size(), {2});
}

}  // namespace

TEST_F(RawDevelopTest, ExposureValuesAndVignetteGainsBeyondTheirRangesAreHeld) {
  // The camera values as the file declares them, in the units of the raw description: none has
  // a value beyond 32 bits, so those read as unknown (0); exposures longer than 2000 s are held.
  const double huge = 1e300;
  const struct {
    const char* name;
    double exposureTime, fNumber, focalLength;
    int32_t shutter, aperture, focal;
  } cases[] = {
      {"ordinary", 0.25, 5.5, 50.0, 250000, 550, 500},
      {"huge", huge, huge, huge, 2000000000, 0, 0},
      {"negative", -huge, -huge, -huge, 0, 0, 0},
  };
  // The file written (and kept as a fuzz seed), decoded as its mosaic with the raw description.
  auto decode = [this](const std::string& name, const TestDngSpec& spec) {
    const std::string path = Folder() + "/" + name + ".dng";
    std::unique_ptr<Image> image;
    if (!WriteTestDng(path, spec)) return image;
    SeedPlugInHost(path);
    image = std::make_unique<Image>(Wide(path).GetString(), s_host.get());
    ImageDecodeParams params;
    params.bitCount = 64;
    params.nativeOutput = 1;
    params.keepRawInfo = 1;
    if (!image->DecodePage(params)) image.reset();
    return image;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDngSpec spec = PatchSpec(32, 24, false);
    spec.exposureTime = c.exposureTime;
    spec.fNumber = c.fNumber;
    spec.focalLength = c.focalLength;
    const std::unique_ptr<Image> image = decode(std::string("values-") + c.name, spec);
    ASSERT_NE(image, nullptr);
    const ImageRawInfo& raw = image->GetRawInfo();
    EXPECT_EQ(raw.input.ShutterMicroseconds, c.shutter);
    EXPECT_EQ(raw.input.ApertureHundredths, c.aperture);
    EXPECT_EQ(raw.input.FocalLengthTenths, c.focal);
  }

  // A vignette gain that turns negative towards the corners darkens them to 0: each photosite
  // keeps its one sample in its own colour's channel.
  TestDngSpec spec = PatchSpec(32, 24, false);
  spec.vignette = true;
  spec.vignetteParams.fParams[0] = -8.0;
  spec.noise = 40;
  const std::unique_ptr<Image> image = decode("negative-gain", spec);
  ASSERT_NE(image, nullptr);
  CDIBHandle mosaic = image->GetPageDIB();
  ASSERT_FALSE(mosaic.IsNull());
  int lit = 0;
  for (int y = 0; y < mosaic->GetHeight(); ++y)
    for (int x = 0; x < mosaic->GetWidth(); ++x) {
      const WORD* px = reinterpret_cast<const WORD*>(mosaic->GetScanLine(y)) + 4 * x;
      ASSERT_LE(std::count_if(px, px + 4, [](WORD v) { return v != 0; }), 1) << x << "," << y;
      lit += px[0] || px[1] || px[2];
    }
  EXPECT_GT(lit, 0);
  const WORD* corner = reinterpret_cast<const WORD*>(mosaic->GetScanLine(0));
  EXPECT_EQ(corner[0] | corner[1] | corner[2] | corner[3], 0);
}
