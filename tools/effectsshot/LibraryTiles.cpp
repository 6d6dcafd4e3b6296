/*
 * Turns two photos into the library's transition and filter pictures and writes each one at four
 * scales. Both photos are cut to the tile's shape and uploaded as the two sides of the shot
 * context; then each transition and each filter is drawn offscreen, read back into memory and
 * scaled into the folders. The context's size and sides have to be set before the first drawing,
 * because the shot helpers take them from there. Unreadable photos end the run at once, while a
 * picture that cannot be drawn or written is reported and counted and the others are still made.
 */
#include "LibraryTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "D2DEffectAddSolidColor.h"

namespace {

// The library picture at 100 % (the library item's picture area) and the scales.
constexpr int kTileW = 120, kTileH = 90;
const int kScales[] = {100, 125, 150, 200};

// Four bytes per pixel in the order blue, green, red, alpha, with no padding between rows, so
// pixel (x, y) starts at (y * w + x) * 4.
struct Picture {
  std::vector<uint8_t> bgra;  // top row first
  int w = 0, h = 0;
};

// Area-weighted scaling of the rectangle (x, y, cw, ch) of a picture to w x h.
Picture Resample(const Picture& src, double x, double y, double cw, double ch, int w, int h) {
  // Horizontal pass into floats, then vertical.
  std::vector<float> rows(static_cast<size_t>(src.h) * w * 4, 0.0f);
  // Source pixels per output pixel. Dividing each weighted sum by it turns the sum into an
  // average.
  const double sx = cw / w;
  for (int r = 0; r < src.h; ++r)
    for (int i = 0; i < w; ++i) {
      // Output pixel i covers the source span x0 to x1. Going from 240 to 150 pixels, sx is 1.6
      // and pixel 1 covers 1.6 to 3.2: source pixel 1 weighs 0.4, pixel 2 weighs 1 and pixel 3
      // weighs 0.2, which add up to 1.6.
      const double x0 = x + i * sx, x1 = x0 + sx;
      float acc[4] = {0, 0, 0, 0};
      for (int j = static_cast<int>(std::floor(x0)); j < static_cast<int>(std::ceil(x1)); ++j) {
        const double weight = std::min(x1, j + 1.0) - std::max(x0, static_cast<double>(j));
        // The clamp repeats the edge pixel when rounding in the floating-point span pushes j just
        // past the picture.
        const uint8_t* p = &src.bgra[(static_cast<size_t>(r) * src.w + std::clamp(j, 0, src.w - 1)) * 4];
        for (int k = 0; k < 4; ++k) acc[k] += static_cast<float>(weight) * p[k];
      }
      // The values stay floats here, so rounding to bytes happens once, after the vertical pass.
      // All source rows are kept, which lets that pass index them with source coordinates even for
      // a cut-out.
      for (int k = 0; k < 4; ++k) rows[(static_cast<size_t>(r) * w + i) * 4 + k] = acc[k] / static_cast<float>(sx);
    }
  Picture out;
  out.w = w;
  out.h = h;
  out.bgra.resize(static_cast<size_t>(w) * h * 4);
  const double sy = ch / h;
  for (int i = 0; i < h; ++i) {
    const double y0 = y + i * sy, y1 = y0 + sy;
    for (int c = 0; c < w; ++c) {
      float acc[4] = {0, 0, 0, 0};
      for (int j = static_cast<int>(std::floor(y0)); j < static_cast<int>(std::ceil(y1)); ++j) {
        const double weight = std::min(y1, j + 1.0) - std::max(y0, static_cast<double>(j));
        const float* p = &rows[(static_cast<size_t>(std::clamp(j, 0, src.h - 1)) * w + c) * 4];
        for (int k = 0; k < 4; ++k) acc[k] += static_cast<float>(weight) * p[k];
      }
      // Adding 0.5 before the cast rounds to the nearest value, and the clamp keeps the result
      // within a byte.
      for (int k = 0; k < 4; ++k)
        out.bgra[(static_cast<size_t>(i) * w + c) * 4 + k] =
            static_cast<uint8_t>(std::clamp(acc[k] / sy + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

// The photo cut to the library picture's shape around its middle, at the 200 % size.
bool LoadPhoto(const std::string& path, Picture& out) {
  CImage image;
  const std::u16string wide(path.begin(), path.end());
  if (FAILED(image.Load(wide.c_str())) || image.GetWidth() <= 0 || image.GetHeight() <= 0) return false;
  Picture src;
  src.w = image.GetWidth();
  src.h = image.GetHeight();
  src.bgra.resize(static_cast<size_t>(src.w) * src.h * 4);
  // Pictures below 24 bits are refused, since the loop below reads three colour bytes from each
  // pixel.
  const int bytes = image.GetBPP() / 8;
  if (bytes < 3) return false;
  for (int y = 0; y < src.h; ++y) {
    // Each row's address is asked for separately, because a CImage may store its rows bottom-up
    // and pad them.
    const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
    for (int x = 0; x < src.w; ++x) {
      uint8_t* p = &src.bgra[(static_cast<size_t>(y) * src.w + x) * 4];
      p[0] = row[x * bytes];
      p[1] = row[x * bytes + 1];
      p[2] = row[x * bytes + 2];
      // The photo's own alpha is dropped. Fully opaque pixels are the same in straight and
      // premultiplied form, so they fit the premultiplied bitmaps made from them.
      p[3] = 255;
    }
  }
  // The longer side is cut and the rest centred. A 1920 x 1080 photo is wider than 4:3, so cw
  // becomes 1440 and 240 pixels go from each side.
  const double aspect = static_cast<double>(kTileW) / kTileH;
  double cw = src.w, ch = src.h;
  if (cw / ch > aspect)
    cw = ch * aspect;
  else
    ch = cw / aspect;
  out = Resample(src, (src.w - cw) / 2, (src.h - ch) / 2, cw, ch, kTileW * 2, kTileH * 2);
  return true;
}

// Saves the picture, scaled down, into every scale folder.
int SaveAtEveryScale(const Picture& base, const std::string& theme, const std::string& file) {
  int failures = 0;
  for (int scale : kScales) {
    // Integer division drops fractions: at 125 % the picture is 150 x 112, not 112.5 high.
    const int w = kTileW * scale / 100, h = kTileH * scale / 100;
    // At 200 % the sizes match and the base is saved as it is, without another pass through
    // Resample.
    const Picture scaled = w == base.w && h == base.h ? base : Resample(base, 0, 0, base.w, base.h, w, h);
    const std::string path = theme + "/Dark/" + std::to_string(scale) + "/" + file;
    if (!ShotSavePixels(scaled.bgra, static_cast<UINT32>(w), static_cast<UINT32>(h), path)) {
      std::fprintf(stderr, "orvane-effectsshot: %s: cannot write %s\n", file.c_str(), path.c_str());
      ++failures;
    }
  }
  return failures;
}

// The size comes from the context and not from the bitmap, so the bitmap must have been painted at
// c.w x c.h. A null bitmap, as left by a failed ShotPaint, gives false.
bool Read(ShotContext& c, ID2D1Bitmap1* drawn, Picture& out) {
  out.w = static_cast<int>(c.w);
  out.h = static_cast<int>(c.h);
  return ShotRead(c, drawn, out.bgra);
}

// The progress each transition's picture shows: far enough for its shape to be plain, and for
// Pixelate, whose blocks grow with the progress, early enough to keep the photo's detail.
float TileProgress(const std::string& name) {
  // The names are those listed in ShotTransitions; one that is not named here gets the 0.45 at the
  // end.
  if (name == "Pixelate") return 0.02f;
  if (name == "Fold") return 0.3f;
  if (name == "Insert" || name == "RoundZoom") return 0.55f;
  return 0.45f;
}

// The first photo through one filter's adjustment layer.
struct FilterTile {
  // Path below the scale folder, also used to name the picture in error messages.
  const char* file;
  std::shared_ptr<CAdjustmentLayerSettings> settings;
};

// Builds the list afresh on each call. An entry with null settings has no adjustment layer, and
// MakeLibraryTiles sends it through AddedColor instead.
std::vector<FilterTile> FilterTiles() {
  // Default settings where they change the picture; the kinds whose defaults leave it as it is
  // show a typical setting instead, so that every picture tells its filter apart.
  auto exposure = std::make_shared<CAdjustmentLayerExposureSettings>();
  exposure->m_nBrightness = 30;
  exposure->m_nContrast = 25;
  auto rgb = std::make_shared<CAdjustmentLayerRGBSettings>();
  rgb->m_nRed = 45;
  rgb->m_nGreen = 10;
  rgb->m_nBlue = -40;
  auto photo = std::make_shared<CAdjustmentLayerPhotoEffectSettings>();
  photo->m_nLookIndex = 13;  // Seventies: the default look changes a photo too little to be seen here
  // The ColorEQ picture uses the same settings class as the Vibrance one, but moves the hue
  // instead of the vibrance.
  auto equalizer = std::make_shared<CAdjustmentLayerVibranceSettings>();
  equalizer->m_nHue = 45;
  equalizer->m_nSaturation = 20;
  auto vibrance = std::make_shared<CAdjustmentLayerVibranceSettings>();
  vibrance->m_nVibrance = 80;
  vibrance->m_nSaturation = 25;
  auto whiteBalance = std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
  whiteBalance->m_fTemperatureOffset = 0.8f;
  whiteBalance->m_fTintOffset = 0.3f;
  return {
      {"Filters/ImageFilter_BlackWhite.png", std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>()},
      {"Filters/ImageFilter_Exposure.png", exposure},
      {"Filters/ImageFilter_RGB.png", rgb},
      {"Filters/ImageFilter_PhotoEffect.png", photo},
      {"Filters/ImageFilter_AddColor.png", nullptr},  // the colour-addition effect itself, below
      {"Filters/ImageFilter_Blur.png", std::make_shared<CAdjustmentLayerBlurSettings>()},
      {"Filters/ImageFilter_ColorEQ.png", equalizer},
      {"Filters/ImageFilter_TonalLift.png", std::make_shared<CAdjustmentLayerLCESettings>()},
      {"Filters/ImageFilter_Sharpen.png", std::make_shared<CAdjustmentLayerSharpenSettings>()},
      {"Filters/ImageFilter_Vibrance.png", vibrance},
      {"Filters/ImageFilter_Vignette.png", std::make_shared<CAdjustmentLayerVignetteSettings>()},
      {"Filters/ImageFilter_WhiteBalance.png", whiteBalance},
  };
}

// The first photo with a warm colour added by the colour-addition effect.
CComPtr<ID2D1Image> AddedColor(ShotContext& c) {
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(c.wrapper->GetFactory());
  CComPtr<ID2D1Effect> effect;
  // A custom effect has to be registered with the factory before the device context can create it
  // by its class id. A failure returns null, which the caller reports as a filter that did not
  // draw.
  if (!factory || FAILED(CD2DEffectAddSolidColor::Register(factory)) ||
      FAILED(c.dc->CreateEffect(CD2DEffectAddSolidColor::kClassId, &effect)))
    return nullptr;
  effect->SetInput(0, c.a);
  effect->SetValue(CD2DEffectAddSolidColor::kRedSlot, 0.9f);
  effect->SetValue(CD2DEffectAddSolidColor::kGreenSlot, 0.2f);
  effect->SetValue(CD2DEffectAddSolidColor::kBlueSlot, 0.6f);
  effect->SetValue(CD2DEffectAddSolidColor::kAlphaSlot, 0.3f);
  CComPtr<ID2D1Image> image;
  effect->GetOutput(&image);
  return image;
}

}  // namespace

// Returns the number of pictures that failed, counting each scale that could not be written;
// photos that cannot be read count as one.
int MakeLibraryTiles(ShotContext& c, const std::string& theme, const std::string& fromPhoto,
                     const std::string& toPhoto) {
  Picture from, to;
  if (!LoadPhoto(fromPhoto, from) || !LoadPhoto(toPhoto, to)) {
    std::fprintf(stderr, "orvane-effectsshot: Transitions/Trans_From.png, Trans_To.png: cannot read the photos %s and %s\n",
                 fromPhoto.c_str(), toPhoto.c_str());
    return 1;
  }
  // LoadPhoto brings both photos to 240 x 180, so the first one's size serves for both sides and
  // for each target painted below.
  c.w = static_cast<UINT32>(from.w);
  c.h = static_cast<UINT32>(from.h);
  c.a = c.Bitmap(c.w, c.h, from.bgra.data(), D2D1_BITMAP_OPTIONS_NONE);
  c.b = c.Bitmap(c.w, c.h, to.bgra.data(), D2D1_BITMAP_OPTIONS_NONE);
  int failures = SaveAtEveryScale(from, theme, "Transitions/Trans_From.png") +
                 SaveAtEveryScale(to, theme, "Transitions/Trans_To.png");
  for (const auto& [name, make] : ShotTransitions()) {
    const std::string file = std::string("Transitions/Trans_") + name + ".png";
    // Plain copies for the lambda below, since structured bindings cannot be captured before
    // C++20.
    const std::string n = name;
    const ShotMaker m = make;
    Picture frame;
    if (!Read(c, ShotPaint(c, c.w, c.h, [&] { ShotFrame(c, n, m, TileProgress(n)); }), frame)) {
      std::fprintf(stderr, "orvane-effectsshot: %s: the transition did not draw\n", file.c_str());
      ++failures;
      continue;
    }
    failures += SaveAtEveryScale(frame, theme, file);
  }
  for (const FilterTile& tile : FilterTiles()) {
    CComPtr<ID2D1Image> filtered;
    if (tile.settings) {
      AdjustmentImageInfo info;
      info.width = static_cast<int32_t>(c.w);
      info.height = static_cast<int32_t>(c.h);
      // The layer's effects form the only chain, fed with the first photo. If no last effect comes
      // back, filtered stays null and is handled as a failure below.
      auto chains = std::make_shared<CAdjustmentLayerEffectChainList>();
      chains->push_back(tile.settings->GetAdjustmentEffect(c.wrapper.get(), info));
      if (CComPtr<ID2D1Effect> last = ConnectEffectChains(chains, c.a, nullptr)) last->GetOutput(&filtered);
    } else {
      filtered = AddedColor(c);
    }
    Picture picture;
    // The null test comes first, so ShotDraw is not called without an image.
    if (!filtered || !Read(c, ShotPaint(c, c.w, c.h, [&] { ShotDraw(c, filtered, c.Whole()); }), picture)) {
      std::fprintf(stderr, "orvane-effectsshot: %s: the filter did not draw\n", tile.file);
      ++failures;
      continue;
    }
    failures += SaveAtEveryScale(picture, theme, tile.file);
  }
  return failures;
}
