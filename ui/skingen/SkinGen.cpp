// orvane-skingen <theme folder>: writes the dark theme's skin pictures into
// <theme folder>/Dark/{100,125,150,200}/ (with Transitions/ and Filters/). The pictures are plain:
// a dark plate per state, a light edge whose tone tells the state, and a simple glyph. Slider
// channels are long flat bars, and the scroll-bar pictures hold the slices the scroll bar cuts.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "SkinTables.h"
#include "Utf.h"
#include "atlimage.h"

namespace {

struct Canvas {
  CImage& img;
  void Put(int x, int y, BYTE r, BYTE g, BYTE b, BYTE a) {
    if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) return;
    BYTE* p = (BYTE*)img.GetPixelAddress(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  }
};

struct Tone {
  BYTE r, g, b;
};

// Normal, hover, pressed/checked, disabled.
const Tone kEdge[4] = {{0x8A, 0x96, 0x9E}, {0xCE, 0xD8, 0xDF}, {0x23, 0x86, 0xEC}, {0x4F, 0x5C, 0x65}};
const Tone kGlyph[4] = {{0xBA, 0xC4, 0xCB}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0x5A, 0x64, 0x6B}};
const Tone kPlate = {0x20, 0x2B, 0x32};

struct Box {
  int x, y, w, h;
};

// Picture size of one state at 100 %.
struct StateSize {
  int w, h;
};

const int kChannelLength = 640;
const int kScrollLength = 80, kScrollThickness = 17;

// The slider channel pieces: the part up to the position (left, top) and the rest (right, bottom).
bool IsChannel(int k) {
  return k == 29 || k == 30 || k == 31 || k == 32 || k == 49 || k == 50 || k == 53 || k == 54 || k == 116 ||
         k == 117 || k == 128 || k == 129 || k == 145 || k == 146;
}
bool ChannelHorizontal(int k) { return !(k == 31 || k == 32 || k == 53 || k == 54); }
bool ChannelFilled(int k) { return k == 29 || k == 31 || k == 49 || k == 54 || k == 116 || k == 128 || k == 145; }

StateSize SizeOf(int k, const std::u16string& name) {
  auto has = [&](const char16_t* s) { return name.find(s) != std::u16string::npos; };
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
  if (k >= 64 && k <= 69) return {64, 48};
  if (k >= 72 && k <= 74) return {12, 16};
  if (has(u"Transitions/") || has(u"Filters/") || k == 138 || k == 139) return {80, 60};
  if (k == 88 || k == 89) return {60, 60};
  if (k == 91 || k == 92) return {48, 48};
  if (k == 93 || k == 94) return {6, 20};
  if (k >= 108 && k <= 111) return {14, 14};
  if (k >= 121 && k <= 123) return {32, 32};
  if (k == 141) return {480, 80};
  if (k == 142) return {400, 120};
  if (k == 143) return {10, 6};
  if (k == 144) return {60, 40};
  if (k == 37 || k == 38 || k == 39 || k == 40 || k == 41 || k == 120 || k == 140 || k == 150) return {16, 16};
  if ((k >= 42 && k <= 47) || k == 51 || k == 55 || k == 36 || k == 112 || k == 113 || k == 114 || k == 118)
    return {24, 24};
  return {20, 20};
}

enum class Glyph { None, Cross, Bar, Square, TwoSquares, Dot, Plus, Minus, Up, Down, Left, Right, Pause, Lock, Bars };

Glyph GlyphOf(const std::u16string& name) {
  auto has = [&](const char16_t* s) { return name.find(s) != std::u16string::npos; };
  if (has(u"Close") || has(u"Remove") || has(u"Invalid") || has(u"Error") || has(u"Discard")) return Glyph::Cross;
  if (has(u"Capture_Start")) return Glyph::Right;
  if (has(u"Capture_Save")) return Glyph::Square;
  if (has(u"Capture_Extend")) return Glyph::Down;
  if (has(u"Capture_Shrink")) return Glyph::Up;
  if (has(u"Restore")) return Glyph::TwoSquares;
  if (has(u"Min") || has(u"Zoomout")) return Glyph::Minus;
  if (has(u"Max") || has(u"FullScreen") || has(u"Stop")) return Glyph::Square;
  if (has(u"Pause")) return Glyph::Pause;
  if (has(u"Play") || has(u"Next") || has(u"SeekRight") || has(u"Redo") || has(u"_Right")) return Glyph::Right;
  if (has(u"Previous") || has(u"SeekLeft") || has(u"Undo") || has(u"_Left")) return Glyph::Left;
  if (has(u"Add") || has(u"Zoomin") || has(u"Import")) return Glyph::Plus;
  if (has(u"Arrow_Up") || has(u"_Top")) return Glyph::Up;
  if (has(u"Arrow") || has(u"_Bottom")) return Glyph::Down;
  if (has(u"Lock")) return Glyph::Lock;
  if (has(u"Record") || has(u"Head") || has(u"Button") || has(u"Volume") || has(u"Mute")) return Glyph::Dot;
  if (has(u"Scroll") || has(u"Alignment") || has(u"List")) return Glyph::Bars;
  if (has(u"Channel") || has(u"Slider_")) return Glyph::None;
  return Glyph::Bar;
}

void FillBox(Canvas& c, Box b, Tone t, BYTE a) {
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) c.Put(x, y, t.r, t.g, t.b, a);
}

void FrameBox(Canvas& c, Box b, Tone t) {
  for (int x = b.x; x < b.x + b.w; ++x) {
    c.Put(x, b.y, t.r, t.g, t.b, 255);
    c.Put(x, b.y + b.h - 1, t.r, t.g, t.b, 255);
  }
  for (int y = b.y; y < b.y + b.h; ++y) {
    c.Put(b.x, y, t.r, t.g, t.b, 255);
    c.Put(b.x + b.w - 1, y, t.r, t.g, t.b, 255);
  }
}

void DrawGlyph(Canvas& c, Box b, Glyph g, Tone t, int pen) {
  int m = std::max(1, std::min(b.w, b.h) / 4);
  Box in{b.x + m, b.y + m, b.w - 2 * m, b.h - 2 * m};
  if (in.w <= 0 || in.h <= 0) return;
  double cx = in.x + in.w / 2.0, cy = in.y + in.h / 2.0;
  for (int y = in.y; y < in.y + in.h; ++y) {
    for (int x = in.x; x < in.x + in.w; ++x) {
      double u = (x + 0.5 - in.x) / in.w, v = (y + 0.5 - in.y) / in.h;  // 0..1 inside the glyph box
      double pu = (double)pen / in.w, pv = (double)pen / in.h;
      bool on = false;
      switch (g) {
        case Glyph::None: break;
        case Glyph::Cross: on = std::fabs(u - v) < pu || std::fabs(u + v - 1) < pu; break;
        case Glyph::Bar: on = v > 0.5 - pv && v < 0.5 + pv; break;
        case Glyph::Minus: on = v > 0.5 - pv / 2 && v < 0.5 + pv / 2; break;
        case Glyph::Plus:
          on = (v > 0.5 - pv / 2 && v < 0.5 + pv / 2) || (u > 0.5 - pu / 2 && u < 0.5 + pu / 2);
          break;
        case Glyph::Square: on = u < pu || v < pv || u > 1 - pu || v > 1 - pv; break;
        case Glyph::TwoSquares: {
          bool a = u >= 0.25 && v <= 0.75 && (u < 0.25 + pu || v < pv || u > 1 - pu || v > 0.75 - pv);
          bool bb = u <= 0.75 && v >= 0.25 && (u < pu || v < 0.25 + pv || u > 0.75 - pu || v > 1 - pv);
          on = a || bb;
          break;
        }
        case Glyph::Dot: on = (x + 0.5 - cx) * (x + 0.5 - cx) / (in.w * in.w / 4.0) +
                                  (y + 0.5 - cy) * (y + 0.5 - cy) / (in.h * in.h / 4.0) <= 1.0;
          break;
        case Glyph::Right: on = std::fabs(v - 0.5) <= (1 - u) / 2; break;
        case Glyph::Left: on = std::fabs(v - 0.5) <= u / 2; break;
        case Glyph::Down: on = std::fabs(u - 0.5) <= (1 - v) / 2; break;
        case Glyph::Up: on = std::fabs(u - 0.5) <= v / 2; break;
        case Glyph::Pause: on = (u < 0.4) || (u > 0.6); break;
        case Glyph::Lock: on = (v > 0.45) || ((u < 0.25 + pu && u > 0.25) || (u > 0.75 - pu && u < 0.75) ||
                                              (v < pv && u > 0.25 && u < 0.75));
          break;
        case Glyph::Bars: on = std::fmod(v * 3, 1.0) < 0.5; break;
      }
      if (on) c.Put(x, y, t.r, t.g, t.b, 255);
    }
  }
}

// One scroll-bar state of length `len` along the bar and `thick` across it, at (x0, y0): the
// arrows, the page areas and the thumb with its caps and grip in the slices the bar cuts
// (arrow 0-17, page 17-26, thumb 26-54, page 54-63, arrow 63-80 at 100 %). States: 0 disabled,
// 1 pressed, 2 hot, 3 normal.
void DrawScrollState(Canvas& c, int x0, int y0, int len, int thick, bool alongX, int state, double scale) {
  const int tone = state == 0 ? 3 : state == 1 ? 2 : state == 2 ? 1 : 0;
  auto put = [&](int a, int b, Tone t) {
    if (alongX)
      c.Put(x0 + a, y0 + b, t.r, t.g, t.b, 255);
    else
      c.Put(x0 + b, y0 + a, t.r, t.g, t.b, 255);
  };
  auto at = [&](int v) { return (int)std::lround(v * scale); };
  const Tone page = {0x2C, 0x37, 0x3F};
  const Tone thumb[4] = {{0x6A, 0x76, 0x7E}, {0x8A, 0x96, 0x9E}, kEdge[2], {0x3A, 0x44, 0x4B}};
  for (int a = 0; a < len; ++a)
    for (int b = 0; b < thick; ++b) put(a, b, page);
  // Arrows: a triangle pointing out of the bar at each end.
  const int arrow = at(17), inset = std::max(1, at(5));
  for (int end = 0; end < 2; ++end) {
    int start = end == 0 ? 0 : len - arrow;
    for (int a = inset; a < arrow - inset; ++a) {
      double u = (a - inset + 0.5) / std::max(1, arrow - 2 * inset);  // 0..1 along the arrow
      double reach = end == 0 ? u : 1 - u;                            // the tip is at the bar's end
      for (int b = inset; b < thick - inset; ++b) {
        double v = (b + 0.5) / thick - 0.5;
        if (std::fabs(v) <= reach * 0.35) put(start + a, b, kGlyph[tone]);
      }
    }
  }
  // Thumb: a bar a little thinner than the track, with three grip lines in its middle.
  const int t0 = at(26), t1 = at(54), across = std::max(1, at(3));
  for (int a = t0; a < t1; ++a)
    for (int b = across; b < thick - across; ++b) put(a, b, thumb[tone]);
  for (int line = 0; line < 3; ++line) {
    int a = t0 + at(10) + line * std::max(2, at(4));
    for (int b = across + std::max(1, at(2)); b < thick - across - std::max(1, at(2)); ++b) put(a, b, kGlyph[tone]);
  }
}

bool MakeFolder(const std::string& p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

bool WriteImage(const std::string& path, int k, const std::u16string& name, int states, int horizontal,
                double scale, const StateSize* size = nullptr) {
  StateSize s = size ? *size : SizeOf(k, name);
  int w = std::max(1, (int)(s.w * scale)), h = std::max(1, (int)(s.h * scale));
  int total_w = horizontal ? w * states : w, total_h = horizontal ? h : h * states;
  CImage img;
  if (!img.Create(total_w, total_h, 32, CImage::createAlphaChannel)) return false;
  std::memset(img.GetPixelAddress(0, total_h - 1), 0, (size_t)total_h * (size_t)(-img.GetPitch()));
  Canvas c{img};
  if (IsChannel(k)) {
    // A flat bar: the accent for the part up to the position, a grey for the rest.
    FillBox(c, Box{0, 0, total_w, total_h}, ChannelFilled(k) ? kEdge[2] : kEdge[3], 255);
    return SUCCEEDED(img.Save((LPCWSTR)Utf8ToUtf16(path).c_str()));
  }
  if (k == 56 || k == 57) {
    // The horizontal bar's states are stacked, the vertical bar's side by side.
    for (int st = 0; st < states; ++st)
      DrawScrollState(c, horizontal ? st * w : 0, horizontal ? 0 : st * h, k == 56 ? w : h, k == 56 ? h : w, k == 56,
                      st, scale);
    return SUCCEEDED(img.Save((LPCWSTR)Utf8ToUtf16(path).c_str()));
  }
  Glyph g = GlyphOf(name);
  bool pattern = name.find(u"Effect") != std::u16string::npos;
  for (int st = 0; st < states; ++st) {
    Box b{horizontal ? st * w : 0, horizontal ? 0 : st * h, w, h};
    int tone = states == 1 ? 0 : (st < 4 ? st : 3);
    if (pattern) {
      // Hatching laid over tracks and clips: light diagonal stripes, half transparent.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (((x + y) / std::max(1, (int)(2 * scale))) % 4 == 0) c.Put(b.x + x, b.y + y, 0xBA, 0xC4, 0xCB, 96);
      continue;
    }
    FillBox(c, b, kPlate, 230);
    if (w >= 6 && h >= 6) FrameBox(c, b, kEdge[tone]);
    DrawGlyph(c, b, g, kGlyph[tone], std::max(1, (int)(1.5 * scale)));
  }
  std::u16string wide = Utf8ToUtf16(path);
  return SUCCEEDED(img.Save((LPCWSTR)wide.c_str()));
}

bool WriteDemo(const std::string& path, double scale) {
  int w = (int)(160 * scale), h = (int)(90 * scale);
  CImage img;
  if (!img.Create(w, h, 32, CImage::createAlphaChannel)) return false;
  Canvas c{img};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      bool stripe = ((x + y) / std::max(1, (int)(8 * scale))) % 2 == 0;
      if (edge)
        c.Put(x, y, 0xFF, 0xFF, 0xFF, 255);
      else
        c.Put(x, y, stripe ? 0xF9 : 0x23, stripe ? 0xC2 : 0x86, stripe ? 0x03 : 0xEC, 160);
    }
  std::u16string wide = Utf8ToUtf16(path);
  return SUCCEEDED(img.Save((LPCWSTR)wide.c_str()));
}

// The screen recorder's own pictures (in "Screen Capture/" and beside the shared ones): the panel
// plate, its round buttons (four states stacked), the level meter and watermark slider pieces,
// the on/off switch, the camera view and the menu check mark.
enum class RecorderKind { Plate, Button, ChannelFilled, ChannelEmpty, SwitchOff, SwitchTrack, SwitchKnob, Clear, Check };
struct RecorderImage {
  const char* name;
  RecorderKind kind;
  StateSize size;  // one state at 100 %
  int states;
};
const RecorderImage kRecorderImages[] = {
    {"Screen Capture/Screen_Capture_Background.png", RecorderKind::Plate, {691, 410}, 1},
    {"Screen Capture/Screen_Capture_Lock.png", RecorderKind::Button, {20, 24}, 4},
    {"Screen Capture/Screen_Capture_Save.png", RecorderKind::Button, {24, 24}, 4},
    {"Screen Capture/Screen_Capture_Discard.png", RecorderKind::Button, {26, 26}, 4},
    {"Screen Capture/Screen_Capture_Record.png", RecorderKind::Button, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Start.png", RecorderKind::Button, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Pause.png", RecorderKind::Button, {50, 50}, 4},
    {"Screen Capture/Screen_Capture_Extend.png", RecorderKind::Button, {26, 21}, 4},
    {"Screen Capture/Screen_Capture_Shrink.png", RecorderKind::Button, {26, 21}, 4},
    {"Screen Capture/Screen_Capture_Volume_Left.png", RecorderKind::ChannelFilled, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Volume_Right.png", RecorderKind::ChannelEmpty, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_SwitchButton.png", RecorderKind::SwitchOff, {38, 22}, 2},
    {"Screen Capture/Screen_Capture_SwitchButton_Background.png", RecorderKind::SwitchTrack, {38, 22}, 1},
    {"Screen Capture/Screen_Capture_SwitchButton_Slider.png", RecorderKind::SwitchKnob, {18, 18}, 2},
    {"Screen Capture/Screen_Capture_Camera_View.png", RecorderKind::Button, {354, 264}, 1},
    {"Screen Capture/Screen_Capture_Time_Count.png", RecorderKind::Plate, {300, 200}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Left.png", RecorderKind::ChannelFilled, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Right.png", RecorderKind::ChannelEmpty, {kChannelLength, 6}, 1},
    {"Screen Capture/Screen_Capture_Watermark_Slider_Head.png", RecorderKind::Button, {12, 12}, 1},
    {"Screen Capture/Screen_Capture_Transparent.png", RecorderKind::Clear, {16, 16}, 1},
    {"Menu_Checked.png", RecorderKind::Check, {16, 16}, 1},
};

// A rounded bar across the box, filled with the tone, its ends half circles.
void FillPill(Canvas& c, Box b, Tone t, BYTE a) {
  double r = b.h / 2.0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) {
      double px = x + 0.5, py = y + 0.5, cy = b.y + r;
      double cx = std::clamp(px, b.x + r, b.x + b.w - r);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) c.Put(x, y, t.r, t.g, t.b, a);
    }
}

bool WriteRecorderImage(const std::string& folder, const RecorderImage& r, double scale) {
  std::string path = folder + "/" + r.name;
  std::u16string name = Utf8ToUtf16(r.name);
  if (r.kind == RecorderKind::Button) return WriteImage(path, -1, name, r.states, 0, scale, &r.size);
  int w = std::max(1, (int)(r.size.w * scale)), h = std::max(1, (int)(r.size.h * scale));
  CImage img;
  if (!img.Create(w, h * r.states, 32, CImage::createAlphaChannel)) return false;
  std::memset(img.GetPixelAddress(0, h * r.states - 1), 0, (size_t)(h * r.states) * (size_t)(-img.GetPitch()));
  Canvas c{img};
  const Tone off = {0x4F, 0x5C, 0x65}, knob = {0xE6, 0xE9, 0xEB}, dim = {0x8A, 0x96, 0x9E};
  for (int st = 0; st < r.states; ++st) {
    Box b{0, st * h, w, h};
    switch (r.kind) {
      case RecorderKind::Plate: FillBox(c, b, Tone{0x21, 0x2B, 0x32}, 255); break;  // the panel's #212B32
      case RecorderKind::ChannelFilled: FillBox(c, b, kEdge[2], 255); break;
      case RecorderKind::ChannelEmpty: FillBox(c, b, kEdge[3], 255); break;
      case RecorderKind::SwitchOff: {
        // The whole switch at off: a grey track with the knob at its left end.
        FillPill(c, b, st == 0 ? off : Tone{0x33, 0x3D, 0x44}, 255);
        int k = h - 4;
        FillPill(c, Box{2, b.y + 2, k, k}, st == 0 ? knob : dim, 255);
        break;
      }
      case RecorderKind::SwitchTrack: FillPill(c, b, kEdge[2], 255); break;
      case RecorderKind::SwitchKnob: FillPill(c, b, st == 0 ? knob : dim, 255); break;
      case RecorderKind::Check: DrawGlyph(c, b, Glyph::Dot, kGlyph[0], 1); break;
      default: break;
    }
  }
  return SUCCEEDED(img.Save((LPCWSTR)Utf8ToUtf16(path).c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-skingen <theme folder>\n");
    return 2;
  }
  std::string root = argv[1];
  const int scales[4] = {100, 125, 150, 200};
  int failures = 0;
  if (!MakeFolder(root) || !MakeFolder(root + "/Dark")) {
    std::fprintf(stderr, "orvane-skingen: cannot create %s/Dark\n", root.c_str());
    return 1;
  }
  for (int scale : scales) {
    std::string folder = root + "/Dark/" + std::to_string(scale);
    if (!MakeFolder(folder) || !MakeFolder(folder + "/Transitions") || !MakeFolder(folder + "/Filters")) {
      std::fprintf(stderr, "orvane-skingen: cannot create %s\n", folder.c_str());
      return 1;
    }
    for (int k = 0; k < SKIN_IMAGE_COUNT; ++k) {
      const SKINIMAGEFILE* f = GetSkinImageFile(k);
      std::u16string name = f->fileName;
      std::string path = folder + "/" + Utf16ToUtf8(name);
      if (!WriteImage(path, k, name, f->stateCount, f->horizontal, scale / 100.0)) {
        std::fprintf(stderr, "orvane-skingen: cannot write %s\n", path.c_str());
        ++failures;
      }
    }
    if (!WriteDemo(folder + "/Watermark_Opacity_Demo.png", scale / 100.0)) ++failures;
    if (!MakeFolder(folder + "/Screen Capture")) return 1;
    for (const RecorderImage& r : kRecorderImages)
      if (!WriteRecorderImage(folder, r, scale / 100.0)) {
        std::fprintf(stderr, "orvane-skingen: cannot write %s/%s\n", folder.c_str(), r.name);
        ++failures;
      }
  }
  return failures ? 1 : 0;
}
