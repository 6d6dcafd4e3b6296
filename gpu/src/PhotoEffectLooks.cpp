/*
 * Turns a small table of look descriptions into colour changes and bakes them into square lookup
 * images. A colour is first moved towards or away from its luminance, then each channel goes
 * through a five-point curve and a shift. FillPhotoEffectLUTImage runs that path for each cell of
 * a tiled colour cube, and SamplePhotoEffectLUT reads such an image back with interpolation. The
 * two share one texel layout, so a change to either must be made in both.
 */
#include "PhotoEffectLooks.h"

#include <cmath>

namespace {

// These values equal the knot positions in EvaluatePhotoEffectLookChannel, so the curve hands its
// input back; with saturation 0 and no shift the result is plain luminance grey.
#define LOOK_IDENTITY {0, 64, 128, 192, 255}

// name, saturation, then red, green and blue as {curve at 0, 64, 128, 192, 255}, shift.
const PhotoEffectLookDescription kPhotoEffectLookTable[] = {
    {8844, "Mono", 0.0f, {LOOK_IDENTITY, 0}, {LOOK_IDENTITY, 0}, {LOOK_IDENTITY, 0}, false},
    {8845, "Tone", 0.35f, {{8, 70, 136, 200, 255}, 10}, {{4, 66, 130, 194, 252}, 2}, {{0, 58, 120, 184, 240}, -8}, false},
    {8846, "Noir", 0.0f, {{0, 30, 118, 212, 255}, 0}, {{0, 30, 118, 212, 255}, 0}, {{0, 30, 118, 212, 255}, 0}, false},
    {8847, "Fade", 0.75f, {{40, 92, 146, 200, 236}, 0}, {{40, 92, 146, 200, 236}, 0}, {{44, 94, 146, 198, 232}, 0}, false},
    {8848, "Chrome", 1.25f, {{0, 56, 132, 206, 255}, 0}, {{0, 56, 132, 206, 255}, 0}, {{0, 60, 132, 202, 250}, 0}, false},
    {8849, "Process", 1.1f, {{0, 70, 142, 212, 255}, 0}, {{10, 66, 130, 200, 245}, 0}, {{40, 82, 122, 170, 214}, 0}, false},
    {8850, "Transfer", 0.9f, {{10, 72, 135, 196, 250}, 0}, {{0, 62, 128, 194, 255}, 0}, {{20, 76, 126, 180, 235}, 0}, false},
    {8851, "Instant", 1.1f, {{20, 82, 146, 210, 255}, 0}, {{14, 72, 135, 198, 248}, 0}, {{10, 60, 118, 180, 230}, 0}, false},
    {8852, "Sophia", 1.05f, {{8, 70, 136, 200, 255}, 4}, {{0, 62, 126, 192, 250}, 0}, {{6, 66, 130, 194, 250}, 2}, false},
    {8853, "Madison", 0.9f, {{6, 68, 132, 196, 255}, 10}, {{4, 64, 128, 192, 252}, 2}, {{0, 60, 124, 188, 245}, -8}, false},
    {8854, "Avery", 1.1f, {{0, 60, 126, 192, 250}, -6}, {{0, 62, 128, 194, 254}, 0}, {{10, 72, 136, 200, 255}, 10}, false},
    {8855, "Chloe", 0.85f, {{30, 86, 142, 198, 245}, 6}, {{26, 82, 138, 196, 242}, 0}, {{34, 88, 142, 196, 240}, 4}, false},
    {8856, "Evelyn", 1.05f, {{12, 76, 142, 206, 255}, 8}, {{6, 68, 134, 198, 250}, 4}, {{0, 56, 116, 178, 232}, -10}, false},
    {8857, "Mila", 0.95f, {{0, 60, 126, 192, 250}, -4}, {{10, 72, 136, 200, 255}, 8}, {{4, 64, 128, 190, 246}, 0}, false},
    {8858, "Riley", 1.15f, {{0, 48, 130, 214, 255}, 0}, {{0, 48, 130, 214, 255}, 0}, {{0, 50, 128, 210, 255}, 0}, false},
    {8859, "Sepia", 0.0f, {{30, 100, 165, 220, 255}, 0}, {{15, 80, 140, 200, 240}, 0}, {{0, 55, 110, 165, 210}, 0}, false},
    {8860, "Blue Steel", 0.5f, {{0, 54, 120, 188, 240}, -8}, {{4, 62, 128, 194, 248}, 0}, {{20, 82, 146, 208, 255}, 12}, false},
    {8861, "Purple Haze", 0.8f, {{24, 80, 140, 200, 250}, 12}, {{16, 68, 124, 184, 236}, -8}, {{30, 88, 148, 206, 255}, 16}, false},
    {8862, "Seventies", 0.85f, {{28, 90, 152, 210, 250}, 10}, {{20, 80, 140, 198, 240}, 4}, {{16, 62, 116, 170, 220}, -12}, false},
    {8863, "Melancholy", 0.6f, {{0, 52, 116, 182, 238}, -6}, {{0, 56, 120, 186, 242}, 0}, {{8, 66, 130, 194, 250}, 8}, false},
    {8864, "Mono Pro", 0.0f, {{0, 44, 126, 208, 255}, 0}, {{0, 44, 126, 208, 255}, 0}, {{0, 44, 126, 208, 255}, 0}, true},
};

#undef LOOK_IDENTITY

inline float LookClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// The count is optional. The pointer leads to a static table, so the caller must not free it.
const PhotoEffectLookDescription* GetPhotoEffectLookDescriptions(int* count) {
  if (count) *count = static_cast<int>(sizeof(kPhotoEffectLookTable) / sizeof(kPhotoEffectLookTable[0]));
  return kPhotoEffectLookTable;
}

// A linear search by id; the result points into the static table and stays valid, and an unknown
// id gives nullptr.
const PhotoEffectLookDescription* FindPhotoEffectLookDescription(int32_t lutResourceId) {
  for (const PhotoEffectLookDescription& look : kPhotoEffectLookTable)
    if (look.lutResourceId == lutResourceId) return &look;
  return nullptr;
}

// Piecewise linear between the knots. For Noir, an input of 96/255 falls halfway through segment
// 1, between 30 and 118, so y is 74 and the result about 0.29.
float EvaluatePhotoEffectLookChannel(const PhotoEffectLookChannel& channel, float v) {
  static const float kKnots[5] = {0.0f, 64.0f, 128.0f, 192.0f, 255.0f};
  const float x = LookClamp01(v) * 255.0f;
  // Stopping at 3 keeps segment + 1 inside the five entries. An input exactly on a knot stays in
  // the lower segment with t = 1, which gives the same value.
  int segment = 0;
  while (segment < 3 && x > kKnots[segment + 1]) ++segment;
  // Divides by the real knot distance because the last segment is 63 wide, not 64.
  const float t = (x - kKnots[segment]) / (kKnots[segment + 1] - kKnots[segment]);
  const float y = channel.curve[segment] + t * (channel.curve[segment + 1] - channel.curve[segment]);
  // The shift can leave the range: Tone's red at full input is 255 + 10, clamped back to 1.
  return LookClamp01((y + channel.shift) / 255.0f);
}

// Luminance is taken before the loop and each in[c] is read before out[c] is written, so both may
// be the same array.
void EvaluatePhotoEffectLook(const PhotoEffectLookDescription& look, const float in[3], float out[3]) {
  const float luma = 0.299f * in[0] + 0.587f * in[1] + 0.114f * in[2];
  const PhotoEffectLookChannel* channels[3] = {&look.red, &look.green, &look.blue};
  for (int c = 0; c < 3; ++c) {
    // Saturation 0 gives the luminance, 1 keeps the channel, and more than 1 overshoots: at 1.25,
    // a channel of 1 with luminance 0.5 becomes 1.125, hence the clamp.
    const float saturated = LookClamp01(luma + look.saturation * (in[c] - luma));
    out[c] = EvaluatePhotoEffectLookChannel(*channels[c], saturated);
  }
}

// The stride is in bytes and may exceed the pixel data of a row; padding is left untouched.
// Channels are written in the order red, green, blue.
void FillPhotoEffectLUTImage(const PhotoEffectLookDescription& look, uint8_t* pixels, int stride, int channels) {
  // A float, so the divisions below are not integer ones and the last cell of a tile reaches
  // exactly 1.
  const float levels = kPhotoEffectLUTTile - 1;
  for (int y = 0; y < kPhotoEffectLUTSize; ++y) {
    uint8_t* row = pixels + static_cast<long>(y) * stride;
    for (int x = 0; x < kPhotoEffectLUTSize; ++x) {
      // Red runs across a tile, green down it, and the tile number, counted row by row, is the
      // blue level.
      const int tile = (y / kPhotoEffectLUTTile) * kPhotoEffectLUTTilesPerRow + x / kPhotoEffectLUTTile;
      const float in[3] = {(x % kPhotoEffectLUTTile) / levels, (y % kPhotoEffectLUTTile) / levels, tile / levels};
      float out[3];
      EvaluatePhotoEffectLook(look, in, out);
      uint8_t* p = row + x * channels;
      // Rounds to nearest; the curve has already clamped to 0..1, so the value fits a byte.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(out[c] * 255.0f));
      if (channels == 4) p[3] = 255;
    }
  }
}

// Expects four bytes a pixel and rows without padding. A null image or one of another size leaves
// the colour as it came, unclamped.
void SamplePhotoEffectLUT(const uint8_t* rgba, int width, int height, const float in[3], float out[3]) {
  if (!rgba || width != kPhotoEffectLUTSize || height != kPhotoEffectLUTSize) {
    for (int c = 0; c < 3; ++c) out[c] = in[c];
    return;
  }
  const int top = kPhotoEffectLUTTile - 1;
  float pos[3];
  int lo[3], hi[3];
  float t[3];
  for (int c = 0; c < 3; ++c) {
    pos[c] = LookClamp01(in[c]) * top;
    lo[c] = static_cast<int>(pos[c]);
    if (lo[c] > top) lo[c] = top;
    // At the top level hi equals lo; one step further would read from the neighbouring tile, which
    // holds another blue level.
    hi[c] = lo[c] < top ? lo[c] + 1 : top;
    t[c] = pos[c] - lo[c];
  }
  auto texel = [&](int r, int g, int b, int c) {
    const int x = (b % kPhotoEffectLUTTilesPerRow) * kPhotoEffectLUTTile + r;
    const int y = (b / kPhotoEffectLUTTilesPerRow) * kPhotoEffectLUTTile + g;
    return rgba[(static_cast<long>(y) * width + x) * 4 + c] / 255.0f;
  };
  // Interpolates along red, then green, inside the two tiles around the blue position, then blends
  // the two results by the blue fraction.
  for (int c = 0; c < 3; ++c) {
    float plane[2];
    for (int k = 0; k < 2; ++k) {
      const int b = k ? hi[2] : lo[2];
      const float g0 = texel(lo[0], lo[1], b, c) + t[0] * (texel(hi[0], lo[1], b, c) - texel(lo[0], lo[1], b, c));
      const float g1 = texel(lo[0], hi[1], b, c) + t[0] * (texel(hi[0], hi[1], b, c) - texel(lo[0], hi[1], b, c));
      plane[k] = g0 + t[1] * (g1 - g0);
    }
    out[c] = plane[0] + t[2] * (plane[1] - plane[0]);
  }
}
