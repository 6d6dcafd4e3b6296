/*
 * Binds the RGB bar to its filter id, FilterIdRGB.
 */
#include "FilterPropertyRGB.h"

CFilterPropertyRGB::CFilterPropertyRGB() : CFilterPropertyOf(FilterIdRGB) {}
