/*
 * Compares sharpening settings exactly; Reset restores the defaults, but a nonzero raw also turns
 * the group on with Amount 75.
 */
#include "SharpeningGroup.h"

void SharpeningGroup::Reset(int32_t raw) {
  *this = SharpeningGroup();
  if (raw) {
    Active = 1;
    Amount = 75;
  }
}

bool SharpeningGroup::IsEqual(const SharpeningGroup& o) const {
  return Active == o.Active && Version == o.Version && Amount == o.Amount && Radius == o.Radius &&
         Threshold == o.Threshold && MaskAmount == o.MaskAmount && Detail == o.Detail;
}
