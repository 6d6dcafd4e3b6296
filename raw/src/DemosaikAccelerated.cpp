// The accelerated route of CDemosaik: the whole image in one OpenCL buffer, ten kernel runs.
#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include "Demosaik.h"
#include "DemosaikRows.h"
#include "OpenCLContext.h"

namespace {

// CreateKernels makes m_kernels[k] from entry k and the launch table picks kernels through the
// enum below, so both lists must keep one order. Each string must match a kernel function of the
// program, or clCreateKernel fails and the route falls back.
const char* const kKernelNames[7] = {"InterpolateGreen", "InterpolateInterpolateRedAtBlueBlueAtRed",
                                     "InterpolateRedAndBlueAtGreen", "EnhanceGreen", "Median", "ColorBalance",
                                     "InterpolateBorder"};
enum { kGreen, kRedBlue, kAtGreen, kEnhance, kMedian, kBalance, kBorder };

}  // namespace

// dladdr on this function's own address tells which loaded file holds the code, and that path is
// opened for the handle. The static is set on the first call, and its result, null included,
// serves every later call.
HMODULE DemosaikKernelModule() {
  static const HMODULE module = [] {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&DemosaikKernelModule), &info) || !info.dli_fname) return HMODULE(nullptr);
    // Linked into the program itself: the program's resources.
    if (!std::strstr(info.dli_fname, ".so")) return HMODULE(nullptr);
    return LoadLibraryA(info.dli_fname);
  }();
  return module;
}

CDemosaik::~CDemosaik() {
  ReleaseKernels();
  m_image.Release();
}

// The kernels go back to the context they were made in, which the filter holds for as long as it
// has kernels: the process-wide context may be replaced or gone by then.
void CDemosaik::ReleaseKernels() {
  if (m_kernelContext)
    for (_cl_kernel*& kernel : m_kernels)
      if (kernel) m_kernelContext->Api->clReleaseKernel(kernel);
  for (_cl_kernel*& kernel : m_kernels) kernel = nullptr;
  m_kernelsReady = 0;
  m_kernelContext.reset();
}

// Kernels that exist already are kept, so a call after a partial failure makes just the missing
// ones. RunAccelerated calls this with the context's lock held.
bool CDemosaik::CreateKernels() {
  std::shared_ptr<COpenCLContext> context;
  GetOpenCLContext(context);
  if (m_kernelsReady && context == m_kernelContext) return true;
  // Kernels of another context are no use with this one.
  if (m_kernelContext != context) ReleaseKernels();
  if (!context || !context->IsReady()) return false;
  m_kernelContext = context;
  cl_program program = context->GetProgram(0);
  if (!program) return false;
  for (int k = 0; k < 7; ++k) {
    if (m_kernels[k]) continue;
    cl_int error = CL_SUCCESS;
    m_kernels[k] = context->Api->clCreateKernel(program, kKernelNames[k], &error);
    if (error != CL_SUCCESS) m_kernels[k] = nullptr;
  }
  m_kernelsReady = 1;
  for (_cl_kernel* kernel : m_kernels) m_kernelsReady &= kernel != nullptr;
  return m_kernelsReady != 0;
}

// A null out has two meanings. With *fallBackToCpu set to 1, the accelerated route could not do
// the job; without it, there was no context, no usable parameters or no image, or the progress
// callback stopped the run. The flag is set but not cleared here. On success out is the source
// handle itself, its pixels overwritten.
CDIBHandle& CDemosaik::RunAccelerated(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params,
                                      int32_t* fallBackToCpu) {
  out.Release();
  auto* p = dynamic_cast<CDemosaikParams*>(params);
  std::shared_ptr<COpenCLContext> context;
  GetOpenCLContext(context);
  if (!context || !p || source.IsNull()) return out;
  auto fallBack = [&]() -> CDIBHandle& {
    if (fallBackToCpu) *fallBackToCpu = 1;
    out.Release();
    return out;
  };
  const int W = source->GetWidth(), H = source->GetHeight();
  if (p->Settings[raw::kRowDuplication] > 1 || p->Settings[raw::kColumnDuplication] > 1) return fallBack();
  // The kernels see one block of rows exactly four samples a pixel wide.
  if (source->IsStriped() || source->GetBitCount() != 64 || source->GetStride() != W * 8) return fallBack();
  // The lock first, without waiting: the kernels are made from the shared program cache under it.
  if (!context->IsReady() || !context->TryLock()) return fallBack();
  if (!CreateKernels()) {
    context->Unlock();
    return fallBack();
  }
  const OpenCLEntryPoints& cl = *context->Api;

  raw::CDemosaikRows rows;
  const double unit[4] = {1.0, 1.0, 1.0, 1.0};
  rows.SetMultipliers(p->Flags ? p->Gains : unit);
  const cl_float4 forward = {{rows.Forward[0], rows.Forward[1], rows.Forward[2], rows.Forward[3]}};
  const cl_float4 inverse = {{rows.Inverse[0], rows.Inverse[1], rows.Inverse[2], rows.Inverse[3]}};
  const auto pattern = cl_uint(uint32_t(p->Settings[raw::kPattern]));
  const size_t bytes = size_t(H) * source->GetStride();

  cl_int error = CL_SUCCESS;
  // Twice the image: the second half holds the copy that Median and InterpolateBorder read.
  cl_mem buffer = cl.clCreateBuffer(context->Context, CL_MEM_READ_WRITE, bytes * 2, nullptr, &error);
  auto finish = [&]() {
    if (buffer) cl.clReleaseMemObject(buffer);
    buffer = nullptr;
    context->Unlock();
  };
  if (error != CL_SUCCESS || !buffer) {
    finish();
    return fallBack();
  }
  // Maps step k of 12 into the caller's share of the progress: for a range of 0.5 to 1.0, step 6
  // gives 50 * 6 / 12 + 50 = 75 percent. Step 1 comes before the upload, 2 to 11 after the
  // kernels, 12 after the read.
  auto report = [&](int k) {
    if (!p->Progress) return true;
    const auto percent =
        int32_t(std::round((p->ProgressEnd - p->ProgressStart) * 100.0 * k / 12 + p->ProgressStart * 100.0));
    return p->Progress(p->ProgressData, percent, 100) != 0;
  };
  auto waitFor = [&](cl_event event) {
    if (!event) return;
    error |= cl.clWaitForEvents(1, &event);
    cl.clReleaseEvent(event);
  };
  if (!report(1)) {
    finish();
    return out;
  }
  cl_event event = nullptr;
  error |= cl.clEnqueueWriteBuffer(context->Queue, buffer, CL_TRUE, 0, bytes, source->GetBits(), 0, nullptr, &event);
  waitFor(event);

  struct Launch {
    int kernel;
    const cl_float4* multipliers;
  } launches[10] = {{kBalance, &forward}, {kGreen, nullptr},  {kRedBlue, nullptr}, {kAtGreen, nullptr},
                    {kEnhance, nullptr},  {kRedBlue, nullptr}, {kAtGreen, nullptr}, {kMedian, nullptr},
                    {kBalance, &inverse}, {kBorder, nullptr}};
  for (int n = 0; n < 10 && error == CL_SUCCESS; ++n) {
    _cl_kernel* kernel = m_kernels[launches[n].kernel];
    // The copy is made anew for each of the two, since by the time of the border the first half
    // has been through the median and the inverse balance. Source and target do not overlap, as
    // clEnqueueCopyBuffer requires within one buffer.
    if (launches[n].kernel == kMedian || launches[n].kernel == kBorder) {
      cl_event copied = nullptr;
      error |= cl.clEnqueueCopyBuffer(context->Queue, buffer, buffer, 0, bytes, bytes, 0, nullptr, &copied);
      waitFor(copied);
    }
    const cl_int width = W, height = H;
    error |= cl.clSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer);
    error |= cl.clSetKernelArg(kernel, 1, sizeof(cl_int), &width);
    error |= cl.clSetKernelArg(kernel, 2, sizeof(cl_int), &height);
    if (launches[n].multipliers)
      error |= cl.clSetKernelArg(kernel, 3, sizeof(cl_float4), launches[n].multipliers);
    else
      error |= cl.clSetKernelArg(kernel, 3, sizeof(cl_uint), &pattern);
    size_t group = 1;
    error |= cl.clGetKernelWorkGroupInfo(kernel, context->Devices[0], CL_KERNEL_WORK_GROUP_SIZE, sizeof(group), &group,
                                         nullptr);
    if (error != CL_SUCCESS) break;
    group = std::max<size_t>(group, 1);
    // The global width is rounded up to a multiple of the group size, 1000 columns with a group of
    // 256 becoming 1024. Work items past the last column start too, and the kernels get the real
    // width in argument 1.
    const size_t global[2] = {(size_t(W) + group - 1) / group * group, size_t(H)}, local[2] = {group, 1};
    cl_event ran = nullptr;
    error |= cl.clEnqueueNDRangeKernel(context->Queue, kernel, 2, nullptr, global, local, 0, nullptr, &ran);
    // Finishing first makes the report count completed kernels. The later wait on ran brings back
    // the status of a kernel that failed while running.
    error |= cl.clFinish(context->Queue);
    if (!report(n + 2)) {
      waitFor(ran);
      finish();
      return out;
    }
    waitFor(ran);
  }
  if (error == CL_SUCCESS) {
    cl_event read = nullptr;
    // This is the first write to the caller's pixels: a cancel or an error before it leaves the
    // source as it was.
    error |= cl.clEnqueueReadBuffer(context->Queue, buffer, CL_TRUE, 0, bytes, source->GetBits(), 0, nullptr, &read);
    waitFor(read);
  }
  finish();
  if (error != CL_SUCCESS) return fallBack();
  if (!report(12)) return out;
  out = source;
  return out;
}
