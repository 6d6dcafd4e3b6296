// The OpenCL entry points the accelerated routes call, from the ICD loader. Null when the loader
// or one of the entries is missing.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
// Set before cl.h so that the header declares the OpenCL 1.2 interface, where clCreateCommandQueue
// is not yet deprecated. A value given by the build wins.
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

// The :: is needed because each member takes the name of the global function it points to. An
// entry added here must also join the list in GetOpenCLEntryPoints, or it stays null in a table
// reported as loaded.
struct OpenCLEntryPoints {
  decltype(&::clGetPlatformIDs) clGetPlatformIDs;
  decltype(&::clGetDeviceIDs) clGetDeviceIDs;
  decltype(&::clCreateContext) clCreateContext;
  decltype(&::clReleaseContext) clReleaseContext;
  decltype(&::clCreateCommandQueue) clCreateCommandQueue;
  decltype(&::clReleaseCommandQueue) clReleaseCommandQueue;
  decltype(&::clCreateProgramWithSource) clCreateProgramWithSource;
  decltype(&::clBuildProgram) clBuildProgram;
  decltype(&::clGetProgramBuildInfo) clGetProgramBuildInfo;
  decltype(&::clReleaseProgram) clReleaseProgram;
  decltype(&::clCreateKernel) clCreateKernel;
  decltype(&::clReleaseKernel) clReleaseKernel;
  decltype(&::clCreateBuffer) clCreateBuffer;
  decltype(&::clReleaseMemObject) clReleaseMemObject;
  decltype(&::clEnqueueWriteBuffer) clEnqueueWriteBuffer;
  decltype(&::clEnqueueReadBuffer) clEnqueueReadBuffer;
  decltype(&::clEnqueueCopyBuffer) clEnqueueCopyBuffer;
  decltype(&::clSetKernelArg) clSetKernelArg;
  decltype(&::clGetKernelWorkGroupInfo) clGetKernelWorkGroupInfo;
  decltype(&::clEnqueueNDRangeKernel) clEnqueueNDRangeKernel;
  decltype(&::clFinish) clFinish;
  decltype(&::clWaitForEvents) clWaitForEvents;
  decltype(&::clReleaseEvent) clReleaseEvent;
  decltype(&::clGetEventProfilingInfo) clGetEventProfilingInfo;
};

// The table is shared and lives as long as the process: test the pointer for null and do not free
// it.
const OpenCLEntryPoints* GetOpenCLEntryPoints();
