/*
 * Checks how the image factory shares, wraps, copies and reports images. It keeps a registry keyed
 * by pixel memory, so asking for an image over known memory gives the existing one or a view that
 * holds its parent. The tests follow this through handle reference counts and the global count of
 * live images, which makes the order of releases part of what they check. Some also change the
 * global allocation limit or the trace sink, and those settings act on every later allocation or
 * message.
 */
#include <string>
#include <vector>

#include "DibTestBase.h"
#include "Utf.h"

namespace {
// Collects the factory's messages as UTF-8; a test must clear it before installing Capture.
std::vector<std::string> g_trace;
void Capture(const char16_t* text) { g_trace.push_back(Utf16ToUtf8(text)); }
}  // namespace

TEST_F(DibTest, CopiedHandlesShareOneImage) {
  CDIBHandle a = Make(4, 4, 24);
  EXPECT_EQ(a.GetRefCount(), 2);  // the user and the registry
  CDIBHandle b = a;
  EXPECT_EQ(a.GetRefCount(), 3);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(b.IsSameAs(a.Get()));
  a.Release();
  EXPECT_EQ(CDIB::GetLiveCount(), 1);
  // The registry's own reference does not keep an image alive: when the last user handle goes, the
  // image is destroyed and its registry node removed.
  b.Release();
  EXPECT_EQ(CDIB::GetLiveCount(), 0);
  EXPECT_EQ(m_factory->GetRegistryNodeCount(), 0u);
}

TEST_F(DibTest, HandleAssignmentMoveAndSelf) {
  CDIBHandle a = Make(2, 2, 8);
  CDIBHandle b = Make(2, 2, 8);
  b = a;  // b's old image goes
  EXPECT_EQ(CDIB::GetLiveCount(), 1);
  CDIBHandle& same = b;
  // The count must stay at 3, for a, b and the registry. An assignment that let go of the old
  // image without regard to the shared target could destroy what it is about to take.
  b = same;  // assignment to itself
  EXPECT_EQ(a.GetRefCount(), 3);
  // A move hands the reference over, so the count is unchanged and b is left empty.
  CDIBHandle c = std::move(b);
  EXPECT_TRUE(b.IsNull());
  EXPECT_EQ(a.GetRefCount(), 3);
  DestroyDIBHandle(&c);
  EXPECT_EQ(a.GetRefCount(), 2);
}

TEST_F(DibTest, GetDIBOverRegisteredMemory) {
  CDIBHandle base = Make(8, 4, 32);
  BYTE* memory = base->GetBits();
  // Same geometry: the very same image.
  CDIBHandle same;
  m_factory->GetDIB(same, 8, 4, 32, 0, nullptr, memory);
  EXPECT_TRUE(same == base);
  // Other geometry inside the block: a view that keeps the image alive.
  CDIBHandle view;
  // Half the rows over the same start address: the geometry differs but fits in the block, so this
  // makes a second image instead of returning the first.
  m_factory->GetDIB(view, 8, 2, 32, 0, nullptr, memory);
  ASSERT_TRUE(view.Get());
  EXPECT_FALSE(view == base);
  EXPECT_EQ(view->GetBits(), memory);
  EXPECT_EQ(m_factory->GetRegisteredImageCount(), 2u);
  base.Release();
  same.Release();
  // No handle to the base is left, but the view still holds it; releasing the view then takes both
  // away.
  EXPECT_EQ(CDIB::GetLiveCount(), 2);
  view.Release();
  EXPECT_EQ(CDIB::GetLiveCount(), 0);
}

TEST_F(DibTest, GetDIBOverRegisteredMemoryRefusesLargerGeometry) {
  CDIBHandle base = Make(8, 4, 32);
  CDIBHandle big;
  // 40 rows would need 1280 bytes, and the block has only 128, so the request is refused and the
  // handle stays null.
  m_factory->GetDIB(big, 8, 40, 32, 0, nullptr, base->GetBits());
  EXPECT_TRUE(big.IsNull());
}

TEST_F(DibTest, RegisteringSecondImageOverSameMemory) {
  CDIBHandle base = Make(4, 4, 24);
  // A second image over the same memory and size gives up the memory and yields the first.
  BITMAPINFOHEADER* header = AllocDIBHeader(0);
  *header = base->GetHeader()->bmiHeader;
  // From here until Register two images refer to one block of memory. Register settles it by
  // pointing this handle at the first image.
  CDIBHandle second(new CDIB(header, base->GetBits()));
  EXPECT_EQ(CDIB::GetLiveCount(), 2);
  m_factory->Register(second);
  EXPECT_TRUE(second == base);
  EXPECT_EQ(CDIB::GetLiveCount(), 1);  // destroyed without freeing the memory
  Pattern(base);                       // the memory is still usable
}

TEST_F(DibTest, CreateViewOfWholeImageIsTheImage) {
  CDIBHandle base = Make(4, 6, 24);
  CDIBHandle whole, part;
  m_factory->CreateView(whole, 4, 6, 24, 0, nullptr, FALSE, base, 0);
  EXPECT_TRUE(whole == base);
  // Three of the six rows: a smaller geometry gives a separate view, even at offset 0.
  m_factory->CreateView(part, 4, 3, 24, 0, nullptr, FALSE, base, 0);
  ASSERT_TRUE(part.Get());
  EXPECT_FALSE(part == base);
  base.Release();
  whole.Release();
  EXPECT_EQ(CDIB::GetLiveCount(), 2);
  part.Release();
}

TEST_F(DibTest, CreateFromHeaderWrapsAndShares) {
  BITMAPINFOHEADER* header = AllocDIBHeader(0);
  *header = BITMAPINFOHEADER{40, 3, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes, rounded up to 12, and 3 rows
  // make 36.
  BYTE* memory = AllocDIBMemory(36);
  CDIBHandle a;
  m_factory->CreateFromHeader(a, header, memory);
  ASSERT_TRUE(a.Get());
  EXPECT_EQ(a->GetBits(), memory);
  BITMAPINFOHEADER* again = AllocDIBHeader(0);
  *again = *header;
  CDIBHandle b;
  m_factory->CreateFromHeader(b, again, memory);
  // Memory that is already registered gives the existing image, even though the caller came with
  // another header.
  EXPECT_TRUE(a == b);
  CDIBHandle none;
  m_factory->CreateFromHeader(none, AllocDIBHeader(0), nullptr);
  EXPECT_TRUE(none.IsNull());
}

TEST_F(DibTest, CopyDIBIsDeep) {
  struct Case {
    int width, height, bits;
  } cases[] = {{5, 3, 24}, {5, 3, 32}, {5, 3, 8}, {5, 3, 1}, {5, 3, 64}, {3, 2, 16}};
  for (const Case& c : cases) {
    CDIBHandle s = Make(c.width, c.height, c.bits);
    Pattern(s, unsigned(c.bits));
    CDIBHandle d;
    m_factory->CopyDIB(d, s);
    ASSERT_TRUE(d.Get());
    EXPECT_NE(d->GetBits(), s->GetBits());
    EXPECT_EQ(d->GetFormat(), s->GetFormat());
    for (int y = 0; y < c.height; ++y)
      EXPECT_EQ(std::memcmp(d->GetScanLine(y), s->GetScanLine(y), size_t((c.width * c.bits + 7) / 8)), 0);
  }
  CDIBHandle grey = Make(3, 2, 16, nullptr, 0, TRUE), greyCopy;
  m_factory->CopyDIB(greyCopy, grey);
  // 16-bit colour and 16-bit grey have the same depth, so the copy must carry over the grey flag
  // or the format would come out as 37.
  EXPECT_EQ(greyCopy->GetFormat(), 80);
  CDIBHandle empty, out;
  m_factory->CopyDIB(out, empty);
  EXPECT_TRUE(out.IsNull());
}

TEST_F(DibTest, StripedCopiesBecomeContiguous) {
  // The image needs 999 * 8 * 1100 = 8,791,200 bytes, more than this limit of 5,242,880, so it can
  // only be made in strips.
  CDIB::SetAllocationLimit(5 * 1024 * 1024);
  m_factory->SetAllowStrips(1);
  CDIBHandle s = Make(999, 1100, 64);
  ASSERT_TRUE(s.Get() && s->IsStriped());
  Pattern(s);
  // The limit must be lifted first, because the contiguous copy needs the whole amount in one
  // block.
  CDIB::SetAllocationLimit(0);
  CDIBHandle c = MakeContiguousDIB(s);
  ASSERT_TRUE(c.Get());
  EXPECT_FALSE(c->IsStriped());
  EXPECT_EQ(m_factory->GetAllowStrips(), 1);  // restored
  EXPECT_LT(c->GetStride(), s->GetStride());
  for (int y : {0, 523, 524, 1099}) EXPECT_EQ(std::memcmp(c->GetScanLine(y), s->GetScanLine(y), 999 * 8), 0);
  CDIBHandle copy;
  m_factory->CopyDIB(copy, s);
  EXPECT_EQ(std::memcmp(copy->GetScanLine(1099), s->GetScanLine(1099), 999 * 8), 0);
  m_factory->SetAllowStrips(0);
  CDIBHandle plain = Make(4, 4, 24);
  // An image that is already contiguous comes back as the same image, without a copy.
  EXPECT_TRUE(MakeContiguousDIB(plain) == plain);
}

TEST_F(DibTest, AllocationFailureWritesMessageAndReport) {
  g_trace.clear();
  CDIBFactory::SetTraceSink(Capture);
  CDIBHandle keep = Make(100, 100, 32);  // 40,000 bytes
  CDIBHandle view;
  m_factory->CreateView(view, 100, 50, 32, 0, nullptr, FALSE, keep, 0);
  // The request below is for 20000 * 20000 * 4 bytes, or 1,562,500 KB, far above this limit of 1
  // MB.
  CDIB::SetAllocationLimit(1 << 20);
  CDIBHandle big = Make(20000, 20000, 32);
  // The sink is removed before the checks, so an early return from an ASSERT cannot leave Capture
  // installed for other tests.
  CDIBFactory::SetTraceSink(nullptr);
  EXPECT_TRUE(big.IsNull());
  EXPECT_TRUE(m_factory->HasFailed());
  ASSERT_EQ(g_trace.size(), 6u);
  EXPECT_EQ(g_trace[0], "CDIBFactory::GetDIB: DIB allocation failed (20000 x 20000 x 32 BPP - 1562500 KB)\n");
  EXPECT_EQ(g_trace[1], "----------------------\n");
  EXPECT_EQ(g_trace[2], "CDIBFactory DIB Report\n");
  // The 40,000 bytes of the kept image round to 0.0 MB, and the view adds no entry of its own.
  EXPECT_EQ(g_trace[4], "Total: 1 DIBs, 0.0 MB\n");  // the view counts with its parent
  EXPECT_EQ(g_trace[5], "----------------------\n\n");
}

TEST_F(DibTest, CachedVersionsMakeDisplayImages) {
  CDIBAndCachedVersions cache;
  EXPECT_TRUE(cache.GetImage().IsNull());
  CDIBHandle wide = Make(3, 2, 64);
  cache.SetImage(wide);
  CDIBHandle shown = cache.GetImage();
  ASSERT_TRUE(shown.Get());
  // A 64-bit image is shown through a 24-bit conversion, which is kept and returned again on the
  // next call.
  EXPECT_EQ(shown->GetFormat(), 40);
  EXPECT_TRUE(cache.GetImage() == shown);  // made once
  CDIBHandle plain = Make(3, 2, 24);
  cache.SetImage(plain);
  // Setting a new image drops the earlier conversion, and a 24-bit image is returned itself.
  EXPECT_TRUE(cache.GetImage() == plain);
}

TEST(DibFactorySingleton, CreateTwiceDestroyOnce) {
  EXPECT_TRUE(CDIBFactory::CreateInstance());
  CDIBFactory* first = CDIBFactory::GetInstance().Get();
  // Creating again succeeds but keeps the first instance. Calls are not counted, so the single
  // destroy below is enough.
  EXPECT_TRUE(CDIBFactory::CreateInstance());
  EXPECT_EQ(CDIBFactory::GetInstance().Get(), first);
  {
    // The inner block limits this reference: DestroyInstance empties the global one at once, while
    // the object lives until `held` goes out of scope.
    CDIBFactoryRef held = CDIBFactory::GetInstance();
    EXPECT_TRUE(CDIBFactory::DestroyInstance());
    EXPECT_TRUE(CDIBFactory::GetInstance().IsNull());
    EXPECT_EQ(held.Get(), first);  // alive while referenced
  }
  EXPECT_TRUE(CDIBFactory::GetInstance().IsNull());
}
