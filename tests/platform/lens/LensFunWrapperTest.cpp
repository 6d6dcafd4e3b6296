#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LensFunWrapper.h"

using namespace LensFunWrapper;

namespace {

class LensFunWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    ASSERT_GT(n, 0);
    std::string dir(path, size_t(n));
    dir.resize(dir.rfind('/'));
    m_library = dlopen((dir + "/LensFunWrapper.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_library, nullptr) << dlerror();
    m_create = reinterpret_cast<CreateLensFunModWrapperProc>(dlsym(m_library, kCreateLensFunModWrapperName));
    ASSERT_NE(m_create, nullptr);
  }
  // Like the programs, the test keeps the library loaded until the process ends.

  static LensText Text(const std::u16string& s) { return MakeText(s.data(), int32_t(s.size())); }
  // A record of a lens in lensfun's database at 18 mm.
  static AutoLensCorrectionParams KitLens() {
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
  // The library takes the copy's references: the caller adds them and keeps its own.
  std::unique_ptr<CLensFunModWrapper> Create(const AutoLensCorrectionParams& r) {
    AddRefRecord(r);
    return std::unique_ptr<CLensFunModWrapper>(m_create(r));
  }

  void* m_library = nullptr;
  CreateLensFunModWrapperProc m_create = nullptr;
};

const int kW = 600, kH = 400;

}  // namespace

TEST_F(LensFunWrapperTest, DatabaseLensMapsAndMapsBack) {
  AutoLensCorrectionParams record = KitLens();
  auto toSource = Create(record);
  ASSERT_NE(toSource, nullptr);
  // The modifier keeps a copy of the record (one reference per text) and drops it at its end.
  EXPECT_EQ(record.m_strLensModel->references.load(), 2);
  Create(record).reset();
  EXPECT_EQ(record.m_strLensModel->references.load(), 2);
  ASSERT_TRUE(toSource->Initialize(kH, kW));
  EXPECT_TRUE(toSource->IsSameSetup(record, kH, kW));
  EXPECT_FALSE(toSource->IsSameSetup(record, kH, kW + 1));
  toSource->SetChannelCorrection(false);
  ASSERT_FALSE(toSource->IsChannelCorrectionOn());

  // Barrel distortion at 18 mm: the centre stays, a corner of the corrected image comes from
  // farther inside or outside, by more than a pixel.
  std::vector<float> row(size_t(2 * kW));
  toSource->MapPositions(0, 0, kW, 1, row.data());
  EXPECT_GT(std::hypot(row[0] - 0.0f, row[1] - 0.0f), 1.0f);
  std::vector<float> centre(2);
  toSource->MapPositions(kW / 2.0f, kH / 2.0f, 1, 1, centre.data());
  EXPECT_NEAR(centre[0], kW / 2.0f, 0.05);
  EXPECT_NEAR(centre[1], kH / 2.0f, 0.05);

  // The other direction brings the source positions of a grid back within half a pixel.
  AutoLensCorrectionParams reverse = record;
  AddRefRecord(reverse);  // a copy of its own
  reverse.m_bMapToCorrected = true;
  auto toCorrected = Create(reverse);
  ASSERT_NE(toCorrected, nullptr);
  ASSERT_TRUE(toCorrected->Initialize(kH, kW));
  toCorrected->SetChannelCorrection(false);
  for (int y = 20; y < kH; y += 60)
    for (int x = 20; x < kW; x += 70) {
      float s[2], back[2];
      toSource->MapPositions(float(x), float(y), 1, 1, s);
      toCorrected->MapPositions(s[0], s[1], 1, 1, back);
      EXPECT_NEAR(back[0], x, 0.5) << x << "," << y;
      EXPECT_NEAR(back[1], y, 0.5) << x << "," << y;
    }

  // Eight threads at once on one modifier give the floats of one.
  std::vector<float> one(size_t(2 * kW) * kH);
  for (int y = 0; y < kH; ++y) toSource->MapPositions(0, float(y), kW, 1, one.data() + size_t(2 * kW) * y);
  std::vector<float> many(one.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int y = t; y < kH; y += 8) toSource->MapPositions(0, float(y), kW, 1, many.data() + size_t(2 * kW) * y);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(one, many);
  toSource.reset();
  toCorrected.reset();
  EXPECT_EQ(record.m_strLensModel->references.load(), 2);
  ReleaseRecord(record);
  ReleaseRecord(reverse);
}

TEST_F(LensFunWrapperTest, ChannelsUnknownLensesAndOwnTerms) {
  // With chromatic aberration on, six floats a pixel; the green pair is the geometry alone.
  AutoLensCorrectionParams record = KitLens();
  record.m_bDoTCA = true;
  auto modifier = Create(record);
  ASSERT_NE(modifier, nullptr);
  ASSERT_TRUE(modifier->Initialize(kH, kW));
  std::vector<float> six(6);
  if (modifier->IsChannelCorrectionOn()) {
    modifier->MapPositions(10, 10, 1, 1, six.data());
    EXPECT_GT(std::fabs(six[0] - six[4]) + std::fabs(six[1] - six[5]), 0.0f);
  }
  ReleaseRecord(record);

  // A lens the database does not know and no terms of its own: nothing.
  AutoLensCorrectionParams unknown = DefaultRecord();
  unknown.m_strLensModel = Text(u"No Such Lens 1234mm");
  EXPECT_EQ(Create(unknown), nullptr);
  // Its own poly3 term makes the profile.
  unknown.m_eDistModel = 1;
  unknown.m_dDistortionTerms[0] = -0.02;
  unknown.m_dScale = 1;
  auto own = Create(unknown);
  ASSERT_NE(own, nullptr);
  ASSERT_TRUE(own->Initialize(kH, kW));
  float corner[2];
  own->MapPositions(0, 0, 1, 1, corner);
  EXPECT_GT(std::hypot(corner[0], corner[1]), 0.5f);
  // Geometry off: positions unmoved.
  own->SetGeometryCorrection(false);
  own->MapPositions(3, 4, 1, 1, corner);
  EXPECT_FLOAT_EQ(corner[0], 3.0f);
  EXPECT_FLOAT_EQ(corner[1], 4.0f);
  ReleaseRecord(unknown);
}
