// Filter type codes: a band worker rebuilds the filter of a banded run from its code. The filter
// classes register a creator for their code; a code without one makes the band, and so the run,
// fail.
#pragma once

#include <cstdint>

class CImageFilter;

typedef CImageFilter* (*FilterCreator)();

struct FilterTypeInfo {
  int32_t code;
  const char* className;
  bool builtByBandWorker;
  int32_t nameStringId;
};

// The known codes in code order; null for an unknown code.
const FilterTypeInfo* GetFilterTypeInfo(int32_t code);
const FilterTypeInfo* GetFilterTypeTable(int* count);

// Registers (or with null removes) the creator of `code`; false for code 0 or below.
bool RegisterFilterType(int32_t code, FilterCreator creator);
// A new filter of the class registered for `code`, or null.
CImageFilter* CreateFilterByType(int32_t code);

// String id of the unknown-filter name.
constexpr int32_t IDS_FILTER_UNKNOWN = 8134;
