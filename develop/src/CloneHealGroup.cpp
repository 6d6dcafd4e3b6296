/*
 * Two groups match when Active and the complete stroke lists are equal.
 */
#include "CloneHealGroup.h"

bool CloneHealGroup::IsEqual(const CloneHealGroup& o) const {
  return Active == o.Active && Strokes == o.Strokes;
}
