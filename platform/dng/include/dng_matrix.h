// Dense matrix of doubles, at most 4 x 4 as the colour and warp code uses it.
#pragma once

#include <cstdint>

class dng_matrix {
 public:
  static constexpr uint32_t kMaxSize = 4;
  dng_matrix() = default;
  dng_matrix(uint32_t rows, uint32_t cols) {
    if (rows == 0 || cols == 0 || rows > kMaxSize || cols > kMaxSize) return;
    fRows = rows;
    fCols = cols;
  }
  uint32_t Rows() const { return fRows; }
  uint32_t Cols() const { return fCols; }
  bool IsEmpty() const { return fRows == 0 || fCols == 0; }
  void Clear() { *this = dng_matrix(); }
  double* operator[](uint32_t row) { return fData[row]; }
  const double* operator[](uint32_t row) const { return fData[row]; }
  bool operator==(const dng_matrix& m) const {
    if (fRows != m.fRows || fCols != m.fCols) return false;
    for (uint32_t r = 0; r < fRows; ++r)
      for (uint32_t c = 0; c < fCols; ++c)
        if (fData[r][c] != m.fData[r][c]) return false;
    return true;
  }
  bool operator!=(const dng_matrix& m) const { return !(*this == m); }

 private:
  uint32_t fRows = 0;
  uint32_t fCols = 0;
  double fData[kMaxSize][kMaxSize] = {};
};
