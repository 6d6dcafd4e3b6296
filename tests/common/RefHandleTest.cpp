#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RefHandle.h"

namespace {

struct CRefBase {
  virtual ~CRefBase() = default;
  int value = 1;
};

// Destroyed as the type it was made with, even when the last handle is a base handle; a second
// base ahead of CRefBase puts the CRefBase part at another address than the object.
struct CRefOther {
  virtual ~CRefOther() = default;
  int other = 2;
};
struct CRefDerived : CRefOther, CRefBase {
  explicit CRefDerived(int* destroyed) : destroyed(destroyed) {}
  ~CRefDerived() override { ++*destroyed; }
  int* destroyed;
};

}  // namespace

TEST(RefHandle, DerivedAndBaseHandlesShareOneCountAndDestroyTheObjectOnce) {
  int destroyed = 0;
  CRefHandle<CRefBase> base;
  {
    CRefHandle<CRefDerived> derived(new CRefDerived(&destroyed));
    base = derived;
    EXPECT_EQ(derived.GetCount(), 2);
    EXPECT_TRUE(base.SameObject(derived));
    EXPECT_EQ(base.Get(), static_cast<CRefBase*>(derived.Get()));
    EXPECT_EQ(base->value, 1);
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(base.GetCount(), 1);
  base.Release();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(base.IsNull());
  EXPECT_EQ(base.GetCount(), 0);
}

TEST(RefHandle, CopiesOnManyThreadsLeaveTheCountRight) {
  int destroyed = 0;
  CRefHandle<CRefDerived> handle(new CRefDerived(&destroyed));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([handle] {
      for (int i = 0; i < 1000; ++i) {
        CRefHandle<CRefBase> copy = handle;
        CRefHandle<CRefBase> moved = std::move(copy);
        EXPECT_FALSE(moved.IsEmpty());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(handle.GetCount(), 1);
  EXPECT_EQ(destroyed, 0);
  handle = CRefHandle<CRefDerived>();
  EXPECT_EQ(destroyed, 1);
}
