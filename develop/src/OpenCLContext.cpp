/*
 * Builds an OpenCL context with one queue, hands out its compiled program, and keeps one shared
 * context for the process. Create returns a context that is ready to use or nullptr; GetProgram
 * compiles the source held in the module's resources on first request and then serves the cached
 * program. g_holderLock guards which context is shared, m_lock the programs within one context.
 * Callers receive a shared_ptr, so a context in use outlives its replacement by SetOpenCLContext.
 */
#include "OpenCLContext.h"

#include <string>

#include "ImageFilter.h"
#include "WinResource.h"

namespace {

std::mutex g_holderLock;
std::shared_ptr<COpenCLContext> g_holder;

}  // namespace

void GetOpenCLContext(std::shared_ptr<COpenCLContext>& out) {
  std::lock_guard<std::mutex> lock(g_holderLock);
  out = g_holder;
}

void SetOpenCLContext(std::shared_ptr<COpenCLContext> context) {
  std::lock_guard<std::mutex> lock(g_holderLock);
  g_holder = std::move(context);
  // Done under the same lock as the store, so two concurrent calls cannot leave the flag of one
  // beside the context of the other. A null context clears the flag.
  CImageFilter::SetAcceleratorReady(g_holder && g_holder->IsReady() && g_holder->Enabled);
}

std::unique_ptr<COpenCLContext> COpenCLContext::Create() {
  const OpenCLEntryPoints* api = GetOpenCLEntryPoints();
  if (!api) return nullptr;
  cl_uint count = 0;
  if (api->clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return nullptr;
  std::unique_ptr<COpenCLContext> context(new COpenCLContext());
  // Set before anything is acquired: the destructor needs Api to release a context or queue when a
  // later step returns nullptr.
  context->Api = api;
  context->Platforms.resize(count);
  if (api->clGetPlatformIDs(count, context->Platforms.data(), nullptr) != CL_SUCCESS) return nullptr;
  for (cl_platform_id platform : context->Platforms) {
    cl_uint devices = 0;
    // The first platform with a GPU or CPU device is taken. If its context or queue then fails, no
    // further platform is tried.
    if (api->clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU, 0, nullptr, &devices) != CL_SUCCESS ||
        devices == 0)
      continue;
    context->Devices.resize(devices);
    api->clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU, devices, context->Devices.data(), nullptr);
    context->HasDevice = 1;
    const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM, cl_context_properties(platform), 0};
    cl_int error = CL_SUCCESS;
    context->Context = api->clCreateContext(properties, 1, context->Devices.data(), nullptr, nullptr, &error);
    if (error != CL_SUCCESS || !context->Context) return nullptr;
    context->Queue = api->clCreateCommandQueue(context->Context, context->Devices[0], 0, &error);
    if (error != CL_SUCCESS || !context->Queue) return nullptr;
    context->Initialised = 1;
    return context;
  }
  return nullptr;
}

COpenCLContext::~COpenCLContext() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!Api) return;
  // Programs go first, then the queue, then the context they were all made from.
  for (auto& entry : m_programs) Api->clReleaseProgram(entry.second);
  m_programs.clear();
  Devices.clear();
  Platforms.clear();
  if (Queue) Api->clReleaseCommandQueue(Queue);
  Queue = nullptr;
  if (Context) Api->clReleaseContext(Context);
  Context = nullptr;
}

cl_program COpenCLContext::GetProgram(int32_t key) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!HasDevice || !Initialised) return nullptr;
  auto found = m_programs.find(key);
  if (found != m_programs.end()) return found->second;
  // Only key 0 is built here. The returned program stays owned by this context, whose destructor
  // releases it.
  if (key != 0) return nullptr;
  HRSRC resource = FindResourceW(Module, MAKEINTRESOURCEW(8204), u"OPENCL_SOURCE");
  if (!resource) return nullptr;
  HGLOBAL block = LoadResource(Module, resource);
  const char* text = block ? static_cast<const char*>(LockResource(block)) : nullptr;
  const size_t length = SizeofResource(Module, resource);
  if (!text || !length) return nullptr;
  cl_int error = CL_SUCCESS;
  cl_program program = Api->clCreateProgramWithSource(Context, 1, &text, &length, &error);
  if (error != CL_SUCCESS || !program) return nullptr;
  const cl_int built = Api->clBuildProgram(program, 0, nullptr, " -cl-fast-relaxed-math", nullptr, nullptr);
  size_t logSize = 0;
  Api->clGetProgramBuildInfo(program, Devices[0], CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
  std::string log(logSize, '\0');
  if (logSize) Api->clGetProgramBuildInfo(program, Devices[0], CL_PROGRAM_BUILD_LOG, logSize, &log[0], nullptr);
  if (built != CL_SUCCESS) {
    // A program that did not build has no kernels to give: it is released, not handed out.
    Api->clReleaseProgram(program);
    return nullptr;
  }
  // Only a successful build is cached, so after a failure the next call loads and compiles again.
  m_programs[0] = program;
  return program;
}
