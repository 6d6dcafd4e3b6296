#include "CaptionServices.h"

#include <algorithm>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "Options.h"

namespace {

// Runs read on the caption group under its lock; false when there is no store or group.
template <class Read>
bool ReadCaptionStyle(Read read) {
  std::shared_ptr<COptions> store = GetAppService(AppOptions);
  if (!store) return false;
  CLockedOptionsRef ref = store->GetCaptionOptions();
  COptionsLock lock(ref);
  auto* options = dynamic_cast<CCaptionOptions*>(lock.Get());
  if (!options) return false;
  read(*options);
  return true;
}

}  // namespace

CString GetCaptionStyleFontName() {
  CString name = CCaptionStyleValues().fontName;
  ReadCaptionStyle([&](const CCaptionOptions& o) { name = o.GetFontType(); });
  return name;
}

int GetCaptionStyleFontSize() {
  int size = CCaptionStyleValues().fontSize;
  ReadCaptionStyle([&](const CCaptionOptions& o) { size = o.GetFontSize(); });
  // The stored size is not range-tested: a size of 0 or less measures and draws at the default.
  return size > 0 ? size : CCaptionStyleValues().fontSize;
}

COLORREF GetCaptionStyleTextColour() {
  COLORREF colour = CCaptionStyleValues().textColour;
  ReadCaptionStyle([&](const CCaptionOptions& o) { colour = o.GetTextColor(); });
  return colour;
}

CCaptionStyleValues GetCaptionStyleValues() {
  CCaptionStyleValues v;
  ReadCaptionStyle([&](const CCaptionOptions& o) {
    v.textColour = o.GetTextColor();
    v.backgroundColour = o.GetBkgColor();
    v.opacity = o.GetOpacity();
    v.fontName = o.GetFontType();
    v.fontSize = o.GetFontSize();
    v.alignment = o.GetAlignmentPreset();
    v.position = o.GetPosition();
  });
  // Stored values are not range-tested: drawing never takes an alpha past 255 or a size of 0.
  v.opacity = std::clamp(v.opacity, 0, 100);
  if (v.fontSize <= 0) v.fontSize = CCaptionStyleValues().fontSize;
  return v;
}

void GetCaptionCanvasSize(int& width, int& height) {
  CCanvasDimensionSettings fallback;
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  const CCanvasDimensionSettings& s = settings ? *settings : fallback;
  width = s.GetWidth();
  height = s.GetHeight();
}
