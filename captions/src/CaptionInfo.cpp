/*
 * Holds a caption text as a list of paragraphs together with a caret, a selection anchor and its
 * own copy of the style values. Editing calls work at the caret and split, join or erase
 * paragraphs, keeping the caret's 1-based numbers in step with the list. A mouse press sets caret
 * and anchor, and a drag moves the caret and marks the characters between the two as selected.
 * Layout gives characters and paragraphs their rectangles; hit-testing, alignment and caret points
 * read them, so it has to run first after a change.
 */
#include "CaptionInfo.h"

#include <algorithm>
#include <climits>

#include "AfxGdi.h"
#include "CaptionServices.h"
#include "SkinTables.h"

// Starts without paragraphs: caret paragraph 0 and anchor paragraph -1 both name none, so
// UpdateSelection selects nothing until a caret and an anchor have been placed.
CCaptionInfo::CCaptionInfo(CTCaption* owner)
    : m_pOwner(owner), m_nAnchorParagraph(-1), m_nAnchorPosition(-1), m_nCaretParagraph(0), m_nCaretPosition(1) {
  CCaptionStyleValues style = GetCaptionStyleValues();
  m_crTextColour = style.textColour;
  m_crBackgroundColour = style.backgroundColour;
  m_nOpacity = style.opacity;
  m_strFontName = style.fontName;
  m_nFontSize = style.fontSize;
  m_nAlignment = style.alignment;
  m_nPosition = style.position;
}

CCaptionInfo::CCaptionInfo() {}

// Takes the 1-based number and returns null outside the list, which is how caret paragraph 0 and
// anchor -1 come to mean "no paragraph".
CCaptionParagraph* CCaptionInfo::Paragraph(int number) const {
  if (number < 1 || number > GetParagraphCount()) return nullptr;
  return m_paragraphs[(size_t)number - 1].Get();
}

// ---------------------------------------------------------------------------------------------
// Copies

void CCaptionInfo::CopyStyleTo(CCaptionInfo& target, bool position) const {
  // The target gets its own character objects, so later edits on one side do not show on the
  // other. The caret goes along, but the anchor and the typing attributes of the target stay as
  // they were.
  target.AssignParagraphs(m_paragraphs);
  target.m_nCaretParagraph = m_nCaretParagraph;
  target.m_nCaretPosition = m_nCaretPosition;
  target.m_crTextColour = m_crTextColour;
  target.m_crBackgroundColour = m_crBackgroundColour;
  target.m_nOpacity = m_nOpacity;
  target.m_strFontName = m_strFontName;
  target.m_nFontSize = m_nFontSize;
  target.m_nAlignment = m_nAlignment;
  if (position) target.m_nPosition = m_nPosition;
}

void CCaptionInfo::CopyTo(CCaptionInfo& target) const { CopyStyleTo(target, true); }
void CCaptionInfo::CopyToKeepPosition(CCaptionInfo& target) const { CopyStyleTo(target, false); }

void CCaptionInfo::AssignParagraphs(const CParagraphList& paragraphs) {
  CParagraphList source = paragraphs;  // the list may be this object's own
  CParagraphList copies;
  for (const auto& p : source) {
    // Only the characters are handed to the new paragraph, not its rectangle, so the copy needs a
    // Layout before points can be hit-tested in it.
    auto* paragraph = new CCaptionParagraph;
    CCharacterList characters = p->GetCharacters();
    paragraph->CopyCharacters(characters);
    copies.push_back(CParagraphHandle(paragraph));
  }
  m_paragraphs.swap(copies);
}

// ---------------------------------------------------------------------------------------------
// Text and attribute runs

CString CCaptionInfo::GetText(int withBreaks) const {
  CString text;
  for (size_t i = 0; i < m_paragraphs.size(); ++i) {
    // The break goes before every paragraph except the first, so there is none at the end: "ab"
    // and "cd" give "ab", CR LF, "cd".
    if (i && withBreaks) text += u"\r\n";
    text += m_paragraphs[i]->GetText();
  }
  return text;
}

CString CCaptionInfo::GetSelectedText() const {
  CString text;
  bool contributed = false;
  for (const auto& p : m_paragraphs) {
    if (contributed) text += u"\r\n";
    CString part = p->GetSelectedText();
    contributed = !part.IsEmpty();
    text += part;
  }
  return text;
}

// Lists bold, italic and underline in that order as runs over the whole text. Paragraph breaks are
// not counted in the numbering, so a run can go on from the end of one paragraph into the next.
void CCaptionInfo::GetAttributeRuns(std::vector<CCaptionTextAttribute>& runs) const {
  runs.clear();
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<int> positions;
    int offset = 0;
    for (const auto& p : m_paragraphs) {
      p->CollectPositions(positions, offset, kind);
      offset += p->GetCharacterCount();
    }
    // Joins consecutive numbers into one run with both ends included: positions 2, 3, 4, 7 give
    // the runs 2 to 4 and 7 to 7.
    for (size_t i = 0; i < positions.size();) {
      size_t j = i;
      while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1) ++j;
      // Run names are the attribute kind plus one: 1 bold, 2 italic, 3 underline.
      runs.push_back({kind + 1, positions[i], positions[j]});
      i = j + 1;
    }
  }
}

// Rebuilds the paragraphs from text with CR LF breaks and then applies the runs, numbered as
// GetAttributeRuns numbers them. An empty text leaves no paragraph at all. The caret is not moved
// here, so it may name a place in the former text until it is set again.
void CCaptionInfo::SetTextAndAttributes(const CString& text, const std::vector<CCaptionTextAttribute>& runs) {
  m_paragraphs.clear();
  if (text.IsEmpty()) return;
  std::u16string rest;
  int breaks = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    // Line feeds only set the number of paragraphs and are left out of the text; the carriage
    // returns, kept in it, switch paragraphs below. "a", CR LF, "b" has one line feed and so makes
    // two paragraphs.
    if (text[i] == u'\n')
      ++breaks;
    else
      rest += text[i];
  }
  for (int i = 0; i <= breaks; ++i) m_paragraphs.push_back(CParagraphHandle(new CCaptionParagraph));
  size_t current = 0;
  for (char16_t c : rest) {
    if (c == u'\r') {
      if (++current >= m_paragraphs.size()) break;  // more CRs than LFs: the rest is dropped
      continue;
    }
    CCharacterInfo value;
    value.SetText(CString(std::u16string(1, c).c_str()));
    m_paragraphs[current]->AppendCharacter(value);
  }
  for (const auto& run : runs) {
    if (run.name < 1 || run.name > 3 || run.rangeEnd < 1) continue;
    // Positions below 1 would name nothing: the run starts at the first character.
    int start = std::max(run.rangeStart, 1), end = run.rangeEnd;
    // ApplyRun takes both ends by reference, so the paragraphs must be visited in order, each
    // continuing with what the one before left in them; an end below 1 means that nothing of the
    // run remains.
    for (const auto& p : m_paragraphs) {
      if (end < 1) break;
      p->ApplyRun(start, end, run.name - 1);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Editing

void CCaptionInfo::InsertCharacter(const CCharacterInfo& value) {
  CCaptionParagraph* p = CaretParagraph();
  if (!p) return;
  // The caret may lie past the end after other changes: with 3 characters, position 9 becomes 4,
  // the new character goes in as number 4 and the caret ends at 5.
  m_nCaretPosition = std::clamp(m_nCaretPosition, 1, p->GetCharacterCount() + 1);
  p->InsertCharacter(m_nCaretPosition, value);
  ++m_nCaretPosition;
}

// Splits the caret's paragraph: "abcd" with the caret at 3 becomes "ab" and "cd", the caret before
// "c". At the end of a paragraph the new one stays empty. The given rectangle serves the new
// paragraph until it is laid out.
void CCaptionInfo::InsertParagraphBreak(const RECT& lineRect) {
  auto* created = new CCaptionParagraph;
  created->SetRect(lineRect);
  CParagraphHandle handle(created);
  CCaptionParagraph* p = CaretParagraph();
  if (!p) {
    m_paragraphs.push_back(handle);
    m_nCaretParagraph = GetParagraphCount();  // the new paragraph
  } else {
    if (m_nCaretPosition <= p->GetCharacterCount()) {
      CCharacterList moved;
      // The characters must be collected before the cut, which removes them from the old
      // paragraph.
      p->CollectCharactersFrom(std::max(m_nCaretPosition, 1), moved);
      p->TruncateFrom(std::max(m_nCaretPosition, 1));
      created->InsertCharacters(-1, moved);
    }
    // The caret's 1-based number is also the 0-based index just behind its paragraph, so the new
    // one lands directly after it.
    m_paragraphs.insert(m_paragraphs.begin() + m_nCaretParagraph, handle);
    ++m_nCaretParagraph;
  }
  m_nCaretPosition = 1;
}

void CCaptionInfo::Backspace() {
  CCaptionParagraph* p = CaretParagraph();
  // Nothing lies before the start of the first paragraph, so there is nothing to delete or to
  // join.
  if (!p || (m_nCaretParagraph == 1 && m_nCaretPosition <= 1)) return;
  if (m_nCaretPosition >= 2) {
    m_nCaretPosition = std::min(m_nCaretPosition, p->GetCharacterCount() + 1);
    p->DeleteBefore(m_nCaretPosition);
    return;
  }
  // At the start of a paragraph: join it to the previous one.
  CCharacterList moved;
  // Collected before the paragraph leaves the list, because its characters are to live on in the
  // previous one.
  p->CollectCharactersFrom(1, moved);
  CParagraphHandle keep = m_paragraphs[(size_t)m_nCaretParagraph - 1];
  m_paragraphs.erase(m_paragraphs.begin() + (m_nCaretParagraph - 1));
  --m_nCaretParagraph;
  CCaptionParagraph* previous = CaretParagraph();
  // Taken before the characters are added, so the caret stands at the joint: a previous paragraph
  // of 3 characters gives position 4, where the moved ones are then inserted.
  m_nCaretPosition = previous->GetCharacterCount() + 1;
  previous->InsertCharacters(m_nCaretPosition, moved);
}

void CCaptionInfo::DeleteForward() {
  CCaptionParagraph* p = CaretParagraph();
  // Position p lies before character p, so the character with the caret's own number is deleted.
  // At the paragraph's end there is none, and the next paragraph is not joined.
  if (!p || m_nCaretPosition < 1 || m_nCaretPosition > p->GetCharacterCount()) return;
  p->EraseRange(m_nCaretPosition, m_nCaretPosition);
}

int CCaptionInfo::IsCaretBeforeParagraphEnd() const {
  CCaptionParagraph* p = CaretParagraph();
  return p && m_nCaretPosition < p->GetCharacterCount() + 1 ? 1 : 0;
}

// Removes the selected characters and sets the caret where they began. When the selection spans
// paragraphs, what is left of the first and the last is not joined; paragraphs in between go, and
// so does an end paragraph left empty, except that the first one stays if the last is empty too.
void CCaptionInfo::DeleteSelection() {
  int first = 0, f = 0, last = 0, l = 0;
  GetFirstSelected(first, f);
  GetLastSelected(last, l);
  if (!first || !last) return;
  CCaptionParagraph* pf = Paragraph(first);
  CCaptionParagraph* pl = Paragraph(last);
  m_nCaretParagraph = first;
  m_nCaretPosition = f;
  if (first == last) {
    pf->EraseRange(f, l);
    return;
  }
  pf->TruncateFrom(f);
  pl->EraseRange(1, l);
  // Nothing is left of the last paragraph: everything after the first up to and including the last
  // goes. With first 2 and last 4, indexes 2 and 3 are erased, which are paragraphs 3 and 4. The
  // caret stays at the cut in the first.
  if (pl->GetCharacterCount() == 0) {
    m_paragraphs.erase(m_paragraphs.begin() + first, m_paragraphs.begin() + last);
    return;
  }
  m_nCaretPosition = 1;
  // The selection began at character 1, so the first paragraph is empty now and goes with those in
  // between. The last paragraph moves up to the number of the first, which is why the caret's
  // paragraph stays right.
  if (f == 1) {
    m_paragraphs.erase(m_paragraphs.begin() + (first - 1), m_paragraphs.begin() + (last - 1));
  } else {
    // Both ends keep text, so only the paragraphs between them go. The last one then follows the
    // first directly, and the caret stands at its start.
    m_paragraphs.erase(m_paragraphs.begin() + first, m_paragraphs.begin() + (last - 1));
    m_nCaretParagraph = first + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

void CCaptionInfo::HitPosition(POINT pt, int& paragraph, int& position) const {
  // Turns a point into a paragraph and position. A point outside all the paragraph rectangles
  // counts as the end of the text, and a text without paragraphs gives paragraph 0, position 1.
  if (m_paragraphs.empty()) {
    paragraph = 0;
    position = 1;
    return;
  }
  for (int n = 1; n <= GetParagraphCount(); ++n) {
    const RECT& r = Paragraph(n)->GetRect();
    // The right and bottom edges are excluded, so a point on the edge shared by two stacked
    // paragraphs belongs to the lower one only.
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) {
      paragraph = n;
      position = Paragraph(n)->HitTest(pt);
      return;
    }
  }
  paragraph = GetParagraphCount();
  position = Paragraph(paragraph)->GetCharacterCount() + 1;
}

// Sets caret and anchor to the same place, where a following drag starts. Characters already
// selected stay so until ClearSelection or UpdateSelection runs.
void CCaptionInfo::PlaceCaretAt(POINT pt) {
  HitPosition(pt, m_nCaretParagraph, m_nCaretPosition);
  m_nAnchorParagraph = m_nCaretParagraph;
  m_nAnchorPosition = m_nCaretPosition;
  bool empty = true;
  for (const auto& p : m_paragraphs) empty = empty && p->GetCharacterCount() == 0;
  // Without characters there is no attribute to take over, so the typing attributes keep their
  // values.
  if (empty) return;
  m_nTypingBold = IsBoldAtCaret();
  m_nTypingItalic = IsItalicAtCaret();
  m_nTypingUnderline = IsUnderlineAtCaret();
}

void CCaptionInfo::DragCaretTo(POINT pt) {
  int paragraph = 0, position = 0;
  HitPosition(pt, paragraph, position);
  // The selection is rebuilt only when the caret really moves, not for each small mouse movement.
  if (paragraph == m_nCaretParagraph && position == m_nCaretPosition) return;
  m_nCaretParagraph = paragraph;
  m_nCaretPosition = position;
  UpdateSelection();
}

void CCaptionInfo::UpdateSelection() {
  ClearSelection();
  int ap = m_nAnchorParagraph, apos = m_nAnchorPosition, cp = m_nCaretParagraph, cpos = m_nCaretPosition;
  if (!Paragraph(ap) || !Paragraph(cp)) return;
  int p1 = ap, a = apos, p2 = cp, b = cpos;
  // Puts the two ends in text order, since the caret may have been dragged to a paragraph above
  // the anchor.
  if (cp < ap) p1 = cp, a = cpos, p2 = ap, b = apos;
  if (p1 == p2) {
    // Positions lie before characters while SelectRange takes 0-based indexes with both ends
    // included: positions 2 and 5 enclose characters 2 to 4, so the call is SelectRange(1, 3).
    // Equal positions enclose nothing.
    if (a != b) Paragraph(p1)->SelectRange(std::min(a, b) - 1, std::max(a, b) - 2);
    return;
  }
  Paragraph(p1)->SelectRange(a - 1, Paragraph(p1)->GetCharacterCount() - 1);
  for (int n = p1 + 1; n < p2; ++n) Paragraph(n)->SelectRange(0, Paragraph(n)->GetCharacterCount() - 1);
  // With the later end at position 1 the range is 0 to -1, which holds no character of that
  // paragraph.
  Paragraph(p2)->SelectRange(0, b - 2);
}

void CCaptionInfo::SelectAll() {
  for (auto& p : m_paragraphs) p->SelectRange(0, p->GetCharacterCount() - 1);
}

void CCaptionInfo::ClearSelection() {
  for (auto& p : m_paragraphs) p->ClearSelection();
}

int CCaptionInfo::HasSelection() const {
  for (const auto& p : m_paragraphs)
    if (p->HasSelection()) return 1;
  return 0;
}

// Paragraph 0 tells the caller that nothing is selected; DeleteSelection relies on it.
void CCaptionInfo::GetFirstSelected(int& paragraph, int& position) const {
  paragraph = 0;
  position = 0;
  for (int n = 1; n <= GetParagraphCount(); ++n)
    if (Paragraph(n)->GetFirstSelected(position)) {
      paragraph = n;
      return;
    }
  position = 0;
}

void CCaptionInfo::GetLastSelected(int& paragraph, int& position) const {
  paragraph = 0;
  position = 0;
  for (int n = GetParagraphCount(); n >= 1; --n)
    if (Paragraph(n)->GetLastSelected(position)) {
      paragraph = n;
      return;
    }
}

void CCaptionInfo::CaretLeft() {
  if (!CaretParagraph() || (m_nCaretParagraph == 1 && m_nCaretPosition <= 1)) return;
  // The step over a paragraph break counts as one move, from position 1 to behind the last
  // character of the paragraph above. CaretRight makes the same step the other way.
  if (m_nCaretPosition <= 1) {
    --m_nCaretParagraph;
    m_nCaretPosition = CaretParagraph()->GetCharacterCount() + 1;
  } else {
    --m_nCaretPosition;
  }
}

void CCaptionInfo::CaretRight() {
  CCaptionParagraph* p = CaretParagraph();
  if (!p) return;
  if (m_nCaretPosition >= p->GetCharacterCount() + 1) {
    if (m_nCaretParagraph < GetParagraphCount()) {
      ++m_nCaretParagraph;
      m_nCaretPosition = 1;
    }
  } else {
    ++m_nCaretPosition;
  }
}

void CCaptionInfo::CaretDown() {
  CCaptionParagraph* p = CaretParagraph();
  if (!p) return;
  // The caret's x is kept while changing lines, so that the new position is the one matching it
  // horizontally.
  POINT pt = p->GetCaretPointLeft(m_nCaretPosition);
  if (p->IsOnLastLine(pt)) {
    if (m_nCaretParagraph >= GetParagraphCount()) return;
    ++m_nCaretParagraph;
    m_nCaretPosition = CaretParagraph()->PositionFromX(pt.x);
  } else {
    p->CaretDown(m_nCaretPosition, pt);
  }
}

void CCaptionInfo::CaretUp() {
  CCaptionParagraph* p = CaretParagraph();
  if (!p) return;
  POINT pt = p->GetCaretPointLeft(m_nCaretPosition);
  // A caret top below the paragraph's top means that there is another line above within the same
  // paragraph; otherwise the move goes to the last line of the previous paragraph.
  if (p->GetRect().top < pt.y) {
    p->CaretUp(m_nCaretPosition, pt);
  } else if (m_nCaretParagraph > 1) {
    --m_nCaretParagraph;
    m_nCaretPosition = CaretParagraph()->PositionFromXOnLastLine(pt.x);
  }
}

void CCaptionInfo::CaretLineStart() {
  if (CCaptionParagraph* p = CaretParagraph()) p->CaretLineStart(m_nCaretPosition, p->GetCaretPointLeft(m_nCaretPosition));
}

void CCaptionInfo::CaretLineEnd() {
  if (CCaptionParagraph* p = CaretParagraph()) p->CaretLineEnd(m_nCaretPosition, p->GetCaretPointLeft(m_nCaretPosition));
}

void CCaptionInfo::CaretToEnd() {
  if (m_paragraphs.empty()) {
    SetCaret(0, 1);
    return;
  }
  SetCaret(GetParagraphCount(), m_paragraphs.back()->GetCharacterCount() + 1);
}

// ---------------------------------------------------------------------------------------------
// Attributes

void CCaptionInfo::Toggle(int value, int kind) {
  if (!HasSelection()) return;
  for (auto& p : m_paragraphs) p->Toggle(value, kind);
}

void CCaptionInfo::SetCharacterAttribute(int firstParagraph, int firstPosition, int lastParagraph, int lastPosition,
                                         int value, int kind) {
  if (firstParagraph == lastParagraph) {
    if (CCaptionParagraph* p = Paragraph(firstParagraph)) p->SetRange(firstPosition, lastPosition, value, kind);
    return;
  }
  // From paragraph 1, position 3 to paragraph 3, position 2, this covers the first from character
  // 3 on, the whole second, and characters 1 and 2 of the third. Paragraph numbers outside the
  // text are cut off, so Paragraph cannot return null here.
  for (int n = std::max(firstParagraph, 1); n <= std::min(lastParagraph, GetParagraphCount()); ++n) {
    CCaptionParagraph* p = Paragraph(n);
    int from = n == firstParagraph ? firstPosition : 1;
    int to = n == lastParagraph ? lastPosition : p->GetCharacterCount();
    p->SetRange(from, to, value, kind);
  }
}

// One paragraph answering no decides the result; a text without paragraphs gives 1.
int CCaptionInfo::IsSelectionAll(int kind) const {
  for (const auto& p : m_paragraphs)
    if (!p->IsSelectionAll(kind)) return 0;
  return 1;
}

int CCaptionInfo::AttributeAtCaret(int kind) const {
  CCaptionParagraph* p = CaretParagraph();
  return p ? p->AttributeAt(m_nCaretPosition, kind) : 0;
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing

void CCaptionInfo::SetScale(double scale) {
  for (auto& p : m_paragraphs) p->SetScale(scale);
}

void CCaptionInfo::Layout(HDC hdc, RECT area) {
  // Brings the cache up to the current style before the first character is measured, so that all
  // paragraphs use the same fonts.
  m_layoutCache.Prepare();
  int y = 0;
  // y is passed by reference and carries the height reached from one paragraph to the next.
  for (auto& p : m_paragraphs) p->Layout(hdc, y, area, m_layoutCache);
}

// Centres the text as a block: all lines move by the same amount, so they keep their common left
// edge. A box from 100 to 900 with a widest line of 300 gives 100 + (800 - 300) / 2 = 350. As this
// is a shift and not a target, it belongs after a fresh Layout.
void CCaptionInfo::AlignNormal(RECT box) {
  int widest = 0;
  for (const auto& p : m_paragraphs) widest = std::max(widest, p->GetWidestLineWidth());
  int dx = box.left + (box.right - box.left - widest) / 2;
  for (auto& p : m_paragraphs) p->OffsetCharacters(dx);
}

void CCaptionInfo::AlignCentre(RECT box) {
  for (auto& p : m_paragraphs) p->AlignCentre(box);
}

void CCaptionInfo::AlignRight(RECT box) {
  for (auto& p : m_paragraphs) p->AlignRight(box);
}

void CCaptionInfo::GetCaretPointLeft(POINT& pt) const {
  CCaptionParagraph* p = CaretParagraph();
  pt = p ? p->GetCaretPointLeft(m_nCaretPosition) : POINT{0, 0};
}

void CCaptionInfo::GetCaretPointNormal(POINT& pt, RECT box) const {
  CCaptionParagraph* p = CaretParagraph();
  if (!p) {
    pt = {box.left + (box.right - box.left) / 2, 0};
    return;
  }
  // At the start of a later paragraph the caret goes to the left edge of the centred block, worked
  // out as in AlignNormal, and not to the middle of the box.
  if (GetParagraphCount() >= 2 && m_nCaretPosition <= 1 && m_nCaretParagraph >= 2) {
    int widest = 0;
    for (const auto& q : m_paragraphs) widest = std::max(widest, q->GetWidestLineWidth());
    pt = {box.left + (box.right - box.left - widest) / 2, p->GetRect().top};
    return;
  }
  pt = p->GetCaretPointCentre(m_nCaretPosition, box);
}

void CCaptionInfo::GetCaretPointCentre(POINT& pt, RECT box) const {
  CCaptionParagraph* p = CaretParagraph();
  pt = p ? p->GetCaretPointCentre(m_nCaretPosition, box) : POINT{box.left + (box.right - box.left) / 2, 0};
}

void CCaptionInfo::GetCaretPointRight(POINT& pt, RECT box) const {
  CCaptionParagraph* p = CaretParagraph();
  pt = p ? p->GetCaretPointRight(m_nCaretPosition, box) : POINT{box.right, 0};
}

int CCaptionInfo::GetCaretTop() const {
  CCaptionParagraph* p = CaretParagraph();
  return p ? p->GetCaretTop(m_nCaretPosition) : 0;
}

int CCaptionInfo::GetCaretBottom() const {
  CCaptionParagraph* p = CaretParagraph();
  return p ? p->GetCaretBottom(m_nCaretPosition) : 0;
}

int CCaptionInfo::GetTextBottom() const { return m_paragraphs.empty() ? 0 : m_paragraphs.back()->GetBottom(); }

void CCaptionInfo::DrawStyled(CDC* dc, int scrollY) {
  HDC hdc = dc->GetSafeHdc();
  RECT visible{0, 0, 0, 0};
  // With nothing to paint, neither the cache nor GDI+ is touched.
  if (::GetClipBox(hdc, &visible) == ERROR || ::IsRectEmpty(&visible)) return;
  // Has to come before the paragraphs draw: a changed style empties the cache, and they take their
  // fonts and glyph paths from it.
  m_layoutCache.Prepare();
  // Filled as drawn text is: antialiased, glyphs on world coordinates.
  Gdiplus::Graphics graphics(hdc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  // Text below the caption box shows grey in the editor.
  COLORREF c = GetCaptionStyleTextColour(), g = GetSkinColor110();
  Gdiplus::SolidBrush inside(Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
  Gdiplus::SolidBrush below(Gdiplus::Color(GetRValue(g), GetGValue(g), GetBValue(g)));
  for (const auto& p : m_paragraphs) p->DrawStyled(graphics, scrollY, m_layoutCache, inside, below, visible);
}

int CCaptionInfo::LayoutCompact(HDC hdc, RECT area, const LOGFONTW* font) {
  int total = 0;
  // The running total is both the top of the next paragraph and the sum of the heights returned:
  // heights of 20 and 40 put the second at 20 and return 60.
  for (auto& p : m_paragraphs) total += p->LayoutCompact(hdc, total, area, font);
  return total;
}

void CCaptionInfo::Draw(CDC* dc, int offsetY) {
  for (auto& p : m_paragraphs) p->Draw(dc, offsetY);
}

void CCaptionInfo::SetDimmed(int dimmed) {
  for (auto& p : m_paragraphs) p->SetDimmed(dimmed);
}
