/*
 * Blends an overlay image onto a destination of the same bit depth, with optional masks, opacity,
 * offset and clip. The public image functions first bring formats into line, then hand over to
 * BlendWithMasks, which checks its input, works out the shared rectangle and picks a path: plain
 * copy, copy through the overlay's mask, or a row loop. The row loop uses whole-row routines where
 * format, mode and memory layout allow, and otherwise a BlendRow instance that applies the
 * arithmetic of BlendMath.h pixel by pixel. A process-wide switch turns the specialised rows off.
 * Rows run in parallel, so each path writes just its own destination row.
 */
#include "BlendModes.h"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "BlendMath.h"
#include "BlendRows.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "PixelKernels.h"

namespace {


// Wide formats use the 0 to 65535 scale and need 16-bit masks; the others use 0 to 255 and 8-bit
// masks.
bool IsWideImage(const CDIB* dib) { return dib->GetBitCount() == 64 || dib->GetBitCount() == 16; }

// The memory blocks holding an image's rows: its bits, or each strip.
std::vector<std::pair<const BYTE*, const BYTE*>> PixelBlocks(const CDIB* dib) {
  std::vector<std::pair<const BYTE*, const BYTE*>> blocks;
  if (dib->IsStriped()) {
    for (const DIBStrip* strip : dib->GetStrips())
      if (strip) blocks.emplace_back(strip->pixels, strip->pixels + strip->bytes);
  } else if (dib->GetBits()) {
    // Multiplying as size_t keeps a large image's byte count from overflowing int.
    blocks.emplace_back(dib->GetBits(), dib->GetBits() + size_t(dib->GetStride()) * size_t(dib->GetHeight()));
  }
  return blocks;
}

// Whether two images' rows overlap in memory (an image blended onto itself or onto a view of it):
// then pixels are blended one by one in order, as the per-pixel loops do.
bool PixelsOverlap(const CDIB* a, const CDIB* b) {
  if (a == b) return true;
  // Ranges are half-open, so blocks that merely touch do not count as overlapping. An image
  // without pixel memory yields no blocks and overlaps nothing but itself.
  for (const auto& x : PixelBlocks(a))
    for (const auto& y : PixelBlocks(b))
      if (x.first < y.second && y.first < x.second) return true;
  return false;
}

// One row of the general blend: the destination and overlay rows (and mask rows, or null) with
// everything that stays the same over the run.
struct BlendRowJob {
  BYTE* drow;
  const BYTE* orow;
  // `dm` is indexed by destination column and `om` by overlay column, since each mask has the size
  // of its own image.
  const BYTE* dm;
  const BYTE* om;
  // Columns left to right - 1 are blended; destination column j reads overlay column j - colShift.
  int left, right, colShift;
  // Opacity on the channel scale, 0 to M; opacityF is the same value divided by M, used by the
  // grey formats.
  int64_t opacityM;
  double opacityF;
  int mode, alphaMode;
  bool hasD, hasO;
  // Reaches the blend formulas for 24-bit pixels; the 32-bit and 64-bit cases pass null instead.
  const int32_t* weight;
};

// The general per-pixel loop for one bit depth; Mode -1 reads the mode from the job, other values
// fix it so that the compiler drops every other mode's code.
template <int Bits, int Mode>
void BlendRow(const BlendRowJob& job) {
  constexpr bool kWide = Bits == 16 || Bits == 64;
  BYTE* const drow = job.drow;
  const BYTE* const orow = job.orow;
  const BYTE* const dm = job.dm;
  const BYTE* const om = job.om;
  const int left = job.left, right = job.right, colShift = job.colShift;
  const int64_t opacityM = job.opacityM;
  const double opacityF = job.opacityF;
  // A template mode is a compile-time constant here and, through the forced inlining, removes the
  // other modes' branches inside the loop.
  const int mode = Mode >= 0 ? Mode : job.mode;
  const int alphaMode = job.alphaMode;
  const bool hasD = job.hasD, hasO = job.hasO;
  const int32_t* const weight = job.weight;
  constexpr int bits = Bits;
  for (int j = left; j < right; ++j) {
    const int oj = j - colShift;
    // Mask coverage of this pixel on the channel scale: full without masks, the mask value with
    // one, their scaled product with two.
    int64_t c;
    if constexpr (!kWide) {
      int64_t md = dm ? dm[j] : 0, mo = om ? om[oj] : 0;
      if (dm && om)
        c = bits == 8 ? int64_t(std::rint(float(double(mo) * (double(md) / 255.0)))) : (md * mo) >> 8;
      else
        c = dm ? md : om ? mo : 255;
    } else {
      int64_t md = dm ? reinterpret_cast<const WORD*>(dm)[j] : 0;
      int64_t mo = om ? reinterpret_cast<const WORD*>(om)[oj] : 0;
      c = (dm && om) ? (md * mo) >> 16 : dm ? md : om ? mo : 65535;
    }
    int64_t b[4], s[4];
    switch (Bits) {
      case 1:
      case 4: {
        // Packed pixels hold indices that cannot be mixed, so coverage merely decides whether the
        // overlay's index is copied; mode and opacity play no part.
        if (c == 0) break;
        constexpr int depth = Bits == 1 ? 1 : 4;  // the case is compiled (dead) for every depth
        int per = 8 / depth, mask = (1 << depth) - 1;
        // The leftmost pixel sits in the highest bits: at 4 bits, column 2 has shift 4 and column
        // 3 shift 0.
        int sshift = (per - 1 - oj % per) * depth, dshift = (per - 1 - j % per) * depth;
        int v = (orow[oj / per] >> sshift) & mask;
        drow[j / per] = BYTE((drow[j / per] & ~(mask << dshift)) | (v << dshift));
        break;
      }
      case 8: {
        // Coverage times opacity, rounded: full coverage at 50 percent opacity gives 127. Zero
        // leaves the pixel alone, and dissolve then uses up no random number.
        int64_t a = int64_t(std::rint(float(double(c) * opacityF)));
        if (a) drow[j] = BYTE(GreyModeBlend(drow[j], orow[oj], a, mode, k8));
        break;
      }
      case 16: {
        int64_t a = int64_t(std::rint(float(double(c) * opacityF)));
        WORD* d = reinterpret_cast<WORD*>(drow) + j;
        if (a) *d = WORD(GreyModeBlend(*d, reinterpret_cast<const WORD*>(orow)[oj], a, mode, k16));
        break;
      }
      case 24: {
        int64_t sc = c * opacityM;
        // Below 255 the strength would divide to 0, so the pixel is left as it is and dissolve
        // makes no draw for it.
        if (sc < 255) break;
        int64_t a = sc / 255;
        Load(drow + j * 3, b, 3);
        Load(orow + oj * 3, s, 3);
        if (mode == BlendNormal)
          NormalBlend(b, s, 3, a, alphaMode, k8);
        else
          ColourModeBlend(b, s, 3, a, mode, weight, k8);
        Store(drow + j * 3, b, 3);
        break;
      }
      case 32: {
        BYTE* d = drow + j * 4;
        Load(d, b, 4);
        Load(orow + oj * 4, s, 4);
        // Shortcut for full strength without masks. An opaque destination stays opaque, so its
        // colour is a plain mix by the overlay's alpha and b[3] is stored back unchanged.
        if (alphaMode == Composite && mode == BlendNormal && !hasD && !hasO && opacityM == 255) {
          if (b[3] == 255) {
            float sa = float(s[3]) / 255.0f;
            for (int k = 0; k < 3; ++k)
              b[k] = int64_t(std::min(255.0f, float(s[k]) * sa + float(b[k]) * (1.0f - sa)));
          } else {
            NormalBlend(b, s, 4, 255, Composite, k8);
          }
        } else {
          int64_t a = (c * opacityM) / 255;
          // Leaves the switch before Store, so a pixel of zero strength is not rewritten.
          if (!a) break;
          if (mode == BlendNormal)
            NormalBlend(b, s, 4, a, alphaMode, k8);
          else
            CompositeModeBlend(b, s, a, mode, alphaMode, nullptr, k8);
        }
        Store(d, b, 4);
        break;
      }
      case 64: {
        // Dividing by 65535 rather than shifting keeps full coverage at full opacity at exactly
        // 65535, which the blend functions treat as full strength.
        int64_t a = (c * opacityM) / 65535;
        if (!a) break;
        WORD* d = reinterpret_cast<WORD*>(drow) + j * 4;
        Load(d, b, 4);
        Load(reinterpret_cast<const WORD*>(orow) + oj * 4, s, 4);
        if (mode == BlendNormal)
          NormalBlend(b, s, 4, a, alphaMode, k16);
        else
          CompositeModeBlend(b, s, a, mode, alphaMode, nullptr, k16);
        Store(d, b, 4);
        break;
      }
    }
  }
}

using BlendRowFn = void (*)(const BlendRowJob&);
// Covers mode values 0 to 28, the last being the highest value GetBlendModeName knows. A new mode
// beyond it would still run, through the Mode -1 instance.
constexpr int kBlendModeCount = 29;

template <int Bits, size_t... M>
constexpr std::array<BlendRowFn, sizeof...(M)> MakeBlendRows(std::index_sequence<M...>) {
  // Entry i is the instance for mode i, so the table can be indexed by the mode value directly.
  return {&BlendRow<Bits, int(M)>...};
}
const std::array<BlendRowFn, kBlendModeCount> kBlendRows24 =
    MakeBlendRows<24>(std::make_index_sequence<kBlendModeCount>{});
const std::array<BlendRowFn, kBlendModeCount> kBlendRows32 =
    MakeBlendRows<32>(std::make_index_sequence<kBlendModeCount>{});
const std::array<BlendRowFn, kBlendModeCount> kBlendRows64 =
    MakeBlendRows<64>(std::make_index_sequence<kBlendModeCount>{});

// Atomic because it may be changed while a blend runs; BlendWithMasks reads it once per call, so
// one blend does not switch loops halfway.
std::atomic<bool> g_blendRowsSpecialised{true};

// Returns the row loop for a depth, or null for an unsupported one. The mode range is checked
// before indexing; an unknown mode, or specialisation turned off, gets the instance that reads
// job.mode.
BlendRowFn SelectBlendRow(int bits, int mode, bool specialised) {
  const bool known = mode >= 0 && mode < kBlendModeCount && specialised;
  switch (bits) {
    case 1: return &BlendRow<1, -1>;
    case 4: return &BlendRow<4, -1>;
    case 8: return &BlendRow<8, -1>;
    case 16: return &BlendRow<16, -1>;
    case 24: return known ? kBlendRows24[size_t(mode)] : &BlendRow<24, -1>;
    case 32: return known ? kBlendRows32[size_t(mode)] : &BlendRow<32, -1>;
    case 64: return known ? kBlendRows64[size_t(mode)] : &BlendRow<64, -1>;
    default: return nullptr;
  }
}


// Dissolve over a row of 24-bit pixels or 64-bit ones (colour only): a pixel takes the overlay
// where its draw of the thread's random sequence falls under the threshold. The draws are made in
// blocks, in the order the per-pixel loop makes them, so the pattern is the same.
template <int Bytes>
void BlendDissolveRow(BYTE* d, const BYTE* s, int n, int threshold) {
  constexpr int kBlock = 512;
  int values[kBlock];
  // Per byte (24-bit) or per pixel (64-bit): the bits kept of the destination. The selection is
  // made without branches, which the random draws would mispredict.
  BYTE keepBytes[Bytes == 3 ? 3 * kBlock : 1];
  uint64_t keepPixels[Bytes == 8 ? kBlock : 1];
  for (int first = 0; first < n; first += kBlock) {
    // The last block asks for just the pixels left, so the row uses exactly one draw per pixel.
    const int count = std::min(kBlock, n - first);
    crt_rand_fill(values, count);
    if (threshold < 0) continue;  // nothing is taken; the draws are made all the same
    const uint16_t limit = uint16_t(threshold);
    BYTE* p = d + size_t(first) * Bytes;
    const BYTE* q = s + size_t(first) * Bytes;
    if constexpr (Bytes == 8) {
      // The alpha word is the top 16 bits of the little-endian pixel.
      for (int x = 0; x < count; ++x) {
        // A chosen pixel gives all ones and others zero. Masking off the top 16 bits before
        // inverting means the destination's alpha is kept whichever way the draw falls.
        const uint64_t take = uint64_t(0) - uint64_t(uint16_t(uint16_t(values[x]) % 100) <= limit);
        keepPixels[x] = ~(take & 0x0000FFFFFFFFFFFFull);
      }
      for (int x = 0; x < count; ++x) {
        uint64_t dv, sv;
        // Copying through memcpy reads eight bytes without any demand on alignment or type.
        std::memcpy(&dv, p + 8 * x, 8);
        std::memcpy(&sv, q + 8 * x, 8);
        dv = (dv & keepPixels[x]) | (sv & ~keepPixels[x]);
        std::memcpy(p + 8 * x, &dv, 8);
      }
    } else {
      for (int x = 0; x < count; ++x) {
        // A taken pixel gives 1 - 1 = 0, keeping no bits; any other gives 0 - 1, which becomes
        // 0xFF and keeps them all.
        const BYTE keep = BYTE(uint16_t(uint16_t(values[x]) % 100) <= limit) - 1;
        keepBytes[3 * x] = keepBytes[3 * x + 1] = keepBytes[3 * x + 2] = keep;
      }
      for (int i = 0; i < 3 * count; ++i) p[i] = BYTE((p[i] & keepBytes[i]) | (q[i] & ~keepBytes[i]));
    }
  }
}

}  // namespace

// Affects blends started afterwards. Turning it off also rules out the whole-row routines, leaving
// the plain per-pixel loop for comparison.
void SetBlendRowsSpecialised(bool specialised) { g_blendRowsSpecialised = specialised; }

// The result is a static string the caller must not free, or null for unknown values, including 25
// and 26. The table is indexed by mode value, so its order must follow the enumeration.
const char* GetBlendModeName(int32_t mode) {
  static const char* const kNames[] = {"Normal",     "Screen",     "Multiply",     "Dodge",        "Burn",
                                       "Overlay",    "Difference", "Darken",       "Lighten",      "HardLight",
                                       "SoftLight",  "Hue",        "Saturation",   "Color",        "Luminosity",
                                       "Dissolve",   "Exclusion",  "VividLight",   "PinLight",     "LinearLight",
                                       "HardMix",    "Subtract",   "Divide",       "DarkerColor",  "LighterColor"};
  if (mode >= 0 && mode <= 24) return kNames[mode];
  if (mode == 27) return "ScreenOverlay";
  if (mode == 28) return "DiffNoMask";
  return nullptr;
}

// Input is on the 0 to 255 scale; saturation and lightness come back as 0 to 1, hue as 0 to 1 or
// -1 for grey.
void RGBToHSL8(int r, int g, int b, float* h, float* s, float* l) { RGBToHSL(r, g, b, 255.0f, h, s, l, false); }
void RGBToHSL16(int r, int g, int b, float* h, float* s, float* l) { RGBToHSL(r, g, b, 65535.0f, h, s, l, true); }

// Expects saturation and lightness within 0 to 1; the casts do not clamp, so values outside can
// wrap.
void HSLToRGB8(float h, float s, float l, BYTE* r, BYTE* g, BYTE* b) {
  float out[3];
  HSLToRGB(h, s, l, 255.0f, out);
  *r = BYTE(out[0]);
  *g = BYTE(out[1]);
  *b = BYTE(out[2]);
}

void HSLToRGB16(float h, float s, float l, WORD* r, WORD* g, WORD* b) {
  float out[3];
  HSLToRGB(h, s, l, 65535.0f, out);
  *r = WORD(out[0]);
  *g = WORD(out[1]);
  *b = WORD(out[2]);
}

// Strength runs from 0 to 255. Normal needs no branch of its own, as its channel result is simply
// the overlay value. Dissolve uses one draw even at strength 0.
void BlendPixel24(BYTE* destination, const BYTE* overlay, int strength, int32_t mode) {
  int64_t b[3], s[3];
  Load(destination, b, 3);
  Load(overlay, s, 3);
  ColourModeBlend(b, s, 3, strength, mode, nullptr, k8);
  Store(destination, b, 3);
}

// Strength runs from 0 to 65535. Normal is split off because its handling of the fourth word
// depends on alphaMode in more ways than the other modes' does.
void BlendPixel64(WORD* destination, const WORD* overlay, int strength, int32_t mode, int32_t alphaMode) {
  int64_t b[4], s[4];
  Load(destination, b, 4);
  Load(overlay, s, 4);
  if (mode == BlendNormal)
    NormalBlend(b, s, 4, strength, alphaMode, k16);
  else
    CompositeModeBlend(b, s, strength, mode, alphaMode, nullptr, k16);
  Store(destination, b, 4);
}

// Blends in place and returns false for unusable input or when the progress callback cancels. No
// conversion is done: depths must match and each mask must have its image's size. Progress is
// reported by the general loop alone, so the two copying paths finish without calling back.
bool BlendWithMasks(const CDIBHandle& dst, const CDIBHandle& dstMask, const CDIBHandle& ovl, const CDIBHandle& ovlMask,
                    const BlendSettings* settings, DIBProgressCallback progress, void* data) {
  if (dst.IsNull() || ovl.IsNull() || !settings) return false;
  const int bits = dst->GetBitCount();
  if (bits != ovl->GetBitCount()) return false;
  const bool wide = IsWideImage(dst.Get());
  for (const CDIBHandle* m : {&dstMask, &ovlMask}) {
    if (m->IsNull()) continue;
    int mb = (*m)->GetBitCount();
    if (mb != 8 && mb != 16) return false;
    // Mask and image must share the same scale, since the loops read mask rows as bytes or words
    // according to the image's depth.
    if ((mb == 16) != wide) return false;
  }
  if (!dstMask.IsNull() && !ovlMask.IsNull() && dstMask->GetBitCount() != ovlMask->GetBitCount()) return false;
  if (!dstMask.IsNull() && (dstMask->GetWidth() != dst->GetWidth() || dstMask->GetHeight() != dst->GetHeight()))
    return false;
  if (!ovlMask.IsNull() && (ovlMask->GetWidth() != ovl->GetWidth() || ovlMask->GetHeight() != ovl->GetHeight()))
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) return false;

  const Depth& depth = (bits == 16 || bits == 64) ? k16 : k8;
  const int64_t M = depth.M;
  // Rounds down: 50 percent becomes 127 at 8 bits and 32767 at 16 bits. 100 percent gives exactly
  // M.
  const int64_t opacityM = int64_t(std::floor(double(settings->opacity) * double(M) / 100.0));
  const double opacityF = double(opacityM) / double(M);
  const int mode = settings->blendMode;
  const int alphaMode = settings->alphaMode;
  if (mode == BlendDissolve) crt_srand(1);

  const int H = dst->GetHeight(), W = dst->GetWidth();
  const int w = ovl->GetWidth(), h = ovl->GetHeight();
  int left = std::max(0, settings->x), right = std::min(W, settings->x + w);
  // Rows are numbered from the bottom while settings->y counts from the top. With H = 100, y = 10
  // and h = 20 the overlay covers rows 70 to 89.
  int top = std::max(0, H - settings->y - h), bottom = std::min(H, H - settings->y);
  if (settings->clip) {
    left = std::max(left, int(settings->clip->left));
    right = std::min(right, int(settings->clip->right));
    // The clip is flipped the same way, so its bottom edge gives the first row: with H = 100, a
    // clip from 15 to 25 leaves rows 75 to 84.
    top = std::max(top, H - int(settings->clip->bottom));
    bottom = std::min(bottom, H - int(settings->clip->top));
  }
  // An overlay entirely outside the image or the clip counts as success with nothing to do.
  if (left >= right || top >= bottom) return true;
  const int rowShift = H - settings->y - h;  // destination row i reads overlay row i - rowShift
  const int colShift = settings->x;
  const bool hasD = !dstMask.IsNull(), hasO = !ovlMask.IsNull();
  const int bpp = bits / 8;

  // D: plain copy of whole pixel runs.
  if (!hasD && !hasO && settings->opacity == 100 && mode == BlendNormal && alphaMode != Composite && bits >= 8) {
#pragma omp parallel for schedule(static)
    for (int i = top; i < bottom; ++i)
      std::memcpy(dst->GetScanLine(i) + size_t(left) * bpp, ovl->GetScanLine(i - rowShift) + size_t(left - colShift) * bpp,
                  size_t(right - left) * bpp);
    return true;
  }

  // E: masked copy.
  if (settings->opacity == 100 && mode == BlendNormal && !hasD && hasO && bits >= 8) {
#pragma omp parallel for schedule(static)
    // Opacity is full here, so the overlay's mask value alone is the strength, and a masked-out
    // pixel can be skipped.
    for (int i = top; i < bottom; ++i) {
      BYTE* drow = dst->GetScanLine(i);
      const BYTE* orow = ovl->GetScanLine(i - rowShift);
      const BYTE* mrow = ovlMask->GetScanLine(i - rowShift);
      for (int j = left; j < right; ++j) {
        int oj = j - colShift;
        int64_t b[4], s[4];
        if (bits == 24 || bits == 32) {
          int m = mrow[oj];
          if (!m) continue;
          int n = bits / 8;
          Load(drow + j * n, b, n);
          Load(orow + oj * n, s, n);
          NormalBlend(b, s, n, m, alphaMode, k8);
          Store(drow + j * n, b, n);
        } else if (bits == 8) {
          int m = mrow[oj];
          if (!m) continue;
          int B = drow[j], S = orow[oj];
          // Dividing by 255 makes both ends exact: m = 255 gives S, and B = 0, S = 200, m = 128
          // gives 100.
          drow[j] = BYTE(B + int(std::rint(float(S - B) * float(m) / 255.0f)));
        } else if (bits == 16) {
          int64_t m = reinterpret_cast<const WORD*>(mrow)[oj];
          if (!m) continue;
          WORD* d = reinterpret_cast<WORD*>(drow) + j;
          *d = WORD(Mix(*d, reinterpret_cast<const WORD*>(orow)[oj], m, k16));
        } else {
          int64_t m = reinterpret_cast<const WORD*>(mrow)[oj];
          WORD* d = reinterpret_cast<WORD*>(drow) + j * 4;
          const WORD* so = reinterpret_cast<const WORD*>(orow) + oj * 4;
          if (alphaMode != ColorOnly) {
            Load(d, b, 4);
            Load(so, s, 4);
            NormalBlend(b, s, 4, m, alphaMode, k16);
            Store(d, b, 4);
          } else if (m == 65535) {
            std::memcpy(d, so, 8);
          } else {
            for (int k = 0; k < 3; ++k) d[k] = WORD(Mix(d[k], so[k], m, k16));
          }
        }
      }
    }
    return true;
  }

  // F: the general loop, one row at a time through a loop made for the format and the mode.
  std::atomic<bool> ok{true};
  const int rowCount = bottom - top;
  // Holds what stays the same over the run; the four row pointers are filled in per row inside the
  // loop.
  BlendRowJob job{};
  job.left = left;
  job.right = right;
  job.colShift = colShift;
  job.opacityM = opacityM;
  job.opacityF = opacityF;
  job.mode = mode;
  job.alphaMode = alphaMode;
  job.hasD = hasD;
  job.hasO = hasO;
  job.weight = settings->overlayWeight;
  const bool specialised = g_blendRowsSpecialised.load(std::memory_order_relaxed);
  // Whole-row routines may read and write many pixels at a time, which would change results if the
  // overlay's rows were being overwritten meanwhile.
  const bool wholeRows = specialised && !PixelsOverlap(dst.Get(), ovl.Get());
  // 24-bit without masks: modes that need nothing but the two channel values run over whole rows of bytes.
  BlendChannelRowFn channelRow = nullptr, pixelRow = nullptr;
  // A lookup that yields null simply falls through to rowFn in the loop below. The channel row is
  // tried before the pixel row, and neither takes masks.
  if (bits == 24 && !hasD && !hasO && wholeRows) {
    channelRow = GetBlendChannelRow(mode, PixelKernelsUseAvx2());
    pixelRow = GetBlendPixelRow(mode, PixelKernelsUseAvx2());
  } else if (bits == 64 && !hasD && !hasO && alphaMode == ColorOnly && wholeRows) {
    pixelRow = GetBlendWordRow(mode, PixelKernelsUseAvx2());
  }
  // Dissolve without masks: every pixel of the run draws once, in order.
  void (*dissolveRow)(BYTE*, const BYTE*, int, int) = nullptr;
  // Without masks the strength is the same for all pixels, so one threshold serves the whole run.
  if (mode == BlendDissolve && !hasD && !hasO && wholeRows) {
    if (bits == 24) dissolveRow = &BlendDissolveRow<3>;
    if (bits == 64 && alphaMode == ColorOnly) dissolveRow = &BlendDissolveRow<8>;
  }
  // Same test as in ColourModeBlend with the opacity as strength: 50 percent gives 12700 / 255 - 1
  // = 48, so draws 0 to 48 take the overlay. Very low opacities give -1, which takes none.
  const int dissolveThreshold = int((opacityM * 100) / M - 1);
  BlendRowFn rowFn = SelectBlendRow(bits, mode, specialised);
  if (!rowFn) return false;
  // Modes with a division per channel look their result up in a table of every pair, made once
  // per blend by the same row.
  std::vector<BYTE> channelTable;
  if (channelRow && opacityM > 0 && (mode == BlendVividLight || mode == BlendDivide)) {
    channelTable.resize(65536);
    std::vector<BYTE> overlayValues(65536);
    // Lays out each pair with the destination in the high byte and the overlay in the low one,
    // then lets the channel row turn the destinations into results. Entry 64 * 256 + 191 = 16575
    // thus holds the blend of 64 with 191, opacity included.
    for (size_t v = 0; v < 65536; ++v) {
      channelTable[v] = BYTE(v >> 8);
      overlayValues[v] = BYTE(v);
    }
    channelRow(channelTable.data(), overlayValues.data(), 65536, int(opacityM));
  }
  const BYTE* const table = channelTable.empty() ? nullptr : channelTable.data();
#pragma omp parallel for schedule(static) firstprivate(job)
  // Each thread gets its own copy of job, because the row pointers written into it differ from row
  // to row.
  for (int i = top; i < bottom; ++i) {
    // An OpenMP loop cannot be left early, so after a cancel the remaining rows are passed over
    // one by one.
    if (!ok.load(std::memory_order_relaxed)) continue;
    BYTE* drow = dst->GetScanLine(i);
    const BYTE* orow = ovl->GetScanLine(i - rowShift);
    if (dissolveRow) {
      // At zero opacity the per-pixel loop skips pixels before drawing, so no draws are made here
      // either.
      if (opacityM > 0)
        dissolveRow(drow + size_t(left) * bpp, orow + size_t(left - colShift) * bpp, right - left, dissolveThreshold);
    } else if (table) {
      BYTE* d = drow + size_t(left) * 3;
      const BYTE* o = orow + size_t(left - colShift) * 3;
      const int n = (right - left) * 3;
      // The index must match the table's layout, destination high and overlay low. The same table
      // serves blue, green and red, as these modes treat channels alike.
      for (int k = 0; k < n; ++k) d[k] = table[size_t(d[k]) << 8 | o[k]];
    } else if (channelRow) {
      if (opacityM > 0)
        channelRow(drow + size_t(left) * 3, orow + size_t(left - colShift) * 3, (right - left) * 3, int(opacityM));
    } else if (pixelRow) {
      if (opacityM > 0)
        pixelRow(drow + size_t(left) * bpp, orow + size_t(left - colShift) * bpp, right - left, int(opacityM));
    } else {
      // Destination and its mask share row i; the overlay and its mask are both read at i -
      // rowShift.
      job.drow = drow;
      job.orow = orow;
      job.dm = hasD ? dstMask->GetScanLine(i) : nullptr;
      job.om = hasO ? ovlMask->GetScanLine(i - rowShift) : nullptr;
      rowFn(job);
    }
    // Only thread 0 calls back, on rows divisible by 10 and just when `data` is not null, so calls
    // do not overlap. A return of 0 stops the blend, but rows already blended stay changed.
    if (i % 10 == 0 && progress && data && omp_get_thread_num() == 0 && progress(data, i, rowCount) == 0) ok = false;
  }
  return ok;
}

// Blends into a copy, so `base` is left as it was. The overlay is converted to the base's format
// first. Any failure, or a cancel during the blend, gives an empty handle instead of a partly
// blended copy.
CDIBHandle BlendDIBsWithMask(const CDIBHandle& base, const CDIBHandle& baseMask, const CDIBHandle& overlay,
                             const CDIBHandle& overlayMask, const BlendSettings* settings, DIBProgressCallback progress,
                             void* data) {
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  CDIBHandle copy;
  if (factory && !base.IsNull()) factory->CopyDIB(copy, base);
  if (copy.IsNull() || overlay.IsNull()) return CDIBHandle();
  CDIBHandle ovl = overlay;
  if (ovl->GetFormat() != copy->GetFormat()) {
    ovl = ConvertDIBFormat(overlay, copy->GetFormat());
    if (ovl.IsNull()) return CDIBHandle();
  }
  CDIBHandle om = overlayMask, bm = baseMask;
  // BlendWithMasks refuses an 8-bit mask on a wide image, so masks are raised to 16-bit grey here.
  // The reverse is not done: a 16-bit mask on an 8-bit-channel image makes the blend fail.
  if (ovl->IsHighBitDepth() && !om.IsNull() && om->GetBitCount() != 16) {
    om = ConvertDIBFormat(overlayMask, DIB_FORMAT_GREY16, progress, data);
    if (om.IsNull()) return CDIBHandle();
  }
  if (copy->IsHighBitDepth() && !bm.IsNull() && bm->GetBitCount() != 16) {
    bm = ConvertDIBFormat(baseMask, DIB_FORMAT_GREY16, progress, data);
    if (bm.IsNull()) return CDIBHandle();
  }
  if (!BlendWithMasks(copy, bm, ovl, om, settings, progress, data)) return CDIBHandle();
  return copy;
}

// Writes straight into `destination`, converting the overlay if its format differs. Masks are
// passed on as given, so they must already have the depth that suits the destination.
bool BlendDIBIntoWithMask(const CDIBHandle& destination, const CDIBHandle& destinationMask, const CDIBHandle& overlay,
                          const CDIBHandle& overlayMask, const BlendSettings* settings, DIBProgressCallback progress,
                          void* data) {
  if (destination.IsNull() || overlay.IsNull()) return false;
  CDIBHandle ovl = overlay;
  if (ovl->GetFormat() != destination->GetFormat()) {
    ovl = ConvertDIBFormat(overlay, destination->GetFormat(), progress, data);
    if (ovl.IsNull()) return false;
  }
  // Progress is passed to the conversion but not to the blend, so once blending starts it cannot
  // be cancelled and leave the destination half done.
  return BlendWithMasks(destination, destinationMask, ovl, overlayMask, settings, nullptr, nullptr);
}
