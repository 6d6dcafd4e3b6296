// CDemosaik (filter type 25, name 8148): fills in the two missing colours of every photosite of a
// RAW mosaic, in place. The source is a 64-bit image (four 16-bit channels, channel index = colour
// code) holding each photosite's sample in the channel of its colour; the result is that image
// rewritten. CDemosaikParams: Settings = {CFA pattern word, pattern mode (must be 0), method
// (0 quick, 1 directional median, 2 5 x 5 median), row duplication, column duplication, colour
// count (must be 3)}, Gains = the four channel multipliers, Flags = colour balance on/off; the
// band rows FirstRow .. EndRow, the progress callback and its slice of the base.
// Routes: pattern 0 fails, pattern 9 is the X-Trans layout (CXTransDemosaic), duplication factors
// above 1 take the split-band route (CDemosaikDuplicateRows), any other word the pass pipeline.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "FilterParams.h"
#include "ImageFilter.h"
#include "ScratchBlock.h"

struct _cl_kernel;
class COpenCLContext;

// The module that holds the kernel source resource ("OPENCL_SOURCE" 8204): the program, or the
// shared object of this library when it is one.
HMODULE DemosaikKernelModule();

class CDemosaik : public CImageFilter {
 public:
  CDemosaik();
  ~CDemosaik() override;

  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  CDIBHandle& RunAccelerated(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params,
                             int32_t* fallBackToCpu) override;
  int32_t GetFilterType() override { return 25; }
  int32_t GetNameStringID() override { return 8148; }
  bool HasAcceleratedPath(const CFilterParams* params) override;

  // The X-Trans route on the working image of the current run; false when stopped.
  bool RunXTrans();

  // Creates the seven kernels of the accelerated route from the process-wide context's program
  // (again when the context changed); the ready flag.
  bool CreateKernels();

  // Band threads of the X-Trans route (16); the image is the same for any count.
  int32_t XTransBands = 16;
  // The Bayer passes run down the rows together (true) or one after the other over the whole
  // band; the picture is the same.
  bool Wavefront = true;

 private:
  template <class RowStep>
  bool RunPass(int firstRow, int endRow, int offset, int total, RowStep&& step);
  bool RunPassList(int method);
  struct PassRows;
  bool RunWavefront(const std::vector<PassRows>& passes, int first, int end, int skipped, int total,
                    std::vector<int32_t*>& table0, std::vector<int32_t*>& table2);
  bool MakePlanes();
  bool ColorBalance(int offset, int total, bool inverse);
  void FreePlanes();

  int32_t m_width = 0;
  int32_t m_height = 0;
  CDIBHandle m_image;
  CScratchBlock<int32_t> m_plane0;
  CScratchBlock<int32_t> m_plane2;
  uint32_t m_pattern = 0;
  CDemosaikParams* m_params = nullptr;
  float m_forward[4] = {0, 0, 0, 0};
  float m_inverse[4] = {0, 0, 0, 0};
  std::vector<WORD*> m_rows;
  void ReleaseKernels();
  _cl_kernel* m_kernels[7] = {};
  int32_t m_kernelsReady = 0;
  std::shared_ptr<COpenCLContext> m_kernelContext;  // the context the kernels belong to
};
