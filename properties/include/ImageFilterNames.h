// The image filters of the filter library, in the library's order: each one's filter number and
// its name's text key and English default (section "LibraryFilter"). The filter library page lists
// them, and a placed filter's adjustment-layer property (filter id = number + FilterIndexBase) is
// named after its entry, so both read this one table.
#pragma once

#include <cstdint>

#include "afx.h"

struct ImageFilterName {
  int32_t filterNumber;
  const char16_t* key;
  const char16_t* name;
};

// The ten entries, in library order; count in *count.
const ImageFilterName* GetImageFilterNames(int* count);
// The entry of a filter number, or null (5, 7 and numbers outside 1-12 have none).
const ImageFilterName* FindImageFilterName(int32_t filterNumber);
// The entry's name in the program's language (the English default without a language).
CString LoadImageFilterName(const ImageFilterName& entry);
