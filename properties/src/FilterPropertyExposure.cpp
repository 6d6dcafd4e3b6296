/*
 * Binds the exposure bar to its filter id, FilterIdExposure.
 */
#include "FilterPropertyExposure.h"

CFilterPropertyExposure::CFilterPropertyExposure() : CFilterPropertyOf(FilterIdExposure) {}
