// Which decoder opens a file: by extension, by the TIFF rule, by sort order, and by probing.
#include "Dib.h"
#include "DualRegKey.h"
#include "FixtureImages.h"
#include "Image.h"
#include "ImageSource.h"
#include "PlugInTestSupport.h"
#include "QDE_PlugIn.h"

namespace {

// Four bytes are the whole file. The tests that use it check which decoder is chosen and never
// decode a page.
void ChoiceWriteTestFile(const std::string& path) {
  FILE* file = fopen(path.c_str(), "wb");
  fputs("TSTD", file);
  fclose(file);
}

// Stores the flag as a one-byte binary value. The probing test writes it before it starts its
// second manager, then confirms the flag on that manager before relying on it.
void ChoiceSetIgnoreExtension(uint8_t value) {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, u"Software\\Qel Systems\\PlugIns\\V2");
  key.SetBinary(u"IgnoreFileExtension", &value, 1);
}

// A file that found no decoder yields a readable "(none)" in the mismatch message, and callers can
// build a u16string from the result without a null check.
LPCWSTR ChoiceDecoderName(Image& image) { return image.GetDecoder() ? image.GetDecoder()->GetFileName() : u"(none)"; }

}  // namespace

class DecoderChoiceTest : public PlugInHostTest {};

TEST_F(DecoderChoiceTest, ExtensionSortOrderAndTheTiffRule) {
  CPlugInManager& manager = StartManager({"order"});
  // 1 is the answer both for a name without an extension and for an extension no format claims.
  // The upper-case "JPG" in between shows that letter case does not matter.
  EXPECT_EQ(manager.GetFormatCodeForFile(u"/a/b/noext"), 1);
  EXPECT_EQ(manager.GetFormatCodeForFile(u"/a/b/photo.JPG"), int32_t(MakeFormatCode("JPEG")));
  EXPECT_EQ(manager.GetFormatCodeForFile(u"/a/b/photo.xyz"), 1);
  for (const char* name : {"one.tst", "two.tif", "three.TIFF"}) ChoiceWriteTestFile(Path(name));
  // The standard decoder declares the CR2 code too and sorts first; leave the test decoders alone.
  PlugInSnapshot decoders;
  // The snapshot points at the manager's own plug-ins, so disabling one here changes which decoder
  // the opens below can get.
  manager.CopyPlugIns(KIND_QDE, decoders);
  for (int i = 0; i < decoders.GetCount(); ++i)
    if (lstrcmpiW(decoders[i]->GetFileName(), u"QDE_QelStd.qpl") == 0) decoders[i]->SetEnabled(false);
  struct {
    const char* file;
    LPCWSTR decoder;
  } cases[] = {
      {"one.tst", u"QDE_First.qpl"},    // two decoders list "tst": the first in file-name order
      {"two.tif", u"QDE_Raw.qpl"},      // "tif" goes first to the decoder of the CR2 code
      {"three.TIFF", u"QDE_Raw.qpl"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    Image image(WidePath(c.file).c_str(), &manager);
    EXPECT_EQ(image.Open(), 0);
    EXPECT_EQ(std::u16string(ChoiceDecoderName(image)), c.decoder);
    image.Close();
  }
  // The first decoder turned off: the other one that lists the extension gets the file.
  PlugInSnapshot snapshot;
  // one.tst has two candidates. With QDE_First.qpl off, the choice must fall through to the next
  // one instead of failing.
  manager.CopyPlugIns(KIND_QDE, snapshot);
  for (int i = 0; i < snapshot.GetCount(); ++i)
    if (lstrcmpiW(snapshot[i]->GetFileName(), u"QDE_First.qpl") == 0) snapshot[i]->SetEnabled(false);
  Image image(WidePath("one.tst").c_str(), &manager);
  EXPECT_EQ(image.Open(), 0);
  EXPECT_EQ(std::u16string(ChoiceDecoderName(image)), u"QDE_Second.qpl");
}

TEST_F(DecoderChoiceTest, ProbingFindsTheFormatBehindAWrongExtension) {
  FixturePixels pixels = MakeFixturePattern(10, 6, 3, false);
  ASSERT_TRUE(WriteFixtureJpeg(Path("really-a-jpeg.png"), pixels));
  ASSERT_TRUE(WriteFixtureJpeg(Path("really-a-jpeg.xyz"), pixels));
  // A directory with the same unlisted extension as a real file, used at the end to check that
  // probing does not accept it.
  std::filesystem::create_directory(Path("folder.xyz"));
  CPlugInManager& manager = StartManager({});
  {
    // The extension names a format of the standard decoder, which then reads the bytes.
    Image image(WidePath("really-a-jpeg.png").c_str(), &manager);
    // No Open call comes first: asking for the format opens the file. The code reflects the bytes,
    // so a .png name still reports JPEG, and the width of 10 shows that the header was really
    // read.
    EXPECT_EQ(image.GetFormatCode(), MakeFormatCode("JPEG"));
    EXPECT_EQ(image.GetWidth(), 10);
  }
  {
    // An extension no decoder lists: only with IgnoreFileExtension.
    Image image(WidePath("really-a-jpeg.xyz").c_str(), &manager);
    // -6 is the result when no decoder takes the file. The size queries then answer 0 and raise no
    // error of their own.
    EXPECT_EQ(image.Open(), -6);
    EXPECT_EQ(image.GetWidth(), 0);
  }
  ChoiceSetIgnoreExtension(1);
  CPlugInManager& probing = StartManager({});
  ASSERT_TRUE(probing.GetIgnoreFileExtension());
  Image image(WidePath("really-a-jpeg.xyz").c_str(), &probing);
  EXPECT_EQ(image.GetWidth(), 10);
  ImageDecodeParams params;
  EXPECT_TRUE(image.DecodePage(params));
  Image folder(WidePath("folder.xyz").c_str(), &probing);
  EXPECT_LT(folder.Open(), 0);
  // A missing file has its own code, -200, distinct from the -6 of a file that exists but finds no
  // decoder.
  Image missing(WidePath("missing.png").c_str(), &probing);
  EXPECT_EQ(missing.Open(), -200);
}

TEST_F(DecoderChoiceTest, ImageDescribesPagesOnceAndFitsTargets) {
  FixturePixels pixels = MakeFixturePattern(40, 30, 1, false);
  ASSERT_TRUE(WriteFixturePng(Path("fit.png"), pixels, false, false));
  CPlugInManager& manager = StartManager({});
  Image image(WidePath("fit.png").c_str(), &manager);
  EXPECT_EQ(image.GetWidth(), 40);
  // The width query above has to come first, since it opens the file and fills the page record.
  // With the file gone, another read could not succeed.
  std::filesystem::remove(Path("fit.png"));
  EXPECT_EQ(image.GetHeight(), 30);  // answered from the page record, without reopening
  // The file has one page, so index 5 is out of range: sizes answer 0 and the DIB handle is null.
  EXPECT_EQ(image.GetWidth(5), 0);
  EXPECT_TRUE(image.GetPageDIB(5).IsNull());

  // A box side of 0 sets no limit: 400x300 in 100x0 is scaled by 1/4 to 100x75. A side never
  // shrinks to nothing: 1x400 in 100x100 would be 0.25 wide and is held at 1. Pictures that
  // already fit are not enlarged, and a size with a zero side comes back unchanged.
  struct {
    SIZE size, box, expected;
  } fits[] = {
      {{400, 300}, {100, 0}, {100, 75}}, {{1, 400}, {100, 100}, {1, 100}}, {{50, 20}, {100, 100}, {50, 20}},
      {{0, 20}, {10, 10}, {0, 20}},      {{1000, 1}, {10, 10}, {10, 1}},
  };
  for (auto& f : fits) {
    SIZE out = FitSizeInBox(f.size, f.box);
    EXPECT_EQ(out.cx, f.expected.cx);
    EXPECT_EQ(out.cy, f.expected.cy);
  }

  ASSERT_TRUE(WriteFixturePng(Path("big.png"), pixels, false, false));
  Image big(WidePath("big.png").c_str(), &manager);
  ImageDecodeParams params;
  // 40x30 has to fit in 20x20. The width decides the scale, 1/2, so the height becomes 15.
  params.maxWidth = 20;
  params.maxHeight = 20;
  ASSERT_TRUE(big.DecodePage(params));
  EXPECT_EQ(big.GetPageDIB()->GetWidth(), 20);
  EXPECT_EQ(big.GetPageDIB()->GetHeight(), 15);
  // Releasing with true also drops the page descriptions, hence the count of 0. The format can
  // still be asked for afterwards, and big.png still exists if it has to be read again.
  big.ReleaseDecoder(true);
  EXPECT_EQ(big.GetDescribedPageCount(), 0);
  EXPECT_EQ(big.GetFormatCode(), MakeFormatCode("PNG "));
}

TEST_F(DecoderChoiceTest, SymbolicLinkIsFollowedLikeAShortcut) {
  FixturePixels pixels = MakeFixturePattern(12, 8, 1, false);
  // Written big-endian, which is why IsLittleEndian must answer 0 further down.
  ASSERT_TRUE(WriteFixtureTiff(Path("target.tif"), {pixels}, true));
  std::filesystem::create_symlink(Path("target.tif"), Path("shortcut.LNK"));
  CPlugInManager& manager = StartManager({});
  Image image(WidePath("shortcut.LNK").c_str(), &manager);
  EXPECT_EQ(image.GetWidth(), 12);
  FileImageSource source(WidePath("shortcut.LNK").c_str(), 0, 0);
  ASSERT_TRUE(source.Open());
  // The source reports the path of the target, not of the link that was opened.
  EXPECT_EQ(std::u16string(source.GetFileName(nullptr)), WidePath("target.tif"));
  EXPECT_EQ(source.IsLittleEndian(), 0);
  // The limit is inclusive: exactly the file size is available, one byte more is not. After Close
  // the size counts as 0, so a request for 0 bytes still succeeds and 1 fails.
  EXPECT_TRUE(source.EnsureAvailable(uint32_t(source.GetSize())));
  EXPECT_FALSE(source.EnsureAvailable(uint32_t(source.GetSize()) + 1));
  source.Close();
  EXPECT_TRUE(source.EnsureAvailable(0));
  EXPECT_FALSE(source.EnsureAvailable(1));
}
