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

// The dehaze (its map stretched, as kDehazeMapped) and up to four clarity levels that blur inside
// (as kDehazeClarityFusedMapped) in one kernel, made a band of rows at a time: each stage's rows
// are made as the next stage's blur first reaches them and kept only as long as it reads them,
// so no stage's whole picture is written out. The pixels of the graph of the dehaze and the
// levels' transforms. Inputs: the source, the tone map, the 6 x 6 map. Constants: the dehaze's
// amount, the map's stretch (x, y), the level count, then each level's radius, amount and blur
// deviation.
extern const char kDehazeWithClarityKernel[];
constexpr int kDehazeWithClarityMaxLevels = 4;
constexpr int kDehazeWithClarityConstants = 4 + 3 * kDehazeWithClarityMaxLevels;
// Rows a band: each band makes the dehaze and every level but the last over the rows the levels
// after them reach past it, so taller bands make fewer rows twice; 1080 rows are eight bands,
// two for each of four workers.
constexpr int kDehazeWithClarityBand = 136;

// Registers the kernels with the renderer (again is harmless); false when one was refused.
bool RegisterDehazeFusedKernels();

// The Gaussian blur's reach at a deviation, as the renderer's filter has it: ceil(3 deviation).
int DehazeClarityBlurReach(float deviation);
