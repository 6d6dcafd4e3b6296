// CCaptionParagraph: one paragraph of a caption text, its characters in order and its rectangle
// from the last editor layout. Breaks its characters into lines (a line is a run of characters
// with the same top), places the caret, hit-tests points and moves the caret between lines.
// Caret positions and character numbers are 1-based: position p lies before character p.
#pragma once

#include <vector>

#include "CharacterInfo.h"
#include "RefHandle.h"

typedef CRefHandle<CCharacterInfo> CCharacterHandle;
typedef std::vector<CCharacterHandle> CCharacterList;

class CCaptionParagraph {
 public:
  CCaptionParagraph() = default;
  virtual ~CCaptionParagraph() = default;
  CCaptionParagraph(const CCaptionParagraph&) = delete;
  CCaptionParagraph& operator=(const CCaptionParagraph&) = delete;

  int GetCharacterCount() const { return (int)m_characters.size(); }
  CCharacterList GetCharacters() const { return m_characters; }
  const RECT& GetRect() const { return m_rect; }
  void SetRect(const RECT& rect) { m_rect = rect; }
  CString GetText() const;
  CString GetSelectedText() const;

  void AppendCharacter(const CCharacterInfo& value);
  void InsertCharacter(int position, const CCharacterInfo& value);
  void InsertCharacters(int position, CCharacterList& list);
  void CollectCharactersFrom(int position, CCharacterList& list) const;
  void TruncateFrom(int position);
  int DeleteBefore(int& position);
  void EraseRange(int first, int last);
  void ClearCharacters() { m_characters.clear(); }
  void CopyCharacters(CCharacterList& list);

  void SelectRange(int i, int j);  // 0-based, both included
  void ClearSelection();
  int HasSelection() const;
  int GetFirstSelected(int& index) const;
  int GetLastSelected(int& index) const;
  int IsSelectionAllBold() const { return IsSelectionAll(0); }
  int IsSelectionAllItalic() const { return IsSelectionAll(1); }
  int IsSelectionAllUnderline() const { return IsSelectionAll(2); }
  int IsBoldAt(int position) const { return AttributeAt(position, 0); }
  int IsItalicAt(int position) const { return AttributeAt(position, 1); }
  int IsUnderlineAt(int position) const { return AttributeAt(position, 2); }
  void SetBoldRange(int first, int last, int value) { SetRange(first, last, value, 0); }
  void SetItalicRange(int first, int last, int value) { SetRange(first, last, value, 1); }
  void SetUnderlineRange(int first, int last, int value) { SetRange(first, last, value, 2); }
  void ToggleBold(int value) { Toggle(value, 0); }
  void ToggleItalic(int value) { Toggle(value, 1); }
  void ToggleUnderline(int value) { Toggle(value, 2); }
  void ApplyBoldRun(int& start, int& end) { ApplyRun(start, end, 0); }
  void ApplyItalicRun(int& start, int& end) { ApplyRun(start, end, 1); }
  void ApplyUnderlineRun(int& start, int& end) { ApplyRun(start, end, 2); }
  void CollectBoldPositions(std::vector<int>& list, int offset) const { CollectPositions(list, offset, 0); }
  void CollectItalicPositions(std::vector<int>& list, int offset) const { CollectPositions(list, offset, 1); }
  void CollectUnderlinePositions(std::vector<int>& list, int offset) const { CollectPositions(list, offset, 2); }
  // Attribute kinds: 0 bold, 1 italic, 2 underline.
  void SetRange(int first, int last, int value, int kind);
  void Toggle(int value, int kind);
  void ApplyRun(int& start, int& end, int kind);
  void CollectPositions(std::vector<int>& list, int offset, int kind) const;
  int IsSelectionAll(int kind) const;
  int AttributeAt(int position, int kind) const;

  void SetScale(double scale);
  void SetDimmed(int dimmed);

  void Layout(HDC hdc, int& y, RECT area, CCaptionLayoutCache& cache);
  int LayoutCompact(HDC hdc, int y, RECT area, const LOGFONTW* font);
  void AlignCentre(RECT box) { AlignLines(box, false); }
  void AlignRight(RECT box) { AlignLines(box, true); }
  void OffsetCharacters(int dx);
  int GetWidestLineWidth() const;

  int HitTest(POINT pt) const;
  POINT GetCaretPointLeft(int position) const;
  POINT GetCaretPointCentre(int position, RECT box) const;
  POINT GetCaretPointRight(int position, RECT box) const;
  int GetCaretTop(int position) const;
  int GetCaretBottom(int position) const;
  int IsOnLastLine(POINT caret) const;
  int PositionFromX(int x) const;
  int PositionFromXOnLastLine(int x) const;
  void CaretDown(int& position, POINT caret) const;
  void CaretUp(int& position, POINT caret) const;
  void CaretLineStart(int& position, POINT caret) const;
  void CaretLineEnd(int& position, POINT caret) const;
  // Bottom of the last character, or of the rectangle when empty.
  int GetBottom() const;

  // Draws the characters that reach into the visible rectangle (in the drawing's coordinates).
  void DrawStyled(Gdiplus::Graphics& graphics, int scrollY, CCaptionLayoutCache& cache, const Gdiplus::Brush& inside,
                  const Gdiplus::Brush& below, const RECT& visible) const;
  void Draw(CDC* dc, int offsetY);

 private:
  CCharacterInfo& At(int number) const { return *m_characters[(size_t)number - 1]; }  // 1-based
  // Each line as [first, last] character numbers.
  std::vector<std::pair<int, int>> Lines() const;
  void AlignLines(RECT box, bool right);

  RECT m_rect = {0, 0, 0, 0};
  double m_dScale = 0;
  CCharacterList m_characters;
};
