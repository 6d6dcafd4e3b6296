// The CPU kernels that run the photo effects' pixel shaders in the renderer. Each effect class
// calls RegisterPhotoEffectShaderKernels before it loads a shader (registering again is harmless).
#pragma once

// False when the renderer refused a kernel (a name taken by another kernel).
bool RegisterPhotoEffectShaderKernels();
