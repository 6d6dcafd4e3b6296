// Private text engine of the GDI+ stand-in: Pango with unhinted metrics, under GDI's text lock.
#pragma once

#include <string>
#include <vector>

#include "GdipPrivate.h"

namespace Gdiplus {

// The installed family names (fontconfig's), sorted ignoring letter case, each once.
const std::vector<std::string>& GpInstalledFamilies();
// Line spacing (ascent + descent) of a family in ems.
REAL GpLineSpacingPerEm(const std::string& family, INT style);

}  // namespace Gdiplus
