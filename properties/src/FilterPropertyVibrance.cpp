/*
 * Binds the vibrance bar to its filter id, FilterIdVibrance.
 */
#include "FilterPropertyVibrance.h"

CFilterPropertyVibrance::CFilterPropertyVibrance() : CFilterPropertyOf(FilterIdVibrance) {}
