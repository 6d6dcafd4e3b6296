// The 5 x 5 multistage median of one grey sample and the median pre-filter built on it. With c the
// centre and V, H, D, A the medians of the five samples on the vertical, horizontal, diagonal and
// anti-diagonal lines through it (rows and columns clamped to the image), the median is
// median(c, median(c, V, D), median(c, H, A)): it removes isolated noise but keeps thin lines.
// The pre-filter moves each sample toward it by d = trunc(strength x 65536 + 0.5):
// out = (d m + (65536 - d) in + 32768) >> 16, rows in parallel, reading only unfiltered samples
// (also when source and target are the same rows). Rows have a stride of width x sample bytes
// rounded up to 4. Progress: trunc((rows finished / height x (end - start) + start) x 100) of 100
// from the first thread; a 0 answer stops the pass and gives 0, else 1.
#pragma once

#include <cstdint>

#include "FilterParams.h"
#include "windows.h"

// `rows` are the rows -2 .. +2 around the sample (already clamped), `column` its column.
BYTE MultistageMedian8(const BYTE* const rows[5], int column, int width);
WORD MultistageMedian16(const WORD* const rows[5], int column, int width);

int32_t MedianPrefilter16(int width, int height, const BYTE* source, BYTE* target, double strength,
                          FilterProgressCallback progress, void* data, double start, double end);
// The 8-bit form, for the luminance planes of 8-bit grey images.
int32_t MedianPrefilter8(int width, int height, const BYTE* source, BYTE* target, double strength,
                         FilterProgressCallback progress, void* data, double start, double end);
