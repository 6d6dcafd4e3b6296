// COpenCLContext: the process-wide OpenCL context of the develop pipeline (context, command queue,
// platform and device lists, the first device being the one programs are built for) with its
// cache of built programs. The programs never create one, so GetOpenCLContext answers empty and
// every filter keeps to its CPU path; Create (on the first GPU or CPU device of the first platform
// that has one) and SetOpenCLContext exist for the callers' contract and its tests. The program
// for key 0 is built from the resource "OPENCL_SOURCE" 8204 of the program with the options
// " -cl-fast-relaxed-math"; a program whose build fails is released and not returned.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "OpenCLEntryPoints.h"
#include "windows.h"

class COpenCLContext {
 public:
  // Null without the ICD loader, a platform or a device.
  static std::unique_ptr<COpenCLContext> Create();
  ~COpenCLContext();
  COpenCLContext(const COpenCLContext&) = delete;
  COpenCLContext& operator=(const COpenCLContext&) = delete;

  // The built program for `key`, or null (only key 0 can be built).
  cl_program GetProgram(int32_t key);
  bool TryLock() { return m_lock.try_lock(); }
  void Unlock() { m_lock.unlock(); }
  bool IsReady() const { return HasDevice && Initialised; }

  const OpenCLEntryPoints* Api = nullptr;
  cl_context Context = nullptr;
  cl_command_queue Queue = nullptr;
  std::vector<cl_platform_id> Platforms;
  std::vector<cl_device_id> Devices;
  HMODULE Module = nullptr;  // where the program source is found (null: the program itself)
  int32_t HasDevice = 0;
  int32_t Initialised = 0;
  int32_t Enabled = 1;

 private:
  COpenCLContext() = default;
  std::recursive_mutex m_lock;
  std::map<int32_t, cl_program> m_programs;
};

// A counted reference to the process-wide context; empty when none exists.
void GetOpenCLContext(std::shared_ptr<COpenCLContext>& out);
// Installs (or with null removes) the process-wide context and tells the filter framework
// whether an accelerated context is ready.
void SetOpenCLContext(std::shared_ptr<COpenCLContext> context);
