// CImage::Load for every file kind it reads: the same picture written as PNG (in several colour
// types), JPEG and BMP loads with the bits per pixel, alpha flag, row order and pixels callers rely on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Utf.h"
#include "atlimage.h"

#include <png.h>
#define XMD_H
#include <jpeglib.h>
#include <memory>

#include "support/TestJpeg.h"
#include "support/TestTempFolder.h"

namespace {

// An odd width makes row padding matter: a 24-bit row has 15 bytes of pixels and takes 16, an
// 8-bit row has 5 and takes 8.
const int kWidth = 5, kHeight = 3;

// The picture: every pixel differs, and the columns run through alpha 0, 128 and 255.
BYTE Red(int x, int) { return (BYTE)(10 + 40 * x); }
BYTE Green(int, int y) { return (BYTE)(20 + 60 * y); }
BYTE Blue(int x, int y) { return (BYTE)(200 - 30 * x + y); }
// Column 0 is fully transparent yet has a colour, so a loader that premultiplied or cleared such
// pixels would fail the comparison.
BYTE Alpha(int x, int) { return x == 0 ? 0 : x == 1 ? 128 : 255; }
// The largest value is 30 * 4 + 40 * 2 = 200, and no two pixels share one: equal greys would need
// a step of 4 columns against 3 rows, more than the picture has.
BYTE Grey(int x, int y) { return (BYTE)(30 * x + 40 * y); }

// The palette pictures use one entry per column.
const BYTE kPalette[kWidth][4] = {{250, 0, 0, 0}, {0, 250, 0, 64}, {0, 0, 250, 255}, {90, 90, 90, 255}, {1, 2, 3, 255}};

using Bgra = std::vector<BYTE>;  // 4 bytes a pixel, top row first

// Writes through libpng's simplified API, where format says how pixels is laid out. The colormap
// and entries count only for the colormap formats, and an empty result means success.
std::string WritePng(const std::string& path, png_uint_32 format, const void* pixels, const void* colormap = nullptr,
                     int entries = 0) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = kWidth;
  png.height = kHeight;
  png.format = format;
  png.colormap_entries = (png_uint_32)entries;
  // The first 0 keeps 16-bit input at 16 bits instead of reducing it to 8; the second is the row
  // stride and means tightly packed rows.
  if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, 0, colormap)) return "cannot write " + path;
  return {};
}

// Today's reading rule for PNGs: libpng's own straight 8-bit BGR(A), as the file declares alpha or not.
std::string ReadPngWithLibpng(const std::string& path, Bgra& out) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return "cannot read " + path;
  // The begin call filled in the file's own format; overwriting it selects the output layout. It
  // has to come before PNG_IMAGE_SIZE, which computes the buffer size from it.
  png.format = PNG_FORMAT_BGRA;
  out.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) return "cannot decode " + path;
  return {};
}

// Encodes the picture's red, green and blue at quality 90. The result is lossy, so tests compare
// against a decode of the file and not against the source pixels.
std::string WriteJpeg(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, since
  // the defaults would overwrite it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which therefore serves as loop counter and as the
  // y of the row to build.
  while (c.next_scanline < c.image_height) {
    unsigned char row[kWidth * 3];
    int y = (int)c.next_scanline;
    for (int x = 0; x < kWidth; ++x) row[3 * x] = Red(x, y), row[3 * x + 1] = Green(x, y), row[3 * x + 2] = Blue(x, y);
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  return {};
}

// What libjpeg itself decodes the file to, in BGR order with an opaque fourth byte.
std::string ReadJpegWithLibjpeg(const std::string& path, Bgra& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "cannot read " + path;
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  // Must stand between the header read, which sets a default output colour space, and the start of
  // decompression, which settles it.
  d.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&d);
  // Sized by the test's constants and not by the header, so this helper fits only files that
  // WriteJpeg made.
  out.assign((size_t)kWidth * kHeight * 4, 0);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = out.data() + (size_t)d.output_scanline * kWidth * 4;
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::fclose(f);
  return {};
}

// BMP fields are little-endian: 0x1234 is stored as 34 12. Put32 builds on this by writing the low
// half first.
void Put16(std::vector<BYTE>& v, unsigned x) { v.push_back((BYTE)x), v.push_back((BYTE)(x >> 8)); }
void Put32(std::vector<BYTE>& v, unsigned x) { Put16(v, x & 0xffff), Put16(v, x >> 16); }

// An uncompressed BMP of 8 (palette), 24 or 32 bits, bottom-up unless topDown.
std::string WriteBmp(const std::string& path, int bpp, bool topDown) {
  // Rows are rounded up to whole groups of 4 bytes. For 5 pixels that gives 8 bytes at 8 bits, 16
  // at 24 bits and 20 at 32 bits.
  int rowBytes = ((kWidth * bpp + 31) / 32) * 4;
  int colours = bpp == 8 ? kWidth : 0;
  // The pixels follow the 14-byte file header, the 40-byte info header and the palette, so they
  // start at 74 with 5 colours and at 54 without a palette.
  unsigned offBits = 14 + 40 + 4 * colours;
  std::vector<BYTE> file;
  file.push_back('B'), file.push_back('M');
  Put32(file, offBits + rowBytes * kHeight), Put32(file, 0), Put32(file, offBits);
  // A negative height marks the rows as top-down; -3 is stored as 0xFFFFFFFD.
  Put32(file, 40), Put32(file, kWidth), Put32(file, topDown ? (unsigned)-kHeight : kHeight);
  Put16(file, 1), Put16(file, bpp), Put32(file, 0 /* BI_RGB */), Put32(file, rowBytes * kHeight);
  // The palette length has to be stated here, since 0 in an 8-bit file would mean a full 256
  // entries.
  Put32(file, 2835), Put32(file, 2835), Put32(file, colours), Put32(file, 0);
  // Palette entries in the file run blue, green, red and a reserved byte, while kPalette is stored
  // red first.
  for (int i = 0; i < colours; ++i)
    file.insert(file.end(), {kPalette[i][2], kPalette[i][1], kPalette[i][0], 0});
  for (int row = 0; row < kHeight; ++row) {
    // Maps the file row to the picture row: in a bottom-up file, row 0 holds y = 2.
    int y = topDown ? row : kHeight - 1 - row;
    std::vector<BYTE> bytes;
    for (int x = 0; x < kWidth; ++x) {
      if (bpp == 8) {
        bytes.push_back((BYTE)x);
        continue;
      }
      bytes.insert(bytes.end(), {Blue(x, y), Green(x, y), Red(x, y)});
      if (bpp == 32) bytes.push_back(Alpha(x, y));  // not alpha to a reader of plain 32-bit DIBs
    }
    // Pads the row with zeros up to rowBytes, for example from 15 to 16 bytes at 24 bits.
    bytes.resize(rowBytes, 0);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return {};
}

// Gives each test its own folder. m_temp owns it and is released in TearDown, so m_dir is of use
// only while the test runs.
class ImageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("cimage-load");
    m_dir = m_temp->Path();
  }
  void TearDown() override { m_temp.reset(); }
  std::string m_dir;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// Writes the file and fills the pixels it must load as (BGRA, top row first); "" or an error.
using Maker = std::function<std::string(const std::string& path, Bgra& expected)>;

// Without alpha the fourth byte is 255. The comparison reaches it only for images loaded at 32
// bits, which is how the plain 32-bit BMP is checked for opacity.
Bgra Picture(bool withAlpha) {
  Bgra p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.insert(p.end(), {Blue(x, y), Green(x, y), Red(x, y), withAlpha ? Alpha(x, y) : (BYTE)255});
  return p;
}

// The grey value is repeated in all three colours, because grey files are expected to load as 24
// or 32-bit colour and not as 8-bit images.
Bgra GreyPicture(bool withAlpha) {
  Bgra p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) p.insert(p.end(), {Grey(x, y), Grey(x, y), Grey(x, y), withAlpha ? Alpha(x, y) : (BYTE)255});
  return p;
}

// Looks each column up in kPalette and swaps red and blue, giving what a palette file must expand
// to on loading.
Bgra PalettePicture(bool withAlpha) {
  Bgra p;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      p.insert(p.end(), {kPalette[x][2], kPalette[x][1], kPalette[x][0], withAlpha ? kPalette[x][3] : (BYTE)255});
  return p;
}

// Each row is 0 1 2 3 4, matching the one palette entry per column.
std::vector<BYTE> Indices() {
  std::vector<BYTE> v;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) v.push_back((BYTE)x);
  return v;
}

// Turns expected BGRA pixels into the writer's input: 1 is grey, 2 grey and alpha, 3 RGB, 4 RGBA.
// The pixel 200, 20, 10, 0 becomes 10, 20, 200, 0 with four channels. Grey takes the blue byte,
// which is right only where all three colours are equal.
std::vector<BYTE> Channels(const Bgra& bgra, int channels, bool grey) {
  std::vector<BYTE> v;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    if (grey) {
      v.push_back(bgra[i]);
    } else {
      v.push_back(bgra[i + 2]), v.push_back(bgra[i + 1]), v.push_back(bgra[i]);
    }
    if (channels == 4 || channels == 2) v.push_back(bgra[i + 3]);
  }
  return v;
}

// Each row of the table writes its file and supplies the pixels expected from it; the loop below
// then applies the same checks to all of them. A new file kind needs only another row.
TEST_F(ImageLoadTest, EveryFileKindLoadsWithItsDepthAlphaAndPixels) {
  struct Row {
    const char* name;
    int bpp;
    bool alpha;
    Maker make;
  };
  const Row rows[] = {
      {"rgba.png", 32, true,
       [](const std::string& p, Bgra& e) {
         e = Picture(true);
         // The vector from Channels is a temporary that lives until the full expression ends, so
         // its data stays valid throughout WritePng.
         return WritePng(p, PNG_FORMAT_RGBA, Channels(e, 4, false).data());
       }},
      {"rgb.png", 24, false,
       [](const std::string& p, Bgra& e) {
         e = Picture(false);
         return WritePng(p, PNG_FORMAT_RGB, Channels(e, 3, false).data());
       }},
      {"grey.png", 24, false,
       [](const std::string& p, Bgra& e) {
         e = GreyPicture(false);
         return WritePng(p, PNG_FORMAT_GRAY, Channels(e, 1, true).data());
       }},
      {"grey-alpha.png", 32, true,
       [](const std::string& p, Bgra& e) {
         e = GreyPicture(true);
         return WritePng(p, PNG_FORMAT_GA, Channels(e, 2, true).data());
       }},
      {"palette.png", 24, false,
       [](const std::string& p, Bgra& e) {
         e = PalettePicture(false);
         BYTE map[kWidth * 3];
         // This format takes three bytes an entry, so the alpha in kPalette has to be left out.
         for (int i = 0; i < kWidth; ++i) map[3 * i] = kPalette[i][0], map[3 * i + 1] = kPalette[i][1], map[3 * i + 2] = kPalette[i][2];
         return WritePng(p, PNG_FORMAT_RGB_COLORMAP, Indices().data(), map, kWidth);
       }},
      {"palette-trns.png", 32, true,
       [](const std::string& p, Bgra& e) {
         e = PalettePicture(true);
         // kPalette already has the four-byte RGBA layout of this format and can be passed as it
         // is; its alpha column is what makes the file transparent.
         return WritePng(p, PNG_FORMAT_RGBA_COLORMAP, Indices().data(), kPalette, kWidth);
       }},
      // 16 bits a channel in linear light: libpng's own conversion to 8-bit sRGB is the rule.
      {"rgb16.png", 24, false,
       [](const std::string& p, Bgra& e) {
         std::vector<png_uint_16> v;
         // The factors keep the values within 16 bits: at most 170 * 200 = 34000, 140 * 100 =
         // 14000 and 202 * 250 = 50500.
         for (int y = 0; y < kHeight; ++y)
           for (int x = 0; x < kWidth; ++x) v.insert(v.end(), {(png_uint_16)(Red(x, y) * 200), (png_uint_16)(Green(x, y) * 100), (png_uint_16)(Blue(x, y) * 250)});
         std::string error = WritePng(p, PNG_FORMAT_LINEAR_RGB, v.data());
         // The expected pixels are read from the file just written, so a failed write is returned
         // before any read.
         return error.empty() ? ReadPngWithLibpng(p, e) : error;
       }},
      {"picture.jpg", 24, false,
       [](const std::string& p, Bgra& e) {
         std::string error = WriteJpeg(p);
         return error.empty() ? ReadJpegWithLibjpeg(p, e) : error;
       }},
      {"bottom-up24.bmp", 24, false,
       [](const std::string& p, Bgra& e) {
         e = Picture(false);
         return WriteBmp(p, 24, false);
       }},
      // A plain 32-bit DIB has no alpha: the fourth byte reads as opaque.
      {"top-down32.bmp", 32, false,
       [](const std::string& p, Bgra& e) {
         e = Picture(false);
         return WriteBmp(p, 32, true);
       }},
      {"palette8.bmp", 24, false,
       [](const std::string& p, Bgra& e) {
         e = PalettePicture(false);
         return WriteBmp(p, 8, false);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::string path = m_dir + "/" + r.name;
    Bgra expected;
    // An empty string is success; any other text shows up in the failure message. A failed ASSERT
    // also ends the test, so the remaining rows are not tried.
    ASSERT_EQ(r.make(path, expected), "");
    ASSERT_EQ(expected.size(), (size_t)kWidth * kHeight * 4);
    CImage img;
    ASSERT_EQ(img.Load((LPCWSTR)Utf8ToUtf16(path).c_str()), S_OK);
    EXPECT_EQ(img.GetWidth(), kWidth);
    EXPECT_EQ(img.GetHeight(), kHeight);
    EXPECT_EQ(img.GetBPP(), r.bpp);
    EXPECT_EQ(img.GetHasAlphaChannel(), r.alpha ? 1 : 0);
    // Bottom-up DIBs, whatever the file's row order.
    EXPECT_EQ(img.GetPitch(), -(((kWidth * r.bpp + 31) / 32) * 4));
    // GetPixelAddress counts y from the top, as expected does, so no flip is needed although the
    // bitmap is stored bottom-up.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const BYTE* got = (const BYTE*)img.GetPixelAddress(x, y);
        // Always 4 bytes a pixel, whatever the loaded depth: pixel (2, 1) is at (5 + 2) * 4 = 28.
        const BYTE* want = &expected[((size_t)y * kWidth + x) * 4];
        // Compares 3 bytes at 24 bits and 4 at 32, so the fourth expected byte is skipped where
        // the image has none.
        EXPECT_EQ(std::memcmp(got, want, r.bpp / 8), 0)
            << x << "," << y << ": " << (int)got[0] << " " << (int)got[1] << " " << (int)got[2] << " vs " << (int)want[0]
            << " " << (int)want[1] << " " << (int)want[2];
      }
  }
}

// Every altered JPEG must give E_FAIL and a null image, with no partly decoded picture left
// behind. The unaltered bytes are loaded last to show that the failures come from the alterations.
TEST_F(ImageLoadTest, ShortJpegsAndOversizedOnesFailTheLoad) {
  std::string plain = TestJpegBytes(64, 48);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"cut.jpg", plain.substr(0, plain.size() / 2)},
               {"huge.jpg", TestJpegDeclaring(plain, 12000, 21000, 400)},
               {"huge-whole.jpg", TestJpegDeclaring(plain, 12000, 21000, plain.size())}};
  for (const Case& c : cases) {
    std::string path = m_dir + "/" + c.name;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), (std::streamsize)c.bytes.size());
    CImage img;
    EXPECT_EQ(img.Load(Utf8ToUtf16(path).c_str()), E_FAIL) << c.name;
    EXPECT_TRUE(img.IsNull()) << c.name;
  }
  // The whole picture still loads.
  std::string path = m_dir + "/plain.jpg";
  std::ofstream(path, std::ios::binary).write(plain.data(), (std::streamsize)plain.size());
  CImage img;
  ASSERT_EQ(img.Load(Utf8ToUtf16(path).c_str()), S_OK);
  EXPECT_EQ(img.GetWidth(), 64);
}

}  // namespace
