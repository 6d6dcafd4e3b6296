/*
 * Converts pixel rows into luma and two chroma planes of 16 bits and back. Samples are decoded by
 * a gamma table, mixed with the luma weights and encoded again; the way back mirrors this and
 * dithers 8-bit output. SetLumaWeights has to follow a change of kr or kb, since the mixing reads
 * the terms derived there. The row methods build the tables only when one is empty, so they don't
 * notice a new gamma, and rows run in parallel need the tables built beforehand.
 */
#include "LumaChromaConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// Indices into m_terms; the order must match the list in SetLumaWeights.
enum { NegKr, NegKg, OneMinusKb, OneMinusKr, NegKg2, NegKb, One, NegKbKg, NegKrKg, KbKg, KrKg, InvCb, InvCr };

const int kDither = 4093;

int Clamp(float v, int hi) {
  // Written as a negation so that a NaN gives 0 too. The rest is cut, not rounded, so callers add
  // 0.5 or a dither value first.
  if (!(v > 0.0f)) return 0;
  return v >= float(hi) ? hi : int(v);
}

// A small per-row generator: uniform draws 0 .. 4092.
struct RowDraws {
  uint32_t state;
  // Seeding from the row number makes a row's dither the same whatever order or thread the rows
  // run in.
  explicit RowDraws(int row) : state(uint32_t(row) * 2654435761u + 0x9E3779B9u) {}
  int Next() {
    state = state * 1103515245u + 12345u;
    return int((state >> 8) % kDither);
  }
};

}  // namespace

CLumaChromaConverter::CLumaChromaConverter() = default;

void CLumaChromaConverter::SetLumaWeights() {
  kg = 1.0f - kr - kb;
  const float t[13] = {-kr, -kg, 1 - kb, 1 - kr, -kg, -kb, 1, -kb / kg, -kr / kg, kb / kg, kr / kg, 1 / (1 - kb),
                       1 / (1 - kr)};
  std::copy(t, t + 13, m_terms);
}

// Both tables hold v at index v + 65536 and are odd, so negative chroma works as well. Near zero a
// straight line replaces the power, and the two slopes undo each other: 16 x 0.0625 = 1.
void CLumaChromaConverter::BuildTables() {
  m_decode.assign(131073, 0.0f);
  m_encode.assign(131073, 0.0f);
  const float inverse = 1.0f / gamma;
#pragma omp parallel for schedule(static)
  for (int i = -65535; i <= 65535; ++i) {
    const float b = float(std::abs(i)) * (1.0f / 65535.0f), s = i < 0 ? -1.0f : 1.0f;
    m_encode[size_t(i + 65536)] = s * 65535.0f * (b > 0.00024414f ? std::pow(b, inverse) : 16.0f * b);
    m_decode[size_t(i + 65536)] = s * 65535.0f * (b > 0.00390625f ? std::pow(b, gamma) : 0.0625f * b);
  }
  // The outermost entries repeat their neighbours, because Lookup reads one entry beyond 65535 in
  // either direction.
  m_encode[0] = m_encode[1];
  m_encode[131072] = m_encode[131071];
  m_decode[0] = m_decode[1];
  m_decode[131072] = m_decode[131071];
  if (m_dither.empty()) {
    // Seeded once with 1, as the runtime's generator starts.
    crt_srand(1);
    m_dither.resize(kDither);
    for (float& d : m_dither) d = float(crt_rand() % 10000) * 0.0001f;
  }
}

float CLumaChromaConverter::Lookup(const std::vector<float>& table, float v, int lo, int hi) {
  // Interpolates away from zero: 10.25 lies a quarter of the way from entry 10 to 11, -10.25 from
  // -10 to -11. The clamp at 70000 comes before the cast, since converting a float too large for
  // int is undefined.
  const float whole = std::trunc(v);
  const int i = std::clamp(int(std::clamp(whole, -70000.0f, 70000.0f)), lo, hi);
  const int n = v >= 0 ? i + 1 : i - 1;
  const float t = std::fabs(v - whole);
  const float a = table[size_t(i + 65536)], b = table[size_t(n + 65536)];
  return a + (b - a) * t;
}

// The chroma terms are scaled to the full signed range, then halved and centred. A grey pixel has
// chroma 0 and stores 32768, which Rgb turns back into 2 x 32768 - 65536 = 0.
void CLumaChromaConverter::Planes(float r, float g, float b, WORD* y, WORD* cb, WORD* cr) const {
  const float Y = kr * r + kg * g + kb * b;
  const float Cb = (m_terms[NegKr] * r + m_terms[NegKg] * g + m_terms[OneMinusKb] * b) * m_terms[InvCb];
  const float Cr = (m_terms[OneMinusKr] * r + m_terms[NegKg2] * g + m_terms[NegKb] * b) * m_terms[InvCr];
  *y = WORD(Clamp(Lookup(m_encode, Y, 0, 65535) + 0.5f, 65535));
  *cb = WORD(Clamp(0.5f * Lookup(m_encode, Cb, -65535, 65535) + 32768.0f + 0.5f, 65535));
  *cr = WORD(Clamp(0.5f * Lookup(m_encode, Cr, -65535, 65535) + 32768.0f + 0.5f, 65535));
}

void CLumaChromaConverter::Rgb(WORD y, WORD cb, WORD cr, float& r, float& g, float& b) const {
  const float Y = Decode(y), Cb = Decode(2 * int(cb) - 65536), Cr = Decode(2 * int(cr) - 65536);
  r = Y + m_terms[OneMinusKr] * Cr;
  g = Y - m_terms[OneMinusKb] * m_terms[KbKg] * Cb - m_terms[OneMinusKr] * m_terms[KrKg] * Cr;
  b = Y + m_terms[OneMinusKb] * Cb;
}

void CLumaChromaConverter::ToPlanes8(const BYTE* row, int width, int bytesPerPixel, WORD* y, WORD* cb, WORD* cr) {
  if (m_decode.empty() || m_encode.empty() || m_dither.empty()) BuildTables();
  // Bytes are read as B, G, R and set in the middle of their 256 steps: 255 becomes 65407.
  for (int x = 0; x < width; ++x, row += bytesPerPixel)
    Planes(Decode(row[2] * 256 + 127), Decode(row[1] * 256 + 127), Decode(row[0] * 256 + 127), y + x, cb + x, cr + x);
}

void CLumaChromaConverter::ToPlanes16(const WORD* row, int width, WORD* y, WORD* cb, WORD* cr) {
  if (m_decode.empty() || m_encode.empty() || m_dither.empty()) BuildTables();
  for (int x = 0; x < width; ++x, row += 4) Planes(Decode(row[0]), Decode(row[1]), Decode(row[2]), y + x, cb + x, cr + x);
}

void CLumaChromaConverter::FromPlanes8(const WORD* y, const WORD* cb, const WORD* cr, int width, int bytesPerPixel,
                                       BYTE* row, int rowIndex) {
  if (m_decode.empty() || m_encode.empty() || m_dither.empty()) BuildTables();
  RowDraws draws(rowIndex);
  const int d1 = draws.Next();
  int d2 = draws.Next(), d3 = draws.Next();
  for (int x = 0; x < width; ++x, row += bytesPerPixel) {
    d2 = (d2 + 1) % kDither;
    d3 = (d3 + 2) % kDither;
    float r, g, b;
    Rgb(y[x], cb[x], cr[x], r, g, b);
    // Dither values lie in 0 .. 0.9999, so cutting the sum rounds up about as often as the
    // fraction says: 100.39 becomes 101 when the draw is at least 0.61.
    row[0] = BYTE(Clamp(Lookup(m_encode, b, 0, 65535) / 256.0f + m_dither[size_t(d3)], 255));
    row[1] = BYTE(Clamp(Lookup(m_encode, g, 0, 65535) / 256.0f + m_dither[size_t(d2)], 255));
    row[2] = BYTE(Clamp(Lookup(m_encode, r, 0, 65535) / 256.0f + m_dither[size_t(d1)], 255));
  }
}

void CLumaChromaConverter::FromPlanes16(const WORD* y, const WORD* cb, const WORD* cr, int width, WORD* row) {
  if (m_decode.empty() || m_encode.empty() || m_dither.empty()) BuildTables();
  for (int x = 0; x < width; ++x, row += 4) {
    float r, g, b;
    Rgb(y[x], cb[x], cr[x], r, g, b);
    row[0] = WORD(Clamp(Lookup(m_encode, r, 0, 65535) + 0.5f, 65535));
    row[1] = WORD(Clamp(Lookup(m_encode, g, 0, 65535) + 0.5f, 65535));
    row[2] = WORD(Clamp(Lookup(m_encode, b, 0, 65535) + 0.5f, 65535));
    row[3] = 65535;
  }
}
