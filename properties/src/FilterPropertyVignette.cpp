/*
 * Binds the vignette bar to its filter id, FilterIdVignette.
 */
#include "FilterPropertyVignette.h"

CFilterPropertyVignette::CFilterPropertyVignette() : CFilterPropertyOf(FilterIdVignette) {}
