// The creative vignette framed by the crop ("PostCropVignette." keys). Same layout and comparison
// as the soft-focus group.
#pragma once

#include <cstdint>

struct PostCropVignetteGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  double Strength = 0.0;
  double Radius = 0.5;
  double Feathering = 0.5;
  double Roundness = 0.0;

  void Reset() { *this = PostCropVignetteGroup(); }
  bool IsEqual(const PostCropVignetteGroup& other) const;
};
