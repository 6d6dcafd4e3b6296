// The row loop of the repair stages: rows split statically over the team, the first worker
// reporting (data, row, height) after each of its rows, a 0 answer skipping the rows left.
#pragma once

#include <omp.h>

#include "FilterSupport.h"

namespace effects {

template <class F>
bool RepairRows(int height, int width, FilterProgressCallback progress, void* data, F&& row) {
  filters::CLoopProgress loop(progress, data);
#pragma omp parallel for schedule(static) if (filters::WorthATeam(int64_t(width) * height))
  for (int y = 0; y < height; ++y) {
    if (!loop.Running()) continue;
    row(y);
    if (loop.HasCallback()) loop.Report(y, height);
  }
  return loop.Running();
}

}  // namespace effects
