#include "CaptionServices.h"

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
  return size;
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
  return v;
}

void GetCaptionCanvasSize(int& width, int& height) {
  CCanvasDimensionSettings fallback;
  std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings();
  const CCanvasDimensionSettings& s = settings ? *settings : fallback;
  width = s.GetWidth();
  height = s.GetHeight();
}
