// CCaptionInfo: the text of one caption: paragraphs of styled characters, the caret, the selection
// anchor, a snapshot of the caption style and the style for newly typed characters. Paragraphs
// are numbered from 1 (0: no caret paragraph); caret positions run from 1 to N + 1.
// Saved as a plain text (CR LF between paragraphs) with attribute runs over 1-based positions that
// count every character of every paragraph.
#pragma once

#include <vector>

#include "CaptionLayoutCache.h"
#include "CaptionParagraph.h"

class CTCaption;

struct CCaptionTextAttribute {
  int32_t name = 0;  // 1 bold, 2 italic, 3 underline
  int32_t rangeStart = 0;
  int32_t rangeEnd = 0;
};

typedef CRefHandle<CCaptionParagraph> CParagraphHandle;
typedef std::vector<CParagraphHandle> CParagraphList;

class CCaptionInfo {
 public:
  // A new caption's text: no paragraph, the current caption style.
  explicit CCaptionInfo(CTCaption* owner);
  // An empty snapshot object.
  CCaptionInfo();
  // Shares the paragraphs.
  CCaptionInfo(const CCaptionInfo& other) = default;
  CCaptionInfo& operator=(const CCaptionInfo& other) = default;
  virtual ~CCaptionInfo() = default;

  // Deep copies of the paragraphs, the caret and the style; owner, anchor and typing state stay.
  void CopyTo(CCaptionInfo& target) const;
  void CopyToKeepPosition(CCaptionInfo& target) const;
  void AssignParagraphs(const CParagraphList& paragraphs);

  CString GetText(int withBreaks) const;
  CString GetSelectedText() const;
  void GetAttributeRuns(std::vector<CCaptionTextAttribute>& runs) const;
  void SetTextAndAttributes(const CString& text, const std::vector<CCaptionTextAttribute>& runs);
  int GetParagraphCount() const { return (int)m_paragraphs.size(); }
  CParagraphList GetParagraphs() const { return m_paragraphs; }

  void InsertCharacter(const CCharacterInfo& value);
  void InsertParagraphBreak(const RECT& lineRect);
  void Backspace();
  void DeleteForward();
  void DeleteSelection();
  int IsCaretBeforeParagraphEnd() const;

  void PlaceCaretAt(POINT pt);
  void DragCaretTo(POINT pt);
  void UpdateSelection();
  void SelectAll();
  void ClearSelection();
  int HasSelection() const;
  void GetFirstSelected(int& paragraph, int& position) const;
  void GetLastSelected(int& paragraph, int& position) const;
  void CaretLeft();
  void CaretRight();
  void CaretUp();
  void CaretDown();
  void CaretLineStart();
  void CaretLineEnd();
  void CaretToEnd();

  void ToggleBold(int value) { Toggle(value, 0); }
  void ToggleItalic(int value) { Toggle(value, 1); }
  void ToggleUnderline(int value) { Toggle(value, 2); }
  void SetCharacterAttribute(int firstParagraph, int firstPosition, int lastParagraph, int lastPosition, int value,
                             int kind);
  int IsSelectionAllBold() const { return IsSelectionAll(0); }
  int IsSelectionAllItalic() const { return IsSelectionAll(1); }
  int IsSelectionAllUnderline() const { return IsSelectionAll(2); }
  int IsBoldAtCaret() const { return AttributeAtCaret(0); }
  int IsItalicAtCaret() const { return AttributeAtCaret(1); }
  int IsUnderlineAtCaret() const { return AttributeAtCaret(2); }
  void SetTypingBold(int value) { m_nTypingBold = value; }
  void SetTypingItalic(int value) { m_nTypingItalic = value; }
  void SetTypingUnderline(int value) { m_nTypingUnderline = value; }
  int GetTypingBold() const { return m_nTypingBold; }
  int GetTypingItalic() const { return m_nTypingItalic; }
  int GetTypingUnderline() const { return m_nTypingUnderline; }

  void SetTextColour(COLORREF colour) { m_crTextColour = colour; }
  void SetBackgroundColour(COLORREF colour) { m_crBackgroundColour = colour; }
  void SetOpacity(int opacity) { m_nOpacity = opacity; }
  void SetFontName(const CString& name) { m_strFontName = name; }
  void SetFontSize(int size) { m_nFontSize = size; }
  void SetAlignment(int alignment) { m_nAlignment = alignment; }
  void SetPosition(int position) { m_nPosition = position; }
  COLORREF GetTextColour() const { return m_crTextColour; }
  COLORREF GetBackgroundColour() const { return m_crBackgroundColour; }
  int GetOpacity() const { return m_nOpacity; }
  const CString& GetFontName() const { return m_strFontName; }
  int GetFontSize() const { return m_nFontSize; }
  int GetAlignment() const { return m_nAlignment; }
  int GetPosition() const { return m_nPosition; }
  CTCaption* GetOwner() const { return m_pOwner; }
  int GetCaretParagraph() const { return m_nCaretParagraph; }
  int GetCaretPosition() const { return m_nCaretPosition; }
  int GetAnchorParagraph() const { return m_nAnchorParagraph; }
  int GetAnchorPosition() const { return m_nAnchorPosition; }
  void SetCaret(int paragraph, int position) {
    m_nCaretParagraph = paragraph;
    m_nCaretPosition = position;
  }

  void SetScale(double scale);
  void Layout(HDC hdc, RECT area);
  void AlignNormal(RECT box);
  void AlignCentre(RECT box);
  void AlignRight(RECT box);
  void GetCaretPointLeft(POINT& pt) const;
  void GetCaretPointNormal(POINT& pt, RECT box) const;
  void GetCaretPointCentre(POINT& pt, RECT box) const;
  void GetCaretPointRight(POINT& pt, RECT box) const;
  int GetCaretTop() const;
  int GetCaretBottom() const;
  int GetTextBottom() const;
  void DrawStyled(CDC* dc, int scrollY);
  int LayoutCompact(HDC hdc, RECT area, const LOGFONTW* font);
  void Draw(CDC* dc, int offsetY);
  void SetDimmed(int dimmed);

 private:
  CCaptionParagraph* Paragraph(int number) const;  // 1-based; null outside the list
  CCaptionParagraph* CaretParagraph() const { return Paragraph(m_nCaretParagraph); }
  void HitPosition(POINT pt, int& paragraph, int& position) const;
  void Toggle(int value, int kind);
  int IsSelectionAll(int kind) const;
  int AttributeAtCaret(int kind) const;
  void CopyStyleTo(CCaptionInfo& target, bool position) const;

  CParagraphList m_paragraphs;
  CTCaption* m_pOwner = nullptr;
  int m_nAnchorParagraph = 0;
  int m_nAnchorPosition = 0;
  int m_nCaretParagraph = 0;
  int m_nCaretPosition = 0;
  COLORREF m_crTextColour = 0;
  COLORREF m_crBackgroundColour = 0;
  int m_nOpacity = 0;
  CString m_strFontName;
  int m_nFontSize = 0;
  int m_nAlignment = 0;
  int m_nPosition = 0;
  int m_nTypingBold = 0;
  int m_nTypingItalic = 0;
  int m_nTypingUnderline = 0;
  // The editor fonts and measurements of the last layout and paint.
  CCaptionLayoutCache m_layoutCache;
};
