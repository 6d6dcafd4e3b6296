/*
 * Binds the blur bar to its filter id, FilterIdBlur.
 */
#include "FilterPropertyBlur.h"

CFilterPropertyBlur::CFilterPropertyBlur() : CFilterPropertyOf(FilterIdBlur) {}
