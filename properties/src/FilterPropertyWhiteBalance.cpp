/*
 * Binds the white balance bar to its own filter id.
 */
#include "FilterPropertyWhiteBalance.h"

CFilterPropertyWhiteBalance::CFilterPropertyWhiteBalance() : CFilterPropertyOf(FilterIdWhiteBalance) {}
