#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Demosaik.h"
#include "DemosaikRows.h"
#include "FilterTestBase.h"
#include "OpenCLContext.h"
#include "support/TestBuild.h"

namespace {

const uint32_t kAcceleratedLayout = 0x94949494u;

// The kernels run on the first OpenCL device (pocl's CPU device in CI), with the kernel compiler's
// cache in a folder of this test program's own.
class DemosaikAcceleratedTest : public FilterTest {
 protected:
  static void SetUpTestSuite() {
    // Under the sanitizers the OpenCL runtime's own threads bring the leak checker down at exit.
    if (TestUnderSanitizer()) return;
    static const std::string cache =
        (std::filesystem::temp_directory_path() / ("orvane-pocl-" + std::to_string(getpid()))).string();
    setenv("POCL_CACHE_DIR", cache.c_str(), 1);
    s_context = std::shared_ptr<COpenCLContext>(COpenCLContext::Create().release());
    if (s_context) s_context->Module = DemosaikKernelModule();
  }
  static void TearDownTestSuite() {
    s_context.reset();
    std::error_code ignored;
    if (const char* cache = getenv("POCL_CACHE_DIR")) std::filesystem::remove_all(cache, ignored);
  }
  void SetUp() override {
    FilterTest::SetUp();
    if (!s_context) GTEST_SKIP() << "no OpenCL platform (or a sanitizer build)";
    SetOpenCLContext(s_context);
  }
  void TearDown() override {
    SetOpenCLContext(nullptr);
    FilterTest::TearDown();
  }
  CDIBHandle Mosaic(int w, int h, const std::function<int(int, int, int)>& scene) {
    CDIBHandle m = Make(w, h, 64);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        WORD* p = Pixel16(m, c, r);
        const int k = raw::CfaColour(kAcceleratedLayout, r, c);
        p[0] = p[1] = p[2] = p[3] = 0;
        p[k] = WORD(scene(r, c, k));
      }
    return m;
  }
  static CDemosaikParams Params(int height) {
    CDemosaikParams p;
    p.Settings[raw::kPattern] = int32_t(kAcceleratedLayout);
    p.Settings[raw::kMethod] = 1;
    p.EndRow = height;
    p.AllowConversion = 0;
    return p;
  }
  static inline std::shared_ptr<COpenCLContext> s_context;
};

int SmoothScene(int r, int c, int k) { return 6000 + 150 * c + 90 * r + 4000 * k; }

// The loader's entry points with kernel and program releases counted and, when asked, every
// program build failing.
struct CountingEntryPoints {
  static inline const OpenCLEntryPoints* real = nullptr;
  static inline int kernelsMade = 0, kernelsReleased = 0, programsReleased = 0;
  static inline bool failBuilds = false;
  static cl_kernel CL_API_CALL CreateKernel(cl_program program, const char* name, cl_int* error) {
    cl_kernel kernel = real->clCreateKernel(program, name, error);
    kernelsMade += kernel != nullptr;
    return kernel;
  }
  static cl_int CL_API_CALL ReleaseKernel(cl_kernel kernel) {
    ++kernelsReleased;
    return real->clReleaseKernel(kernel);
  }
  static cl_int CL_API_CALL ReleaseProgram(cl_program program) {
    ++programsReleased;
    return real->clReleaseProgram(program);
  }
  static cl_int CL_API_CALL BuildProgram(cl_program program, cl_uint n, const cl_device_id* devices, const char* options,
                                         void(CL_CALLBACK* notify)(cl_program, void*), void* data) {
    if (failBuilds) return CL_BUILD_PROGRAM_FAILURE;
    return real->clBuildProgram(program, n, devices, options, notify, data);
  }
  // A context of its own on the first device, calling through the counting table.
  static std::shared_ptr<COpenCLContext> Context() {
    static OpenCLEntryPoints table;
    std::shared_ptr<COpenCLContext> context(COpenCLContext::Create().release());
    if (!context) return context;
    real = context->Api;
    table = *real;
    table.clCreateKernel = &CreateKernel;
    table.clReleaseKernel = &ReleaseKernel;
    table.clReleaseProgram = &ReleaseProgram;
    table.clBuildProgram = &BuildProgram;
    context->Api = &table;
    context->Module = DemosaikKernelModule();
    kernelsMade = kernelsReleased = programsReleased = 0;
    failBuilds = false;
    return context;
  }
};

}  // namespace

TEST_F(DemosaikAcceleratedTest, KernelsMatchTheCpuPasses) {
  // 37 columns: not a multiple of any work-group size, the extra work items do nothing.
  // The kernels' colour balance rounds towards zero where the passes round to the nearest, their
  // weights are single precision and their median is the plain 3 x 3 one.
  struct Case {
    const char* name;
    std::function<int(int, int, int)> scene;
    bool gains;
    int tolerance;
  } cases[] = {{"flat", [](int, int, int k) { return 9000 + 11000 * k; }, true, 0},
               {"smooth", SmoothScene, false, 2},
               {"smooth balanced", SmoothScene, true, 2}};
  for (const Case& k : cases) {
    CDIBHandle gpu = Mosaic(37, 30, k.scene), cpu = Mosaic(37, 30, k.scene);
    CDemosaikParams p = Params(30);
    if (k.gains) {
      p.Gains[0] = 2.0;
      p.Gains[2] = 1.5;
    }
    CDemosaik accelerated, plain;
    int32_t fallBack = 0;
    CDIBHandle out;
    accelerated.RunAccelerated(out, gpu, &p, &fallBack);
    ASSERT_EQ(fallBack, 0) << k.name;
    ASSERT_FALSE(out.IsNull()) << k.name;
    ASSERT_FALSE(Run(plain, cpu, p).IsNull());
    int worst = 0;
    for (int r = 5; r < 25; ++r)
      for (int c = 5; c < 32; ++c)
        for (int j = 0; j < 3; ++j) worst = std::max(worst, std::abs(Pixel16(gpu, c, r)[j] - Pixel16(cpu, c, r)[j]));
    EXPECT_LE(worst, k.tolerance) << k.name;
  }
  // Through Apply, as the develop pipeline runs it: the context makes Apply take the kernels.
  CDIBHandle mosaic = Mosaic(40, 40, SmoothScene);
  CDemosaikParams p = Params(40);
  CDemosaik filter;
  CDIBHandle out;
  filter.Apply(out, mosaic, &p);
  EXPECT_EQ(out.Get(), mosaic.Get());
}

TEST_F(DemosaikAcceleratedTest, FallsBackOrStopsAsItMust) {
  CDemosaikParams p = Params(20);
  {
    // Duplicated rows take the split-band route on the CPU.
    CDIBHandle mosaic = Mosaic(20, 20, SmoothScene);
    CDemosaikParams dup = p;
    dup.Settings[raw::kRowDuplication] = 2;
    CDemosaik filter;
    int32_t fallBack = 0;
    CDIBHandle out;
    filter.RunAccelerated(out, mosaic, &dup, &fallBack);
    EXPECT_EQ(fallBack, 1);
    EXPECT_TRUE(out.IsNull());
  }
  {
    // A context held by another thread: at once back to the CPU.
    std::mutex gate;
    gate.lock();
    std::atomic<bool> held{false};
    std::thread holder([&] {
      s_context->TryLock();
      held = true;
      std::lock_guard<std::mutex> wait(gate);
      s_context->Unlock();
    });
    while (!held) std::this_thread::yield();
    CDIBHandle mosaic = Mosaic(20, 20, SmoothScene);
    CDemosaik filter;
    int32_t fallBack = 0;
    CDIBHandle out;
    filter.RunAccelerated(out, mosaic, &p, &fallBack);
    gate.unlock();
    holder.join();
    EXPECT_EQ(fallBack, 1);
  }
  {
    // A stop at the first report: no result and no CPU run.
    CDIBHandle mosaic = Mosaic(20, 20, SmoothScene);
    CDemosaikParams stop = p;
    stop.Progress = &CancelAlways;
    CDemosaik filter;
    int32_t fallBack = 0;
    CDIBHandle out;
    filter.RunAccelerated(out, mosaic, &stop, &fallBack);
    EXPECT_EQ(fallBack, 0);
    EXPECT_TRUE(out.IsNull());
  }
}

TEST_F(DemosaikAcceleratedTest, ProgramCacheBuildsOnlyKeyZero) {
  EXPECT_EQ(s_context->GetProgram(1), nullptr);
  cl_program program = s_context->GetProgram(0);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(s_context->GetProgram(0), program);
}

TEST_F(DemosaikAcceleratedTest, KernelsGoBackToTheirContextWhenItIsReplacedOrGone) {
  std::shared_ptr<COpenCLContext> own = CountingEntryPoints::Context();
  ASSERT_TRUE(own);
  const std::weak_ptr<COpenCLContext> watched = own;
  CDemosaikParams p = Params(20);
  {
    CDemosaik filter;
    SetOpenCLContext(own);
    int32_t fallBack = 0;
    CDIBHandle out;
    filter.RunAccelerated(out, Mosaic(20, 20, SmoothScene), &p, &fallBack);
    ASSERT_EQ(fallBack, 0);
    EXPECT_EQ(CountingEntryPoints::kernelsMade, 7);
    // Another context takes over: the next run makes kernels there and lets the old ones go.
    SetOpenCLContext(s_context);
    filter.RunAccelerated(out, Mosaic(20, 20, SmoothScene), &p, &fallBack);
    EXPECT_EQ(fallBack, 0);
    EXPECT_EQ(CountingEntryPoints::kernelsReleased, 7);

    // A filter whose context is uninstalled and dropped before it keeps the context until it goes.
    CDemosaik last;
    SetOpenCLContext(own);
    last.RunAccelerated(out, Mosaic(20, 20, SmoothScene), &p, &fallBack);
    SetOpenCLContext(nullptr);
    own.reset();
    EXPECT_FALSE(watched.expired());
  }
  EXPECT_EQ(CountingEntryPoints::kernelsReleased, 14);
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(CountingEntryPoints::programsReleased, 1);  // with the context, after its kernels
}

TEST_F(DemosaikAcceleratedTest, AProgramThatDoesNotBuildIsReleasedAndTheRouteFallsBack) {
  std::shared_ptr<COpenCLContext> own = CountingEntryPoints::Context();
  ASSERT_TRUE(own);
  CountingEntryPoints::failBuilds = true;
  EXPECT_EQ(own->GetProgram(0), nullptr);
  EXPECT_EQ(CountingEntryPoints::programsReleased, 1);
  SetOpenCLContext(own);
  CDemosaikParams p = Params(20);
  CDemosaik filter;
  int32_t fallBack = 0;
  CDIBHandle out;
  filter.RunAccelerated(out, Mosaic(20, 20, SmoothScene), &p, &fallBack);
  EXPECT_EQ(fallBack, 1);
  EXPECT_EQ(CountingEntryPoints::kernelsMade, 0);
}
