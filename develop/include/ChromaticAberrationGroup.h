// Lateral chromatic aberration and defringing of a develop parameter set
// ("ChromaticAberration." keys).
#pragma once

#include <cstdint>

struct ChromaticAberrationGroup {
  int32_t bActive = 0;
  int32_t Version = 9;
  int32_t nRedCyan = 0;
  int32_t nBlueYellow = 0;
  int32_t nDefringeStrength = 0;
  int32_t nDefringeRadius = 1;
  int32_t nDefringeColor = 50;

  void Reset() { *this = ChromaticAberrationGroup(); }
  bool IsEqual(const ChromaticAberrationGroup& other) const;
};
