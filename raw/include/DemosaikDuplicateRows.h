// CDemosaikDuplicateRows: the demosaic route for mosaics whose rows were repeated (row duplication
// factor F above 1) or whose parameters name a column duplication factor. The repeated rows are
// dropped (every F-th stored row is kept, the last partial group included), the rest demosaiced
// and each row repeated again. Images of 161 rows or more on a machine with two or more processors
// are cut at an even stored row into two bands demosaiced on two threads; a 33-row strip across
// the cut, demosaiced on its own first, replaces the rows near the cut afterwards. The passes are
// those of CDemosaik with code-3 sites treated as greens, the forward balance keeping channel 3,
// and true 3 x 3 or 5 x 5 medians of the colour differences.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "FilterParams.h"
#include "windows.h"

class CDemosaikDuplicateRows {
 public:
  // `image` may come back as a contiguous copy; it always holds the result. False on failure or stop.
  bool Run(CDIBHandle& image, CDemosaikParams* params);
  // The pass list on the band rows of `params`; `differences` holds a zeroed {green - red,
  // green - blue} pair per pixel of `image`.
  bool Demosaik(const CDIBHandle& image, CDemosaikParams* params, int32_t* differences);

  // The progress callback of the second band: answers the run's keep-running flag (`data`).
  static int32_t KeepRunning(void* data, int32_t done, int32_t total);

 private:
  struct BandRecord;
  static unsigned __stdcall BandThread(void* record);
  bool DemosaikInOneBand(const CDIBHandle& image, CDemosaikParams* params);
  bool SplitDemosaik(const CDIBHandle& image, CDemosaikParams* params);

  std::atomic<int32_t> m_keepRunning{1};
};
