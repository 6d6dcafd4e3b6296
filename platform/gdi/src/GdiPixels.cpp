// Pixel format conversion of CPixelView.
#include <cstring>

#include "GdiPrivate.h"

namespace {

int MaskShift(DWORD mask) {
  // A zero mask has no set bit, and the loop below would never end on it.
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Counts the run of ones from the lowest set bit, so a mask must be contiguous. 0x07E0 has shift 5
// and 6 bits.
int MaskBits(DWORD mask) {
  mask >>= MaskShift(mask);
  int n = 0;
  while (mask & 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}
// Expands a channel of `bits` bits to 8 bits by replicating its high bits.
BYTE Expand(DWORD v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (BYTE)(v >> (bits - 8));
  // For the 5-bit value 10010 the shift gives 10010000, and one pass fills the low bits to
  // 10010100, or 0x94. A single bit needs seven passes to turn 1 into 0xFF, so full intensity
  // stays full at any depth.
  DWORD r = v << (8 - bits);
  for (int have = bits; have < 8; have += bits) r |= r >> bits;
  return (BYTE)r;
}
DWORD Extract(DWORD raw, DWORD mask) { return Expand((raw & mask) >> MaskShift(mask), MaskBits(mask)); }
// Keeps the high bits of the channel: 0x94 goes to 5 bits as 0x12, which Expand turns back into
// 0x94. A zero mask yields 0.
DWORD Pack(BYTE v, DWORD mask) {
  int bits = MaskBits(mask);
  DWORD c = bits >= 8 ? (DWORD)v << (bits - 8) : (DWORD)v >> (8 - bits);
  return (c << MaskShift(mask)) & mask;
}

// Red, green, blue, the order of CPixelView::masks; the layout of 16-bit rows that bring no masks.
const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};

}  // namespace

// Alpha plays no part in the match. Equal distances keep the lower index, and an empty table gives
// 0.
int CPixelView::NearestIndex(DWORD p) const {
  int best = 0;
  int bestDist = 1 << 30;
  int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  for (int i = 0; i < colorCount; ++i) {
    int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

void CPixelView::ReadIndices(int x, int y, int n, BYTE* out) const {
  const BYTE* row = Row(y);
  for (int i = 0; i < n; ++i) {
    int px = x + i;
    switch (bpp) {
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
      // At 4 bpp the even pixel has the high nibble.
      case 1: out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1; break;
      case 4: out[i] = (px & 1) ? (row[px >> 1] & 0x0F) : (row[px >> 1] >> 4); break;
      case 8: out[i] = row[px]; break;
      default: out[i] = 0; break;
    }
  }
}

void CPixelView::ReadRow(int x, int y, int n, DWORD* out) const {
  const BYTE* row = Row(y);
  switch (bpp) {
    case 32:
      if (Is32Plain()) {
        // This path passes the fourth byte through as alpha; the other formats leave it at 0.
        std::memcpy(out, row + x * 4, (size_t)n * 4);
      } else {
        const DWORD* s = reinterpret_cast<const DWORD*>(row) + x;
        for (int i = 0; i < n; ++i)
          out[i] = Extract(s[i], masks[2]) | (Extract(s[i], masks[1]) << 8) | (Extract(s[i], masks[0]) << 16);
      }
      return;
    case 24: {
      const BYTE* s = row + x * 3;
      for (int i = 0; i < n; ++i, s += 3) out[i] = s[0] | (s[1] << 8) | (s[2] << 16);
      return;
    }
    case 16: {
      const DWORD* m = masks[0] ? masks : k555;
      const WORD* s = reinterpret_cast<const WORD*>(row) + x;
      for (int i = 0; i < n; ++i) out[i] = Extract(s[i], m[2]) | (Extract(s[i], m[1]) << 8) | (Extract(s[i], m[0]) << 16);
      return;
    }
    default: {
      // Wide rows go through the fixed buffer in pieces: 600 pixels are read as 256, 256 and 88.
      BYTE idx[256];
      while (n > 0) {
        int k = n < 256 ? n : 256;
        ReadIndices(x, y, k, idx);
        for (int i = 0; i < k; ++i) {
          // An index beyond the colour table reads as black instead of running past its end.
          if (idx[i] < colorCount) {
            const RGBQUAD& q = colors[idx[i]];
            out[i] = q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16);
          } else {
            out[i] = 0;
          }
        }
        x += k;
        out += k;
        n -= k;
      }
      return;
    }
  }
}

void CPixelView::WriteRow(int x, int y, int n, const DWORD* in) const {
  BYTE* row = Row(y);
  switch (bpp) {
    case 32:
      if (Is32Plain()) {
        DWORD* d = reinterpret_cast<DWORD*>(row) + x;
        if (opaque) {
          // Sources such as 24-bit rows deliver alpha 0, which would make an opaque surface
          // transparent.
          for (int i = 0; i < n; ++i) d[i] = in[i] | 0xFF000000u;
        } else {
          std::memcpy(d, in, (size_t)n * 4);
        }
      } else {
        DWORD* d = reinterpret_cast<DWORD*>(row) + x;
        for (int i = 0; i < n; ++i)
          d[i] = Pack(in[i] & 0xFF, masks[2]) | Pack((in[i] >> 8) & 0xFF, masks[1]) | Pack((in[i] >> 16) & 0xFF, masks[0]);
      }
      return;
    case 24: {
      BYTE* d = row + x * 3;
      for (int i = 0; i < n; ++i, d += 3) {
        d[0] = in[i] & 0xFF;
        d[1] = (in[i] >> 8) & 0xFF;
        d[2] = (in[i] >> 16) & 0xFF;
      }
      return;
    }
    case 16: {
      const DWORD* m = masks[0] ? masks : k555;
      WORD* d = reinterpret_cast<WORD*>(row) + x;
      for (int i = 0; i < n; ++i)
        d[i] = (WORD)(Pack(in[i] & 0xFF, m[2]) | Pack((in[i] >> 8) & 0xFF, m[1]) | Pack((in[i] >> 16) & 0xFF, m[0]));
      return;
    }
    default: {
      // Cannot equal a colour masked to 24 bits, so the first pixel always triggers a search.
      // After that a run of one colour costs a single NearestIndex call.
      DWORD lastColor = 0xFFFFFFFF;
      int lastIndex = 0;
      for (int i = 0; i < n; ++i) {
        DWORD c = in[i] & 0xFFFFFF;
        if (c != lastColor) {
          lastColor = c;
          lastIndex = NearestIndex(c);
        }
        int px = x + i;
        if (bpp == 1) {
          // Several pixels share a byte below 8 bpp, so only this pixel's bits may change; a row
          // may start or end in mid-byte. For px 10 the bit is 0x80 >> 2 = 0x20.
          BYTE bit = (BYTE)(0x80 >> (px & 7));
          if (lastIndex & 1)
            row[px >> 3] |= bit;
          else
            row[px >> 3] &= (BYTE)~bit;
        } else if (bpp == 4) {
          BYTE& b = row[px >> 1];
          b = (px & 1) ? (BYTE)((b & 0xF0) | (lastIndex & 0x0F)) : (BYTE)((b & 0x0F) | (lastIndex << 4));
        } else {
          row[px] = (BYTE)lastIndex;
        }
      }
      return;
    }
  }
}
