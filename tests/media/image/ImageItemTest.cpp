// The image media item: size, depth and type read by probing, the thumbnail decoded through the
// standard decoder plug-in and fitted into the picture area, the failure states and texts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Dib.h"
#include "DibFactory.h"
#include "Image.h"
#include "ImageInfo.h"
#include "media/image/ImageItemFixtures.h"
#include "MediaInfoManager.h"
#include "media/MediaTestFiles.h"
#include "PlugInManager.h"
#include "MediaItemLook.h"
#include "SkinTables.h"
#include "support/TestAppContext.h"
#include "support/TestCanvas.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"
#include "VideoInfo.h"
#include "support/TestBuild.h"

using namespace mediatest;
using namespace imagetest;

namespace {

const uint8_t kImageRed[4] = {200, 30, 20, 255};
const uint8_t kImageBlue[4] = {10, 40, 210, 255};

struct ImageTypeCase {
  const char16_t* shellName;
  const char16_t* shortName;
};

struct ImageProbeCase {
  const char* file;
  bool jpeg;
  bool alpha;
  int depth;
  const char16_t* typeText;
};

bool ImageColourNear(RGBQUAD c, const uint8_t rgb[4], int tolerance) {
  return std::abs(c.rgbRed - rgb[0]) <= tolerance && std::abs(c.rgbGreen - rgb[1]) <= tolerance &&
         std::abs(c.rgbBlue - rgb[2]) <= tolerance;
}

// A 100 x 100 32-bit memory surface, black.
struct ImageCanvas : CTestCanvas {
  ImageCanvas() : CTestCanvas(100, 100, RGB(0, 0, 0)) {}
};

RGBQUAD ImageCanvasColour(const ImageCanvas& canvas, int x, int y) {
  COLORREF c = GetPixel(canvas.dc, x, y);
  RGBQUAD q{};
  q.rgbRed = GetRValue(c);
  q.rgbGreen = GetGValue(c);
  q.rgbBlue = GetBValue(c);
  return q;
}

class ImageItemTest : public testing::Test {
 protected:
  // One plug-in manager for the suite, started as the application starts it, with the standard
  // decoder from the program's PlugIns folder.
  static void SetUpTestSuite() {
    setenv("ORVANE_REGISTRY", (Folder() + "/registry.sqlite").c_str(), 1);
    s_host = MakeTestPlugInHost();
    s_manager = s_host.get();
  }
  static void TearDownTestSuite() {
    s_manager = nullptr;
    s_host.reset();
  }

  static std::string WritePng(const std::string& name, int w, int h, bool alpha = false) {
    std::string path = Folder() + "/" + name;
    EXPECT_TRUE(WriteImageFixturePng(path, MakeTwoColourFixture(w, h, kImageRed, kImageBlue), alpha)) << path;
    return path;
  }
  static std::unique_ptr<CImageInfo> MakeItem(const std::string& path, RECT picture = RECT{0, 0, 20, 20}) {
    auto item = std::make_unique<CImageInfo>(Wide(path), s_manager);
    item->SetPictureArea(picture);
    return item;
  }

  static std::shared_ptr<CPlugInManager> s_host;
  static CPlugInManager* s_manager;
};

std::shared_ptr<CPlugInManager> ImageItemTest::s_host;
CPlugInManager* ImageItemTest::s_manager = nullptr;

}  // namespace

TEST(ImageItemTypeTest, ShortNameFromTheShellTypeName) {
  const ImageTypeCase cases[] = {
      {u"PNG File", u"PNG"},
      {u"Bitmap Image", u"BMP"},       // "Bitmap", a blank and five more characters
      {u"TIFF Image", u"TIF"},         // "TIFF" wins before any later row
      {u"TIF File", u"TIF"},
      {u"NEF File", u""},              // camera RAW types have no short name
      {u"CR2 File", u""},
      {u"QELC File", u"QELC"},
      {u"JPEG Image", u"JPG"},         // none of the texts
      {u"Picture", u"JPG"},
      {u"", u"JPG"},
      {u"PNG of a very long type name", u"JPG"},  // only the end of the name is searched
      {u"Some Windows Media Audio/Video file of a long name", u"WMV"},  // sought anywhere
  };
  for (const ImageTypeCase& c : cases)
    EXPECT_EQ(CImageInfo::GetShortTypeName(CString(c.shellName)), CString(c.shortName))
        << CStringA(CString(c.shellName)).GetString();
  EXPECT_EQ(CImageInfo::GetShellTypeName(CString(u"/a/b.c/photo.png")), CString(u"PNG File"));
  EXPECT_EQ(CImageInfo::GetShellTypeName(CString(u"/a/b.c/noextension")), CString(u"File"));
}

TEST_F(ImageItemTest, ProbeReadsSizeDepthAndTypeWithoutDecoding) {
  const ImageProbeCase cases[] = {
      {"probe.png", false, false, 24, u"PNG Image"},
      {"probea.png", false, true, 32, u"PNG Image"},
      {"probe.jpg", true, false, 24, u"JPG Image"},
      // A camera RAW name on another format: the decoder is found by probing, the type is bare.
      {"probe.nef", false, false, 24, u" Image"},
  };
  for (const ImageProbeCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = Folder() + "/" + c.file;
    ImageFixture pixels = MakeTwoColourFixture(40, 30, kImageRed, kImageBlue);
    ASSERT_TRUE(c.jpeg ? WriteImageFixtureJpeg(path, pixels) : WriteImageFixturePng(path, pixels, c.alpha));
    std::unique_ptr<CImageInfo> item = MakeItem(path);
    EXPECT_EQ(item->GetType(), CMediaInfo::TypeImage);
    EXPECT_TRUE(item->GetTypeName().IsEmpty());
    ASSERT_TRUE(item->Probe());
    EXPECT_EQ(item->GetWidth(), 40);
    EXPECT_EQ(item->GetHeight(), 30);
    EXPECT_EQ(item->GetBitDepth(), c.depth);
    EXPECT_EQ(item->GetDuration(), 4.0);
    EXPECT_EQ(CMediaInfo::DurationToFrames(item->GetDuration()), 120);  // 0:00:04;00
    EXPECT_EQ(item->GetTypeName(), CString(c.typeText));
    EXPECT_EQ(item->GetState(), CMediaInfo::StateNew);
    EXPECT_EQ(item->GetCheckedFlag(), 0);
    EXPECT_TRUE(item->GetThumbnailDIB().IsNull());
    EXPECT_FALSE(item->GetImage()->HasPageData(-1));
  }
}

TEST_F(ImageItemTest, SupportedImageFilesFollowTheHostsFormats) {
  const std::string png = WritePng("supported.png", 8, 8);
  EXPECT_TRUE(IsSupportedImageFile(Wide(png), s_manager));
  // A PDF is never an image, whatever its bytes; a name no decoder lists is not one either.
  const std::string pdf = Folder() + "/supported.PDF";
  ASSERT_TRUE(WriteImageFixturePng(pdf, MakeTwoColourFixture(8, 8, kImageRed, kImageBlue), false));
  EXPECT_FALSE(IsSupportedImageFile(Wide(pdf), s_manager));
  EXPECT_FALSE(IsSupportedImageFile(Wide(Folder() + "/supported.xyz"), s_manager));
  EXPECT_FALSE(IsSupportedImageFile(u"", s_manager));
}

TEST_F(ImageItemTest, ValidationFitsTheThumbnailIntoThePictureArea) {
  std::string large = WritePng("large.png", 40, 30);
  std::unique_ptr<CImageInfo> item = MakeItem(large, RECT{5, 5, 25, 25});
  ASSERT_TRUE(item->Probe());
  ASSERT_TRUE(item->Validate(0));
  EXPECT_EQ(item->GetState(), CMediaInfo::StateReady);
  EXPECT_EQ(item->GetCheckedFlag(), 1);
  // Scaled down by the smaller ratio, keeping the aspect.
  EXPECT_EQ(item->GetThumbnailWidth(), 20);
  EXPECT_EQ(item->GetThumbnailHeight(), 15);
  CDIBHandle thumb = item->GetThumbnailDIB();
  ASSERT_FALSE(thumb.IsNull());
  EXPECT_TRUE(ImageColourNear(thumb->GetPixelColor(2, 7), kImageRed, 8));
  EXPECT_TRUE(ImageColourNear(thumb->GetPixelColor(17, 7), kImageBlue, 8));
  // The item's bitmap holds the same picture.
  const BYTE* section = GetDIBSectionBits(item->GetThumbnail());
  ASSERT_NE(section, nullptr);
  size_t rowBytes = size_t(thumb->GetWidth()) * size_t(thumb->GetBitCount() / 8);
  size_t stride = (rowBytes + 3) & ~size_t(3);
  for (int r = 0; r < thumb->GetHeight(); ++r)
    EXPECT_EQ(std::memcmp(section + size_t(r) * stride, thumb->GetScanLine(r), rowBytes), 0) << r;
  // The pixels are released, the page descriptions kept.
  EXPECT_FALSE(item->GetImage()->HasPageData(-1));
  EXPECT_GE(item->GetImage()->GetDescribedPageCount(), 1);
  EXPECT_EQ(item->GetImage()->GetWidth(), 40);

  // Smaller than the area on both sides: kept at its own size, pixel for pixel.
  std::string small = WritePng("small.png", 8, 6);
  std::unique_ptr<CImageInfo> smallItem = MakeItem(small);
  ASSERT_TRUE(smallItem->Probe());
  ASSERT_TRUE(smallItem->Validate(0));
  CDIBHandle kept = smallItem->GetThumbnailDIB();
  ASSERT_FALSE(kept.IsNull());
  EXPECT_EQ(kept->GetWidth(), 8);
  EXPECT_EQ(kept->GetHeight(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_TRUE(ImageColourNear(kept->GetPixelColor(x, y), x < 4 ? kImageRed : kImageBlue, 0)) << x << "," << y;

  // Before the views have laid the item out the picture is fitted into 1 x 1.
  std::unique_ptr<CImageInfo> unplaced = MakeItem(large, RECT{});
  ASSERT_TRUE(unplaced->Probe());
  ASSERT_TRUE(unplaced->Validate(0));
  EXPECT_EQ(unplaced->GetThumbnailWidth(), 1);
  EXPECT_EQ(unplaced->GetThumbnailHeight(), 1);
}

TEST_F(ImageItemTest, RefreshReadsTheImageAgain) {
  std::string path = WritePng("refresh.png", 16, 12);
  std::unique_ptr<CImageInfo> item = MakeItem(path);
  ASSERT_TRUE(item->Probe());
  ASSERT_TRUE(item->Validate(0));
  CDIBHandle before = item->GetThumbnailDIB();
  // The file is replaced by a larger picture with alpha; a refresh picks up its size and depth.
  ASSERT_TRUE(WriteImageFixturePng(path, MakeTwoColourFixture(48, 24, kImageBlue, kImageRed), true));
  item->SetCheckedFlag(0);
  item->SetState(CMediaInfo::StateNew);
  ASSERT_TRUE(item->Validate(1));
  EXPECT_EQ(item->GetWidth(), 48);
  EXPECT_EQ(item->GetHeight(), 24);
  EXPECT_EQ(item->GetBitDepth(), 32);
  EXPECT_EQ(item->GetDuration(), 4.0);
  EXPECT_NE(item->GetThumbnail(), nullptr);  // a picture with alpha makes a bitmap too
  EXPECT_EQ(item->GetThumbnailWidth(), 20);
  EXPECT_EQ(item->GetThumbnailHeight(), 10);
  // The copy handed out earlier still holds the old picture.
  ASSERT_FALSE(before.IsNull());
  EXPECT_EQ(before->GetWidth(), 16);
}

TEST_F(ImageItemTest, UnreadableAndMissingFilesFailWithTheirStates) {
  // Not an image at all, and a PNG cut after its header: no decoder reads them.
  std::string junk = WriteFile("junk.png", std::string(200, 'x'));
  std::string whole = WritePng("whole.png", 40, 30);
  std::string bytes;
  {
    FILE* f = fopen(whole.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    size_t n = fread(buffer, 1, sizeof buffer, f);
    fclose(f);
    bytes.assign(buffer, n / 2);
  }
  std::string cut = WriteFile("cut.png", bytes);
  std::vector<uint8_t> header = MakePngHeaderOnly(0, 30);
  std::string noWidth = WriteFile("nowidth.png", std::string(header.begin(), header.end()));
  for (const std::string& path : {junk, cut, noWidth}) {
    SCOPED_TRACE(path);
    std::unique_ptr<CImageInfo> item = MakeItem(path);
    bool probed = item->Probe();
    if (probed) {  // a cut file may still describe its size; its pixels do not decode
      EXPECT_FALSE(item->Validate(0));
    }
    EXPECT_EQ(item->GetState(), CMediaInfo::StateUnsupported);
    EXPECT_EQ(item->GetCheckedFlag(), 1);
    EXPECT_TRUE(item->GetThumbnailDIB().IsNull());
    EXPECT_EQ(item->GetThumbnail(), nullptr);
    EXPECT_NE(item->GetInfoText().Find(u"File not supported."), -1);
  }

  std::unique_ptr<CImageInfo> never = MakeItem(Folder() + "/never.png");
  EXPECT_FALSE(never->Probe());
  EXPECT_EQ(never->GetState(), CMediaInfo::StateMissing);
  EXPECT_EQ(never->GetCheckedFlag(), 1);

  // Deleted between import and validation: missing, with its text.
  std::string gone = WritePng("gone.png", 10, 10);
  std::unique_ptr<CImageInfo> item = MakeItem(gone);
  ASSERT_TRUE(item->Probe());
  item->CloseFile();
  ASSERT_EQ(unlink(gone.c_str()), 0);
  EXPECT_FALSE(item->Validate(0));
  EXPECT_EQ(item->GetState(), CMediaInfo::StateMissing);
  EXPECT_NE(item->GetInfoText().Find(u"File not found."), -1);
}

TEST_F(ImageItemTest, InfoTextNamesSizeAndDimensions) {
  std::string path = WritePng("info.png", 40, 30);
  std::unique_ptr<CImageInfo> item = MakeItem(path);
  ASSERT_TRUE(item->Probe());
  CString text = item->GetInfoText();
  EXPECT_EQ(text.Find(u"Name:\t info.png\n"), 0) << CStringA(text).GetString();
  EXPECT_NE(text.Find(u"File Size:\t "), -1);
  EXPECT_NE(text.Find(u" bytes\n"), -1);
  EXPECT_NE(text.Find(u"Dimensions:\t 40x30"), -1);
  EXPECT_EQ(text.Find(u"Duration:"), -1);
}

TEST(ImageItemBinTest, TheBinMakesImageItemsForImageExtensions) {
  CMediaInfoManager bin;
  for (const char16_t* name : {u"/x/a.png", u"/x/b.JPG", u"/x/c.jpeg", u"/x/d.bmp", u"/x/e.gif"}) {
    CRefHandle<CMediaInfo> item = bin.CreateItem(CString(name));
    ASSERT_TRUE(item) << CStringA(CString(name)).GetString();
    EXPECT_EQ(item->GetType(), CMediaInfo::TypeImage);
    EXPECT_NE(dynamic_cast<CImageInfo*>(item.Get()), nullptr);
  }
  bin.StopWorkers();
}

TEST_F(ImageItemTest, ReadyImageDrawsItsThumbnailCentred) {
  CTestAppContext context;
  context.SetValue(AppMediaItemLook, MediaItemLookFromSkin());
  std::string path = WritePng("draw.png", 40, 30);
  std::unique_ptr<CImageInfo> item = MakeItem(path, RECT{10, 10, 90, 70});
  item->SetThumbnailItemRect(RECT{10, 10, 90, 90});
  ASSERT_TRUE(item->Probe());
  ASSERT_TRUE(item->Validate(0));
  ImageCanvas canvas;
  item->DrawThumbnailItem(canvas.dc, 5);  // scrolled up by 5
  // 40 x 30 at its own size, centred in 80 x 60: columns 30..69, rows 20..49 after the scroll.
  EXPECT_TRUE(ImageColourNear(ImageCanvasColour(canvas, 35, 35), kImageRed, 0));
  EXPECT_TRUE(ImageColourNear(ImageCanvasColour(canvas, 65, 35), kImageBlue, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 25, 35), GetSkinColorMediaItemFrame());  // the cell's background
  EXPECT_EQ(GetPixel(canvas.dc, 50, 18), GetSkinColorMediaItemFrame());
}

TEST_F(ImageItemTest, DeepPagesGiveAnEightBitThumbnail) {
  std::string path = Folder() + "/deep.tif";
  ASSERT_TRUE(WriteImageFixtureTiff16(path, MakeTwoColourFixture(16, 8, kImageRed, kImageBlue)));
  std::unique_ptr<CImageInfo> item = MakeItem(path);
  ASSERT_TRUE(item->Probe());
  EXPECT_EQ(item->GetTypeName(), CString(u"TIF Image"));
  ASSERT_TRUE(item->Validate(0));
  CDIBHandle thumb = item->GetThumbnailDIB();
  ASSERT_FALSE(thumb.IsNull());
  EXPECT_LE(thumb->GetBitCount(), 32);
  EXPECT_NE(item->GetThumbnail(), nullptr);
  EXPECT_TRUE(ImageColourNear(thumb->GetPixelColor(2, 4), kImageRed, 2));
  EXPECT_TRUE(ImageColourNear(thumb->GetPixelColor(13, 4), kImageBlue, 2));
}

namespace {

CDIBHandle HelperTestDIB(int w, int h) {
  CDIBFactory::CreateInstance();
  CDIBHandle dib;
  CDIBFactory::GetInstance()->GetDIB(dib, w, h, 24);
  return dib;
}

// The still-image loaders on hosts of their own: a registry file of their own, the standard
// decoder, and a decoder that reads TIFF-coded files only row by row.
class ImageLoaderTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = m_folder.File(name);
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
    return path;
  }
  // A file the banded test decoder reads as a 4-pixel-wide picture of `rows` rows.
  std::string WriteBanded(const std::string& name, uint32_t rows) const {
    std::string bytes = "TSTD";
    bytes.append(reinterpret_cast<const char*>(&rows), 4);
    return Write(name, bytes);
  }

  CTestRegistryFolder m_folder{"media-image-loader"};
  CTestAppContext m_app;
};

}  // namespace

TEST(FitDIBIntoTest, SmallerImagesPassAndOthersAreResampledIntoTheBox) {
  struct Case {
    const char* name;
    SIZE image, box;
    bool keepAspect;
    bool passed;  // the same image handed over
    SIZE out;     // also the box written back
  } cases[] = {
      {"smaller on both sides", {100, 100}, {200, 200}, true, true, {100, 100}},
      {"as tall as the box: resampled at its aspect", {100, 100}, {100, 200}, true, false, {100, 100}},
      {"shrunk to the smaller ratio", {640, 480}, {160, 160}, true, false, {160, 120}},
      {"rounded, at least a pixel", {1000, 3}, {101, 101}, true, false, {101, 1}},
      {"an empty box is one pixel", {40, 30}, {0, 0}, true, false, {1, 1}},
      {"without the aspect, the box itself", {640, 480}, {160, 160}, false, false, {160, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CDIBHandle image = HelperTestDIB(c.image.cx, c.image.cy);
    ASSERT_FALSE(image.IsNull());
    CDIBHandle out;
    SIZE box = c.box;
    ASSERT_TRUE(FitDIBInto(image, out, box, c.keepAspect));
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out == image, c.passed);
    EXPECT_EQ(out->GetWidth(), c.out.cx);
    EXPECT_EQ(out->GetHeight(), c.out.cy);
    EXPECT_EQ(box.cx, c.passed ? c.box.cx : c.out.cx);
    EXPECT_EQ(box.cy, c.passed ? c.box.cy : c.out.cy);
  }
  // The result may go into the image's own handle; an empty image fits nothing.
  CDIBHandle same = HelperTestDIB(64, 32);
  SIZE box{16, 16};
  ASSERT_TRUE(FitDIBInto(same, same, box, true));
  EXPECT_EQ(same->GetWidth(), 16);
  EXPECT_EQ(same->GetHeight(), 8);
  CDIBHandle out = same;
  EXPECT_FALSE(FitDIBInto(CDIBHandle(), out, box, true));
  EXPECT_TRUE(out.IsNull());
}

TEST_F(ImageLoaderTest, FilesDecodeThroughTheHostsDecoders) {
  m_app.Use(AppPlugInManager, MakeTestPlugInHost());
  const std::string png = m_folder.File("loaded.png");
  ASSERT_TRUE(WriteImageFixturePng(png, MakeTwoColourFixture(40, 30, kImageRed, kImageBlue), false));
  CDIBHandle dib;
  ASSERT_TRUE(LoadImageFileToDIB(Wide(png), dib));
  EXPECT_EQ(dib->GetWidth(), 40);
  EXPECT_EQ(dib->GetHeight(), 30);
  EXPECT_TRUE(ImageColourNear(dib->GetPixelColor(2, 2), kImageRed, 0));
  EXPECT_TRUE(ImageColourNear(dib->GetPixelColor(37, 27), kImageBlue, 0));
  // Fitted: the box becomes the size fitted to.
  SIZE box{20, 20};
  ASSERT_TRUE(LoadImageFileFitted(Wide(png), dib, box));
  EXPECT_EQ(box.cx, 20);
  EXPECT_EQ(box.cy, 15);
  EXPECT_EQ(dib->GetHeight(), 15);
  // A TIFF page, taller than one band of rows, comes out whole.
  const std::string tiff = m_folder.File("tall.tif");
  ASSERT_TRUE(WriteImageFixtureTiff16(tiff, MakeTwoColourFixture(8, 250, kImageRed, kImageBlue)));
  ASSERT_TRUE(LoadImageFileToDIB(Wide(tiff), dib));
  EXPECT_EQ(dib->GetHeight(), 250);
  EXPECT_TRUE(ImageColourNear(dib->GetPixelColor(1, 0), kImageRed, 2));
  EXPECT_TRUE(ImageColourNear(dib->GetPixelColor(6, 249), kImageBlue, 2));
  // Refused: the same picture named as a PDF, a missing file, no path; the handle is left empty.
  const std::string pdf = m_folder.File("loaded.pdf");
  ASSERT_TRUE(WriteImageFixturePng(pdf, MakeTwoColourFixture(8, 8, kImageRed, kImageBlue), false));
  for (const CString& path : {Wide(pdf), Wide(m_folder.File("missing.png")), CString()}) {
    EXPECT_FALSE(LoadImageFileToDIB(path, dib));
    EXPECT_TRUE(dib.IsNull());
  }
}

TEST_F(ImageLoaderTest, TiffCodedPagesDecodeInBandsOfAHundredRows) {
  // The test decoder refuses to hand out a whole page: only a banded decode reads its files, and
  // only one with enough bands reaches the last row.
  m_app.Use(AppPlugInManager,
            MakeTestPlugInHost(Wide(TestProgramDir() + "/testplugins/bands").GetString(), false));
  for (uint32_t rows : {1u, 100u, 250u}) {
    SCOPED_TRACE(rows);
    const std::string path = WriteBanded("rows" + std::to_string(rows) + ".tband", rows);
    CDIBHandle dib;
    ASSERT_TRUE(LoadImageFileToDIB(Wide(path), dib));
    ASSERT_EQ(dib->GetWidth(), 4);
    ASSERT_EQ(dib->GetHeight(), int(rows));
    for (uint32_t y : {0u, rows / 2, rows - 1}) {
      const RGBQUAD c = dib->GetPixelColor(3, int(y));
      EXPECT_EQ(c.rgbBlue, y & 0xFF) << y;
      EXPECT_EQ(c.rgbGreen, y >> 8) << y;
      EXPECT_EQ(c.rgbRed, 0x55) << y;
    }
    // The thumbnail path decodes the same way.
    SIZE box{2, 2};
    CDIBHandle fitted;
    ASSERT_TRUE(DecodeImageSourceFitted(MakeImageSource(Wide(path).GetString()), fitted, box));
    EXPECT_EQ(fitted->GetWidth(), box.cx);
  }
}
