// The caption text model without layout: text and attribute runs, edits, selection and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptionInfo.h"

// Runs compare field by field (found by argument lookup in the global namespace).
static bool operator==(const CCaptionTextAttribute& a, const CCaptionTextAttribute& b) {
  return a.name == b.name && a.rangeStart == b.rangeStart && a.rangeEnd == b.rangeEnd;
}

namespace {

std::vector<std::u16string> CaptionTexts(const CCaptionInfo& info) {
  std::vector<std::u16string> texts;
  for (const auto& p : info.GetParagraphs()) texts.push_back(p->GetText().GetString());
  return texts;
}

CCaptionInfo CaptionFrom(const char16_t* text, std::vector<CCaptionTextAttribute> runs = {}) {
  CCaptionInfo info(nullptr);
  info.SetTextAndAttributes(text, runs);
  return info;
}

// Selects characters first..last (1-based) of paragraph n.
void CaptionSelect(CCaptionInfo& info, int n, int first, int last) {
  info.GetParagraphs()[(size_t)n - 1]->SelectRange(first - 1, last - 1);
}

}  // namespace

TEST(CaptionTextTest, TextAndRunsRoundTrip) {
  struct {
    const char16_t* text;
    std::vector<CCaptionTextAttribute> runs;
    std::vector<std::u16string> paragraphs;
    std::vector<CCaptionTextAttribute> runsBack;
    const char16_t* textBack;
  } cases[] = {
      {u"", {{1, 1, 2}}, {}, {}, u""},
      {u"ab\r\ncd", {{1, 2, 3}, {3, 4, 4}}, {u"ab", u"cd"}, {{1, 2, 3}, {3, 4, 4}}, u"ab\r\ncd"},
      // A run crosses an empty paragraph: b and c bold.
      {u"ab\r\n\r\ncd", {{1, 2, 3}}, {u"ab", u"", u"cd"}, {{1, 2, 3}}, u"ab\r\n\r\ncd"},
      // An LF without a CR still ends a paragraph, but the characters stay in the first one.
      {u"ab\ncd", {}, {u"abcd", u""}, {}, u"abcd\r\n"},
      // Empty paragraphs only keep their structure.
      {u"\r\n", {}, {u"", u""}, {}, u"\r\n"},
      // Runs outside the text or of unknown names touch nothing outside it.
      {u"abc", {{1, -5, 1}, {2, 3, 99}, {9, 1, 3}, {3, 0, 0}}, {u"abc"}, {{1, 1, 1}, {2, 3, 3}}, u"abc"},
      // More CRs than LFs: the rest is dropped.
      {u"a\rb\rc\n", {}, {u"a", u"b"}, {}, u"a\r\nb"},
  };
  for (auto& c : cases) {
    CCaptionInfo info = CaptionFrom(c.text, c.runs);
    EXPECT_EQ(CaptionTexts(info), c.paragraphs);
    std::vector<CCaptionTextAttribute> runs;
    info.GetAttributeRuns(runs);
    EXPECT_EQ(runs, c.runsBack);
    EXPECT_EQ(std::u16string(info.GetText(1).GetString()), c.textBack);
  }
  EXPECT_EQ(std::u16string(CaptionFrom(u"ab\r\ncd").GetText(0).GetString()), u"abcd");
}

TEST(CaptionTextTest, TypingBreaksAndBackspace) {
  CCaptionInfo info(nullptr);
  CCharacterInfo a;
  a.SetText(u"a");
  info.InsertCharacter(a);  // no paragraph yet: nothing
  EXPECT_EQ(info.GetParagraphCount(), 0);
  info.InsertParagraphBreak(RECT{0, 0, 10, 10});
  EXPECT_EQ(info.GetParagraphCount(), 1);
  EXPECT_EQ(info.GetCaretParagraph(), 1);
  EXPECT_EQ(info.GetCaretPosition(), 1);
  for (const char16_t* t : {u"a", u"b", u"c", u"d"}) {
    CCharacterInfo c;
    c.SetText(t);
    c.SetBold(t[0] == u'c');
    info.InsertCharacter(c);
  }
  info.SetCaret(1, 3);
  info.InsertParagraphBreak(RECT{});  // Enter in the middle
  EXPECT_EQ(CaptionTexts(info), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_TRUE(info.IsBoldAtCaret());  // the first character of the new paragraph
  info.Backspace();                   // joins at the junction
  EXPECT_EQ(CaptionTexts(info), (std::vector<std::u16string>{u"abcd"}));
  EXPECT_EQ(info.GetCaretPosition(), 3);
  info.CaretToEnd();
  EXPECT_FALSE(info.IsCaretBeforeParagraphEnd());
  info.DeleteForward();  // at the end: nothing
  EXPECT_EQ(CaptionTexts(info), (std::vector<std::u16string>{u"abcd"}));
  info.InsertParagraphBreak(RECT{});
  CCharacterInfo x;
  x.SetText(u"x");
  info.InsertCharacter(x);
  info.Backspace();  // empties the paragraph, which stays
  EXPECT_EQ(CaptionTexts(info), (std::vector<std::u16string>{u"abcd", u""}));
  info.SetCaret(1, 1);
  info.Backspace();  // at (1, 1): nothing
  EXPECT_EQ(info.GetCaretPosition(), 1);
  info.CaretLeft();
  EXPECT_EQ(info.GetCaretPosition(), 1);
  info.CaretRight();
  info.CaretRight();
  info.CaretRight();
  info.CaretRight();
  info.CaretRight();  // past the end into the next paragraph
  EXPECT_EQ(info.GetCaretParagraph(), 2);
  EXPECT_EQ(info.GetCaretPosition(), 1);
  info.CaretLeft();
  EXPECT_EQ(info.GetCaretParagraph(), 1);
  EXPECT_EQ(info.GetCaretPosition(), 5);
}

TEST(CaptionTextTest, DeletingSelections) {
  struct {
    int firstParagraph, first, lastParagraph, last;
    std::vector<std::u16string> left;
    int caretParagraph, caretPosition;
    const char16_t* selected;
  } cases[] = {
      {1, 3, 3, 2, {u"ab", u"kl"}, 2, 1, u"cd\r\nefgh\r\nij"},
      {1, 1, 3, 2, {u"kl"}, 1, 1, u"abcd\r\nefgh\r\nij"},
      {1, 3, 3, 4, {u"ab"}, 1, 3, u"cd\r\nefgh\r\nijkl"},
      // A line break follows a contributing paragraph whenever another paragraph follows it.
      {2, 2, 2, 3, {u"abcd", u"eh", u"ijkl"}, 2, 2, u"fg\r\n"},
  };
  for (auto& c : cases) {
    CCaptionInfo info = CaptionFrom(u"abcd\r\nefgh\r\nijkl");
    for (int n = c.firstParagraph; n <= c.lastParagraph; ++n)
      CaptionSelect(info, n, n == c.firstParagraph ? c.first : 1, n == c.lastParagraph ? c.last : 4);
    EXPECT_EQ(std::u16string(info.GetSelectedText().GetString()), c.selected);
    ASSERT_TRUE(info.HasSelection());
    info.DeleteSelection();
    EXPECT_EQ(CaptionTexts(info), c.left);
    EXPECT_EQ(info.GetCaretParagraph(), c.caretParagraph);
    EXPECT_EQ(info.GetCaretPosition(), c.caretPosition);
  }
}

TEST(CaptionTextTest, StyleButtonsDecidePerParagraph) {
  CCaptionInfo info = CaptionFrom(u"abc\r\ndef", {{1, 1, 1}});
  CaptionSelect(info, 1, 1, 3);
  CaptionSelect(info, 2, 1, 2);
  EXPECT_FALSE(info.IsSelectionAllBold());
  info.ToggleBold(1);
  std::vector<CCaptionTextAttribute> runs;
  info.GetAttributeRuns(runs);
  // The first paragraph began bold and is cleared; the second becomes bold where selected.
  EXPECT_EQ(runs, (std::vector<CCaptionTextAttribute>{{1, 4, 5}}));
  info.ClearSelection();
  EXPECT_TRUE(info.IsSelectionAllBold());  // nothing selected
  info.ToggleItalic(1);                    // nothing selected: nothing happens
  info.SetCharacterAttribute(1, 2, 2, 1, 1, 2);
  info.GetAttributeRuns(runs);
  EXPECT_EQ(runs, (std::vector<CCaptionTextAttribute>{{1, 4, 5}, {3, 2, 4}}));
}

TEST(CaptionTextTest, CopiesShareOrDeepCopyAndKeepPosition) {
  CCaptionInfo source = CaptionFrom(u"ab\r\ncd", {{2, 1, 4}});
  source.SetPosition(2);
  source.SetFontSize(50);
  CCaptionInfo shared(source);
  CCaptionInfo snapshot;
  source.CopyTo(snapshot);
  CCaptionInfo other(nullptr);
  other.SetPosition(1);
  source.CopyToKeepPosition(other);
  source.GetParagraphs()[0]->EraseRange(1, 1);
  EXPECT_EQ(CaptionTexts(shared), (std::vector<std::u16string>{u"b", u"cd"}));
  EXPECT_EQ(CaptionTexts(snapshot), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_EQ(CaptionTexts(other), (std::vector<std::u16string>{u"ab", u"cd"}));
  std::vector<CCaptionTextAttribute> runs;
  snapshot.GetAttributeRuns(runs);
  EXPECT_EQ(runs, (std::vector<CCaptionTextAttribute>{{2, 1, 4}}));
  EXPECT_EQ(snapshot.GetPosition(), 2);
  EXPECT_EQ(other.GetPosition(), 1);  // a clone keeps its own position
  EXPECT_EQ(other.GetFontSize(), 50);
  source.CopyTo(source);  // onto itself: stays whole
  EXPECT_EQ(CaptionTexts(source), (std::vector<std::u16string>{u"b", u"cd"}));
}
