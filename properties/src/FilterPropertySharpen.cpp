/*
 * Binds the sharpen bar to its filter id, FilterIdSharpen.
 */
#include "FilterPropertySharpen.h"

CFilterPropertySharpen::CFilterPropertySharpen() : CFilterPropertyOf(FilterIdSharpen) {}
