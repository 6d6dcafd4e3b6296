/*
 * Opens the system OpenCL loader at run time and fills one static table of function pointers from
 * it. The first call does the work under call_once; later calls return the same result, so a
 * failure also lasts for the process. Callers get a complete table or null, not a partly filled
 * one.
 */
#include "OpenCLEntryPoints.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <class F>
bool Resolve(void* library, const char* name, F& entry) {
  entry = reinterpret_cast<F>(dlsym(library, name));
  return entry != nullptr;
}

}  // namespace

const OpenCLEntryPoints* GetOpenCLEntryPoints() {
  static OpenCLEntryPoints table;
  static const OpenCLEntryPoints* loaded = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the loader's names out of the global lookup.
    void* library = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
#define ORVANE_CL_ENTRY(name) Resolve(library, #name, table.name)
    // The chain stops at the first missing entry. The table may then be half filled, but `loaded`
    // stays null and hides it.
    const bool all = ORVANE_CL_ENTRY(clGetPlatformIDs) && ORVANE_CL_ENTRY(clGetDeviceIDs) &&
                     ORVANE_CL_ENTRY(clCreateContext) && ORVANE_CL_ENTRY(clReleaseContext) &&
                     ORVANE_CL_ENTRY(clCreateCommandQueue) && ORVANE_CL_ENTRY(clReleaseCommandQueue) &&
                     ORVANE_CL_ENTRY(clCreateProgramWithSource) && ORVANE_CL_ENTRY(clBuildProgram) &&
                     ORVANE_CL_ENTRY(clGetProgramBuildInfo) && ORVANE_CL_ENTRY(clReleaseProgram) &&
                     ORVANE_CL_ENTRY(clCreateKernel) && ORVANE_CL_ENTRY(clReleaseKernel) &&
                     ORVANE_CL_ENTRY(clCreateBuffer) && ORVANE_CL_ENTRY(clReleaseMemObject) &&
                     ORVANE_CL_ENTRY(clEnqueueWriteBuffer) && ORVANE_CL_ENTRY(clEnqueueReadBuffer) &&
                     ORVANE_CL_ENTRY(clEnqueueCopyBuffer) && ORVANE_CL_ENTRY(clSetKernelArg) &&
                     ORVANE_CL_ENTRY(clGetKernelWorkGroupInfo) && ORVANE_CL_ENTRY(clEnqueueNDRangeKernel) &&
                     ORVANE_CL_ENTRY(clFinish) && ORVANE_CL_ENTRY(clWaitForEvents) &&
                     ORVANE_CL_ENTRY(clReleaseEvent) && ORVANE_CL_ENTRY(clGetEventProfilingInfo);
#undef ORVANE_CL_ENTRY
    // The loader stays for the process: the table points into it.
    if (all) loaded = &table;
  });
  return loaded;
}
