/*
 * Checks how the preview's frame cache sizes itself, which picture it evicts, how its keys stay
 * apart and when a miss leads to a decode. A physical memory total gives the budget, and a frame
 * size then turns that budget into a picture count. The eviction tests put pictures straight into
 * the fixture's cache under small hand-made keys. The last two tests first hand it a document, and
 * for video an engine link, then ask for keys built from a media id and a time stamp.
 */
#include <gtest/gtest.h>

#include <string>

#include "Dib.h"
#include "DibFactory.h"
#include "EngineMediaWriter.h"
#include "MediaFrameCacheManager.h"
#include "PreviewEngineLink.h"
#include "PreviewTestDocument.h"
#include "TimeStamp.h"
#include "atlimage.h"
#include "support/TestAppContext.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"

namespace {

// Each call makes a separate 32-bit picture. Its pixels are left unset, since the tests compare
// these handles and not their colours.
CDIBHandle FrameCacheTestPicture(int w, int h) {
  CDIBFactory::CreateInstance();
  CDIBHandle out;
  CDIBFactory::GetInstance()->GetDIB(out, w, h, 32);
  return out;
}

// A 1 GiB machine: room for 35,933 pictures at first.
class MediaFrameCacheTest : public testing::Test {
 protected:
  MediaFrameCacheTest() : cache(1073741824.0) {}
  // Decoding on a miss makes DIBs: the factory must exist whatever ran before.
  void SetUp() override { CDIBFactory::CreateInstance(); }
  CMediaFrameCacheManager cache;
};

// Widens each byte to one UTF-16 unit without decoding UTF-8, so the text has to be ASCII.
CString FrameCacheU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// A 64x48 H.264 file of 10 frames, left half dark and right half light, from the engine's encoder.
bool FrameCacheWriteVideo(const std::string& path) {
  return testmedia::WriteVideo(path, 64, 48, 10, testmedia::HalvesPainter(40, 220));
}

}  // namespace

TEST(MediaFrameCacheBudget, BudgetAndFirstCapacityFollowPhysicalMemory) {
  // The fraction is 2.4 over the square root of the total in MiB, held between 0.07 and 0.32. For
  // 2 GiB the formula gives about 0.053, so 0.07 applies; for 16 MiB it gives 0.6, so 0.32
  // applies.
  struct Case {
    double total, budget;
    int capacity;
  } cases[] = {
      {1073741824.0, 80530636.8, 71861},           // fraction 2.4 / 32 = 0.075
      {2147483648.0, 150323855.36, 143719},        // 0.07
      {8589934592.0, 601295421.44, 143719},        // 0.07
      {64.0 * 1048576.0, 20132659.2, 35933},       // 0.3 of 64 MiB
      {16.0 * 1048576.0, 5368709.12, 35933},       // capped at 0.32
      {600.0 * 1048576.0, 61643427.7567, 50821},      // 2.4 / sqrt(600)
  };
  for (const Case& c : cases) {
    double budget = 0;
    int capacity = 0;
    CMediaFrameCacheManager::ComputeMemoryBudget(c.total, budget, capacity);
    EXPECT_NEAR(budget, c.budget, c.budget * 1e-6) << c.total;
    EXPECT_EQ(capacity, c.capacity) << c.total;
  }
  CMediaFrameCacheManager big(8589934592.0);
  big.SetFrameSize(MXLayerSize{1920, 1920}, 0);
  // A picture costs width x height x 4 bytes: 601,295,421 / 14,745,600 is 40.8, rounded down to
  // 40. At 120x90 the divisor is 43,200, which gives 13,918.
  EXPECT_EQ(big.GetCapacity(), 40);
  big.SetFrameSize(MXLayerSize{120, 90}, 0);
  EXPECT_EQ(big.GetCapacity(), 13918);
  big.SetFrameSize(MXLayerSize{0, 90}, 0);
  EXPECT_EQ(big.GetCapacity(), 13918) << "a size without area leaves the capacity";
}

TEST_F(MediaFrameCacheTest, RecencyOrderDecidesEviction) {
  cache.SetCapacity(3);
  CDIBHandle a = FrameCacheTestPicture(2, 2), b = FrameCacheTestPicture(2, 2), c = FrameCacheTestPicture(2, 2);
  EXPECT_TRUE(cache.Put(1, a, 0));
  EXPECT_TRUE(cache.Put(2, b, 0));
  EXPECT_TRUE(cache.Put(3, c, 0));
  EXPECT_FALSE(cache.Put(1, c, 0)) << "no replace: keeps the old picture and its recency";
  CDIBHandle out;
  // The read makes 1 the newest, so the order from the oldest is now 2, 3, 1.
  EXPECT_TRUE(cache.GetFrame(1, out, 1));
  EXPECT_TRUE(out == a);
  EXPECT_TRUE(cache.Put(4, a, 0));  // evicts 2, the oldest after 1 was read
  EXPECT_FALSE(cache.Contains(2));
  EXPECT_TRUE(cache.PutReplacing(3, a));  // 3 becomes the newest
  EXPECT_TRUE(cache.Put(5, a, 0));        // evicts 1
  EXPECT_FALSE(cache.Contains(1));
  EXPECT_TRUE(cache.Contains(3));
  EXPECT_TRUE(cache.Contains(4));

  cache.SetCapacity(10);
  EXPECT_EQ(cache.GetCount(), 3) << "raising evicts nothing";
  cache.SetCapacity(1);
  EXPECT_EQ(cache.GetCount(), 1);
  EXPECT_TRUE(cache.Contains(5)) << "lowering keeps the newest";

  CDIBHandle kept;
  cache.GetFrame(5, kept, 1);
  cache.Clear();
  EXPECT_EQ(cache.GetCount(), 0);
  // The handle still holds a picture from the earlier read, so the null check below shows that a
  // miss empties it.
  EXPECT_FALSE(cache.GetFrame(5, out, 1));
  EXPECT_TRUE(out.IsNull());
  EXPECT_FALSE(kept.IsNull()) << "an evicted picture stays valid for its holder";
}

TEST_F(MediaFrameCacheTest, RemovedPictureLeavesTheRecencyOrderOfTheOthers) {
  cache.SetCapacity(3);
  CDIBHandle a = FrameCacheTestPicture(2, 2);
  for (uint64_t key : {1, 2, 3}) EXPECT_TRUE(cache.Put(key, a, 0));
  EXPECT_TRUE(cache.Remove(2));
  EXPECT_FALSE(cache.Remove(2));
  EXPECT_FALSE(cache.Contains(2));
  EXPECT_EQ(cache.GetCount(), 2);
  // The freed place takes a new picture without eviction; the next one evicts the oldest, 1.
  EXPECT_TRUE(cache.Put(4, a, 0));
  // This lookup must not count as a use: 1 stays the oldest and is evicted by the next Put.
  EXPECT_TRUE(cache.Contains(1));
  EXPECT_TRUE(cache.Put(5, a, 0));
  EXPECT_FALSE(cache.Contains(1));
  for (uint64_t key : {3, 4, 5}) EXPECT_TRUE(cache.Contains(key)) << key;
  cache.Clear();
  EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(MediaFrameCacheTest, LargeMediaIdsAndFastRatesKeepTheirOwnPictures) {
  // Pairs that shared a key while the fields spilled into their neighbours.
  struct Pair {
    int32_t idA;
    CTimeStamp timeA;
    int32_t idB;
    CTimeStamp timeB;
  } pairs[] = {{65536, CTimeStamp(0, 0, 30), 0, CTimeStamp(0, 1, 30)},
               {5, CTimeStamp(1, 32, 60), 5, CTimeStamp(2, 0, 60)},
               {65541, CTimeStamp(7, 3, 30), 5, CTimeStamp(7, 4, 30)}};
  for (const Pair& p : pairs) {
    cache.Clear();
    CDIBHandle a = FrameCacheTestPicture(2, 2), b = FrameCacheTestPicture(2, 2);
    EXPECT_TRUE(cache.Put(MakeFrameCacheKey(p.idA, p.timeA), a, 0));
    // Put with a last argument of 0 refuses a key already present, so two equal keys would fail
    // here. The reads below then check that each key returns its own picture.
    EXPECT_TRUE(cache.Put(MakeFrameCacheKey(p.idB, p.timeB), b, 0)) << p.idA;
    CDIBHandle out;
    ASSERT_TRUE(cache.GetFrame(MakeFrameCacheKey(p.idA, p.timeA), out, 1));
    EXPECT_TRUE(out == a) << p.idA;
    ASSERT_TRUE(cache.GetFrame(MakeFrameCacheKey(p.idB, p.timeB), out, 1));
    EXPECT_TRUE(out == b) << p.idB;
  }
}

TEST_F(MediaFrameCacheTest, MissesDecodeOnlyWhenAskedAndOnlyDecodableMedia) {
  CTestRegistryFolder temp("preview-frame-cache");
  CTestAppContext context;
  context.Use(AppPlugInManager, MakeTestPlugInHost());
  CPreviewTestDocument document;
  const std::string folder = temp.Path() + "/";
  const std::string image = folder + "frame_cache_image.png";
  {
    CImage png;
    ASSERT_TRUE(png.Create(40, 20, 24));
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) png.SetPixel(x, y, RGB(200, 10, 10));
    ASSERT_TRUE(SUCCEEDED(png.Save(FrameCacheU16(image).GetString())));
  }
  // The number after the path is the media kind: 3 for an image, 2 for sound, and 1 for video in
  // the next test. The last number is the rotation in degrees.
  document.media[1] = {FrameCacheU16(image), 3, 0};
  document.media[2] = {FrameCacheU16(folder + "frame_cache_song.wav"), 2, 0};
  document.media[3] = {CString(), 3, 0};
  // The cache outlives this local document, so nothing may ask it to decode once the test body has
  // ended. The image has to decode without an engine link.
  cache.SetDecodeSources(&document, nullptr);
  cache.SetFrameSize(MXLayerSize{20, 20}, 0);

  const uint64_t imageKey = MakeFrameCacheKey(1, CTimeStamp(0, 0));
  CDIBHandle out;
  EXPECT_FALSE(cache.GetFrame(imageKey, out, 1)) << "the compose path never decodes";
  EXPECT_TRUE(out.IsNull());
  EXPECT_EQ(cache.GetCount(), 0);

  // A last argument of 0 decodes on a miss, while 1 only looks in the cache. Halving the 40x20
  // image makes it fit 20x20 as 20x10.
  ASSERT_TRUE(cache.GetFrame(imageKey, out, 0));
  EXPECT_EQ(out->GetWidth(), 20) << "fitted into the frame size";
  EXPECT_EQ(out->GetHeight(), 10);
  EXPECT_EQ(out->GetFormat(), 296);
  RGBQUAD pixel = out->GetPixelColor(5, 5);
  EXPECT_EQ(pixel.rgbRed, 200);
  EXPECT_EQ(pixel.rgbBlue, 10);
  EXPECT_EQ(cache.GetFrameSize().height, 20) << "a decode does not change the size asked for later";
  MXLayerSize size{20, 20};
  // The result 1 means the picture was cached already. A fresh decode gives 2, as in the video
  // test, and 0 means there is no picture.
  EXPECT_EQ(cache.CacheFrame(imageKey, size), 1);

  for (int media : {2, 3, 4}) {
    MXLayerSize asked{20, 20};
    EXPECT_EQ(cache.CacheFrame(MakeFrameCacheKey(media, CTimeStamp(0, 0)), asked), 0) << media;
  }
  // A negative id yields the all-ones key, which CacheFrame turns down like media it cannot
  // decode.
  EXPECT_EQ(MakeFrameCacheKey(-1, CTimeStamp(0, 0)), ~0ull);
  MXLayerSize asked{20, 20};
  EXPECT_EQ(cache.CacheFrame(~0ull, asked), 0);
}

TEST_F(MediaFrameCacheTest, VideoFramesComeThroughTheEngineAndTurnWithTheMedia) {
  const std::string video = testing::TempDir() + "frame_cache_video.mp4";
  ASSERT_TRUE(FrameCacheWriteVideo(video));
  CPreviewTestDocument document;
  document.media[4] = {FrameCacheU16(video), 1, 0};
  document.media[5] = {FrameCacheU16(video), 1, 90};
  CPreviewEngineLink link;
  cache.SetDecodeSources(&document, &link);
  cache.SetFrameSize(MXLayerSize{64, 64}, 0);

  // Goes in as the box to fit and comes back as the picture's size; 64x48 fits 64x64 without
  // scaling.
  MXLayerSize size{64, 64};
  const uint64_t key = MakeFrameCacheKey(4, CTimeStamp(0, 5));
  ASSERT_EQ(cache.CacheFrame(key, size), 2);
  EXPECT_EQ(size.width, 64);
  EXPECT_EQ(size.height, 48);
  CDIBHandle frame;
  ASSERT_TRUE(cache.GetFrame(key, frame, 1));
  // Both samples lie well inside their half, away from the edge at x 32, and the slack of 12
  // allows for lossy H.264.
  EXPECT_NEAR(frame->GetPixelColor(8, 24).rgbGreen, 40, 12);
  EXPECT_NEAR(frame->GetPixelColor(56, 24).rgbGreen, 220, 12);

  MXLayerSize turned{64, 64};
  ASSERT_EQ(cache.CacheFrame(MakeFrameCacheKey(5, CTimeStamp(0, 5)), turned), 2);
  EXPECT_EQ(turned.width, 48) << "a quarter turn swaps the sides";
  EXPECT_EQ(turned.height, 64);
}
