// orvane-skingen --splash <folder> <photo> writes the editor's splash pictures (resources/montrix/
// splash/, made once and kept with the sources) from a photo.
//
// orvane-skingen <theme folder> <icon folder>: writes the dark theme's skin pictures into
// <theme folder>/Dark/{100,125,150,200}/ (with the Transitions/ and Filters/ folders, whose library
// pictures orvane-effectsshot draws). Buttons and other icons are icons of the icon theme in
// <icon folder>, rendered at each scale, every state a tint of the same icon (SkinIconTable).
// The rest is drawn here: slider channels and heads, scroll-bar slices, patterns, ruler handles,
// the product mark and the banners. A missing icon or a picture that cannot be written fails the
// run with the picture's name; nothing is left half-written as a plain plate.
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SkinIconRenderer.h"
#include "SkinIconTable.h"
#include "SkinTables.h"
#include "Utf.h"
#include "atlimage.h"

namespace {

struct Tone {
  double r, g, b;
};
Tone Hex(unsigned v) { return Tone{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

const Tone kAccent = Hex(0x2386EC), kGrey = Hex(0x4F5C65), kLight = Hex(0xDEE0E2), kPlate = Hex(0x2A3840);

struct StateSize {
  int w, h;
};

const int kChannelLength = 640;
const int kScrollLength = 80, kScrollThickness = 17;
// The produce wizard's strip left of its 420-pixel first page, in its 640-pixel window.
const int kWizardBannerStrip = 640 - 420 - 2;

// The slider channel pieces: the part up to the position (left, top) and the rest (right, bottom).
bool IsChannel(int k) {
  return k == 29 || k == 30 || k == 31 || k == 32 || k == 49 || k == 50 || k == 53 || k == 54 || k == 116 ||
         k == 117 || k == 128 || k == 129 || k == 145 || k == 146;
}
bool ChannelHorizontal(int k) { return !(k == 31 || k == 32 || k == 53 || k == 54); }
bool ChannelFilled(int k) { return k == 29 || k == 31 || k == 49 || k == 54 || k == 116 || k == 128 || k == 145; }
bool IsSliderHead(int k) { return k == 33 || k == 34 || k == 48 || k == 52 || k == 115 || k == 127 || k == 147; }

bool Has(const std::u16string& name, const char16_t* part) { return name.find(part) != std::u16string::npos; }

// One state picture's size at 100 %.
StateSize SizeOf(int k, const std::u16string& name) {
  if (k == 10 || k == 11) return {120, 24};
  if (k >= 12 && k <= 17) return {24, 24};
  // Slider channels are drawn at their own size, so each is longer than any channel it fills.
  if (IsChannel(k)) return ChannelHorizontal(k) ? StateSize{kChannelLength, 6} : StateSize{6, kChannelLength};
  if (k == 33 || k == 48 || k == 115 || k == 127 || k == 147) return {12, 12};
  if (k == 34 || k == 52 || k == 148 || k == 149) return {10, 10};
  if (k == 35) return {10, 14};
  // One scroll-bar state: arrow, page, thumb, page, arrow along the bar, as thick as a bar.
  if (k == 56) return {kScrollLength, kScrollThickness};
  if (k == 57) return {kScrollThickness, kScrollLength};
  // The kind icons sit in the item's lower band beside the name; the other item pictures fill it.
  if (k >= 64 && k <= 66) return {16, 16};
  if (k >= 67 && k <= 69) return {64, 48};
  if (k >= 72 && k <= 74) return {12, 16};
  // The library pictures fill the library item's picture area.
  if (Has(name, u"Transitions/") || Has(name, u"Filters/")) return {120, 90};
  if (k == 138 || k == 139) return {80, 60};
  if (k == 88 || k == 89) return {60, 60};
  if (k == 91 || k == 92) return {48, 48};
  if (k == 93 || k == 94) return {6, 20};
  if (k >= 108 && k <= 111) return {14, 14};
  if (k >= 121 && k <= 123) return {32, 32};
  if (k == 141) return {480, 80};
  if (k == 142) return {400, 120};
  if (k == 143) return {10, 6};
  // The empty bin's picture, and its import button, a plate the button writes its text on: the
  // hint above it is as wide as the button.
  if (k == 59) return {48, 48};
  if (k == 60) return {200, 34};
  if (k == 144) return {60, 40};
  if (k == 37 || k == 38 || k == 39 || k == 40 || k == 41 || k == 120 || k == 140 || k == 150) return {16, 16};
  if ((k >= 42 && k <= 47) || k == 51 || k == 55 || k == 36 || k == 112 || k == 113 || k == 114 || k == 118)
    return {24, 24};
  return {20, 20};
}

// A picture being made: a strip of `states` state pictures of w x h, side by side or stacked.
struct Strip {
  cairo_surface_t* surface = nullptr;
  int w = 0, h = 0, states = 1;
  bool horizontal = true;
  double scale = 1.0;

  Strip(int stateW, int stateH, int count, bool side, double s)
      : w(stateW), h(stateH), states(count), horizontal(side), scale(s) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side ? w * count : w, side ? h : h * count);
  }
  ~Strip() { cairo_surface_destroy(surface); }
  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;

  int X(int state) const { return horizontal ? state * w : 0; }
  int Y(int state) const { return horizontal ? 0 : state * h; }
  double S(double v) const { return v * scale; }
  // Saved through CImage, which keeps the alpha channel of every picture (a skin file is always
  // 32 bits with alpha, also where it is opaque), with straight colours.
  bool Save(const std::string& path) {
    cairo_surface_flush(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    CImage image;
    if (!image.Create(width, -height, 32, CImage::createAlphaChannel)) return false;
    for (int y = 0; y < height; ++y) {
      BYTE* out = static_cast<BYTE*>(image.GetPixelAddress(0, y));
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = data + y * stride + x * 4;
        const int a = p[3];
        for (int c = 0; c < 3; ++c) out[x * 4 + c] = a ? static_cast<BYTE>(std::min(255, (p[c] * 255 + a / 2) / a)) : 0;
        out[x * 4 + 3] = static_cast<BYTE>(a);
      }
    }
    return SUCCEEDED(image.Save(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(path).c_str())));
  }
};

void SetTone(cairo_t* cr, Tone t, double alpha = 1.0) { cairo_set_source_rgba(cr, t.r, t.g, t.b, alpha); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Text in the DejaVu face, its left edge at x and its middle at y.
PangoLayout* TextLayout(cairo_t* cr, const char* text, double pixels, bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(bold ? "DejaVu Sans Bold" : "DejaVu Sans");
  pango_font_description_set_absolute_size(font, pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text, -1);
  return layout;
}

// Draws the text from x, centred on y; a text wider than maxWidth (when given) is set smaller
// until it fits.
void DrawText(cairo_t* cr, const char* text, double x, double y, double pixels, bool bold, Tone t,
              double maxWidth = 0) {
  PangoLayout* layout = TextLayout(cr, text, pixels, bold);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(layout, &tw, &th);
  for (; maxWidth > 0 && tw > maxWidth && pixels > 4; pixels *= 0.95) {
    g_object_unref(layout);
    layout = TextLayout(cr, text, pixels * 0.95, bold);
    pango_layout_get_pixel_size(layout, &tw, &th);
  }
  SetTone(cr, t);
  cairo_move_to(cr, x, y - th / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

// The product mark: a rounded accent square holding a play triangle over a film edge.
void DrawMark(cairo_t* cr, double x, double y, double size) {
  cairo_pattern_t* fill = cairo_pattern_create_linear(x, y, x + size, y + size);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0x3D / 255.0, 0xAE / 255.0, 0xE9 / 255.0);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0x1A / 255.0, 0x5F / 255.0, 0xB4 / 255.0);
  RoundedRect(cr, x, y, size, size, size * 0.22);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_move_to(cr, x + size * 0.36, y + size * 0.26);
  cairo_line_to(cr, x + size * 0.76, y + size * 0.5);
  cairo_line_to(cr, x + size * 0.36, y + size * 0.74);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

void DrawChannel(Strip& s, int k) {
  cairo_t* cr = cairo_create(s.surface);
  SetTone(cr, ChannelFilled(k) ? kAccent : kGrey);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// A round head: a light disc with an accent ring.
void DrawHead(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  const double r = std::min(s.w, s.h) / 2.0;
  cairo_arc(cr, s.w / 2.0, s.h / 2.0, r - 0.5, 0, 2 * M_PI);
  SetTone(cr, kLight);
  cairo_fill_preserve(cr);
  SetTone(cr, kAccent);
  cairo_set_line_width(cr, std::max(1.0, r * 0.35));
  cairo_stroke(cr);
  cairo_destroy(cr);
}

// The Add Track strip's flag: an accent pennant on a short pole.
void DrawFlag(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  const double w = s.w, h = s.h;
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, w, 0);
  cairo_line_to(cr, w, h * 0.7);
  cairo_line_to(cr, w / 2, h);
  cairo_line_to(cr, 0, h * 0.7);
  cairo_close_path(cr);
  SetTone(cr, kAccent);
  cairo_fill(cr);
  cairo_destroy(cr);
}

// Ruler handles: the selection's left and right brackets and the playhead's marker.
void DrawRulerHandle(Strip& s, int k) {
  cairo_t* cr = cairo_create(s.surface);
  const double w = s.w, h = s.h;
  if (k == 74) {
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, 0.5);
    cairo_line_to(cr, w - 0.5, h * 0.6);
    cairo_line_to(cr, w / 2, h - 0.5);
    cairo_line_to(cr, 0.5, h * 0.6);
    cairo_close_path(cr);
    SetTone(cr, kAccent);
  } else {
    const bool left = k == 72;
    cairo_move_to(cr, left ? w - 0.5 : 0.5, 0.5);
    cairo_line_to(cr, left ? 0.5 : w - 0.5, h / 2);
    cairo_line_to(cr, left ? w - 0.5 : 0.5, h - 0.5);
    cairo_close_path(cr);
    SetTone(cr, Hex(0x10C020));
  }
  cairo_fill(cr);
  cairo_destroy(cr);
}

// Hatching laid over locked tracks and missing clips: light diagonal stripes, half transparent.
void DrawHatch(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  SetTone(cr, Hex(0xBAC4CB), 0.38);
  cairo_set_line_width(cr, s.S(1.5));
  const double step = s.S(4);
  for (double d = -s.h; d < s.w + s.h; d += step) {
    cairo_move_to(cr, d, s.h);
    cairo_line_to(cr, d + s.h, 0);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
}

// One scroll-bar state of length `len` along the bar and `thick` across it, at (x0, y0): the
// arrows, the page areas and the thumb with its caps and grip in the slices the bar cuts
// (arrow 0-17, page 17-26, thumb 26-54, page 54-63, arrow 63-80 at 100 %). States: 0 disabled,
// 1 pressed, 2 hot, 3 normal.
void DrawScrollState(cairo_t* cr, int x0, int y0, int len, int thick, bool alongX, int state, double scale) {
  cairo_save(cr);
  cairo_translate(cr, x0, y0);
  if (!alongX) {
    // Draw along x and turn it onto the vertical bar.
    cairo_matrix_t m = {0, 1, 1, 0, 0, 0};
    cairo_transform(cr, &m);
  }
  auto at = [&](double v) { return std::round(v * scale); };
  const Tone page = Hex(0x2C373F);
  const Tone thumb[4] = {Hex(0x3A444B), kAccent, Hex(0x8A969E), Hex(0x6A767E)};
  const Tone arrow[4] = {Hex(0x4F5C65), Hex(0xFFFFFF), Hex(0xFFFFFF), Hex(0xBAC4CB)};
  SetTone(cr, page);
  cairo_rectangle(cr, 0, 0, len, thick);
  cairo_fill(cr);
  // Arrows: a triangle pointing out of the bar at each end.
  const double a = at(17), inset = std::max(1.0, at(5)), mid = thick / 2.0, half = thick * 0.22;
  SetTone(cr, arrow[state]);
  cairo_move_to(cr, inset, mid);
  cairo_line_to(cr, a - inset, mid - half);
  cairo_line_to(cr, a - inset, mid + half);
  cairo_close_path(cr);
  cairo_move_to(cr, len - inset, mid);
  cairo_line_to(cr, len - a + inset, mid - half);
  cairo_line_to(cr, len - a + inset, mid + half);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Thumb: a bar a little thinner than the track, with three grip lines in its middle slice.
  const double t0 = at(26), t1 = at(54), across = std::max(1.0, at(4));
  SetTone(cr, thumb[state]);
  cairo_rectangle(cr, t0, across, t1 - t0, thick - 2 * across);
  cairo_fill(cr);
  SetTone(cr, Hex(0x202B32), 0.8);
  for (int line = 0; line < 3; ++line) {
    const double x = t0 + at(10) + line * std::max(2.0, at(4)) + 0.5;
    cairo_rectangle(cr, x - 0.5, across + std::max(1.0, at(2)), 1, thick - 2 * across - 2 * std::max(1.0, at(2)));
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawScroll(Strip& s, int k) {
  cairo_t* cr = cairo_create(s.surface);
  for (int st = 0; st < s.states; ++st)
    DrawScrollState(cr, s.X(st), s.Y(st), k == 56 ? s.w : s.h, k == 56 ? s.h : s.w, k == 56, st, s.scale);
  cairo_destroy(cr);
}

// The audio recorder's level pieces: lit and unlit.
void DrawLevel(Strip& s, int k) {
  cairo_t* cr = cairo_create(s.surface);
  RoundedRect(cr, 0, 0, s.w, s.h, s.S(1.5));
  SetTone(cr, k == 93 ? Hex(0x10C020) : kGrey);
  cairo_fill(cr);
  cairo_destroy(cr);
}

// The product logo of the title bar: the mark and the name, with a red dot when messages wait.
void DrawLogo(Strip& s, bool message) {
  cairo_t* cr = cairo_create(s.surface);
  const double m = s.S(2), size = s.h - 2 * m;
  DrawMark(cr, m, m, size);
  DrawText(cr, "Orvane", m + size + s.S(6), s.h / 2.0, s.S(14), true, Hex(0xCED8DF));
  if (message) {
    cairo_arc(cr, m + size - s.S(1), m + s.S(3), s.S(4), 0, 2 * M_PI);
    SetTone(cr, Hex(0xDA4453));
    cairo_fill(cr);
  }
  cairo_destroy(cr);
}

// The banners of the produce wizard and of the about box: a dark blue gradient, the mark and the
// product's name, within the banner's first `visible` pixels (the produce wizard's first page
// covers all of its banner but the strip at its left).
void DrawBanner(Strip& s, const char* subtitle, double visible) {
  cairo_t* cr = cairo_create(s.surface);
  cairo_pattern_t* back = cairo_pattern_create_linear(0, 0, s.w, s.h);
  cairo_pattern_add_color_stop_rgb(back, 0, 0x1B / 255.0, 0x2B / 255.0, 0x35 / 255.0);
  cairo_pattern_add_color_stop_rgb(back, 1, 0x10 / 255.0, 0x3A / 255.0, 0x66 / 255.0);
  cairo_set_source(cr, back);
  cairo_paint(cr);
  cairo_pattern_destroy(back);
  const double size = s.h * 0.56, x = s.h * 0.22, y = (s.h - size) / 2;
  DrawMark(cr, x, y, size);
  const double textX = x + size + s.S(12), room = visible - textX - s.S(6);
  DrawText(cr, "Orvane Montrix 3", textX, s.h * 0.42, s.h * 0.24, true, Hex(0xFFFFFF), room);
  DrawText(cr, subtitle, textX + s.S(1), s.h * 0.72, s.h * 0.13, false, Hex(0xCED8DF), room);
  SetTone(cr, kAccent);
  cairo_rectangle(cr, 0, s.h - s.S(3), s.w, s.S(3));
  cairo_fill(cr);
  cairo_destroy(cr);
}

// The empty bin's import button: a rounded accent plate per state (normal, hover, disabled,
// pressed), stacked; the button draws its text over it.
void DrawImportPlate(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  const Tone fill[4] = {kAccent, Hex(0x3D9AF2), Hex(0x33404A), Hex(0x1A6CC0)};
  for (int st = 0; st < s.states; ++st) {
    const double m = s.S(1);
    RoundedRect(cr, s.X(st) + m, s.Y(st) + m, s.w - 2 * m, s.h - 2 * m, s.S(4));
    SetTone(cr, fill[st]);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
}

// The audio effect library's fades: a waveform under a rising or falling envelope.
void DrawFade(Strip& s, bool in) {
  cairo_t* cr = cairo_create(s.surface);
  SetTone(cr, kPlate);
  cairo_paint(cr);
  const double mid = s.h / 2.0, reach = s.h * 0.38, step = s.S(2);
  SetTone(cr, Hex(0x3DAEE9));
  cairo_set_line_width(cr, std::max(1.0, s.S(1)));
  for (double x = s.S(6); x < s.w - s.S(6); x += step) {
    const double t = (x - s.S(6)) / (s.w - s.S(12));
    const double env = in ? t : 1 - t;
    const double wave = 0.55 + 0.45 * std::fabs(std::sin(x * 0.9 / s.scale) * std::cos(x * 0.23 / s.scale));
    cairo_move_to(cr, x + 0.5, mid - reach * env * wave);
    cairo_line_to(cr, x + 0.5, mid + reach * env * wave);
  }
  cairo_stroke(cr);
  SetTone(cr, Hex(0xFFFFFF), 0.85);
  cairo_set_line_width(cr, s.S(1.5));
  cairo_move_to(cr, s.S(6), in ? mid : mid - reach);
  cairo_line_to(cr, s.w - s.S(6), in ? mid - reach : mid);
  cairo_stroke(cr);
  cairo_destroy(cr);
}

// A light chevron pointing down in every state, tinted by state (combo box: disabled, hover, normal).
void DrawComboArrow(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  for (int st = 0; st < s.states; ++st) {
    const double x = s.X(st), y = s.Y(st), lw = std::max(1.2, s.S(1.6));
    cairo_move_to(cr, x + lw, y + lw);
    cairo_line_to(cr, x + s.w / 2.0, y + s.h - lw);
    cairo_line_to(cr, x + s.w - lw, y + lw);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetTone(cr, Hex(0xEFF0F1));
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  const SkinLook looks[3] = {SkinLookDisabled, SkinLookHover, SkinLookNormal};
  for (int st = 0; st < s.states; ++st) SkinTintState(s.surface, s.X(st), s.Y(st), s.w, s.h, looks[st]);
}

// The watermark position chooser's cell: a small screen with the mark's place (normal, hover,
// disabled, chosen).
void DrawPositionCell(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  const Tone fill[4] = {Hex(0x28353E), Hex(0x313F49), Hex(0x1C252B), kAccent};
  const Tone edge[4] = {Hex(0x4F5C65), Hex(0x8A969E), Hex(0x2D363D), Hex(0x79BBFA)};
  for (int st = 0; st < s.states; ++st) {
    const double x = s.X(st), y = s.Y(st), m = s.S(2);
    RoundedRect(cr, x + m, y + m, s.w - 2 * m, s.h - 2 * m, s.S(3));
    SetTone(cr, fill[st]);
    cairo_fill_preserve(cr);
    SetTone(cr, edge[st]);
    cairo_set_line_width(cr, std::max(1.0, s.S(1)));
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
}

// The picture beside the watermark options: a striped sample the opacity slider fades.
void DrawWatermarkDemo(Strip& s) {
  cairo_t* cr = cairo_create(s.surface);
  const double stripe = s.S(8);
  for (double d = -s.h; d < s.w + s.h; d += 2 * stripe) {
    cairo_move_to(cr, d, s.h);
    cairo_line_to(cr, d + s.h, 0);
    cairo_line_to(cr, d + s.h + stripe, 0);
    cairo_line_to(cr, d + stripe, s.h);
    cairo_close_path(cr);
  }
  cairo_set_source_rgba(cr, 0xF9 / 255.0, 0xC2 / 255.0, 0x03 / 255.0, 0.63);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, 1, 1, s.w - 2, s.h - 2);
  cairo_stroke(cr);
  cairo_destroy(cr);
}

// An icon picture: the icon in every state, each state a tint of it (pictures of one state keep
// the icon's own colours).
bool DrawIcon(Strip& s, const SkinIconPicture& entry, const CSkinIconRenderer& icons, std::string& error) {
  if (static_cast<int>(std::strlen(entry.looks)) != s.states) {
    error = "the icon table gives " + std::to_string(std::strlen(entry.looks)) + " state looks for " +
            std::to_string(s.states) + " states";
    return false;
  }
  const int pixels = std::max(1, static_cast<int>(std::lround(entry.iconSize * s.scale)));
  for (int st = 0; st < s.states; ++st) {
    const int x = s.X(st), y = s.Y(st);
    if (entry.plate) {
      cairo_t* cr = cairo_create(s.surface);
      SetTone(cr, kPlate);
      cairo_rectangle(cr, x, y, s.w, s.h);
      cairo_fill(cr);
      cairo_destroy(cr);
    }
    const int top = entry.iconTop < 0 ? y + (s.h - pixels) / 2 : y + static_cast<int>(std::lround(entry.iconTop * s.scale));
    if (!icons.Render(s.surface, entry.icon, x + (s.w - pixels) / 2, top, pixels, error)) return false;
    if (s.states > 1) {
      const char c = entry.looks[st];
      const SkinLook look = c == 'H' ? SkinLookHover : c == 'P' ? SkinLookPressed : c == 'D' ? SkinLookDisabled : SkinLookNormal;
      SkinTintState(s.surface, x, y, s.w, s.h, look);
    }
  }
  return true;
}

// Draws the member k (or a recorder picture when k < 0) that is not an icon.
bool DrawPicture(Strip& s, int k, const std::u16string& name) {
  if (IsChannel(k)) DrawChannel(s, k);
  else if (IsSliderHead(k)) DrawHead(s);
  else if (k == 35) DrawFlag(s);
  else if (k == 56 || k == 57) DrawScroll(s, k);
  else if (k == 41 || k == 150) DrawHatch(s);
  else if (k >= 72 && k <= 74) DrawRulerHandle(s, k);
  else if (k == 93 || k == 94) DrawLevel(s, k);
  else if (k == 10 || k == 11) DrawLogo(s, k == 11);
  else if (k == 141) DrawBanner(s, "Produce and share your video", s.S(kWizardBannerStrip));
  else if (k == 142) DrawBanner(s, "Video editor and screen recorder", s.w);
  else if (k == 138 || k == 139) DrawFade(s, k == 138);
  else if (k == 143) DrawComboArrow(s);
  else if (k == 144) DrawPositionCell(s);
  else if (k == 60) DrawImportPlate(s);
  else {
    std::fprintf(stderr, "orvane-skingen: %s: neither an icon nor a drawn picture\n", Utf16ToUtf8(name).c_str());
    return false;
  }
  return true;
}

// The screen recorder's own pictures (in "Screen Capture/" and beside the shared ones) that are
// not icons: the panel plate, the level meter and watermark slider pieces, the on/off switch.
enum class RecorderKind { Panel, Plate, ChannelFilled, ChannelEmpty, SwitchOff, SwitchTrack, SwitchKnob, Head, Clear, Icon };
struct RecorderImage {
  const char* name;
  RecorderKind kind;
  StateSize size;  // one state at 100 %
  int states;      // stacked
};
const RecorderImage kRecorderImages[] = {
    {"Screen Capture/Screen_Capture_Background.png", RecorderKind::Panel, {691, 410}, 1},
    {"Screen Capture/Screen_Capture_Lock.png", RecorderKind::Icon, {20, 24}, 4},
    {"Screen Capture/Screen_Capture_Save.png", RecorderKind::Icon, {24, 24}, 4},
    {"Screen Capture/Screen_Capture_Discard.png", RecorderKind::Icon, {26, 26}, 4},
    {"Screen Capture/Screen_Capture_Record.png", RecorderKind::Icon, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Start.png", RecorderKind::Icon, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Pause.png", RecorderKind::Icon, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Extend.png", RecorderKind::Icon, {26, 21}, 4},
    {"Screen Capture/Screen_Capture_Shrink.png", RecorderKind::Icon, {26, 21}, 4},
    {"Screen Capture/Screen_Capture_Volume_Left.png", RecorderKind::ChannelFilled, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Volume_Right.png", RecorderKind::ChannelEmpty, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_SwitchButton.png", RecorderKind::SwitchOff, {38, 22}, 2},
    {"Screen Capture/Screen_Capture_SwitchButton_Background.png", RecorderKind::SwitchTrack, {38, 22}, 1},
    {"Screen Capture/Screen_Capture_SwitchButton_Slider.png", RecorderKind::SwitchKnob, {18, 18}, 2},
    {"Screen Capture/Screen_Capture_Camera_View.png", RecorderKind::Icon, {354, 264}, 1},
    {"Screen Capture/Screen_Capture_Time_Count.png", RecorderKind::Plate, {300, 200}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Left.png", RecorderKind::ChannelFilled, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Right.png", RecorderKind::ChannelEmpty, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Head.png", RecorderKind::Head, {12, 12}, 1},
    {"Screen Capture/Screen_Capture_Transparent.png", RecorderKind::Clear, {16, 16}, 1},
    {"Menu_Checked.png", RecorderKind::Icon, {16, 16}, 1},
};

// A pill across the box: the tone's rounded bar with half-circle ends.
void FillPill(cairo_t* cr, double x, double y, double w, double h, Tone t) {
  RoundedRect(cr, x, y, w, h, h / 2);
  SetTone(cr, t);
  cairo_fill(cr);
}

void DrawRecorderPicture(Strip& s, RecorderKind kind) {
  cairo_t* cr = cairo_create(s.surface);
  const Tone off = kGrey, knob = Hex(0xE6E9EB), dim = Hex(0x8A969E);
  for (int st = 0; st < s.states; ++st) {
    const double y = s.Y(st);
    switch (kind) {
      case RecorderKind::Plate:
        SetTone(cr, Hex(0x212B32));  // the panel's colour
        cairo_paint(cr);
        break;
      case RecorderKind::ChannelFilled: SetTone(cr, kAccent); cairo_paint(cr); break;
      case RecorderKind::ChannelEmpty: SetTone(cr, kGrey); cairo_paint(cr); break;
      case RecorderKind::SwitchOff: {
        // The whole switch at off: a grey track with the knob at its left end.
        FillPill(cr, 0, y, s.w, s.h, st == 0 ? off : Hex(0x333D44));
        const double k = s.h - s.S(4);
        cairo_arc(cr, s.S(2) + k / 2, y + s.h / 2.0, k / 2, 0, 2 * M_PI);
        SetTone(cr, st == 0 ? knob : dim);
        cairo_fill(cr);
        break;
      }
      case RecorderKind::SwitchTrack: FillPill(cr, 0, y, s.w, s.h, kAccent); break;
      case RecorderKind::SwitchKnob:
        cairo_arc(cr, s.w / 2.0, y + s.h / 2.0, s.h / 2.0 - 0.5, 0, 2 * M_PI);
        SetTone(cr, st == 0 ? knob : dim);
        cairo_fill(cr);
        break;
      default: break;
    }
  }
  cairo_destroy(cr);
  if (kind == RecorderKind::Head) DrawHead(s);
}

// The recorder panel's plate: the panel's colour, the line between its upper part and the part
// that collapses, the webcam's picture area as the camera view shows it (the area's window is
// hidden while no live picture runs), and the names of the three switches with their icons left
// of each switch (the panel has no texts of its own there). Places are those of the panel's
// controls at 100 %.
bool DrawRecorderPanel(Strip& s, const CSkinIconRenderer& icons, std::string& error) {
  cairo_t* cr = cairo_create(s.surface);
  SetTone(cr, Hex(0x212B32));
  cairo_paint(cr);
  const double ax = s.S(11), ay = s.S(134), aw = s.S(365) - ax, ah = s.S(398) - ay;
  SetTone(cr, kPlate);
  cairo_rectangle(cr, ax, ay, aw, ah);
  cairo_fill(cr);
  const int camera = std::max(1, static_cast<int>(std::lround(64 * s.scale)));
  if (!icons.Render(s.surface, "camera-web", static_cast<int>(ax + (aw - camera) / 2),
                    static_cast<int>(ay + (ah - camera) / 2), camera, error)) {
    cairo_destroy(cr);
    return false;
  }
  SetTone(cr, Hex(0x2C373F));
  cairo_rectangle(cr, s.S(11), s.S(126), s.w - s.S(22), std::max(1.0, s.S(1)));
  for (const double y : {211.0, 333.0}) cairo_rectangle(cr, s.S(445), s.S(y), s.S(226), std::max(1.0, s.S(1)));
  cairo_fill(cr);
  const struct {
    const char* icon;
    const char* text;
    double centre;  // the switch's middle
  } rows[] = {{"camera-web", "Webcam", 153}, {"audio-input-microphone", "Microphone", 239}, {"audio-volume-high", "System Audio", 357}};
  const int pixels = std::max(1, static_cast<int>(std::lround(16 * s.scale)));
  bool drawn = true;
  for (const auto& row : rows) {
    const double y = s.S(row.centre);
    DrawText(cr, row.text, s.S(445 + 24), y, s.S(13), false, Hex(0xDEE0E2), s.S(633 - 469 - 8));
    if (!icons.Render(s.surface, row.icon, static_cast<int>(s.S(447)), static_cast<int>(std::lround(y - pixels / 2.0)),
                      pixels, error))
      drawn = false;
  }
  cairo_destroy(cr);
  return drawn;
}

bool MakeFolder(const std::string& p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

// The editor's splash pictures, by DPI class: the photo under a dark veil on the left that holds
// the mark and the product's name; the program writes its loading text in the lower left.
// Saved as 24-bit pictures, as the splash's bitmap resources are.
bool WriteSplash(const std::string& folder, const std::string& photo) {
  CImage source;
  if (FAILED(source.Load(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(photo).c_str()))) || source.GetBPP() < 24) {
    std::fprintf(stderr, "orvane-skingen: splash: cannot read %s\n", photo.c_str());
    return false;
  }
  const int sw = source.GetWidth(), sh = source.GetHeight(), bytes = source.GetBPP() / 8;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int pstride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < sh; ++y) {
    const BYTE* row = static_cast<const BYTE*>(source.GetPixelAddress(0, y));
    for (int x = 0; x < sw; ++x) std::memcpy(data + y * pstride + x * 4, row + x * bytes, 3);
  }
  cairo_surface_mark_dirty(picture);
  const struct {
    const char* name;
    int w, h;
  } sizes[] = {{"Splash100.png", 659, 394}, {"Splash125.png", 824, 493}, {"Splash150.png", 988, 591}, {"Splash200.png", 1318, 788}};
  bool ok = true;
  for (const auto& size : sizes) {
    Strip s(size.w, size.h, 1, true, size.w / 659.0);
    cairo_t* cr = cairo_create(s.surface);
    const double cover = std::max(static_cast<double>(size.w) / sw, static_cast<double>(size.h) / sh);
    cairo_save(cr);
    cairo_translate(cr, (size.w - sw * cover) / 2, (size.h - sh * cover) / 2);
    cairo_scale(cr, cover, cover);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_t* veil = cairo_pattern_create_linear(0, 0, size.w, 0);
    cairo_pattern_add_color_stop_rgba(veil, 0, 0x10 / 255.0, 0x18 / 255.0, 0x1E / 255.0, 0.92);
    cairo_pattern_add_color_stop_rgba(veil, 0.55, 0x10 / 255.0, 0x18 / 255.0, 0x1E / 255.0, 0.55);
    cairo_pattern_add_color_stop_rgba(veil, 1, 0x10 / 255.0, 0x18 / 255.0, 0x1E / 255.0, 0.0);
    cairo_set_source(cr, veil);
    cairo_paint(cr);
    cairo_pattern_destroy(veil);
    const double mark = s.S(64), x = s.S(40), y = s.S(56);
    DrawMark(cr, x, y, mark);
    DrawText(cr, "Orvane Montrix 3", x, y + mark + s.S(40), s.S(40), true, Hex(0xFFFFFF));
    DrawText(cr, "Video editor and screen recorder", x + s.S(2), y + mark + s.S(80), s.S(17), false, Hex(0xCED8DF));
    SetTone(cr, kAccent);
    cairo_rectangle(cr, 0, size.h - s.S(4), size.w, s.S(4));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.surface);
    CImage image;
    const unsigned char* px = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    if (!image.Create(size.w, -size.h, 24)) return false;
    for (int row = 0; row < size.h; ++row) {
      BYTE* out = static_cast<BYTE*>(image.GetPixelAddress(0, row));
      for (int col = 0; col < size.w; ++col) std::memcpy(out + col * 3, px + row * stride + col * 4, 3);
    }
    const std::string path = folder + "/" + size.name;
    if (FAILED(image.Save(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(path).c_str())))) {
      std::fprintf(stderr, "orvane-skingen: cannot write %s\n", path.c_str());
      ok = false;
    }
  }
  cairo_surface_destroy(picture);
  return ok;
}

// Makes one picture; on failure says which picture and why.
bool WritePicture(const std::string& folder, const std::string& file, int k, StateSize size, int states,
                  bool horizontal, double scale, const CSkinIconRenderer& icons) {
  const std::u16string name = Utf8ToUtf16(file);
  const int w = std::max(1, static_cast<int>(size.w * scale)), h = std::max(1, static_cast<int>(size.h * scale));
  Strip strip(w, h, states, horizontal, scale);
  std::string error;
  bool made = true;
  if (const SkinIconPicture* entry = FindSkinIconPicture(name)) {
    made = DrawIcon(strip, *entry, icons, error);
  } else if (k >= 0) {
    made = DrawPicture(strip, k, name);
  } else {
    for (const RecorderImage& r : kRecorderImages)
      if (file == r.name) {
        if (r.kind == RecorderKind::Panel)
          made = DrawRecorderPanel(strip, icons, error);
        else
          DrawRecorderPicture(strip, r.kind);
      }
  }
  if (made && !strip.Save(folder + "/" + file)) {
    made = false;
    error = "cannot write " + folder + "/" + file;
  }
  if (!made && !error.empty())
    std::fprintf(stderr, "orvane-skingen: %s at %d %%: %s\n", file.c_str(), static_cast<int>(scale * 100), error.c_str());
  return made;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--splash") == 0) return WriteSplash(argv[2], argv[3]) ? 0 : 1;
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane-skingen <theme folder> <icon folder>\n"
                         "       orvane-skingen --splash <folder> <photo>\n");
    return 2;
  }
  const std::string root = argv[1];
  const CSkinIconRenderer icons(argv[2]);
  const int scales[4] = {100, 125, 150, 200};
  int failures = 0;
  if (!MakeFolder(root) || !MakeFolder(root + "/Dark")) {
    std::fprintf(stderr, "orvane-skingen: cannot create %s/Dark\n", root.c_str());
    return 1;
  }
  for (int scale : scales) {
    const std::string folder = root + "/Dark/" + std::to_string(scale);
    if (!MakeFolder(folder) || !MakeFolder(folder + "/Transitions") || !MakeFolder(folder + "/Filters") ||
        !MakeFolder(folder + "/Screen Capture")) {
      std::fprintf(stderr, "orvane-skingen: cannot create %s\n", folder.c_str());
      return 1;
    }
    const double s = scale / 100.0;
    for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
      const SKINIMAGEFILE* f = GetSkinImageFile(k);
      const std::u16string name = f->fileName;
      // The library's sample pictures and tiles are the effects' own (orvane-effectsshot --tiles).
      if (Has(name, u"Transitions/") || Has(name, u"Filters/")) continue;
      if (!WritePicture(folder, Utf16ToUtf8(name), k, SizeOf(k, name), f->stateCount, f->horizontal != 0, s, icons))
        ++failures;
    }
    {
      Strip demo(static_cast<int>(160 * s), static_cast<int>(90 * s), 1, true, s);
      DrawWatermarkDemo(demo);
      if (!demo.Save(folder + "/Watermark_Opacity_Demo.png")) ++failures;
    }
    for (const RecorderImage& r : kRecorderImages)
      if (!WritePicture(folder, r.name, -1, r.size, r.states, false, s, icons)) ++failures;
  }
  return failures ? 1 : 0;
}
