/*
 * Draws one layer over a background and returns the outcome as a new bitmap. RenderLayerImage
 * first renders the source, with its scaling, premultiplying, effect chains, opacity, mask and
 * transform, into an intermediate layer bitmap, then combines that with the background through a
 * plain draw, a composite or a blend effect. Simple layers take a shortcut without the
 * intermediate. The mask helpers draw through the same wrapper, so they save and restore the
 * target and transform around their work. A null bitmap means failure.
 */
#include "LayerImageRendering.h"

#include <d2d1effects.h>

#include <cmath>

namespace {

// Exact comparison is meant: a matrix that is off by a rounding error counts as a real transform
// and takes the general route.
bool LayerIsIdentity(const D2D1_MATRIX_3X2_F& m) {
  return m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0;
}

// A move by whole pixels, possibly mirrored: every output pixel is one source pixel as it is.
bool LayerIsWholePixelMove(const D2D1_MATRIX_3X2_F& m) {
  return m.m12 == 0 && m.m21 == 0 && (m.m11 == 1 || m.m11 == -1) && (m.m22 == 1 || m.m22 == -1) &&
         std::floor(m.dx) == m.dx && std::floor(m.dy) == m.dy;
}

// GetSize answers in units of 1/96 inch, not pixels, and fractions are cut off. A bitmap 150
// pixels wide at 144 DPI gives 100. That is why the copy shortcuts below also compare
// GetPixelSize.
D2D1_SIZE_U LayerTruncSize(ID2D1Bitmap* bitmap) {
  D2D1_SIZE_F s = bitmap->GetSize();
  return D2D1_SIZE_U{static_cast<UINT32>(s.width), static_cast<UINT32>(s.height)};
}

// Puts the context's target and transform back however the call ends.
struct LayerStateRestore {
  ID2D1DeviceContext* context;
  CComPtr<ID2D1Image> target;
  D2D1_MATRIX_3X2_F transform;
  explicit LayerStateRestore(ID2D1DeviceContext* dc) : context(dc) {
    // GetTarget adds a reference, so the old target stays alive while another one is set. The
    // antialias mode is not saved here; code that changes it has to set it back itself.
    dc->GetTarget(&target);
    dc->GetTransform(&transform);
  }
  ~LayerStateRestore() {
    context->SetTransform(&transform);
    context->SetTarget(target);
  }
};

}  // namespace

// Code 0 has no case because RenderLayerImage handles it with a composite effect and does not come
// here. Codes 1 and 28 both give SCREEN, and unknown ones such as 25 fall to DARKEN.
D2D1_BLEND_MODE BlendModeToD2DBlendMode(int32_t code) {
  switch (code) {
    case 1: return D2D1_BLEND_MODE_SCREEN;
    case 2: return D2D1_BLEND_MODE_MULTIPLY;
    case 3: return D2D1_BLEND_MODE_LINEAR_DODGE;
    case 4: return D2D1_BLEND_MODE_LINEAR_BURN;
    case 5: return D2D1_BLEND_MODE_OVERLAY;
    case 6: return D2D1_BLEND_MODE_DIFFERENCE;
    case 7: return D2D1_BLEND_MODE_DARKEN;
    case 8: return D2D1_BLEND_MODE_LIGHTEN;
    case 9: return D2D1_BLEND_MODE_HARD_LIGHT;
    case 10: return D2D1_BLEND_MODE_SOFT_LIGHT;
    case 11: return D2D1_BLEND_MODE_HUE;
    case 12: return D2D1_BLEND_MODE_SATURATION;
    case 13: return D2D1_BLEND_MODE_COLOR;
    case 14: return D2D1_BLEND_MODE_LUMINOSITY;
    case 15: return D2D1_BLEND_MODE_DISSOLVE;
    case 16: return D2D1_BLEND_MODE_EXCLUSION;
    case 17: return D2D1_BLEND_MODE_VIVID_LIGHT;
    case 18: return D2D1_BLEND_MODE_PIN_LIGHT;
    case 19: return D2D1_BLEND_MODE_LINEAR_LIGHT;
    case 20: return D2D1_BLEND_MODE_HARD_MIX;
    case 21: return D2D1_BLEND_MODE_SUBTRACT;
    case 22: return D2D1_BLEND_MODE_DIVISION;
    case 23: return D2D1_BLEND_MODE_DARKER_COLOR;
    case 24: return D2D1_BLEND_MODE_LIGHTER_COLOR;
    case 28: return D2D1_BLEND_MODE_SCREEN;
    default: return D2D1_BLEND_MODE_DARKEN;
  }
}

// A null offset draws at the origin and a null rectangle takes the whole output. The context's
// current transform still applies, so callers must have set it as they need it.
void DrawEffect(ID2D1DeviceContext* context, ID2D1Effect* effect, const D2D1_POINT_2F* targetOffset,
                const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolation, D2D1_COMPOSITE_MODE composite) {
  if (!context || !effect) return;
  CComPtr<ID2D1Image> output;
  effect->GetOutput(&output);
  context->DrawImage(output, targetOffset, imageRectangle, interpolation, composite);
}

// The result has the size of the input, so whatever the matrix moves beyond those edges is cut
// off. Null comes back for missing input or a failed effect.
CComPtr<ID2D1Bitmap1> TransformBitmap(ID2D1Bitmap1* bitmap, const std::shared_ptr<CDirect2DContextWrapper>& context,
                                      const D2D1_MATRIX_3X2_F& matrix, DXGI_FORMAT format) {
  CComPtr<ID2D1Bitmap1> result;
  if (!bitmap || !context) return result;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc) return result;
  context->GetBlankD2DBitmap(result, LayerTruncSize(bitmap), format, D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!result) return result;
  LayerStateRestore restore(dc);
  CComPtr<ID2D1Effect> affine;
  if (FAILED(dc->CreateEffect(CLSID_D2D12DAffineTransform, &affine))) {
    result.Release();
    return result;
  }
  dc->SetTarget(result);
  // A null colour clears to transparent black, so areas the moved image does not cover stay empty.
  dc->Clear(nullptr);
  affine->SetInput(0, bitmap, TRUE);
  affine->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, matrix);
  DrawEffect(dc, affine, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  return result;
}

// Flips first and then blurs, each only if asked for, as one effect graph drawn once into a new
// alpha-only bitmap.
CComPtr<ID2D1Bitmap1> CreateFeatheredMask(ID2D1Bitmap1* mask, const std::shared_ptr<CDirect2DContextWrapper>& context,
                                          int blur, bool flipVertically) {
  CComPtr<ID2D1Bitmap1> result;
  if (!mask || !context) return result;
  if (blur <= 0 && !flipVertically) {
    // With nothing to do the caller gets the very same bitmap, not a copy, so drawing into the
    // result would change the original mask.
    result = mask;
    return result;
  }
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc) return result;
  D2D1_SIZE_U size = LayerTruncSize(mask);
  context->GetBlankD2DBitmap(result, size, DXGI_FORMAT_A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!result) return result;
  LayerStateRestore restore(dc);
  dc->SetTarget(result);
  dc->Clear(nullptr);
  CComPtr<ID2D1Effect> last;
  if (flipVertically) {
    if (FAILED(dc->CreateEffect(CLSID_D2D12DAffineTransform, &last))) {
      result.Release();
      return result;
    }
    // Maps y to height - y: with a height of 100, row edge 30 lands on 70 and 0 on 100. The shift
    // by the height brings the mirrored image back into view.
    D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, static_cast<float>(size.height)}}};
    last->SetInput(0, mask, TRUE);
    last->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, flip);
  }
  if (blur > 0) {
    CComPtr<ID2D1Effect> gaussian;
    if (FAILED(dc->CreateEffect(CLSID_D2D1GaussianBlur, &gaussian))) {
      result.Release();
      return result;
    }
    gaussian->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, static_cast<float>(blur));
    // A hard border keeps the blurred image at the input's size; a soft one would let it grow past
    // the edges.
    gaussian->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
    if (last) gaussian->SetInputEffect(0, last, TRUE);
    else gaussian->SetInput(0, mask, TRUE);
    last = gaussian;
  }
  DrawEffect(dc, last, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  return result;
}

// Picks the cheapest route that gives the right pixels: a direct draw over a copied background, a
// layer plus a copied background, or a layer plus a composite or blend effect. Needs a context, a
// background and a source, and returns null if one is missing or a step fails.
CComPtr<ID2D1Bitmap1> RenderLayerImage(const LayerRenderRecord& r) {
  CComPtr<ID2D1Bitmap1> none;
  // A call with chains but no source has nothing to run them on: it gives null as well.
  if (!r.context || !r.background || !r.source) return none;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(r.context->GetDeviceContext());
  if (!dc) return none;

  D2D1_SIZE_U bg = LayerTruncSize(r.background);
  int rectWidth = r.rect.right - r.rect.left, rectHeight = r.rect.bottom - r.rect.top;
  bool widthDiffers = static_cast<int>(bg.width) != rectWidth;
  D2D1_SIZE_U outSize = bg;
  // A reversed rectangle is clamped to 0 before the cast, because a width of -5 would otherwise
  // turn into more than four billion as unsigned.
  if (r.useRect) outSize = D2D1_SIZE_U{static_cast<UINT32>(std::max(rectWidth, 0)), static_cast<UINT32>(std::max(rectHeight, 0))};
  D2D1_SIZE_U src = LayerTruncSize(r.source);
  float drawW = static_cast<float>(src.width), drawH = static_cast<float>(src.height);

  DXGI_FORMAT format = r.background->GetPixelFormat().format;
  CComPtr<ID2D1Bitmap1> layerTarget, result;
  r.context->GetBlankD2DBitmap(layerTarget, outSize, format, D2D1_BITMAP_OPTIONS_TARGET, r.pooledFirstTarget != 0);
  r.context->GetBlankD2DBitmap(result, outSize, format, D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!layerTarget || !result) {
    // One of the two allocations may have worked, so the layer bitmap is given back before
    // leaving.
    if (layerTarget) r.context->ReturnBitmapToPool(layerTarget);
    return none;
  }

  // A plain bitmap moved by whole pixels at full opacity: the layer would hold the source pixels
  // unchanged, so they go straight over a copy of the background.
  bool direct = r.blendMode == 0 && r.opacity == 1.0f && !r.mask && !(r.chains && !r.chains->empty()) &&
                r.sourcePremultiplied && !(r.sourceScale != 1.0f && r.useRect) && r.backgroundPremultiplied &&
                LayerIsWholePixelMove(r.transform) &&
                r.background->GetPixelFormat().alphaMode == D2D1_ALPHA_MODE_PREMULTIPLIED &&
                bg.width == outSize.width && bg.height == outSize.height &&
                r.background->GetPixelSize().width == outSize.width &&
                r.background->GetPixelSize().height == outSize.height;
  // CopyFromBitmap needs matching formats and an area inside both bitmaps, hence the size and
  // alpha tests above. If it is refused all the same, direct turns false and the general route
  // below takes over.
  if (direct) {
    D2D1_POINT_2U at{0, 0};
    D2D1_RECT_U all{0, 0, outSize.width, outSize.height};
    direct = SUCCEEDED(result->CopyFromBitmap(&at, r.background, &all));
  }
  if (direct) {
    // The shortcut has no use for the layer bitmap, so it goes back first and the early return
    // further down cannot lose it.
    r.context->ReturnBitmapToPool(layerTarget);
    LayerStateRestore restore(dc);
    CComPtr<ID2D1ImageBrush> brush;
    D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(src.width), static_cast<float>(src.height)},
                                      D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
    if (FAILED(dc->CreateImageBrush(r.source, &props, nullptr, &brush))) return none;
    dc->SetTarget(result);
    dc->SetTransform(&r.transform);
    // The rectangle is in source coordinates, and the transform set above moves it into place. It
    // covers exactly the source, so the clamped brush edges do not show.
    D2D1_RECT_F whole{0, 0, static_cast<float>(src.width), static_cast<float>(src.height)};
    dc->FillRectangle(&whole, brush);
    return result;
  }

  // Failures below clear this flag and do not return, so control reaches the one place after the
  // block where the layer bitmap goes back to the pool.
  bool ok = true;
  {
    // The block ends before the layer bitmap is returned, so by then the context has its old
    // target again and does not point at a pooled bitmap.
    LayerStateRestore restore(dc);
    dc->SetTarget(layerTarget);
    dc->Clear(nullptr);

    CComPtr<ID2D1Effect> scaledBackground;
    if (widthDiffers && r.useRect) {
      // One factor taken from the widths serves both axes and keeps the proportions: a background
      // of 200 by 120 with an output width of 100 gives t = 0.5 and an image of 100 by 60.
      float t = static_cast<float>(outSize.width) / static_cast<float>(bg.width);
      if (t != 1.0f) {
        ok = SUCCEEDED(dc->CreateEffect(CLSID_D2D1Scale, &scaledBackground));
        if (ok) {
          scaledBackground->SetInput(0, r.background, TRUE);
          scaledBackground->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{t, t});
          scaledBackground->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE,
                                     static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
        }
      }
    }

    // Holds the last effect of the source's graph, or null while the source is still used as it
    // is. Steps are added in order: scale, premultiply, then the chains.
    CComPtr<ID2D1Effect> node;
    if (ok && r.sourceScale != 1.0f && r.useRect) {
      ok = SUCCEEDED(dc->CreateEffect(CLSID_D2D1Scale, &node));
      if (ok) {
        node->SetInput(0, r.source, TRUE);
        node->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{r.sourceScale, r.sourceScale});
        node->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE,
                       static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
        // The scaled size is cut to whole pixels: 101 at 0.5 gives 50.5 and so 50. It is used for
        // the mask's destination rectangle.
        drawW = static_cast<float>(static_cast<int>(r.sourceScale * static_cast<float>(src.width)));
        drawH = static_cast<float>(static_cast<int>(r.sourceScale * static_cast<float>(src.height)));
      }
    }
    // Direct2D blends premultiplied colours, so a source with straight alpha is converted before
    // it meets the brush.
    if (ok && !r.sourcePremultiplied) {
      CComPtr<ID2D1Effect> premultiply;
      ok = SUCCEEDED(dc->CreateEffect(CLSID_D2D1Premultiply, &premultiply));
      if (ok) {
        if (node) premultiply->SetInputEffect(0, node, TRUE);
        else premultiply->SetInput(0, r.source, TRUE);
        node = premultiply;
      }
    }
    bool hasChains = r.chains && !r.chains->empty();
    // What comes back replaces node. Were it null, the brush below would take the source itself.
    if (ok && hasChains) node = ConnectEffectChains(r.chains, r.source, node);

    CComPtr<ID2D1ImageBrush> brush;
    if (ok) {
      CComPtr<ID2D1Image> content;
      if (node) node->GetOutput(&content);
      else content = r.source.p;
      D2D1_IMAGE_BRUSH_PROPERTIES props{{0, 0, static_cast<float>(src.width), static_cast<float>(src.height)},
                                        D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
      ok = SUCCEEDED(dc->CreateImageBrush(content, &props, nullptr, &brush));
      // Opacity is applied as the layer is painted, so the later composite or blend sees a layer
      // that is already faded.
      if (ok) brush->SetOpacity(r.opacity);
    }

    if (ok) {
      if (r.mask) {
        D2D1_SIZE_U m = LayerTruncSize(r.mask);
        D2D1_RECT_F maskRect{0, 0, static_cast<float>(m.width), static_cast<float>(m.height)};
        D2D1_RECT_F dest{0, 0, drawW + 0.5f, drawH + 0.5f};
        CComPtr<ID2D1Bitmap1> useMask;
        // With chains and a real transform the matrix is applied to the mask itself and the
        // context's transform stays as it was. Otherwise mask and brush are drawn together under
        // the transform.
        if (r.chains && !LayerIsIdentity(r.transform)) {
          useMask = TransformBitmap(r.mask, r.context, r.transform, DXGI_FORMAT_A8_UNORM);
        } else {
          useMask = r.mask;
          // The scaled radius is cut to a whole number: 5 at 0.5 gives 2, while 1 at 0.5 gives 0,
          // and then the helper returns the mask unchanged.
          if (r.featherRadius > 0)
            useMask = CreateFeatheredMask(r.mask, r.context,
                                          static_cast<int>(static_cast<float>(r.featherRadius) * r.featherScale), false);
          // Must come after the feathering. The helper draws under the context's current
          // transform, so setting it earlier would move the mask once there and again in the fill.
          dc->SetTransform(&r.transform);
        }
        if (useMask) {
          // FillOpacityMask works only in aliased mode, so the mode is switched for this one call.
          dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
          dc->FillOpacityMask(useMask, brush, &dest, &maskRect);
          dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        } else {
          ok = false;
        }
      } else {
        dc->SetTransform(&r.transform);
        D2D1_RECT_F whole{0, 0, static_cast<float>(src.width), static_cast<float>(src.height)};
        dc->FillRectangle(&whole, brush);
      }
    }
    // The layer now holds transformed pixels. Going back to the transform found on entry keeps the
    // matrix from being applied a second time when the layer is drawn onto the result.
    dc->SetTransform(&restore.transform);

    // The plain case: the background as it is, the layer over it. A copy and one draw give the
    // pixels of the composite without running it.
    bool plain = ok && r.blendMode == 0 && !scaledBackground && r.backgroundPremultiplied &&
                 r.background->GetPixelFormat().alphaMode == D2D1_ALPHA_MODE_PREMULTIPLIED &&
                 bg.width == outSize.width && bg.height == outSize.height &&
                 r.background->GetPixelSize().width == outSize.width &&
                 r.background->GetPixelSize().height == outSize.height;
    if (plain) {
      D2D1_POINT_2U at{0, 0};
      D2D1_RECT_U all{0, 0, outSize.width, outSize.height};
      plain = SUCCEEDED(result->CopyFromBitmap(&at, r.background, &all));
    }
    // A refused copy clears plain but leaves ok set, so the composite route below still runs.
    if (plain) {
      // The layer has to stop being the target before it can be drawn from.
      dc->SetTarget(result);
      D2D1_POINT_2F origin{0, 0};
      D2D1_RECT_F area{0, 0, static_cast<float>(outSize.width), static_cast<float>(outSize.height)};
      dc->DrawImage(layerTarget, &origin, &area, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    } else if (ok) {
      dc->SetTarget(result);
      // The result may hold pixels from a copy attempt, so it is wiped before the effect is drawn.
      dc->Clear(nullptr);
      // As with the source, null stands for the untouched background. Scaling comes first,
      // premultiplying after it.
      CComPtr<ID2D1Effect> bottom = scaledBackground;
      if (!r.backgroundPremultiplied) {
        CComPtr<ID2D1Effect> premultiply;
        ok = SUCCEEDED(dc->CreateEffect(CLSID_D2D1Premultiply, &premultiply));
        if (ok) {
          if (bottom) premultiply->SetInputEffect(0, bottom, TRUE);
          else premultiply->SetInput(0, r.background, TRUE);
          bottom = premultiply;
        }
      }
      CComPtr<ID2D1Effect> combine;
      // Mode 0 is ordinary source-over, which the composite effect does by default; other codes
      // need the blend effect and its mode property. In both, input 0 is the bottom image and
      // input 1 the one on top, so swapping them would put the background over the layer.
      if (ok) ok = SUCCEEDED(dc->CreateEffect(r.blendMode == 0 ? CLSID_D2D1Composite : CLSID_D2D1Blend, &combine));
      if (ok) {
        if (bottom) combine->SetInputEffect(0, bottom, TRUE);
        else combine->SetInput(0, r.background, TRUE);
        combine->SetInput(1, layerTarget, TRUE);
        if (r.blendMode != 0)
          combine->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(BlendModeToD2DBlendMode(r.blendMode)));
        D2D1_POINT_2F origin{0, 0};
        D2D1_RECT_F area = widthDiffers ? D2D1_RECT_F{0, 0, static_cast<float>(bg.width), static_cast<float>(bg.height)}
                                        : D2D1_RECT_F{0, 0, static_cast<float>(outSize.width),
                                                      static_cast<float>(outSize.height)};
        DrawEffect(dc, combine, &origin, &area, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
      }
    }
  }
  // Success and failure both pass here once the layer has been rendered; the direct route gave its
  // bitmap back earlier.
  r.context->ReturnBitmapToPool(layerTarget);
  // A partly drawn result is dropped, so the caller gets either a finished image or null.
  if (!ok) return none;
  return result;
}
