// Row unpacking and packing between the packed DIB layouts and the 8- and 24-bit working layouts.
// No routine allocates, checks its arguments or keeps state. The routines that run from the last
// pixel to the first (Unpack1To24, Unpack1To8, Unpack4To8) may expand a row in its own buffer.
#pragma once

#include "DibTypes.h"

void Unpack555To24(const WORD* source, BYTE* destination, int count);
void Unpack1To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);
void Unpack1To8(const BYTE* source, BYTE* destination, int count, BYTE value0, BYTE value1);
void Unpack32To24(const BYTE* source, BYTE* destination, int count);
void Unpack4To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);
void Unpack4To8(const BYTE* source, BYTE* destination, int count);
void Unpack8To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);
void Pack8To1(const BYTE* source, BYTE* destination, int count);
void Pack8To4(const BYTE* source, BYTE* destination, int count);
