/*
 * Compares the parts of a style together: cross processing, photo effect, added colour and
 * gradient map. Only CrossProcessStrength goes through AreDevelopValuesEqual; the other members
 * must match exactly, even the settings of a part that is switched off.
 */
#include "StyleGroup.h"

#include "DevelopCompare.h"

bool StyleGroup::IsEqual(const StyleGroup& o) const {
  return Active == o.Active && Version == o.Version && AreDevelopValuesEqual(CrossProcessStrength, o.CrossProcessStrength) &&
         EnablePhotoEffect == o.EnablePhotoEffect && PhotoEffectOpacity == o.PhotoEffectOpacity &&
         PhotoEffectBlendMode == o.PhotoEffectBlendMode && PhotoEffect == o.PhotoEffect &&
         EnableAddColor == o.EnableAddColor && AddColorOpacity == o.AddColorOpacity &&
         AddColorBlendMode == o.AddColorBlendMode && AddColorColor == o.AddColorColor &&
         EnableGradientMap == o.EnableGradientMap && GradientMapOpacity == o.GradientMapOpacity &&
         GradientMapBlendMode == o.GradientMapBlendMode && GradientMapColorDark == o.GradientMapColorDark &&
         GradientMapColorLight == o.GradientMapColorLight;
}
