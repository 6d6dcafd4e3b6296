// The filter type codes of the CPU filters, through which a band worker rebuilds a filter of a
// banded run and the filter base finds its blur. Loading the library registers them; calling this
// again does no harm.
#pragma once

void RegisterCpuFilters();
