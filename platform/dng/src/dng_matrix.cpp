/*
 * Small dense matrix and vector arithmetic for the colour code, with an inverse that also takes
 * matrices that are not square. Failure is reported by value: operands whose shapes do not fit and
 * matrices found singular give an empty result. An empty operand makes a product empty too, so a
 * chain of products and inverses can be tested once, at its end.
 */
#include "dng_matrix.h"

#include <algorithm>
#include <cmath>

void dng_matrix::SetIdentity(uint32_t n) {
  *this = dng_matrix(n, n);
  // Only the diagonal is written; the zeros elsewhere must come from the constructor, as in
  // AsDiagonal.
  for (uint32_t i = 0; i < fRows; ++i) fData[i][i] = 1.0;
}

bool dng_matrix::IsDiagonal() const {
  if (IsEmpty() || fRows != fCols) return false;
  for (uint32_t r = 0; r < fRows; ++r)
    for (uint32_t c = 0; c < fCols; ++c)
      if (r != c && fData[r][c] != 0.0) return false;
  return true;
}

double dng_matrix::MaxEntry() const {
  if (IsEmpty()) return 0.0;
  // Starting from a real entry, not from 0, gives an all-negative matrix its true maximum.
  double m = fData[0][0];
  for (uint32_t r = 0; r < fRows; ++r)
    for (uint32_t c = 0; c < fCols; ++c) m = std::max(m, fData[r][c]);
  return m;
}

double dng_matrix::MinEntry() const {
  if (IsEmpty()) return 0.0;
  double m = fData[0][0];
  for (uint32_t r = 0; r < fRows; ++r)
    for (uint32_t c = 0; c < fCols; ++c) m = std::min(m, fData[r][c]);
  return m;
}

void dng_matrix::Scale(double factor) {
  for (uint32_t r = 0; r < fRows; ++r)
    for (uint32_t c = 0; c < fCols; ++c) fData[r][c] *= factor;
}

dng_matrix dng_matrix::Transpose() const {
  dng_matrix t(fCols, fRows);
  for (uint32_t r = 0; r < fRows; ++r)
    for (uint32_t c = 0; c < fCols; ++c) t[c][r] = fData[r][c];
  return t;
}

dng_matrix_3by3::dng_matrix_3by3(double a00, double a01, double a02, double a10, double a11, double a12, double a20,
                                 double a21, double a22)
    : dng_matrix(3, 3) {
  const double v[9] = {a00, a01, a02, a10, a11, a12, a20, a21, a22};
  for (uint32_t i = 0; i < 9; ++i) (*this)[i / 3][i % 3] = v[i];
}

double dng_vector::MaxEntry() const {
  if (fCount == 0) return 0.0;
  return *std::max_element(fData, fData + fCount);
}

double dng_vector::MinEntry() const {
  if (fCount == 0) return 0.0;
  return *std::min_element(fData, fData + fCount);
}

void dng_vector::Scale(double factor) {
  for (uint32_t i = 0; i < fCount; ++i) fData[i] *= factor;
}

dng_matrix dng_vector::AsDiagonal() const {
  dng_matrix m(fCount, fCount);
  for (uint32_t i = 0; i < fCount; ++i) m[i][i] = fData[i];
  return m;
}

dng_matrix operator*(const dng_matrix& a, const dng_matrix& b) {
  if (a.IsEmpty() || a.Cols() != b.Rows()) return dng_matrix();
  dng_matrix m(a.Rows(), b.Cols());
  for (uint32_t r = 0; r < a.Rows(); ++r)
    for (uint32_t c = 0; c < b.Cols(); ++c) {
      double sum = 0.0;
      for (uint32_t k = 0; k < a.Cols(); ++k) sum += a[r][k] * b[k][c];
      m[r][c] = sum;
    }
  return m;
}

dng_vector operator*(const dng_matrix& a, const dng_vector& v) {
  if (a.IsEmpty() || a.Cols() != v.Count()) return dng_vector();
  dng_vector out(a.Rows());
  for (uint32_t r = 0; r < a.Rows(); ++r) {
    double sum = 0.0;
    for (uint32_t k = 0; k < a.Cols(); ++k) sum += a[r][k] * v[k];
    out[r] = sum;
  }
  return out;
}

dng_matrix operator*(double factor, const dng_matrix& m) {
  dng_matrix out(m);
  out.Scale(factor);
  return out;
}

dng_vector operator*(double factor, const dng_vector& v) {
  dng_vector out(v);
  out.Scale(factor);
  return out;
}

dng_matrix operator+(const dng_matrix& a, const dng_matrix& b) {
  if (a.Rows() != b.Rows() || a.Cols() != b.Cols()) return dng_matrix();
  dng_matrix m(a.Rows(), a.Cols());
  for (uint32_t r = 0; r < a.Rows(); ++r)
    for (uint32_t c = 0; c < a.Cols(); ++c) m[r][c] = a[r][c] + b[r][c];
  return m;
}

namespace {

// Gauss-Jordan with partial pivoting; empty for a singular matrix.
dng_matrix InvertSquare(const dng_matrix& m) {
  const uint32_t n = m.Rows();
  double a[dng_matrix::kMaxSize][2 * dng_matrix::kMaxSize] = {};
  double largest = 0.0;
  for (uint32_t r = 0; r < n; ++r) {
    for (uint32_t c = 0; c < n; ++c) {
      a[r][c] = m[r][c];
      largest = std::max(largest, std::fabs(m[r][c]));
    }
    a[r][n + r] = 1.0;
  }
  if (!(largest > 0.0) || !std::isfinite(largest)) return dng_matrix();
  for (uint32_t c = 0; c < n; ++c) {
    uint32_t pivot = c;
    // The largest entry on or below the diagonal becomes the pivot, which limits rounding error
    // and avoids dividing by a zero that a row swap can move away.
    for (uint32_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // Judged against the largest input entry, so that scaling the whole matrix does not change the
    // verdict: with a largest entry of 2, a pivot of 2e-12 or less counts as singular.
    if (std::fabs(a[pivot][c]) <= largest * 1e-12) return dng_matrix();
    if (pivot != c)
      for (uint32_t k = 0; k < 2 * n; ++k) std::swap(a[pivot][k], a[c][k]);
    // Copied first, because the loop overwrites a[c][c] when k reaches c; f below is a copy for
    // the same reason.
    const double p = a[c][c];
    for (uint32_t k = 0; k < 2 * n; ++k) a[c][k] /= p;
    for (uint32_t r = 0; r < n; ++r) {
      if (r == c || a[r][c] == 0.0) continue;
      const double f = a[r][c];
      for (uint32_t k = 0; k < 2 * n; ++k) a[r][k] -= f * a[c][k];
    }
  }
  // The left half is now the identity, so the right half holds the inverse.
  dng_matrix inverse(n, n);
  for (uint32_t r = 0; r < n; ++r)
    for (uint32_t c = 0; c < n; ++c) inverse[r][c] = a[r][n + c];
  return inverse;
}

}  // namespace

dng_matrix Invert(const dng_matrix& m) {
  if (m.IsEmpty()) return dng_matrix();
  if (m.Rows() == m.Cols()) return InvertSquare(m);
  const dng_matrix t = m.Transpose();
  // More rows than columns, such as 4x3: (t m)^-1 t is the 3x4 least-squares inverse. The product
  // m t would be 4x4 with a rank of 3 at most, hence singular.
  if (m.Rows() > m.Cols()) {
    const dng_matrix inner = InvertSquare(t * m);
    return inner.IsEmpty() ? dng_matrix() : inner * t;
  }
  // More columns than rows: t (m t)^-1 is a right inverse and picks the smallest of the exact
  // solutions.
  const dng_matrix inner = InvertSquare(m * t);
  return inner.IsEmpty() ? dng_matrix() : t * inner;
}
