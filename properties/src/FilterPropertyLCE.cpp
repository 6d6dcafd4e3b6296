/*
 * Binds the LCE bar to its filter id, FilterIdLCE.
 */
#include "FilterPropertyLCE.h"

CFilterPropertyLCE::CFilterPropertyLCE() : CFilterPropertyOf(FilterIdLCE) {}
