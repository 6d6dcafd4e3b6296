/*
 * Holds an interpolation grid for Little CMS: a table of samples over one or more input axes, with
 * the parameter block its evaluators read. Both constructors go through SetUp, which allocates the
 * table and has the library describe it, or lays out the block itself for four 16-bit inputs with
 * separate point counts. In that case Eval4Inputs is installed as the evaluator and blends two
 * tetrahedral results along the first axis. The table's contents are left to the caller, through
 * Table and GetStride. When set-up fails no parameters are kept, and the accessors return null or
 * 0.
 */
#include "LutGrid.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "Win32Utils.h"

// The most outputs the library interpolates.
constexpr int kMaxOutputs = 128;

// Exported by the library, declared only in its internal header.
extern "C" cmsInterpParams* _cmsComputeInterpParams(cmsContext ContextID, cmsUInt32Number nSamples,
                                                    cmsUInt32Number InputChan, cmsUInt32Number OutputChan,
                                                    const void* Table, cmsUInt32Number dwFlags);
extern "C" void _cmsFreeInterpParams(cmsInterpParams* p);

namespace {

void LogToDebugTrace(cmsContext, cmsUInt32Number, const char* text) {
  // The library's messages are ASCII.
  char16_t wide[512];
  // The bound leaves room for the newline and the terminator: at most 510 characters are copied,
  // so the last two writes land on 510 and 511. A null text logs just the newline.
  size_t n = 0;
  for (; text && text[n] && n + 2 < sizeof(wide) / sizeof(wide[0]); ++n) wide[n] = char16_t((unsigned char)text[n]);
  wide[n++] = u'\n';
  wide[n] = 0;
  // The message goes in as an argument, so a percent sign in it is not read as a format.
  DebugTrace(u"%s", wide);
}

void InstallLogHandler() {
  // The handler is global to the library, so it is installed once even when several threads build
  // grids together.
  static std::once_flag once;
  std::call_once(once, [] { cmsSetLogErrorHandler(LogToDebugTrace); });
}

// The library's 16.16 fixed-point steps.
// Sums are held in 64 bits: tables with steep steps would overflow 32 (the results agree wherever
// 32 bits suffice).
inline int64_t ToFixedDomain(int64_t a) { return a + ((a + 0x7fff) / 0xffff); }
inline int FixedToInt(int x) { return x >> 16; }
inline int FixedRestToInt(int x) { return x & 0xFFFF; }
inline int64_t RoundFixedToInt(int64_t x) { return (x + 0x8000) >> 16; }
// Moves from l to h by a/65536, rounded: l = 100, h = 200, a = 0x8000 gives 50 + 100 = 150.
inline uint16_t LinearInterp(int a, int l, int h) {
  int64_t dif = int64_t(h - l) * a + 0x8000;
  dif = (dif >> 16) + l;
  return uint16_t(dif);
}

// Tetrahedral interpolation over the last three axes (Domain and opta of a 4-input layout given
// as d[1..3] and o[2..0]) of the table starting at `table`.
void Tetrahedral(const uint16_t in[3], const uint16_t* table, const cmsUInt32Number domain[3],
                 const cmsUInt32Number opta[3], int nOut, uint16_t* out) {
  // The fixed-point step makes full scale land exactly on the last node. With 33 points the domain
  // is 32, and 65535 * 32 = 2097120 becomes 2097152, which is node 32 with a rest of 0.
  const int fx = int(ToFixedDomain(int(in[0]) * int(domain[0])));
  const int fy = int(ToFixedDomain(int(in[1]) * int(domain[1])));
  const int fz = int(ToFixedDomain(int(in[2]) * int(domain[2])));
  const int x0 = FixedToInt(fx), y0 = FixedToInt(fy), z0 = FixedToInt(fz);
  const int rx = FixedRestToInt(fx), ry = FixedRestToInt(fy), rz = FixedRestToInt(fz);
  // The strides run opposite to the inputs: opta[2] belongs to in[0] and opta[0] to in[2].
  const int X0 = int(opta[2]) * x0, Y0 = int(opta[1]) * y0, Z0 = int(opta[0]) * z0;
  // At full scale the cell already starts on the last node, so the far corner stays there; one
  // more stride would read past the axis.
  const int X1 = X0 + (in[0] == 0xFFFF ? 0 : int(opta[2]));
  const int Y1 = Y0 + (in[1] == 0xFFFF ? 0 : int(opta[1]));
  const int Z1 = Z0 + (in[2] == 0xFFFF ? 0 : int(opta[0]));
  for (int o = 0; o < nOut; ++o) {
    auto dens = [&](int i, int j, int k) { return int(table[i + j + k + o]); };
    const int c0 = dens(X0, Y0, Z0);
    int c1 = 0, c2 = 0, c3 = 0;
    // The order of the rests picks one of six tetrahedra in the cell. Each is a walk from the near
    // corner to the far one, taking the axis with the largest rest first; c1, c2 and c3 are the
    // table steps met along x, y and z. On a tie the first matching case serves, as neighbouring
    // tetrahedra agree on their shared face.
    if (rx >= ry && ry >= rz) {
      c1 = dens(X1, Y0, Z0) - c0;
      c2 = dens(X1, Y1, Z0) - dens(X1, Y0, Z0);
      c3 = dens(X1, Y1, Z1) - dens(X1, Y1, Z0);
    } else if (rx >= rz && rz >= ry) {
      c1 = dens(X1, Y0, Z0) - c0;
      c2 = dens(X1, Y1, Z1) - dens(X1, Y0, Z1);
      c3 = dens(X1, Y0, Z1) - dens(X1, Y0, Z0);
    } else if (rz >= rx && rx >= ry) {
      c1 = dens(X1, Y0, Z1) - dens(X0, Y0, Z1);
      c2 = dens(X1, Y1, Z1) - dens(X1, Y0, Z1);
      c3 = dens(X0, Y0, Z1) - c0;
    } else if (ry >= rx && rx >= rz) {
      c1 = dens(X1, Y1, Z0) - dens(X0, Y1, Z0);
      c2 = dens(X0, Y1, Z0) - c0;
      c3 = dens(X1, Y1, Z1) - dens(X1, Y1, Z0);
    } else if (ry >= rz && rz >= rx) {
      c1 = dens(X1, Y1, Z1) - dens(X0, Y1, Z1);
      c2 = dens(X0, Y1, Z0) - c0;
      c3 = dens(X0, Y1, Z1) - dens(X0, Y1, Z0);
    } else if (rz >= ry && ry >= rx) {
      c1 = dens(X1, Y1, Z1) - dens(X0, Y1, Z1);
      c2 = dens(X0, Y1, Z1) - dens(X0, Y0, Z1);
      c3 = dens(X0, Y0, Z1) - c0;
    }
    // For c1 = 1000, rx = 0x8000 and no other steps, the rest is 32768000, which scales and rounds
    // to 500 above c0.
    const int64_t rest = int64_t(c1) * rx + int64_t(c2) * ry + int64_t(c3) * rz;
    out[o] = uint16_t(c0 + RoundFixedToInt(ToFixedDomain(rest)));
  }
}

// Four inputs: linear along the first axis between the tetrahedral values of its two slices.
void Eval4Inputs(const cmsUInt16Number in[], cmsUInt16Number out[], const cmsInterpParams* p) {
  const uint16_t* table = static_cast<const uint16_t*>(p->Table);
  const int fk = int(ToFixedDomain(int(in[0]) * int(p->Domain[0])));
  const int k0 = FixedToInt(fk), rk = FixedRestToInt(fk);
  const int K0 = int(p->opta[3]) * k0;
  const int K1 = K0 + (in[0] == 0xFFFF ? 0 : int(p->opta[3]));
  const cmsUInt32Number domain[3] = {p->Domain[1], p->Domain[2], p->Domain[3]};
  const cmsUInt32Number opta[3] = {p->opta[0], p->opta[1], p->opta[2]};
  // These buffers rely on SetUp refusing more than kMaxOutputs outputs.
  uint16_t lo[kMaxOutputs], hi[kMaxOutputs];
  const int nOut = int(p->nOutputs);
  Tetrahedral(in + 1, table + K0, domain, opta, nOut, lo);
  Tetrahedral(in + 1, table + K1, domain, opta, nOut, hi);
  // At full scale K1 equals K0 and rk is 0, so the last slice comes out unchanged.
  for (int o = 0; o < nOut; ++o) out[o] = LinearInterp(rk, lo[o], hi[o]);
}

}  // namespace

CLutGrid::CLutGrid(int nInputs, int points, int nOutputs, int flags) {
  int counts[MAX_INPUT_DIMENSIONS];
  for (int k = 0; k < MAX_INPUT_DIMENSIONS; ++k) counts[k] = points;
  SetUp(nInputs, counts, nOutputs, flags, false);
}

// The array needs nInputs counts. Even when they are all equal, four 16-bit inputs take this
// file's routine here, while the other constructor takes the library's.
CLutGrid::CLutGrid(int nInputs, const int* points, int nOutputs, int flags) {
  SetUp(nInputs, points, nOutputs, flags, true);
}

void CLutGrid::SetUp(int nInputs, const int* points, int nOutputs, int flags, bool perAxis) {
  InstallLogHandler();
  if (nInputs < 1 || nInputs > MAX_INPUT_DIMENSIONS || nOutputs < 1 || nOutputs > kMaxOutputs) {
    // The library refuses these and says why.
    m_params = _cmsComputeInterpParams(nullptr, 2, cmsUInt32Number(nInputs), cmsUInt32Number(nOutputs), nullptr,
                                       cmsUInt32Number(flags));
    return;
  }
  bool equal = true;
  uint32_t cells = 1;
  for (int k = 0; k < nInputs; ++k) {
    // An axis needs two points to form an interval; with fewer, the grid stays without parameters.
    if (points[k] < 2) return;
    equal = equal && points[k] == points[0];
    cells *= uint32_t(points[k]);
  }
  // The per-axis set-up of four 16-bit inputs is not exported by the library: those parameters
  // are laid out here as it lays them out, with this file's own routine.
  const bool own = perAxis && nInputs == 4 && !(flags & 1);
  // The library call below takes a single count for all axes, so unequal counts can only be served
  // by the local layout.
  if (!own && !equal) {
    DebugTrace(u"Unsupported interpolation (%d->%d channels)\n", nInputs, nOutputs);
    return;
  }
  // Bit 0 of the flags selects 4-byte entries instead of 2-byte ones. Four axes of 17 points with
  // 3 outputs of 16 bits take 83521 * 3 * 2 = 501126 bytes.
  m_bytes = uint32_t(nOutputs) * ((flags & 1) ? 4u : 2u) * cells;
  void* table = std::malloc(m_bytes);
  if (!table) {
    m_bytes = 0;
    return;
  }
  if (!own) {
    m_params = _cmsComputeInterpParams(nullptr, cmsUInt32Number(points[0]), cmsUInt32Number(nInputs),
                                       cmsUInt32Number(nOutputs), table, cmsUInt32Number(flags));
    // The destructor finds the table only through the parameters, so without them it has to be
    // freed here.
    if (!m_params) {
      std::free(table);
      m_bytes = 0;
    }
    return;
  }
  auto* p = static_cast<cmsInterpParams*>(std::calloc(1, sizeof(cmsInterpParams)));
  if (!p) {
    std::free(table);
    m_bytes = 0;
    return;
  }
  p->dwFlags = cmsUInt32Number(flags);
  p->nInputs = cmsUInt32Number(nInputs);
  p->nOutputs = cmsUInt32Number(nOutputs);
  for (int k = 0; k < nInputs; ++k) {
    p->nSamples[k] = cmsUInt32Number(points[k]);
    p->Domain[k] = cmsUInt32Number(points[k] - 1);
  }
  // Outputs lie together and the last input varies fastest. Points {9, 17, 17, 17} with 3 outputs
  // give strides 3, 51, 867 and 14739; the first axis's own count enters none of them.
  p->opta[0] = p->nOutputs;
  for (int k = 1; k < nInputs; ++k) p->opta[k] = p->opta[k - 1] * p->nSamples[nInputs - k];
  p->Table = table;
  p->Interpolation.Lerp16 = Eval4Inputs;
  m_params = p;
  // Tells the destructor that the block came from calloc and not from the library.
  m_ownParams = true;
}

CLutGrid::~CLutGrid() {
  if (!m_params) return;
  // The table goes first, since its address is read from the block freed next.
  std::free(const_cast<void*>(m_params->Table));
  if (m_ownParams)
    std::free(m_params);
  else
    _cmsFreeInterpParams(m_params);
}

// The stride counts table entries, not bytes. Axis 0 is the first input and has the largest
// stride, so the index is reversed; axis must be below nInputs.
uint32_t CLutGrid::GetStride(int axis) const {
  return m_params ? m_params->opta[m_params->nInputs - 1 - uint32_t(axis)] : 0;
}

uint16_t* CLutGrid::Table() const {
  return m_params ? static_cast<uint16_t*>(const_cast<void*>(m_params->Table)) : nullptr;
}
