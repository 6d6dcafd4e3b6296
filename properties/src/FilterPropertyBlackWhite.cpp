/*
 * Binds the black and white bar to its filter id.
 */
#include "FilterPropertyBlackWhite.h"

CFilterPropertyBlackWhite::CFilterPropertyBlackWhite() : CFilterPropertyOf(FilterIdBlackWhite) {}
