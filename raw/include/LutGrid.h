// CLutGrid: a table of samples on a regular grid (N inputs, M outputs, inputs 0..65535 on every
// axis) with the interpolation parameters that describe it and carry its 16-bit evaluation routine:
// tetrahedral over three inputs; four inputs linear along the first axis between two tetrahedral
// evaluations over the other three. The last axis varies fastest; writers take the strides from
// the parameters (GetStride). Params is null when the set-up failed (the reason goes to the
// debug trace).
#pragma once

#include <lcms2_plugin.h>

#include <cstdint>

class CLutGrid {
 public:
  // Equal point counts on every axis.
  CLutGrid(int nInputs, int points, int nOutputs, int flags);
  // Point counts per axis, first axis first.
  CLutGrid(int nInputs, const int* points, int nOutputs, int flags);
  ~CLutGrid();
  CLutGrid(const CLutGrid&) = delete;
  CLutGrid& operator=(const CLutGrid&) = delete;

  cmsInterpParams* Params() const { return m_params; }
  // Elements between neighbouring points along axis k (first axis 0).
  uint32_t GetStride(int axis) const;
  uint16_t* Table() const;
  uint32_t TableBytes() const { return m_bytes; }
  // The parameters' 16-bit routine.
  void Evaluate(const uint16_t* in, uint16_t* out) const { m_params->Interpolation.Lerp16(in, out, m_params); }

 private:
  void SetUp(int nInputs, const int* points, int nOutputs, int flags, bool perAxis);

  cmsInterpParams* m_params = nullptr;
  bool m_ownParams = false;  // made here rather than by the library
  uint32_t m_bytes = 0;
};
