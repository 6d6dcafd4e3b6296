// The standard decoder plug-in through the host: fixtures written with the image libraries are
// decoded by the plug-in and compared with the libraries' own decode.
#include <functional>

#include "Dib.h"
#include "FixtureImages.h"
#include "GammaTable.h"
#include "Image.h"
#include "PlugInTestSupport.h"
#include "QDE_PlugIn.h"
#include "support/TestFuzzSeed.h"
#include "support/TestPngChunk.h"

namespace {

// Top-down RGBA of a decoded page (8-bit formats only).
FixturePixels StdDecoderReadDIB(const CDIBHandle& dib) {
  FixturePixels out;
  // A missing page gives an empty picture of size 0, so the comparison fails instead of the test
  // crashing.
  if (dib.IsNull()) return out;
  out.width = dib->GetWidth();
  out.height = dib->GetHeight();
  // Bytes per pixel. The loop below reads three or four of them, so the page must have 24 or 32
  // bits.
  int step = dib->GetBitCount() / 8;
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y) {
    const BYTE* row = dib->GetScanLine(out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      uint8_t* d = &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4];
      // The DIB stores blue, green, red; the fixtures store red first.
      d[0] = row[x * step + 2];
      d[1] = row[x * step + 1];
      d[2] = row[x * step];
      d[3] = step == 4 ? row[x * step + 3] : 255;
    }
  }
  return out;
}

// Asks for the file's own format, so that pixels can be compared exactly. The 64 is an upper
// limit, not a demand: opaque 8-bit files still come as 24 bits and those with alpha as 32.
ImageDecodeParams StdDecoderNativeParams(bool allPages = false) {
  ImageDecodeParams params;
  params.bitCount = 64;
  params.nativeOutput = 1;
  params.keepAlpha = 1;
  params.allPages = allPages;
  return params;
}

// One row of the format table: write makes the file, decode gives the pixels to expect from it,
// and bitCount is the depth the plug-in must deliver for it.
struct StdFormatCase {
  const char* name;
  const char* file;
  std::function<bool(const std::string&)> write;
  std::function<bool(const std::string&, FixturePixels&)> decode;
  int bitCount;
};

}  // namespace

class StandardDecoderTest : public PlugInHostTest {};

TEST_F(StandardDecoderTest, DecodesEveryFormatLikeItsLibrary) {
  // No test folders are needed; the standard decoder is loaded by name through the default of the
  // last argument.
  CPlugInManager& manager = StartManager({});
  const FixturePixels opaque = MakeFixturePattern(24, 16, 1, false);
  const FixturePixels alpha = MakeFixturePattern(24, 16, 2, true);
  // Expected pixels come from decoding the written file and not from the pattern, so losses in
  // JPEG and lossy WebP do not count as differences. BMP has no library decode here and is
  // compared with the pattern itself, which works because nothing is lost. The lambdas capture the
  // patterns by reference, so the table must not outlive them.
  const std::vector<StdFormatCase> cases = {
      {"png alpha", "alpha.png", [&](const std::string& p) { return WriteFixturePng(p, alpha, true, false); },
       DecodeFixturePng, 32},
      {"png palette", "palette.png", [&](const std::string& p) { return WriteFixturePng(p, opaque, false, true); },
       DecodeFixturePng, 24},
      {"png palette alpha", "palettea.png", [&](const std::string& p) { return WriteFixturePng(p, opaque, true, true); },
       DecodeFixturePng, 32},
      {"jpeg", "photo.jpg", [&](const std::string& p) { return WriteFixtureJpeg(p, opaque); }, DecodeFixtureJpeg, 24},
      {"tiff", "scan.tif", [&](const std::string& p) { return WriteFixtureTiff(p, {opaque}, false); },
       [](const std::string& p, FixturePixels& o) { return DecodeFixtureTiffPage(p, 0, o); }, 24},
      {"tiff big-endian", "scanmm.tiff", [&](const std::string& p) { return WriteFixtureTiff(p, {opaque}, true); },
       [](const std::string& p, FixturePixels& o) { return DecodeFixtureTiffPage(p, 0, o); }, 24},
      {"webp lossy", "lossy.webp", [&](const std::string& p) { return WriteFixtureWebp(p, opaque, false); },
       DecodeFixtureWebp, 24},
      {"webp lossless alpha", "alpha.webp", [&](const std::string& p) { return WriteFixtureWebp(p, alpha, true); },
       DecodeFixtureWebp, 32},
      {"bmp", "picture.bmp", [&](const std::string& p) { return WriteFixtureBmp(p, opaque); },
       [&](const std::string&, FixturePixels& o) {
         o = opaque;
         return true;
       },
       24},
  };
  for (const StdFormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Path(c.file);
    ASSERT_TRUE(c.write(path));
    FixturePixels expected;
    ASSERT_TRUE(c.decode(path, expected));
    Image image(PlugInTestWide(path).c_str(), &manager);
    // The size is known before any page is decoded.
    EXPECT_EQ(image.GetWidth(), 24);
    EXPECT_EQ(image.GetHeight(), 16);
    ASSERT_TRUE(image.DecodePage(StdDecoderNativeParams())) << image.GetResult();
    CDIBHandle dib = image.GetPageDIB();
    ASSERT_FALSE(dib.IsNull());
    EXPECT_EQ(dib->GetBitCount(), c.bitCount);
    FixturePixels decoded = StdDecoderReadDIB(dib);
    ASSERT_EQ(decoded.width, expected.width);
    ASSERT_EQ(decoded.height, expected.height);
    // An exact match without tolerance.
    EXPECT_EQ(decoded.rgba, expected.rgba);
  }
}

TEST_F(StandardDecoderTest, SixteenBitTiffKeepsItsDepthAndDisplaysAtEightBits) {
  CPlugInManager& manager = StartManager({});
  FixturePixels wide = MakeFixturePattern16(9, 5, 4);
  ASSERT_TRUE(WriteFixtureTiff(Path("deep.tif"), {wide}, false));
  Image image(WidePath("deep.tif").c_str(), &manager);
  // The file has three channels of 16 bits, 48 in all, while the decoded page below uses four
  // 16-bit values per pixel.
  EXPECT_EQ(image.GetBitDepth(), 48);
  ASSERT_TRUE(image.DecodePage(StdDecoderNativeParams()));
  CDIBHandle deep = image.GetPageDIB();
  ASSERT_FALSE(deep.IsNull());
  ASSERT_EQ(deep->GetFormat(), DIB_FORMAT_RGBA64);
  for (int y = 0; y < 5; ++y) {
    // The page has four values per pixel and the pattern three, both with red first. For x = 2, y
    // = 1 and green, row[9] is compared with wide[(9 + 2) * 3 + 1], which is wide[34].
    const uint16_t* row = reinterpret_cast<const uint16_t*>(deep->GetScanLine(4 - y));
    for (int x = 0; x < 9; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(row[x * 4 + c], wide.wide[(size_t(y) * 9 + size_t(x)) * 3 + size_t(c)]);
  }
  // Without native output the page comes as 24 bits, each channel its high byte.
  ImageDecodeParams plain;
  ASSERT_TRUE(image.DecodePage(plain));
  CDIBHandle shallow = image.GetPageDIB();
  ASSERT_EQ(shallow->GetBitCount(), 24);
  EXPECT_EQ(shallow->GetScanLine(4)[2], uint8_t(wide.wide[0] >> 8));
}

TEST_F(StandardDecoderTest, MultiPageFilesDecodeEveryPage) {
  CPlugInManager& manager = StartManager({});
  std::vector<FixturePixels> pages = {MakeFixturePattern(8, 6, 1, false), MakeFixturePattern(8, 6, 2, false),
                                      MakeFixturePattern(8, 6, 3, false)};
  ASSERT_TRUE(WriteFixtureTiff(Path("pages.tif"), pages, false));
  ASSERT_TRUE(WriteFixtureGif(Path("anim.gif"), pages));
  struct {
    const char* file;
    std::function<bool(const std::string&, int, FixturePixels&)> decode;
  } cases[] = {{"pages.tif", DecodeFixtureTiffPage}, {"anim.gif", DecodeFixtureGifFrame}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    Image image(WidePath(c.file).c_str(), &manager);
    // With all pages asked for, one call decodes the whole file, and the loop below reads the
    // pages without decoding again.
    ASSERT_TRUE(image.DecodePage(StdDecoderNativeParams(true))) << image.GetResult();
    EXPECT_EQ(image.GetPageCount(), 3);
    ASSERT_EQ(image.GetDescribedPageCount(), 3);
    for (int page = 0; page < 3; ++page) {
      FixturePixels expected;
      ASSERT_TRUE(c.decode(Path(c.file), page, expected));
      EXPECT_EQ(StdDecoderReadDIB(image.GetPageDIB(page)).rgba, expected.rgba) << "page " << page;
    }
  }
  // Pages asked for out of order compose the same pictures.
  Image gif(WidePath("anim.gif").c_str(), &manager);
  // Page 2 is asked for before its predecessors, and then the order steps back to 0. A decoder
  // that merely carried on from the last frame would show the wrong picture.
  for (int page : {2, 0, 1}) {
    gif.SetCurrentPage(page);
    ASSERT_TRUE(gif.DecodePage(StdDecoderNativeParams()));
    FixturePixels expected;
    ASSERT_TRUE(DecodeFixtureGifFrame(Path("anim.gif"), page, expected));
    EXPECT_EQ(StdDecoderReadDIB(gif.GetPageDIB(page)).rgba, expected.rgba) << "page " << page;
  }
  // A single-page file asked for all pages decodes its one page.
  ASSERT_TRUE(WriteFixturePng(Path("one.png"), pages[0], false, false));
  Image single(WidePath("one.png").c_str(), &manager);
  EXPECT_TRUE(single.DecodePage(StdDecoderNativeParams(true)));
  EXPECT_EQ(single.GetDescribedPageCount(), 1);
}

TEST_F(StandardDecoderTest, DamagedFilesEndInFailureCodes) {
  CPlugInManager& manager = StartManager({});
  FixturePixels pattern = MakeFixturePattern(32, 24, 5, false);
  ASSERT_TRUE(WriteFixturePng(Path("good.png"), pattern, false, false));
  ASSERT_TRUE(WriteFixtureJpeg(Path("good.jpg"), pattern));
  ASSERT_TRUE(WriteFixtureTiff(Path("good.tif"), {pattern, pattern}, false));
  ASSERT_TRUE(WriteFixtureWebp(Path("good.webp"), pattern, false));
  ASSERT_TRUE(WriteFixtureGif(Path("good.gif"), {pattern, pattern}));
  ASSERT_TRUE(WriteFixtureBmp(Path("good.bmp"), pattern));
  for (const char* name : {"good.png", "good.jpg", "good.tif", "good.webp", "good.gif", "good.bmp"}) {
    std::vector<uint8_t> bytes = ReadFixtureFile(Path(name));
    // Drops "good" and keeps ".png" and the like, so a damaged copy still has the extension of its
    // format.
    std::string extension = std::string(name).substr(4);
    struct Damage {
      const char* what;
      std::vector<uint8_t> bytes;
    };
    std::vector<Damage> damages;
    // An empty file, two cuts near the start, half the file, and all but the last 8 bytes. The
    // last one is the mildest: in a PNG it still breaks the closing chunk, which takes 12 bytes.
    for (size_t keep : {size_t(0), size_t(3), size_t(12), bytes.size() / 2, bytes.size() - 8})
      damages.push_back({"cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep))});
    // A header whose sizes claim far more than the file holds.
    std::vector<uint8_t> huge = bytes;
    // The first four bytes stay as they are, so the file still begins like its format. The second
    // condition keeps the loop inside short files.
    for (size_t i = 4; i < 40 && i < huge.size(); ++i) huge[i] = 0xFF;
    damages.push_back({"header", huge});
    for (size_t i = 0; i < damages.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " " + damages[i].what + " " + std::to_string(damages[i].bytes.size()));
      std::string path = Path("damaged" + std::to_string(i) + extension);
      ASSERT_TRUE(WriteFixtureFile(path, damages[i].bytes));
      Image image(PlugInTestWide(path).c_str(), &manager);
      // All pages are asked for, so a readable first page does not make up for a damaged second
      // one: the call fails as a whole and leaves no picture behind.
      EXPECT_FALSE(image.DecodePage(StdDecoderNativeParams(true)));
      EXPECT_LT(image.GetResult(), 0);
      EXPECT_TRUE(image.GetPageDIB(0).IsNull());
    }
  }
  // Six kinds of damage to six files make 36 failed decodes, and the decoder must still be enabled
  // after them.
  EXPECT_TRUE(manager.FindDecoderForFormat(MakeFormatCode("PNG "))->IsEnabled());
}

TEST_F(StandardDecoderTest, DeclaredSizesTheDataCannotHoldAreRefusedUnread) {
  // Pictures whose frame header declares far more than the data holds: a JPEG of 15640 x 8240
  // whose scan stops at its end marker after a few hundred bytes (each 8 x 8 block takes a bit at
  // least), and a PNG of 11000 x 11000 with a few bytes of rows (deflate packs at most 1032 to 1).
  // Neither is described nor decoded; their true sizes are.
  CPlugInManager& manager = StartManager({});
  FixturePixels pattern = MakeFixturePattern(32, 24, 5, false);
  ASSERT_TRUE(WriteFixtureJpeg(Path("small.jpg"), pattern));
  ASSERT_TRUE(WriteFixturePng(Path("small.png"), pattern, false, false));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t sizeAt;  // where the JPEG's big-endian height and width are
    int width, height;
  };
  std::vector<uint8_t> jpeg = ReadFixtureFile(Path("small.jpg")), png = ReadFixtureFile(Path("small.png"));
  size_t frame = 0;
  // Looks for the baseline frame marker FF C0, starting behind the two bytes of the start marker.
  // Marker, length and precision take 2 + 2 + 1 bytes, so the height is at i + 5 and the width
  // ends at i + 8, which the bound keeps inside the file. Zero means not found.
  for (size_t i = 2; i + 9 < jpeg.size() && !frame; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) frame = i + 5;
  ASSERT_NE(frame, 0u);
  // The JPEG would have 1955 x 1030 blocks, at one bit apiece at least 251706 bytes. The PNG rows
  // would take 363 million bytes, which deflate cannot pack below about 351700. Both files are far
  // smaller.
  for (const Case& c : {Case{"declared.jpg", jpeg, frame, 15640, 8240}, Case{"declared.png", png, 16, 11000, 11000}}) {
    SCOPED_TRACE(c.name);
    // "declared." has nine characters, so index 9 is the first letter of the extension.
    Image small(WidePath(c.name[9] == 'j' ? "small.jpg" : "small.png").c_str(), &manager);
    // The unchanged file passes, so the refusal further down is due to the declared size alone.
    ASSERT_TRUE(small.Probe());
    EXPECT_EQ(small.GetWidth(0), 32);
    std::vector<uint8_t> bytes = c.bytes;
    const bool jpg = c.name[9] == 'j';
    if (jpg) {
      // Big-endian, height before width: 8240 is 0x2030 and goes in as 20 30, 15640 is 0x3D18 and
      // goes in as 3D 18.
      bytes[c.sizeAt] = uint8_t(c.height >> 8), bytes[c.sizeAt + 1] = uint8_t(c.height);
      bytes[c.sizeAt + 2] = uint8_t(c.width >> 8), bytes[c.sizeAt + 3] = uint8_t(c.width);
    } else {
      // A PNG header chunk carries a CRC over its size fields, so plain byte writes as above would
      // not do here.
      TestPngDeclare(bytes, uint32_t(c.width), uint32_t(c.height));
    }
    ASSERT_TRUE(WriteFixtureFile(Path(c.name), bytes));
    Image image(WidePath(c.name).c_str(), &manager);
    // The sizes are already refused when the file is probed, before any decode is asked for.
    EXPECT_FALSE(image.Probe());
    EXPECT_FALSE(image.DecodePage(StdDecoderNativeParams()));
    EXPECT_TRUE(image.GetPageDIB(0).IsNull());
    // The fuzz target's first byte picks the extension: 0 PNG, 1 JPEG.
    WriteFuzzSeed("plugin_host", c.name, bytes.data(), bytes.size(), {jpg ? uint8_t(1) : uint8_t(0)});
  }
}

TEST_F(StandardDecoderTest, BandByBandDecodeMatchesTheWholeDecode) {
  CPlugInManager& manager = StartManager({});
  FixturePixels pixels = MakeFixturePattern(12, 250, 6, false);
  ASSERT_TRUE(WriteFixtureTiff(Path("tall.tif"), {pixels}, false));
  Image whole(WidePath("tall.tif").c_str(), &manager);
  ASSERT_TRUE(whole.DecodePage(StdDecoderNativeParams()));
  FixturePixels expected = StdDecoderReadDIB(whole.GetPageDIB());

  Image banded(WidePath("tall.tif").c_str(), &manager);
  // A step without BeginDecode fails with code -2.
  EXPECT_FALSE(banded.DecodeStep(100));
  EXPECT_EQ(banded.GetResult(), -2);
  ImageDecodeParams params;
  ASSERT_EQ(banded.BeginDecode(params), 1);
  int steps = 0, rectCount = 0;
  RECT rect;
  // Progress reaches 10000 when the page is complete. The limit on steps ends the loop if progress
  // should stall.
  while (banded.GetDecodeProgress() < 10000 && steps < 10) {
    ASSERT_TRUE(banded.DecodeStep(100, &rectCount, &rect));
    ++steps;
  }
  // Steps of 100, 100 and a last one of 50.
  EXPECT_EQ(steps, 3);  // 250 rows in steps of 100
  EXPECT_EQ(rectCount, 1);
  EXPECT_EQ(rect.top, 0);  // the last band delivered from the bottom ends at the top
  EXPECT_EQ(banded.EndDecode(false), 1);
  EXPECT_TRUE(banded.HasPageData(0));
  // The bands were decoded with default parameters and the whole page with native ones; for an
  // opaque 8-bit file both must give the same pixels.
  EXPECT_EQ(StdDecoderReadDIB(banded.GetPageDIB()).rgba, expected.rgba);

  // Into a smaller target, rows and columns are picked.
  params.maxWidth = 6;
  params.maxHeight = 125;
  Image smaller(WidePath("tall.tif").c_str(), &manager);
  ASSERT_EQ(smaller.BeginDecode(params), 1);
  while (smaller.GetDecodeProgress() < 10000) ASSERT_TRUE(smaller.DecodeStep(64));
  smaller.EndDecode(false);
  FixturePixels picked = StdDecoderReadDIB(smaller.GetPageDIB());
  ASSERT_EQ(picked.width, 6);
  ASSERT_EQ(picked.height, 125);
  // Target pixel (3, 10) must equal source pixel (6, 20), twice its position in both directions. A
  // decoder that averaged neighbours would not match exactly.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(picked.rgba[(size_t(10) * 6 + 3) * 4 + size_t(c)], expected.rgba[(size_t(20) * 12 + 6) * 4 + size_t(c)]);
}

TEST_F(StandardDecoderTest, GammaCorrectsWholeAndBandedDecodes) {
  CPlugInManager& manager = StartManager({});
  FixturePixels pixels = MakeFixturePattern(16, 8, 2, false);
  ASSERT_TRUE(WriteFixturePng(Path("gamma.png"), pixels, false, false));
  CGammaTable table;
  // The expected values come from a table of the test's own with the same gamma that the decode
  // parameters carry.
  table.SetGamma(2.0);
  ImageDecodeParams params;
  params.gamma = 2.0;
  Image whole(WidePath("gamma.png").c_str(), &manager);
  ASSERT_TRUE(whole.DecodePage(params));
  Image banded(WidePath("gamma.png").c_str(), &manager);
  // Eight rows in steps of 3 leave a last band of 2, so a short band is corrected too.
  ASSERT_EQ(banded.BeginDecode(params), 1);
  while (banded.GetDecodeProgress() < 10000) ASSERT_TRUE(banded.DecodeStep(3));
  banded.EndDecode(false);
  // PNG loses nothing, so the pattern itself is the input of the table. Correcting a band twice or
  // leaving one out would show up here.
  for (Image* image : {&whole, &banded}) {
    FixturePixels decoded = StdDecoderReadDIB(image->GetPageDIB());
    // Has to hold before the loop, which indexes both arrays with the same i.
    ASSERT_EQ(decoded.rgba.size(), pixels.rgba.size());
    for (size_t i = 0; i < decoded.rgba.size(); ++i) {
      if (i % 4 == 3) continue;  // alpha stays
      ASSERT_EQ(decoded.rgba[i], table.GetTable8()[pixels.rgba[i]]) << i;
    }
  }
}

TEST_F(StandardDecoderTest, FewerBitsGiveAPalettePicture) {
  CPlugInManager& manager = StartManager({});
  FixturePixels pixels = MakeFixturePattern(16, 8, 3, true);
  ASSERT_TRUE(WriteFixturePng(Path("reduce.png"), pixels, true, false));
  struct {
    // The file has alpha, but without keepAlpha a request for 24 bits gives 24, not 32. The two
    // 8-bit rows differ in the palette mode alone.
    int bitCount, paletteMode, expectedBits;
  } cases[] = {{24, 0, 24}, {8, 0, 8}, {8, 3, 8}};
  for (auto& c : cases) {
    // Gives 240, 80 and 83, so the two 8-bit cases can be told apart in a failure message.
    SCOPED_TRACE(c.bitCount * 10 + c.paletteMode);
    Image image(WidePath("reduce.png").c_str(), &manager);
    ImageDecodeParams params;
    params.bitCount = c.bitCount;
    params.paletteMode = c.paletteMode;
    ASSERT_TRUE(image.DecodePage(params)) << image.GetResult();
    ASSERT_EQ(image.GetPageDIB()->GetBitCount(), c.expectedBits);
    // The page record describes the decoded picture and not the file: the 32-bit PNG reports 8
    // bits and a palette once it has been reduced, and no palette at 24 bits.
    const IImage::Page* page = image.GetPage(0);
    EXPECT_EQ((page->flags & PAGE_PALETTE) != 0, c.expectedBits == 8);
    EXPECT_EQ(page->palette != nullptr, c.expectedBits == 8);
    EXPECT_EQ(page->bitCount, c.expectedBits);
  }
}
