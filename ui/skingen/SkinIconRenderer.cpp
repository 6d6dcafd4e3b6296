/*
 * Looks up an icon's SVG file by name and size, draws it with librsvg into a square of a cairo
 * image surface, and recolours a drawn picture for one button state. Render takes its path from
 * FindIcon and reports failure through its error text. SkinTintState changes the pixels already in
 * the surface, so it comes after the drawing, and each state needs its own untinted copy because a
 * second tint would add to the first.
 */
#include "SkinIconRenderer.h"

#include <librsvg/rsvg.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

namespace {

const char* const kCategories[] = {"actions", "status", "devices", "places", "mimetypes",
                                   "apps",    "emblems", "categories", "preferences"};
const int kDesignSizes[] = {12, 16, 22, 24, 32, 48, 64};

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Adding 0.5 after the clamp rounds to nearest and cannot overflow: 255.0 becomes 255.5, which
// truncates to 255.
uint8_t Clamp255(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

}  // namespace

std::string CSkinIconRenderer::FindIcon(const std::string& name, int pixels) const {
  // Search from the first design size that covers the square upwards, then downwards.
  const int count = static_cast<int>(std::size(kDesignSizes));
  int first = 0;
  while (first < count - 1 && kDesignSizes[first] < pixels) ++first;
  for (int step = 0; step < 2 * count; ++step) {
    // For 20 pixels first is 2 (size 22), so steps 0 to 4 try 22, 24, 32, 48 and 64, then steps 5
    // and 6 try 16 and 12. Later steps give negative indices and are skipped.
    const int i = step < count - first ? first + step : first - (step - (count - first)) - 1;
    if (i < 0 || i >= count) continue;
    for (const char* category : kCategories) {
      const std::string path =
          m_strFolder + "/" + category + "/" + std::to_string(kDesignSizes[i]) + "/" + name + ".svg";
      if (IsFile(path)) return path;
    }
  }
  return "";
}

bool CSkinIconRenderer::Render(cairo_surface_t* surface, const std::string& name, int x, int y, int pixels,
                               std::string& error) const {
  const std::string path = FindIcon(name, pixels);
  if (path.empty()) {
    error = "no icon \"" + name + "\" in " + m_strFolder;
    return false;
  }
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &gerror);
  if (!handle) {
    error = path + ": " + (gerror ? gerror->message : "cannot read");
    if (gerror) g_error_free(gerror);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(pixels),
                                  static_cast<double>(pixels)};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  const bool failed = cairo_status(cr) != CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn || failed) {
    error = path + ": " + (gerror ? gerror->message : "cannot render");
    if (gerror) g_error_free(gerror);
    return false;
  }
  // An icon that renders to nothing would be a silent plate.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // One pixel with non-zero alpha is enough, so the square has to be transparent before the call
  // for an empty icon to be noticed. The square must also lie inside the surface, as the bounds
  // are not checked here.
  for (int row = y; row < y + pixels; ++row)
    for (int col = x; col < x + pixels; ++col)
      if (data[row * stride + col * 4 + 3] != 0) return true;
  error = path + ": renders nothing at " + std::to_string(pixels) + " pixels";
  return false;
}

void SkinTintState(cairo_surface_t* surface, int x, int y, int w, int h, SkinLook look) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // The theme's accent (#2386EC) and the disabled text tone (#5A646B).
  const double accent[3] = {0xEC, 0x86, 0x23}, dim[3] = {0x6B, 0x64, 0x5A};
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      uint8_t* p = data + row * stride + col * 4;  // b, g, r, a, premultiplied
      const int a = p[3];
      if (a == 0) continue;
      // Tinting needs the colour without its alpha factor: a stored 64 at alpha 128 becomes 127.5.
      // The normal look makes that 108.4, rounded to 108, and 108 * 128 / 255 is stored as 54.
      double c[3] = {p[0] * 255.0 / a, p[1] * 255.0 / a, p[2] * 255.0 / a};
      // Taken before the loop changes c, so all three channels use the same brightness. In the
      // disabled look black gets 0.4 of the dim tone and white the full tone.
      const double luma = (0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2]) / 255.0;
      for (int i = 0; i < 3; ++i) {
        switch (look) {
          case SkinLookNormal: c[i] *= 0.85; break;
          case SkinLookHover: c[i] += (255.0 - c[i]) * 0.3; break;
          case SkinLookPressed: c[i] = c[i] * 0.35 + accent[i] * 0.65; break;
          case SkinLookDisabled: c[i] = dim[i] * (0.4 + 0.6 * luma); break;
        }
        p[i] = static_cast<uint8_t>(Clamp255(c[i]) * a / 255);
      }
    }
  cairo_surface_mark_dirty(surface);
}
