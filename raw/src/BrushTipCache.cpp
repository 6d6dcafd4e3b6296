/*
 * Builds a round brush mask, 8 or 16 bits deep, and keeps the last one made. A request with the
 * same diameter, feather and depth gets the kept tip; any other draws a hard disc, blurs it if
 * feather is above zero, and replaces the kept tip only once that has succeeded.
 */
#include "BrushTipCache.h"

#include <omp.h>

#include <cmath>

#include "Dib.h"
#include "DibFactory.h"
#include "GaussianBlur.h"

namespace {

template <class T>
void FillDiscMask(const CDIBHandle& tip, int d, int c, int r, T full) {
#pragma omp parallel for schedule(static)
  for (int y = 0; y < d; ++y) {
    T* row = reinterpret_cast<T*>(tip->GetScanLine(y));
    for (int x = 0; x < d; ++x) {
      const float dx = float(x - c), dy = float(y - c);
      // The rim is exclusive: with r = 5, offset (3, 3) is about 4.2 away and full, (3, 4) is 5
      // away and 0.
      row[x] = int(std::sqrt(dx * dx + dy * dy)) < r ? full : T(0);
    }
  }
}

}  // namespace

CDIBHandle& CBrushTipCache::GetTip(CDIBHandle& out, int diameter, int feather, int bitCount) {
  out.Release();
  if (!m_tip.IsNull() && m_nFeather == feather && m_nDiameter == diameter && m_tip->GetBitCount() == bitCount) {
    out = m_tip;
    return out;
  }
  if ((bitCount != 8 && bitCount != 16) || diameter < 0 || feather < 0) return out;
  // The feather widens the square on both sides to give the blur room: diameter 10 and feather 3
  // give d = 16, c = 8, r = 5.
  const int d = diameter + 2 * feather, c = d / 2, r = diameter / 2;
  if (d < 1) return out;
  CDIBHandle tip;
  CDIBFactory::GetInstance()->GetDIB(tip, d, d, bitCount, 0, nullptr, nullptr, bitCount == 16 ? TRUE : FALSE);
  if (tip.IsNull()) return out;
  if (bitCount == 8)
    FillDiscMask<BYTE>(tip, d, c, r, 255);
  else
    FillDiscMask<WORD>(tip, d, c, r, 65535);
  if (feather > 0) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = float(feather);
    p.Mode = 1;
    CDIBHandle soft;
    blur.Apply(soft, tip, &p);
    // A failed blur gives no tip: the cached one is of another size.
    if (soft.IsNull()) return out;
    tip = soft;
  }
  m_tip = tip;
  m_nFeather = feather;
  m_nDiameter = diameter;
  out = m_tip;
  return out;
}
