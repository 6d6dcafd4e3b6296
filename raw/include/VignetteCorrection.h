// CVignetteCorrection: lightens (strength > 0) or darkens (strength < 0) an image towards its
// corners along a radial falloff. 24-bit BGR through tone tables per mask level; 64-bit through
// 16-bit tone tables or, for RAW data, a multiplicative gain held to maxValue. The image may be a
// sub-rectangle of a larger frame: the falloff stays centred on the frame. The falloff mask (the
// top half of the frame, dithered in 8 bits) is kept for the next run of the same frame, and the
// tone tables for the next run of the same depth, maximum and strength.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ImageFilter.h"

class CVignetteCorrection : public CImageFilter {
 public:
  CVignetteCorrection();
  ~CVignetteCorrection() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  bool PreservesAlpha(const CFilterParams*) override { return true; }

 private:
  bool Process(const CDIBHandle& source, const CDIBHandle& output, const CVignetteCorrectionParams& p);
  bool BuildMask(int halfRadius, int width, int height, int level, bool gainMode);
  void BuildTables(bool is64, int maxValue, int strength);

  void BuildGainUnits();

  CDIBHandle m_mask;
  std::vector<std::pair<int, int>> m_zeroRuns;  // per mask row: its longest run of level 0, [begin, end)
  // Gain mode in AVX2 and AVX-512: each mask level's gain in 2^-30 units for the left columns of the mask
  // (m_unitsWidth of them; the rest mirror them), worked out once per mask.
  std::vector<uint32_t> m_gainUnits;
  int m_unitsWidth = 0;
  int m_maskHalfRadius = 0;
  int m_maskLevel = 0;
  int m_maskWidth = 0;
  int m_maskHeight = 0;
  std::vector<int32_t> m_table, m_packed;  // 256 x 257 tables; packed entry and step for the rows
  bool m_packedValid = false;
  bool m_identityAtZero = false;  // 64-bit level 0 gives back every value
  int m_tableKey[3] = {0, 0, 0};
};

// The tone tables of one direction: 256 rows (mask levels) of 257 entries (input level / 256 in
// 64 bits, the byte in 24 bits, and one past the last so that interpolation reaches the top).
// Brightening for strength > 0, darkening for strength < 0.
void BuildVignetteToneTables(bool is64, int maxValue, int strength, int32_t* table);
