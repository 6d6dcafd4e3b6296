/*
 * Adds random noise to a 24-bit BGR image row by row, from a generator reseeded at the start of
 * each row. The row's seed mixes the user's seed with the row's place in the whole image, which
 * Run works out for a band view before AddNoiseRGB24 makes the pixels. A band thus draws the same
 * noise as those rows would get in a whole run.
 */
#include "AddNoise.h"

#include <algorithm>
#include <cstdlib>

#include "FilterSupport.h"

namespace {

// The generator's seed of one stored row of the whole image: well mixed, so that neighbouring
// rows do not start related sequences.
unsigned int RowSeed(int32_t seed, int row) {
  uint32_t h = uint32_t(seed) * 0x9E3779B1u ^ (uint32_t(row) + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The stored row of the whole image at which a band view starts (0 for an image of its own).
int BandFirstRow(const CDIB* source) {
  const CDIB* parent = source->GetParent().Get();
  if (!parent || parent->IsStriped() || source->IsStriped() || !parent->GetBits() || !source->GetBits()) return 0;
  const int stride = parent->GetStride();
  // The pointer difference counts whole rows only when both images share one positive stride: at
  // stride 300, bits 3000 bytes into the parent give row 10.
  if (stride <= 0 || stride != source->GetStride() || source->GetBits() < parent->GetBits()) return 0;
  return int((source->GetBits() - parent->GetBits()) / stride);
}

}  // namespace

bool CAddNoiseParams::IsEqual(const CFilterParams& other) const {
  // A record of another class fails the cast and compares unequal.
  const auto* o = dynamic_cast<const CAddNoiseParams*>(&other);
  return o && Amount == o->Amount && Level == o->Level && Tint == o->Tint && LimitToColour == o->LimitToColour &&
         Monochrome == o->Monochrome && TintRGB == o->TintRGB && ReferenceRGB == o->ReferenceRGB && Seed == o->Seed;
}

int AddNoiseRGB24(const CDIB* destination, const CDIB* source, const CAddNoiseParams& p, int firstRow) {
  if (!destination || !source || !destination->GetHeader() || !source->GetHeader() || source->GetBitCount() != 24 ||
      destination->GetBitCount() != 24 || destination->GetWidth() != source->GetWidth() ||
      destination->GetHeight() != source->GetHeight())
    return 0;
  const int seed = std::clamp(p.Seed, 1, 999), amount = std::clamp(p.Amount, 1, 1000);
  const int level = std::clamp(p.Level, 1, 255);
  // Divisors that bring a 15-bit draw down to about 0 .. the tint channel: 200 gives 163, and
  // 32767 / 163 = 201. The floor of 1 avoids a division by zero for a black channel.
  const unsigned dR = 32767u / unsigned(std::max(1, int(GetRValue(p.TintRGB))));
  const unsigned dG = 32767u / unsigned(std::max(1, int(GetGValue(p.TintRGB))));
  const unsigned dB = 32767u / unsigned(std::max(1, int(GetBValue(p.TintRGB))));
  // Makes draw / t - level span about -level .. level: level 10 gives t = 1638 and offsets -10 ..
  // 10.
  const int t = 32767 / (2 * level);
  const int refR = GetRValue(p.ReferenceRGB), refG = GetGValue(p.ReferenceRGB), refB = GetBValue(p.ReferenceRGB);
  const int w = source->GetWidth(), h = source->GetHeight();
  for (int y = 0; y < h; ++y) {
    crt_srand(RowSeed(seed, firstRow + y));
    const BYTE* s = source->GetScanLine(y);
    BYTE* d = destination->GetScanLine(y);
    if (!s || !d) return 0;
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      const int B = s[0], G = s[1], R = s[2];
      const int distance = p.LimitToColour ? 3 * (std::abs(refB - B) + std::abs(refR - R) + std::abs(refG - G)) : 0;
      // One draw, 0 .. 1023, decides whether the pixel changes. Distance from the reference colour
      // is added to it, so pixels unlike that colour are changed less often or not at all.
      const int r = crt_rand() / 32;
      if (r + distance > amount) {
        d[0] = BYTE(B), d[1] = BYTE(G), d[2] = BYTE(R);
        continue;
      }
      if (p.Monochrome) {
        const BYTE v = filters::ClampByte(R + crt_rand() / t - level);
        d[0] = d[1] = d[2] = v;
        continue;
      }
      // Pixels use different numbers of draws, so adding or reordering one alters the noise of the
      // rest of the row, but not of later rows.
      const int nR = crt_rand() / t - level, nG = crt_rand() / t - level, nB = crt_rand() / t - level;
      int eR = 0, eG = 0, eB = 0;
      if (p.Tint) {
        eR = int(unsigned(crt_rand()) / dR);
        eG = int(unsigned(crt_rand()) / dG);
        eB = int(unsigned(crt_rand()) / dB);
      }
      d[2] = filters::ClampByte(R + nR + eR);
      d[1] = filters::ClampByte(G + nG + eG);
      d[0] = filters::ClampByte(B + nB + eB);
    }
    if (p.Progress && p.Progress(p.ProgressData, y, h) == 0) return 0;
  }
  return 1;
}

CDIBHandle& CAddNoise::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CAddNoiseParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  // A cancelled or refused run leaves the result empty, not partly filled.
  if (AddNoiseRGB24(output.Get(), source.Get(), *p, BandFirstRow(source.Get()))) out = output;
  return out;
}
