// The "Edit" class: single-line and multi-line text editing with the system control's message
// protocol, notifications, one level of undo and the clipboard.
#include <algorithm>
#include <vector>

#include "ControlPrivate.h"
#include "WinGlobal.h"
#include "WinText.h"

namespace {

// Window messages enter through EditProc, which finds the control's CEditData and passes keys,
// characters and clipboard commands to helpers. Typing, pasting, deleting and EM_REPLACESEL change
// the text through Replace, while WM_SETTEXT and Undo set it directly. Layout then rebuilds the
// line table, and caret placement, hit testing, scrolling and painting read that table instead of
// searching the text for breaks. The order therefore matters: after a change of text, font or
// formatting rectangle, Layout must run before anything asks for a line or a position.
// Notifications can run parent code that destroys the window, so the shared state needs care after
// each one.
struct CEditLine {
  int start = 0;
  int length = 0;    // without the line break
  int breakLen = 0;  // 2 for "\r\n", 1 for "\n", 0 for a wrap or the last line
};

enum EUndoRun { kRunNone, kRunTyping, kRunBackspace, kRunDelete };

// State of one control, created at WM_NCCREATE and released at WM_NCDESTROY. Positions are indexes
// into text in char16_t units, so a "\r\n" pair counts as two. Read-only, multi-line and alignment
// are not stored here; they are read from the window style when needed.
struct CEditData {
  UString text;
  // The selection runs between anchor and caret in either order. The anchor is the end that stays
  // put while Shift or the mouse extends the selection, so code that needs an ordered range goes
  // through SelMin and SelMax.
  int anchor = 0;
  int caret = 0;
  UINT limit = 30000;
  bool modified = false;
  // Snapshot of the whole text and selection from before the last undoable change or run of
  // changes. It means something only while canUndo is true.
  UString undoText;
  int undoAnchor = 0, undoCaret = 0;
  bool canUndo = false;
  // Kind of the last edit. Consecutive edits of the same kind share one undo snapshot, and
  // kRunNone makes the next edit take a new one.
  EUndoRun run = kRunNone;
  // Zero shows the text itself; another value is drawn and measured in place of each character.
  char16_t password = 0;
  HFONT font = nullptr;
  int leftMargin = 1, rightMargin = 1;
  // True while rect came from EM_SETRECT or EM_SETRECTNP. Layout then keeps rect instead of
  // deriving it from the client area and the margins.
  bool userRect = false;
  RECT rect{};
  // Index into lines of the topmost line shown, used by multi-line controls only.
  int firstLine = 0;
  // Pixels by which the text is shifted left, for horizontal scrolling.
  int xOffset = 0;
  bool captured = false;
  bool focus = false;
  int lineHeight = 16;
  int aveChar = 7;
  LONG_PTR wordBreakProc = 0;
  // Rebuilt by Layout, which leaves at least one entry even for empty text. Code that indexes
  // lines[0] or clamps to size() - 1 relies on that.
  std::vector<CEditLine> lines;
};

CEditData* EditData(HWND hwnd) { return CtlData<CEditData>(hwnd); }
bool IsMulti(HWND hwnd) { return (CtlStyle(hwnd) & ES_MULTILINE) != 0; }

// A memory DC with the control's font, for measuring.
class CMeasureDC {
 public:
  explicit CMeasureDC(const CEditData& d) {
    m_dc = CreateCompatibleDC(nullptr);
    m_old = SelectObject(m_dc, d.font ? (HGDIOBJ)d.font : GetStockObject(SYSTEM_FONT));
  }
  // The original font has to go back first, because a GDI object must not stay selected in a DC
  // that is being deleted.
  ~CMeasureDC() {
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  operator HDC() const { return m_dc; }

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

// The mask has the same length as the text it hides, so character indexes and columns mean the
// same in both. Measuring and drawing both use this result, which keeps the caret in line with the
// mask characters.
UString Display(const CEditData& d, int start, int length) {
  if (d.password) return UString((size_t)length, d.password);
  return d.text.substr((size_t)start, (size_t)length);
}

// Pixel offsets of every character boundary of a line (offsets[0] = 0).
std::vector<int> Offsets(HDC dc, const CEditData& d, const CEditLine& line) {
  std::vector<int> out((size_t)line.length + 1, 0);
  if (line.length == 0) return out;
  UString s = Display(d, line.start, line.length);
  SIZE size;
  // With no fit count requested the width limit is ignored and every character is measured.
  // Writing from the second element on leaves offsets[0] at 0, so out[c] is the left edge of
  // character c and out[length] the end of the line.
  GetTextExtentExPointW(dc, s.c_str(), (int)s.size(), -1, nullptr, out.data() + 1, &size);
  return out;
}

int TextWidth(HDC dc, const UString& s) {
  if (s.empty()) return 0;
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), (int)s.size(), &size);
  return size.cx;
}

void DefaultRect(HWND hwnd, CEditData& d) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  d.rect = rc;
  d.rect.left += d.leftMargin;
  d.rect.right -= d.rightMargin;
  // Margins wider than the client area would turn the rectangle inside out; it collapses to zero
  // width instead.
  if (d.rect.right < d.rect.left) d.rect.right = d.rect.left;
}

// Rebuilds the line table and the font metrics from text, font, style and rectangle. It neither
// repaints nor clamps firstLine and xOffset, so callers do the invalidating and scrolling
// themselves.
void Layout(HWND hwnd, CEditData& d) {
  DWORD style = CtlStyle(hwnd);
  CMeasureDC dc(d);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The minimum of 1 matters because lineHeight is a divisor in VisibleLines and CharFromPoint,
  // and the metrics stay zero if the query fails.
  d.lineHeight = std::max<int>(1, tm.tmHeight);
  d.aveChar = std::max<int>(1, tm.tmAveCharWidth);
  if (!d.userRect) DefaultRect(hwnd, d);
  d.lines.clear();
  int n = (int)d.text.size();
  if (!(style & ES_MULTILINE)) {
    // A single-line control has one entry covering the whole text, including line break characters
    // that WM_SETTEXT may have brought in.
    d.lines.push_back(CEditLine{0, n, 0});
    return;
  }
  // Multi-line text wraps unless it may scroll sideways, so ES_AUTOHSCROLL leaves only the hard
  // breaks.
  bool wrap = !(style & ES_AUTOHSCROLL);
  int width = std::max<int>(1, d.rect.right - d.rect.left);
  int pos = 0;
  while (true) {
    // Finds the end of one hard line. A '\r' ends it only when '\n' follows; a lone '\r' is kept
    // as an ordinary character.
    int end = pos;
    while (end < n && d.text[end] != u'\n' && !(d.text[end] == u'\r' && end + 1 < n && d.text[end + 1] == u'\n')) ++end;
    int breakLen = end >= n ? 0 : (d.text[end] == u'\r' ? 2 : 1);
    int s = pos;
    if (wrap && end > s) {
      UString hard = Display(d, s, end - s);
      int len = (int)hard.size();
      std::vector<int> ext(hard.size());  // ext[k]: width of hard[0..k]
      SIZE size;
      GetTextExtentExPointW(dc, hard.c_str(), len, -1, nullptr, ext.data(), &size);
      int i = 0;
      while (true) {
        // Widths in ext count from the start of the hard line, so the part before i is subtracted.
        // With 7-pixel characters and a width of 60, "hello world foo" fits 8 characters, breaks
        // after the space at 5, and gives lines starting at 0, 6 and 12.
        int origin = i > 0 ? ext[i - 1] : 0;
        int j = i;
        while (j < len && ext[j] - origin <= width) ++j;
        if (j >= len) {
          d.lines.push_back(CEditLine{s + i, len - i, breakLen});
          break;
        }
        // Break after the last space that fits; a word wider than the line is cut.
        int brk = -1;
        for (int k = j - 1; k >= i; --k)
          if (hard[k] == u' ' || hard[k] == u'\t') {
            brk = k + 1;
            break;
          }
        // Taking at least one character guarantees progress when even a single one is wider than
        // the line; otherwise i would never advance.
        if (brk < 0) brk = std::max(j, i + 1);
        while (brk < len && hard[brk] == u' ') ++brk;  // spaces hang at the line's end
        // Only spaces were left over, so they stay on this line, which then takes the real line
        // break instead of a wrap.
        if (brk >= len) {
          d.lines.push_back(CEditLine{s + i, len - i, breakLen});
          break;
        }
        d.lines.push_back(CEditLine{s + i, brk - i, 0});
        i = brk;
      }
    } else {
      d.lines.push_back(CEditLine{s, end - s, breakLen});
    }
    if (end >= n) break;
    pos = end + breakLen;
    // Text ending in a line break gets an empty last line for the caret to stand on: "a\r\n" gives
    // {0,1,2} and {3,0,0}.
    if (pos >= n) {
      d.lines.push_back(CEditLine{n, 0, 0});
      break;
    }
  }
}

// Binary search for the last line that starts at or before index. An index inside a line break
// belongs to the line it ends, and an index at a wrap belongs to the line that follows.
int LineFromChar(const CEditData& d, int index) {
  int lo = 0, hi = (int)d.lines.size() - 1;
  while (lo < hi) {
    // Rounding up is needed because lo = mid must make progress: with lo 0 and hi 1, rounding down
    // would give mid 0 forever.
    int mid = (lo + hi + 1) / 2;
    if (d.lines[mid].start <= index) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Counts whole lines only, but at least 1, so that paging and scrolling still move in a control
// lower than one line.
int VisibleLines(const CEditData& d) { return std::max(1, (int)(d.rect.bottom - d.rect.top) / d.lineHeight); }

int AlignOffset(HWND hwnd, HDC dc, const CEditData& d, const CEditLine& line) {
  DWORD style = CtlStyle(hwnd);
  UINT align = style & (ES_CENTER | ES_RIGHT);
  if (align == 0) return 0;
  int w = TextWidth(dc, Display(d, line.start, line.length));
  int room = (d.rect.right - d.rect.left) - w;
  // A line wider than the rectangle starts at the left edge whatever the alignment, which leaves
  // xOffset alone to decide which part shows.
  if (room <= 0) return 0;
  return (align & ES_CENTER) ? room / 2 : room;
}

// Client coordinates of the top left corner of a character. The point may lie outside the
// rectangle, and ScrollToCaret uses exactly that to decide whether to scroll.
POINT PosOfChar(HWND hwnd, const CEditData& d, int index) {
  CMeasureDC dc(d);
  int li = LineFromChar(d, index);
  const CEditLine& line = d.lines[li];
  // An index between '\r' and '\n' would lie past the line's offsets, so it is pulled back to the
  // line's end.
  int col = std::clamp(index - line.start, 0, line.length);
  std::vector<int> off = Offsets(dc, d, line);
  int x = d.rect.left - d.xOffset + AlignOffset(hwnd, dc, d, line) + off[col];
  int y = d.rect.top + (li - (IsMulti(hwnd) ? d.firstLine : 0)) * d.lineHeight;
  return POINT{x, y};
}

// Picks the boundary nearest to x by comparing with the middle of each character. For one spanning
// 0 to 7 the middle is 4, so x = 3 gives the column before it and x = 4 the one after.
int ColumnFromX(HDC dc, const CEditData& d, const CEditLine& line, int x) {
  std::vector<int> off = Offsets(dc, d, line);
  for (int c = 0; c < line.length; ++c)
    if (x < (off[c] + off[c + 1] + 1) / 2) return c;
  return line.length;
}

// Character index and line nearest to a client point.
int CharFromPoint(HWND hwnd, const CEditData& d, POINT pt, int* lineOut) {
  int li = 0;
  if (IsMulti(hwnd)) {
    int rel = pt.y - d.rect.top;
    // Plain division rounds toward zero and would put points just above the rectangle on the first
    // line. With a height of 16, -1 and -16 give line -1 and -17 gives -2, so dragging above the
    // text reaches earlier lines.
    int l = rel < 0 ? -1 - (-rel - 1) / d.lineHeight : rel / d.lineHeight;
    li = std::clamp(d.firstLine + l, 0, (int)d.lines.size() - 1);
  }
  const CEditLine& line = d.lines[li];
  CMeasureDC dc(d);
  int x = pt.x - (d.rect.left - d.xOffset + AlignOffset(hwnd, dc, d, line));
  if (lineOut) *lineOut = li;
  return line.start + ColumnFromX(dc, d, line, x);
}

void UpdateScrollBars(HWND hwnd, CEditData& d) {
  DWORD style = CtlStyle(hwnd);
  if (style & WS_VSCROLL) {
    // A range of 0 to lines - 1 with a page of the visible lines makes the last thumb position
    // lines - visible. With 50 lines and 10 visible that is 40, the same limit VScrollBy clamps
    // to.
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, (int)d.lines.size() - 1, (UINT)VisibleLines(d),
                  d.firstLine, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    CMeasureDC dc(d);
    int widest = 0;
    for (auto& l : d.lines) widest = std::max(widest, TextWidth(dc, Display(d, l.start, l.length)));
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, widest, (UINT)(d.rect.right - d.rect.left),
                  d.xOffset, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
  }
}

void UpdateCaret(HWND hwnd, CEditData& d) {
  // The system caret is shared with the other windows of the thread, so it is moved only while
  // this control has the focus.
  if (!d.focus) return;
  POINT p = PosOfChar(hwnd, d, d.caret);
  SetCaretPos(p.x, p.y);
}

// Scrolls as little as needed vertically, so that the caret's line becomes the first or last
// visible one. The caret is repositioned even if nothing scrolled, since the text before it may
// have changed.
void ScrollToCaret(HWND hwnd, CEditData& d) {
  bool multi = IsMulti(hwnd);
  bool changed = false;
  if (multi) {
    int li = LineFromChar(d, d.caret);
    int vis = VisibleLines(d);
    int first = d.firstLine;
    if (li < first) first = li;
    else if (li >= first + vis) first = li - vis + 1;
    first = std::clamp(first, 0, std::max(0, (int)d.lines.size() - 1));
    if (first != d.firstLine) {
      d.firstLine = first;
      changed = true;
    }
  }
  POINT p = PosOfChar(hwnd, d, d.caret);
  int width = d.rect.right - d.rect.left;
  // Horizontal scrolling goes a third of the width further than needed, so typing at the edge does
  // not scroll on every character. With a right edge of 91, a width of 90 and the caret at 95,
  // xOffset grows by 35 and the caret lands at 60.
  if (p.x < d.rect.left) {
    d.xOffset = std::max(0, d.xOffset - (d.rect.left - p.x) - width / 3);
    changed = true;
  } else if (p.x >= d.rect.right) {
    d.xOffset += p.x - d.rect.right + 1 + width / 3;
    changed = true;
  }
  if (changed) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateScrollBars(hwnd, d);
  }
  UpdateCaret(hwnd, d);
}

int SelMin(const CEditData& d) { return std::min(d.anchor, d.caret); }
int SelMax(const CEditData& d) { return std::max(d.anchor, d.caret); }

void SetSelection(HWND hwnd, CEditData& d, int anchor, int caret) {
  int n = (int)d.text.size();
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  // Returning early also keeps the current undo run alive; only a real move of the selection or
  // caret ends it.
  if (anchor == d.anchor && caret == d.caret) return;
  d.anchor = anchor;
  d.caret = caret;
  d.run = kRunNone;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateCaret(hwnd, d);
}

UString ApplyCase(DWORD style, UString s) {
  if (style & ES_UPPERCASE) {
    CharUpperBuffW(s.data(), (DWORD)s.size());
  } else if (style & ES_LOWERCASE) {
    CharLowerBuffW(s.data(), (DWORD)s.size());
  }
  return s;
}

// Whether text typed by the user still fits a control that does not scroll.
bool FitsWithoutScrolling(HWND hwnd, CEditData& d, const UString& candidate) {
  DWORD style = CtlStyle(hwnd);
  if (!(style & ES_MULTILINE)) {
    if (style & ES_AUTOHSCROLL) return true;
    CMeasureDC dc(d);
    UString shown = d.password ? UString(candidate.size(), d.password) : candidate;
    return TextWidth(dc, shown) <= d.rect.right - d.rect.left;
  }
  if (style & ES_AUTOVSCROLL) return true;
  // The candidate is laid out in a copy, so a refusal leaves the real text and line table
  // untouched.
  CEditData probe = d;
  probe.text = candidate;
  Layout(hwnd, probe);
  return (int)probe.lines.size() <= VisibleLines(d);
}

// Replaces [from, to) with ins; the single path of every change. Returns whether it changed.
bool Replace(HWND hwnd, CEditData& d, int from, int to, UString ins, bool undoable, EUndoRun run, bool user) {
  // Clamping from first and then to against it turns a reversed range into an empty one. Read-only
  // is not tested here: keyboard, paste, cut and clear check it before calling, while
  // EM_REPLACESEL does not.
  int n = (int)d.text.size();
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  bool maxed = false;
  // The removed characters free their space first: with a limit of 10, 8 characters of text and 3
  // replaced, 5 may go in. The arithmetic is 64-bit because limit can exceed an int, and room is
  // negative when WM_SETTEXT stored more than the limit allows.
  long long room = (long long)d.limit - (n - (to - from));
  if (room < 0) room = 0;
  if ((long long)ins.size() > room) {
    ins.resize((size_t)room);
    maxed = true;
  }
  // Nothing to do, so text, undo state and modified flag stay as they are. The parent still hears
  // about it if the limit cut the insertion down to nothing.
  if (from == to && ins.empty()) {
    if (maxed) CtlNotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  // Only typing and pasting are refused for lack of visible space. Here the whole insertion is
  // rejected, whereas the length limit above shortens it.
  if (user) {
    UString candidate = d.text;
    candidate.replace((size_t)from, (size_t)(to - from), ins);
    if (!FitsWithoutScrolling(hwnd, d, candidate)) {
      CtlNotifyParent(hwnd, EN_MAXTEXT);
      return false;
    }
  }
  if (undoable) {
    // Within a run the first snapshot is kept, so one undo takes back a whole stretch of typing.
    // Typing "abc" saves the text once, before the "a".
    if (!(run != kRunNone && d.run == run && d.canUndo)) {
      d.undoText = d.text;
      d.undoAnchor = d.anchor;
      d.undoCaret = d.caret;
      d.canUndo = true;
    }
  } else {
    // A change that cannot be undone also drops the older snapshot, which would otherwise restore
    // text from before that change.
    d.canUndo = false;
    d.undoText.clear();
  }
  d.text.replace((size_t)from, (size_t)(to - from), ins);
  // The caret ends up behind the insertion with nothing selected. It is set directly, because
  // SetSelection would end the undo run.
  d.anchor = d.caret = from + (int)ins.size();
  d.run = run;
  d.modified = true;
  Layout(hwnd, d);
  if (!IsWindow(hwnd)) return true;
  // EN_UPDATE goes out after the new layout and before the repaint, EN_CHANGE after both scrolling
  // and invalidating. The parent may destroy the window while handling the first, and d must not
  // be touched after that.
  CtlNotifyParent(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd)) return true;
  InvalidateRect(hwnd, nullptr, TRUE);
  ScrollToCaret(hwnd, d);
  UpdateScrollBars(hwnd, d);
  CtlNotifyParent(hwnd, EN_CHANGE);
  if (maxed && IsWindow(hwnd)) CtlNotifyParent(hwnd, EN_MAXTEXT);
  return true;
}

bool ReadOnly(HWND hwnd) { return (CtlStyle(hwnd) & ES_READONLY) != 0; }

void CopySelection(HWND hwnd, CEditData& d) {
  // Leaves the clipboard alone when nothing is selected, and never copies masked text.
  if (d.password || SelMin(d) == SelMax(d)) return;
  UString s = d.text.substr((size_t)SelMin(d), (size_t)(SelMax(d) - SelMin(d)));
  if (!OpenClipboard(hwnd)) return;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(char16_t));
  if (h != nullptr) {
    char16_t* p = (char16_t*)GlobalLock(h);
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the system owns the memory; only a failed call leaves it to
    // be freed here.
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
  }
  CloseClipboard();
}

void Paste(HWND hwnd, CEditData& d) {
  if (ReadOnly(hwnd)) return;
  if (!OpenClipboard(hwnd)) return;
  UString s;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h != nullptr) {
    const char16_t* p = (const char16_t*)GlobalLock((HGLOBAL)h);
    if (p != nullptr) {
      // The search for the terminator stops at the size of the memory block, because the data
      // comes from another program and may lack one.
      size_t max = GlobalSize((HGLOBAL)h) / sizeof(char16_t), n = 0;
      while (n < max && p[n] != 0) ++n;
      s.assign(p, n);
      GlobalUnlock((HGLOBAL)h);
    }
  }
  // The text is already copied, so the clipboard can be closed before Replace sends notifications
  // to the parent.
  CloseClipboard();
  if (!IsMulti(hwnd)) {
    // A single-line control takes the first line only.
    size_t brk = s.find_first_of(u"\r\n");
    if (brk != UString::npos) s.resize(brk);
  }
  // Clipboard text starting with a line break comes out empty in a single-line control. Stopping
  // here keeps the selection from being deleted.
  if (s.empty()) return;
  Replace(hwnd, d, SelMin(d), SelMax(d), ApplyCase(CtlStyle(hwnd), s), true, kRunNone, true);
}

void Undo(HWND hwnd, CEditData& d) {
  if (!d.canUndo) return;
  // Swapping instead of copying turns the current state into the new snapshot, so a second undo
  // brings back what the first one removed. canUndo stays true for that reason.
  std::swap(d.text, d.undoText);
  int a = d.undoAnchor, c = d.undoCaret;
  d.undoAnchor = d.anchor;
  d.undoCaret = d.caret;
  d.anchor = std::clamp(a, 0, (int)d.text.size());
  d.caret = std::clamp(c, 0, (int)d.text.size());
  // Ends the run, so the next typed character takes its own snapshot instead of joining one that
  // now holds the undone text.
  d.run = kRunNone;
  d.modified = true;
  Layout(hwnd, d);
  CtlNotifyParent(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd)) return;
  InvalidateRect(hwnd, nullptr, TRUE);
  ScrollToCaret(hwnd, d);
  UpdateScrollBars(hwnd, d);
  CtlNotifyParent(hwnd, EN_CHANGE);
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Steps over "\r\n" as one character, so the caret does not stop inside the pair and Backspace
// removes both: in "a\r\nb", index 3 goes to 1.
int PrevChar(const CEditData& d, int i) {
  if (i <= 0) return 0;
  if (i >= 2 && d.text[i - 1] == u'\n' && d.text[i - 2] == u'\r') return i - 2;
  return i - 1;
}
int NextChar(const CEditData& d, int i) {
  int n = (int)d.text.size();
  if (i >= n) return n;
  if (d.text[i] == u'\r' && i + 1 < n && d.text[i + 1] == u'\n') return i + 2;
  return i + 1;
}
// Skips white space first and then the word, ending at a word's start. In "foo  bar", 8 goes to 5
// and 5 goes to 0; NextWord takes 0 to 5.
int PrevWord(const CEditData& d, int i) {
  while (i > 0 && IsSpace(d.text[i - 1])) --i;
  while (i > 0 && !IsSpace(d.text[i - 1])) --i;
  return i;
}
int NextWord(const CEditData& d, int i) {
  int n = (int)d.text.size();
  while (i < n && !IsSpace(d.text[i])) ++i;
  while (i < n && IsSpace(d.text[i])) ++i;
  return i;
}

// Looks only at the direct parent; "#32770" is the system's window class for dialogs. A longer
// class name is cut off by the buffer and cannot match.
bool InDialog(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return false;
  char16_t name[16] = {};
  GetClassNameW(parent, name, 16);
  return UserString(name) == u"#32770";
}

void VScrollBy(HWND hwnd, CEditData& d, int lines) {
  // Stops where the last page is still full, and at 0 when everything fits, so callers may ask for
  // more than is left. The caret keeps its place in the text and may scroll out of view.
  int first = std::clamp(d.firstLine + lines, 0, std::max(0, (int)d.lines.size() - VisibleLines(d)));
  if (first == d.firstLine) return;
  d.firstLine = first;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBars(hwnd, d);
  UpdateCaret(hwnd, d);
}

void OnKeyDown(HWND hwnd, CEditData& d, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool multi = IsMulti(hwnd);
  // Movement keys compute a new caret that is applied once after the switch. Keys that edit, or
  // that do nothing, clear move to skip that step.
  int caret = d.caret;
  bool move = true;
  switch (vk) {
    case VK_LEFT:
      caret = ctrl ? PrevWord(d, caret) : PrevChar(d, caret);
      break;
    case VK_RIGHT:
      caret = ctrl ? NextWord(d, caret) : NextChar(d, caret);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi) {
        // With a single line, Up and Down act like Left and Right, and the page keys do nothing.
        if (vk == VK_UP) caret = PrevChar(d, caret);
        else if (vk == VK_DOWN) caret = NextChar(d, caret);
        else move = false;
        break;
      }
      int li = LineFromChar(d, caret);
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(d);
      int target = std::clamp(li + ((vk == VK_UP || vk == VK_PRIOR) ? -step : step), 0, (int)d.lines.size() - 1);
      POINT p = PosOfChar(hwnd, d, caret);
      CMeasureDC dc(d);
      const CEditLine& line = d.lines[target];
      // Turns the caret's client x into a position within the target line. Each line can have its
      // own alignment offset, so columns cannot simply be carried over; the caret goes to the
      // character nearest in pixels.
      int x = p.x - (d.rect.left - d.xOffset + AlignOffset(hwnd, dc, d, line));
      caret = line.start + ColumnFromX(dc, d, line, x);
      break;
    }
    case VK_HOME:
      caret = (ctrl || !multi) ? 0 : d.lines[LineFromChar(d, caret)].start;
      break;
    case VK_END: {
      if (ctrl || !multi) {
        caret = (int)d.text.size();
      } else {
        const CEditLine& line = d.lines[LineFromChar(d, caret)];
        caret = line.start + line.length;
      }
      break;
    }
    case VK_DELETE:
      move = false;
      if (ReadOnly(hwnd)) break;
      if (shift) {
        CopySelection(hwnd, d);
        // Shift+Delete cuts. Masked text cannot be copied, so it is not removed either.
        if (!d.password) Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
      } else if (SelMin(d) != SelMax(d)) {
        Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
      } else if (d.caret < (int)d.text.size()) {
        Replace(hwnd, d, d.caret, NextChar(d, d.caret), u"", true, kRunDelete, false);
      }
      break;
    case VK_INSERT:
      move = false;
      if (ctrl) CopySelection(hwnd, d);
      else if (shift) Paste(hwnd, d);
      break;
    default:
      move = false;
      break;
  }
  if (!move) return;
  // With Shift the anchor stays and the selection grows or shrinks; without it both ends meet at
  // the new caret.
  SetSelection(hwnd, d, shift ? d.anchor : caret, caret);
  ScrollToCaret(hwnd, d);
}

void OnChar(HWND hwnd, CEditData& d, char16_t c) {
  DWORD style = CtlStyle(hwnd);
  bool multi = (style & ES_MULTILINE) != 0;
  bool readOnly = (style & ES_READONLY) != 0;
  switch (c) {
    // Ctrl with a letter arrives as a control character, Ctrl+A as 1. Select all and copy come
    // before the read-only test below, so they work in a read-only control too.
    case 0x01:  // Ctrl+A
      SetSelection(hwnd, d, 0, (int)d.text.size());
      return;
    case 0x03:  // Ctrl+C
      CopySelection(hwnd, d);
      return;
    case 0x16:  // Ctrl+V
      Paste(hwnd, d);
      return;
    case 0x18:  // Ctrl+X
      if (readOnly || d.password) return;
      CopySelection(hwnd, d);
      Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
      return;
    case 0x1A:  // Ctrl+Z
      if (!readOnly) Undo(hwnd, d);
      return;
  }
  if (readOnly) {
    // Beeps only for characters that would have edited the text; other control characters are
    // ignored silently.
    if (c >= 0x20 || c == u'\b' || c == u'\r') MessageBeep((UINT)-1);
    return;
  }
  if (c == u'\b') {
    if (SelMin(d) != SelMax(d)) Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
    else if (d.caret > 0) Replace(hwnd, d, PrevChar(d, d.caret), d.caret, u"", true, kRunBackspace, false);
    return;
  }
  UString ins;
  if (c == u'\r' || c == u'\n') {
    if (!multi) return;
    // In a dialog without ES_WANTRETURN, Enter belongs to the default button. Dropping it here
    // matches what WM_GETDLGCODE reports.
    if (!(style & ES_WANTRETURN) && InDialog(hwnd)) return;
    // Enter inserts two characters, and both count toward the limit.
    ins = u"\r\n";
  } else if (c == u'\t') {
    if (!multi) return;
    ins = u"\t";
  } else if (c < 0x20) {
    return;
  } else {
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) {
      MessageBeep((UINT)-1);
      return;
    }
    ins = ApplyCase(style, UString(1, c));
  }
  Replace(hwnd, d, SelMin(d), SelMax(d), ins, true, kRunTyping, true);
}

HBRUSH EditBrush(HWND hwnd, HDC dc) {
  DWORD style = CtlStyle(hwnd);
  // Read-only and disabled controls ask for their colours as static text, with the button face as
  // the background colour instead of the window colour.
  UINT msg = (style & (ES_READONLY | WS_DISABLED)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  return CtlColorBrush(hwnd, dc, msg, msg == WM_CTLCOLOREDIT ? COLOR_WINDOW : COLOR_BTNFACE);
}

void PaintEdit(HWND hwnd, HDC dc, CEditData& d) {
  DWORD style = CtlStyle(hwnd);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH br = EditBrush(hwnd, dc);
  FillRect(dc, &rc, br);
  int saved = SaveDC(dc);
  HGDIOBJ oldFont = SelectObject(dc, d.font ? (HGDIOBJ)d.font : GetStockObject(SYSTEM_FONT));
  if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Remembered because drawing a selection changes the DC's text colour, and the next line has to
  // start from the normal one again.
  COLORREF textColor = GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, d.rect.left, d.rect.top, d.rect.right, d.rect.bottom);
  bool multi = (style & ES_MULTILINE) != 0;
  bool showSel = (d.focus || (style & ES_NOHIDESEL)) && SelMin(d) != SelMax(d);
  int selMin = SelMin(d), selMax = SelMax(d);
  int first = multi ? d.firstLine : 0;
  // Goes one line past the whole visible ones to show a partly visible line at the bottom; the
  // clip rectangle cuts it off.
  int last = multi ? std::min((int)d.lines.size() - 1, first + VisibleLines(d)) : 0;
  for (int li = first; li <= last; ++li) {
    const CEditLine& line = d.lines[li];
    int y = d.rect.top + (li - first) * d.lineHeight;
    int x0 = d.rect.left - d.xOffset + AlignOffset(hwnd, dc, d, line);
    UString shown = Display(d, line.start, line.length);
    if (!shown.empty()) {
      SetTextColor(dc, textColor);
      // The whole line is drawn in the normal colour first. A selected part is then covered by the
      // highlight and drawn again, starting at its measured offset.
      TextOutW(dc, x0, y, shown.c_str(), (int)shown.size());
    }
    if (showSel) {
      int s = std::max(selMin, line.start), e = std::min(selMax, line.start + line.length);
      // A selected hard break shows as a strip half an average character wide behind the text,
      // which also makes selected empty lines visible. For a line at 10 with 5 characters, a
      // selection from 12 to 17 highlights columns 2 to 5 plus the strip.
      bool breakSelected = line.breakLen > 0 && selMin <= line.start + line.length && selMax > line.start + line.length;
      if (s < e || breakSelected) {
        std::vector<int> off = Offsets(dc, d, line);
        int cs = std::clamp(s - line.start, 0, line.length), ce = std::clamp(e - line.start, cs, line.length);
        RECT sel{x0 + off[cs], y, x0 + off[ce] + (breakSelected ? d.aveChar / 2 : 0), y + d.lineHeight};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        if (ce > cs) {
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
          TextOutW(dc, x0 + off[cs], y, shown.c_str() + cs, ce - cs);
        }
      }
    }
  }
  SelectObject(dc, oldFont);
  RestoreDC(dc, saved);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CEditData* pd = EditData(hwnd);
  // Messages can arrive before WM_NCCREATE has created the data and after WM_NCDESTROY has
  // released it; they get the default handling.
  if (pd == nullptr && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  DWORD style = (DWORD)GetWindowLongW(hwnd, GWL_STYLE);
  bool multi = (style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_NCCREATE: {
      CEditData* d = CtlCreateData<CEditData>(hwnd);
      const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The name field can hold a resource number instead of a pointer, and that must not be read
      // as a string.
      if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) d->text = UserString(cs->lpszName);
      if ((style & ES_PASSWORD) && !multi) d->password = u'*';
      // Masking is for single-line controls only, so the style bit is dropped to agree with the
      // password character, which stays 0.
      if (multi) SetWindowLongW(hwnd, GWL_STYLE, (LONG)(style & ~ES_PASSWORD));
      Layout(hwnd, *d);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      CtlDeleteData(hwnd, pd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  CEditData& d = *pd;
  switch (msg) {
    case WM_GETDLGCODE: {
      // Tells a dialog to leave arrows and characters to the control, and to select its text when
      // Tab moves the focus here.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (multi) {
        code |= DLGC_WANTALLKEYS;
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        if (m != nullptr && (m->message == WM_KEYDOWN || m->message == WM_CHAR) && InDialog(hwnd)) {
          // In a dialog, Enter (without ES_WANTRETURN), Escape and Tab belong to the dialog.
          if ((m->wParam == VK_RETURN && !(style & ES_WANTRETURN)) || m->wParam == VK_ESCAPE || m->wParam == VK_TAB)
            code &= ~DLGC_WANTALLKEYS;
        }
      }
      return code;
    }
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      LPWSTR buf = reinterpret_cast<LPWSTR>(lParam);
      // wParam counts the terminator: with 10 characters of text and a buffer of 5, 4 are copied
      // and 4 is returned.
      size_t n = std::min<size_t>(d.text.size(), (size_t)wParam - 1);
      std::copy(d.text.begin(), d.text.begin() + n, buf);
      buf[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)d.text.size();
    case WM_SETTEXT: {
      // Replaces everything without going through Replace, so the length limit does not apply, the
      // undo snapshot is dropped and the text counts as unmodified.
      d.text = lParam ? UserString(reinterpret_cast<LPCWSTR>(lParam)) : UString();
      d.anchor = d.caret = 0;
      d.firstLine = 0;
      d.xOffset = 0;
      d.canUndo = false;
      d.undoText.clear();
      d.run = kRunNone;
      d.modified = false;
      Layout(hwnd, d);
      DefWindowProcW(hwnd, msg, wParam, lParam);
      CtlNotifyParent(hwnd, EN_UPDATE);
      if (!IsWindow(hwnd)) return TRUE;
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateScrollBars(hwnd, d);
      UpdateCaret(hwnd, d);
      // A multi-line control does not report WM_SETTEXT as a change.
      if (!multi) CtlNotifyParent(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_SETFONT:
      d.font = reinterpret_cast<HFONT>(wParam);
      Layout(hwnd, d);
      if (d.focus) {
        // The caret is as tall as a line, so a new font needs a new one. CreateCaret replaces the
        // old caret and leaves the new one hidden until ShowCaret.
        CreateCaret(hwnd, nullptr, 1, d.lineHeight);
        UpdateCaret(hwnd, d);
        ShowCaret(hwnd);
      }
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(d.font);
    case WM_SIZE:
      Layout(hwnd, d);
      ScrollToCaret(hwnd, d);
      UpdateScrollBars(hwnd, d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_STYLECHANGED:
      Layout(hwnd, d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // PaintEdit fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return CtlPaintMessage(hwnd, msg, wParam, [hwnd, &d](HDC dc) { PaintEdit(hwnd, dc, d); });
    case WM_SETFOCUS:
      d.focus = true;
      CreateCaret(hwnd, nullptr, 1, d.lineHeight);
      UpdateCaret(hwnd, d);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      CtlNotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d.focus = false;
      if (d.captured) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure.
        d.captured = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      HideCaret(hwnd);
      DestroyCaret();
      InvalidateRect(hwnd, nullptr, TRUE);
      CtlNotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, d, (UINT)wParam);
      return 0;
    case WM_CHAR:
      OnChar(hwnd, d, (char16_t)wParam);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus runs the parent's EN_SETFOCUS handler, which may destroy the control. Comparing
      // the data pointer also catches a window whose data is no longer the one d refers to.
      if (!IsWindow(hwnd) || EditData(hwnd) != pd) return 0;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int pos = CharFromPoint(hwnd, d, pt, nullptr);
      SetSelection(hwnd, d, (wParam & MK_SHIFT) ? d.anchor : pos, pos);
      ScrollToCaret(hwnd, d);
      SetCapture(hwnd);
      d.captured = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d.captured && GetCapture() == hwnd) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int pos = CharFromPoint(hwnd, d, pt, nullptr);
        // Dragging moves only the caret end; the anchor stays where the button went down.
        SetSelection(hwnd, d, d.anchor, pos);
        ScrollToCaret(hwnd, d);
      }
      return 0;
    case WM_LBUTTONUP:
      if (d.captured) {
        d.captured = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      d.captured = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int pos = CharFromPoint(hwnd, d, pt, nullptr);
      // Selects the run of non-space characters around the click, leaving the caret at its end.
      // Between two spaces both loops stop at once and nothing is selected.
      int s = pos, e = pos;
      int n = (int)d.text.size();
      while (s > 0 && !IsSpace(d.text[s - 1])) --s;
      while (e < n && !IsSpace(d.text[e])) ++e;
      SetSelection(hwnd, d, s, e);
      ScrollToCaret(hwnd, d);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (!multi) break;
      {
        int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // One wheel notch of 120 away from the user gives -3, which is three lines up.
        int lines = -delta * 3 / WHEEL_DELTA;
        if (lines != 0) {
          CtlNotifyParent(hwnd, EN_VSCROLL);
          VScrollBy(hwnd, d, lines);
        }
      }
      return 0;
    case WM_VSCROLL:
    case EM_SCROLL: {
      if (!multi) return msg == EM_SCROLL ? FALSE : 0;
      int before = d.firstLine;
      int vis = VisibleLines(d);
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
          VScrollBy(hwnd, d, -1);
          break;
        case SB_LINEDOWN:
          VScrollBy(hwnd, d, 1);
          break;
        case SB_PAGEUP:
          VScrollBy(hwnd, d, -vis);
          break;
        case SB_PAGEDOWN:
          VScrollBy(hwnd, d, vis);
          break;
        case SB_TOP:
          VScrollBy(hwnd, d, -d.firstLine);
          break;
        case SB_BOTTOM:
          VScrollBy(hwnd, d, (int)d.lines.size());
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          // The thumb position is absolute while VScrollBy takes a distance, hence the
          // subtraction. Only the scroll bar message carries a position in its high word.
          if (msg == WM_VSCROLL) VScrollBy(hwnd, d, (int)(short)HIWORD(wParam) - d.firstLine);
          break;
      }
      if (msg == WM_VSCROLL) {
        CtlNotifyParent(hwnd, EN_VSCROLL);
        return 0;
      }
      // EM_SCROLL reports the lines actually moved, which can be fewer than requested near either
      // end.
      return MAKELRESULT((WORD)(d.firstLine - before), TRUE);
    }
    case WM_HSCROLL: {
      int width = d.rect.right - d.rect.left;
      int x = d.xOffset;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT:
          x -= d.aveChar;
          break;
        case SB_LINERIGHT:
          x += d.aveChar;
          break;
        case SB_PAGELEFT:
          x -= width;
          break;
        case SB_PAGERIGHT:
          x += width;
          break;
        case SB_LEFT:
          x = 0;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          x = (short)HIWORD(wParam);
          break;
      }
      x = std::max(0, x);
      CtlNotifyParent(hwnd, EN_HSCROLL);
      if (x != d.xOffset) {
        d.xOffset = x;
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateScrollBars(hwnd, d);
        UpdateCaret(hwnd, d);
      }
      return 0;
    }
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
        SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
        return TRUE;
      }
      break;
    case WM_CUT:
      if (ReadOnly(hwnd) || d.password) return 0;
      CopySelection(hwnd, d);
      Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
      return 0;
    case WM_COPY:
      CopySelection(hwnd, d);
      return 0;
    case WM_PASTE:
      Paste(hwnd, d);
      return 0;
    case WM_CLEAR:
      if (ReadOnly(hwnd)) return 0;
      Replace(hwnd, d, SelMin(d), SelMax(d), u"", true, kRunNone, false);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (!d.canUndo) return multi ? FALSE : TRUE;
      Undo(hwnd, d);
      return TRUE;
    case EM_CANUNDO:
      return d.canUndo;
    case EM_EMPTYUNDOBUFFER:
      d.canUndo = false;
      d.undoText.clear();
      d.run = kRunNone;
      return 0;
    case EM_GETSEL: {
      DWORD s = (DWORD)SelMin(d), e = (DWORD)SelMax(d);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = s;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = e;
      // The packed result has 16 bits for each end, so larger positions give -1. The pointers
      // above receive the full values in any case.
      if (s > 0xFFFF || e > 0xFFFF) return -1;
      return MAKELRESULT(s, e);
    }
    case EM_SETSEL: {
      int s = (int)wParam, e = (int)lParam;
      int n = (int)d.text.size();
      if (s == -1) {
        SetSelection(hwnd, d, d.caret, d.caret);  // deselects, the caret stays
      } else {
        // Negative or too large values mean the end of the text, so 0 and -1 select everything.
        // The first value becomes the anchor and the second the caret, without scrolling to it.
        if (s < 0 || s > n) s = n;
        if (e < 0 || e > n) e = n;
        SetSelection(hwnd, d, s, e);
      }
      return 0;
    }
    case EM_REPLACESEL: {
      UString s = lParam ? UserString(reinterpret_cast<LPCWSTR>(lParam)) : UString();
      // Replace returns before touching the undo state when nothing changes. A replacement that is
      // not undoable must still discard the snapshot, so that is done here.
      if (!Replace(hwnd, d, SelMin(d), SelMax(d), s, wParam != 0, kRunNone, false) && !wParam) {
        d.canUndo = false;
        d.undoText.clear();
      }
      return 0;
    }
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, d);
      return TRUE;
    case EM_LINESCROLL:
      if (!multi) return FALSE;
      VScrollBy(hwnd, d, (int)lParam);
      if (wParam != 0) {
        d.xOffset = std::max(0, d.xOffset + (int)wParam * d.aveChar);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateCaret(hwnd, d);
      }
      return TRUE;
    case EM_GETFIRSTVISIBLELINE: {
      if (multi) return d.firstLine;
      CMeasureDC dc(d);
      // For a single-line control the answer is the index of the first visible character, not a
      // line number.
      return ColumnFromX(dc, d, d.lines[0], d.xOffset);
    }
    case EM_GETMODIFY:
      return d.modified;
    case EM_SETMODIFY:
      d.modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return (LRESULT)d.lines.size();
    case EM_LINEINDEX: {
      int line = (int)wParam;
      if (line == -1) line = LineFromChar(d, d.caret);
      if (line < 0 || line >= (int)d.lines.size()) return -1;
      return d.lines[line].start;
    }
    case EM_LINELENGTH: {
      // wParam is a character index, not a line number.
      int index = (int)wParam;
      if (!multi) return (LRESULT)d.text.size();
      if (index == -1) {
        // The unselected characters of the lines the selection touches.
        const CEditLine& a = d.lines[LineFromChar(d, SelMin(d))];
        const CEditLine& b = d.lines[LineFromChar(d, SelMax(d))];
        // Adds what lies before the selection on its first line to what lies after it on its last.
        // With "hello world" and 2 to 5 selected, that is 2 + 6 = 8.
        return std::max(0, SelMin(d) - a.start) + std::max(0, b.start + b.length - SelMax(d));
      }
      if (index < 0 || index > (int)d.text.size()) return 0;
      return d.lines[LineFromChar(d, index)].length;
    }
    case EM_LINEFROMCHAR: {
      int index = (int)wParam;
      if (index == -1) index = SelMin(d) != SelMax(d) ? SelMin(d) : d.caret;
      index = std::clamp(index, 0, (int)d.text.size());
      return LineFromChar(d, index);
    }
    case EM_GETLINE: {
      if (lParam == 0) return 0;
      LPWSTR buf = reinterpret_cast<LPWSTR>(lParam);
      // The caller puts the buffer's size in its first WORD, so it has to be read before the text
      // overwrites it.
      int max = *reinterpret_cast<const WORD*>(buf);
      int line = multi ? (int)wParam : 0;
      if (line < 0 || line >= (int)d.lines.size()) return 0;
      const CEditLine& l = d.lines[line];
      int n = std::min(max, l.length);
      std::copy(d.text.begin() + l.start, d.text.begin() + l.start + n, buf);
      // The terminator is written only if there is room: a 4-character line gets one with a size
      // of 10, but not with a size of 4. Callers have to use the returned count.
      if (n < max) buf[n] = 0;
      return n;
    }
    case EM_LIMITTEXT: {
      UINT v = (UINT)wParam;
      // Zero asks for the largest limit. Text already longer than a new limit is not cut; Replace
      // just lets nothing more in.
      if (v == 0) v = multi ? 0xFFFFFFFFu : 0x7FFFFFFEu;
      d.limit = v;
      return 0;
    }
    case EM_GETLIMITTEXT:
      return (LRESULT)d.limit;
    case EM_SETREADONLY: {
      DWORD ns = wParam ? (style | ES_READONLY) : (style & ~(DWORD)ES_READONLY);
      if (ns != style) SetWindowLongW(hwnd, GWL_STYLE, (LONG)ns);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR: {
      if (multi) return 0;
      d.password = (char16_t)wParam;
      // Keeps the ES_PASSWORD style bit in step with the character; zero turns masking off and
      // shows the text.
      DWORD ns = d.password ? (style | ES_PASSWORD) : (style & ~(DWORD)ES_PASSWORD);
      if (ns != style) SetWindowLongW(hwnd, GWL_STYLE, (LONG)ns);
      Layout(hwnd, d);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateCaret(hwnd, d);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return d.password;
    case EM_SETMARGINS: {
      // Tested before the single flags, because EC_USEFONTINFO has both margin bits set and would
      // otherwise read lParam as widths.
      if (wParam == EC_USEFONTINFO) {
        int m = d.aveChar / 2;
        d.leftMargin = m;
        d.rightMargin = m;
      } else {
        if (wParam & EC_LEFTMARGIN) d.leftMargin = LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN) d.rightMargin = HIWORD(lParam);
      }
      // Setting margins gives up a rectangle set by the caller, since Layout applies margins only
      // when it derives the rectangle itself.
      d.userRect = false;
      Layout(hwnd, d);
      InvalidateRect(hwnd, nullptr, TRUE);
      UpdateCaret(hwnd, d);
      return 0;
    }
    case EM_GETMARGINS:
      return MAKELRESULT(d.leftMargin, d.rightMargin);
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = d.rect;
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lParam) {
        d.userRect = true;
        d.rect = *reinterpret_cast<const RECT*>(lParam);
      } else {
        // A null pointer returns to the rectangle derived from the client area and margins, which
        // the Layout call below computes.
        d.userRect = false;
      }
      Layout(hwnd, d);
      if (msg == EM_SETRECT) InvalidateRect(hwnd, nullptr, TRUE);
      UpdateCaret(hwnd, d);
      return 0;
    case EM_POSFROMCHAR: {
      int index = (int)wParam;
      // The position behind the last character is not a character, so it gives -1, as does any
      // index in an empty control.
      if (index < 0 || index >= (int)d.text.size()) return -1;
      POINT p = PosOfChar(hwnd, d, index);
      return MAKELRESULT((WORD)(short)p.x, (WORD)(short)p.y);
    }
    case EM_CHARFROMPOS: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int line = 0;
      int index = CharFromPoint(hwnd, d, pt, &line);
      return MAKELRESULT((WORD)index, (WORD)line);
    }
    case EM_SETWORDBREAKPROC:
      d.wordBreakProc = lParam;
      return 0;
    case EM_GETWORDBREAKPROC:
      return d.wordBreakProc;
    case EM_FMTLINES:
      return wParam != 0;
    case EM_SETTABSTOPS:
      return TRUE;
    case EM_GETHANDLE:
    case EM_SETHANDLE:
    case EM_GETTHUMB:
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is required for WM_LBUTTONDBLCLK to arrive at all; without it a double click would be
// two plain clicks and select no word.
void UserRegisterEditClass() { UserRegisterControlClass(u"Edit", EditProc, CS_DBLCLKS, sizeof(void*), IDC_IBEAM); }
