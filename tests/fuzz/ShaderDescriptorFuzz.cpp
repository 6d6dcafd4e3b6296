// Shader descriptor files: the input is read as a descriptor; for a kernel it names, the rest of
// the input becomes the constant buffer whose reads beyond an output rectangle are asked for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CustomEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The descriptor ends after its fourth newline; what follows is the constants.
  size_t end = 0;
  for (int lines = 0; end < size && lines < 4; ++end)
    if (data[end] == '\n') ++lines;
  const d2dsw::PixelShaderKernel* kernel = d2dsw::ParsePixelShaderDescriptor(data, UINT32(end));
  if (!kernel) return 0;
  std::vector<uint8_t> constants(std::max<size_t>(kernel->constantSize, 1), 0);
  std::memcpy(constants.data(), data + end, std::min(size - end, size_t(kernel->constantSize)));
  const d2dsw::IRect area{0, 0, 64, 48}, extent{0, 0, 64, 48};
  d2dsw::IRect reads{};
  d2dsw::KernelInputBeyond(kernel, constants.data(), area, extent, reads);
  return 0;
}
