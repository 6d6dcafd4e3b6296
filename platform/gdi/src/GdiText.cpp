// Text through Pango and fontconfig.
#include <pango/pangocairo.h>

#include "GdiPrivate.h"

CGdiFont::~CGdiFont() {
  if (m_desc) pango_font_description_free(reinterpret_cast<PangoFontDescription*>(m_desc));
}

std::mutex& GdiTextLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
