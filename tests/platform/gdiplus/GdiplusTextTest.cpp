// Fonts, string measuring and drawing, with the fixed DejaVu Sans font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "gdiplus.h"

using namespace Gdiplus;

namespace {

// DejaVu Sans: ascent 1901 + descent 483 font units on an em of 2048.
constexpr REAL kDejaVuLinePerEm = 2384.0f / 2048.0f;

struct TextBench {
  Bitmap bitmap{64, 48, PixelFormat32bppARGB};
  Graphics graphics{&bitmap};
  FontFamily family{u"DejaVu Sans"};
  Font font{&family, 20, FontStyleRegular, UnitPixel};

  RectF Measure(const char16_t* text, const StringFormat* format, RectF layout = RectF()) {
    RectF box;
    EXPECT_EQ(graphics.MeasureString(text, -1, &font, layout, format, &box), Ok);
    return box;
  }
  StringFormat Typographic(INT flags) {
    StringFormat f(StringFormat::GenericTypographic());
    f.SetFormatFlags(flags);
    return f;
  }
};

int TextInkInside(Bitmap& b, int x0, int y0, int x1, int y1, bool inside) {
  int n = 0;
  for (int y = 0; y < (int)b.GetHeight(); ++y)
    for (int x = 0; x < (int)b.GetWidth(); ++x) {
      Color c;
      b.GetPixel(x, y, &c);
      bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (in == inside && c.GetAlpha() > 0) ++n;
    }
  return n;
}

}  // namespace

TEST(GdiplusFontTest, FamiliesResolveByInstalledNameOrSubstitute) {
  InstalledFontCollection installed;
  INT count = installed.GetFamilyCount();
  ASSERT_GT(count, 0);
  std::vector<FontFamily> families((size_t)count);
  INT found = 0;
  ASSERT_EQ(installed.GetFamilies(count, families.data(), &found), Ok);
  EXPECT_EQ(found, count);
  std::vector<std::u16string> names;
  for (auto& f : families) {
    WCHAR name[LF_FACESIZE];
    ASSERT_EQ(f.GetFamilyName(name), Ok);
    names.push_back(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), u"Sans"), names.end());
  // A Windows face drawn by an installed family is listed under its own name, once, in order;
  // a logical face is not.
  EXPECT_EQ(std::count(names.begin(), names.end(), u"Tahoma"), 1);
  EXPECT_EQ(std::find(names.begin(), names.end(), u"MS Shell Dlg"), names.end());
  auto lower = [](std::u16string s) {
    for (auto& c : s) c = (c >= u'A' && c <= u'Z') ? (char16_t)(c - u'A' + u'a') : c;
    return s;
  };
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [&](auto& a, auto& b) { return lower(a) < lower(b); }));
  FontFamily listed(u"tahoma", &installed);
  WCHAR listedName[LF_FACESIZE] = u"x";
  ASSERT_EQ(listed.GetFamilyName(listedName), Ok);
  EXPECT_EQ(std::u16string(listedName), u"Tahoma");
  EXPECT_EQ(listed.EngineName(), "DejaVu Sans");

  struct {
    const char16_t* asked;
    Status status;
    const char16_t* name;
  } cases[] = {
      {u"DejaVu Sans", Ok, u"DejaVu Sans"},
      {u"dejavu SANS", Ok, u"DejaVu Sans"},  // stored in the installed family's spelling
      {u"Tahoma", Ok, u"Tahoma"},            // a Windows face drawn by its substitute
      {u"No Such Family", FontFamilyNotFound, u""},
      {u"", FontFamilyNotFound, u""},
  };
  for (auto& c : cases) {
    FontFamily f(c.asked);
    EXPECT_EQ(f.GetLastStatus(), c.status);
    WCHAR name[LF_FACESIZE] = u"x";
    f.GetFamilyName(name);
    EXPECT_EQ(std::u16string(name), c.name);
  }
}

TEST(GdiplusFontTest, FontsFromFamiliesAndLogFonts) {
  FontFamily family(u"DejaVu Sans");
  EXPECT_EQ(Font(&family, 0, FontStyleRegular, UnitPixel).GetLastStatus(), InvalidParameter);
  EXPECT_EQ(Font(&family, 12, FontStyleRegular, UnitDisplay).GetLastStatus(), InvalidParameter);
  FontFamily missing(u"No Such Family");
  EXPECT_EQ(Font(&missing, 12).GetLastStatus(), FontFamilyNotFound);
  Font points(&family, 12, FontStyleBold);  // 12 points are 16 pixels at 96 dpi
  EXPECT_FLOAT_EQ(points.PixelSize(), 16.0f);
  EXPECT_NEAR(points.GetHeight(96.0f), 16 * kDejaVuLinePerEm, 0.02);

  LOGFONTW lf = {};
  lf.lfHeight = -14;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::memcpy(lf.lfFaceName, u"Tahoma", 7 * sizeof(WCHAR));
  Font fromLog(nullptr, &lf);
  ASSERT_EQ(fromLog.GetLastStatus(), Ok);
  EXPECT_EQ(fromLog.GetUnit(), UnitWorld);
  EXPECT_FLOAT_EQ(fromLog.GetSize(), 14.0f);
  EXPECT_EQ(fromLog.GetStyle(), FontStyleBold | FontStyleItalic);
  lf.lfHeight = 28;  // a cell height: the em is smaller
  EXPECT_NEAR(Font(nullptr, &lf).GetSize(), 28 / kDejaVuLinePerEm, 0.05);
  lf.lfHeight = INT32_MIN;  // the largest character height there is
  EXPECT_FLOAT_EQ(Font(nullptr, &lf).GetSize(), 2147483648.0f);

  // The font selected into a DC.
  HDC dc = CreateCompatibleDC(nullptr);
  lf.lfHeight = -20;
  HFONT hfont = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, hfont);
  Font fromDc(dc);
  EXPECT_EQ(fromDc.GetLastStatus(), Ok);
  EXPECT_FLOAT_EQ(fromDc.GetSize(), 20.0f);
  SelectObject(dc, old);
  DeleteObject(hfont);
  DeleteDC(dc);
}

TEST(GdiplusMeasureTest, TrailingSpacesPaddingAndLineHeight) {
  TextBench t;
  StringFormat plain = t.Typographic(0);
  StringFormat trailing = t.Typographic(StringFormatFlagsMeasureTrailingSpaces);
  REAL a = t.Measure(u"A", &plain).Width;
  REAL b = t.Measure(u"B", &plain).Width;
  REAL line = 20 * kDejaVuLinePerEm;
  ASSERT_GT(a, 10);
  ASSERT_LT(a, 16);
  // No kerning: a string is as wide as its characters.
  EXPECT_NEAR(t.Measure(u"AB", &plain).Width, a + b, 0.01);
  // A trailing space counts only when asked for; alone it is as wide as itself.
  EXPECT_NEAR(t.Measure(u"A ", &plain).Width, a, 0.01);
  REAL space = t.Measure(u" ", &trailing).Width;
  EXPECT_GT(space, 4);
  EXPECT_NEAR(t.Measure(u"A ", &trailing).Width, a + space, 0.01);
  EXPECT_NEAR(t.Measure(u" ", &plain).Width, 0, 0.01);
  EXPECT_NEAR(t.Measure(u" ", &plain).Height, line, 0.02);
  // The typographic format keeps its kind through a clone and new flags.
  EXPECT_NEAR(t.Measure(u"A", &plain).Height, line, 0.02);
  // The default format pads the text by a sixth of the em on each side.
  EXPECT_NEAR(t.Measure(u"A", StringFormat::GenericDefault()).Width, a + 20.0f / 3, 0.01);
  // Two lines, and the empty string.
  RectF two = t.Measure(u"A\r\nB", &plain);
  EXPECT_NEAR(two.Height, 2 * line, 0.05);
  EXPECT_NEAR(two.Width, std::max(a, b), 0.01);
  RectF empty = t.Measure(u"", &plain, RectF(3, 4, 0, 0));
  EXPECT_EQ(empty.X, 3);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_EQ(empty.Height, 0);
  // Bad arguments.
  RectF box;
  EXPECT_EQ(t.graphics.MeasureString(nullptr, -1, &t.font, RectF(), &plain, &box), InvalidParameter);
  EXPECT_EQ(t.graphics.MeasureString(u"A", -1, nullptr, RectF(), &plain, &box), InvalidParameter);
}

TEST(GdiplusMeasureTest, WrappingAlignmentAndLimits) {
  TextBench t;
  StringFormat plain = t.Typographic(0);
  REAL word = t.Measure(u"AAA", &plain).Width;
  REAL line = 20 * kDejaVuLinePerEm;
  RectF box;
  INT fitted = 0, lines = 0;
  // A layout width between one and two words breaks after the space.
  ASSERT_EQ(t.graphics.MeasureString(u"AAA AAA", -1, &t.font, RectF(0, 0, word * 1.5f, 0), &plain, &box, &fitted, &lines),
            Ok);
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(fitted, 7);
  EXPECT_NEAR(box.Width, word, 0.01);
  EXPECT_NEAR(box.Height, 2 * line, 0.05);
  // A line partly inside the height counts, cut to the height; with LineLimit only whole lines do.
  RectF shortRect(0, 0, word * 1.5f, line * 1.5f);
  ASSERT_EQ(t.graphics.MeasureString(u"AAA AAA", -1, &t.font, shortRect, &plain, &box, &fitted, &lines), Ok);
  EXPECT_EQ(lines, 2);
  EXPECT_NEAR(box.Height, line * 1.5f, 0.01);
  StringFormat limit = t.Typographic(StringFormatFlagsLineLimit);
  ASSERT_EQ(t.graphics.MeasureString(u"AAA AAA", -1, &t.font, shortRect, &limit, &box, &fitted, &lines), Ok);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(fitted, 4);
  EXPECT_NEAR(box.Height, line, 0.02);
  // NoWrap keeps one line.
  StringFormat noWrap = t.Typographic(StringFormatFlagsNoWrap);
  EXPECT_NEAR(t.Measure(u"AAA AAA", &noWrap, RectF(0, 0, word, 0)).Height, line, 0.02);

  // Alignment in a rectangle and around a point.
  struct {
    StringAlignment align;
    REAL width;
    REAL expectedX;
  } cases[] = {
      {StringAlignmentNear, 100, 10},
      {StringAlignmentCenter, 100, 10 + (100 - word) / 2},
      {StringAlignmentFar, 100, 110 - word},
      {StringAlignmentCenter, 0, 10 - word / 2},
      {StringAlignmentFar, 0, 10 - word},
  };
  for (auto& c : cases) {
    StringFormat f = t.Typographic(0);
    f.SetAlignment(c.align);
    EXPECT_NEAR(t.Measure(u"AAA", &f, RectF(10, 5, c.width, 0)).X, c.expectedX, 0.01) << c.align << " " << c.width;
  }
  StringFormat middle = t.Typographic(0);
  middle.SetLineAlignment(StringAlignmentCenter);
  EXPECT_NEAR(t.Measure(u"A", &middle, RectF(0, 0, 50, 40)).Y, (40 - line) / 2, 0.02);
}

TEST(GdiplusMeasureTest, CharacterRangesFollowTheLines) {
  TextBench t;
  StringFormat f = t.Typographic(0);
  REAL word = t.Measure(u"AAA", &f).Width;
  REAL line = 20 * kDejaVuLinePerEm;
  CharacterRange ranges[] = {{1, 1}, {2, 3}};
  ASSERT_EQ(f.SetMeasurableCharacterRanges(2, ranges), Ok);
  Region regions[2];
  ASSERT_EQ(t.graphics.MeasureCharacterRanges(u"AAA AAA", -1, &t.font, RectF(5, 0, word * 1.5f, 0), &f, 2, regions), Ok);
  RectF second, across;
  regions[0].GetBounds(&second, &t.graphics);
  regions[1].GetBounds(&across, &t.graphics);
  EXPECT_NEAR(second.X, 5 + word / 3, 0.01);
  EXPECT_NEAR(second.Width, word / 3, 0.01);
  EXPECT_NEAR(second.Height, line, 0.02);
  // Characters 2..4 reach into the second line, which starts at the left again.
  EXPECT_NEAR(across.X, 5, 0.01);
  EXPECT_NEAR(across.Height, 2 * line, 0.05);
  EXPECT_EQ(t.graphics.MeasureCharacterRanges(u"AAA", -1, &t.font, RectF(), &f, 1, regions), InvalidParameter);
  CharacterRange outside(2, 5);
  f.SetMeasurableCharacterRanges(1, &outside);
  EXPECT_EQ(t.graphics.MeasureCharacterRanges(u"AAA", -1, &t.font, RectF(), &f, 1, regions), InvalidParameter);
}

TEST(GdiplusDrawStringTest, InkStaysInTheMeasuredBoxAndHintsDecideSmoothing) {
  struct {
    TextRenderingHint hint;
    bool onlyFull;
  } cases[] = {{TextRenderingHintAntiAlias, false}, {TextRenderingHintSingleBitPerPixelGridFit, true}};
  for (auto& c : cases) {
    TextBench t;
    t.graphics.SetTextRenderingHint(c.hint);
    EXPECT_EQ(t.graphics.GetTextRenderingHint(), c.hint);
    SolidBrush black(Color(255, 0, 0, 0));
    StringFormat f = t.Typographic(0);
    RectF box = t.Measure(u"Hg", &f, RectF(4, 6, 0, 0));
    ASSERT_EQ(t.graphics.DrawString(u"Hg", -1, &t.font, RectF(4, 6, 0, 0), &f, &black), Ok);
    int x0 = (int)box.X - 1, y0 = (int)box.Y - 1, x1 = (int)(box.GetRight() + 2), y1 = (int)(box.GetBottom() + 2);
    EXPECT_GT(TextInkInside(t.bitmap, x0, y0, x1, y1, true), 20);
    EXPECT_EQ(TextInkInside(t.bitmap, x0, y0, x1, y1, false), 0);
    int partial = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        Color px;
        t.bitmap.GetPixel(x, y, &px);
        partial += px.GetAlpha() > 0 && px.GetAlpha() < 255;
      }
    EXPECT_EQ(partial == 0, c.onlyFull) << c.hint;
  }
}

TEST(GdiplusDrawStringTest, ClipUnderlineAndPaths) {
  TextBench t;
  SolidBrush black(Color(255, 0, 0, 0));
  // Without NoClip the layout rectangle clips the glyphs.
  StringFormat clipped(0, 0);
  ASSERT_EQ(t.graphics.DrawString(u"WWWW", -1, &t.font, RectF(0, 0, 20, 30), &clipped, &black), Ok);
  EXPECT_GT(TextInkInside(t.bitmap, 0, 0, 20, 30, true), 10);
  EXPECT_EQ(TextInkInside(t.bitmap, 0, 0, 20, 30, false), 0);

  // An underline adds ink below the baseline of a letter without a descender.
  FontFamily family(u"DejaVu Sans");
  Font underlined(&family, 20, FontStyleUnderline, UnitPixel);
  Bitmap plainBitmap(64, 48, PixelFormat32bppARGB), lineBitmap(64, 48, PixelFormat32bppARGB);
  Graphics plainG(&plainBitmap), lineG(&lineBitmap);
  const StringFormat* typo = StringFormat::GenericTypographic();
  plainG.DrawString(u"H", -1, &t.font, PointF(2, 2), typo, &black);
  lineG.DrawString(u"H", -1, &underlined, PointF(2, 2), typo, &black);
  int baseline = 2 + (int)(20 * 1901.0f / 2048.0f);
  EXPECT_EQ(TextInkInside(plainBitmap, 0, baseline + 1, 64, 48, true), 0);
  EXPECT_GT(TextInkInside(lineBitmap, 0, baseline + 1, 64, 48, true), 0);

  // A string as a path lies inside its measured box.
  GraphicsPath path;
  ASSERT_EQ(path.AddString(u"Hg", -1, &family, FontStyleRegular, 20, PointF(3, 4), typo), Ok);
  ASSERT_GT(path.GetPointCount(), 8);
  RectF bounds, box = t.Measure(u"Hg", typo, RectF(3, 4, 0, 0));
  path.GetBounds(&bounds);
  EXPECT_GE(bounds.X, box.X - 1);
  EXPECT_LE(bounds.GetRight(), box.GetRight() + 1);
  EXPECT_GE(bounds.Y, box.Y);
  EXPECT_LE(bounds.GetBottom(), box.GetBottom());
  FontFamily missing(u"No Such Family");
  EXPECT_EQ(path.AddString(u"A", -1, &missing, 0, 20, PointF(0, 0), typo), FontFamilyNotFound);
}

TEST(GdiplusDrawStringTest, TextFarFromTheOriginKeepsItsInk) {
  // Glyph outlines are taken without the bounds of a small surface: text hundreds of pixels
  // right or below still draws, in a path as on a bitmap.
  Bitmap bitmap(1600, 900, PixelFormat32bppARGB);
  Graphics graphics(&bitmap);
  FontFamily family(u"DejaVu Sans");
  Font font(&family, 36, FontStyleRegular, UnitPixel);
  SolidBrush brush(Color(255, 255, 255, 255));
  for (REAL x : {10.0f, 531.0f, 1400.0f}) {
    for (REAL y : {0.0f, 800.0f}) {
      graphics.Clear(Color(0, 0, 0, 0));
      ASSERT_EQ(graphics.DrawString(u"W", 1, &font, PointF(x, y), &brush), Ok);
      EXPECT_GT(TextInkInside(bitmap, (int)x, (int)y, (int)x + 60, (int)y + 60, true), 50) << x << ", " << y;
    }
  }
  GraphicsPath path;
  ASSERT_EQ(path.AddString(u"W", 1, &family, 0, 36, PointF(1400, 800), nullptr), Ok);
  EXPECT_GT(path.GetPointCount(), 0);
}
