// A real number as a fraction whose denominator stays within a bound (the
// cropping proportion of the develop settings, at most 200 over 200).
#pragma once

// The last continued-fraction convergent of x whose denominator is at most
// bound (bound >= 1; smaller bounds are taken as 1). A negative x gives the
// negated fraction of -x; NaN gives 0/1; a magnitude beyond the int range is
// pinned to it, over 1.
void ApproximateRational(double x, int bound, int& numerator, int& denominator);
