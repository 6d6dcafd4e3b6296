// The comparison rule of develop settings: integers and texts compare exactly, doubles within a
// small tolerance so that a value that went through a settings text compares equal to the one it
// was written from.
#pragma once

#include <cstddef>

// Equal when a == b, when |a - b| < 1e-37, or when |a - b| divided by the larger magnitude is at
// most 1e-5. NaN equals nothing.
bool AreDevelopValuesEqual(double a, double b);

// The first `count` values of both arrays, each with the rule above.
bool AreDevelopArraysEqual(const double* a, const double* b, size_t count);
