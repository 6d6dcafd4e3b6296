/*
 * Exercises COM object lifetime, interface lookup, class registration and memory-backed streams
 * through CComPtr and the plain API calls. A small object raises a global tally when built and
 * lowers it when destroyed, so the first two tests can tell from the tally whether the last
 * reference has gone. The stream test instead follows one global memory block through reads, seeks
 * and a growing write, and then past the stream's own release.
 */
#include <gtest/gtest.h>

#include <atlbase.h>

#include <cstring>

// HRESULT checks (GoogleTest has them on Windows only).
#ifndef EXPECT_HRESULT_SUCCEEDED
#define EXPECT_HRESULT_SUCCEEDED(expr) EXPECT_GE(static_cast<long>(expr), 0L)
#define ASSERT_HRESULT_SUCCEEDED(expr) ASSERT_GE(static_cast<long>(expr), 0L)
#endif
#ifndef EXPECT_FAILED
#define EXPECT_FAILED(expr) EXPECT_LT(static_cast<long>(expr), 0L)
#endif

struct IComTestThing : IUnknown {
  virtual int Value() = 0;
};
ORVANE_COM_IID(IComTestThing, 0x11111111, 0x2222, 0x3333, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb)

namespace {

// Compared with exact counts, so an object leaked by one test would also upset a later one.
int g_comTestAlive = 0;

class CComTestThing final : public OrvaneComObject<IComTestThing> {
 public:
  CComTestThing() { ++g_comTestAlive; }
  int Value() override { return 42; }

 private:
  // Private, so outside code cannot delete the object or put it on the stack; it has to go through
  // its reference count.
  ~CComTestThing() override { --g_comTestAlive; }
};

const CLSID kComTestClass{0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Attach takes over the creation reference without adding one, and QueryInterface adds the
// caller's. When `thing` goes out of scope only the caller's reference is left, or none if the
// interface was refused, which destroys the object.
HRESULT ComTestCreate(REFIID riid, void** ppv) {
  CComPtr<CComTestThing> thing;
  thing.Attach(new CComTestThing());
  return thing->QueryInterface(riid, ppv);
}

}  // namespace

TEST(ComTest, ReferenceCountsAndQueryInterface) {
  {
    CComPtr<IComTestThing> a;
    a.Attach(new CComTestThing());
    EXPECT_EQ(g_comTestAlive, 1);
    CComPtr<IUnknown> unknown;
    ASSERT_HRESULT_SUCCEEDED(a.QueryInterface(&unknown));
    EXPECT_TRUE(a.IsEqualObject(unknown));
    CComPtr<IStream> notAStream;
    EXPECT_EQ(a.QueryInterface(&notAStream), E_NOINTERFACE);
    EXPECT_FALSE(notAStream);
    CComPtr<IComTestThing> b = a;  // copy adds a reference
    a.Release();
    EXPECT_EQ(g_comTestAlive, 1);
    EXPECT_EQ(b->Value(), 42);
    // Passing the address for an out-parameter drops what the pointer held.
    IComTestThing** slot = &b;
    // `unknown` still holds a reference here, so the tally can reach zero only once the block
    // closes.
    EXPECT_EQ(*slot, nullptr);
  }
  EXPECT_EQ(g_comTestAlive, 0);
}

TEST(ComTest, CoCreateInstanceServesRegisteredClassesOnly) {
  CComPtr<IComTestThing> thing;
  EXPECT_EQ(CoCreateInstance(kComTestClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IComTestThing),
                             reinterpret_cast<void**>(&thing)),
            REGDB_E_CLASSNOTREG);
  ComRegisterInProcClass(kComTestClass, ComTestCreate);
  ASSERT_HRESULT_SUCCEEDED(thing.CoCreateInstance(kComTestClass, nullptr, CLSCTX_INPROC_SERVER));
  EXPECT_EQ(thing->Value(), 42);
  // Released by hand because the pointer would otherwise keep the object alive past the tally
  // check.
  thing.Release();
  ComUnregisterInProcClass(kComTestClass);
  EXPECT_EQ(g_comTestAlive, 0);
}

TEST(ComTest, StreamOnGlobalMemoryReadsWritesSeeksAndGrows) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  CComPtr<IStream> stream;
  ASSERT_HRESULT_SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, &stream));
  char buffer[8] = {0};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);  // short read
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  LARGE_INTEGER back;
  // Two bytes back from the end of a 4-byte block is position 2; writing 3 bytes there ends at 5,
  // so the stream has to grow by one.
  back.QuadPart = -2;
  ULARGE_INTEGER at;
  ASSERT_HRESULT_SUCCEEDED(stream->Seek(back, STREAM_SEEK_END, &at));
  EXPECT_EQ(at.QuadPart, 2u);
  ULONG written = 0;
  ASSERT_HRESULT_SUCCEEDED(stream->Write("XYZ", 3, &written));
  STATSTG stat;
  ASSERT_HRESULT_SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME));
  EXPECT_EQ(stat.cbSize.QuadPart, 5u);
  back.QuadPart = -1;
  EXPECT_FAILED(stream->Seek(back, STREAM_SEEK_SET, nullptr));
  // The write resized the block, so its handle is asked for again, and before the release, while
  // there is still a stream to ask.
  HGLOBAL now = nullptr;
  ASSERT_HRESULT_SUCCEEDED(GetHGlobalFromStream(stream, &now));
  stream.Release();
  // Without delete-on-release the block outlives the stream.
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(now)), 5), "abXYZ");
  GlobalUnlock(now);
  GlobalFree(now);
}
