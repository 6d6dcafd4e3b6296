// CPU kernels of the transition shaders: each draws one side of a transition from its input and
// the transition's progress.
#include <cmath>

#include "CustomEffect.h"

namespace d2dsw {

const std::vector<const PixelShaderKernel*>& TransitionShaderKernels() {
  static const std::vector<const PixelShaderKernel*> kernels;
  return kernels;
}

}  // namespace d2dsw
