// The renderer's kept pixel blocks: what is reused, and how much stays resident. Blocks are
// mapped but, past the few pages one test writes, never written here, so the sizes cost address
// space only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "../../../platform/d2d/src/D2DInternal.h"

namespace {

constexpr size_t kMB = size_t(1) << 20;

}  // namespace

// A block given back serves a later one of its size; a drawing's buffer takes a larger kept
// block where a new one would pass the most ever asked for at once.
TEST(RecycledBlockTest, DrawingBufferTakesLargerKeptBlockRatherThanGrowing) {
  d2dsw::CBlockRecycler blocks;
  void* plane = blocks.Take(32 * kMB, true);
  blocks.Give(plane);
  void* again = blocks.Take(30 * kMB, true);
  EXPECT_EQ(again, plane);  // within a quarter: reused as before
  blocks.Give(again);

  void* level = blocks.Take(8 * kMB, true);
  EXPECT_EQ(level, plane);
  d2dsw::CBlockRecycler::Counts counts = blocks.Count();
  EXPECT_EQ(counts.kept, 0u);
  EXPECT_EQ(counts.held, 32 * kMB);
  blocks.Give(level);
  counts = blocks.Count();
  EXPECT_EQ(counts.kept, 32 * kMB);
  EXPECT_EQ(counts.held, 0u);
  EXPECT_EQ(counts.askedMost, 32 * kMB);
}

// A bitmap's pixels (which may be kept for long) never take a much larger block: theirs is new,
// and kept blocks go, the oldest first, until kept and handed-out blocks together are within
// the most ever asked for at once.
TEST(RecycledBlockTest, KeptAndHandedOutStayWithinTheMostAskedAtOnce) {
  struct Case {
    const char* name;
    size_t first, second;  // taken together, then given back, first one first
    size_t asked;          // a bitmap's block asked for afterwards
    size_t kept;           // kept once it is out
  } cases[] = {
      {"one plane, a smaller bitmap", 32 * kMB, 0, 8 * kMB, 0},
      {"a plane and a bitmap, then a smaller bitmap", 32 * kMB, 8 * kMB, 6 * kMB, 8 * kMB},
      {"two bitmaps, then one of their size", 8 * kMB, 8 * kMB, 8 * kMB, 8 * kMB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d2dsw::CBlockRecycler blocks;
    void* first = blocks.Take(c.first, false);
    void* second = c.second ? blocks.Take(c.second, false) : nullptr;
    blocks.Give(first);
    blocks.Give(second);
    void* bitmap = blocks.Take(c.asked, false);
    ASSERT_NE(bitmap, nullptr);
    const d2dsw::CBlockRecycler::Counts counts = blocks.Count();
    EXPECT_EQ(counts.kept, c.kept);
    EXPECT_LE(counts.kept + counts.held, counts.askedMost);
    blocks.Give(bitmap);
  }
}

// A drawing's buffer takes a new block while kept ones leave room under the most asked for:
// only one that would pass it is served from a larger block.
TEST(RecycledBlockTest, DrawingBufferIsNewWhileThereIsRoom) {
  d2dsw::CBlockRecycler blocks;
  void* first = blocks.Take(32 * kMB, false);
  void* second = blocks.Take(32 * kMB, false);
  blocks.Give(first);
  blocks.Give(second);
  void* bitmap = blocks.Take(16 * kMB, false);  // the oldest plane goes
  blocks.Give(bitmap);
  d2dsw::CBlockRecycler::Counts counts = blocks.Count();
  EXPECT_EQ(counts.kept, 48 * kMB);
  EXPECT_EQ(counts.askedMost, 64 * kMB);

  void* level = blocks.Take(8 * kMB, true);  // 48 kept and 8 more: within 64
  EXPECT_NE(level, second);
  EXPECT_NE(level, bitmap);
  counts = blocks.Count();
  EXPECT_EQ(counts.kept, 48 * kMB);
  EXPECT_EQ(counts.held, 8 * kMB);
  blocks.Give(level);
  EXPECT_LE(blocks.Count().kept, blocks.Count().askedMost);
}

// A kept block that goes to make room for a new one lends it its pages: cut down to a smaller
// block, or at the front of a larger one, what was written there is still there (resident
// pages, not fresh ones), and all of the new block can be written.
TEST(RecycledBlockTest, ABlockLetGoLendsItsPagesToTheNewOne) {
  struct Case {
    const char* name;
    size_t kept, asked;
  } cases[] = {{"a bitmap smaller than the kept plane", 32 * kMB, 8 * kMB},
               {"a plane larger than the kept bitmap", 8 * kMB, 16 * kMB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d2dsw::CBlockRecycler blocks;
    auto* old = static_cast<uint8_t*>(blocks.Take(c.kept, false));
    for (size_t i = 0; i < 4096; ++i) old[i] = static_cast<uint8_t>(i * 7 + 1);
    blocks.Give(old);
    auto* made = static_cast<uint8_t*>(blocks.Take(c.asked, false));
    ASSERT_NE(made, nullptr);
    size_t same = 0;
    for (size_t i = 0; i < 4096; ++i) same += made[i] == static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(same, 4096u);
    memset(made, 0x5a, c.asked);
    EXPECT_EQ(made[c.asked - 1], 0x5a);
    const d2dsw::CBlockRecycler::Counts counts = blocks.Count();
    EXPECT_EQ(counts.kept, 0u);
    EXPECT_EQ(counts.held, c.asked);
    blocks.Give(made);
  }
}

// Kept blocks each too small for a new one lend it their pages together, the largest first and
// whole huge pages at a time: what was written in each is still there, one after the other, and
// all of the new block can be written.
TEST(RecycledBlockTest, BlocksLetGoLendTheirPagesTogether) {
  d2dsw::CBlockRecycler blocks;
  auto* smaller = static_cast<uint8_t*>(blocks.Take(6 * kMB, false));
  auto* larger = static_cast<uint8_t*>(blocks.Take(8 * kMB, false));
  for (size_t i = 0; i < 4096; ++i) {
    larger[i] = static_cast<uint8_t>(i * 7 + 1);
    smaller[i] = static_cast<uint8_t>(i * 5 + 3);
  }
  blocks.Give(smaller);
  blocks.Give(larger);
  auto* made = static_cast<uint8_t*>(blocks.Take(12 * kMB, false));
  ASSERT_NE(made, nullptr);
  size_t fromLarger = 0, fromSmaller = 0;
  for (size_t i = 0; i < 4096; ++i) {
    fromLarger += made[i] == static_cast<uint8_t>(i * 7 + 1);
    fromSmaller += made[8 * kMB + i] == static_cast<uint8_t>(i * 5 + 3);
  }
  EXPECT_EQ(fromLarger, 4096u);
  EXPECT_EQ(fromSmaller, 4096u);
  memset(made, 0x5a, 12 * kMB);
  EXPECT_EQ(made[12 * kMB - 1], 0x5a);
  const d2dsw::CBlockRecycler::Counts counts = blocks.Count();
  EXPECT_EQ(counts.kept, 0u);
  EXPECT_EQ(counts.held, 12 * kMB);
  blocks.Give(made);
}
