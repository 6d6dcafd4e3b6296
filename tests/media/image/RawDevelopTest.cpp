// RAW files along the media bin's road: a DNG made by the test is taken as an image item, probed,
// decoded by the standard decoder as its mosaic and developed (demosaic, white balance, colour,
// tone, detail) with its defaults or with a stored settings text; the picture is compared with the
// scene the file was made from.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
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
#include "support/TestPlugInHost.h"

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

}  // namespace
