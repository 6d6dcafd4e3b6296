/*
 * Decides whether two sets of filter settings are equal when both are seen through the base class.
 * As narrows the other object to the override's own class; a failed cast makes the result false
 * before a field is read. The settings are then compared one after another, stopping at the first
 * difference, with SameRect and SameBytes where == is missing or would not compare contents. Run
 * state of the base, such as FirstRow, Progress or Target, takes no part. A setting added to one
 * of these classes must be added to its override too, or objects that differ in it pass as equal.
 */
#include "FilterParams.h"

#include "FilterParamsCompare.h"

using filter_params::As;
using filter_params::SameBytes;
using filter_params::SameRect;

bool CBorderParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CBorderParams>(other);
  // The cast result has to stand first: && stops at a null o, so the reads behind it cannot
  // dereference null. No tolerance is applied to the numbers, so a size or angle changed by
  // rounding counts as different.
  return o && textureMode == o->textureMode && colour == o->colour && texturePath == o->texturePath &&
         edgeMode == o->edgeMode && shapePath == o->shapePath && top == o->top && bottom == o->bottom &&
         left == o->left && right == o->right && shadowSoftness == o->shadowSoftness &&
         shadowOpacity == o->shadowOpacity && angle == o->angle && edgeWidth == o->edgeWidth &&
         bevelSize == o->bevelSize && embossDepth == o->embossDepth && depth == o->depth && colorize == o->colorize &&
         style == o->style && textureReferenceWidth == o->textureReferenceWidth &&
         textureReferenceHeight == o->textureReferenceHeight && texture == o->texture && shape == o->shape;
}

bool CDemosaikParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDemosaikParams>(other);
  // Settings and Gains are fixed arrays, for which == would compare two addresses, hence
  // SameBytes. It goes by bit pattern: floating elements 0.0 and -0.0 differ here although ==
  // calls them equal, while a NaN matches an identical NaN.
  return o && SameBytes(Settings, o->Settings) && Flags == o->Flags && SameBytes(Gains, o->Gains);
}

bool CDevelopTuningPartIIIParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDevelopTuningPartIIIParams>(other);
  // The piece and crop rectangles and the full size count like the adjustments, so the same tuning
  // for another piece of the image is unequal.
  return o && m_dClarityStrength == o->m_dClarityStrength && m_nBlurRadius == o->m_nBlurRadius &&
         m_dSoftFocusStrength == o->m_dSoftFocusStrength && m_dSoftFocusBrightness == o->m_dSoftFocusBrightness &&
         m_dSoftFocusContrast == o->m_dSoftFocusContrast && m_dSoftFocusTonalWidth == o->m_dSoftFocusTonalWidth &&
         m_bShowClipping == o->m_bShowClipping && m_nClipLow == o->m_nClipLow && m_nClipHigh == o->m_nClipHigh &&
         m_bShowTuningMask == o->m_bShowTuningMask && m_nTransferIn == o->m_nTransferIn &&
         m_nTransferOut == o->m_nTransferOut && m_colorMatrix == o->m_colorMatrix &&
         m_dVignetteStrength == o->m_dVignetteStrength && m_dVignetteRadius == o->m_dVignetteRadius &&
         m_dVignetteFeathering == o->m_dVignetteFeathering && m_dVignetteRoundness == o->m_dVignetteRoundness &&
         m_fullSize == o->m_fullSize && SameRect(m_rcPiece, o->m_rcPiece) && SameRect(m_rcCrop, o->m_rcCrop) &&
         m_pDevelopParams == o->m_pDevelopParams;
}

bool CExtractTextureParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CExtractTextureParams>(other);
  return o && referenceGrey == o->referenceGrey;
}

bool CFreeAngleRotateParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CFreeAngleRotateParams>(other);
  // Both tiles take part along with the angle, so the same rotation for another tile is a
  // different setting. RECT is a plain struct without ==, which is why the rectangles go through
  // SameRect.
  return o && Angle == o->Angle && Interpolation == o->Interpolation && BackgroundColor == o->BackgroundColor &&
         BlendEdges == o->BlendEdges && TransparentBackground == o->TransparentBackground &&
         SourceTile == o->SourceTile && SameRect(SourceTileRect, o->SourceTileRect) && FullSize == o->FullSize &&
         OutputTile == o->OutputTile && SameRect(OutputTileRect, o->OutputTileRect) &&
         SkipTransparent == o->SkipTransparent;
}

bool COutsideInParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<COutsideInParams>(other);
  // SameRect wants equal edges, not an equal size: 0,0,10,10 and 5,5,15,15 are both 10 by 10 and
  // still differ.
  return o && diameter == o->diameter && strokeMode == o->strokeMode && SameRect(area, o->area) && points == o->points;
}

bool CPerspectiveCorrectionParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CPerspectiveCorrectionParams>(other);
  // outputRect is compared whatever useOutputRect says, so two objects with the flag off still
  // differ when their rectangles do.
  return o && corners == o->corners && keepOriginalOutside == o->keepOriginalOutside &&
         transparentBackground == o->transparentBackground &&
         blendEdgesWithBackground == o->blendEdgesWithBackground && backgroundColor == o->backgroundColor &&
         interpolation == o->interpolation && SameRect(referenceRect, o->referenceRect) &&
         outputWidth == o->outputWidth && outputHeight == o->outputHeight && useOutputRect == o->useOutputRect &&
         SameRect(sourceRect, o->sourceRect) && SameRect(outputRect, o->outputRect) &&
         alwaysApply == o->alwaysApply && skipTransparentNeighbours == o->skipTransparentNeighbours;
}

bool CPyramidNLMDenoiseParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CPyramidNLMDenoiseParams>(other);
  if (!o) return false;
  // The strengths are compared by value, unlike Levels below: for a floating type 0.0 and -0.0
  // match, and a NaN makes the object unequal even to itself. The bound 5 has to follow the length
  // of Strengths.
  for (int i = 0; i < 5; ++i)
    if (Strengths[i] != o->Strengths[i]) return false;
  return SameBytes(Levels, o->Levels) && Detail == o->Detail && Mix == o->Mix && Extra1 == o->Extra1 &&
         Extra2 == o->Extra2;
}

bool CRepairBrushParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRepairBrushParams>(other);
  // Geometry and pixels both count: moving targetRect by one pixel with the same mask is enough
  // for false.
  return o && featherPixels == o->featherPixels && diameterPixels == o->diameterPixels &&
         strokeMask == o->strokeMask && SameRect(targetRect, o->targetRect) && sourceOffset == o->sourceOffset &&
         strokePixels == o->strokePixels;
}

bool CRepairParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRepairParams>(other);
  return o && option == o->option && textureImage == o->textureImage && baseImage == o->baseImage;
}

bool CSkinTuneParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CSkinTuneParams>(other);
  return o && Smoothing == o->Smoothing && Glow == o->Glow && Radius == o->Radius;
}

bool CVariableBlurParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CVariableBlurParams>(other);
  // roi is tested together with the full size, so the same region of an image of another size is
  // unequal.
  return o && strength == o->strength && mask == o->mask && passes == o->passes &&
         developParams == o->developParams && showDetailMask == o->showDetailMask && SameRect(roi, o->roi) &&
         fullWidth == o->fullWidth && fullHeight == o->fullHeight;
}

bool CCloudParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CCloudParams>(other);
  // Seed counts like the other settings: with all else alike, seeds 1 and 2 give false.
  return o && Scale == o->Scale && Density == o->Density && Coverage == o->Coverage && Detail == o->Detail &&
         Amount == o->Amount && Seed == o->Seed && Mode == o->Mode && Blend == o->Blend && Color == o->Color;
}

bool CDauberParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CDauberParams>(other);
  return o && BrushSize == o->BrushSize && Strength == o->Strength && Smoothness == o->Smoothness &&
         Direction == o->Direction && Detail == o->Detail;
}

bool CGlowingEdgesParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CGlowingEdgesParams>(other);
  return o && Width == o->Width && Mode == o->Mode;
}

bool COldParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<COldParams>(other);
  return o && Amount == o->Amount;
}

bool CPixelateParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CPixelateParams>(other);
  // Width and height are matched separately, so cells of 8 by 4 and 4 by 8 differ although they
  // cover the same area.
  return o && CellWidth == o->CellWidth && CellHeight == o->CellHeight && Shape == o->Shape;
}

bool CRadialBlurParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRadialBlurParams>(other);
  // CZoomBlurParams compares the same four fields, so it is the cast and not the values that keeps
  // the two kinds apart, as long as neither class derives from the other.
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Amount == o->Amount && Quality == o->Quality;
}

bool CRadialWavesParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRadialWavesParams>(other);
  // This list resembles the one in CRippleParams but has WaveCountComplement where that one has
  // Wavelength, so the two cannot be exchanged.
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Amplitude == o->Amplitude &&
         WaveCountComplement == o->WaveCountComplement && Shading == o->Shading &&
         MoveHorizontally == o->MoveHorizontally && MoveVertically == o->MoveVertically &&
         KeepAtEdge == o->KeepAtEdge && BackgroundColor == o->BackgroundColor;
}

bool CRippleParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CRippleParams>(other);
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Amplitude == o->Amplitude &&
         Wavelength == o->Wavelength && Shading == o->Shading && MoveHorizontally == o->MoveHorizontally &&
         MoveVertically == o->MoveVertically && KeepAtEdge == o->KeepAtEdge && BackgroundColor == o->BackgroundColor;
}

bool CZoomBlurParams::IsEqual(const CFilterParams& other) const {
  const auto* o = As<CZoomBlurParams>(other);
  return o && CenterX == o->CenterX && CenterY == o->CenterY && Amount == o->Amount && Quality == o->Quality;
}
