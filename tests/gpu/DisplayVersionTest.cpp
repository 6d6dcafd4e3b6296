/*
 * Checks what a picture store hands out, as set and for display, and when it lets go of the cache
 * object attached to it. The cache objects raise and lower a counter in the test, which makes each
 * release visible. The inner block ends the store before the last count, so its destructor is
 * covered too.
 */
#include "GpuTestBase.h"

using DisplayVersionTest = GpuTest;

namespace {

struct CDisplayTestCache : CDIBAndCachedVersions::CacheObject {
  explicit CDisplayTestCache(int* alive) : alive(alive) { ++*alive; }
  ~CDisplayTestCache() override { --*alive; }
  // Owned by the test and declared before the store, since the destructor still writes to it.
  int* alive;
};

}  // namespace

TEST_F(DisplayVersionTest, WidePicturesConvertOnceAndNewPicturesDropTheCache) {
  int alive = 0;
  {
    CDIBAndCachedVersions store;
    CDIBHandle wide = Dib(2, 2, 64);
    memset(wide->GetBits(), 0xFF, wide->GetStride() * 2);
    store.SetImage(wide, false);
    EXPECT_TRUE(store.GetImage(false) == wide);
    CDIBHandle shown = store.GetImage(true);
    ASSERT_FALSE(shown.IsNull());
    EXPECT_EQ(shown->GetFormat(), DIB_FORMAT_BGRA32);
    EXPECT_TRUE(store.GetImage(true) == shown);  // converted on the first call only

    store.SetCacheObject(new CDisplayTestCache(&alive));
    store.SetImage(wide, false);  // the same picture keeps the cache object, not the copy
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(store.GetImage(true) == shown);
    store.SetImage(wide, true);
    EXPECT_EQ(alive, 0);

    store.SetCacheObject(new CDisplayTestCache(&alive));
    CDIBHandle grey16;
    m_dibs->GetDIB(grey16, 2, 2, 16, 0, nullptr, nullptr, TRUE);
    store.SetImage(grey16, false);  // another picture
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(store.GetImage(true)->GetFormat(), DIB_FORMAT_BGRA32);
    // A 32-bit picture needs no conversion, so the display version is the same DIB.
    CDIBHandle plain = Dib(2, 2, 32);
    store.SetImage(plain, false);
    EXPECT_TRUE(store.GetImage(true) == plain);
    store.SetCacheObject(new CDisplayTestCache(&alive));
  }
  EXPECT_EQ(alive, 0);
}
