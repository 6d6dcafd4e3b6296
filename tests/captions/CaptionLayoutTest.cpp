// Line layout of caption paragraphs with DejaVu Sans at 36 pixels on a chosen canvas size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "AfxGdi.h"
#include "CanvasDimensionSettings.h"
#include "CaptionInfo.h"
#include "CaptionOptions.h"
#include "CaptionRegistryFolder.h"
#include "CaptionServices.h"
#include "Options.h"
#include "support/TestAppContext.h"

namespace {

int g_layoutCanvasWidth = 1920;
int g_layoutCanvasHeight = 1080;

std::shared_ptr<CCanvasDimensionSettings> LayoutCanvas() {
  return std::make_shared<CCanvasDimensionSettings>(g_layoutCanvasWidth, g_layoutCanvasHeight);
}

class CaptionLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COptions& options = m_context.UseOptions(u"Software\\Qel Systems\\Orvane Montrix\\30");
    CCaptionOptions::Register(options);
    CLockedOptionsRef ref = options.GetCaptionOptions();
    COptionsLock lock(ref);
    static_cast<CCaptionOptions*>(lock.Get())->SetFontType(u"DejaVu Sans");
    m_context.SetValue(AppCanvasSettingsSource, &LayoutCanvas);
    m_dc = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    DeleteDC(m_dc);
  }
  // Width of a string in the caption font, as the characters measure it.
  double Width(const char16_t* text) {
    Gdiplus::Graphics g(m_dc);
    Gdiplus::FontFamily family(u"DejaVu Sans");
    Gdiplus::Font font(&family, 36, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format = CCharacterInfo::MeasuringFormat();
    double sum = 0;
    for (const char16_t* c = text; *c; ++c) {
      Gdiplus::RectF box;
      g.MeasureString(c, 1, &font, Gdiplus::RectF(), &format, &box);
      sum += box.Width;
    }
    return sum;
  }
  // The first character number of every line of paragraph 1.
  static std::vector<int> LineStarts(const CCaptionInfo& info) {
    std::vector<int> starts;
    CCharacterList chars = info.GetParagraphs()[0]->GetCharacters();
    for (size_t i = 0; i < chars.size(); ++i)
      if (i == 0 || chars[i]->GetLayoutRect().Y != chars[i - 1]->GetLayoutRect().Y) starts.push_back((int)i + 1);
    return starts;
  }

  CaptionRegistryFolder m_registry;
  CTestAppContext m_context;
  HDC m_dc = nullptr;
};

}  // namespace

TEST_F(CaptionLayoutTest, LinesBreakAtSpacesOrInsideLongWords) {
  struct {
    const char16_t* text;
    const char16_t* fits;  // the widest prefix that must fit on a line
    std::vector<int> starts;
  } cases[] = {
      {u"AAA BBB CCC", u"AAA BBB ", {1, 9}},      // the space stays at the end of the upper line
      {u"AAA BBB CCC", u"AAA BBB", {1, 5, 9}},    // the space itself does not fit: the word moves down
      {u"AAAAAAAAAA", u"AAAA", {1, 5, 9}},        // a word longer than a line breaks where it must
      {u"AAAAAAAAA BB", u"AAAAAAA", {1, 8}},      // a following word that fits stays on the new line
  };
  for (auto& c : cases) {
    g_layoutCanvasWidth = (int)std::ceil((Width(c.fits) + 0.5) / 0.8);
    CCaptionInfo info(nullptr);
    info.SetTextAndAttributes(c.text, {});
    info.SetScale(1.0);
    info.Layout(m_dc, RECT{0, 0, 2000, 500});
    EXPECT_EQ(LineStarts(info), c.starts) << (int)c.starts.size();
    // Each new line is one character height lower.
    CCharacterList chars = info.GetParagraphs()[0]->GetCharacters();
    const Gdiplus::RectF& first = chars.front()->GetLayoutRect();
    const Gdiplus::RectF& last = chars.back()->GetLayoutRect();
    EXPECT_NEAR(last.Y, first.Y + first.Height * (float)(c.starts.size() - 1), 0.01);
    EXPECT_EQ(last.X + last.Width <= g_layoutCanvasWidth * 0.8, true);
  }
  g_layoutCanvasWidth = 1920;
}

TEST_F(CaptionLayoutTest, EmptyParagraphsCaptionBoxAndCaretMoves) {
  float lineHeight = 36 * 2384.0f / 2048.0f;
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(u"AB CD\r\n\r\nEF", {});
  info.SetScale(2.0);
  g_layoutCanvasHeight = 1080;  // caption box (1080 / 4 - 40) / 2 = 115 editor pixels
  info.Layout(m_dc, RECT{0, 0, 400, 500});
  CParagraphList paragraphs = info.GetParagraphs();
  ASSERT_EQ(paragraphs.size(), 3u);
  // At scale 2 the characters are 18 pixels high; the empty paragraph is "A" high / 2.
  const RECT& empty = paragraphs[1]->GetRect();
  EXPECT_EQ(empty.bottom - empty.top, (int)((lineHeight + 0.5) / 2));
  EXPECT_EQ(paragraphs[1]->GetRect().top, paragraphs[0]->GetRect().bottom);
  EXPECT_EQ(paragraphs[0]->GetCharacters()[0]->IsInsideCaptionBox(), 1);
  // A caption box lower than the first line marks it outside.
  g_layoutCanvasHeight = 300;
  info.Layout(m_dc, RECT{0, 0, 400, 500});
  EXPECT_EQ(paragraphs[0]->GetCharacters()[0]->IsInsideCaptionBox(), 0);
  g_layoutCanvasHeight = 1080;

  // Clicks: the right half of a character, below everything.
  const Gdiplus::RectF& b = paragraphs[0]->GetCharacters()[1]->GetLayoutRect();
  info.PlaceCaretAt(POINT{(LONG)(b.X + b.Width * 0.75), (LONG)(b.Y + 2)});
  EXPECT_EQ(info.GetCaretParagraph(), 1);
  EXPECT_EQ(info.GetCaretPosition(), 3);
  info.PlaceCaretAt(POINT{10, 450});
  EXPECT_EQ(info.GetCaretParagraph(), 3);
  EXPECT_EQ(info.GetCaretPosition(), 3);
  info.DragCaretTo(POINT{(LONG)(b.X + 1), (LONG)(b.Y + 2)});
  EXPECT_EQ(std::u16string(info.GetSelectedText().GetString()), u"B CD\r\nEF");

  // Down from the first paragraph enters the empty one, then the last at the caret's x.
  info.SetCaret(1, 2);
  info.CaretDown();
  EXPECT_EQ(info.GetCaretParagraph(), 2);
  info.CaretDown();
  EXPECT_EQ(info.GetCaretParagraph(), 3);
  EXPECT_EQ(info.GetCaretPosition(), 1);
  info.CaretUp();
  EXPECT_EQ(info.GetCaretParagraph(), 2);
  info.SetCaret(1, 2);
  info.CaretLineEnd();
  EXPECT_EQ(info.GetCaretPosition(), 6);
  info.CaretLineStart();
  EXPECT_EQ(info.GetCaretPosition(), 1);
  EXPECT_EQ(info.GetTextBottom(), (int)(paragraphs[2]->GetCharacters()[1]->GetLayoutRect().GetBottom() + 0.5));
}

TEST_F(CaptionLayoutTest, CentreAndNormalAlignment) {
  g_layoutCanvasWidth = (int)std::ceil((Width(u"AAAA ") + 0.5) / 0.8);
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(u"AAAA B", {});
  info.SetScale(1.0);
  RECT box{0, 0, 300, 200};
  info.Layout(m_dc, box);
  CCaptionParagraph& p = *info.GetParagraphs()[0];
  int wide = (int)(Width(u"AAAA ") + 0.5), narrow = (int)(Width(u"B") + 0.5);
  EXPECT_EQ(p.GetWidestLineWidth(), wide);
  info.Layout(m_dc, box);
  info.AlignNormal(box);
  // Normal: both lines start at the x that centres the widest one.
  EXPECT_NEAR(p.GetCharacters()[0]->GetLayoutRect().X, (300 - wide) / 2, 0.01);
  EXPECT_NEAR(p.GetCharacters()[5]->GetLayoutRect().X, (300 - wide) / 2, 0.01);
  info.Layout(m_dc, box);
  info.AlignCentre(box);
  EXPECT_NEAR(p.GetCharacters()[0]->GetLayoutRect().X, (300 - wide) / 2, 0.01);
  EXPECT_NEAR(p.GetCharacters()[5]->GetLayoutRect().X, (300 - narrow) / 2, 0.01);
  g_layoutCanvasWidth = 1920;
}

TEST_F(CaptionLayoutTest, OutOfRangeStoredStyleDrawsWithinRange) {
  {
    CLockedOptionsRef ref = GetAppService(AppOptions)->GetCaptionOptions();
    COptionsLock lock(ref);
    auto* style = static_cast<CCaptionOptions*>(lock.Get());
    style->SetFontSize(0);
    style->SetOpacity(250);
  }
  EXPECT_EQ(GetCaptionStyleFontSize(), 36) << "a size of 0 measures at the default";
  CCaptionStyleValues v = GetCaptionStyleValues();
  EXPECT_EQ(v.fontSize, 36);
  EXPECT_EQ(v.opacity, 100) << "no alpha past 255";
  // A caption typed in that style still has width.
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(u"ab", {});
  info.SetScale(1.0);
  info.Layout(m_dc, RECT{0, 0, 1920, 270});
  EXPECT_GT(info.GetParagraphs()[0]->GetCharacters()[1]->GetLayoutRect().X, 0);
}

namespace {

// Columns of a 32-bit top-down bitmap that hold ink darker than the white background.
int InkColumns(const uint32_t* bits, int width, int height) {
  int columns = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if ((bits[y * width + x] & 0xFF) < 0x80) {
        ++columns;
        break;
      }
  return columns;
}

}  // namespace

TEST_F(CaptionLayoutTest, StyleAndCanvasChangesReachTheNextLayoutAndPaint) {
  auto setStyle = [](const char16_t* family, int size) {
    CLockedOptionsRef ref = GetAppService(AppOptions)->GetCaptionOptions();
    COptionsLock lock(ref);
    auto* style = static_cast<CCaptionOptions*>(lock.Get());
    style->SetFontType(family);
    style->SetFontSize(size);
    style->SetTextColor(RGB(0, 0, 0));
  };
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(m_dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(m_dc, bitmap);
  CDC dc;
  dc.Attach(m_dc);
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(u"mmm mmm", {});
  info.SetScale(1.0);
  auto layoutAndPaint = [&](double& width, int& ink) {
    info.Layout(m_dc, RECT{0, 0, 1920, 270});
    CCharacterList chars = info.GetParagraphs()[0]->GetCharacters();
    width = chars.back()->GetLayoutRect().GetRight() - chars.front()->GetLayoutRect().X;
    std::fill_n(static_cast<uint32_t*>(bits), 400 * 100, 0xFFFFFFFFu);
    info.DrawStyled(&dc, 0);
    ink = InkColumns(static_cast<const uint32_t*>(bits), 400, 100);
  };
  setStyle(u"DejaVu Sans", 36);
  double small = 0, large = 0, serif = 0, again = 0;
  int smallInk = 0, largeInk = 0, serifInk = 0, againInk = 0;
  layoutAndPaint(small, smallInk);
  setStyle(u"DejaVu Sans", 54);
  layoutAndPaint(large, largeInk);
  EXPECT_NEAR(large, small * 1.5, 1.0) << "a new size is measured again";
  EXPECT_GT(largeInk, smallInk * 1.3) << "and drawn in the new size";
  setStyle(u"Liberation Serif", 54);
  layoutAndPaint(serif, serifInk);
  EXPECT_GT(std::fabs(serif - large), 5.0) << "a new family is measured again";
  setStyle(u"DejaVu Sans", 36);
  layoutAndPaint(again, againInk);
  EXPECT_DOUBLE_EQ(again, small);
  EXPECT_EQ(againInk, smallInk);

  // A narrower canvas moves the line break, though the style is the same.
  EXPECT_EQ(LineStarts(info), std::vector<int>{1});
  g_layoutCanvasWidth = (int)(small * 0.9 / 0.8);
  info.Layout(m_dc, RECT{0, 0, 1920, 270});
  EXPECT_EQ(LineStarts(info), (std::vector<int>{1, 5}));
  g_layoutCanvasWidth = 1920;

  dc.Detach();
  SelectObject(m_dc, old);
  DeleteObject(bitmap);
}
