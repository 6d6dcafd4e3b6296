// The develop pipeline's record of the stage being run, as far as the stages read it: the extra
// rotation and the geometry mode that the geometry calculator takes. The pipeline keeps it.
#pragma once

#include <cstdint>

struct DevelopStageContext {
  int32_t extraRotation = 0;
  int32_t geometryMode = 0;
};
