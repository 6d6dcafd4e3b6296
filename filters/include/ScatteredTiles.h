// CScatteredTiles (filter type 34, name 8186): cuts a 24-bit BGR picture into tiles, each drawn
// with a one-pixel frame of the background colour and moved along the diagonal by a random
// offset; later tiles cover earlier ones. The generator (values 0 .. 32767) is seeded from the
// seed, so the same seed and image give the same picture. Progress: (data, tile row, height).
#pragma once

#include "ImageFilter.h"

class CScatteredTilesParams : public CFilterParams {
 public:
  ORVANE_FILTER_PARAMS_COMMON(CScatteredTilesParams)
  int32_t TileWidth = 100;   // 1 .. 1000 thousandths of a tenth of the image diagonal
  int32_t TileHeight = 100;  // the same unit
  int32_t SquareTiles = 1;   // tiles as high as they are wide
  int32_t Scatter = 100;     // 1 .. 1000, units of 0.0003 of the diagonal
  COLORREF BackgroundColor = 0;
  int32_t Seed = 1;          // 1 .. 999
};

class CScatteredTiles : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 34; }
  int32_t GetNameStringID() override { return 8186; }
};
