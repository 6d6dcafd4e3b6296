// Gain applied in a steep exponential space where equal steps look equal.
#pragma once

double ScaleInPerceptualSpace(double value, double gain, double base, double power);
// Base 500, power 3: the constants of the develop pipeline.
double ScaleInPerceptualSpace500(double value, double gain);
