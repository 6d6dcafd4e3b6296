// The AVX2 forms of the variable blur's mask passes on 8-bit samples (24-bit and 8-bit grey
// images): the same prefix sums, truncating divisions and single-precision mixes as the portable
// passes, eight or sixteen samples at a time, so both give the same bytes. Sums of a row or a
// column must stay below 2^24 (255 x 65793 samples).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "DibTypes.h"

namespace variableblur {

// The radius of mask value v: r = (v x k) x (1 / 255), R = ceil(r).
struct MaskRadius {
  float k;
  float inv;
};

// Whether these forms run (the processor has AVX2 and the lanes' forms are not turned off).
bool UseLanes();

// Radii up to kSweepRadius (a window of bytes sums below 2^16): both passes of rows y0 .. y1 - 1
// at once. `source[y]` holds rows reach above y0 to reach below y1 - 1 (clamped to the image;
// reach = SweepReach), `output[y]` rows y0 .. y1 - 1 and may be the same memory, `mask[y]` every
// row. `rowDone` follows each output row and stops the band by returning false (then false).
// SweepFits: the radii are in reach of the sweep and a band's ring of column sums (2 reach + 2
// rows of 16-bit sums) stays within kSweepRingBytes; otherwise the passes run one after the other.
constexpr int kSweepRadius = 127;
constexpr size_t kSweepRingBytes = size_t(64) << 20;
int SweepReach(const MaskRadius& t);
bool SweepFits(int w, int channels, const MaskRadius& t);
bool SweepRows8(const BYTE* const* source, BYTE* const* output, const BYTE* const* mask, int w, int h, int y0,
                int y1, int channels, const MaskRadius& t, std::vector<uint32_t>& work,
                const std::function<bool()>& rowDone);

// Where the sweep does not fit, the passes one after the other (32-bit sums). One row of `w`
// pixels of `channels` (1 or 3) interleaved samples, from `s` into `d` (which may be the same
// memory), under the mask row `m`. `work` is the row's scratch.
void MaskRow8(const BYTE* s, BYTE* d, const BYTE* m, int w, int channels, const MaskRadius& t,
              std::vector<uint32_t>& work);

// Pixels x0 .. x1 - 1 (a multiple of kColumnBlock) of every row, in place, `rows[y]` and
// `maskRows[y]` pointing at column 0 of row y. `sums` is the scratch.
void MaskColumns8(BYTE* const* rows, const BYTE* const* maskRows, int h, int x0, int x1, int channels,
                  const MaskRadius& t, std::vector<uint32_t>& sums);

constexpr int kColumnBlock = 16;
constexpr int kColumnRun = 256;

}  // namespace variableblur
