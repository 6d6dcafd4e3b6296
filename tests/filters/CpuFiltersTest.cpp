/*
 * Checks that each listed type code creates a filter reporting that code and the type table's
 * name, and that the filter base's blurred-source cache holds what a direct Gaussian blur gives.
 */
#include <memory>

#include "CpuFilters.h"
#include "FilterTestBase.h"
#include "FilterTypes.h"
#include "GaussianBlur.h"

using CpuFiltersTest = FilterTest;

TEST_F(CpuFiltersTest, BandWorkerCodesBuildTheirFilters) {
  RegisterCpuFilters();  // again: harmless
  const int codes[] = {1, 2, 4, 7, 10, 11, 12, 13, 14, 17, 18, 26, 29, 30, 33, 34, 35, 39, 43};
  for (int code : codes) {
    std::unique_ptr<CImageFilter> filter(CreateFilterByType(code));
    // Must be ASSERT, as the lines below dereference the filter.
    ASSERT_TRUE(filter) << code;
    EXPECT_EQ(filter->GetFilterType(), code);
    EXPECT_EQ(filter->GetNameStringID(), GetFilterTypeInfo(code)->nameStringId) << code;
  }
}

TEST_F(CpuFiltersTest, TheBlurredSourceCacheUsesTheBlur) {
  // The filter base finds the blur by its code and keeps the result for the same radius.
  struct CHolder : CImageFilter {
    // Hands back out untouched, since the holder serves only to reach the base's cache.
    CDIBHandle& Run(CDIBHandle& out, const CDIBHandle&, CFilterParams*) override { return out; }
  } holder;
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source);
  holder.Source = source;
  CDIBHandle blurred = holder.GetBlurredSource(3.0f, 1, nullptr, nullptr, CDIBHandle(), 0.0, 1.0);
  CGaussianBlur blur;
  CGaussianBlurParams p;
  p.Radius = 3.0f;
  p.Mode = 1;
  EXPECT_TRUE(SameImage(blurred, Apply(blur, source, p)));
  // Compares handles, not pixels: a repeat with equal arguments must return the stored image
  // itself.
  EXPECT_TRUE(holder.GetBlurredSource(3.0f, 1, nullptr, nullptr, CDIBHandle(), 0.0, 1.0) == blurred);
  holder.Source.Release();
  holder.ClearCaches();
}
