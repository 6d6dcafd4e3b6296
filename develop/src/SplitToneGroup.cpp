/*
 * Compares the hue and saturation pairs, the balance, Version and Active exactly, without a
 * tolerance.
 */
#include "SplitToneGroup.h"

bool SplitToneGroup::IsEqual(const SplitToneGroup& o) const {
  return ShadowsHue == o.ShadowsHue && ShadowsSaturation == o.ShadowsSaturation && HighlightsHue == o.HighlightsHue &&
         HighlightsSaturation == o.HighlightsSaturation && Balance == o.Balance && Version == o.Version &&
         Active == o.Active;
}
