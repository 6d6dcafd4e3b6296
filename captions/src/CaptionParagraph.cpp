/*
 * Holds one paragraph of caption text as a list of character handles and does its editing,
 * styling, line breaking and caret arithmetic. Caret positions count from 1, and count + 1 is the
 * place after the last character; SelectRange takes indexes from 0 instead. Layout gives the
 * characters their rectangles, which alignment, hit testing, the caret methods and DrawStyled then
 * read, so it has to run again after the text or scale changes. LayoutCompact fills a separate box
 * for Draw.
 */
#include "CaptionParagraph.h"

#include <algorithm>
#include <cmath>

#include "CaptionLayoutCache.h"

using namespace Gdiplus;

namespace {

int GetParagraphAttribute(const CCharacterInfo& c, int kind) {
  return kind == 0 ? c.IsBold() : kind == 1 ? c.IsItalic() : c.IsUnderline();
}

void SetParagraphAttribute(CCharacterInfo& c, int kind, int value) {
  if (kind == 0)
    c.SetBold(value);
  else if (kind == 1)
    c.SetItalic(value);
  else
    c.SetUnderline(value);
}

}  // namespace

CString CCaptionParagraph::GetText() const {
  CString text;
  for (const auto& c : m_characters) text += c->GetText();
  return text;
}

CString CCaptionParagraph::GetSelectedText() const {
  CString text;
  for (const auto& c : m_characters)
    if (c->IsSelected()) text += c->GetText();
  return text;
}

void CCaptionParagraph::AppendCharacter(const CCharacterInfo& value) {
  m_characters.push_back(CCharacterHandle(CCharacterInfo::CopyOf(value)));
}

// Inserts before the character at the position. With 3 characters, position 2 goes to index 1,
// while 0, 4 or an empty paragraph appends.
void CCaptionParagraph::InsertCharacter(int position, const CCharacterInfo& value) {
  if (m_characters.empty() || position < 1 || position > GetCharacterCount()) {
    AppendCharacter(value);
    return;
  }
  m_characters.insert(m_characters.begin() + (position - 1), CCharacterHandle(CCharacterInfo::CopyOf(value)));
}

// Moves the handles over without copying the characters and leaves the caller's list empty.
// Position 0 or less inserts at the front, where InsertCharacter would append. With 3 characters,
// position 2 gives index 1 and position 9 is clamped to index 3, the end.
void CCaptionParagraph::InsertCharacters(int position, CCharacterList& list) {
  size_t at = 0;
  if (position != -1 && !m_characters.empty()) at = (size_t)std::clamp(position - 1, 0, GetCharacterCount());
  m_characters.insert(m_characters.begin() + (ptrdiff_t)at, list.begin(), list.end());
  list.clear();
}

// Adds the handles themselves to the list, not copies. To split a paragraph, call this before
// TruncateFrom with the same position: at 3 of 5 characters it collects 3 to 5, and the truncation
// leaves 1 and 2.
void CCaptionParagraph::CollectCharactersFrom(int position, CCharacterList& list) const {
  for (int i = std::max(position, 1); i <= GetCharacterCount(); ++i) list.push_back(m_characters[(size_t)i - 1]);
}

void CCaptionParagraph::TruncateFrom(int position) {
  if (position > GetCharacterCount()) return;
  m_characters.resize((size_t)std::max(position - 1, 0));
}

// Backspace: removes the character before the caret, which has index position - 2. In "abc"
// position 3 erases "b" and becomes 2. A result of 1 means either that the caret was at the start,
// with position set to 0 and nothing erased, or that the paragraph is now empty, with position
// normally 1.
int CCaptionParagraph::DeleteBefore(int& position) {
  if (position <= 1) {
    position = 0;
    return 1;
  }
  if (position - 1 <= GetCharacterCount()) m_characters.erase(m_characters.begin() + (position - 2));
  --position;
  return m_characters.empty() ? 1 : 0;
}

// Both ends are inclusive and are clamped to the text: 2 to 3 erases indexes 1 and 2.
void CCaptionParagraph::EraseRange(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, GetCharacterCount());
  if (last < first) return;
  m_characters.erase(m_characters.begin() + (first - 1), m_characters.begin() + last);
}

// The copies are finished before the swap, so the old text stays whole if making one throws. The
// caller's list is emptied although its characters were copied.
void CCaptionParagraph::CopyCharacters(CCharacterList& list) {
  CCharacterList copies;
  for (const auto& c : list) copies.push_back(CCharacterHandle(CCharacterInfo::CopyOf(*c)));
  m_characters.swap(copies);
  list.clear();
}

// ---------------------------------------------------------------------------------------------
// Selection and attributes

void CCaptionParagraph::SelectRange(int i, int j) {
  if (j < i || m_characters.empty()) return;
  for (int k = std::max(i, 0); k <= std::min(j, GetCharacterCount() - 1); ++k) m_characters[(size_t)k]->SetSelected(1);
}

void CCaptionParagraph::ClearSelection() {
  for (auto& c : m_characters) c->SetSelected(0);
}

int CCaptionParagraph::HasSelection() const {
  for (const auto& c : m_characters)
    if (c->IsSelected()) return 1;
  return 0;
}

int CCaptionParagraph::GetFirstSelected(int& index) const {
  for (int k = 1; k <= GetCharacterCount(); ++k)
    if (At(k).IsSelected()) {
      index = k;
      return 1;
    }
  // With nothing selected the first index is count + 1 and GetLastSelected gives 0, so a loop from
  // first to last runs zero times.
  index = GetCharacterCount() + 1;
  return 0;
}

int CCaptionParagraph::GetLastSelected(int& index) const {
  for (int k = GetCharacterCount(); k >= 1; --k)
    if (At(k).IsSelected()) {
      index = k;
      return 1;
    }
  index = 0;
  return 0;
}

int CCaptionParagraph::IsSelectionAll(int kind) const {
  for (const auto& c : m_characters)
    if (c->IsSelected() && !GetParagraphAttribute(*c, kind)) return 0;
  // Also 1 when nothing is selected; HasSelection tells the two cases apart.
  return 1;
}

// Typing takes its style from the character before the caret: position 4 reads character 3.
// Position 1 has none before it and reads the first character.
int CCaptionParagraph::AttributeAt(int position, int kind) const {
  if (m_characters.empty()) return 0;
  int k = position >= 2 ? std::min(position - 1, GetCharacterCount()) : 1;
  return GetParagraphAttribute(At(k), kind);
}

void CCaptionParagraph::SetRange(int first, int last, int value, int kind) {
  for (int k = std::max(first, 1); k <= std::min(last, GetCharacterCount()); ++k) SetParagraphAttribute(At(k), kind, value);
}

void CCaptionParagraph::Toggle(int value, int kind) {
  int first = 0;
  if (!GetFirstSelected(first)) return;
  // The first selected character decides for the whole selection: if it has the attribute, the
  // attribute is cleared everywhere in it, otherwise all get the value. A mixed selection thus
  // becomes uniform.
  int set = GetParagraphAttribute(At(first), kind) ? 0 : value;
  for (auto& c : m_characters)
    if (c->IsSelected()) SetParagraphAttribute(*c, kind, set);
}

// Applies one run that may span paragraphs, called for them in order. Start and end are relative
// to this paragraph on entry and to the next one on return. With 5 characters, a run of 4 to 8
// sets 4 and 5 and leaves 1 to 3 for the next paragraph. Once end falls below 1 the run is used up
// and later calls do nothing.
void CCaptionParagraph::ApplyRun(int& start, int& end, int kind) {
  int n = GetCharacterCount();
  if (end < 1) return;
  if (n < start) {
    start -= n;
    end -= n;
    return;
  }
  SetRange(std::max(start, 1), std::min(end, n), 1, kind);
  start -= n;
  end -= n;
  if (start < 1) start = 1;
}

// Offset is the number of characters before this paragraph, which gives positions in the numbering
// that ApplyRun consumes.
void CCaptionParagraph::CollectPositions(std::vector<int>& list, int offset, int kind) const {
  for (int k = 1; k <= GetCharacterCount(); ++k)
    if (GetParagraphAttribute(At(k), kind)) list.push_back(offset + k);
}

// The paragraph keeps the scale too, because an empty one needs it for its line height. CopyOf
// does not carry the scale over, so set it again after inserting copied characters.
void CCaptionParagraph::SetScale(double scale) {
  m_dScale = scale;
  for (auto& c : m_characters) c->SetScale(scale);
}

void CCaptionParagraph::SetDimmed(int dimmed) {
  for (auto& c : m_characters) c->SetDimmed(dimmed);
}

// ---------------------------------------------------------------------------------------------
// Layout

void CCaptionParagraph::Layout(HDC hdc, int& y, RECT area, CCaptionLayoutCache& cache) {
  LONG height = m_rect.bottom - m_rect.top;
  m_rect.top = y;
  m_rect.bottom = y + height;
  if (m_characters.empty()) {
    // One line high: the height of "A" in the caption font, in editor pixels.
    m_rect.bottom = m_rect.top + (LONG)((cache.LineHeight(hdc) + 0.5) / CCharacterInfo::EditorScale(m_dScale));
    m_rect.right = area.right;
    y = m_rect.bottom;
    return;
  }
  double x = area.left, cy = y;
  int start = 1;
  for (int i = 1; i <= GetCharacterCount();) {
    double before = cy;
    At(i).Layout(hdc, x, cy, area, cache);
    // The character wraps itself when it does not fit, and a changed cy is the only sign of it.
    if (cy != before) {
      // A new line: break after the last space of the line when there is one.
      int space = 0;
      if (!(i > 1 && At(i - 1).IsSpace()))
        for (int k = i - 1; k >= start && !space; --k)
          if (At(k).IsSpace()) space = k;
      if (space) {
        x = area.left;
        // Lays out the unfinished word again on the new line, whose y is already in cy. In "ab cd"
        // with "d" not fitting, i is 5 and the space is 3, so layout resumes at 4 with "c". Moving
        // start past the space keeps later searches out of finished lines; without that, a word
        // longer than a line would go back to the same space forever.
        start = space + 1;
        i = space + 1;
        continue;
      }
      // No space to break at, or one directly before: the line starts with the character that
      // wrapped, already in place.
      start = i;
    }
    ++i;
  }
  const RectF& first = At(1).GetLayoutRect();
  const RectF& last = At(GetCharacterCount()).GetLayoutRect();
  m_rect = {area.left, (LONG)(first.Y - 0.5), area.right, (LONG)(last.Y + last.Height + 0.5)};
  y = m_rect.bottom;
}

// Wraps like Layout, but in whole pixels relative to the area, so x restarts at 0 and not at
// area.left. It returns the paragraph's height and leaves adding it to y to the caller.
int CCaptionParagraph::LayoutCompact(HDC hdc, int y, RECT area, const LOGFONTW* logFont) {
  if (m_characters.empty()) {
    Graphics graphics(hdc);
    Font font = logFont ? Font(hdc, logFont) : Font(hdc);
    RectF bounds;
    graphics.MeasureString(u"A", 1, &font, RectF(0, 0, 0, 0), StringFormat::GenericTypographic(), &bounds);
    return (int)std::ceil(bounds.Height);
  }
  int x = 0, cy = y;
  int start = 1;
  for (int i = 1; i <= GetCharacterCount();) {
    int before = cy;
    At(i).LayoutCompact(hdc, x, cy, area, logFont);
    if (cy != before) {
      int space = 0;
      if (!(i > 1 && At(i - 1).IsSpace()))
        for (int k = i - 1; k >= start && !space; --k)
          if (At(k).IsSpace()) space = k;
      if (space) {
        x = 0;
        start = space + 1;
        i = space + 1;
        continue;
      }
      start = i;
    }
    ++i;
  }
  return At(GetCharacterCount()).GetBox().bottom - At(1).GetBox().top;
}

std::vector<std::pair<int, int>> CCaptionParagraph::Lines() const {
  std::vector<std::pair<int, int>> lines;
  for (int k = 1; k <= GetCharacterCount(); ++k) {
    // Layout hands the same y to the characters of a line, so comparing the floats exactly is
    // enough to find the breaks. Testing for an empty list first keeps k - 1 from reaching 0.
    if (lines.empty() || At(k).GetLayoutRect().Y != At(k - 1).GetLayoutRect().Y)
      lines.push_back({k, k});
    else
      lines.back().second = k;
  }
  return lines;
}

void CCaptionParagraph::AlignLines(RECT box, bool right) {
  auto lines = Lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    double sum = 0;
    for (int k = it->first; k <= it->second; ++k) sum += At(k).GetLayoutRect().Width;
    int w = (int)(sum + 0.5);
    int dx = right ? box.right - w : box.left + (box.right - w - box.left) / 2;
    for (int k = it->first; k <= it->second; ++k) {
      RectF r = At(k).GetLayoutRect();
      r.X += (REAL)dx;
      At(k).SetLayoutRect(r);
    }
  }
}

void CCaptionParagraph::OffsetCharacters(int dx) {
  for (auto& c : m_characters) {
    RectF r = c->GetLayoutRect();
    r.X += (REAL)dx;
    c->SetLayoutRect(r);
  }
}

int CCaptionParagraph::GetWidestLineWidth() const {
  double widest = 0;
  for (const auto& line : Lines()) {
    double sum = 0;
    for (int k = line.first; k <= line.second; ++k) sum += At(k).GetLayoutRect().Width;
    widest = std::max(widest, sum);
  }
  return (int)(widest + 0.5);
}

// ---------------------------------------------------------------------------------------------
// Caret geometry

int CCaptionParagraph::HitTest(POINT pt) const {
  if (m_characters.empty() || pt.x < (int)(At(1).GetLayoutRect().X - 0.5)) return 1;
  for (int k = 1; k <= GetCharacterCount(); ++k) {
    const RectF& r = At(k).GetLayoutRect();
    if (r.X <= pt.x && pt.x < r.X + r.Width && r.Y <= pt.y && pt.y < r.Y + r.Height)
      return pt.x > r.X + r.Width / 2 ? k + 1 : k;
  }
  return GetCharacterCount() + 1;
}

POINT CCaptionParagraph::GetCaretPointLeft(int position) const {
  int n = GetCharacterCount();
  if (n == 0 || position <= 0) return {m_rect.left, m_rect.top};
  if (position > n) {
    const RectF& r = At(n).GetLayoutRect();
    return {(LONG)(r.X + r.Width + 0.5), (LONG)(r.Y - 0.5)};
  }
  const RectF& r = At(position).GetLayoutRect();
  return {(LONG)(r.X + 0.5), (LONG)(r.Y - 0.5)};
}

POINT CCaptionParagraph::GetCaretPointCentre(int position, RECT box) const {
  int n = GetCharacterCount();
  if (n == 0 || position <= 0) return {(box.right - box.left) / 2 + box.left + m_rect.left, m_rect.top};
  if (position > n) return GetCaretPointLeft(position);
  const RectF& r = At(position).GetLayoutRect();
  return {(LONG)(r.X - 0.5), (LONG)(r.Y - 0.5)};
}

// Alignment has already moved the character rectangles, so the box matters only where there is no
// character to ask.
POINT CCaptionParagraph::GetCaretPointRight(int position, RECT box) const {
  if (m_characters.empty() || position <= 0) return {box.right, m_rect.top};
  return GetCaretPointCentre(position, box);
}

// Uses the character before the caret, as GetCaretBottom does, so after the last character of a
// wrapped line the caret counts as on that line. GetCaretPointLeft reads the character at the
// position, which is on the next line.
int CCaptionParagraph::GetCaretTop(int position) const {
  if (m_characters.empty() || position < 2) return m_rect.top;
  return (int)(At(std::min(position - 1, GetCharacterCount())).GetLayoutRect().Y - 0.5);
}

int CCaptionParagraph::GetCaretBottom(int position) const {
  if (m_characters.empty() || position < 2) return m_rect.bottom;
  const RectF& r = At(std::min(position - 1, GetCharacterCount())).GetLayoutRect();
  return (int)(r.Y + r.Height + 0.5);
}

int CCaptionParagraph::GetBottom() const {
  if (m_characters.empty()) return m_rect.bottom;
  const RectF& r = At(GetCharacterCount()).GetLayoutRect();
  return (int)(r.Y + r.Height + 0.5);
}

namespace {
// Rounds the top exactly as the caret point methods do, so a caret taken from a character passes
// the test for its own line. Keep the two in step.
bool CaretOnLineOf(const RectF& r, POINT caret) { return (int)(r.Y - 0.5) <= caret.y && caret.y <= (int)(r.Y + r.Height + 0.5); }
}  // namespace

int CCaptionParagraph::IsOnLastLine(POINT caret) const {
  if (m_characters.empty()) return 1;
  return CaretOnLineOf(At(GetCharacterCount()).GetLayoutRect(), caret) ? 1 : 0;
}

// Searches from the first character, so where lines share an x the upper one answers;
// PositionFromXOnLastLine searches from the end.
int CCaptionParagraph::PositionFromX(int x) const {
  if (m_characters.empty()) return 1;
  for (int k = 1; k <= GetCharacterCount(); ++k) {
    const RectF& r = At(k).GetLayoutRect();
    if ((int)(r.X - 0.5) <= x && x <= (int)(r.X + r.Width + 0.5)) return x > r.X + r.Width / 2 ? k + 1 : k;
  }
  return GetCharacterCount() + 1;
}

int CCaptionParagraph::PositionFromXOnLastLine(int x) const {
  if (m_characters.empty()) return 1;
  int position = GetCharacterCount() + 1;
  // While character k is tested, position is k + 1, the place after it. For character 6 spanning
  // 50 to 60, x 53 steps back to 6 and x 57 keeps 7.
  for (int k = GetCharacterCount(); k >= 1; --k) {
    const RectF& r = At(k).GetLayoutRect();
    if ((int)(r.X + r.Width + 0.5) < x) break;
    if ((int)(r.X - 0.5) <= x) {
      if (x < r.X + r.Width / 2) --position;
      break;
    }
    --position;
  }
  return std::max(position, 1);
}

// Skips the rest of the caret's line, then takes the first character that spans the caret's x. If
// none does, the caret goes to the end of the paragraph.
void CCaptionParagraph::CaretDown(int& position, POINT caret) const {
  for (int k = std::max(position, 1); k <= GetCharacterCount(); ++k) {
    const RectF& r = At(k).GetLayoutRect();
    if (CaretOnLineOf(r, caret)) continue;
    if (r.X <= caret.x && caret.x <= r.X + r.Width) {
      position = caret.x > r.X + r.Width / 2 ? k + 1 : k;
      return;
    }
  }
  position = GetCharacterCount() + 1;
}

void CCaptionParagraph::CaretUp(int& position, POINT caret) const {
  position = std::min(position, GetCharacterCount() + 1);
  while (position > 2) {
    const RectF& r = At(position - 1).GetLayoutRect();
    // The strict comparison rejects the caret's own line, whose rounded top equals caret.y.
    // Scanning backwards meets the nearest line above first.
    if ((int)(r.Y - 0.5) < caret.y && (int)(r.X - 0.5) <= caret.x && caret.x <= (int)(r.X + r.Width + 0.5)) {
      if (caret.x < r.X + r.Width / 2) --position;
      return;
    }
    --position;
  }
  position = 1;
}

// Tops never decrease along the text, so the first one not above the caret starts its line. A
// caret below them all leaves the position unchanged.
void CCaptionParagraph::CaretLineStart(int& position, POINT caret) const {
  if (m_characters.empty()) {
    position = 1;
    return;
  }
  for (int k = 1; k <= GetCharacterCount(); ++k)
    if ((int)(At(k).GetLayoutRect().Y - 0.5) >= caret.y) {
      position = k;
      return;
    }
}

void CCaptionParagraph::CaretLineEnd(int& position, POINT caret) const {
  if (m_characters.empty()) {
    position = 1;
    return;
  }
  if (position > GetCharacterCount()) return;
  for (int k = std::max(position, 1); k <= GetCharacterCount(); ++k) {
    if (caret.y < (int)(At(k).GetLayoutRect().Y - 0.5)) break;
    // Moves on past each character until one starts below the caret; on a wrapped line the result
    // is therefore the position of the next line's first character.
    position = k + 1;
  }
}

void CCaptionParagraph::DrawStyled(Graphics& graphics, int scrollY, CCaptionLayoutCache& cache, const Brush& inside,
                                   const Brush& below, const RECT& visible) const {
  for (const auto& c : m_characters) {
    // Glyphs are not clipped to their rectangle: an italic or a wide glyph may reach a character's
    // height beyond it.
    const RectF& r = c->GetLayoutRect();
    // A rectangle 20 high at top 100 gets a margin of 21, so it is skipped only when the visible
    // area begins below 141. The visible area must be in scrolled coordinates, as top is.
    REAL margin = r.Height + 1;
    REAL top = r.Y - (REAL)scrollY;
    if (top + r.Height + margin < (REAL)visible.top || top - margin > (REAL)visible.bottom ||
        r.X + r.Width + margin < (REAL)visible.left || r.X - margin > (REAL)visible.right)
      continue;
    c->DrawStyled(graphics, scrollY, cache, inside, below);
  }
}

void CCaptionParagraph::Draw(CDC* dc, int offsetY) {
  for (auto& c : m_characters) c->Draw(dc, offsetY);
}
