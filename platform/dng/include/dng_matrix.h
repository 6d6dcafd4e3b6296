// Dense matrices and vectors of doubles, at most 4 x 4, as the colour and warp code uses them:
// products, the inverse (Gauss-Jordan for square matrices, the pseudo-inverse (A^T A)^-1 A^T for
// tall ones and A^T (A A^T)^-1 for wide ones), diagonals and extreme entries. Equality is exact:
// same shape, every entry equal.
#pragma once

#include <cstdint>

class dng_vector;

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

  void SetIdentity(uint32_t n);
  bool IsDiagonal() const;
  double MaxEntry() const;
  double MinEntry() const;
  void Scale(double factor);
  dng_matrix Transpose() const;

 private:
  uint32_t fRows = 0;
  uint32_t fCols = 0;
  double fData[kMaxSize][kMaxSize] = {};
};

class dng_matrix_3by3 : public dng_matrix {
 public:
  dng_matrix_3by3() : dng_matrix(3, 3) {}
  dng_matrix_3by3(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
                  double a22);
  explicit dng_matrix_3by3(const dng_matrix& m) : dng_matrix(m) {}
};

class dng_vector {
 public:
  static constexpr uint32_t kMaxSize = 4;
  dng_vector() = default;
  explicit dng_vector(uint32_t count) {
    if (count <= kMaxSize) fCount = count;
  }
  uint32_t Count() const { return fCount; }
  bool IsEmpty() const { return fCount == 0; }
  void Clear() { *this = dng_vector(); }
  double& operator[](uint32_t i) { return fData[i]; }
  double operator[](uint32_t i) const { return fData[i]; }
  bool operator==(const dng_vector& v) const {
    if (fCount != v.fCount) return false;
    for (uint32_t i = 0; i < fCount; ++i)
      if (fData[i] != v.fData[i]) return false;
    return true;
  }
  bool operator!=(const dng_vector& v) const { return !(*this == v); }
  double MaxEntry() const;
  double MinEntry() const;
  void Scale(double factor);
  // The square matrix with this vector on its diagonal.
  dng_matrix AsDiagonal() const;

 private:
  uint32_t fCount = 0;
  double fData[kMaxSize] = {};
};

class dng_vector_3 : public dng_vector {
 public:
  dng_vector_3() : dng_vector(3) {}
  dng_vector_3(double a, double b, double c) : dng_vector(3) {
    (*this)[0] = a;
    (*this)[1] = b;
    (*this)[2] = c;
  }
  explicit dng_vector_3(const dng_vector& v) : dng_vector(v) {}
};

// Products of matching shapes; a mismatch gives an empty result.
dng_matrix operator*(const dng_matrix& a, const dng_matrix& b);
dng_vector operator*(const dng_matrix& a, const dng_vector& v);
dng_matrix operator*(double factor, const dng_matrix& m);
dng_vector operator*(double factor, const dng_vector& v);
dng_matrix operator+(const dng_matrix& a, const dng_matrix& b);
// The inverse of a square matrix, or the pseudo-inverse of a rectangular one; empty when it is
// singular.
dng_matrix Invert(const dng_matrix& m);
