// Filter framework: banded and unbanded runs agree, cancellation ends every band, conversion
// and alpha restore, the type-code registry, and parameter copying and comparison.
#include <omp.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "BlendModes.h"
#include "DibConvert.h"
#include "DibOps.h"
#include "DibTestBase.h"
#include "FilterTypes.h"
#include "ImageFilter.h"

namespace {

// Counts Run calls over all filter instances, which is how the tests tell a banded run from a
// whole one. It is atomic because bands increment it from several threads.
std::atomic<int> g_runs{0};

// Inverts every byte; reports progress per row and stops when asked.
class CInvertTestFilter : public CImageFilter {
 public:
  // Worker bands get their filter from the registry by this code, so GetFilterType must return the
  // code the class is registered under. A subclass that keeps the inherited code gets plain
  // inverting workers.
  static constexpr int kCode = 1001;
  int Threads = 4;
  int32_t GetFilterType() override { return kCode; }
  bool CanRunInBands() override { return true; }
  int32_t GetThreadCount() override { return Threads; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override {
    ++g_runs;
    // Clearing the output first makes every early return below hand back a null handle, which is
    // how a failed or cancelled run is recognised.
    out.Release();
    CDIBHandle result;
    CDIBFactory::GetInstance()->GetDIB(result, source->GetWidth(), source->GetHeight(), source->GetBitCount());
    if (result.IsNull()) return out;
    // Rounds the row's bits up to whole bytes, so 5 pixels of 4 bits, 20 bits, take 3 bytes.
    // Padding beyond that is not written.
    int bytes = (source->GetWidth() * source->GetBitCount() + 7) / 8;
    for (int y = 0; y < source->GetHeight(); ++y) {
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = result->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) d[i] = BYTE(255 - s[i]);
      // On a cancel the half-filled result is dropped with its local handle. The fraction is
      // relative to the rows this call was given and reaches 1.0 on the last one.
      if (!params->ReportProgress(double(y + 1) / source->GetHeight())) return out;
    }
    out = result;
    return out;
  }
};

// Vertical 3-tap average with rows clamped to the band: needs one overlap row each side.
class CVerticalBlurTestFilter : public CInvertTestFilter {
 public:
  static constexpr int kCode = 1002;
  // Rows requested on each side of a band. The 3-tap average needs one; larger values make the
  // stitching discard more.
  int Overlap = 1;
  int32_t GetFilterType() override { return kCode; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return Overlap; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams*) override {
    ++g_runs;
    out.Release();
    CDIBHandle result;
    int h = source->GetHeight();
    CDIBFactory::GetInstance()->GetDIB(result, source->GetWidth(), h, 24);
    int bytes = source->GetWidth() * 3;
    for (int y = 0; y < h; ++y) {
      // At the top edge row 0 stands in for the missing row above. Inside a band that is right
      // only for an overlap row whose output is thrown away; with no overlap the seams would
      // differ from an unbanded run.
      const BYTE* a = source->GetScanLine(y > 0 ? y - 1 : 0);
      const BYTE* b = source->GetScanLine(y);
      const BYTE* c = source->GetScanLine(y + 1 < h ? y + 1 : h - 1);
      BYTE* d = result->GetScanLine(y);
      // The bytes are promoted to int before adding, so a sum of up to 765 does not wrap.
      for (int i = 0; i < bytes; ++i) d[i] = BYTE((a[i] + b[i] + c[i]) / 3);
    }
    out = result;
    return out;
  }
};

// Writes its rows of the shared target; unbanded it makes its own output.
class CSharedTestFilter : public CInvertTestFilter {
 public:
  static constexpr int kCode = 1003;
  int32_t GetFilterType() override { return kCode; }
  bool WritesIntoSharedOutput() override { return true; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override {
    ++g_runs;
    out.Release();
    // A target means this call is one band of a shared run and must keep to the rows from FirstRow
    // up to, but not including, EndRow. A null target means a whole run, which makes its own
    // image.
    CDIBHandle target = params->Target;
    int first = 0, end = source->GetHeight();
    if (target.IsNull()) {
      CDIBFactory::GetInstance()->GetDIB(target, source->GetWidth(), source->GetHeight(), 24);
    } else {
      first = params->FirstRow;
      end = params->EndRow;
    }
    int bytes = source->GetWidth() * 3;
    for (int y = first; y < end; ++y) {
      // Source and target use the same y, so rows are numbered over the whole image here and not
      // from the start of the band.
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = target->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) d[i] = BYTE(s[i] ^ 0x5A);
      // Progress is measured within the band's own range: for rows 10 to 19 the first report is
      // 0.1 and the last 1.0.
      if (!params->ReportProgress(double(y - first + 1) / (end - first))) return out;
    }
    // Returning the shared target marks the band as finished; a cancelled band has already
    // returned null.
    out = target;
    return out;
  }
};

// Slow enough that a cancel arrives while every band is still working.
class CSlowTestFilter : public CInvertTestFilter {
 public:
  static constexpr int kCode = 1004;
  int32_t GetFilterType() override { return kCode; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override {
    out.Release();
    for (int y = 0; y < source->GetHeight(); ++y) {
      // 200 rows take at least 60 ms in one piece, and 50 rows at least 15 ms, which leaves time
      // for a cancel to reach bands that are still running.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      if (!params->ReportProgress(double(y + 1) / source->GetHeight())) return out;
    }
    // The copy is made only after the last row's report was accepted, so an output equal to the
    // source proves an uncancelled run.
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
};

// Records the largest OpenMP team its own parallel regions get, then inverts.
std::atomic<int> g_largestInnerTeam{0};
class CTeamTestFilter : public CInvertTestFilter {
 public:
  static constexpr int kCode = 1005;
  int32_t GetFilterType() override { return kCode; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override {
#pragma omp parallel
    {
      int n = omp_get_num_threads();
      int seen = g_largestInnerTeam.load();
      // A failed exchange reloads seen, so the loop retries until the stored value is at least n.
      // Threads can race here without a smaller team replacing a larger one.
      while (n > seen && !g_largestInnerTeam.compare_exchange_weak(seen, n)) {
      }
    }
    // The inherited Run also counts the call and produces pixels that can be compared.
    return CInvertTestFilter::Run(out, source, params);
  }
};

// Parameters with no fields of their own, so the tests exercise just what the base class carries.
// Clone returns a new object that the caller must delete.
class CTestParams : public CFilterParams {
 public:
  CFilterParams* Clone() const override { return new CTestParams(*this); }
};

class ImageFilterTest : public DibTest {
 protected:
  void SetUp() override {
    DibTest::SetUp();
    // Without the cast the lambda's return type would be deduced as a pointer to the derived class
    // instead of the base.
    RegisterFilterType(CInvertTestFilter::kCode, [] { return static_cast<CImageFilter*>(new CInvertTestFilter); });
    RegisterFilterType(CVerticalBlurTestFilter::kCode,
                       [] { return static_cast<CImageFilter*>(new CVerticalBlurTestFilter); });
    RegisterFilterType(CSharedTestFilter::kCode, [] { return static_cast<CImageFilter*>(new CSharedTestFilter); });
    RegisterFilterType(CSlowTestFilter::kCode, [] { return static_cast<CImageFilter*>(new CSlowTestFilter); });
    RegisterFilterType(CTeamTestFilter::kCode, [] { return static_cast<CImageFilter*>(new CTeamTestFilter); });
    // The counter is global and would otherwise carry over runs from an earlier test.
    g_runs = 0;
  }
  // Compares the used bytes of each row and leaves out the padding, which the filters do not
  // write. A null handle on either side gives false, so two failed runs do not count as equal.
  static bool SameRows(const CDIBHandle& a, const CDIBHandle& b) {
    if (a.IsNull() || b.IsNull() || a->GetHeight() != b->GetHeight() || a->GetStride() != b->GetStride()) return false;
    for (int y = 0; y < a->GetHeight(); ++y)
      if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), (a->GetWidth() * a->GetBitCount() + 7) / 8)) return false;
    return true;
  }
  template <class F>
  void ExpectBandedMatchesUnbanded(F& filter, int width, int height) {
    // The image must be one that qualifies for bands, at least 20 rows with more than one thread,
    // or the check for several runs fails.
    CDIBHandle src = Make(width, height, 24);
    Pattern(src, unsigned(height));
    CTestParams banded, single;
    single.AllowBands = 0;
    CDIBHandle a, b;
    g_runs = 0;
    filter.Apply(a, src, &banded);
    // Reading and zeroing the counter in one step separates the banded run's count from that of
    // the unbanded run that follows.
    int bandedRuns = g_runs.exchange(0);
    filter.Apply(b, src, &single);
    EXPECT_EQ(g_runs.load(), 1);
    EXPECT_GT(bandedRuns, 1) << "height " << height;
    ASSERT_FALSE(a.IsNull());
    EXPECT_TRUE(SameRows(a, b)) << "height " << height << " threads " << filter.Threads;
  }
};

TEST_F(ImageFilterTest, BandedRunsEqualUnbandedRuns) {
  CInvertTestFilter invert;
  ExpectBandedMatchesUnbanded(invert, 37, 100);
  invert.Threads = 3;
  ExpectBandedMatchesUnbanded(invert, 5, 20);

  // Overlap rows: the stitch skips exactly the rows each band view really has above its own.
  struct Case {
    // In the last case 21 / 8 gives bands of 2 rows, so a band starting at row 2 has just two rows
    // above it although it asks for three. Skipping the requested three would lose a row. Heights
    // 41 and 23 do not divide evenly among their threads.
    int threads, overlap, height;
  } cases[] = {{4, 3, 100}, {2, 1, 41}, {4, 1, 23}, {8, 3, 21} /* height / threads < overlap */};
  for (const Case& c : cases) {
    CVerticalBlurTestFilter blur;
    blur.Threads = c.threads;
    blur.Overlap = c.overlap;
    ExpectBandedMatchesUnbanded(blur, 9, c.height);
  }

  CSharedTestFilter shared;
  ExpectBandedMatchesUnbanded(shared, 13, 50);
  // 20 rows do not divide evenly by 7, so the row ranges must also cover the remainder.
  shared.Threads = 7;
  ExpectBandedMatchesUnbanded(shared, 13, 20);
}

TEST_F(ImageFilterTest, WhenBandsAreUsed) {
  CInvertTestFilter filter;
  CTestParams params;
  CDIBHandle out, src19 = Make(8, 19, 24);
  filter.Apply(out, src19, &params);
  EXPECT_EQ(g_runs.exchange(0), 1);  // under 20 rows
  CDIBHandle src20 = Make(8, 20, 24);
  filter.Apply(out, src20, &params);
  // 20 rows is the smallest height that is split, here into one Run call for each of the four
  // threads.
  EXPECT_EQ(g_runs.exchange(0), 4);
  filter.Threads = 1;
  filter.Apply(out, src20, &params);
  EXPECT_EQ(g_runs.exchange(0), 1);

  // Overlap beyond 80 % of the image.
  CVerticalBlurTestFilter blur;
  // Nine rows above and nine below make 18 of 20, or 90 percent. Height and thread count would
  // both allow bands, so the overlap alone keeps this run whole.
  blur.Overlap = 9;
  filter.Apply(out, src20, &params);
  g_runs = 0;
  blur.Apply(out, src20, &params);
  EXPECT_EQ(g_runs.exchange(0), 1);
}

TEST_F(ImageFilterTest, BandOfUnregisteredTypeFailsTheRun) {
  class CUnknown : public CInvertTestFilter {
    // No factory is registered under 5, so the worker bands cannot create their filter, although
    // the caller's own instance could run.
    int32_t GetFilterType() override { return 5; }
  } filter;
  CTestParams params;
  CDIBHandle out, src = Make(8, 40, 24);
  filter.Apply(out, src, &params);
  EXPECT_TRUE(out.IsNull());

  // Calls the worker's entry point directly with just a type and parameters set. It must end
  // normally with exit code 0 and report the failure through a null result.
  FilterBandRecord empty;
  empty.FilterType = CInvertTestFilter::kCode;
  empty.Params = &params;
  EXPECT_EQ(CImageFilter::BandThreadProc(&empty), 0u);
  EXPECT_TRUE(empty.Result.IsNull());
  // params belongs to this stack frame, so the record lets go of it before being destroyed.
  empty.Params = nullptr;
}

// Bands whose results differ in layout are not stitched: the run fails whichever band differs.
std::atomic<int> g_mixedDepthWideRows{0};
// Declared outside the test because a local class cannot have static data members. The row count
// above is global for a similar reason: workers are built by the registry and cannot be configured
// by the test.
constexpr int kMixedDepthCode = 1006;
TEST_F(ImageFilterTest, BandsOfAnotherLayoutFailTheRun) {
  // 41 rows on 4 bands: three of 10 rows and the caller's of 11.
  class CMixedDepth : public CInvertTestFilter {
   public:
    int32_t GetFilterType() override { return kMixedDepthCode; }
    CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams*) override {
      ++g_runs;
      out.Release();
      // Each band picks its depth from its own height. With 11 the caller's band alone becomes
      // 32-bit; with 10 the three worker bands do and the caller's stays 24-bit.
      CDIBFactory::GetInstance()->GetDIB(out, source->GetWidth(), source->GetHeight(),
                                         source->GetHeight() == g_mixedDepthWideRows ? 32 : 24);
      return out;
    }
  };
  RegisterFilterType(kMixedDepthCode, [] { return static_cast<CImageFilter*>(new CMixedDepth); });
  CDIBHandle src = Make(8, 41, 24);
  for (int wideRows : {11, 10}) {  // the caller's band differs, or the workers' bands do
    g_mixedDepthWideRows = wideRows;
    CMixedDepth filter;
    CTestParams params;
    CDIBHandle out;
    g_runs = 0;
    filter.Apply(out, src, &params);
    EXPECT_TRUE(out.IsNull()) << "32-bit bands of " << wideRows << " rows";
    // All four bands still run, because the mismatch shows only when their results are compared.
    EXPECT_EQ(g_runs.load(), 4);
  }
}

// The calling thread's own band throwing (its worker bands run the registered, well-behaved class)
// fails the run once every band has ended, in both banded layouts.
TEST_F(ImageFilterTest, ThrowingCallerBandFailsTheRun) {
  class CThrowing : public CInvertTestFilter {
   public:
    CDIBHandle& Run(CDIBHandle&, const CDIBHandle&, CFilterParams*) override { throw 7; }
  } separate;
  class CThrowingShared : public CSharedTestFilter {
   public:
    CDIBHandle& Run(CDIBHandle&, const CDIBHandle&, CFilterParams*) override { throw 7; }
  } shared;
  CDIBHandle src = Make(8, 40, 24);
  for (CImageFilter* filter : {static_cast<CImageFilter*>(&separate), static_cast<CImageFilter*>(&shared)}) {
    CTestParams params;
    CDIBHandle out;
    g_runs = 0;
    EXPECT_NO_THROW(filter->Apply(out, src, &params));
    EXPECT_TRUE(out.IsNull());
    // The throwing Run does not touch the counter, so 3 is the workers' count alone.
    EXPECT_EQ(g_runs.load(), 3);  // the three worker bands ran and were joined
  }
  // Back at two references, no band has kept its hold on the source after the exception.
  EXPECT_EQ(src.GetRefCount(), 2);  // the test's handle and the registry's
}

// Bands share one set of threads with the filters' own OpenMP loops: inside a band those loops
// run on the band's thread alone, and a banded run started inside a parallel region still runs
// every band.
TEST_F(ImageFilterTest, BandsAndInnerLoopsShareOneThreadBudget) {
  CTeamTestFilter filter;
  ExpectBandedMatchesUnbanded(filter, 19, 60);
  CDIBHandle banded, band = Make(19, 60, 24);
  CTestParams params;
  // The helper's unbanded run has already recorded a full-sized team, so the maximum must be
  // cleared before measuring the banded run.
  g_largestInnerTeam = 0;
  g_runs = 0;
  const int maxThreads = omp_get_max_threads();
  filter.Apply(banded, band, &params);
  EXPECT_EQ(g_runs.load(), 4);
  // A maximum of 1 means that no band's inner parallel region received a second thread.
  EXPECT_EQ(g_largestInnerTeam.load(), 1);
  EXPECT_EQ(omp_get_max_threads(), maxThreads);  // the caller's own setting is back

  // Unbanded, the filter's own loops keep the caller's whole team, however few threads its
  // bands would take (resampling runs its own team so).
  filter.Threads = 2;
  params.AllowBands = 0;
  g_largestInnerTeam = 0;
  // Three differs from the filter's own two threads, so a recorded team of 3 can come only from
  // the caller's setting.
  omp_set_num_threads(3);
  CDIBHandle whole;
  filter.Apply(whole, band, &params);
  EXPECT_FALSE(whole.IsNull());
  EXPECT_EQ(g_largestInnerTeam.load(), 3);
  EXPECT_EQ(omp_get_max_threads(), 3);
  // The OpenMP setting would otherwise stay in force for the code that follows.
  omp_set_num_threads(maxThreads);
  filter.Threads = 4;
  params.AllowBands = 1;

  CDIBHandle src = Make(11, 40, 24);
  Pattern(src);
  // One slot per outer thread, so the two runs share the source but write to separate handles. A
  // run that failed, or did not happen, leaves its slot null.
  CDIBHandle inverted[2];
#pragma omp parallel num_threads(2)
  {
    CInvertTestFilter inner;
    CTestParams params;
    inner.Apply(inverted[omp_get_thread_num()], src, &params);
  }
  for (const CDIBHandle& out : inverted) {
    ASSERT_FALSE(out.IsNull());
    // 33 bytes are the 11 pixels of 3 bytes, without the row padding.
    for (int y = 0; y < 40; ++y)
      for (int i = 0; i < 33; ++i) ASSERT_EQ(out->GetScanLine(y)[i], BYTE(255 - src->GetScanLine(y)[i]));
  }
}

// A nonzero return lets the run continue: 49 gives 1, while 50 gives 0 and stops it.
int CancelAtHalf(void*, int done, int) { return done < 50; }
// Returns nonzero for every report, so a run using it goes on to the end. The concurrent test
// depends on this for the run that must finish.
int AlwaysCancel(void*, int, int) { return 1; }

TEST_F(ImageFilterTest, CancelStopsEveryBandWithoutLeaks) {
  CSlowTestFilter filter;
  CTestParams params;
  params.Progress = &CancelAtHalf;
  CDIBHandle out, src = Make(16, 200, 24);
  filter.Apply(out, src, &params);
  EXPECT_TRUE(out.IsNull());
  // A band that outlived the cancel, or leaked its view of the source, would show up as an extra
  // reference.
  EXPECT_EQ(src.GetRefCount(), 2);  // the test's handle and the registry's
}

TEST_F(ImageFilterTest, ConcurrentRunsDoNotCancelEachOther) {
  CDIBHandle src = Make(16, 200, 24);
  Pattern(src);
  CDIBHandle good, bad;
  std::thread other([&] {
    CSlowTestFilter filter;
    CTestParams params;
    // This run must complete while the other one, on the same source and filter type, is
    // cancelled. A stop flag shared between runs would end both.
    params.Progress = &AlwaysCancel;
    filter.Apply(good, src, &params);
  });
  {
    CSlowTestFilter filter;
    CTestParams params;
    params.Progress = &CancelAtHalf;
    filter.Apply(bad, src, &params);
  }
  // The thread writes good and uses src by reference, so it must have ended before either is
  // checked.
  other.join();
  EXPECT_TRUE(bad.IsNull());
  EXPECT_TRUE(SameRows(good, src));
}

TEST_F(ImageFilterTest, ConversionAndAlphaRestore) {
  CDIBHandle src = Make(6, 30, 32);
  Pattern(src);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 6; ++x) src->GetScanLine(y)[x * 4 + 3] = BYTE(x * 40 + y);
  CInvertTestFilter filter;  // supports only 24-bit
  CTestParams params;
  for (int mode : {0, 3}) {
    filter.AlphaMode = mode;
    CDIBHandle out;
    g_runs = 0;
    filter.Apply(out, src, &params);
    ASSERT_FALSE(out.IsNull());
    // At 30 rows this image would otherwise qualify for bands.
    EXPECT_EQ(g_runs.load(), 1);  // restoring alpha keeps the run in one band
    EXPECT_EQ(out->GetFormat(), src->GetFormat());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 6; ++x) {
        const BYTE* s = src->GetScanLine(y) + x * 4;
        const BYTE* d = out->GetScanLine(y) + x * 4;
        // Mode 0 puts the source's alpha back after the 24-bit run; mode 3 leaves the result
        // opaque.
        EXPECT_EQ(d[3], mode == 0 ? s[3] : 255);
        EXPECT_EQ(d[0], 255 - s[0]);
      }
  }
  // Without conversion the filter sees the source as it is.
  params.AllowConversion = 0;
  CDIBHandle out;
  filter.Apply(out, src, &params);
  ASSERT_FALSE(out.IsNull());
  // A 32-bit result shows that the filter received the source directly, since Run creates its
  // output at the depth of its input.
  EXPECT_EQ(out->GetBitCount(), 32);
}

TEST_F(ImageFilterTest, AttributesAreAddedAndSourceKept) {
  CDIBHandle src = Make(10, 40, 24);
  Pattern(src);
  src->AddAttributes(0x10);
  CDIBHandle copy;
  // A snapshot taken before the run, to compare the source with afterwards.
  m_factory->CopyDIB(copy, src);
  CInvertTestFilter filter;
  CTestParams params;
  CDIBHandle out;
  filter.Apply(out, src, &params);
  ASSERT_FALSE(out.IsNull());
  // Run creates a fresh image and copies no attributes, so the flag can reach the output only
  // through Apply.
  EXPECT_TRUE(out->GetAttributes() & 0x10);
  EXPECT_TRUE(SameRows(src, copy));
  EXPECT_EQ(params.Progress, nullptr);
  EXPECT_TRUE(params.Target.IsNull());
}

TEST_F(ImageFilterTest, BlurredSourceNeedsABlurFilter) {
  CInvertTestFilter filter;
  CDIBHandle src = Make(4, 4, 24);
  // Nothing is registered under 10, the code looked up for the blur, so the result is null and no
  // cache entry becomes valid.
  EXPECT_TRUE(filter.GetBlurredSource(4.0f, 0, nullptr, nullptr, src, 0, 1).IsNull());
  EXPECT_FALSE(filter.IsBlurCacheValid(4.0f));
  // With a registered blur (here the inverting filter) the second call is served from the cache.
  RegisterFilterType(10, [] { return static_cast<CImageFilter*>(new CInvertTestFilter); });
  g_runs = 0;
  CDIBHandle a = filter.GetBlurredSource(4.0f, 0, nullptr, nullptr, src, 0, 1);
  CDIBHandle b = filter.GetBlurredSource(4.0f, 0, nullptr, nullptr, src, 0, 1);
  // Four rows are too few for bands, so one blur is one Run call, and a count of 1 after two
  // requests means the second was not computed.
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_TRUE(a == b);
  // A radius that differs by 0.00002 already counts as another blur and is computed anew.
  filter.GetBlurredSource(4.00002f, 0, nullptr, nullptr, src, 0, 1);
  EXPECT_EQ(g_runs.load(), 2);
  RegisterFilterType(10, nullptr);
  filter.ClearCaches();
}

TEST(FilterTypesTest, TableAndRegistry) {
  EXPECT_STREQ(GetFilterTypeInfo(36)->className, "CPerspectiveCorrection");
  EXPECT_STREQ(GetFilterTypeInfo(37)->className, "CPyramidNoiseRemoval");
  EXPECT_STREQ(GetFilterTypeInfo(9)->className, "CHybridNoiseRemoval");
  EXPECT_FALSE(GetFilterTypeInfo(25)->builtByBandWorker);
  // Code 5 lies within the range of used codes but has no entry, so both lookups give null instead
  // of a neighbour's type. Code 0 cannot be created or registered.
  EXPECT_EQ(GetFilterTypeInfo(5), nullptr);
  EXPECT_EQ(CreateFilterByType(5), nullptr);
  EXPECT_EQ(CreateFilterByType(0), nullptr);
  EXPECT_FALSE(RegisterFilterType(0, nullptr));
}

TEST(FilterParamsTest, ComparisonIgnoresTheBaseFields) {
  CGaussianBlurParams a, b;
  // The callback and row range describe a run and not the effect, so they leave the settings
  // equal; Radius does not.
  b.Progress = &AlwaysCancel;
  b.FirstRow = 7;
  EXPECT_TRUE(a.IsEqual(b));
  b.Radius = 3.0f;
  EXPECT_FALSE(a.IsEqual(b));
  CResampleParams r;
  // Parameters of different classes are unequal whatever their fields hold.
  EXPECT_FALSE(a.IsEqual(r));
  CEdgeDetectParams e1, e2;
  EXPECT_TRUE(e1.IsEqual(e2));
  EXPECT_FALSE(e1.IsEqual(a));

  CRedEyeParams eyes1, eyes2;
  eyes1.Eyes = {{1.0, 2.0}};
  // Coordinates are compared with a tolerance: a difference of 0.0009 passes and 0.002 does not.
  eyes2.Eyes = {{1.0009, 2.0}};
  EXPECT_TRUE(eyes1.IsEqual(eyes2));
  eyes2.Eyes = {{1.002, 2.0}};
  EXPECT_FALSE(eyes1.IsEqual(eyes2));
  // The same eye listed twice differs from one entry, so the list lengths must match too.
  eyes2.Eyes = {{1.0, 2.0}, {1.0, 2.0}};
  EXPECT_FALSE(eyes1.IsEqual(eyes2));

  // The base comparison does look at its own fields.
  CTestParams p1, p2;
  // The qualified call bypasses virtual dispatch and reaches the base comparison itself.
  EXPECT_TRUE(p1.CFilterParams::IsEqual(p2));
  p2.PixelScale = 2.0f;
  EXPECT_FALSE(p1.CFilterParams::IsEqual(p2));
}

TEST(FilterParamsTest, ResetAndDefaults) {
  CGaussianBlurParams g;
  g.Radius = 5.0f;
  g.AllowBands = 0;
  g.FirstRow = 3;
  g.Progress = &AlwaysCancel;
  g.ProgressStart = 0.4;
  // Here Reset restores the base fields, such as bands, rows and progress, and keeps the filter's
  // own Radius.
  g.Reset();
  EXPECT_EQ(g.Radius, 5.0f);
  EXPECT_EQ(g.AllowBands, 1);
  EXPECT_EQ(g.FirstRow, 0);
  EXPECT_EQ(g.Progress, nullptr);
  EXPECT_EQ(g.ProgressStart, 0.0);

  CVignetteCorrectionParams v;
  v.radius = 1;
  v.maxValue = 2;
  v.sourceRect = RECT{1, 2, 3, 4};
  v.AllowBands = 0;
  // This class does the reverse: its own fields return to their defaults while AllowBands stays 0.
  v.Reset();
  EXPECT_TRUE(v.IsEqual(CVignetteCorrectionParams()));
  EXPECT_EQ(v.AllowBands, 0);

  CConvolveParams c;
  // Nine entries form a 3 by 3 kernel, so index 4 is the centre weight.
  ASSERT_EQ(c.Kernel.size(), 9u);
  EXPECT_EQ(c.Kernel[4], 4);
  EXPECT_EQ(c.DefaultKernel[1], -1);

  NoiseLevelRecord first[4] = {}, second[4] = {};
  // A value that is already set survives, while zeroed records in the same table are filled in.
  second[0].G = 42;
  SetDefaultNoiseLevelTables(first, second);
  EXPECT_EQ(first[2].B, 12.0);
  EXPECT_EQ(second[0].G, 42);
  EXPECT_EQ(second[3].E, 0.2);
  EXPECT_EQ(second[1].G, 5);
}

TEST_F(ImageFilterTest, ClonesOwnTheirHandlesAndNotTheModifier) {
  {
    CDistortionCorrectionParams d;
    // The modifier is never used as an object; it just has to be non-null. Its deleter does
    // nothing because the pointer refers to d, which lives on the stack.
    d.Modifier = std::shared_ptr<CLensFunModWrapper>(reinterpret_cast<CLensFunModWrapper*>(&d), [](auto*) {});
    std::unique_ptr<CFilterParams> clone(d.Clone());
    EXPECT_EQ(static_cast<CDistortionCorrectionParams*>(clone.get())->Modifier, nullptr);
    // A use count of 1 shows that the clone took no share. Assignment below drops the modifier in
    // the same way.
    EXPECT_EQ(d.Modifier.use_count(), 1);
    CDistortionCorrectionParams same;
    same = d;
    EXPECT_EQ(same.Modifier, nullptr);
    EXPECT_TRUE(same.IsEqual(*clone));
  }

  CUnsharpMaskParams u;
  u.edgeMaskSource = Make(4, 4, 8);
  EXPECT_EQ(u.edgeMaskSource.GetRefCount(), 2);
  CFilterParams* clone = u.Clone();
  // The clone's copied handle adds a third reference to the test's and the registry's.
  EXPECT_EQ(u.edgeMaskSource.GetRefCount(), 3);
  EXPECT_TRUE(clone->IsEqual(u));
  // Deleting through the base pointer must still destroy the derived part, or the count would stay
  // at 3.
  delete clone;
  EXPECT_EQ(u.edgeMaskSource.GetRefCount(), 2);
  u.edgeMaskSource.Release();
}

}  // namespace

namespace {

struct HslProgressLog {
  std::vector<std::pair<int, int>> calls;
  int cancelAt = -1;  // the report at which to cancel, or -1
};
int LogHslProgress(void* data, int done, int total) {
  auto* log = static_cast<HslProgressLog*>(data);
  log->calls.emplace_back(done, total);
  // Nonzero continues. With cancelAt 1 the report of one finished row returns 0 and stops the
  // work; the call is logged either way.
  return log->cancelAt < 0 || done < log->cancelAt;
}

}  // namespace

// The table holds the blend modes' HSL of every pixel in stored row order, 16-bit sources at full
// depth; progress counts rows done of the height, and a cancel gives no table.
TEST_F(ImageFilterTest, HslTableKeepsDepthAndReportsRows) {
  struct Case {
    int bits;
    BOOL grey16;
  } cases[] = {{24, FALSE}, {32, FALSE}, {64, FALSE}, {16, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bits " << c.bits);
    CInvertTestFilter filter;
    // GetHslTable reads the filter's Source member, so it is set by hand here, without going
    // through Apply.
    filter.Source = Make(64, 48, c.bits, nullptr, 0, c.grey16);
    Pattern(filter.Source, unsigned(c.bits));
    HslProgressLog log;
    const HslEntry* table = filter.GetHslTable(&LogHslProgress, &log);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, filter.GetHslTable(&LogHslProgress, &log));  // kept until the caches are cleared
    for (int y : {0, 17, 47}) {
      const BYTE* row = filter.Source->GetScanLine(y);
      for (int x : {0, 5, 63}) {
        float h, s, l;
        if (c.bits == 64) {
          // 64-bit pixels hold four words with red first, unlike the 8-bit formats below, where
          // blue comes first and red is p[2].
          const WORD* p = reinterpret_cast<const WORD*>(row) + 4 * x;
          RGBToHSL16(p[0], p[1], p[2], &h, &s, &l);
        } else if (c.bits == 16) {
          // A grey pixel has one word, which serves as all three channels.
          WORD v = reinterpret_cast<const WORD*>(row)[x];
          RGBToHSL16(v, v, v, &h, &s, &l);
        } else {
          const BYTE* p = row + x * (c.bits / 8);
          RGBToHSL8(p[2], p[1], p[0], &h, &s, &l);
        }
        // Entries are packed without row padding, in the row order of GetScanLine: x 5, y 17 is
        // entry 17 * 64 + 5 = 1093.
        const HslEntry& e = table[y * 64 + x];
        // Exact float equality holds because the expected values come from the same conversion
        // functions at the source's depth.
        EXPECT_EQ(e.hue, h) << x << "," << y;
        EXPECT_EQ(e.saturation, s) << x << "," << y;
        EXPECT_EQ(e.lightness, l) << x << "," << y;
      }
    }
    ASSERT_FALSE(log.calls.empty());
    for (size_t i = 0; i < log.calls.size(); ++i) {
      EXPECT_EQ(log.calls[i].second, 48);
      if (i > 0) {
        // Counts must rise strictly even when several threads share the rows, though not every row
        // needs its own report.
        EXPECT_LT(log.calls[i - 1].first, log.calls[i].first);
      }
    }
  }

  // On one thread every row is reported, the last as the whole height.
  omp_set_num_threads(1);
  CInvertTestFilter single;
  single.Source = Make(64, 48, 24);
  HslProgressLog rows;
  EXPECT_NE(single.GetHslTable(&LogHslProgress, &rows), nullptr);
  omp_set_num_threads(omp_get_num_procs());
  ASSERT_EQ(rows.calls.size(), 48u);
  EXPECT_EQ(rows.calls.back(), std::make_pair(48, 48));

  CInvertTestFilter filter;
  filter.Source = Make(64, 48, 24);
  HslProgressLog cancel;
  cancel.cancelAt = 1;
  EXPECT_EQ(filter.GetHslTable(&LogHslProgress, &cancel), nullptr);
  // The same filter can still build its table afterwards, so a cancelled attempt leaves nothing
  // that blocks a later one, and a null callback is accepted.
  EXPECT_NE(filter.GetHslTable(nullptr, nullptr), nullptr);
}
