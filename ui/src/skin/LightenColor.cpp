/*
 * Shifts the three channels of a colour by one amount, clamped to 0 to 255: 250 plus 20 gives 255.
 */
#include "LightenColor.h"

namespace {

BYTE AddClamped(BYTE channel, int nAmount) {
  int v = (int)channel + nAmount;
  return (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

COLORREF LightenColor(COLORREF clr, int nAmount) {
  return RGB(AddClamped(GetRValue(clr), nAmount), AddClamped(GetGValue(clr), nAmount),
             AddClamped(GetBValue(clr), nAmount));
}
