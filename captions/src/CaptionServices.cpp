#include "CaptionServices.h"

#include <atomic>

#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "Options.h"

namespace {

std::atomic<COptions*> g_captionOptionStore{nullptr};
std::atomic<CaptionCanvasSource> g_captionCanvasSource{nullptr};

// Runs read on the caption group under its lock; false when there is no store or group.
template <class Read>
bool ReadCaptionStyle(Read read) {
  COptions* store = g_captionOptionStore.load();
  if (!store) return false;
  CLockedOptionsRef ref = store->GetCaptionOptions();
  COptionsLock lock(ref);
  auto* options = dynamic_cast<CCaptionOptions*>(lock.Get());
  if (!options) return false;
  read(*options);
  return true;
}

}  // namespace

void SetCaptionOptionStore(COptions* options) { g_captionOptionStore.store(options); }
void SetCaptionCanvasSource(CaptionCanvasSource source) { g_captionCanvasSource.store(source); }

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
  std::shared_ptr<CCanvasDimensionSettings> settings;
  if (CaptionCanvasSource source = g_captionCanvasSource.load()) settings = source();
  const CCanvasDimensionSettings& s = settings ? *settings : fallback;
  width = s.GetWidth();
  height = s.GetHeight();
}
