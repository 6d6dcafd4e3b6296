/*
 * Lays a picture on a larger canvas filled with a texture or plain colour and finishes it with a
 * drop shadow (style 1), a bevel (style 2) or, for other styles, just a soft edge. Run drives the
 * work: it drops stale caches, tiles the canvas, builds the edge mask, draws shadow or bevel, then
 * composites the picture through a mask. The order matters, because the shadow mask starts from
 * the cached edge mask and the bevel reads the average colour set by the tile step. Masks are
 * 8-bit grey images cached with the parameters they were made from.
 */
#include "Border.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlendModes.h"
#include "Colorize.h"
#include "Crop.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "EdgeDetect.h"
#include "Emboss.h"
#include "FilterSupport.h"
#include "GaussianBlur.h"
#include "Resample.h"

double Lerp(double a, double b, double t) { return (1.0 - t) * a + b * t; }

// A size of -1 by -1 fits no real picture, so a reset cache can't match, whatever the other keys
// hold.
void CBorderStageCache::Reset() {
  m_dib.Release();
  m_size = SIZE{-1, -1};
  m_path = u"garbage";
}

void CBorderStageCache::Store(const CDIBHandle& dib, const CBorderParams& p, SIZE image) {
  m_dib = dib;
  m_size = image;
  m_path = p.shapePath;
  m_edgeMode = p.edgeMode;
  StoreKeys(p);
}

void CDropShadowCache::Reset() {
  CBorderStageCache::Reset();
  m_softness = m_edgeWidth = -1;
}
// Angle, depth and opacity are left out because DrawShadow applies them after the mask is made.
// The shape path counts only in edge mode 1, the one mode that reads the shape.
bool CDropShadowCache::Matches(const CBorderParams& p, SIZE image) const {
  return SameImage(image) && m_softness == p.shadowSoftness && m_edgeWidth == p.edgeWidth &&
         m_edgeMode == p.edgeMode && (p.edgeMode != 1 || m_path == p.shapePath);
}
void CDropShadowCache::StoreKeys(const CBorderParams& p) {
  m_softness = p.shadowSoftness;
  m_edgeWidth = p.edgeWidth;
}

void CEdgeCache::Reset() {
  CBorderStageCache::Reset();
  m_edgeWidth = -1;
  m_style = 0;
}
// Style is a key here because style 2 stores a picture-sized, unblurred mask, while the other
// styles store one padded and blurred by the edge width.
bool CEdgeCache::Matches(const CBorderParams& p, SIZE image) const {
  return SameImage(image) && m_edgeWidth == p.edgeWidth && m_edgeMode == p.edgeMode && m_style == p.style &&
         (p.edgeMode != 1 || m_path == p.shapePath);
}
void CEdgeCache::StoreKeys(const CBorderParams& p) {
  m_edgeWidth = p.edgeWidth;
  m_style = p.style;
}

void CBevelBlurredEdgeCache::Reset() {
  CBorderStageCache::Reset();
  m_bevelSize = m_top = m_bottom = m_left = m_right = -1;
  m_style = 0;
}
// The border widths are keys because the blurred plane is as large as the canvas, with the picture
// mask at its offset within it.
bool CBevelBlurredEdgeCache::Matches(const CBorderParams& p, SIZE image) const {
  return SameImage(image) && m_bevelSize == p.bevelSize && m_edgeMode == p.edgeMode && m_top == p.top &&
         m_bottom == p.bottom && m_left == p.left && m_right == p.right && m_style == p.style &&
         (p.edgeMode != 1 || m_path == p.shapePath);
}
void CBevelBlurredEdgeCache::StoreKeys(const CBorderParams& p) {
  m_bevelSize = p.bevelSize;
  m_top = p.top;
  m_bottom = p.bottom;
  m_left = p.left;
  m_right = p.right;
  m_style = p.style;
}

namespace {

// The palette maps each index to the same grey level, so mask bytes can be read and written
// directly as levels. Null when the image can't be made.
CDIBHandle NewGrey(int w, int h, BYTE value) {
  RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  CDIBHandle d = filters::NewDIB(w, h, 8, 256, grey);
  if (!d.IsNull())
    for (int y = 0; y < h; ++y) std::memset(d->GetScanLine(y), value, size_t(w));
  return d;
}

// Copies an 8-bit image into another at (x, y) from the top-left, clipped (a Normal composite at
// full opacity without mask).
void PasteGrey(const CDIBHandle& dest, const CDIBHandle& src, int x, int y) {
  const int dw = dest->GetWidth(), dh = dest->GetHeight(), sw = src->GetWidth(), sh = src->GetHeight();
  const int x0 = std::max(0, x), x1 = std::min(dw, x + sw);
  if (x0 >= x1) return;
  for (int i = std::max(0, -y); i < sh && y + i < dh; ++i)
    std::memcpy(dest->GetScanLine(dh - 1 - (y + i)) + x0, src->GetScanLine(sh - 1 - i) + (x0 - x), size_t(x1 - x0));
}

bool CompositeOver(const CDIBHandle& dest, const CDIBHandle& overlay, const CDIBHandle& mask, int x, int y, int opacity) {
  BlendSettings s;
  s.alphaMode = 0;
  s.x = x;
  s.y = y;
  s.blendMode = 0;
  s.opacity = opacity;
  return BlendDIBIntoWithMask(dest, CDIBHandle(), overlay, mask, &s);
}

// A sub-filter through Apply over a slice of the border's progress.
CDIBHandle SubFilter(CImageFilter& filter, const CDIBHandle& source, CFilterParams& params, const CBorderParams& p,
                     double start, double end) {
  params.Progress = p.Progress;
  params.ProgressData = p.ProgressData;
  params.ProgressStart = start;
  params.ProgressEnd = end;
  CDIBHandle out;
  filter.Apply(out, source, &params);
  return out;
}

CDIBHandle Blur(const CDIBHandle& image, int radius, const CBorderParams& p, double start, double end) {
  CGaussianBlur blur;
  CGaussianBlurParams bp;
  bp.Radius = float(radius);
  bp.Mode = 1;
  return SubFilter(blur, image, bp, p, start, end);
}

// Adds pad black pixels on all four sides, giving the following blur room to fade outward. 100 by
// 80 with pad 5 becomes 110 by 90. On failure mask keeps its old image.
bool PadMask(CDIBHandle& mask, int pad) {
  CDIBHandle padded = NewGrey(mask->GetWidth() + 2 * pad, mask->GetHeight() + 2 * pad, 0);
  if (padded.IsNull()) return false;
  PasteGrey(padded, mask, pad, pad);
  mask = padded;
  return true;
}

CDIBHandle Copy(const CDIBHandle& image) {
  CDIBHandle out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory && !image.IsNull()) factory->CopyDIB(out, image);
  return out;
}

}  // namespace

CBorder::CBorder() {
  SupportedFormats = {DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32};
  AlphaMode = 2;
}

CBorder::~CBorder() = default;

void CBorder::SetKeepCaches(int32_t keep) {
  CImageFilter::SetKeepCaches(keep);
  if (!keep) {
    m_shadowCache.Reset();
    m_edgeCache.Reset();
    m_bevelBlurCache.Reset();
    m_innerMaskCache.Reset();
  }
}

// Gives the picture's top-left corner on the canvas. Widths scale with the mean of picture width
// and height, and negative ones count as 0: left 100 on 3000 by 2000 is 100 * 0.00033 * 2500, cut
// to 82. Run sizes the canvas with the same formula; the two must stay alike or the picture shifts
// within its border.
POINT CBorder::GetPhotoOffset(const CBorderParams& p) const {
  const double A = (Source->GetWidth() + Source->GetHeight()) * 0.5;
  return POINT{LONG(std::max(0, p.left) * 0.00033 * A), LONG(std::max(0, p.top) * 0.00033 * A)};
}
// Scales with the shorter side: 3 on a 3000 by 1990 picture is 23.88, cut to 23. The floor of 1
// keeps the padding and blur radius from being 0.
int CBorder::GetEdgeWidth(const CBorderParams& p) const {
  return std::max(1, int(p.edgeWidth * 0.004 * std::min(Source->GetWidth(), Source->GetHeight())));
}
int CBorder::GetShadowSoftness(const CBorderParams& p) const {
  return std::max(1, int(p.shadowSoftness * 0.002 * std::min(Source->GetWidth(), Source->GetHeight())));
}
int CBorder::GetBevelSize(const CBorderParams& p) const {
  return std::max(1, int(p.bevelSize * 0.001 * std::min(Source->GetWidth(), Source->GetHeight())));
}

// Picks what the border is painted with and sets m_averageColour, which DrawBevel uses for
// tinting. Without a usable texture it makes a small tile of the plain colour.
CDIBHandle CBorder::BuildTextureTile(const CBorderParams& p) {
  const int W = Source->GetWidth(), H = Source->GetHeight();
  if (p.textureMode == 1 && !p.texture.IsNull()) {
    CDIBHandle tile = p.texture;
    if (p.textureReferenceWidth > 0 && p.textureReferenceHeight > 0) {
      const double rx = double(W) / p.textureReferenceWidth, ry = double(H) / p.textureReferenceHeight;
      // Rescales a texture meant for another picture size, once the width differs by more than 5
      // percent. With a 1000 by 800 reference and a 2000 by 1600 source, a 200 by 200 tile becomes
      // 400 by 400. If resampling fails, the texture is used at its own size.
      if (std::fabs(1.0 - rx) > 0.05) {
        const int tw = int(tile->GetWidth() * rx), th = int(tile->GetHeight() * ry);
        if ((tw != tile->GetWidth() || th != tile->GetHeight()) && tw > 0 && th > 0) {
          CResample resample;
          CResampleParams rp;
          rp.Width = tw;
          rp.Height = th;
          CDIBHandle scaled;
          resample.Apply(scaled, tile, &rp);
          if (!scaled.IsNull()) tile = scaled;
        }
      }
    }
    m_averageColour = tile->GetBitCount() == 24 ? int32_t(GetMeanColour24(tile)) : 0;
    return tile;
  }
  CDIBHandle tile = filters::NewDIB(100, 100, 24);
  if (tile.IsNull() || !FillDIB(tile, DWORD(p.colour), 0xFFFF)) return CDIBHandle();
  m_averageColour = p.colour;
  return tile;
}

// Repeats the tile from the canvas's top-left corner. A tile without area counts as success and
// leaves the canvas as it was.
bool CBorder::TileTexture(const CDIBHandle& canvas, const CDIBHandle& tile) {
  const int tw = tile->GetWidth(), th = tile->GetHeight();
  if (tw < 1 || th < 1) return true;
  // Normal at full opacity without mask: the tile's colour replaces the canvas's (its alpha stays).
  CDIBHandle t = tile->GetFormat() == canvas->GetFormat() ? tile : ConvertDIBFormat(tile, canvas->GetFormat());
  if (t.IsNull()) return false;
  const int bytes = canvas->GetBitCount() / 8, colour = std::min(bytes, 3), cw = canvas->GetWidth();
  const int ch = canvas->GetHeight();
  for (int y = 0; y < ch; ++y) {
    const BYTE* src = t->GetScanLine(th - 1 - y % th);
    BYTE* dst = canvas->GetScanLine(ch - 1 - y);
    for (int x = 0; x < cw; ++x) std::memcpy(dst + size_t(x) * bytes, src + size_t(x % tw) * bytes, size_t(colour));
  }
  return true;
}

// In edge mode 1 the mask is the shape resized to the picture; otherwise style 2 gets solid white
// and other styles a white rectangle inside a black rim ew wide. Except in style 2 it is then
// padded and blurred by ew, so it measures W + 2 * ew by H + 2 * ew, which DrawShadow and Run
// allow for.
bool CBorder::BuildEdgeMask(const CBorderParams& p) {
  const SIZE image = ImageSize();
  if (m_edgeCache.Matches(p, image)) return true;
  ++m_masksBuilt;
  const int W = image.cx, H = image.cy, ew = GetEdgeWidth(p);
  CDIBHandle m;
  if (p.edgeMode == 1) {
    if (p.shape.IsNull()) return false;
    CResample resample;
    CResampleParams rp;
    rp.Width = W;
    rp.Height = H;
    m = SubFilter(resample, p.shape, rp, p, 0.0, 0.5);
  } else {
    m = NewGrey(W, H, p.style == 2 ? 255 : 0);
    if (m.IsNull()) return false;
    if (p.style != 2 && W - 2 * ew > 0 && H - 2 * ew > 0) {
      CDIBHandle inner = NewGrey(W - 2 * ew, H - 2 * ew, 255);
      if (!inner.IsNull()) PasteGrey(m, inner, ew, ew);
    }
  }
  if (m.IsNull()) return false;
  if (p.style != 2) {
    if (!PadMask(m, ew)) return false;
    m = Blur(m, ew, p, 0.0, 0.3);  // before the shadow blur's 0.3 .. 0.5
    if (m.IsNull()) return false;
  }
  m_edgeCache.Store(m, p, image);
  return true;
}

// Needs the edge mask in its cache first, as it pads and blurs a copy of that. It tests only
// whether an image is held, so Run must have called ResetIfStale beforehand.
bool CBorder::BuildShadowMask(const CBorderParams& p) {
  CDIBHandle cached;
  m_shadowCache.GetDIB(cached);
  if (!cached.IsNull()) return true;
  ++m_masksBuilt;
  CDIBHandle edge;
  m_edgeCache.GetDIB(edge);
  CDIBHandle sm = Copy(edge);
  if (sm.IsNull()) return false;
  const int s = GetShadowSoftness(p);
  if (!PadMask(sm, s)) return false;
  sm = Blur(sm, s, p, 0.3, 0.5);
  if (sm.IsNull()) return false;
  m_shadowCache.Store(sm, p, ImageSize());
  return true;
}

bool CBorder::DrawShadow(const CDIBHandle& canvas, int x0, int y0, const CBorderParams& p) {
  CDIBHandle mask;
  m_shadowCache.GetDIB(mask);
  if (mask.IsNull()) return false;
  CDIBHandle black = filters::NewDIB(mask->GetWidth(), mask->GetHeight(), 24);
  if (black.IsNull() || !FillDIB(black, 0, 0xFFFF)) return false;
  // An angle of 90 gives theta 0 and drops the shadow straight down; 180 moves it left. The
  // distance grows with the picture: 3000 by 2000 at depth 0.2 gives 5000 * 0.2 * 0.05 = 50
  // pixels.
  const double theta = (p.angle - 90) * 0.01745329;
  const double dist = double(Source->GetWidth() + Source->GetHeight()) * p.depth * 0.05;
  const int dx = int(-std::sin(theta) * dist), dy = int(std::cos(theta) * dist);
  const int ew = GetEdgeWidth(p), s = GetShadowSoftness(p);
  // The mask overhangs the picture by ew + s on each side, so taking that off lines the two up
  // before the shift is added.
  CompositeOver(canvas, black, mask, x0 + dx - ew - s, y0 + dy - ew - s, p.shadowOpacity);
  return true;
}

// Embosses a blurred, canvas-sized picture mask into a relief, tints it if asked, and lays it on
// the canvas through the unblurred mask, which confines it to the picture's area. Run then draws
// the picture through the smaller inner mask built last here, leaving the relief visible round its
// edge.
bool CBorder::DrawBevel(const CDIBHandle& canvas, const CBorderParams& p) {
  const SIZE image = ImageSize();
  CDIBHandle m;
  if (p.edgeMode == 1) m_edgeCache.GetDIB(m);
  else m = NewGrey(image.cx, image.cy, 255);
  if (m.IsNull()) return false;
  CDIBHandle full = NewGrey(canvas->GetWidth(), canvas->GetHeight(), 0);
  if (full.IsNull()) return false;
  const POINT at = GetPhotoOffset(p);
  PasteGrey(full, m, at.x, at.y);
  CDIBHandle blurred;
  if (m_bevelBlurCache.Matches(p, image)) {
    m_bevelBlurCache.GetDIB(blurred);
  } else {
    ++m_masksBuilt;
    blurred = Blur(full, GetBevelSize(p), p, 0.5, 0.7);
    if (blurred.IsNull()) return false;
    m_bevelBlurCache.Store(blurred, p, image);
  }
  CEmboss emboss;
  CEmbossParams ep;
  ep.Azimuth = p.angle;
  // Depth 0.5 gives 40; anything up to 0.1 gives 0.
  ep.Elevation = std::clamp(int((p.depth - 0.1) * 100), 0, 100);
  ep.Depth = p.embossDepth;
  ep.ConvertBack = 1;
  CDIBHandle relief = SubFilter(emboss, blurred, ep, p, 0.7, 0.725);
  if (relief.IsNull()) return false;
  relief = ConvertDIBFormat(relief, DIB_FORMAT_BGR24);
  if (relief.IsNull()) return false;
  if (p.colorize) {
    float h, s, l;
    RGBToHSL8(m_averageColour & 0xFF, (m_averageColour >> 8) & 0xFF, (m_averageColour >> 16) & 0xFF, &h, &s, &l);
    CColorize colorize;
    CColorizeParams cp;
    cp.Hue = int(h * 100);
    cp.Saturation = int(s * 100);
    relief = SubFilter(colorize, relief, cp, p, 0.725, 0.75);
    if (relief.IsNull()) return false;
  }
  if (!CompositeOver(canvas, relief, full, 0, 0, 100)) return false;
  return BuildInnerMask(p);
}

// Shrinks the picture mask for the bevel: the outline is blurred by the bevel size, and wherever
// the blur leaves any trace the mask is cleared to 0. The rest keeps its values, so the inset edge
// is hard.
bool CBorder::BuildInnerMask(const CBorderParams& p) {
  const SIZE image = ImageSize();
  if (m_innerMaskCache.Matches(p, image)) return true;
  ++m_masksBuilt;
  CDIBHandle m;
  if (p.edgeMode == 1) m_edgeCache.GetDIB(m);
  else m = NewGrey(image.cx, image.cy, 255);
  if (m.IsNull()) return false;
  CDIBHandle outline;
  if (p.edgeMode == 1) {
    CEdgeDetect detect;
    CEdgeDetectParams dp;
    outline = SubFilter(detect, m, dp, p, 0.75, 0.8);
  } else {
    const int w = m->GetWidth(), h = m->GetHeight();
    outline = NewGrey(w, h, 0);
    if (!outline.IsNull()) {
      std::memset(outline->GetScanLine(0), 255, size_t(w));
      std::memset(outline->GetScanLine(h - 1), 255, size_t(w));
      for (int y = 0; y < h; ++y) outline->GetScanLine(y)[0] = outline->GetScanLine(y)[w - 1] = 255;
    }
  }
  if (outline.IsNull()) return false;
  CDIBHandle b = Blur(outline, GetBevelSize(p), p, 0.8, 0.99);
  if (b.IsNull()) return false;
  // m may be the image held by the edge cache, so the clearing works on a copy.
  CDIBHandle inner = Copy(m);
  if (inner.IsNull() || b->GetWidth() != inner->GetWidth() || b->GetHeight() != inner->GetHeight()) return false;
  for (int y = 0; y < inner->GetHeight(); ++y) {
    BYTE* row = inner->GetScanLine(y);
    const BYTE* br = b->GetScanLine(y);
    for (int x = 0; x < inner->GetWidth(); ++x)
      if (br[x] != 0) row[x] = 0;
  }
  m_innerMaskCache.Store(inner, p, image);
  return true;
}

// out is assigned only at the very end, so a failure at any earlier step returns it null.
CDIBHandle& CBorder::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CBorderParams>(params);
  if (source.IsNull() || !p) return out;
  filters::CHeldSource held(*this, source);
  m_masksBuilt = 0;
  const int W = source->GetWidth(), H = source->GetHeight();
  const double A = (W + H) * 0.5;
  auto width = [&](int v) { return std::max(0, int(v * 0.00033 * A)); };
  CDIBHandle canvas = filters::NewDIB(W + width(p->left) + width(p->right), H + width(p->top) + width(p->bottom),
                                      source->GetBitCount(), source->GetColorCount(), source->GetColorTable());
  if (canvas.IsNull()) return out;
  const SIZE image{W, H};
  m_shadowCache.ResetIfStale(*p, image);
  m_edgeCache.ResetIfStale(*p, image);
  m_bevelBlurCache.ResetIfStale(*p, image);
  m_innerMaskCache.ResetIfStale(*p, image);
  CDIBHandle tile = BuildTextureTile(*p);
  if (tile.IsNull() || !TileTexture(canvas, tile)) return out;
  if (!BuildEdgeMask(*p)) return out;
  if (p->style == 1 && !BuildShadowMask(*p)) return out;
  const POINT at = GetPhotoOffset(*p);
  if (p->style == 1 && !DrawShadow(canvas, at.x, at.y, *p)) return out;
  if (p->style == 2 && !DrawBevel(canvas, *p)) return out;
  CDIBHandle mask;
  if (p->style == 2) m_innerMaskCache.GetDIB(mask);
  else m_edgeCache.GetDIB(mask);
  if (mask.IsNull()) return out;
  // These masks still carry the ew padding, so the picture-sized middle is cut out; the style 2
  // mask already has the picture's size.
  if (p->style != 2) {
    const int ew = GetEdgeWidth(*p);
    mask = [&] {
      CCrop crop;
      CCropParams cp;
      cp.Crop = RECT{ew, ew, ew + W, ew + H};
      CDIBHandle cropped;
      crop.Run(cropped, mask, &cp);
      return cropped;
    }();
    if (mask.IsNull()) return out;
  }
  CompositeOver(canvas, source, mask, at.x, at.y, 100);
  if (source->HasAlpha()) {
    // The border is opaque; the picture keeps its alpha, weighted by the picture mask.
    CDIBHandle alpha = ExtractAlphaPlane(source);
    CDIBHandle m = NewGrey(canvas->GetWidth(), canvas->GetHeight(), 255);
    if (!alpha.IsNull() && !m.IsNull()) {
      const int ch = m->GetHeight();
      for (int i = 0; i < H; ++i) {
        const int row = ch - 1 - (at.y + i);
        if (row < 0 || row >= ch) continue;
        BYTE* d = m->GetScanLine(row) + at.x;
        const BYTE* a = alpha->GetScanLine(H - 1 - i);
        const BYTE* k = mask->GetScanLine(H - 1 - i);
        // k weighs the picture's alpha against the border's 255: with a 100 and k 128 the result
        // is (12800 + 32385 + 127) / 255 = 177. Where k is 0 the border stays opaque.
        for (int x = 0; x < W && at.x + x < m->GetWidth(); ++x)
          d[x] = BYTE((a[x] * k[x] + d[x] * (255 - k[x]) + 127) / 255);
      }
      PutAlphaPlane(m, canvas);
    }
  }
  out = canvas;
  return out;
}
