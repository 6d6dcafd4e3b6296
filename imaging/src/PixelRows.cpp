/*
 * Converts single rows between packed 1, 4, 8, 15 and 32-bit pixels and wider or narrower forms.
 * Palette colours are written as blue, green, red. Loops running from the last pixel to the first
 * let a row expand in place, while the widening loops that run forward need separate buffers.
 */
#include "PixelRows.h"

void Unpack555To24(const WORD* source, BYTE* destination, int count) {
  for (int i = 0; i < count; ++i) {
    unsigned w = source[i];
    // Shifts each 5-bit field to the top of its byte, leaving the low three bits zero, so 31
    // becomes 248.
    destination[3 * i] = BYTE((w << 3) & 0xF8);
    destination[3 * i + 1] = BYTE((w >> 2) & 0xF8);
    destination[3 * i + 2] = BYTE((w >> 7) & 0xF8);
  }
}

void Unpack1To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette) {
  for (int i = count - 1; i >= 0; --i) {
    // The leftmost pixel is the top bit: pixel 0 shifts by 7, pixel 7 by 0.
    const RGBQUAD& c = palette[(source[i >> 3] >> (7 - (i & 7))) & 1];
    destination[3 * i] = c.rgbBlue;
    destination[3 * i + 1] = c.rgbGreen;
    destination[3 * i + 2] = c.rgbRed;
  }
}

void Unpack1To8(const BYTE* source, BYTE* destination, int count, BYTE value0, BYTE value1) {
  // Going backwards, pixel i is written only after its source bit is read, and the bytes still
  // needed lie before it.
  for (int i = count - 1; i >= 0; --i) destination[i] = ((source[i >> 3] >> (7 - (i & 7))) & 1) ? value1 : value0;
}

void Unpack32To24(const BYTE* source, BYTE* destination, int count) {
  for (int i = 0; i < count; ++i) {
    destination[3 * i] = source[4 * i];
    destination[3 * i + 1] = source[4 * i + 1];
    destination[3 * i + 2] = source[4 * i + 2];
  }
}

void Unpack4To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette) {
  for (int i = 0; i < count; ++i) {
    BYTE b = source[i >> 1];
    // Even pixels sit in the high four bits, odd ones in the low four.
    const RGBQUAD& c = palette[(i & 1) ? (b & 15) : (b >> 4)];
    destination[3 * i] = c.rgbBlue;
    destination[3 * i + 1] = c.rgbGreen;
    destination[3 * i + 2] = c.rgbRed;
  }
}

void Unpack4To8(const BYTE* source, BYTE* destination, int count) {
  for (int i = count - 1; i >= 0; --i) {
    BYTE b = source[i >> 1];
    destination[i] = (i & 1) ? (b & 15) : (b >> 4);
  }
}

void Unpack8To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette) {
  for (int i = 0; i < count; ++i) {
    const RGBQUAD& c = palette[source[i]];
    destination[3 * i] = c.rgbBlue;
    destination[3 * i + 1] = c.rgbGreen;
    destination[3 * i + 2] = c.rgbRed;
  }
}

void Pack8To1(const BYTE* source, BYTE* destination, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    unsigned v = 0;
    // Only the lowest bit of each source byte counts.
    for (int k = 0; k < 8; ++k) v = (v << 1) | (source[i + k] & 1);
    *destination++ = BYTE(v);
  }
  if (i < count) {
    unsigned v = 0;
    int n = count - i;
    // Left-aligns a partial byte with zero padding: pixels 1, 0, 1 give 101, shifted by 5 to 0xA0.
    for (int k = 0; k < n; ++k) v = (v << 1) | (source[i + k] & 1);
    *destination = BYTE(v << (8 - n));
  }
}

void Pack8To4(const BYTE* source, BYTE* destination, int count) {
  int i = 0;
  for (; i + 2 <= count; i += 2) *destination++ = BYTE((source[i] << 4) | (source[i + 1] & 15));
  // An odd last pixel takes the high half, so 7 becomes 0x70.
  if (i < count) *destination = BYTE(source[i] << 4);
}
