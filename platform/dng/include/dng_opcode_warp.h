// The lens opcodes a DNG file carries: its opcode lists (tags OpcodeList1..3, 51008, 51009 and
// 51022) hold a WarpRectilinear opcode (id 1) with, per plane, four radial and two tangential
// terms and the normalised optical centre, and a FixVignetteRadial opcode (id 3). Opcode lists
// are big-endian whatever the file's byte order. Everything read is bounded by the bytes given; a
// malformed list or file yields false and leaves the record alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "dng_warp_params.h"

namespace dng_opcode {

constexpr uint32_t kWarpRectilinear = 1;
constexpr uint16_t kTagOpcodeList3 = 51022;
constexpr uint16_t kTagSubIFDs = 330;

class Reader {
 public:
  Reader(const uint8_t* data, size_t size, bool bigEndian) : m_data(data), m_size(size), m_big(bigEndian) {}
  bool Has(size_t at, size_t n) const { return at <= m_size && n <= m_size - at; }
  uint16_t U16(size_t at) const {
    const uint8_t* p = m_data + at;
    return m_big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t U32(size_t at) const {
    const uint8_t* p = m_data + at;
    return m_big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                 : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  double F64(size_t at) const {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | m_data[at + size_t(m_big ? i : 7 - i)];
    double d;
    std::memcpy(&d, &v, sizeof(d));
    return d;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  bool m_big;
};

// Calls `parse(reader, at, bytes)` on the parameters of the first opcode `id` of an opcode list;
// false when there is none or the list is cut short.
template <class Parse>
bool ParseFirstOpcode(const uint8_t* list, size_t size, uint32_t wanted, Parse&& parse) {
  const Reader r(list, size, true);
  if (!r.Has(0, 4)) return false;
  const uint32_t count = r.U32(0);
  size_t at = 4;
  for (uint32_t n = 0; n < count; ++n) {
    if (!r.Has(at, 16)) return false;
    const uint32_t id = r.U32(at), bytes = r.U32(at + 12);
    at += 16;
    if (!r.Has(at, bytes)) return false;
    if (id == wanted) return parse(r, at, bytes);
    at += bytes;
  }
  return false;
}

// The first WarpRectilinear opcode of an opcode list.
inline bool ParseWarpRectilinear(const uint8_t* list, size_t size, dng_warp_params_rectilinear& warp) {
  return ParseFirstOpcode(list, size, kWarpRectilinear, [&](const Reader& r, size_t at, uint32_t bytes) {
    if (bytes < 4) return false;
    const uint32_t planes = r.U32(at);
    if (planes < 1 || planes > dng_warp_params_rectilinear::kMaxColorPlanes || bytes < 4 + size_t(planes) * 48 + 16)
      return false;
    dng_warp_params_rectilinear w;
    w.fPlanes = planes;
    for (uint32_t p = 0; p < planes; ++p) {
      const size_t base = at + 4 + size_t(p) * 48;
      for (int i = 0; i < 4; ++i) w.fRadParams[p][i] = r.F64(base + size_t(i) * 8);
      for (int i = 0; i < 2; ++i) w.fTanParams[p][i] = r.F64(base + 32 + size_t(i) * 8);
    }
    const size_t centre = at + 4 + size_t(planes) * 48;
    w.fCenter.h = r.F64(centre);
    w.fCenter.v = r.F64(centre + 8);
    warp = w;
    return true;
  });
}

// Calls `parse(list, size)` on each OpcodeList3 of a DNG file, looked for in the first IFD and in
// its sub-IFDs (where the raw image usually is), until one call answers true.
template <class Parse>
bool ForEachOpcodeList3(const uint8_t* file, size_t size, Parse&& parse) {
  if (size < 8 || !((file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M'))) return false;
  const Reader r(file, size, file[0] == 'M');
  if (r.U16(2) != 42) return false;
  uint32_t pending[16];
  int count = 0, visited = 0;
  pending[count++] = r.U32(4);
  while (count > 0 && visited < 64) {
    const uint32_t ifd = pending[--count];
    ++visited;
    if (!r.Has(ifd, 2)) continue;
    const uint16_t entries = r.U16(ifd);
    if (!r.Has(size_t(ifd) + 2, size_t(entries) * 12)) continue;
    for (uint16_t e = 0; e < entries; ++e) {
      const size_t at = size_t(ifd) + 2 + size_t(e) * 12;
      const uint16_t tag = r.U16(at), type = r.U16(at + 2);
      const uint32_t n = r.U32(at + 4);
      if (tag == kTagOpcodeList3 && (type == 7 || type == 1)) {
        const size_t where = n <= 4 ? at + 8 : r.U32(at + 8);
        if (r.Has(where, n) && parse(file + where, size_t(n))) return true;
      } else if (tag == kTagSubIFDs && (type == 4 || type == 13)) {
        const size_t where = n <= 1 ? at + 8 : r.U32(at + 8);
        for (uint32_t k = 0; k < n && count < 16 && r.Has(where + size_t(k) * 4, 4); ++k)
          pending[count++] = r.U32(where + size_t(k) * 4);
      }
    }
  }
  return false;
}

// The WarpRectilinear opcode of a DNG file's OpcodeList3.
inline bool ReadWarpRectilinear(const uint8_t* file, size_t size, dng_warp_params_rectilinear& warp) {
  return ForEachOpcodeList3(file, size,
                            [&](const uint8_t* list, size_t n) { return ParseWarpRectilinear(list, n, warp); });
}

// The FixVignetteRadial opcode (id 3): the gain 1 + k0 r^2 + k1 r^4 + k2 r^6 + k3 r^8 + k4 r^10 at
// the distance r from the optical centre (normalised image coordinates), r = 1 at the image corner
// farthest from the centre.
constexpr uint32_t kFixVignetteRadial = 3;

struct dng_vignette_radial_params {
  double fParams[5] = {0, 0, 0, 0, 0};
  dng_point_real64 fCenter{0.5, 0.5};
  bool IsNOP() const {
    return fParams[0] == 0.0 && fParams[1] == 0.0 && fParams[2] == 0.0 && fParams[3] == 0.0 && fParams[4] == 0.0;
  }
  double Gain(double r2) const {
    return 1.0 + r2 * (fParams[0] + r2 * (fParams[1] + r2 * (fParams[2] + r2 * (fParams[3] + r2 * fParams[4]))));
  }
};

inline bool ParseFixVignetteRadial(const uint8_t* list, size_t size, dng_vignette_radial_params& vignette) {
  return ParseFirstOpcode(list, size, kFixVignetteRadial, [&](const Reader& r, size_t at, uint32_t bytes) {
    if (bytes < 56) return false;
    dng_vignette_radial_params v;
    for (int i = 0; i < 5; ++i) v.fParams[i] = r.F64(at + size_t(i) * 8);
    v.fCenter.h = r.F64(at + 40);
    v.fCenter.v = r.F64(at + 48);
    for (double k : v.fParams)
      if (!std::isfinite(k)) return false;
    if (!std::isfinite(v.fCenter.h) || !std::isfinite(v.fCenter.v)) return false;
    vignette = v;
    return true;
  });
}

inline bool ReadFixVignetteRadial(const uint8_t* file, size_t size, dng_vignette_radial_params& vignette) {
  return ForEachOpcodeList3(
      file, size, [&](const uint8_t* list, size_t n) { return ParseFixVignetteRadial(list, n, vignette); });
}

}  // namespace dng_opcode
