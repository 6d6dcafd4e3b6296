// CPU kernels of the transition shaders. Each draws the outgoing side of a transition from its
// one input and the progress p in [0, 1]: at 0 the picture is unchanged, and as p grows a pattern
// takes it away (transparent), so the incoming side drawn beneath shows through; at 1 nothing is
// left. Fade fades, Fold shades the fold and Pixelate coarsens instead (their renderers compose
// them differently). Positions are measured against the input's extent, so a sub-rectangle gives
// the whole picture's pixels cropped.
#include <cmath>
#include <immintrin.h>
#include <type_traits>

#include "CustomEffect.h"

namespace d2dsw {
namespace {

inline float TransitionConstant(const uint8_t* constants, int index) {
  float v;
  memcpy(&v, constants + 4 * index, 4);
  return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN too gives 0
}

struct TransitionFrame {
  float l, t, w, h;
};
inline TransitionFrame TransitionFrameOf(const OrvaneShaderRow& row) {
  const float w = static_cast<float>(std::max<LONG>(1, row.bounds.right - row.bounds.left));
  const float h = static_cast<float>(std::max<LONG>(1, row.bounds.bottom - row.bounds.top));
  return TransitionFrame{static_cast<float>(row.bounds.left), static_cast<float>(row.bounds.top), w, h};
}

struct TransitionNoLanes {};

// Takes away every pixel whose pattern value f(u, v) (in [0, 1), u and v the pixel centre in the
// picture, 0..1) is below p. `lanes`, when given, is the same pattern four values of u at a time.
template <class Pattern, class Lanes = TransitionNoLanes>
inline void WipeRow(const OrvaneShaderRow& row, Pattern pattern, Lanes lanes = Lanes()) {
  const float p = TransitionConstant(row.constants, 0);
  const TransitionFrame f = TransitionFrameOf(row);
  const float v = (static_cast<float>(row.y) + 0.5f - f.t) / f.h;
  // The pattern first, over a block of the row (a loop the compiler vectorises), then the pixels
  // kept or cleared four at a time.
  constexpr int kBlock = 256;
  alignas(16) float values[kBlock];
  const __m128 all = p >= 1.0f ? _mm_castsi128_ps(_mm_set1_epi32(-1)) : _mm_setzero_ps(), limit = _mm_set1_ps(p);
  for (int start = 0; start < row.count; start += kBlock) {
    const int n = std::min(kBlock, row.count - start);
    const int x0 = row.x + start;
    int first = 0;
    if constexpr (!std::is_same_v<Lanes, TransitionNoLanes>) {
      const __m128 step = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
      for (; first + 4 <= n; first += 4) {
        // x0 + i exactly, as the single floats have it (the positions are far below 2^24).
        const __m128 x = _mm_add_ps(_mm_cvtepi32_ps(_mm_set1_epi32(x0 + first)), step);
        const __m128 u = _mm_div_ps(_mm_sub_ps(_mm_add_ps(x, _mm_set1_ps(0.5f)), _mm_set1_ps(f.l)), _mm_set1_ps(f.w));
        _mm_store_ps(values + first, lanes(u, v));
      }
    }
    for (int i = first; i < n; ++i) values[i] = pattern((static_cast<float>(x0 + i) + 0.5f - f.l) / f.w, v);
    const float* s = row.in + 4 * start;
    float* d = row.out + 4 * start;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m128 gone = _mm_or_ps(all, _mm_cmplt_ps(_mm_load_ps(values + i), limit));
      _mm_storeu_ps(d + 4 * i, _mm_andnot_ps(_mm_shuffle_ps(gone, gone, 0x00), _mm_loadu_ps(s + 4 * i)));
      _mm_storeu_ps(d + 4 * i + 4, _mm_andnot_ps(_mm_shuffle_ps(gone, gone, 0x55), _mm_loadu_ps(s + 4 * i + 4)));
      _mm_storeu_ps(d + 4 * i + 8, _mm_andnot_ps(_mm_shuffle_ps(gone, gone, 0xAA), _mm_loadu_ps(s + 4 * i + 8)));
      _mm_storeu_ps(d + 4 * i + 12, _mm_andnot_ps(_mm_shuffle_ps(gone, gone, 0xFF), _mm_loadu_ps(s + 4 * i + 12)));
    }
    for (; i < n; ++i) {
      const bool gone = p >= 1.0f || values[i] < p;
      for (int c = 0; c < 4; ++c) d[4 * i + c] = gone ? 0.0f : s[4 * i + c];
    }
  }
}

// std::floor without the library call (the pattern loops then vectorise): exact for every float,
// those of 2^23 and more (and NaN) being their own floor.
inline float TransitionFloor(float x) {
  const bool small = std::fabs(x) < 8388608.0f;
  const float t = static_cast<float>(static_cast<int>(small ? x : 0.0f));
  return small ? (t > x ? t - 1.0f : t) : x;
}

inline float TransitionFrac(float x) { return x - TransitionFloor(x); }

// TransitionFloor on four values, the same steps.
inline __m128 TransitionFloor4(__m128 x) {
  const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), x), _mm_set1_ps(8388608.0f));
  const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, x)));
  const __m128 floored = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
  return _mm_or_ps(_mm_and_ps(small, floored), _mm_andnot_ps(small, x));
}

// Barn doors opening from the vertical centre line outwards.
void ShadeBarn(const OrvaneShaderRow& row) {
  WipeRow(row, [](float u, float) { return std::fabs(u - 0.5f) * 2.0f; });
}

// Ten horizontal slats, each cleared from its top down.
void ShadeBlinds(const OrvaneShaderRow& row) {
  WipeRow(row, [](float, float v) { return TransitionFrac(v * 10.0f); });
}

// An 8 × 8 board: the squares of one colour clear from left to right in the first half, the
// others in the second half.
void ShadeCheckerboard(const OrvaneShaderRow& row) {
  WipeRow(
      row,
      [](float u, float v) {
        const float cu = TransitionFloor(u * 8.0f), cv = TransitionFloor(v * 8.0f);
        const float k = cu + cv;
        const float odd = k - 2.0f * TransitionFloor(k * 0.5f);  // the parity of the whole number k
        return (TransitionFrac(u * 8.0f) + odd) * 0.5f;
      },
      [](__m128 u, float v) {
        const __m128 u8 = _mm_mul_ps(u, _mm_set1_ps(8.0f));
        const __m128 k = _mm_add_ps(TransitionFloor4(u8), _mm_set1_ps(TransitionFloor(v * 8.0f)));
        const __m128 odd = _mm_sub_ps(k, _mm_mul_ps(_mm_set1_ps(2.0f), TransitionFloor4(_mm_mul_ps(k, _mm_set1_ps(0.5f)))));
        return _mm_mul_ps(_mm_add_ps(_mm_sub_ps(u8, TransitionFloor4(u8)), odd), _mm_set1_ps(0.5f));
      });
}

// The incoming picture is laid down from the bottom edge up.
void ShadeDepositUp(const OrvaneShaderRow& row) {
  WipeRow(row, [](float, float v) { return 1.0f - v; });
}

// The incoming picture is inserted from the top-left corner, growing to the full frame.
void ShadeInsert(const OrvaneShaderRow& row) {
  WipeRow(row, [](float u, float v) { return std::max(u, v); });
}

// A circle opening from the centre; the corners go last.
void ShadeRoundZoom(const OrvaneShaderRow& row) {
  const TransitionFrame f = TransitionFrameOf(row);
  const float hw = 0.5f * f.w, hh = 0.5f * f.h;
  const float reach = std::sqrt(hw * hw + hh * hh);
  WipeRow(row, [&](float u, float v) {
    const float dx = (u - 0.5f) * f.w, dy = (v - 0.5f) * f.h;
    return std::min(std::sqrt(dx * dx + dy * dy) / reach, 0.99999994f);
  });
}

// A wipe from left to right whose edge leans: the bottom of the edge leads the top by a quarter
// of the width.
void ShadeSkew(const OrvaneShaderRow& row) {
  WipeRow(row, [](float u, float v) { return (u + 0.25f * (1.0f - v)) / 1.25f; });
}

// A wipe from left to right with a toothed edge: eight teeth down the height, a tenth of the
// width deep.
void ShadeZigZag(const OrvaneShaderRow& row) {
  auto tooth = [](float v) { return 1.0f - std::fabs(2.0f * TransitionFrac(v * 8.0f) - 1.0f); };  // 0 .. 1 .. 0
  WipeRow(
      row, [&](float u, float v) { return (u + 0.1f * tooth(v)) / 1.1f; },
      [&](__m128 u, float v) {
        return _mm_div_ps(_mm_add_ps(u, _mm_set1_ps(0.1f * tooth(v))), _mm_set1_ps(1.1f));
      });
}

// The picture fades out.
void ShadeFade(const OrvaneShaderRow& row) {
  const float keep = 1.0f - TransitionConstant(row.constants, 0);
  for (int i = 0; i < row.count * 4; ++i) row.out[i] = row.in[i] * keep;
}

// The shadow of the fold: strongest in the middle of the transition, on the right of the
// picture while Left is 1 (the picture folds away), on its left while Left is 0 (it unfolds).
void ShadeFold(const OrvaneShaderRow& row) {
  const float p = TransitionConstant(row.constants, 0);
  const bool left = TransitionConstant(row.constants, 1) >= 0.5f;
  const float depth = 0.5f * 4.0f * p * (1.0f - p);
  const TransitionFrame f = TransitionFrameOf(row);
  for (int i = 0; i < row.count; ++i) {
    const float u = (static_cast<float>(row.x + i) + 0.5f - f.l) / f.w;
    const float shade = 1.0f - depth * (left ? u : 1.0f - u);
    const float* s = row.in + 4 * i;
    float* d = row.out + 4 * i;
    d[0] = s[0] * shade;
    d[1] = s[1] * shade;
    d[2] = s[2] * shade;
    d[3] = s[3];
  }
}

// Square blocks of 1 (Width 0) to 64 pixels (Width 1), counted from the picture's top-left
// corner, each the colour of the pixel at its centre (or the picture's last pixel).
inline int PixelateBlock(const uint8_t* constants) {
  return 1 + static_cast<int>(std::floor(TransitionConstant(constants, 0) * 63.0f));
}

void ShadePixelate(const OrvaneShaderRow& row) {
  const int block = PixelateBlock(row.constants);
  const int l = row.bounds.left, t = row.bounds.top;
  const int r = std::max<int>(l + 1, row.bounds.right), b = std::max<int>(t + 1, row.bounds.bottom);
  const int by = std::min(t + (row.y - t) / block * block + block / 2, b - 1);
  for (int i = 0; i < row.count;) {
    const int x = row.x + i;
    const int bx = std::min(l + (x - l) / block * block + block / 2, r - 1);
    // The rest of this block shares its colour (left of the picture, pixel by pixel).
    const int n = x < l ? 1 : std::min(row.count - i, l + ((x - l) / block + 1) * block - x);
    const float* s = row.Input(0, bx, by);
    for (int k = 0; k < n; ++k, ++i)
      for (int c = 0; c < 4; ++c) row.out[4 * i + c] = s[c];
  }
}

const PixelShaderKernel kTransitionKernels[] = {
    {"D2DEffectBarn", 4, 1, ShadeBarn},
    {"D2DEffectBlinds", 4, 1, ShadeBlinds},
    {"D2DEffectCheckerboard", 4, 1, ShadeCheckerboard},
    {"D2DEffectDepositUp", 4, 1, ShadeDepositUp},
    {"D2DEffectFade", 4, 1, ShadeFade},
    {"D2DEffectFold", 8, 1, ShadeFold},
    {"D2DEffectInsert", 4, 1, ShadeInsert},
    {"D2DEffectPixelate", 4, 1, ShadePixelate},
    {"D2DEffectRoundZoom", 4, 1, ShadeRoundZoom},
    {"D2DEffectSkew", 4, 1, ShadeSkew},
    {"D2DEffectZigZag", 4, 1, ShadeZigZag},
};

}  // namespace

const std::vector<const PixelShaderKernel*>& TransitionShaderKernels() {
  static const std::vector<const PixelShaderKernel*> kernels = [] {
    std::vector<const PixelShaderKernel*> out;
    for (const PixelShaderKernel& k : kTransitionKernels) out.push_back(&k);
    return out;
  }();
  return kernels;
}

bool KernelInputBeyond(const PixelShaderKernel* kernel, const uint8_t* constants, const IRect& area,
                       const IRect& extent, IRect& reads) {
  // A block's colour may lie outside the rectangle its transform asks for (one to one): the
  // centres of the blocks the area's pixels belong to, computed as the kernel does (the centre
  // only grows with the position, so the area's first and last pixels bound them).
  if (!kernel || kernel->shade != ShadePixelate || area.Empty()) return false;
  const int block = PixelateBlock(constants);
  const int l = extent.l, t = extent.t;
  const int r = std::max(l + 1, extent.r), b = std::max(t + 1, extent.b);
  auto centre = [&](int at, int start, int end) { return std::min(start + (at - start) / block * block + block / 2, end - 1); };
  reads = IRect{centre(area.l, l, r), centre(area.t, t, b), centre(area.r - 1, l, r) + 1, centre(area.b - 1, t, b) + 1};
  return true;
}

}  // namespace d2dsw
