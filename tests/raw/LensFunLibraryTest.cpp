/*
 * Exercises the lens library from lookup to warped image. A lens record with counted texts is
 * passed to the shared CLensFunLibrary, which returns a modifier or null, and
 * CDistortionCorrection then warps an image through that modifier. The texts' reference counts
 * have to balance whether or not the lens is found.
 */
#include <memory>
#include <thread>
#include <vector>

#include "DistortionCorrection.h"
#include "FilterTestBase.h"
#include "LensFunLibrary.h"

using namespace LensFunWrapper;

using LensFunLibraryTest = FilterTest;

namespace {

LensText Text(const std::u16string& s) { return MakeText(s.data(), int32_t(s.size())); }

// The caller owns the texts made here and has to give them up with ReleaseRecord.
AutoLensCorrectionParams KitLens() {
  AutoLensCorrectionParams r = DefaultRecord();
  r.strCameraMaker = Text(u"Canon");
  r.m_strCameraModel = Text(u"Canon EOS 550D");
  r.m_strLensMaker = Text(u"Canon");
  r.m_strLensModel = Text(u"Canon EF-S 18-55mm f/3.5-5.6 IS");
  r.m_dFocalLength = 18;
  r.m_dAperture = 8;
  r.m_dScale = 1;
  return r;
}

// The caller's part of passing a record by value: one more reference per text for the copy.
CLensFunModWrapper* Create(const AutoLensCorrectionParams& r) {
  AddRefRecord(r);
  return CLensFunLibrary::GetInstance()->CreateModWrapper(r);
}

}  // namespace

TEST_F(LensFunLibraryTest, OneLoaderMakesModifiersAndBalancesTheRecordsReferences) {
  std::vector<CLensFunLibrary*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so no lock is needed. The index is captured by value
  // because the loop goes on changing it.
  for (size_t n = 0; n < seen.size(); ++n) threads.emplace_back([&seen, n] { seen[n] = CLensFunLibrary::GetInstance(); });
  for (std::thread& t : threads) t.join();
  for (CLensFunLibrary* library : seen) EXPECT_EQ(library, seen[0]);
  ASSERT_TRUE(seen[0]->IsLoaded());

  AutoLensCorrectionParams lens = KitLens();
  std::unique_ptr<CLensFunModWrapper> modifier(Create(lens));
  ASSERT_NE(modifier, nullptr);
  EXPECT_TRUE(modifier->Initialize(400, 600));
  modifier.reset();  // the modifier may keep the record for IsSameSetup
  // The one reference left is the test's own.
  EXPECT_EQ(lens.m_strLensModel->references.load(), 1);

  AutoLensCorrectionParams unknown = KitLens();
  // The old text is released before its pointer is overwritten, or its reference would be lost.
  ReleaseText(unknown.m_strLensModel);
  unknown.m_strLensModel = Text(u"No Such Lens 7mm");
  EXPECT_EQ(Create(unknown), nullptr);
  // A failed lookup also has to give back the references taken for the copy.
  EXPECT_EQ(unknown.m_strCameraModel->references.load(), 1);
  ReleaseRecord(lens);
  ReleaseRecord(unknown);
}

TEST_F(LensFunLibraryTest, DistortionCorrectionWarpsThroughADatabaseLens) {
  AutoLensCorrectionParams lens = KitLens();
  std::shared_ptr<CLensFunModWrapper> modifier(Create(lens));
  ReleaseRecord(lens);
  ASSERT_NE(modifier, nullptr);
  // A grid of one-pixel lines: barrel correction moves the lines near the edges, not the centre.
  CDIBHandle grid = Make(600, 400, 24);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) std::memset(Pixel(grid, x, y), x % 50 == 0 || y % 50 == 0 ? 0 : 255, 3);
  CDistortionCorrection filter;
  CDistortionCorrectionParams p;
  p.LensGeometry = 1;
  p.Interpolation = 1;
  p.Modifier = modifier;
  CDIBHandle out;
  // The lambda stores into the outer image, so the checks below see the last run.
  ExpectSameOnAnyThreads([&] {
    filter.Run(out, grid, &p);
    return out;
  });
  ASSERT_FALSE(out.IsNull());
  EXPECT_FALSE(SameImage(out, grid));
  // The centre lies on a crossing of two black lines, so even a small shift there would brighten
  // it. The tolerance of 8 allows for interpolation.
  EXPECT_LE(std::abs(Pixel(out, 300, 200)[0] - Pixel(grid, 300, 200)[0]), 8);
}
