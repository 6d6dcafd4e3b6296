/*
 * Binds the photo effect bar to its own filter id.
 */
#include "FilterPropertyPhotoEffect.h"

CFilterPropertyPhotoEffect::CFilterPropertyPhotoEffect() : CFilterPropertyOf(FilterIdPhotoEffect) {}
