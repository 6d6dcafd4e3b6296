// The lens library's record of a develop lens group's fields, holding one reference to each of
// its texts (handed over to the library when a modifier is made from it).
#pragma once

#include "AutoLensCorrectionParams.h"
#include "LensFunWrapper.h"

LensFunWrapper::AutoLensCorrectionParams ToLensRecord(const AutoLensCorrectionParams& params);
