// The colour mappings of the 21 photo-effect looks, from which the build writes their lookup-table
// PNGs (gpu/lookgen) and against which the tests check them. A look is a saturation factor (0 gives
// grey), then per channel a tone curve and a colour shift.
//
// A lookup-table image is 512 x 512 pixels: 8 x 8 tiles of 64 x 64; within a tile red rises from 0
// to 255 across the columns and green down the rows; the tile's position, counted row by row from
// the top left, is the blue level. Each pixel holds the look's colour for that input.
//
// This file depends on nothing but the standard library: the generator compiles it on its own.
#pragma once

#include <cstdint>

struct PhotoEffectLookChannel {
  // The curve's outputs (0..255) at the inputs 0, 64, 128, 192 and 255, joined by straight lines.
  uint8_t curve[5];
  // Added after the curve, in 8-bit steps.
  int16_t shift;
};

struct PhotoEffectLookDescription {
  int32_t lutResourceId;  // the PNG resource the look is shipped as
  const char* name;       // what the look is called (English)
  float saturation;       // 1 keeps the colours, 0 gives grey, above 1 strengthens them
  PhotoEffectLookChannel red, green, blue;
  bool storedWithAlpha;  // the PNG is written as RGBA rather than RGB
};

enum {
  kPhotoEffectLUTSize = 512,      // width and height of a lookup-table image
  kPhotoEffectLUTTile = 64,       // side of one tile = levels per channel
  kPhotoEffectLUTTilesPerRow = 8  // tiles across (and down)
};

// The 21 looks in the order of their resource ids (8844..8864).
const PhotoEffectLookDescription* GetPhotoEffectLookDescriptions(int* count);
// The look shipped under a resource id, or null.
const PhotoEffectLookDescription* FindPhotoEffectLookDescription(int32_t lutResourceId);

// One channel's curve and shift at v in [0, 1]; the result is clamped to [0, 1].
float EvaluatePhotoEffectLookChannel(const PhotoEffectLookChannel& channel, float v);
// The look's colour for an input colour, each channel in [0, 1].
void EvaluatePhotoEffectLook(const PhotoEffectLookDescription& look, const float in[3], float out[3]);
// Fills a 512 x 512 lookup-table image, top row first, `channels` bytes per pixel (3: R, G, B;
// 4: R, G, B, 255), rows `stride` bytes apart.
void FillPhotoEffectLUTImage(const PhotoEffectLookDescription& look, uint8_t* pixels, int stride, int channels);

// Samples a lookup-table image (R, G, B, A bytes per pixel, top row first, the given size, rows
// width x 4 bytes apart) at an input colour in [0, 1]: trilinear between the 64 levels of each
// channel. A texture of another size than 512 x 512 leaves the colour unchanged.
void SamplePhotoEffectLUT(const uint8_t* rgba, int width, int height, const float in[3], float out[3]);
