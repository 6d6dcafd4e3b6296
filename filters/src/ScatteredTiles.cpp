/*
 * Cuts a 24-bit picture into tiles and redraws each one shifted by a pseudo-random distance over a
 * plain background. Run converts the settings to pixels using the image diagonal, seeds the
 * generator, fills the output, then places tiles row by row. Later tiles overwrite earlier ones
 * where they overlap, so both the drawing order and the sequence of random draws shape the result.
 */
#include "ScatteredTiles.h"

#include <algorithm>
#include <cmath>

#include "FilterSupport.h"

bool CScatteredTilesParams::IsEqual(const CFilterParams& other) const {
  const auto* o = dynamic_cast<const CScatteredTilesParams*>(&other);
  return o && TileWidth == o->TileWidth && TileHeight == o->TileHeight && SquareTiles == o->SquareTiles &&
         Scatter == o->Scatter && BackgroundColor == o->BackgroundColor && Seed == o->Seed;
}

CDIBHandle& CScatteredTiles::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CScatteredTilesParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  if (source->GetBitCount() != 24) return out;
  CDIBHandle output = filters::NewDIBLike(source);
  if (output.IsNull()) return out;
  const int tileWidth = std::clamp(p->TileWidth, 1, 1000), tileHeight = std::clamp(p->TileHeight, 1, 1000);
  const int scatter = std::clamp(p->Scatter, 1, 1000), seed = std::clamp(p->Seed, 1, 999);
  const int W = source->GetWidth(), H = source->GetHeight();
  const double diag = std::sqrt(double(int64_t(H) * H + int64_t(W) * W));
  const int maxOffset = std::max(1, int(scatter * 0.0003 * diag));
  const double tenth = diag * 0.1;
  // Tile sizes are thousandths of a tenth of the diagonal: at 800 by 600 the tenth is 100, so
  // TileWidth 500 gives 50 pixels. The minimum of 1 keeps the tile loops advancing on small
  // images.
  const int tw = std::max(1, int(tileWidth * 0.001 * tenth));
  const int th = p->SquareTiles ? tw : std::max(1, int(tileHeight * 0.001 * tenth));
  const BYTE bg[3] = {GetBValue(p->BackgroundColor), GetGValue(p->BackgroundColor), GetRValue(p->BackgroundColor)};
  crt_srand(unsigned(seed));
  for (int y = 0; y < H; ++y) {
    BYTE* d = output->GetScanLine(y);
    for (int x = 0; x < W; ++x) d[x * 3] = bg[0], d[x * 3 + 1] = bg[1], d[x * 3 + 2] = bg[2];
  }
  // Rows are counted from the first stored row, as the tiles are.
  for (int y0 = 0; y0 < H; y0 += th) {
    // Dividing a draw by step scales it to about 0..maxOffset, and half centres that on zero. With
    // maxOffset 100, step is 327 and half is 50, so draws from 0 to 32767 give offsets from -50 to
    // 50.
    const int step = 32767 / maxOffset, half = maxOffset / 2;
    for (int x0 = 0; x0 < W; x0 += tw) {
      // One draw serves both axes, so a tile slides along a diagonal. Drawing exactly once per
      // tile, even for tiles that end up outside, keeps the layout repeatable for a given seed.
      const int off = crt_rand() / step - half;
      for (int ty = 0; ty < th; ++ty) {
        const int sy = y0 + ty;
        if (sy >= H) break;
        const int dy = sy + off;
        // Target rows grow with ty, so passing the last row ends the tile, while a negative row is
        // only skipped because later ones may still land inside. The columns below follow the same
        // rule.
        if (dy >= H) break;
        if (dy < 0) continue;
        const BYTE* s = source->GetScanLine(sy);
        BYTE* d = output->GetScanLine(dy);
        for (int tx = 0; tx < tw; ++tx) {
          const int sx = x0 + tx;
          if (sx >= W) break;
          const int dx = sx + off;
          if (dx >= W) break;
          if (dx < 0) continue;
          // The outermost pixel ring of a tile is painted in the background colour, which keeps
          // overlapping tiles distinguishable. A tile one or two pixels wide or high has no
          // interior and is all background.
          const bool inside = ty >= 1 && ty <= th - 2 && tx >= 1 && tx <= tw - 2;
          const BYTE* c = inside ? s + sx * 3 : bg;
          d[dx * 3] = c[0], d[dx * 3 + 1] = c[1], d[dx * 3 + 2] = c[2];
        }
      }
    }
    if (p->Progress && p->Progress(p->ProgressData, y0, H) == 0) return out;
  }
  out = output;
  return out;
}
