// The lens library's record of a develop lens group's fields, holding one reference to each of
// its texts (handed over to the library when a modifier is made from it).
#pragma once

#include "AutoLensCorrectionParams.h"
#include "LensFunWrapper.h"

// mapToCorrected is the record's direction (the group's own flag is not read): true takes source
// positions to corrected ones, false the reverse.
LensFunWrapper::AutoLensCorrectionParams ToLensRecord(const AutoLensCorrectionParams& params, bool mapToCorrected);
