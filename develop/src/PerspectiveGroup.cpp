/*
 * Compares two groups with plain == on each member, with no tolerance for the corrections.
 */
#include "PerspectiveGroup.h"

bool PerspectiveGroup::IsEqual(const PerspectiveGroup& o) const {
  return Active == o.Active && Version == o.Version && Vertical == o.Vertical && Horizontal == o.Horizontal &&
         TrapezoidH == o.TrapezoidH && TrapezoidV == o.TrapezoidV;
}
