/*
 * Compares two groups by plain field equality, Active state and Version included, so any single
 * difference makes them unequal.
 */
#include "ChromaticAberrationGroup.h"

bool ChromaticAberrationGroup::IsEqual(const ChromaticAberrationGroup& o) const {
  return bActive == o.bActive && Version == o.Version && nRedCyan == o.nRedCyan && nBlueYellow == o.nBlueYellow &&
         nDefringeStrength == o.nDefringeStrength && nDefringeRadius == o.nDefringeRadius &&
         nDefringeColor == o.nDefringeColor;
}
