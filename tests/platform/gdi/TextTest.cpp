// Fonts, metrics, extents and DrawText layout: checked by extents, alignment, clipping and colour
// presence, never by exact glyph pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "Canvas.h"
#include "support/TestFuzzSeed.h"
#include "GdiTestColors.h"

namespace {

// Checks font creation, text measurement and text drawing without relying on the exact shape of
// glyphs. Tests build a font, select it into a canvas DC, measure strings in it and compare those
// sizes with the ink found on the canvas after drawing. Measurements depend on the font, mapping
// mode and character spacing the DC holds at that moment, so the order of select, measure and draw
// matters. At the end a stock font or the previous one is selected again, so that the test's own
// font can be deleted.
HFONT Font(LONG height, const char16_t* face, LONG weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfQuality = quality;
  // The terminator isn't copied; the zeroed structure supplies it, so a face name may have at most
  // 31 characters.
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

// Measures with the font currently selected into dc and returns logical units. The size starts at
// zero, which is also what a failed call leaves to the caller unless it wrote something.
SIZE Extent(HDC dc, const std::u16string& s) {
  SIZE sz = {};
  GetTextExtentPoint32W(dc, s.c_str(), (int)s.size(), &sz);
  return sz;
}

// Counts pixels that are neither pure background nor pure text colour.
int GreyPixels(const CCanvas& c) {
  // This only makes sense for black text on a white canvas, where smoothed glyph edges are the
  // only source of other colours.
  int n = 0;
  for (int y = 0; y < c.h(); ++y)
    for (int x = 0; x < c.w(); ++x) n += c.At(x, y) != kWhite && c.At(x, y) != kBlack;
  return n;
}

}  // namespace

TEST(Fonts, HeightsAsWindowsReadsThem) {
  CCanvas c(4, 4);
  // A positive height asks for the whole cell, a negative one for the character height, which is
  // the cell without its internal leading.
  struct Case {
    LONG height;
    const char16_t* face;
  } cases[] = {{-11, u"Tahoma"}, {-13, u"Arial"}, {20, u"Arial"}, {16, u"Segoe UI"}, {-24, u"Verdana"}};
  for (const Case& k : cases) {
    HFONT f = Font(k.height, k.face);
    HGDIOBJ old = SelectObject(c.dc(), f);
    TEXTMETRICW tm = {};
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    if (k.height > 0) {
      EXPECT_EQ(tm.tmHeight, k.height);  // cell height
    } else {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -k.height);  // character (em) height
    }
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    // The height of an extent is that of the cell, whatever letters the string has.
    EXPECT_EQ(Extent(c.dc(), u"Ag").cy, tm.tmHeight);
    SelectObject(c.dc(), old);
    DeleteObject(f);
  }
  LOGFONTW lf;
  EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), (int)sizeof(LOGFONTW));
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
}

TEST(Fonts, ExtentsGrowWithTextAndWeight) {
  CCanvas c(4, 4);
  HFONT normal = Font(-14, u"Arial"), bold = Font(-14, u"Arial", FW_BOLD);
  SelectObject(c.dc(), normal);
  SIZE one = Extent(c.dc(), u"Hello"), two = Extent(c.dc(), u"HelloHello");
  EXPECT_GT(one.cx, 0);
  EXPECT_EQ(two.cx, 2 * one.cx);  // no kerning: widths add up
  EXPECT_EQ(Extent(c.dc(), u"").cx, 0);
  // The extra space is added after every character, the last one included: 5 * 2 = 10.
  SetTextCharacterExtra(c.dc(), 2);
  EXPECT_EQ(Extent(c.dc(), u"Hello").cx, one.cx + 10);
  SetTextCharacterExtra(c.dc(), 0);
  INT fit = 0, dx[5];
  SIZE sz;
  // One pixel less than the full width leaves room for four of the five letters. The entries of dx
  // are running totals, so the last one equals the width of the whole word although that letter
  // doesn't fit.
  ASSERT_TRUE(GetTextExtentExPointW(c.dc(), u"Hello", 5, one.cx - 1, &fit, dx, &sz));
  EXPECT_EQ(fit, 4);
  EXPECT_EQ(dx[4], one.cx);
  SelectObject(c.dc(), bold);
  EXPECT_GT(Extent(c.dc(), u"Hello").cx, one.cx);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(normal);
  DeleteObject(bold);
}

TEST(Text, TextOutAlignmentAndBackground) {
  CCanvas c(120, 40);
  HFONT f = Font(-16, u"Arial");
  SelectObject(c.dc(), f);
  // Measured before drawing, this gives the cell that the opaque background has to fill.
  SIZE sz = Extent(c.dc(), u"Wide");
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), RGB(0, 255, 0));
  TextOutW(c.dc(), 10, 5, u"Wide", 4);
  // The opaque background covers exactly the text cell.
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 10 + sz.cx);
  EXPECT_EQ(ink.bottom, 5 + sz.cy);
  EXPECT_GT(c.Count(kBlack), 0);
  // Right-aligned text ends at the reference point; transparent mode draws glyphs only.
  c.Fill(kWhite);
  SetBkMode(c.dc(), TRANSPARENT);
  // The x passed to TextOutW is now the right edge of the text. The ink may end up to 3 pixels
  // before it, because a glyph can have blank space at its side.
  SetTextAlign(c.dc(), TA_RIGHT | TA_TOP);
  TextOutW(c.dc(), 100, 5, u"Wide", 4);
  ink = c.InkBox(kWhite);
  EXPECT_LE(ink.right, 101);
  EXPECT_GE(ink.right, 100 - 3);
  EXPECT_EQ(c.Count(RGB(0, 255, 0)), 0);
  // Baseline alignment puts the cell's ascent above the point.
  c.Fill(kWhite);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  SetTextAlign(c.dc(), TA_LEFT | TA_BASELINE);
  // The y of 30 is now the baseline. The letter x has no descender, so its ink must stop there and
  // can't reach higher than the ascent.
  TextOutW(c.dc(), 10, 30, u"x", 1);
  ink = c.InkBox(kWhite);
  EXPECT_LE(ink.bottom, 31);
  EXPECT_GT(ink.top, 30 - tm.tmAscent - 1);
  SetTextAlign(c.dc(), TA_LEFT | TA_TOP);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, ExtTextOutClipsAndFills) {
  CCanvas c(60, 30);
  HFONT f = Font(-20, u"Arial");
  SelectObject(c.dc(), f);
  SetBkColor(c.dc(), RGB(0, 0, 255));
  // Four letters of this size are wider than the 15 pixel rectangle. ETO_OPAQUE fills all of it
  // and ETO_CLIPPED cuts the letters at its edge, so the ink box equals the rectangle.
  RECT r = {5, 5, 20, 25};
  ExtTextOutW(c.dc(), 5, 5, ETO_OPAQUE | ETO_CLIPPED, &r, u"WWWW", 4, nullptr);
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.right, 20);
  EXPECT_EQ(ink.bottom, 25);
  EXPECT_GT(c.Count(kBlack), 0);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, QualityDecidesAntialiasing) {
  for (BYTE quality : {DEFAULT_QUALITY, NONANTIALIASED_QUALITY, PROOF_QUALITY, ANTIALIASED_QUALITY, CLEARTYPE_QUALITY}) {
    CCanvas c(80, 30);
    HFONT f = Font(-18, u"Arial", FW_NORMAL, quality);
    SelectObject(c.dc(), f);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutW(c.dc(), 2, 2, u"Sample", 6);
    EXPECT_GT(c.Count(kBlack), 0);
    // Only these two qualities may blend edge pixels; the other three, the default among them,
    // must produce pure black and white.
    bool smooth = quality == ANTIALIASED_QUALITY || quality == CLEARTYPE_QUALITY;
    if (smooth)
      EXPECT_GT(GreyPixels(c), 0) << (int)quality;
    else
      EXPECT_EQ(GreyPixels(c), 0) << (int)quality;
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(DrawTextTest, SingleLineAlignment) {
  struct Case {
    UINT format;
    // A value of -2 stands for right alignment, and anything else is the expected left edge.
    int expectLeft;   // -1: centred
    bool vcenter;
  } cases[] = {{DT_SINGLELINE | DT_LEFT | DT_VCENTER, 10, true},
               {DT_SINGLELINE | DT_RIGHT, -2, false},
               {DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, -1, true},
               {0x824, 10, true}};  // VCENTER | SINGLELINE | NOPREFIX
  for (const Case& k : cases) {
    CCanvas c(200, 60);
    HFONT f = Font(-14, u"Tahoma");
    SelectObject(c.dc(), f);
    SetBkMode(c.dc(), TRANSPARENT);
    SIZE sz = Extent(c.dc(), u"Label");
    RECT r = {10, 10, 190, 50};
    int h = DrawTextW(c.dc(), u"Label", -1, &r, k.format);
    RECT ink = c.InkBox(kWhite);
    ASSERT_GT(ink.right, 0);
    if (k.expectLeft == -1) {
      // The rectangle runs from 10 to 190, so its middle is 100; the tolerance allows for uneven
      // blank space around the glyphs.
      int centre = (ink.left + ink.right) / 2;
      EXPECT_NEAR(centre, 100, 3);
    } else if (k.expectLeft == -2) {
      EXPECT_NEAR(ink.right, 190, 2);
    } else {
      EXPECT_NEAR(ink.left, 10, 2);
    }
    if (k.vcenter) {
      // The rectangle is 40 high and begins at 10. A cell 17 high would start at 10 + 23 / 2 = 21,
      // and DrawTextW would return 11 + 17 = 28, the distance from the rectangle's top to the
      // bottom of the text.
      int top = 10 + (40 - sz.cy) / 2;
      EXPECT_GE(ink.top, top);
      EXPECT_LE(ink.bottom, top + sz.cy);
      EXPECT_EQ(h, top - 10 + sz.cy);
    } else {
      EXPECT_GE(ink.top, 10);
      EXPECT_LE(ink.bottom, 10 + sz.cy);
      // Without vertical centring the text starts at the top, so the returned height is just the
      // cell.
      EXPECT_EQ(h, sz.cy);
    }
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(DrawTextTest, EllipsesFitTheRectangle) {
  CCanvas c(200, 30);
  HFONT f = Font(-13, u"Tahoma");
  SelectObject(c.dc(), f);
  SetBkMode(c.dc(), TRANSPARENT);
  const std::u16string longText = u"A long clip name that does not fit";
  SIZE full = Extent(c.dc(), longText);
  // The width of the dots serves as the measure for how much room may be left unused at the right.
  SIZE dots = Extent(c.dc(), u"...");
  for (UINT ellipsis : {(UINT)DT_END_ELLIPSIS, (UINT)DT_WORD_ELLIPSIS}) {
    c.Fill(kWhite);
    RECT r = {0, 0, 80, 30};
    ASSERT_GT(full.cx, 80);
    DrawTextW(c.dc(), longText.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | ellipsis);
    RECT ink = c.InkBox(kWhite);
    EXPECT_LE(ink.right, 80);
    EXPECT_GT(ink.right, 80 - dots.cx * 2);  // filled up close to the edge
  }
  // DT_MODIFYSTRING writes the shortened text back.
  std::u16string buffer = longText + u"    ";
  RECT r = {0, 0, 80, 30};
  DrawTextExW(c.dc(), buffer.data(), (int)longText.size(), &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  // Reading up to the terminator drops whatever is left of the old text behind the shortened one.
  std::u16string shown(buffer.c_str());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  // Everything before the dots must still be the unchanged beginning of the long text.
  EXPECT_EQ(longText.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
  EXPECT_LE(Extent(c.dc(), shown).cx, 80);
  // A path keeps its last element.
  std::u16string path = u"C:\\Videos\\Holiday\\Summer\\clip.mp4";
  std::u16string pbuf = path + u"    ";
  // The dots replace the middle of the path, so the last backslash and the file name survive while
  // the result still fits into 80 pixels.
  DrawTextExW(c.dc(), pbuf.data(), (int)path.size(), &r, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  std::u16string pshown(pbuf.c_str());
  EXPECT_NE(pshown.find(u"...\\clip.mp4"), std::u16string::npos) << std::string(pshown.begin(), pshown.end());
  EXPECT_LE(Extent(c.dc(), pshown).cx, 80);
  // Text that fits is left alone.
  c.Fill(kWhite);
  r = {0, 0, 200, 30};
  std::u16string fits = u"Short";
  std::u16string fbuf = fits + u"    ";
  // The length excludes the spare spaces. The call must leave a terminator after the fifth
  // character, or the comparison would see them.
  DrawTextExW(c.dc(), fbuf.data(), 5, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  EXPECT_EQ(std::u16string(fbuf.c_str()), u"Short");
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(DrawTextTest, WordBreakCalcRectAndClipping) {
  CCanvas c(100, 100);
  HFONT f = Font(-12, u"Arial");
  SelectObject(c.dc(), f);
  SetBkMode(c.dc(), TRANSPARENT);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  const char16_t* text = u"one two three four five six seven";
  // With DT_WORDBREAK the width of 60 is the limit for wrapping, while the height starts at 0 and
  // is filled in by the call.
  RECT calc = {0, 0, 60, 0};
  int h = DrawTextW(c.dc(), text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GT(h, tm.tmHeight);  // several lines
  // The height is made of whole lines, so it divides evenly by the line height.
  EXPECT_EQ(h % tm.tmHeight, 0);
  EXPECT_EQ(calc.bottom, h);
  EXPECT_LE(calc.right, 60);
  EXPECT_EQ(c.Count(kWhite), 100 * 100);  // CALCRECT draws nothing
  // A single line isn't limited by the empty rectangle; DT_CALCRECT widens it to the text.
  RECT single = {0, 0, 0, 0};
  DrawTextW(c.dc(), u"Label", -1, &single, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(single.right, Extent(c.dc(), u"Label").cx);
  EXPECT_EQ(single.bottom, tm.tmHeight);
  // Drawing wraps inside the width and clips to the rectangle unless DT_NOCLIP.
  RECT box = {0, 0, 60, tm.tmHeight * 2};
  DrawTextW(c.dc(), text, -1, &box, DT_WORDBREAK | DT_CENTER);
  RECT ink = c.InkBox(kWhite);
  EXPECT_LE(ink.right, 60);
  EXPECT_LE(ink.bottom, tm.tmHeight * 2);
  c.Fill(kWhite);
  // Only 4 pixels high, less than a line, so the same call shows the cut and, with DT_NOCLIP, the
  // letters reaching past it.
  RECT tiny = {0, 0, 60, 4};
  DrawTextW(c.dc(), u"Clipped", -1, &tiny, DT_SINGLELINE);
  EXPECT_LE(c.InkBox(kWhite).bottom, 4);
  c.Fill(kWhite);
  DrawTextW(c.dc(), u"Clipped", -1, &tiny, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(c.InkBox(kWhite).bottom, 4);
  // The prefix character is hidden and its letter underlined; DT_NOPREFIX shows the ampersand.
  RECT a = {0, 0, 0, 0}, b = {0, 0, 0, 0};
  DrawTextW(c.dc(), u"&File", -1, &a, DT_SINGLELINE | DT_CALCRECT);
  DrawTextW(c.dc(), u"&File", -1, &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(a.right, Extent(c.dc(), u"File").cx);
  EXPECT_EQ(b.right, Extent(c.dc(), u"&File").cx);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(DrawTextTest, DisabledStateDrawsEmbossedText) {
  // The canvas starts black so that the white part of the embossed text can be told from the
  // background.
  CCanvas c(80, 30, kBlack);
  HFONT f = Font(-14, u"Tahoma");
  SelectObject(c.dc(), f);
  const char16_t* text = u"&Disabled";
  // The string travels as a pointer in the LPARAM, and a length of 0 means that it ends at its
  // terminator.
  EXPECT_TRUE(DrawStateW(c.dc(), nullptr, nullptr, (LPARAM)text, 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_DISABLED));
  EXPECT_GT(c.Count(kWhite), 0);
  EXPECT_GT(c.Count(RGB(160, 160, 160)), 0);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Fonts, WidthScalesCharacters) {
  CCanvas c(200, 30);
  // A width of 0 keeps the natural proportions of the face and gives the reference for the two
  // others. A nonzero width asks for that average character width and stretches or squeezes the
  // glyphs.
  HFONT natural = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
                              PROOF_QUALITY, 0, u"Arial");
  HFONT narrow = CreateFontW(-20, 4, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 15, 4, 0, u"Arial");
  HFONT wide = CreateFontW(-20, 20, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
  SelectObject(c.dc(), natural);
  LONG base = Extent(c.dc(), u"Hello").cx;
  SelectObject(c.dc(), narrow);
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  EXPECT_EQ(tm.tmAveCharWidth, 4);
  EXPECT_LT(Extent(c.dc(), u"Hello").cx, base);
  SetBkMode(c.dc(), TRANSPARENT);
  TextOutW(c.dc(), 0, 0, u"Hello", 5);
  // Ink may reach slightly past the measured width, so two extra pixels are allowed.
  EXPECT_LE(c.InkBox(kWhite).right, Extent(c.dc(), u"Hello").cx + 2);
  SelectObject(c.dc(), wide);
  EXPECT_GT(Extent(c.dc(), u"Hello").cx, base);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(natural);
  DeleteObject(narrow);
  DeleteObject(wide);
}

TEST(Fonts, HugeHeightsAndWidthsKeepTextSizesInRange) {
  CCanvas c(200, 30);
  SetBkMode(c.dc(), TRANSPARENT);
  // INT32_MIN has no positive counterpart in 32 bits, so code that negates a height or width would
  // overflow on it. The last entry pairs the largest height that can be negated with the largest
  // width.
  const struct {
    LONG height, width;
  } fonts[] = {{-20, INT32_MAX}, {-20, INT32_MIN}, {INT32_MIN, 0}, {INT32_MAX, 0}, {-INT32_MAX, INT32_MAX}};
  for (const auto& f : fonts) {
    SCOPED_TRACE(testing::Message() << f.height << " x " << f.width);
    HFONT font = CreateFontW(f.height, f.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
    // The fuzz target's input: height, width, weight, four flag bytes, then the text.
    const int32_t fields[3] = {f.height, f.width, FW_NORMAL};
    // The three fields take 12 bytes in the machine's own byte order, followed by 4 zero flag
    // bytes and 10 bytes for five UTF-16 units without a terminator, 26 in total.
    std::string seed(reinterpret_cast<const char*>(fields), sizeof fields);
    seed += std::string(4, '\0') + std::string(reinterpret_cast<const char*>(u"Hello"), 10);
    WriteFuzzSeed("text_font", "font-" + std::to_string(f.height) + "x" + std::to_string(f.width), seed.data(), seed.size());
    SelectObject(c.dc(), font);
    // Sizes as large as the largest surface, not wrapped past int.
    const SIZE size = Extent(c.dc(), u"Hello");
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    RECT r = {0, 0, 0, 0};
    DrawTextW(c.dc(), u"Hello", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(r.right, 0);
    EXPECT_GT(r.bottom, 0);
    RECT box = {0, 0, 200, 30};
    // These two calls have no pixel checks, because at such sizes it isn't fixed what part of a
    // glyph reaches the canvas; they only have to return.
    DrawTextW(c.dc(), u"Hello", -1, &box, DT_CENTER | DT_SINGLELINE);
    TextOutW(c.dc(), 0, 0, u"Hello", 5);
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

TEST(Text, CharacterAdvancesFromLpDx) {
  CCanvas c(100, 30);
  HFONT f = Font(-16, u"Arial");
  SelectObject(c.dc(), f);
  SetBkMode(c.dc(), TRANSPARENT);
  // These advances replace the font's own widths, so the glyphs start at x = 0, 30 and 60.
  const INT dx[3] = {30, 30, 30};
  ExtTextOutW(c.dc(), 0, 0, 0, nullptr, u"iii", 3, dx);
  // Three narrow glyphs spread 30 pixels apart.
  int columns = 0;
  bool inInk = false;
  // Counts groups of neighbouring columns with ink: the counter goes up only when an inked column
  // follows an empty one. The dot and stem of an i share their columns and so form one group.
  for (int x = 0; x < 100; ++x) {
    bool any = false;
    for (int y = 0; y < 30; ++y) any |= c.At(x, y) != kWhite;
    if (any && !inInk) ++columns;
    inInk = any;
  }
  EXPECT_EQ(columns, 3);
  RECT ink = c.InkBox(kWhite);
  // The third glyph starts at 60 and is narrow, so its ink must end before 70.
  EXPECT_GE(ink.right, 60);
  EXPECT_LT(ink.right, 70);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, ThreadsDrawTextAtOnce) {
  // Each thread works on its own canvas and font, so the text code behind the calls is what the
  // threads share.
  auto work = [] {
    CCanvas c(120, 20);
    HFONT f = Font(-12, u"Tahoma");
    SelectObject(c.dc(), f);
    for (int i = 0; i < 40; ++i) {
      RECT r = {0, 0, 120, 20};
      DrawTextW(c.dc(), u"Thumbnail caption text", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER);
    }
    SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    return c.Count(kBlack) > 0;
  };
  // Each thread writes its own flag, and both are read only after the joins.
  bool a = false, b = false;
  std::thread t1([&] { a = work(); }), t2([&] { b = work(); });
  t1.join();
  t2.join();
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
}

TEST(Text, ATextDrawnAgainKeepsItsFontScaleAndPlace) {
  const std::u16string label = u"holiday clip 0001.mp4";
  HFONT regular = Font(-13, u"Tahoma"), bold = Font(-13, u"Tahoma", FW_BOLD);
  CCanvas c(200, 40);
  // Measured again after another font and at another scale, each keeps its own width.
  SelectObject(c.dc(), regular);
  const LONG plain = Extent(c.dc(), label).cx;
  SelectObject(c.dc(), bold);
  EXPECT_GT(Extent(c.dc(), label).cx, plain);
  // The scale of 2 doubles the device font, and the result is divided by 2 again for logical
  // units. Rounding at the larger size explains the tolerance, while back in MM_TEXT the width
  // must match exactly.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 1, 1, nullptr);
  SetViewportExtEx(c.dc(), 2, 2, nullptr);
  SelectObject(c.dc(), regular);
  EXPECT_NEAR(Extent(c.dc(), label).cx, plain, 2);  // logical units of a font twice as large
  SetMapMode(c.dc(), MM_TEXT);
  EXPECT_EQ(Extent(c.dc(), label).cx, plain);
  // Drawn at one place, at another, clipped and whole again: the same glyphs each time.
  auto draw = [&](int x, int y, const RECT* clip) {
    c.Fill(kWhite);
    SelectClipRgn(c.dc(), nullptr);
    if (clip) IntersectClipRect(c.dc(), clip->left, clip->top, clip->right, clip->bottom);
    TextOutW(c.dc(), x, y, label.c_str(), (int)label.size());
    std::string ink;
    for (int yy = 0; yy < c.h(); ++yy)
      for (int xx = 0; xx < c.w(); ++xx) ink += c.At(xx, yy) == kWhite ? '.' : '#';
    return ink;
  };
  // Builds the picture expected after a move: each pixel takes its value from dx to the left and
  // dy above, and pixels whose source lies outside the canvas stay blank.
  auto shifted = [&](const std::string& ink, int dx, int dy) {
    std::string out(ink.size(), '.');
    for (int yy = 0; yy < c.h(); ++yy)
      for (int xx = 0; xx < c.w(); ++xx) {
        const int sx = xx - dx, sy = yy - dy;
        if (sx >= 0 && sy >= 0 && sx < c.w() && sy < c.h()) out[size_t(yy * c.w() + xx)] = ink[size_t(sy * c.w() + sx)];
      }
    return out;
  };
  const std::string first = draw(4, 4, nullptr);
  ASSERT_NE(first.find('#'), std::string::npos);
  // Moving the text from (4,4) to (14,12) is a shift of 10 and 8.
  EXPECT_EQ(draw(14, 12, nullptr), shifted(first, 10, 8));
  // Lets columns 0 to 39 through; there the clipped text must match the first drawing, and
  // everything from column 40 on must be blank.
  const RECT left = {0, 0, 40, 40};
  const std::string clipped = draw(4, 4, &left);
  for (int yy = 0; yy < c.h(); ++yy)
    for (int xx = 0; xx < c.w(); ++xx) {
      const char expected = xx < 40 ? first[size_t(yy * c.w() + xx)] : '.';
      ASSERT_EQ(clipped[size_t(yy * c.w() + xx)], expected) << xx << "," << yy;
    }
  // Drawing whole again after the clipped pass shows that the cut glyphs weren't kept for later
  // use.
  EXPECT_EQ(draw(4, 4, nullptr), first);
  SelectObject(c.dc(), GetStockObject(SYSTEM_FONT));
  DeleteObject(regular);
  DeleteObject(bold);
}
