// A photo-like picture (800 x 600; the benchmark runs 24 megapixels) through local contrast, a masked variable blur, red-eye
// removal and a heal stroke, written to a PNG file and checked at known pixels.
#include <png.h>

#include <cmath>
#include <cstdio>

#include "DevelopRedEye.h"
#include "EffectsTestBase.h"
#include "LocalContrastEnhancement.h"
#include "RepairBrush.h"
#include "VariableBlur.h"

namespace {

bool WritePng(const CDIBHandle& image, const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  const int w = image->GetWidth(), h = image->GetHeight();
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);  // rows are B, G, R
  for (int y = 0; y < h; ++y) png_write_row(png, image->GetScanLine(h - 1 - y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(file);
  return true;
}

}  // namespace

class EffectsEndToEndTest : public EffectsTest {
 protected:
  static BYTE* Top(const CDIBHandle& h, int x, int y) { return Pixel(h, x, h->GetHeight() - 1 - y); }
};

TEST_F(EffectsEndToEndTest, PhotoThroughLocalContrastBlurRedEyeAndHealToPng) {
  constexpr int W = 800, H = 600;
  CDIBHandle photo = Make(W, H, 24);
  ASSERT_FALSE(photo.IsNull());
  // Sky-like gradient with fine grain, a red eye at (200, 150) and a bright speck at (600, 450).
  for (int y = 0; y < H; ++y) {
    BYTE* row = Top(photo, 0, y);
    uint32_t v = uint32_t(y) * 2654435761u;
    for (int x = 0; x < W; ++x) {
      v = v * 1664525u + 1013904223u;
      const int grain = int(v >> 29);
      row[3 * x] = BYTE(60 + x / 8 + grain);
      row[3 * x + 1] = BYTE(70 + y / 6 + grain);
      row[3 * x + 2] = BYTE(80 + grain);
      const int ex = x - 200, ey = y - 150, sx = x - 600, sy = y - 450;
      if (ex * ex + ey * ey <= 400) row[3 * x] = 20, row[3 * x + 1] = 20, row[3 * x + 2] = 230;
      if (sx * sx + sy * sy <= 36) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
    }
  }
  // Local contrast: lift the dark levels.
  CLocalContrastEnhancement lce;
  LocalContrastParams lp;
  lp.WhiteRadius = 150;
  lp.BlackRadius = 60;
  for (int k = 0; k < 256; ++k) lp.WhiteGains[k] = 1.0 + (255 - k) / 1000.0;
  CDIBHandle toned = Apply(lce, photo, lp);
  ASSERT_FALSE(toned.IsNull());
  EXPECT_GT(Top(toned, 400, 30)[1], Top(photo, 400, 30)[1]);
  // Variable blur through a mask over the right half of the top quarter.
  CDIBHandle mask = Make(W, H, 8);
  for (int y = 0; y < H; ++y) std::memset(Top(mask, 0, y), 0, W), std::memset(Top(mask, 400, y), y < 150 ? 255 : 0, 400);
  CVariableBlur blur;
  CVariableBlurParams bp;
  bp.mask = mask;
  bp.strength = 20.0f;
  CDIBHandle blurred = Apply(blur, toned, bp);
  ASSERT_FALSE(blurred.IsNull());
  EXPECT_EQ(0, std::memcmp(Top(blurred, 100, 300), Top(toned, 100, 300), 300));  // outside the mask
  auto grain = [](const CDIBHandle& h, int x0, int y0) {
    int sum = 0;
    for (int x = x0; x < x0 + 50; ++x) sum += std::abs(Top(h, x + 1, y0)[2] - Top(h, x, y0)[2]);
    return sum;
  };
  EXPECT_LT(grain(blurred, 550, 75), grain(toned, 550, 75) / 3);
  // Red eye, then the heal of the speck from the area 60 pixels to its left.
  CDevelopRedEye redEye;
  redEye.SetContext(RECT{0, 0, W, H}, SIZE{W, H}, SIZE{W, H}, nullptr, nullptr);
  CRedEyeParams rp;
  rp.Eyes = {{200.0 / W, 150.0 / H}};
  rp.Sizes = {24.0 / std::sqrt(double(W) * W + double(H) * H)};
  rp.Amounts = {1.0};
  rp.InPlace = 1;
  ASSERT_FALSE(Apply(redEye, blurred, rp).IsNull());
  CDIBHandle strokeMask = Make(W, H, 8);
  for (int y = 0; y < H; ++y) std::memset(Top(strokeMask, 0, y), 0, W);
  for (int y = 440; y <= 460; ++y)
    for (int x = 590; x <= 610; ++x)
      if ((x - 600) * (x - 600) + (y - 450) * (y - 450) <= 81) Top(strokeMask, x, y)[0] = 255;
  CRepairBrush heal;
  CRepairBrushParams hp;
  hp.strokeMask = strokeMask;
  hp.diameterPixels = 20;
  hp.featherPixels = 2;
  hp.targetRect = RECT{580, 430, 620, 470};
  hp.sourceOffset = {-60, 0};
  hp.strokePixels = {{600, 450}};
  hp.InPlace = 1;
  ASSERT_FALSE(Apply(heal, blurred, hp).IsNull());

  const std::string path = m_registry.File("developed.png");
  ASSERT_TRUE(WritePng(blurred, path));
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
  ASSERT_EQ(image.width, png_uint_32(W));
  ASSERT_EQ(image.height, png_uint_32(H));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
  auto rgb = [&](int x, int y) { return pixels.data() + (size_t(y) * W + x) * 3; };
  // The eye's centre is grey and dark, the speck is gone, and the file holds the picture's pixels.
  const png_byte* eye = rgb(200, 150);
  EXPECT_LE(std::abs(eye[0] - eye[1]), 6);
  EXPECT_LT(eye[0], 80);
  const png_byte* speck = rgb(600, 450);
  EXPECT_LT(speck[0], 200);
  EXPECT_NEAR(speck[1], rgb(540, 450)[1], 30);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{W - 1, H - 1}, std::pair{550, 75}}) {
    const BYTE* px = Top(blurred, x, y);
    EXPECT_EQ(rgb(x, y)[0], px[2]);
    EXPECT_EQ(rgb(x, y)[2], px[0]);
  }
}
