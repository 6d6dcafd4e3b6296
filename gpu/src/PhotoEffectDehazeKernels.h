// The dehaze clarity level that blurs its own input: the level's image (input 0), the same image
// again (input 1, asked for the output grown by the blur's reach) and the amount mask (input 2).
// Constant buffer: radius, amount, the blur's deviation, unused. The same pixels as the level
// transform fed by a Gaussian blur node of that deviation with a hard border, within rounding
// of the float filter, without the whole blurred image between them.
#pragma once

// The kernel's name in its shader descriptor.
extern const char kDehazeClarityFusedKernel[];
// The same with the amount mask (input 2) as its small map, stretched in the kernel by constants 4
// and 5 (after radius, amount, deviation and one unused).
extern const char kDehazeClarityFusedMappedKernel[];

// Registers the kernel with the renderer (again is harmless); false when it was refused.
bool RegisterDehazeFusedKernels();

// The Gaussian blur's reach at a deviation, as the renderer's filter has it: ceil(3 deviation).
int DehazeClarityBlurReach(float deviation);
